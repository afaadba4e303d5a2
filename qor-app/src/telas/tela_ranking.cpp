/*
 * Draws one frame of the asset ranking: title row, filter row and a sortable table, with the
 * user's clicks and keys gathered in a response. The rows are filtered and sorted first, so the
 * controls drawn afterwards change the filters for the next frame. The filters and the selection
 * live in objects the caller passes by reference, while the state of a held arrow key sits in
 * ImGui's window storage. Keys are handled before the table, so a moved selection is highlighted
 * and scrolled to in the same frame. The row pointers passed around point into the caller's span,
 * which must stay alive and unmoved until the frame ends.
 */
#include "telas/tela_ranking.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include "ui/localizador.hpp"
#include "fmt.hpp"
#include "telas/celulas.hpp"
#include "telas/filtros_do_ranking.hpp"
#include "ui/icones.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"
#include "ui/textos.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {
namespace {

// Heights in points, turned into pixels by ui::pt. The same two values size the table and let
// tela_ranking foresee whether the rows overflow, so a row height written anywhere else would
// break that forecast.
constexpr float ALTURA_DO_CABECALHO = 30.0f;
constexpr float ALTURA_DA_LINHA = 34.0f;
constexpr std::uint8_t ICONE_MARCA = 24;
constexpr std::uint8_t ICONE_RECARREGAR = 7;

// An empty `ordem` makes a column whose title shows no arrow and takes no click.
struct ColunaDoRanking {
    const char* titulo;
    std::optional<ColunaRanking> ordem;
    const char* dica;
};

// The position in this array is the column's identity: it picks the width in `larguras` and the
// cell in the switch of desenhar_tabela_ranking. Reordering the entries means reordering both.
const std::array<ColunaDoRanking, 8> COLUNAS{{
    {"Ativo", ColunaRanking::Ticker, "Clique duas vezes na linha para abrir o detalhe."},
    {"Preço", std::nullopt, "Preço à vista no fechamento do pregão."},
    {"QOR (R$)", ColunaRanking::Qor,
     "Exposição gama total, em reais: quanto os formadores de mercado compram ou vendem para cada 1% de variação "
     "do preço. Azul amortece o movimento, vermelho amplifica."},
    {"QOR/volume", ColunaRanking::Normalizado,
     "QOR dividido pelo volume financeiro do dia, em %. Compara papéis de tamanhos diferentes."},
    {"Virada (flip)", ColunaRanking::Flip,
     "Preço em que o QOR total troca de sinal. Embaixo, a distância até o preço; em amarelo quando está a 1% ou "
     "menos."},
    {"Parede (wall) call", std::nullopt,
     "Strike com a maior exposição gama das calls: costuma frear a alta. Embaixo, a distância até o preço."},
    {"Parede (wall) put", std::nullopt,
     "Strike com a maior exposição gama das puts: costuma frear a queda. Embaixo, a distância até o preço."},
    {"Volume (R$)", ColunaRanking::Volume, "Volume financeiro do ativo no pregão."},
}};

// Title row: "Ranking de ativos", the count and, at the right end, the reload control and the source label.
void cabecalho_do_ranking(std::size_t mostradas, std::size_t total, bool ocupado, const TextosDoPregao& textos,
                          const ui::Paleta& p, bool& recarregar) {
    const float altura_da_linha = ui::pt(32.0f);
    const float y0 = ImGui::GetCursorPosY();
    // Centres an item of the given height in the row: at scale 1, a text 20 pixels high starts 6
    // pixels below y0. Call it after SameLine, which moves the cursor back to the previous item's
    // line and would undo the offset.
    const auto centrar = [&](float altura) { ImGui::SetCursorPosY(y0 + (altura_da_linha - altura) / 2.0f); };
    centrar(ui::medir_texto("R", 20.0f, true).y);
    ui::rotulo("Ranking de ativos", 20.0f, true, p[33]);
    ImGui::SameLine(0.0f, ui::pt(4.0f));
    const std::string contagem = fmt::format("{} de {} ativos", mostradas, total);
    centrar(ui::medir_texto(contagem, 12.0f).y);
    ui::rotulo(contagem, 12.0f, false, p[34]);

    // Right to left: the reload control against the right edge, then the source label to its left.
    const float direita = ImGui::GetWindowContentRegionMax().x;
    // Left edge of what is already placed. Each item subtracts its own width before it is drawn,
    // so the source label lands correctly beside either form of the reload control.
    float x = direita;
    const float espaco = ui::pt(12.0f);
    // While busy there is no button at all, so a second reload cannot be asked for. With the right
    // edge at 1000, a text 80 wide and scale 1, the spinner starts at 986 and the text at 986 - 12
    // - 80 = 894.
    if (ocupado) {
        const float w_texto = ui::medir_texto("Recarregando...", 12.0f).x;
        x -= ui::pt(14.0f);
        ImGui::SameLine(x);
        centrar(ui::pt(14.0f));
        ui::girador(p[34]);
        x -= espaco + w_texto;
        ImGui::SameLine(x);
        centrar(ui::medir_texto("R", 12.0f).y);
        ui::rotulo("Recarregando...", 12.0f, false, p[34]);
    } else {
        ui::EstiloBotao e;
        // The style takes points but the measured text is in pixels, hence the division by
        // ui::pt(1.0f). The 40 extra points are the room beside the text.
        e.largura = ui::medir_texto("Recarregar", 13.0f).x / ui::pt(1.0f) + 40.0f;
        e.altura = 32.0f;
        e.tamanho_do_texto = 13.0f;
        e.fundo = {};
        e.fundo_sob_o_ponteiro = ui::escalar(p[0], 0.12f);
        e.cor_do_texto = p[5];
        e.icone = ICONE_RECARREGAR;
        e.texto_sob_o_ponteiro = p[6];
        e.cor_do_icone = p[7];
        x -= ui::pt(e.largura);
        ImGui::SameLine(x);
        ImGui::SetCursorPosY(y0);
        if (ui::botao_de_dialogo("Recarregar", e).clicado) {
            recarregar = true;
        }
    }
    if (!textos.fonte.empty()) {
        x -= espaco + ui::medir_texto(textos.fonte, 12.0f).x;
        ImGui::SameLine(x);
        centrar(ui::medir_texto("R", 12.0f).y);
        ui::rotulo(textos.fonte, 12.0f, false, p[34]);
        // The hover test refers to the last item, so it has to follow the label directly.
        if (ImGui::IsItemHovered() && !textos.rotulo.empty()) {
            ui::dica(textos.rotulo);
        }
    }
    // The items end at different heights, so the cursor is set to the row's bottom by hand, and
    // the empty item makes the layout take that position in.
    ImGui::SetCursorPosY(y0 + altura_da_linha);
    ImGui::Dummy({0.0f, 0.0f});
}

// Draws one filter chip as disabled, on or off, with disabled tested first. An 80-point text gives
// a chip of 104 points when off and 128 when on, so switching one on pushes its right-hand
// neighbours along. Pass `ligado` as false for a disabled chip, or it gets the wider size without
// the mark.
ui::RespostaDoControle chip_de_filtro(const ui::Paleta& p, std::string_view texto, bool ligado, bool habilitado) {
    ui::EstiloBotao e;
    e.largura = ui::medir_texto(texto, 13.0f).x / ui::pt(1.0f) + 24.0f + (ligado ? 24.0f : 0.0f);
    e.altura = 32.0f;
    e.tamanho_do_texto = 13.0f;
    if (!habilitado) {
        e.fundo = p[15];
        e.fundo_sob_o_ponteiro = p[15];
        e.cor_do_texto = p[16];
        e.habilitado = false;
    } else if (ligado) {
        e.icone = ICONE_MARCA;
        e.fundo = p[11];
        e.fundo_sob_o_ponteiro = p[12];
        e.fundo_pressionado = p[13];
        e.cor_do_texto = p[14];
    } else {
        e.fundo = p[8];
        e.fundo_sob_o_ponteiro = p[9];
        e.cor_do_texto = p[10];
        e.borda = p[32];
    }
    const ui::RespostaDoControle r = ui::botao_de_dialogo(texto, e);
    if (habilitado && r.sobre) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    return r;
}

// Content of the distance menu. Picking a distance leaves the filter on and changes only the
// limit; "Desligar" is the way to switch the filter off.
void menu_perto_pct(bool& so_perto_do_flip, double& perto_pct) {
    ImGui::Dummy({ui::pt(140.0f), 0.0f});
    for (const double v : OPCOES_PERTO_PCT) {
        // An exact comparison: a stored distance that is not one of the options simply leaves
        // every entry unmarked.
        if (ImGui::Selectable(texto_da_opcao_perto(v).c_str(), perto_pct == v)) {
            perto_pct = v;
        }
    }
    ImGui::Dummy({0.0f, ui::pt(3.0f)});
    ImGui::Separator();
    ImGui::Dummy({0.0f, ui::pt(3.0f)});
    if (ImGui::Button("Desligar")) {
        so_perto_do_flip = false;
        // A plain button leaves its popup open, unlike a Selectable, so the menu has to be closed
        // explicitly.
        ImGui::CloseCurrentPopup();
    }
}

// The filter row; true when "Limpar filtros" was clicked.
bool filtros_do_ranking(FiltrosRanking& f, bool algum_neg, bool algum_filtro, const ui::Paleta& p) {
    const float espaco = ui::pt(8.0f);
    // Kept before anything is drawn, because the clear link at the end of the row is placed from
    // this height and not from the line's text baseline.
    const float topo = ImGui::GetCursorScreenPos().y;
    // Brings the search field to the chips' 32 points: with a 14-pixel font at scale 1 the padding
    // is (32 - 14) / 2 = 9 above and below. A larger padding in the style wins. The matching pop
    // comes right after the field, so the chips do not inherit it.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        {ImGui::GetStyle().FramePadding.x, std::max(ImGui::GetStyle().FramePadding.y,
                                                                    (ui::pt(32.0f) - ImGui::GetFontSize()) / 2.0f)});
    ImGui::SetNextItemWidth(ui::pt(170.0f));
    ImGui::InputTextWithHint("##busca", "Buscar ativo...", &f.busca);
    marcar_item("busca");
    // Tab leaves the search for the table (the arrow keys), instead of tabbing back into the only field.
    if (ImGui::IsItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false)) {
        // Two steps are needed: one drops the focus move that Tab has already requested, the other
        // releases the field, since teclado_do_ranking ignores the arrows while any item is
        // active.
        ImGui::NavMoveRequestCancel();
        ImGui::ClearActiveID();
    }
    ImGui::PopStyleVar();

    ImGui::SameLine(0.0f, espaco);
    // The stored choice is left alone when no row is negative; the chip just shows as off and
    // disabled. Once a negative row appears again, the chip comes back on by itself.
    const bool negativo_efetivo = f.so_negativo && algum_neg;
    const auto neg = chip_de_filtro(p, "QOR negativo", negativo_efetivo, algum_neg);
    // ImGui reports a disabled item as not hovered unless this flag is given, and the disabled
    // chip is exactly the one that needs explaining.
    if (!algum_neg && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ui::dica("Nenhum ativo em QOR negativo neste pregão.");
    }
    if (algum_neg && neg.clicado) {
        f.so_negativo = !f.so_negativo;
    }

    ImGui::SameLine(0.0f, espaco);
    // Copied before the click is handled, so the chip's text, its look and the branch below agree
    // within the frame. The first click turns the filter on; a click while it is on opens the menu
    // instead of turning it off.
    const bool estava_perto = f.so_perto_do_flip;
    if (chip_de_filtro(p, texto_do_chip_perto(estava_perto, f.perto_pct), estava_perto, true).clicado) {
        if (estava_perto) {
            ImGui::OpenPopup("menu_perto_pct");
        } else {
            f.so_perto_do_flip = true;
        }
    }
    // Runs every frame, not just on the click, because an open popup must be submitted again each
    // frame. The name has to match the one given to OpenPopup, under the same ID stack, and
    // EndPopup belongs inside the branch.
    if (ImGui::BeginPopup("menu_perto_pct")) {
        menu_perto_pct(f.so_perto_do_flip, f.perto_pct);
        ImGui::EndPopup();
    }

    ImGui::SameLine(0.0f, espaco);
    if (chip_de_filtro(p, "Com liquidez", f.esconder_iliquidos, true).clicado) {
        f.esconder_iliquidos = !f.esconder_iliquidos;
    }
    marcar_item("Com liquidez");
    if (ImGui::IsItemHovered()) {
        ui::dica("Esconde os ativos sem liquidez.");
    }

    bool limpar = false;
    if (algum_filtro) {
        // Centred on the chips' row, against its right end; the text field's padding gave the row a text
        // baseline that a plain text item would follow, 9 pixels low.
        const char* texto = "Limpar filtros";
        const ImVec2 medida = ui::medir_texto(texto, 12.0f);
        // In screen coordinates, like `topo`, because the label is placed with SetCursorScreenPos.
        // A label 12 pixels high starts 10 pixels below `topo` at scale 1.
        const float direita = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        ImGui::SameLine();
        const ImVec2 inicio{direita - medida.x, topo + (ui::pt(32.0f) - medida.y) / 2.0f};
        // The link takes its room in the row, then the clickable label is drawn over that room.
        ImGui::SetCursorScreenPos(inicio);
        ImGui::Dummy(medida);
        // 255 stands for no click: the label is given the number 0, so only a 0 found here after
        // the call counts as a click.
        std::uint8_t clicado = 255;
        ui::rotulo_clicavel({inicio, {inicio.x + medida.x, inicio.y + medida.y}}, texto, 0, clicado, 12.0f, p[5]);
        limpar = clicado == 0;
        marcar_item("Limpar filtros");
    }
    return limpar;
}

