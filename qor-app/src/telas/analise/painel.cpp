/*
 * Draws the pane of one asset and the bar at the top of the tab. `painel_da_analise` bounds the
 * history position, picks the analysis, then stacks header, reference prices, plan, splitter and
 * sub-tab panel. These pieces share `estado`: the header and the history sub-tab move the
 * position, while the sub-tab bar and a double click on the chart change the layout flags.
 * Measured and dragged heights live in ImGui's storage and take effect on the next frame, so a
 * changed measure asks for a repaint through the reply. `barra_da_aba` only reports what was
 * requested; it loads nothing itself.
 */
#include "telas/analise/painel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/analise/analise_completa.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/analise/entradas.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/niveis_e_historico.hpp"
#include "telas/analise/tabela_de_ativos.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/analise/regras_do_painel.hpp"
#include "ui/campo_numerico.hpp"
#include "ui/conferencia.hpp"
#include "ui/localizador.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

using namespace std::chrono;

namespace {

constexpr float kPadraoDoPlano = 240.0f;  // points, until the plan was measured once

std::string dma(ia::Data d) {
    return fmt::format("{:02}/{:02}/{}", unsigned(d.day()), unsigned(d.month()), int(d.year()));
}
std::string reais(double v) { return "R$ " + core::formatar_numero(v, 2); }

// The inverse of `ui::pt`: where one point is 1.5 pixels, 36 pixels give 24 points. Stored heights
// and layout limits are in points, so they survive a change of scale.
float em_pontos(float pixels) { return pixels / ui::pt(1.0f); }

// A button with a text label, at least 34 points high, 12 × 6 points of inner margin.
bool botao_alto(const char* texto, bool habilitado = true) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ui::pt(ImVec2{12.0f, 6.0f}));
    // The last argument leaves out whatever follows "##" in the text, as the button's label does.
    const ImVec2 t = ImGui::CalcTextSize(texto, nullptr, true);
    ImGui::BeginDisabled(!habilitado);
    // The size is given outright to hold the 34-point minimum; its 24 and 12 points are twice the
    // pushed padding.
    const bool r = ImGui::Button(texto, {t.x + ui::pt(24.0f), std::max(ui::pt(34.0f), t.y + ui::pt(12.0f))});
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    return r;
}
// Must add the same 24 points as `botao_alto`, since callers place buttons from the right edge
// with this width before drawing them.
float largura_do_botao_alto(const char* texto) { return ImGui::CalcTextSize(texto, nullptr, true).x + ui::pt(24.0f); }

// Only an entry holding a `Mensagem` counts as a failure. `texto` is written just in that case and
// is left alone when the result is false.
bool falhou(const std::map<std::string, SituacaoItem>& situacoes, const std::string& ticker, std::string& texto) {
    const auto it = situacoes.find(ticker);
    if (it == situacoes.end()) return false;
    if (const auto* m = std::get_if<Mensagem>(&it->second)) {
        texto = m->texto;
        return true;
    }
    return false;
}

// Two lines centred across the width left.
void centrado(std::string_view texto, float tamanho, ui::Cor cor) {
    const float largura = largura_disponivel();
    const float t = ui::medir_texto(texto, tamanho).x;
    // With 300 pixels left and a text of 100, the text starts 100 further in. A text that does not
    // fit starts at the left and wraps instead.
    if (t < largura) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (largura - t) * 0.5f);
    if (t < largura) {
        ui::rotulo(texto, tamanho, false, cor);
    } else {
        texto_quebrado(texto, tamanho, false, cor);
    }
}

void aviso_sem_ativo(const ui::Paleta& p) {
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 24.0f}));
    centrado("Nenhum ativo escolhido", 15.0f, p[papel::texto]);
    centrado("Passe o mouse por um ativo da lista para espiar, clique para fixar.", ui::TAMANHO_DO_CORPO,
             p[papel::texto_fraco]);
}

void aviso_sem_analise(const ContextoDoPainel& c, const std::string& ticker, bool marcado, const ui::Paleta& p) {
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 20.0f}));
    centrado("Sem análise gravada deste ativo", 15.0f, p[papel::texto]);
    std::string texto;
    // Looked up before the invitation is drawn, because its wording depends on whether the last
    // attempt failed.
    const bool falha = falhou(c.situacoes, ticker, texto);
    centrado(convite_sem_analise(marcado, falha), ui::TAMANHO_DO_CORPO, p[papel::texto_fraco]);
    if (falha) {
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f}));
        centrado(texto, ui::TAMANHO_DO_CORPO, p[papel::vermelho]);
    }
}

