/*
 * Draws the levels of one analysis and the list of all its asset's analyses as rows of ImGui
 * labels. `niveis_do_plano` splits the points by side, decides once per list whether sessions are
 * mixed, and hands each item to a row function that builds `Peca` values for `linha_de_pecas`. The
 * outcome word comes from the recorded touch first and from the clock last. The history draws
 * through a clipper, so its rows must keep one fixed height. The only state changed is the
 * caller's `posicao`, written when "Abrir" is pressed.
 */
#include "telas/analise/niveis_e_historico.hpp"

#include <algorithm>
#include <climits>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "fmt.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/analise/estado.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/analise/tabela_de_ativos.hpp"
#include "telas/candidatos/textos.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

namespace {

std::string reais(double v) { return "R$ " + core::formatar_numero(v, 2); }

// One label of a row: its text and size in a colour, strong or not; its own hover text.
struct Peca {
    std::string texto;
    float tamanho = 12.0f;
    ui::Cor cor;
    bool forte = false;
    // Empty when the label has none; the row's hover text then shows over it.
    std::string dica;
};

// A horizontal row of labels with the row's hover text; a label's own hover text wins over the row's.
void linha_de_pecas(std::span<const Peca> pecas, const std::string& dica_da_linha) {
    // The group turns the labels into one item, so the hover test after `EndGroup` covers the
    // whole row, gaps included.
    ImGui::BeginGroup();
    bool dica_propria = false;
    for (std::size_t i = 0; i < pecas.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        ui::rotulo(pecas[i].texto, pecas[i].tamanho, pecas[i].forte, pecas[i].cor);
        if (!pecas[i].dica.empty() && ImGui::IsItemHovered()) {
            ui::dica(pecas[i].dica);
            dica_propria = true;
        }
    }
    ImGui::EndGroup();
    // A hovered label also counts as a hovered row; without the flag both texts would be shown at
    // once.
    if (!dica_propria && ImGui::IsItemHovered()) ui::dica(dica_da_linha);
}

}  // namespace

// One level: price, kind, its session's date when the levels mix sessions, and its outcome.
void linha_de_nivel_do_plano(const ia::PontoGravado& n, const ui::Paleta& p, bool mistos, const ia::Acompanhada& a,
                             ia::DataHora agora) {
    const ui::Cor fraca = p[papel::texto_fraco];
    // The point's address is the ID, so two levels with the same price and kind still get
    // different ImGui IDs.
    ImGui::PushID(&n);
    // Each level is judged in the session its own `proximo` selects, so rows of a mixed plan can
    // differ at the same `agora`.
    const CelulaDoPlano r = resultado_do_nivel(n, ia::sessao_do_item(a, n.proximo), agora, p);
    std::vector<Peca> pecas{{reais(n.preco), 13.0f, p[papel::texto], true, {}}, {n.tipo, 12.0f, fraca, false, {}}};
    if (mistos) {
        pecas.push_back({data_do_pregao_do_item(a, n.proximo), 11.0f, fraca, false, "O pregão em que este nível vale."});
    }
    pecas.push_back({r.texto, 11.0f, r.cor.value_or(fraca), false, r.dica});
    linha_de_pecas(pecas, n.porque + "\n" + n.esperado);
    ImGui::PopID();
}

// One trigger: its level (accent once fired), direction, session date when the triggers mix sessions, name.
void linha_de_gatilho_do_plano(const ia::GatilhoGravado& g, bool disparou, const ui::Paleta& p, bool mistos,
                               const ia::Acompanhada& a) {
    const ui::Cor fraca = p[papel::texto_fraco];
    ImGui::PushID(&g);
    // A fired trigger changes only the colour of its price; the other labels stay weak.
    std::vector<Peca> pecas{{reais(g.nivel), 13.0f, p[disparou ? papel::destaque : papel::texto], true, {}},
                            {g.acima ? "acima" : "abaixo", 12.0f, fraca, false, {}}};
    if (mistos) {
        pecas.push_back({data_do_pregao_do_item(a, g.proximo), 11.0f, fraca, false, "O pregão em que esta entrada vale."});
    }
    pecas.push_back({g.nome, 12.0f, fraca, false, {}});
    linha_de_pecas(pecas, texto_da_condicao(g) + "\n" + g.confirmacao + "\n" + g.porque);
    ImGui::PopID();
}