// Numbers keep 4 points off the right edge of their cell.
constexpr float MARGEM_A_DIREITA = 4.0f;

// Right edge of the current cell's content, in screen pixels.
float direita_da_celula() {
    return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - ui::pt(MARGEM_A_DIREITA);
}

// One 14-point text against the right edge of the cell, centred in the row.
void texto_a_direita(std::string texto, ui::Cor c) {
    ui::rotulos_na_celula(ALTURA_DA_LINHA, {std::move(texto), c}, std::nullopt, true, MARGEM_A_DIREITA);
}

// A value with its distance: the distance in a 56-point slot against the right edge, the value 6 points left.
void valor_com_distancia(std::string valor, ui::Cor cor_valor, std::string distancia, ui::Cor cor_dist) {
    ui::celula_de_tabela(ALTURA_DA_LINHA, {std::move(valor), cor_valor}, {std::move(distancia), cor_dist, 12.0f},
                         MARGEM_A_DIREITA);
}

// What the cells of one row share, worked out once per row so that they agree on its colours. `l`
// points into the caller's rows and is not owned.
struct Linha {
    const LinhaRanking* l;
    bool sem_liquidez;
    ui::Cor texto;      // 33, or 34 when illiquid
    ui::Cor apagada;    // 34
    ui::Cor do_regime;  // 2 or 3
};