// ◀, the date box and ▶ at the right end of the header row, given the x where they must end; on a row of their
// own under it (`centro_y` + `descida`) when the title leaves them no room. The height added, pixels.
float navegar_historico_de_analises(const std::vector<const ia::Acompanhada*>& analises, EstadoAbaAnalise& estado,
                                    const ui::Paleta& p, float direita, float centro_y, float descida) {
    const float espaco = ImGui::GetStyle().ItemSpacing.x;
    // Leaves before the list is indexed, which would be out of range when empty.
    if (analises.empty()) {
        const ImVec2 t = ui::medir_texto("Sem análise", 12.0f);
        ImGui::SameLine();
        ImGui::SetCursorScreenPos({direita - t.x, centro_y - t.y * 0.5f});
        ui::rotulo("Sem análise", 12.0f, false, p[papel::texto_fraco]);
        return 0.0f;
    }
    const std::size_t n = analises.size();
    // Relies on the caller having bounded the position. The text is taken before the arrows run,
    // so after a click the box shows the new instant from the next frame on.
    const std::string previa = data_e_hora(analises[estado.posicao_no_historico]->registrada);
    std::vector<std::string_view> vistos{previa};
    const float combo = ui::largura_do_combo(vistos);
    const float altura = ui::pt(34.0f);
    // Measured before drawing, because the group is placed by its right end.
    const float total = largura_do_botao_alto("◀") + espaco + combo + espaco + largura_do_botao_alto("▶");
    ImGui::SameLine();
    float acrescimo = 0.0f;
    // The cursor is just after the last header label: at 500 with a total of 300 and the end at
    // 780, the group would reach 800, so it drops one row.
    if (ImGui::GetCursorScreenPos().x + total > direita) {
        acrescimo = descida;
        centro_y += descida;
    }
    ImGui::SetCursorScreenPos({direita - total, centro_y - altura * 0.5f});
    // The list runs newest first, so going back in time adds one; the button is disabled on the
    // oldest entry.
    if (botao_alto("◀", estado.posicao_no_historico + 1 < n)) ++estado.posicao_no_historico;
    ui::marcar_na_fila("cabeçalho", "◀");
    // Without this flag a disabled arrow would give no hover text.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ui::dica("análise anterior");
    ImGui::SameLine();
    // The box is shorter than the arrows, so it moves down by half the difference to share their
    // centre.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (altura - ImGui::GetFrameHeight()) * 0.5f);
    const ImVec2 canto = ImGui::GetCursorScreenPos();
    // The box's rectangle is worked out before it is drawn, because once the list opens the last
    // item may be one of its entries.
    ui::marcar_na_fila("cabeçalho", "datas", ImRect(canto, {canto.x + combo, canto.y + ImGui::GetFrameHeight()}));
    if (ui::abrir_combo("##analise_datas", previa, combo)) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string texto = texto_do_item_do_historico(*analises[i], situacao_da_analise(*analises[i]));
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(texto.c_str(), i == estado.posicao_no_historico)) estado.posicao_no_historico = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // Undoes the shift made for the box, so that ▶ lines up with ◀.
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, centro_y - altura * 0.5f});
    // Tested after ◀ and the list, so it sees the position they may have just set. The test also
    // keeps the unsigned position from going below zero.
    if (botao_alto("▶", estado.posicao_no_historico > 0)) --estado.posicao_no_historico;
    ui::marcar_na_fila("cabeçalho", "▶");
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ui::dica("análise seguinte");
    return acrescimo;
}

void cabecalho_da_analise(const std::string& ticker, const ia::Acompanhada* a,
                          const std::vector<const ia::Acompanhada*>& analises, const ContextoDoPainel& c,
                          EstadoAbaAnalise& estado, const ui::Paleta& p) {
    const float altura = ui::pt(36.0f);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float direita = inicio.x + largura_disponivel();
    const float centro_y = inicio.y + altura * 0.5f;
    // Moves only vertically: each label is centred by its own height while its x stays where
    // `SameLine` put it.
    const auto no_centro = [&](float h) { ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, centro_y - h * 0.5f}); };
    no_centro(ui::medir_texto(ticker, 26.0f, true).y);
    ui::rotulo(ticker, 26.0f, true, p[papel::texto]);
    ui::marcar_na_fila("cabeçalho", ticker);
    if (a) {
        ImGui::SameLine(0.0f, ui::pt(12.0f));
        const std::string preco = reais(a->spot);
        no_centro(ui::medir_texto(preco, 26.0f).y);
        ui::rotulo(preco, 26.0f, false, p[papel::texto]);
        ui::marcar_na_fila("cabeçalho", preco);
        if (ImGui::IsItemHovered()) ui::dica("Preço do ativo no instante da análise.");
        if (const auto v = variacao_da_analise(*a, c.lista)) {
            ImGui::SameLine(0.0f, ui::pt(6.0f));
            const std::string t = percentual_da_analise(v->fracao);
            no_centro(ui::medir_texto(t, 18.0f, true).y);
            // No change at all, a fraction of exactly 0, is drawn in green.
            ui::rotulo(t, 18.0f, true, v->fracao >= 0.0 ? p[papel::verde] : p[papel::vermelho]);
            ui::marcar_na_fila("cabeçalho", t);
            if (ImGui::IsItemHovered()) {
                ui::dica(fmt::format("Do fechamento de {} ao preço no instante da análise.", dma(v->base)));
            }
        }
        if (a->retrospectiva) {
            ImGui::SameLine(0.0f, ui::pt(6.0f));
            no_centro(tamanho_da_moldura_tingida("Retrospectiva").y);
            moldura_tingida("Retrospectiva", p[papel::texto_fraco]);
            if (ImGui::IsItemHovered()) {
                ui::dica("Análise pedida para um instante que já havia passado, com todo dado cortado nele.");
            }
        }
    }
    const float acrescimo = navegar_historico_de_analises(analises, estado, p, direita, centro_y, altura);
    // The labels were placed freely, so the cursor returns to the start and one blank item
    // reserves the header's height, including the second row when the arrows needed it.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({1.0f, altura + acrescimo});
}

