/*
 * Draws the asset table of the analysis tab and settles the status each analysis is shown with.
 * The status is derived from the recorded triggers, then mapped to an icon and a colour, which the
 * seal draws beside the age of the analysis. In the status cell a job in progress or failed takes
 * precedence over that seal. The table writes check box changes straight into the caller's set,
 * while clicks, hover and sort requests are returned for the caller to apply. Sizes are in points
 * until `ui::pt` turns them into pixels.
 */
#include "telas/analise/tabela_de_ativos.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "fmt.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/celulas.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "ui/icones.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

using namespace std::chrono;

// Reduces the triggers to one status by precedence: settled, fired, invalidated, then waiting or
// no entry. A single settled or fired trigger decides for the whole analysis, whatever the others
// say.
SituacaoAnalise situacao_da_analise(const ia::Acompanhada& a) {
    const auto& g = a.gatilhos;
    if (g.empty()) return SituacaoAnalise::SemGatilho;
    // Tests only triggers with a recorded `disparo`; those without one are covered by `pendente`.
    const auto tem = [&](auto pred) {
        return std::ranges::any_of(g, [&](const ia::GatilhoGravado& x) { return x.disparo && pred(*x.disparo); });
    };
    if (tem([](const data::Disparado& d) { return d.liquidacao.has_value(); })) return SituacaoAnalise::Liquidado;
    if (tem([](const data::Disparado& d) { return d.disparou; })) return SituacaoAnalise::GatilhoDisparado;
    const bool pendente = std::ranges::any_of(g, [](const ia::GatilhoGravado& x) { return !x.disparo; });
    if (tem([](const data::Disparado& d) { return d.invalidado; })) {
        // One invalidated trigger does not close the analysis while another has no outcome yet:
        // invalidated plus pending still reads as waiting.
        return pendente ? SituacaoAnalise::AguardandoConfirmacao : SituacaoAnalise::Invalidado;
    }
    if (pendente) return SituacaoAnalise::AguardandoConfirmacao;
    // Dereferencing `disparo` is valid here because the return on `pendente` above has ruled out
    // triggers without one.
    if (std::ranges::all_of(g, [](const ia::GatilhoGravado& x) { return x.disparo->ja_estava; })) {
        return SituacaoAnalise::SemEntrada;
    }
    if (!a.conferido_ate) return SituacaoAnalise::AguardandoConfirmacao;
    // A single point or trigger for the next session moves the deadline to that session, so the
    // analysis is kept waiting until the check reaches it.
    const bool proximo = std::ranges::any_of(a.pontos, &ia::PontoGravado::proximo) ||
                         std::ranges::any_of(g, &ia::GatilhoGravado::proximo);
    return *a.conferido_ate >= ia::sessao_do_item(a, proximo) ? SituacaoAnalise::SemEntrada
                                                          : SituacaoAnalise::AguardandoConfirmacao;
}

// Having no `default` label lets a compiler that checks enum switches point out a status added
// later. The two statuses without an entry share the fallback icon, as they share the weak colour
// in `cor_da_situacao`.
std::uint8_t icone_da_situacao(SituacaoAnalise s) {
    switch (s) {
        case SituacaoAnalise::AguardandoConfirmacao: return 11;
        case SituacaoAnalise::Invalidado: return 15;
        case SituacaoAnalise::GatilhoDisparado: return 14;
        case SituacaoAnalise::Liquidado: return 16;
        case SituacaoAnalise::SemGatilho:
        case SituacaoAnalise::SemEntrada: break;
    }
    return 13;
}

ui::Cor cor_da_situacao(SituacaoAnalise s, const ui::Paleta& p) {
    switch (s) {
        case SituacaoAnalise::AguardandoConfirmacao: return p[papel::ambar];
        case SituacaoAnalise::Invalidado: return p[papel::vermelho];
        case SituacaoAnalise::GatilhoDisparado:
        case SituacaoAnalise::Liquidado: return p[papel::destaque];
        case SituacaoAnalise::SemGatilho:
        case SituacaoAnalise::SemEntrada: break;
    }
    return p[papel::texto_fraco];
}

std::string tempo_desde_a_analise(ia::DataHora t, ia::DataHora agora) {
    const auto m = duration_cast<minutes>(agora - t).count();  // truncated toward zero
    // The minute test comes before the calendar one: 23:58 seen at 00:01 is 3 minutes old and
    // reads as just now, not "ontem". Because of the truncation, 4 min 59 s still passes, and so
    // does an instant up to 59 s ahead of `agora`.
    if (m >= 0 && m <= 4) return "nesse instante";
    // Counts midnights crossed, not 24-hour spans: 23:50 seen at 00:10 is "ontem" after 20
    // minutes. An instant further ahead gives 0 or less and reads "hoje".
    const auto d = (floor<days>(agora) - floor<days>(t)).count();
    if (d <= 0) return "hoje";
    if (d == 1) return "ontem";
    return fmt::format("{} dias", d);
}