// Draws the ticker, preceded by a warning mark when the asset is illiquid. Both are centred from
// the same `topo`, as the two font sizes have different heights, and each hover test must come
// before the next item is drawn.
void celula_ativo(const Linha& r, const ui::Paleta& p) {
    const float topo = ImGui::GetCursorPosY();
    if (r.sem_liquidez) {
        ImGui::SetCursorPosY(topo + (ui::pt(ALTURA_DA_LINHA) - ui::medir_texto("!", 12.0f).y) / 2.0f);
        ui::rotulo("!", 12.0f, false, p[26]);
        if (ImGui::IsItemHovered()) {
            ui::dica("Sem liquidez");
        }
        ImGui::SameLine(0.0f, ui::pt(4.0f));
    }
    ImGui::SetCursorPosY(topo + (ui::pt(ALTURA_DA_LINHA) - ui::medir_texto(r.l->ticker, 14.0f, true).y) / 2.0f);
    ui::rotulo(r.l->ticker, 14.0f, true, r.texto);
    if (ImGui::IsItemHovered()) {
        ui::dica(dica_do_ativo(*r.l));
    }
}

// Draws the ratio as a bar and a percentage. `escala` is the same for every row, which is what
// makes the bars comparable down the column; a missing ratio gives a dash and no bar.
void celula_qor_volume(const Linha& r, const ui::Paleta& p, double escala) {
    if (!r.l->normalizado) {
        texto_a_direita("—", r.texto);
        return;
    }
    const float topo = ImGui::GetCursorScreenPos().y;
    // Everything is placed leftwards from this edge: with it at 300 and scale 1, the percentage
    // box starts at 234 and the bar runs from 154 to 226. Absolute positions keep the bar from
    // shifting the text after it.
    const float direita = direita_da_celula();
    const float altura = ui::pt(ALTURA_DA_LINHA);
    const float caixa = ui::pt(66.0f);
    // Bar first (left), then 8 points, then the 66-point percentage box against the right edge.
    ImGui::SetCursorScreenPos({direita - caixa - ui::pt(8.0f) - ui::pt(72.0f), topo + (altura - ui::pt(10.0f)) / 2.0f});
    explicacao_qor_volume(p, *r.l->normalizado, escala, r.sem_liquidez);
    const float altura_texto = ui::medir_texto("0", 14.0f).y;
    ImGui::SetCursorScreenPos({direita - caixa, topo + (altura - altura_texto) / 2.0f});
    rotulo_qor_por_volume(r.sem_liquidez, r.apagada, *r.l->normalizado, r.do_regime);
}