// One column of the reference block: the dot and title, the value, and the hover text over the whole column.
void coluna_de_referencia(float x, float largura, std::string_view titulo, ui::Cor ponto, std::string_view valor,
                          std::string_view dica, const ui::Paleta& p, float topo) {
    const float margem = ui::pt(16.0f);
    ImGui::SetCursorScreenPos({x + margem, topo});
    ImGui::BeginGroup();
    // Keeps the column's text out of its neighbour: 200 pixels wide with margins of 16 leaves 168.
    // The floor of 1 keeps the wrap point to the right of the cursor in a very narrow column.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(largura - 2.0f * margem, 1.0f));
    const ImVec2 a = ImGui::GetCursorScreenPos();
    // Drawing on the draw list does not advance the layout, so this blank item holds the dot's
    // place.
    ImGui::Dummy(ui::pt(ImVec2{8.0f, 8.0f}));
    ImGui::GetWindowDrawList()->AddCircleFilled({a.x + ui::pt(4.0f), a.y + ui::pt(4.0f)}, ui::pt(4.0f),
                                                ui::para_imgui(ponto));
    ImGui::SameLine(0.0f, ui::pt(6.0f));
    // The title is centred on the dot; when it is taller than 8 points the offset is negative and
    // lifts it.
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, a.y + (ui::pt(8.0f) - ui::medir_texto(titulo, 13.0f).y) * 0.5f});
    ui::rotulo(titulo, 13.0f, false, p[papel::texto_fraco]);
    // The prices flow as whole items: a line never breaks inside "R$ 41,00".
    const float altura = ui::medir_texto("R$", 18.0f, true).y / ui::pt(1.0f);
    FilaQuebravel fila(altura, 0.0f);
    std::string_view resto = valor;
    constexpr std::string_view kEntre = "  ·  ";
    bool primeiro = true;
    // Takes one price per turn: for "R$ 41,00  ·  R$ 42,00" the first turn draws the 41, the
    // second finds no separator, draws the 42 and stops. A text without a separator is drawn whole
    // in one turn.
    while (true) {
        const auto corte = resto.find(kEntre);
        const std::string_view parte = resto.substr(0, corte);
        // The separator goes with the price after it, and is left out where that price starts a new line.
        if (!primeiro &&
            fila.cabe(ui::medir_texto(kEntre, 18.0f, true).x + ui::medir_texto(parte, 18.0f, true).x)) {
            // The separator was measured together with its price, so it cannot end up alone at the
            // end of a line.
            fila.antes(ui::medir_texto(kEntre, 18.0f, true));
            ui::rotulo(kEntre, 18.0f, true, p[papel::texto]);
        } else if (!primeiro) {
            fila.quebrar();
        }
        fila.antes(ui::medir_texto(parte, 18.0f, true));
        ui::rotulo(parte, 18.0f, true, p[papel::texto]);
        primeiro = false;
        // Has to come before `remove_prefix`, which must not be given a length computed from
        // `npos`.
        if (corte == std::string_view::npos) break;
        resto.remove_prefix(corte + kEntre.size());
    }
    fila.fim();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    // The blank parts of the column belong to no item, so the mouse is tested against a rectangle.
    // The window test keeps the text from showing when another window is on top.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
        ImGui::IsMouseHoveringRect({x, topo}, {x + largura, ImGui::GetItemRectMax().y})) {
        ui::dica(dica);
    }
}

