/*
 * Draws the analysis tab once per frame and reports what the user asked for. The input is only
 * read; choices such as marks, filter and order live in EstadoAbaAnalise, and requests for work go
 * out in AcoesDaAba. Each frame summarises the recorded analyses, filters the assets, settles a
 * default choice, then draws the top bar, the left panel with its splitter and the central pane.
 * Clicks from the list are applied between the last two, so the pane already follows them. The
 * panel width and the strip height persist in ImGui's window storage.
 */
#include "telas/analise/tela_analise.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include "telas/analise/auxiliares.hpp"
#include "telas/analise/painel.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/analise/regras_da_aba.hpp"
#include "telas/analise/tabela_de_ativos.hpp"
#include "ui/conferencia.hpp"
#include "ui/icones.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

namespace {

// Width used until the splitter is first dragged. The two limits below apply both when the stored
// width is read and when a drag writes it.
constexpr float kLarguraDoPainel = 270.0f;  // points
constexpr float kLarguraMinima = 240.0f;
constexpr float kLarguraMaxima = 520.0f;

using SaidaDaLista = SaidaDaTabelaDeAtivos;

// Replaces the whole tab while there is no list. A recorded failure is shown in place of the hint
// to load a session, and the button stays in both cases, enabled only when nothing is busy.
void sem_lista(const EntradaDaAba& e, AcoesDaAba& r, const ui::Paleta& p) {
    ui::rotulo("Análise da IA", 22.0f, true, p[papel::texto]);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 4.0f}));
    if (e.falha_da_lista) {
        texto_quebrado(fmt::format("A lista não saiu: {}", *e.falha_da_lista), ui::TAMANHO_DO_CORPO, false,
                       p[papel::vermelho]);
    } else {
        texto_quebrado(
            "Ainda não há lista. Carregue um pregão da B3: a lista é montada sozinha quando esta aba abre.",
            ui::TAMANHO_DO_CORPO, false, p[papel::texto]);
    }
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 4.0f}));
    botao_montar_lista(!e.ocupado, r.montar_lista);
}

void filtro_de_analises(EstadoAbaAnalise& estado, const ui::Paleta& p) {
    const ImVec2 t = ui::medir_texto("Mostrar", 13.0f);
    // Lowers the label by half the difference between the combo's frame and the text, for example
    // 5 pixels for a frame of 23 and a text of 13. The same amount is taken back after SameLine so
    // that the combo starts at the top of the row.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (ImGui::GetFrameHeight() - t.y) * 0.5f);
    ui::rotulo("Mostrar", 13.0f, false, p[papel::texto_fraco]);
    ImGui::SameLine();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - (ImGui::GetFrameHeight() - t.y) * 0.5f);
    const float largura = std::max(largura_disponivel() - ui::pt(8.0f), ui::pt(60.0f));
    const ui::TextoEm fonte(13.0f);
    // Applies to the next window opened, which is the combo's popup, so it must come before
    // abrir_combo. It caps the popup at 220 points tall.
    ImGui::SetNextWindowSizeConstraints({0.0f, 0.0f}, {FLT_MAX, ui::pt(220.0f)});
    if (ui::abrir_combo("##analise_filtro", rotulo_do_filtro(estado.filtro), largura)) {
        for (std::size_t i = 0; i < QUANTIDADE_DE_FILTROS; ++i) {
            // The cast needs the FiltroAnalises values to run from 0 without gaps up to
            // QUANTIDADE_DE_FILTROS - 1.
            const auto f = static_cast<FiltroAnalises>(i);
            const std::string rotulo(rotulo_do_filtro(f));
            if (ImGui::Selectable(rotulo.c_str(), estado.filtro == f)) estado.filtro = f;
        }
        ImGui::EndCombo();
    }
}