void celula_virada(const Linha& r, const ui::Paleta& p) {
    if (!r.l->virada || !r.l->distancia_virada) {
        texto_a_direita("—", r.texto);
        return;
    }
    const double d = *r.l->distancia_virada;
    // The distance is a fraction, so 0.01 is the 1% named in the column's hint. The sign does not
    // matter: -0.008 is highlighted and 0.012 is not. An illiquid row stays muted even when close.
    const ui::Cor cor_dist = (std::fabs(d) <= 0.01 && !r.sem_liquidez) ? p[26] : r.apagada;
    valor_com_distancia(core::formatar_numero(*r.l->virada, 2), r.texto, texto_de_distancia(d), cor_dist);
}

void celula_parede(const Linha& r, std::optional<double> parede) {
    if (!parede) {
        texto_a_direita("—", r.texto);
        return;
    }
    // Signed distance from the spot to the wall: a wall at 105 over a spot of 100 gives 0.05, one
    // at 95 gives -0.05. Without a positive spot the distance is left blank, which avoids a
    // division by zero, and the wall is still shown.
    const std::string distancia = r.l->spot > 0.0 ? texto_de_distancia(*parede / r.l->spot - 1.0) : std::string();
    valor_com_distancia(core::formatar_numero(*parede, 2), r.texto, distancia, r.apagada);
}