void bloco_de_referencia(const ia::Acompanhada& a, const ui::Paleta& p) {
    Moldura m(p[papel::painel], p[papel::borda], 6.0f, {0.0f, 10.0f, 0.0f, 10.0f});
    const float w = m.largura_interna();
    const std::string spot = reais(a.spot);
    // The column's side margins around its price, as `coluna_de_referencia` lays them.
    const LargurasDeReferencia l =
        larguras_de_referencia(w, ui::medir_texto(spot, 18.0f, true).x + 2.0f * ui::pt(16.0f) + 1.0f);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const NiveisSeparados lados = separar_niveis(a);
    const std::string acima = precos_do_lado(lados.acima);
    const std::string abaixo = precos_do_lado(lados.abaixo);
    // Left edges of the columns: with widths 200 and 300 from x 0 they are 0, 200 and 500.
    const float xs[3] = {inicio.x, inicio.x + l.primeira, inicio.x + l.primeira + l.outras};
    float fundo = inicio.y;
    coluna_de_referencia(xs[0], l.primeira, "Preço de referência", p[papel::destaque], spot,
                         "Preço do ativo no instante em que a análise foi pedida.", p, inicio.y);
    // Reads the last item, here the column's group, so it must come before the next column is
    // drawn. `fundo` ends as the bottom of the tallest column.
    fundo = std::max(fundo, ImGui::GetItemRectMax().y);
    coluna_de_referencia(xs[1], l.outras, "Resistências", p[papel::vermelho], acima,
                         "Pontos do plano acima do preço de referência.\n" + detalhe_do_lado(a, lados.acima), p,
                         inicio.y);
    fundo = std::max(fundo, ImGui::GetItemRectMax().y);
    coluna_de_referencia(xs[2], l.outras, "Suportes", p[papel::verde], abaixo,
                         "Pontos do plano abaixo do preço de referência.\n" + detalhe_do_lado(a, lados.abaixo), p,
                         inicio.y);
    fundo = std::max(fundo, ImGui::GetItemRectMax().y);
    // Drawn after the three columns, because the length of the dividers is only known then.
    for (const float x : {xs[1], xs[2]}) {
        ImGui::GetWindowDrawList()->AddLine({x - 0.5f, inicio.y}, {x - 0.5f, fundo}, ui::para_imgui(p[papel::borda]),
                                            ui::pt(1.0f));
    }
    // Reserves the block's full width and height at once, since the columns moved the cursor
    // around freely.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({w, fundo - inicio.y});
}

// Returns true when the side-by-side blocks changed their measured height, so that the caller
// repaints with the new one.
bool mostrar_plano_operacional(const ia::Acompanhada& a, const ui::Paleta& p) {
    ui::rotulo("Plano operacional", 18.0f, true, p[papel::texto]);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f - 4.0f}));
    const float w = largura_disponivel();
    const BlocoDoPlano blocos[] = {{"Cenário de alta", true, p[papel::verde]},
                                   {"Cenário de baixa", false, p[papel::vermelho]}};
    // Too narrow for two columns: the blocks get no fixed width or remembered height, and there is
    // nothing to settle on a later frame.
    if (em_pontos(w) < 720.0f) {
        blocos_do_plano(a, blocos, 8.0f, 0.0f, 0.0f, p);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f - 4.0f}));
        return false;
    }
    // Half of what the 12-point gap leaves, rounded down and one pixel less so that two blocks
    // always fit: 1000 pixels at one pixel per point give 493 each, 998 with the gap.
    const float largura = std::floor((w - ui::pt(12.0f)) * 0.5f) - 1.0f;
    // The key holds the ticker and the instant, so one analysis does not take over the height
    // remembered for another.
    const ImGuiID id = ImGui::GetID(fmt::format("cenarios##{}{}", a.ticker, a.registrada.time_since_epoch().count()).c_str());
    const float lembrada = ImGui::GetStateStorage()->GetFloat(id, 0.0f);
    const float maior = blocos_do_plano(a, blocos, 12.0f, largura, lembrada, p);
    // The half-point tolerance stops rounding noise from asking for a repaint on every frame.
    if (std::abs(maior - lembrada) > ui::pt(0.5f)) {
        ImGui::GetStateStorage()->SetFloat(id, maior);
        return true;
    }
    return false;
}