void selo_da_situacao(SituacaoAnalise s, ia::DataHora registrada, ia::DataHora agora, const ui::Paleta& p) {
    const ImVec2 lado = ui::pt(ImVec2{16.0f, 16.0f});
    // Read before `Dummy`, which reserves the space and moves the cursor. The icon is painted into
    // that space, and `Dummy` is the item the hover test refers to.
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(lado);
    ui::desenhar_icone(ImGui::GetWindowDrawList(), a, {a.x + lado.x, a.y + lado.y}, icone_da_situacao(s),
                       cor_da_situacao(s, p));
    if (ImGui::IsItemHovered()) ui::dica(rotulo_da_situacao(s));
    ImGui::SameLine();
    ui::rotulo(tempo_desde_a_analise(registrada, agora), 12.0f, false, p[papel::texto_fraco]);
    if (ImGui::IsItemHovered()) {
        const year_month_day dia{floor<days>(registrada)};
        ui::dica(fmt::format("Análise de {:02}/{:02}/{} às {}.", static_cast<unsigned>(dia.day()),
                             static_cast<unsigned>(dia.month()), static_cast<int>(dia.year()),
                             texto_hora_minuto(registrada)));
    }
}

std::string dica_do_ativo(const LinhaAtivo& a, bool analisado) {
    std::string r = fmt::format("{} · {} negócios · {} séries", core::formatar_numero(a.preco, 2),
                                core::formatar_numero(a.negocios, 0), a.series);
    if (analisado) r += "\nJá tem análise gravada.";
    return r;
}

namespace {

// Points, not pixels. The layout and the centring of the cells both use these heights, so changing
// them here keeps the contents aligned with their rows.
constexpr float kCabecalho = 30.0f;
constexpr float kLinha = 28.0f;

// Shows the job's state first and falls back to the saved seal for a ticker without a job, or with
// one in a state not handled here. Without a summary that has a status, the cell stays blank.
void celula_da_situacao(const std::string& ticker, const std::map<std::string, SituacaoItem>& situacoes,
                        const std::map<std::string, ResumoDoAtivo>& resumos, ia::DataHora agora, const ui::Paleta& p) {
    if (auto it = situacoes.find(ticker); it != situacoes.end()) {
        if (std::holds_alternative<NaFila>(it->second)) {
            ui::rotulos_na_celula(kLinha, {"na fila", p[papel::texto_fraco], 12.0f}, std::nullopt);
            return;
        }
        if (const auto* analisando = std::get_if<Analisando>(&it->second)) {
            ui::centrar_na_linha(kLinha, ui::pt(12.0f));
            // Kept so that the label starts at the same height as the spinner, whatever the
            // spinner and `SameLine` do to the cursor.
            const float y = ImGui::GetCursorPosY();
            ui::girador(p[papel::ambar]);
            ImGui::SameLine();
            ImGui::SetCursorPosY(y);
            // Held back by the AI's usage limit: the wait is the news, not the analysis. The cell has room
            // for "esperando 30 s"; the whole line is in the hover.
            std::string_view texto = "analisando";
            if (analisando->espera) {
                texto = *analisando->espera;
                // Cuts the message to its waiting part: "limite atingido, esperando 30 s para
                // seguir" becomes "esperando 30 s", the `+ 2` keeping the " s" itself. A message
                // without "esperando " is shown whole. `texto` only views the string in
                // `situacoes`, so nothing is copied.
                if (const auto i = texto.find("esperando "); i != std::string_view::npos) {
                    texto.remove_prefix(i);
                    if (const auto f = texto.find(" s"); f != std::string_view::npos) texto = texto.substr(0, f + 2);
                }
            }
            ui::rotulo(texto, 12.0f, false, p[papel::ambar]);
            if (analisando->espera && ImGui::IsItemHovered()) ui::dica(*analisando->espera);
            return;
        }
        if (const auto* falha = std::get_if<Mensagem>(&it->second)) {
            ui::rotulos_na_celula(kLinha, {"falhou", p[papel::vermelho], 12.0f}, std::nullopt);
            if (ImGui::IsItemHovered()) ui::dica(falha->texto);
            return;
        }
    }
    if (auto r = resumos.find(ticker); r != resumos.end() && r->second.situacao) {
        ui::centrar_na_linha(kLinha, ui::pt(16.0f));
        selo_da_situacao(*r->second.situacao, r->second.ultima, agora, p);
    }
}

}  // namespace