// Paints one header cell and reports a click on its title through `clicada`. It reads ImGui's
// current table and column, so it must run inside the header row with that column already entered.
void cabecalho_ordenavel(const ColunaDoRanking& c, std::size_t indice, const FiltrosRanking& f,
                         std::optional<ColunaRanking>& clicada, const ui::Paleta& p) {
    ImGuiTable* tabela = ImGui::GetCurrentTable();
    ImRect r = ImGui::TableGetCellBgRect(tabela, tabela->CurrentColumn);
    // The height is set by hand because ImGui settles the row's bottom only as its cells are laid
    // out.
    r.Max.y = r.Min.y + ui::pt(ALTURA_DO_CABECALHO);
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // Half a pixel of overlap on each side covers the seam that fractional column edges could
    // leave between neighbouring cells.
    pintor->AddRectFilled({r.Min.x - 0.5f, r.Min.y}, {r.Max.x + 0.5f, r.Max.y}, ui::para_imgui(p[31]));
    pintor->AddLine({r.Min.x - 0.5f, r.Max.y - 0.5f}, {r.Max.x + 0.5f, r.Max.y - 0.5f}, ui::para_imgui(p[32]),
                    ui::pt(1.0f));
    const bool da_ordem = c.ordem && *c.ordem == f.coluna;
    const std::string titulo = ui::titulo_com_seta(c.titulo, da_ordem, f.crescente);
    const ImVec2 m = ui::medir_texto(titulo, 12.0f);
    const float topo = ImGui::GetCursorScreenPos().y;
    // The first title is aligned left, the others right, to stand over their right-aligned
    // numbers.
    const float x = indice == 0 ? ImGui::GetCursorScreenPos().x + ui::pt(10.0f)
                                : ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - ui::pt(10.0f) - m.x;
    ImGui::SetCursorScreenPos({x, topo + (ui::pt(ALTURA_DO_CABECALHO) - m.y) / 2.0f});
    ui::rotulo(titulo, 12.0f, false, da_ordem ? p[33] : p[34]);
    // Only the title's text reacts, not the whole cell. The click is just recorded here and
    // applied after the table is drawn, so all headers of a frame show the same order.
    if (ImGui::IsItemHovered()) {
        ui::dica(c.dica);
        if (c.ordem) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                clicada = *c.ordem;
            }
        }
    }
}