// Draws heading, search box, filter and table, in that order. It dereferences e.lista, so it may
// run only after tela_analise has ruled out a null list. Search and filter edits change estado
// directly, but mostrados was computed earlier in the frame, so the rows follow them from the next
// frame.
SaidaDaLista lista_de_ativos_da_analise(const EntradaDaAba& e, EstadoAbaAnalise& estado,
                                        const std::vector<const LinhaAtivo*>& mostrados, const Resumos& resumos,
                                        const ui::Paleta& p) {
    const ListaDeAtivos& lista = *e.lista;
    // Heading: "Ativos" and, at the right end, the count.
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float largura = largura_disponivel();
    ui::rotulo("Ativos", 16.0f, true, p[papel::texto]);
    const float altura = ImGui::GetItemRectSize().y;
    const std::string contagem = contagem_de_ativos(mostrados.size(), lista.ativos.size());
    const ImVec2 t = ui::medir_texto(contagem, 12.0f);
    ImGui::SameLine();
    // Right-aligns the count: in a width of 240 pixels, a count 50 wide starts at 190. The max
    // keeps it after the title when the panel is too narrow for both.
    ImGui::SetCursorScreenPos({std::max(ImGui::GetCursorScreenPos().x, inicio.x + largura - t.x),
                               inicio.y + (altura - t.y) * 0.5f});
    ui::rotulo(contagem, 12.0f, false, p[papel::texto_fraco]);
    ImGui::SetCursorScreenPos({inicio.x, inicio.y + altura + ImGui::GetStyle().ItemSpacing.y});
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f - 4.0f}));
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint("##busca_de_ativos", "Buscar ativo...", &estado.busca);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f - 4.0f}));
    filtro_de_analises(estado, p);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 4.0f - 4.0f}));
    // Check boxes write straight into estado.marcados; order and row clicks come back in the
    // result for tela_analise to apply.
    return tabela_ultima_analise(mostrados, estado.marcados, estado.escolhido, coletar_analises(e.carteira.analises),
                                 e.situacoes, resumos, e.agora, p, estado.ordem, estado.crescente);
}

// One link with two roles: "Cancelar" while a job is pending and items are queued, "Limpar" when
// no job is pending and something is marked. With nothing to cancel or clear it draws nothing.
// direita is the right edge and centro_y the middle of the summary line it shares.
void mostrar_fila_da_ia(const EntradaDaAba& e, EstadoAbaAnalise& estado, AcoesDaAba& r, const ui::Paleta& p,
                        float direita, float centro_y) {
    const std::size_t na_fila = quantos_na_fila(e.situacoes);
    const char* texto = nullptr;
    if (e.trabalho_pendente) {
        if (na_fila == 0) return;
        texto = "Cancelar";
    } else {
        if (estado.marcados.empty()) return;
        texto = "Limpar";
    }
    const ImVec2 t = ui::medir_texto(texto, 12.0f);
    ImGui::SameLine();
    const ImVec2 a{direita - t.x, centro_y - t.y * 0.5f};
    // 255 stands for no click: the label is given the value 0, so clicado reads 0 only after it
    // was pressed.
    std::uint8_t clicado = 255;
    const ui::RespostaDoControle link =
        ui::rotulo_clicavel({a, {a.x + t.x, a.y + t.y}}, texto, 0, clicado, 12.0f, p[papel::destaque]);
    if (clicado == 0) {
        if (e.trabalho_pendente) {
            // Cancelling is only requested here and left to the caller, while clearing the marks
            // is done on the spot.
            r.cancelar_fila = true;
        } else {
            estado.marcados.clear();
        }
    }
    if (link.sobre && e.trabalho_pendente) ui::dica(dica_de_cancelar(na_fila));
    ui::marcar_na_fila("resumo_da_selecao", texto);
}