CelulaDoPlano resultado_do_nivel(const ia::PontoGravado& p, ia::Data sessao, ia::DataHora agora,
                                 const ui::Paleta& paleta) {
    const ui::Cor fraca = paleta[papel::texto_fraco];
    // No touch record means the level was not checked, whatever the clock says.
    if (!p.toque) return {"não conferido", fraca, false, false, {}};
    // Tested before `tocado`: a level with both flags set reads "abriu além", not "rompeu" or
    // "respeitou".
    if (p.toque->abriu_alem) {
        return {"abriu além", fraca, false, false,
                "O pregão abriu do outro lado deste preço: o nível ficou para trás sem disputa."};
    }
    if (p.toque->tocado) {
        return p.toque->rompeu ? CelulaDoPlano{"rompeu", paleta[papel::ambar], false, false, {}}
                               : CelulaDoPlano{"respeitou", paleta[papel::destaque], false, false, {}};
    }
    // Only an untouched level depends on the clock: at 17:59:59 of its session's day it reads "em
    // curso", at 18:00:00 "não tocou".
    if (sessao_ainda_aberta(sessao, agora)) {
        return {"em curso", fraca, false, false,
                "O pregão deste nível ainda não fechou: até aqui o preço não chegou nele."};
    }
    return {"não tocou", fraca, false, false, {}};
}

bool sessoes_misturadas(std::span<const ia::PontoGravado> pontos) {
    // Both tests are needed: true, true, false is mixed, while all true or all false is not. An
    // empty list gives false, because `any_of` finds nothing.
    return std::ranges::any_of(pontos, &ia::PontoGravado::proximo) &&
           !std::ranges::all_of(pontos, &ia::PontoGravado::proximo);
}

bool sessoes_misturadas(std::span<const ia::GatilhoGravado> gatilhos) {
    return std::ranges::any_of(gatilhos, &ia::GatilhoGravado::proximo) &&
           !std::ranges::all_of(gatilhos, &ia::GatilhoGravado::proximo);
}

std::string numero_no_historico(std::size_t posicao, std::size_t total) {
    // Of 5 analyses, position 0 gives "Análise 5 de 5" and position 4 gives "Análise 1 de 5".
    // `posicao` must be below `total`, as the subtraction is unsigned.
    return fmt::format("Análise {} de {}", total - posicao, total);
}

std::string tamanho_da_analise(const ia::Acompanhada& a) {
    return fmt::format("{} pontos · {} gatilhos · preço {}", a.pontos.size(), a.gatilhos.size(),
                       core::formatar_numero(a.spot, 2));
}

void niveis_do_plano(const ia::Acompanhada& a, const ui::Paleta& p, ia::DataHora agora) {
    // Position 0 wraps long labels at the window's right edge. Each way out of the function has to
    // pop it.
    ImGui::PushTextWrapPos(0.0f);
    const ui::Cor fraca = p[papel::texto_fraco];
    if (a.pontos.empty() && a.gatilhos.empty()) {
        ui::rotulo("A análise não trouxe pontos nem gatilhos.", 13.0f, false, fraca);
        ImGui::PopTextWrapPos();
        return;
    }
    const NiveisSeparados lados = separar_niveis(a);
    // Asked over all the points rather than per side, so the date shows in both groups or in
    // neither.
    const bool niveis_mistos = sessoes_misturadas(a.pontos);
    const auto grupo = [&](const char* titulo, const std::vector<const ia::PontoGravado*>& lista) {
        // A side without levels leaves no title behind.
        if (lista.empty()) return;
        ui::rotulo(titulo, 12.0f, true, fraca);
        for (const ia::PontoGravado* n : lista) linha_de_nivel_do_plano(*n, p, niveis_mistos, a, agora);
    };
    grupo("Acima do preço", lados.acima);
    grupo("Abaixo do preço", lados.abaixo);
    if (!a.gatilhos.empty()) {
        ui::rotulo("Gatilhos", 12.0f, true, fraca);
        const bool gatilhos_mistos = sessoes_misturadas(a.gatilhos);
        for (const ia::GatilhoGravado& g : a.gatilhos) {
            // A trigger with no `disparo` record is drawn like one that has not fired.
            linha_de_gatilho_do_plano(g, g.disparo && g.disparo->disparou, p, gatilhos_mistos, a);
        }
    }
    ImGui::PopTextWrapPos();
}