// Draws the header and the rows for the list already filtered and sorted. Hover, selection and
// double click are handled per row inside the body callback, whose index refers to `mostradas` and
// not to the caller's original rows.
void desenhar_tabela_ranking(const std::array<float, 8>& larguras, const ui::Paleta& p, const FiltrosRanking& f,
                             std::optional<ColunaRanking>& clicada, std::span<const LinhaRanking* const> mostradas,
                             VistaDoRanking& vista, double escala, std::optional<std::size_t> mostrar,
                             RespostaDoRanking& resposta) {
    std::array<ui::ColunaDaTabela, 8> colunas{};
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        colunas[i] = {COLUNAS[i].titulo, larguras[i]};
    }
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = ALTURA_DO_CABECALHO;
    layout.altura_da_linha = ALTURA_DA_LINHA;
    // Without cell margins the row highlight and stripes join across columns; the cells add their
    // own insets.
    layout.margem_da_celula = 0.0f;
    // The 200-point floor must equal the one tela_ranking uses to decide whether the body scrolls.
    layout.altura = std::max(ImGui::GetContentRegionAvail().y / ui::pt(1.0f), 200.0f);
    // Spacing would add to the fixed row height. The inner block destroys the table object before
    // the pop, so the style holds for its whole life.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
    {
        ui::Tabela tabela("tabela_ranking", colunas, layout);
        if (tabela) {
            tabela.cabecalho([&](std::size_t i) { cabecalho_ordenavel(COLUNAS[i], i, f, clicada, p); });
            if (mostrar) {
                tabela.mostrar_linha(*mostrar);
            }
            tabela.corpo(mostradas.size(), [&](std::size_t i) {
                const LinhaRanking& l = *mostradas[i];
                Linha r{&l, sem_liquidez(l), p[33], p[34], l.regime_negativo ? p[3] : p[2]};
                if (r.sem_liquidez) {
                    r.texto = p[34];
                }
                // The selection is kept by ticker rather than by index, so it stays on the same
                // asset when the order or the filters change.
                const bool selecionada = vista.selecionado && *vista.selecionado == l.ticker;
                const bool impar = i % 2 == 1;
                // Filled in on the first column, before any cell is painted, then reused by the
                // other columns and by the click handling after the loop.
                ImRect linha;
                bool sob_ponteiro = false;
                for (std::size_t c = 0; c < COLUNAS.size(); ++c) {
                    ImGui::TableNextColumn();
                    if (c == 0) {
                        // The whole row senses the pointer, and the row under it is highlighted.
                        const ImGuiTable* t = ImGui::GetCurrentTable();
                        const float topo = ImGui::GetCursorScreenPos().y;
                        linha = ImRect({t->InnerClipRect.Min.x, topo},
                                       {t->InnerClipRect.Max.x, topo + ui::pt(ALTURA_DA_LINHA)});
                        // The `false` turns off clipping to the current column; otherwise only the
                        // first cell would sense the pointer. Any open popup blocks the row, so a
                        // click meant for the distance menu does not also select an asset.
                        sob_ponteiro = ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(linha.Min, linha.Max, false) &&
                                       !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
                    }
                    // Selection takes precedence over hover: a selected row gets the full colour,
                    // a merely hovered one half of it.
                    moldura_da_celula(ALTURA_DA_LINHA, selecionada || sob_ponteiro,
                                      selecionada ? p[21] : ui::escalar(p[21], 0.5f), impar, p[22], p[23]);
                    // The cases follow the order of COLUNAS, and the default is the last column,
                    // the volume.
                    switch (c) {
                        case 0: celula_ativo(r, p); break;
                        case 1: texto_a_direita(core::formatar_numero(l.spot, 2), r.texto); break;
                        case 2:
                            // Illiquidity wins over the regime, so such a row loses its sign
                            // colour here.
                            texto_a_direita(ui::dinheiro_sem_simbolo(l.qor_total), r.sem_liquidez ? r.apagada : r.do_regime);
                            break;
                        case 3: celula_qor_volume(r, p, escala); break;
                        case 4: celula_virada(r, p); break;
                        case 5: celula_parede(r, l.parede_call); break;
                        case 6: celula_parede(r, l.parede_put); break;
                        default: texto_a_direita(ui::dinheiro_sem_simbolo(l.volume), r.texto); break;
                    }
                }
                // A click selects, a double click opens the detail.
                if (sob_ponteiro) {
                    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                    // The second press of a double click also counts as a click, so the row that
                    // opens is the selected one too.
                    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                        vista.selecionado = l.ticker;
                    }
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                        resposta.abrir = l.ticker;
                    }
                }
            });
        }
    }
    ImGui::PopStyleVar();
}