// The sub-tab bar; true when a sub-tab was chosen in this frame.
void barra_de_subabas(const ia::Acompanhada& a, EstadoAbaAnalise& estado, const ui::Paleta& p) {
    const RotuloDasRessalvas ressalvas = rotulo_das_ressalvas(ressalvas_da_analise(a));
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float largura_total = largura_disponivel();
    const float altura = ui::pt(34.0f);
    bool escolheu = false;
    // The window buttons keep the first row's right end; a pane too narrow for every label (a small window)
    // puts the labels that do not fit on a second row.
    const float lado = ImGui::GetFrameHeight();
    // Room for both buttons is set aside even when only one shows, so the labels do not move when
    // the sub-tab changes.
    const float fim_dos_rotulos = inicio.x + largura_total - 2.0f * lado - 2.0f * ImGui::GetStyle().ItemSpacing.x;
    float x = inicio.x;
    float y = inicio.y;
    for (std::size_t i = 0; i < QUANTIDADE_DE_SUBABAS; ++i) {
        const auto s = static_cast<SubAbaAnalise>(i);
        const std::string rotulo =
            s == SubAbaAnalise::Ressalvas ? ressalvas.texto : std::string(rotulo_da_subaba(s));
        const bool selecionada = estado.subaba == s;
        const ImVec2 t = ui::medir_texto(rotulo, 14.0f, selecionada);
        const float largura = t.x + ui::pt(16.0f);
        // The first label of a row is never moved, even if it is too wide; otherwise a very narrow
        // pane would gain an empty row.
        if (x > inicio.x && x + largura > fim_dos_rotulos) {
            x = inicio.x;
            y += altura;
        }
        ImGui::SetCursorScreenPos({x, y});
        ImGui::PushID(static_cast<int>(i));
        // The button only catches the click; the text and the underline are drawn over it by hand.
        // `selecionada` was read before, so the clicked label keeps its old look for this frame.
        if (ImGui::InvisibleButton("##subaba", {largura, altura})) {
            estado.subaba = s;
            escolheu = true;
        }
        ImGui::PopID();
        ui::Cor cor = p[papel::texto_fraco];
        if (selecionada) {
            cor = p[papel::texto];
        } else if (s == SubAbaAnalise::Ressalvas && ressalvas.aviso) {
            cor = p[papel::ambar];
        }
        ImDrawList* d = ImGui::GetWindowDrawList();
        ui::escrever(d, {x + ui::pt(8.0f), y + (altura - t.y) * 0.5f}, cor, rotulo, 14.0f, selecionada);
        if (selecionada) {
            d->AddRectFilled({x, y + altura - ui::pt(2.0f)}, {x + largura, y + altura},
                             ui::para_imgui(p[papel::destaque]));
        }
        ui::marcar_na_fila("subabas", rotulo);
        x += largura + ui::pt(4.0f);
    }
    // Choosing a sub-tab also reopens a minimized panel, even when it is the one already selected.
    if (escolheu) estado.paineis_minimizados = false;
    // The window buttons at the right end.
    const bool com_maximizar = estado.subaba == SubAbaAnalise::Grafico && !estado.paineis_minimizados;
    float xb = inicio.x + largura_total - lado;
    ImGui::SetCursorScreenPos({xb, inicio.y + (altura - lado) * 0.5f});
    // A copy from before the click, so the icon and the hover text of this frame agree.
    const bool minimizado = estado.paineis_minimizados;
    if (ui::botao_com_icone("##minimizar", minimizado ? 10 : 8, p).clicado) {
        estado.paineis_minimizados = !estado.paineis_minimizados;
        // Cleared in both directions, so restoring the panel goes back to the normal layout and
        // not to a maximized chart.
        estado.grafico_maximizado = false;
    }
    if (ImGui::IsItemHovered()) {
        ui::dica(minimizado ? "Restaurar o gráfico e as análises" : "Minimizar o gráfico e as análises");
    }
    ui::marcar_na_fila("subabas", "minimizar");
    if (com_maximizar) {
        xb -= lado + ImGui::GetStyle().ItemSpacing.x;
        ImGui::SetCursorScreenPos({xb, inicio.y + (altura - lado) * 0.5f});
        const bool maximizado = estado.grafico_maximizado;
        if (ui::botao_com_icone("##maximizar", maximizado ? 10 : 9, p).clicado) {
            estado.grafico_maximizado = !estado.grafico_maximizado;
        }
        if (ImGui::IsItemHovered()) {
            ui::dica(maximizado ? "Restaurar: volta ao layout. Também com duplo clique no gráfico."
                                : "Maximizar o gráfico. Também com duplo clique no gráfico.");
        }
        ui::marcar_na_fila("subabas", "maximizar");
    }
    // Rounding to a whole pixel and adding half puts a thin line on the centre of one pixel row,
    // which keeps it sharp.
    const float linha_y = std::round(y + altura + ui::pt(0.5f)) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine({inicio.x, linha_y}, {inicio.x + largura_total, linha_y},
                                        ui::para_imgui(p[papel::borda]), ui::pt(1.0f));
    ImGui::SetCursorScreenPos(inicio);
    // The difference in `y` is zero with one row of labels and grows by `altura` for each extra
    // row.
    ImGui::Dummy({largura_total, y - inicio.y + altura + ui::pt(1.0f)});
}