// One analysis of the history: its number, instant, status chip, size, retrospective mark and "Abrir", on one
// line `altura` pixels tall with the separator.
void item_do_historico(std::size_t total, std::size_t i, const ui::Paleta& p, const ia::Acompanhada& a,
                       bool selecionada, SituacaoAnalise s, std::uint64_t& posicao, float altura) {
    const ui::Cor fraca = p[papel::texto_fraco];
    const ImGuiStyle& estilo = ImGui::GetStyle();
    // The buttons all read "Abrir", so the row's index is what tells their IDs apart.
    ImGui::PushID(static_cast<int>(i));
    const float inicio = ImGui::GetCursorPosY();
    // Labels of different sizes share this centre line, taken from the button's height. `SameLine`
    // goes back to the line's own top, so `centrar` is called again before each label.
    const float meio = inicio + ImGui::GetFrameHeight() / 2.0f;
    const auto centrar = [&](float h) { ImGui::SetCursorPosY(meio - h / 2.0f); };
    centrar(ui::medir_texto("0", 12.0f).y);
    ui::rotulo(numero_no_historico(i, total), 12.0f, false, fraca);
    ImGui::SameLine();
    centrar(ui::medir_texto("0", 13.0f, true).y);
    ui::rotulo(candidatos::dia_mes_ano(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(a.registrada)}) +
                   " " + texto_hora_minuto(a.registrada),
               13.0f, true, p[selecionada ? papel::destaque : papel::texto]);
    ImGui::SameLine();
    // The chip is taken as 4 points taller than its bold 12-point text.
    centrar(ui::medir_texto("0", 12.0f, true).y + ui::pt(4.0f));
    moldura_tingida(rotulo_da_situacao(s), cor_da_situacao(s, p));
    ImGui::SameLine();
    centrar(ui::medir_texto("0", 12.0f).y);
    ui::rotulo(tamanho_da_analise(a), 12.0f, false, fraca);
    if (a.retrospectiva) {
        ImGui::SameLine();
        centrar(ui::medir_texto("0", 11.0f).y);
        ui::rotulo("retrospectiva", 11.0f, false, fraca);
    }
    // The open analysis gets no button, since pressing it would change nothing.
    if (!selecionada) {
        ImGui::SameLine();
        ImGui::SetCursorPosY(inicio);
        if (ImGui::Button("Abrir")) posicao = i;
    }
    ImGui::SetCursorPosY(inicio + ImGui::GetFrameHeight() + estilo.ItemSpacing.y);
    ImGui::Separator();
    // Ends the row exactly `altura` below its start, whatever the labels measured; otherwise the
    // clipper's row positions would drift from the drawn ones.
    ImGui::SetCursorPosY(inicio + altura);
    ImGui::PopID();
}

void historico_de_analises(std::span<const ia::Acompanhada* const> mais_novas_primeiro, std::uint64_t& posicao,
                           const ui::Paleta& p, ia::DataHora agora) {
    (void)agora;  // the status of an analysis does not depend on the clock
    if (mais_novas_primeiro.empty()) return;
    const std::size_t n = mais_novas_primeiro.size();
    // Every row is one line as tall as its button, then the separator: a fixed height, so that a long history
    // costs only the rows in view.
    const ImGuiStyle& estilo = ImGui::GetStyle();
    const float altura = ImGui::GetFrameHeight() + estilo.ItemSpacing.y + ui::pt(6.0f) + estilo.ItemSpacing.y;
    ImGuiListClipper recorte;
    // The clipper counts in `int`, so a longer list is cut at `INT_MAX` instead of overflowing the
    // cast.
    recorte.Begin(static_cast<int>(std::min<std::size_t>(n, INT_MAX)), altura);
    while (recorte.Step()) {
        for (int k = recorte.DisplayStart; k < recorte.DisplayEnd; ++k) {
            const auto i = static_cast<std::size_t>(k);
            // The row gets the full count `n`, so its number does not depend on which rows are in
            // view.
            item_do_historico(n, i, p, *mais_novas_primeiro[i], i == posicao, situacao_da_analise(*mais_novas_primeiro[i]),
                              posicao, altura);
        }
    }
}

}  // namespace qor::app::telas::analise