// Up and down arrows move the selection over the rows shown, Enter opens the selected row; not while a text
// field or a control holds the keyboard, nor under a menu. Returns the row to bring into view.
std::optional<std::size_t> teclado_do_ranking(std::span<const LinhaRanking* const> mostradas, VistaDoRanking& vista,
                                              RespostaDoRanking& resposta) {
    // `WantTextInput` still tells of the search field on the frame its Enter lets it go.
    // The held arrow lives in the toolkit's memory, under the screen's window.
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    // These IDs depend on the current window and ID stack. The function must therefore be called
    // from the same place each frame, before the table's child window begins, or the held state
    // would be lost.
    const ImGuiID id_direcao = ImGui::GetID("seta_direcao");
    const ImGuiID id_segurada = ImGui::GetID("seta_segurada");
    const ImGuiID id_ultimo = ImGui::GetID("seta_ultimo_passo");
    SetaSegurada seta;
    seta.direcao = memoria->GetInt(id_direcao, 0);
    seta.segurada = memoria->GetFloat(id_segurada, 0.0f);
    seta.ultimo_passo = memoria->GetFloat(id_ultimo, 0.0f);
    const auto guardar = [&] {
        memoria->SetInt(id_direcao, seta.direcao);
        memoria->SetFloat(id_segurada, seta.segurada);
        memoria->SetFloat(id_ultimo, seta.ultimo_passo);
    };
    if (ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        // Forgets the held arrow, so time spent pressing it in another control does not count as
        // repeat time once the table takes the keys again.
        seta = {};
        guardar();
        return std::nullopt;
    }
    const auto tecla = [](ImGuiKey_ k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k)); };
    // Tells whether the key is down now, which is what the step needs; the lambda above reports
    // presses and serves Enter. Down gives 1, up gives -1, and both together cancel out to 0.
    const auto baixa = [](ImGuiKey_ k) { return ImGui::IsKeyDown(ImGui::GetKeyIndex(k)); };
    const ImGuiIO& io = ImGui::GetIO();
    // The repeat is our own: ImGui's counts the whole length of a slow frame as holding the key.
    const int passo = passo_das_setas(seta, (baixa(ImGuiKey_DownArrow) ? 1 : 0) - (baixa(ImGuiKey_UpArrow) ? 1 : 0),
                                      io.DeltaTime, io.KeyRepeatDelay, io.KeyRepeatRate);
    // Saved only after the step is computed, so that the next frame continues from the updated
    // hold times.
    guardar();
    std::optional<std::size_t> mostrar;
    if (passo != 0) {
        // With no neighbour to move to, the selection stays and no scrolling is asked for.
        if (const auto i = linha_vizinha(mostradas, vista.selecionado, passo)) {
            vista.selecionado = mostradas[*i]->ticker;
            mostrar = i;
        }
    }
    if ((tecla(ImGuiKey_Enter) || tecla(ImGuiKey_KeyPadEnter)) && vista.selecionado) {
        // The selected ticker is looked up among the rows shown, so Enter does nothing when a
        // filter hides it. An arrow step taken in this same frame has already been applied.
        for (const LinhaRanking* l : mostradas) {
            if (l->ticker == *vista.selecionado) {
                resposta.abrir = l->ticker;
            }
        }
    }
    return mostrar;
}

}  // namespace

// Draws the ratio as a bar growing from the centre of a 72 by 10 point track, leftwards when
// negative and rightwards otherwise, with the scale explained on hover. It draws at the current
// cursor position, which the caller must set first.
void explicacao_qor_volume(const ui::Paleta& p, double valor, double escala, bool apagada) {
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const ImVec2 tamanho = ui::pt(ImVec2{72.0f, 10.0f});
    // Reserves the room and gives the hover test an item to refer to; shapes sent to the draw list
    // are not items.
    ImGui::Dummy(tamanho);
    const bool sobre = ImGui::IsItemHovered();
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    const float cx = inicio.x + tamanho.x / 2.0f;
    const float cy = inicio.y + tamanho.y / 2.0f;
    const float h = tamanho.x / 2.0f;
    const float dois = ui::pt(2.0f);
    pintor->AddRectFilled({cx - h, cy - dois}, {cx + h, cy + dois}, ui::para_imgui(ui::escalar(p[32], 0.5f)), dois);
    const BarraQorVolume b = barra_qor_volume(valor, escala);
    ui::Cor c = b.negativa ? p[24] : p[4];
    if (apagada) {
        c = ui::escalar(c, 0.4f);
    }
    // Half length in points from the centre: 18 fills half of the 36 points on one side. At zero
    // no rectangle is drawn, leaving the track and the centre line.
    const float l = ui::pt(b.meio_comprimento);
    if (l > 0.0f) {
        if (b.negativa) {
            pintor->AddRectFilled({cx - l, cy - dois}, {cx, cy + dois}, ui::para_imgui(c), ui::pt(1.0f));
        } else {
            pintor->AddRectFilled({cx, cy - dois}, {cx + l, cy + dois}, ui::para_imgui(c), ui::pt(1.0f));
        }
    }
    if (b.seta) {
        // The arrow's tip touches the end of the track and its base lies 5 points inward: with the
        // centre at 100 and scale 1, a positive arrow runs from 131 to 136.
        const float ponta = b.negativa ? cx - h : cx + h;
        const float base = b.negativa ? ponta + ui::pt(5.0f) : ponta - ui::pt(5.0f);
        pintor->AddTriangleFilled({ponta, cy}, {base, cy - ui::pt(5.0f)}, {base, cy + ui::pt(5.0f)}, ui::para_imgui(c));
    }
    // Drawn last so that the bar does not cover the zero mark.
    pintor->AddLine({cx, inicio.y}, {cx, inicio.y + tamanho.y}, ui::para_imgui(p[27]), ui::pt(1.0f));
    if (sobre) {
        ui::dica(dica_da_barra(escala));
    }
}