SaidaDaTabelaDeAtivos tabela_ultima_analise(std::span<const LinhaAtivo* const> linhas, std::set<std::string>& marcados,
                                            const std::optional<std::string>& escolhido,
                                            const std::set<std::string>& analisados,
                                            const std::map<std::string, SituacaoItem>& situacoes,
                                            const std::map<std::string, ResumoDoAtivo>& resumos, ia::DataHora agora,
                                            const ui::Paleta& p, OrdemAnalises ordem, bool crescente) {
    SaidaDaTabelaDeAtivos saida;
    // The header band across the panel, under the header row.
    {
        // Painted before the table is opened, so the header's contents land on top of it. The
        // cursor's height must be read here, while it still marks where the table will begin.
        ImGuiWindow* janela = ImGui::GetCurrentWindow();
        const ImVec2 a{janela->WorkRect.Min.x, ImGui::GetCursorScreenPos().y};
        const ImVec2 b{janela->WorkRect.Max.x, a.y + ui::pt(kCabecalho)};
        ImDrawList* pintor = ImGui::GetWindowDrawList();
        pintor->AddRectFilled(a, b, ui::para_imgui(p[papel::faixa]));
        pintor->AddLine({a.x, b.y - 0.5f}, {b.x, b.y - 0.5f}, ui::para_imgui(p[papel::borda]), ui::pt(1.0f));
    }
    // Wide enough for the title with its sort arrow and for the longest ticker, so sorting does
    // not change the width. The texts are measured in pixels, so the result is divided by one
    // point's size to get back to the points the columns expect.
    const float ativo = std::max(62.0f, [&] {
        float w = ui::medir_texto("Ativo ⏷", ui::TAMANHO_DO_CORPO, true).x;
        for (const LinhaAtivo* l : linhas) w = std::max(w, ui::medir_texto(l->ticker, 14.0f, true).x);
        return w / ui::pt(1.0f) + 2.0f;
    }());
    const ui::ColunaDaTabela colunas[] = {{"", 22.0f}, {"Ativo", ativo}, {"Última análise", 0.0f, 80.0f}};
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = kCabecalho;
    layout.altura_da_linha = kLinha;
    layout.listras = true;
    const float inteira = kCabecalho + kLinha * static_cast<float>(linhas.size()) + 2.0f;
    const float livre = ImGui::GetContentRegionAvail().y / ui::pt(1.0f);
    // With 10 rows the full height is 30 + 280 + 2 = 312. If 400 points are free it takes 312, if
    // 250 are free it takes 250, and if 120 are free it takes 200, going past the space left
    // rather than becoming too short to use.
    layout.altura = inteira <= livre ? inteira : std::max(livre, 200.0f);
    ui::Tabela t("analise_ativos", colunas, layout);
    if (!t) return saida;
    const float linha_de_texto = ui::medir_texto("0", ui::TAMANHO_DO_CORPO, true).y;
    std::optional<std::uint8_t> clicada;
    t.cabecalho([&](std::size_t i) {
        if (i == 0) {
            ui::centrar_na_linha(kCabecalho, ImGui::GetFrameHeight());
            celula_de_cabecalho_ativo(marcados.size(), p, saida.desmarcar_todos);
            return;
        }
        ui::centrar_na_linha(kCabecalho, linha_de_texto);
        // Column 0 has returned above, so index 1 is the ticker and the remaining one the last
        // analysis. The key travels as a plain byte through the header cell and is cast back to
        // the enum after the header is drawn.
        const OrdemAnalises chave = i == 1 ? OrdemAnalises::PorAtivo : OrdemAnalises::PorUltimaAnalise;
        celula_de_cabecalho_ultima_analise(i == 1 ? "Ativo" : "Última análise", static_cast<std::uint8_t>(chave),
                                           static_cast<std::uint8_t>(ordem), crescente, clicada);
    });
    if (clicada) saida.ordem_clicada = static_cast<OrdemAnalises>(*clicada);
    t.corpo(linhas.size(), [&](std::size_t i) {
        const LinhaAtivo& l = *linhas[i];
        // Makes the fixed labels "##linha" and "##marcar" distinct from row to row, which holds as
        // long as tickers do not repeat. It must be paired with the `PopID` at the end of the row.
        ImGui::PushID(l.ticker.c_str());
        ImGui::TableNextColumn();
        // The row answers to the pointer and to clicks across its cells; the check box on top keeps its own.
        const ImVec2 topo = ImGui::GetCursorPos();
        const bool clicou = ImGui::Selectable("##linha", escolhido && *escolhido == l.ticker,
                                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                                              {0.0f, ui::pt(kLinha)});
        // The flag keeps the row counted as hovered while the pointer is over the check box drawn
        // on top of it.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped)) saida.sob_o_ponteiro = l.ticker;
        if (clicou) saida.clicado = l.ticker;
        // Goes back to the top of the cell, as the selectable has moved the cursor past the row;
        // the check box is then laid over it.
        ImGui::SetCursorPos(topo);
        ui::centrar_na_linha(kLinha, ImGui::GetFrameHeight());
        // ImGui edits this local copy; the set is touched only in the frame in which the box is
        // toggled. The header, drawn earlier, shows the new count on the next frame.
        bool marcado = marcados.contains(l.ticker);
        if (ImGui::Checkbox("##marcar", &marcado)) {
            if (marcado) {
                marcados.insert(l.ticker);
            } else {
                marcados.erase(l.ticker);
            }
        }
        ImGui::TableNextColumn();
        ui::rotulos_na_celula(kLinha, {l.ticker, p[papel::texto], 14.0f, true}, std::nullopt);
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped)) {
            ui::dica(dica_do_ativo(l, analisados.contains(l.ticker)));
        }
        ImGui::TableNextColumn();
        celula_da_situacao(l.ticker, situacoes, resumos, agora, p);
        ImGui::PopID();
    });
    return saida;
}

}  // namespace qor::app::telas::analise