void acoes_da_selecao(const EntradaDaAba& e, EstadoAbaAnalise& estado, AcoesDaAba& r, const ui::Paleta& p) {
    // Read before the link is drawn, so a click on "Limpar" shows in the summary from the next
    // frame.
    const std::size_t n = estado.marcados.size();
    const bool rodando = e.trabalho_pendente;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, ui::pt(6.0f)});
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float largura = largura_disponivel();
    const std::string resumo = resumo_da_selecao(n);
    ui::rotulo(resumo, 14.0f, true, p[papel::texto]);
    ui::marcar_na_fila("resumo_da_selecao", "resumo");
    const float altura = ImGui::GetItemRectSize().y;
    mostrar_fila_da_ia(e, estado, r, p, inicio.x + largura, inicio.y + altura * 0.5f);
    // The link was placed at absolute coordinates, so the cursor is set back to the left edge
    // below the summary.
    ImGui::SetCursorScreenPos({inicio.x, inicio.y + altura + ui::pt(6.0f)});
    if (n == 0) {
        texto_quebrado("Marque os ativos que deseja analisar.", 12.0f, false, p[papel::texto_fraco]);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 4.0f - 6.0f}));
    }
    const std::string texto = texto_do_botao_analisar(estado, e.lista->pregao, rodando);
    const bool habilitado = pode_analisar(n, rodando, e.ocupado);
    if (ui::botao_colorido(ui::SEM_ICONE, texto, 42.0f, p[papel::destaque_forte], habilitado).clicado && habilitado) {
        r.analisar = true;
    }
    // ImGui reports no hover on a disabled item by default; the flag lets the explanation appear
    // while the button cannot be pressed.
    if (rodando && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ui::dica("A análise está em andamento. O pedido que já está na IA não pode ser interrompido.");
    }
    ImGui::PopStyleVar();
}