RespostaDoRanking tela_ranking(std::span<const LinhaRanking> linhas, FiltrosRanking& filtros, VistaDoRanking& vista,
                               const TextosDoPregao& textos, bool ocupado) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    RespostaDoRanking resposta;
    // A stored distance that is not a number would hide every row with a flip; it goes back to the default
    // once (the central panel then saves it once).
    sanear_perto_pct(filtros);
    // Looks at all rows, not just those shown; otherwise another filter hiding the negative ones
    // would disable the chip.
    const bool algum_neg = algum_negativo(linhas);
    const CriteriosDoRanking criterios = criterios_do_ranking(filtros, linhas);
    std::vector<const LinhaRanking*> mostradas = linhas_filtradas_do_ranking(linhas, criterios);
    ordenar_ranking(mostradas, filtros.coluna, filtros.crescente);

    cabecalho_do_ranking(mostradas.size(), linhas.size(), ocupado, textos, p, resposta.recarregar);
    ImGui::Dummy({0.0f, ui::pt(8.0f)});
    // Search and negative are read from the computed criteria, the other two straight from the
    // filters. This decides whether the clear link is offered.
    const bool algum_filtro = !criterios.busca.empty() || filtros.so_perto_do_flip || criterios.so_negativo ||
                              filtros.esconder_iliquidos;
    const bool limpar = filtros_do_ranking(filtros, algum_neg, algum_filtro, p);
    ImGui::Dummy({0.0f, ui::pt(8.0f)});
    // `mostradas` was built before this, so the current frame still shows the old list.
    if (limpar) {
        limpar_filtros(filtros);
    }

    // Returning here keeps the scale, the keyboard and the table from ever working on an empty
    // list. The first argument separates having no data from having every row filtered out.
    if (mostradas.empty()) {
        ImGui::Dummy({0.0f, ui::pt(40.0f)});
        ui::rotulo_centrado(texto_do_ranking_vazio(!linhas.empty(), ocupado), 14.0f, false, p[34]);
        return resposta;
    }

    // Computed from the rows shown, so the same asset's bar can change length when the filters
    // change.
    const double escala = escala_p90(normalizados_absolutos(mostradas));
    const std::optional<std::size_t> mostrar = teclado_do_ranking(mostradas, vista, resposta);

    const float disponivel = ImGui::GetContentRegionAvail().x;
    // When the rows do not fit, the body's scroll bar takes its width from the table: the columns share
    // what is left of it.
    const float altura = std::max(ImGui::GetContentRegionAvail().y, ui::pt(200.0f));
    // Twenty rows need 30 + 34 * 20 = 710 points, so they scroll in a space of 600.
    const bool rola = ui::pt(ALTURA_DO_CABECALHO + ALTURA_DA_LINHA * static_cast<float>(mostradas.size())) > altura;
    const float barra = rola ? ImGui::GetStyle().ScrollbarSize : 0.0f;
    const std::array<float, 8> larguras = larguras_do_ranking((disponivel - barra) / ui::pt(1.0f));
    // The scroll bar counts towards the width the content needs. A sum at most one pixel over the
    // room is treated as fitting and clamped, so rounding alone brings no sideways scrolling.
    float total = barra;
    for (const float w : larguras) {
        total += ui::pt(w);
    }
    std::optional<ColunaRanking> clicada;
    // A narrow window scrolls the table sideways instead of squeezing the columns below their minimums.
    ImGui::SetNextWindowContentSize({total <= disponivel + 1.0f ? std::min(total, disponivel) : total, 0.0f});
    if (ImGui::BeginChild("rolagem_do_ranking", {0.0f, 0.0f}, false, ImGuiWindowFlags_HorizontalScrollbar)) {
        desenhar_tabela_ranking(larguras, p, filtros, clicada, mostradas, vista, escala, mostrar, resposta);
    }
    // ImGui requires EndChild even when BeginChild returned false, so it stays outside the branch.
    ImGui::EndChild();
    if (clicada) {
        aplicar_coluna_clicada(filtros, *clicada);
    }
    return resposta;
}

}  // namespace qor::app::telas