void conteudo_da_subaba(const ia::Acompanhada& a, const std::vector<const ia::Acompanhada*>& analises,
                        const BarrasDaAnalise* barras, const ContextoDoPainel& c,
                        EstadoAbaAnalise& estado, const ui::Paleta& p) {
    // Each sub-tab scrolls in a child window with its own id, so its scroll position is kept apart
    // from the others. `EndChild` is called even when `BeginChild` returns false, as ImGui
    // requires.
    const auto rolagem = [&](const char* id, const auto& desenhar) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
        if (ImGui::BeginChild(id, {0.0f, 0.0f})) desenhar();
        ImGui::EndChild();
        ImGui::PopStyleColor();
    };
    switch (estado.subaba) {
    case SubAbaAnalise::Grafico: {
        // Kept in a local because the chart receives a pointer into it. Without bars there is no
        // notice and the pointer is null.
        const auto aviso = barras ? aviso_de_barras_guardadas(*barras) : std::nullopt;
        if (mostrar_niveis_e_resultados(a, barras ? &barras->candles : nullptr, estado, p, c.agora,
                                        aviso ? &*aviso : nullptr)) {
            // A double click on the chart toggles the same flag as the maximize button.
            estado.grafico_maximizado = !estado.grafico_maximizado;
        }
        break;
    }
    case SubAbaAnalise::AnaliseCompleta:
        rolagem("analise_completa", [&] { mostrar_analise_completa(a, p, c.agora); });
        break;
    case SubAbaAnalise::Niveis:
        rolagem("analise_niveis", [&] { niveis_do_plano(a, p, c.agora); });
        break;
    case SubAbaAnalise::Ressalvas:
        rolagem("analise_ressalvas", [&] { mostrar_ressalvas(a, p); });
        break;
    case SubAbaAnalise::Historico:
        // Writes the same position as the header's arrows. The analysis being drawn was already
        // picked, so the pane switches on the next frame.
        rolagem("analise_historico",
                [&] { historico_de_analises(analises, estado.posicao_no_historico, p, c.agora); });
        break;
    }
}

void painel_inferior(const ia::Acompanhada& a, const std::vector<const ia::Acompanhada*>& analises,
                     const BarrasDaAnalise* barras, const ContextoDoPainel& c, EstadoAbaAnalise& estado,
                     const ui::Paleta& p) {
    // Read before the bar can flip it: the panel's height for this frame was computed from the old
    // value, so the content follows it and changes together with the height on the next frame.
    const bool minimizado_antes = estado.paineis_minimizados;
    barra_de_subabas(a, estado, p);
    if (minimizado_antes) return;
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f - 4.0f}));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::para_imgui(p[papel::painel]));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::para_imgui(p[papel::borda]));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ui::pt(6.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, ui::pt(1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{14.0f, 10.0f}));
    const bool aberto = ImGui::BeginChild("conteudo_da_subaba", {0.0f, 0.0f}, true,
                                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Popped right after the child begins: they shape its frame and padding but must not reach the
    // windows opened inside it.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (aberto) conteudo_da_subaba(a, analises, barras, c, estado, p);
    ImGui::EndChild();
}

}  // namespace

std::string convite_sem_analise(bool marcado, bool falhou) {
    // A marked asset needs no telling to be marked: only the button is left, to try again after a failure.
    if (!marcado) return "Marque-o na lista e clique em Analisar agora.";
    return falhou ? "Já está marcado: clique em Analisar agora para tentar de novo."
                  : "Já está marcado: clique em Analisar agora.";
}