// The left panel: the list above, the selection strip at the bottom. Returns the list's outputs.
SaidaDaLista painel_lateral_da_analise(const EntradaDaAba& e, EstadoAbaAnalise& estado,
                                       const std::vector<const LinhaAtivo*>& mostrados, const Resumos& resumos,
                                       AcoesDaAba& r, const ui::Paleta& p) {
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    const ImGuiID id_da_faixa = ImGui::GetID("altura_da_faixa_da_selecao");
    // The list is drawn above the strip and needs its height first, so the height measured in an
    // earlier frame is used, or 110 points when none is stored.
    const float faixa = memoria->GetFloat(id_da_faixa, 110.0f);
    const float livre = ImGui::GetContentRegionAvail().y;
    SaidaDaLista s;
    // A child window takes its padding when it begins, so the push must precede BeginChild.
    // Without a border it would ignore the padding, hence the AlwaysUseWindowPadding flag.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{12.0f, 12.0f}));
    if (ImGui::BeginChild("lista_da_analise", {0.0f, std::max(livre - ui::pt(faixa), ui::pt(60.0f))}, false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        s = lista_de_ativos_da_analise(e, estado, mostrados, resumos, p);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    // The selection strip, with a rule on its top edge.
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const float largura = largura_disponivel();
    ImGui::GetWindowDrawList()->AddLine({a.x, a.y + 0.5f}, {a.x + largura, a.y + 0.5f},
                                        ui::para_imgui(p[papel::borda]), ui::pt(1.0f));
    {
        Moldura m(p[papel::faixa], std::nullopt, 0.0f, {12.0f, 12.0f, 12.0f, 12.0f});
        acoes_da_selecao(e, estado, r, p);
    }
    // Read after the block above has closed the frame, so that the last item is the whole strip
    // and not its button.
    const float medida = ImGui::GetItemRectSize().y / ui::pt(1.0f);
    // Stores the new height and asks for another frame so the list can be laid out with it. If 110
    // was assumed and 96 measured, the next frame gives the list 14 points more. The half point
    // tolerance keeps rounding from causing endless repaints.
    if (std::abs(medida - faixa) > 0.5f) {
        memoria->SetFloat(id_da_faixa, medida);
        r.repintar = true;
    }
    return s;
}

}  // namespace

AcoesDaAba tela_analise(const EntradaDaAba& e, EstadoAbaAnalise& estado, const ui::Paleta& p) {
    AcoesDaAba r;
    // All the code below dereferences e.lista, so this return must stay first.
    if (e.lista == nullptr) {
        sem_lista(e, r, p);
        return r;
    }
    const ListaDeAtivos& lista = *e.lista;
    const Resumos resumos = resumir_analises(e.carteira.analises, situacao_da_analise);
    const std::vector<const LinhaAtivo*> mostrados = ativos_mostrados(lista, estado, resumos);
    // Runs after the filtering because it works from the assets shown, and before the panel and
    // the pane, which both read estado.escolhido.
    escolher_padrao(estado, mostrados, resumos);
    const ContextoDoPainel contexto{e.carteira, e.situacoes, e.lista, e.barras, e.ocupado, e.pedidos_pendentes, e.agora};

    // Zero vertical spacing makes the bar, the note and the panels touch; the bar's own contents
    // get their spacing back inside the frame.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0.0f});
    {
        Moldura m(p[papel::painel], std::nullopt, 0.0f, {12.0f, 8.0f, 12.0f, 8.0f});
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ui::pt(ImVec2{8.0f, 4.0f}));
        const RespostaDaBarra b = barra_da_aba(p, lista, contexto, estado);
        ImGui::PopStyleVar();
        r.montar_lista = b.montar_lista;
        r.conferir_analises = b.conferir_analises;
    }
    if (lista.ressalva) {
        Moldura m(p[papel::painel], std::nullopt, 0.0f, {12.0f, 4.0f, 12.0f, 4.0f});
        texto_quebrado(*lista.ressalva, 12.0f, false, p[papel::ambar]);
    }
    ImGui::PopStyleVar();

    // The left panel, as wide as the user left it, and its splitter.
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    const ImGuiID id_da_largura = ImGui::GetID("largura_do_painel_da_analise");
    const float largura =
        std::clamp(memoria->GetFloat(id_da_largura, kLarguraDoPainel), kLarguraMinima, kLarguraMaxima);
    const float altura = ImGui::GetContentRegionAvail().y;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::para_imgui(p[papel::painel]));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::para_imgui(p[papel::borda]));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, ui::pt(1.0f));
    // No padding here, so the selection strip and its top rule reach the panel's edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
    SaidaDaLista s;
    if (ImGui::BeginChild("painel_lateral_da_analise", {ui::pt(largura), altura}, true,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        // The zero padding and the border were meant for the outer child alone; windows opened
        // inside it would otherwise inherit them.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{8.0f, 8.0f}));
        ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
        s = painel_lateral_da_analise(e, estado, mostrados, resumos, r, p);
        ImGui::PopStyleVar(2);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
    ImGui::SameLine(0.0f, 0.0f);
    // The height is kept at 1 or more because ImGui does not accept an invisible button of size
    // zero.
    ImGui::InvisibleButton("##divisor_da_analise", {ui::pt(4.0f), std::max(altura, 1.0f)});
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (ImGui::IsItemActive()) {
        // The mouse moves in pixels and the width is kept in points: at 1.5 pixels per point,
        // dragging 30 pixels right takes 270 to 290. The panel is already drawn, so the new width
        // shows in the next frame.
        memoria->SetFloat(id_da_largura, std::clamp(largura + ImGui::GetIO().MouseDelta.x / ui::pt(1.0f),
                                                    kLarguraMinima, kLarguraMaxima));
    }
    // Applied only after the panel is drawn, so the order and the choice do not change while the
    // rows of mostrados are being laid out.
    if (s.ordem_clicada) aplicar_clique_de_ordem(estado, *s.ordem_clicada);
    if (s.clicado) aplicar_clique_no_ativo(estado, *s.clicado);
    if (s.desmarcar_todos) estado.marcados.clear();

    // The central area: the pane of the hovered asset, else of the fixed one.
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::para_imgui(p[papel::fundo]));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{10.0f, 8.0f}));
    if (ImGui::BeginChild("area_central_da_analise", {0.0f, altura}, false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                              ImGuiWindowFlags_NoScrollWithMouse)) {
        // Hovering previews an asset without touching estado.escolhido, so the fixed one returns
        // when the pointer leaves the rows.
        const std::optional<std::string> ticker = s.sob_o_ponteiro ? s.sob_o_ponteiro : estado.escolhido;
        const RespostaDoPainel painel = painel_da_analise(contexto, estado, ticker, p);
        r.ativo_mostrado = painel.ativo_mostrado;
        // Combined with "or" so that a repaint already requested by the strip's height is not
        // lost.
        r.repintar = r.repintar || painel.repintar;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    return r;
}

}  // namespace qor::app::telas::analise