RespostaDoPainel painel_da_analise(const ContextoDoPainel& c, EstadoAbaAnalise& estado,
                                   const std::optional<std::string>& ticker, const ui::Paleta& p) {
    RespostaDoPainel r;
    // The reply stays at its defaults, with no asset reported as shown.
    if (!ticker) {
        aviso_sem_ativo(p);
        return r;
    }
    const auto analises = analises_mais_novas_primeiro(c.carteira.analises, *ticker);
    const ia::Acompanhada* a = nullptr;
    if (!analises.empty()) {
        // The stored position may come from a longer list: position 5 with 3 analyses becomes 2,
        // the oldest. The subtraction needs the list not to be empty.
        estado.posicao_no_historico = std::min<std::uint64_t>(estado.posicao_no_historico, analises.size() - 1);
        a = analises[estado.posicao_no_historico];
    }
    // Drawn even without an analysis, so the ticker is still named above the notice.
    cabecalho_da_analise(*ticker, a, analises, c, estado, p);
    if (!a) {
        aviso_sem_analise(c, *ticker, estado.marcados.contains(*ticker), p);
        return r;
    }
    ui::rotulo(linha_da_analise(analises.size(), estado.posicao_no_historico, *a), 13.0f, false,
               p[papel::texto_fraco]);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 10.0f - 4.0f}));
    // Bars of another asset are treated as not arrived; without this check the chart could show
    // them under the wrong ticker.
    const BarrasDaAnalise* barras = c.barras && c.barras->ativo == *ticker ? c.barras : nullptr;
    // A maximized chart takes the room of the reference block and, further down, of the plan.
    if (!estado.grafico_maximizado) {
        bloco_de_referencia(*a, p);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 12.0f - 4.0f}));
    }

    // The bottom panel and, above it, the plan in the space left.
    const float f = em_pontos(ImGui::GetContentRegionAvail().y);
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    const ImGuiID id_do_plano = ImGui::GetID("altura_do_plano");
    const ImGuiID id_do_painel = ImGui::GetID("altura_do_painel_inferior");
    // Values, never references, out of the toolkit's memory: a reference dies when another entry is added.
    const float plano = memoria->GetFloat(id_do_plano, kPadraoDoPlano);
    const AlturaDoPainel h = altura_do_painel_inferior(f, plano, estado.grafico_maximizado, estado.paineis_minimizados);
    float altura = h.altura;
    const float divisor = 6.0f;
    // The default height holds until the user drags the panel; from then on the dragged one, kept in range.
    if (h.redimensionavel) {
        // The default of -1 means the panel was never dragged, which keeps 0 apart as a real
        // stored height.
        if (const float arrastada = memoria->GetFloat(id_do_painel, -1.0f); arrastada >= 0.0f) {
            // The upper bound is raised to the lower one when they cross, because `std::clamp` is
            // undefined otherwise: a minimum of 120 and a maximum of 90 give 120.
            altura = std::clamp(arrastada, h.minima, std::max(h.minima, h.maxima));
            // Stores the bounded height, so an oversized one does not come back when the window
            // grows again.
            memoria->SetFloat(id_do_painel, altura);
        }
    }
    if (!estado.grafico_maximizado) {
        // With 700 points free, a panel of 300 and a splitter of 6, the plan gets 394.
        const float acima = std::max(f - altura - divisor, 0.0f);
        if (ImGui::BeginChild("plano_da_analise", {0.0f, ui::pt(acima)})) {
            r.repintar = mostrar_plano_operacional(*a, p) || r.repintar;
            // The cursor after the last item gives the height of the whole plan, even when it is
            // taller than the child and scrolls.
            const float medida = std::ceil(em_pontos(ImGui::GetCursorPosY()));
            // A plan measured at 310 against the default 240 is stored and repainted; the next
            // frame reads 310, finds no difference and settles.
            if (std::abs(medida - plano) > 0.5f) {
                memoria->SetFloat(id_do_plano, medida);
                r.repintar = true;
            }
        }
        ImGui::EndChild();
    }
    // The splitter on the panel's top edge (it drags the panel only while it may be resized).
    const ImVec2 d0 = ImGui::GetCursorScreenPos();
    const float largura = largura_disponivel();
    // ImGui does not accept an invisible button without width, hence the minimum of one pixel.
    ImGui::InvisibleButton("##divisor_do_painel", {std::max(largura, 1.0f), ui::pt(divisor)});
    if (h.redimensionavel) {
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
        if (ImGui::IsItemActive()) {
            // Dragging up gives a negative delta, so subtracting it makes the panel taller: 300
            // points and a move of -10 give 310. The result is read back on the next frame.
            memoria->SetFloat(id_do_painel, std::clamp(altura - em_pontos(ImGui::GetIO().MouseDelta.y), h.minima,
                                                       std::max(h.minima, h.maxima)));
        }
    }
    const float linha_y = std::round(d0.y + ui::pt(divisor) - 1.0f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine({d0.x, linha_y}, {d0.x + largura, linha_y},
                                        ui::para_imgui(p[papel::borda]), 1.0f);
    // Drops the item spacing after the splitter, so that plan, splitter and panel add up to the
    // height that was shared out.
    ImGui::SetCursorScreenPos({d0.x, d0.y + ui::pt(divisor)});
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::para_imgui(p[papel::fundo]));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{0.0f, 6.0f}));
    // A child without a border ignores its padding unless the flag asks for it. The height is at
    // least one pixel, because ImGui reads 0 as "use all that is left".
    if (ImGui::BeginChild("painel_inferior", {0.0f, std::max(ui::pt(altura), 1.0f)}, false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar)) {
        painel_inferior(*a, analises, barras, c, estado, p);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // Set only when an analysis was drawn; the earlier returns leave it unset.
    r.ativo_mostrado = *ticker;
    return r;
}

void opcao_de_horario(EstadoAbaAnalise& estado, ia::Data pregao) {
    const std::string rotulo = fmt::format("Analisar como em um horário de {:02}/{:02}", unsigned(pregao.day()),
                                           unsigned(pregao.month()));
    // Has no height; it only gives the popup a minimum width of 260 points.
    ImGui::Dummy({ui::pt(260.0f), 0.0f});
    ImGui::Checkbox(rotulo.c_str(), &estado.usar_horario);
    if (ImGui::IsItemHovered()) {
        ui::dica(
            "Desmarcada, a análise é de agora. Marcada, todo dado é cortado naquele instante — inclusive a cadeia, "
            "que naquela hora era a do pregão anterior.");
    }
    // Switching the option off hides the fields but keeps the hour and minute typed before.
    if (!estado.usar_horario) return;
    // Typed on one click, never dragged: a hand resting on the mouse must not move the instant analysed.
    ui::FormaDoNumero forma;
    // The hour may go from 10 to 18. The same `forma` is reused for the minutes, so both bounds
    // and the suffix are set again there.
    forma.minimo = 10;
    forma.maximo = 18;
    forma.sufixo = " h";
    ui::campo_inteiro("hora_da_analise", estado.hora, forma, ui::pt(110.0f));
    marcar_item("analise/hora");
    ImGui::SameLine();
    forma.minimo = 0;
    forma.maximo = 55;
    forma.sufixo = " min";
    ui::campo_inteiro("minuto_da_analise", estado.minuto, forma, ui::pt(110.0f));
    marcar_item("analise/minuto");
}

RespostaDaBarra barra_da_aba(const ui::Paleta& p, const ListaDeAtivos& lista, const ContextoDoPainel& c,
                             EstadoAbaAnalise& estado) {
    RespostaDaBarra r;
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float direita = inicio.x + largura_disponivel();
    // Grouped so that the two title lines measure as one item; their joint height centres
    // everything else on the bar.
    ImGui::BeginGroup();
    ui::rotulo("Análise da IA", 22.0f, true, p[papel::texto]);
    ui::rotulo(fmt::format("Pregão: {}  ·  {} ativos", dma(lista.pregao), lista.ativos.size()), 13.0f, false,
               p[papel::texto_fraco]);
    ImGui::EndGroup();
    ui::marcar_na_fila("barra_da_aba", "titulo");
    const float altura = ImGui::GetItemRectSize().y;
    const float centro_y = inicio.y + altura * 0.5f;
    if (lista.ressalva) {
        ImGui::SameLine(0.0f, ui::pt(14.0f));
        ImGui::SetCursorScreenPos(
            {ImGui::GetCursorScreenPos().x, centro_y - tamanho_da_moldura_tingida("Lista com ressalva").y * 0.5f});
        moldura_tingida("Lista com ressalva", p[papel::ambar]);
        if (ImGui::IsItemHovered()) ui::dica(*lista.ressalva);
        ui::marcar_na_fila("barra_da_aba", "ressalva");
    }
    // Right to left: "Mais", the reload button and, while requests are pending, the spinner.
    const float espaco = ImGui::GetStyle().ItemSpacing.x;
    const float mais = largura_do_botao_alto("Mais");
    const float lado = ImGui::GetFrameHeight();
    // `x` is the left edge of the last piece placed; each further piece subtracts the spacing and
    // its own width.
    float x = direita - mais;
    // 17 points is half the button's minimum height of 34.
    ImGui::SetCursorScreenPos({x, centro_y - ui::pt(17.0f)});
    {
        // The braces limit the 14-point font to the button, so the menu below keeps the normal
        // one.
        const ui::TextoEm fonte(14.0f);
        if (botao_alto("Mais")) ImGui::OpenPopup("menu_mais_da_analise");
    }
    ui::marcar_na_fila("barra_da_aba", "mais");
    marcar_item("analise/mais");
    // Has to use the same name, at the same ID level, as `OpenPopup`. `EndPopup` is called only
    // when the menu is open.
    if (ImGui::BeginPopup("menu_mais_da_analise")) {
        opcao_de_horario(estado, lista.pregao);
        ImGui::EndPopup();
    }
    x -= espaco + lado;
    ImGui::SetCursorScreenPos({x, centro_y - lado * 0.5f});
    // The button does not respond while `ocupado` is set, so a reload cannot be requested on top
    // of running work.
    ImGui::BeginDisabled(c.ocupado);
    if (ui::botao_com_icone("##recarregar_lista", 7, p).clicado) {
        // One click asks for both things; the caller acts on the flags after the bar is drawn.
        r.montar_lista = true;
        r.conferir_analises = true;
    }
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ui::dica("Recarregar a lista de ativos e conferir os planos");
    }
    ui::marcar_na_fila("barra_da_aba", "recarregar");
    if (c.pedidos_pendentes) {
        x -= espaco + ui::pt(14.0f);
        ImGui::SetCursorScreenPos({x, centro_y - ui::pt(7.0f)});
        ui::girador(p[papel::destaque]);
    }
    // The pieces were placed by absolute position, so the bar's full width and height are reserved
    // here for what comes below.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({direita - inicio.x, altura});
    return r;
}

}  // namespace qor::app::telas::analise
