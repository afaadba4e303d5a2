/*
 * Turns the `Estilo` values into Dear ImGui calls and builds the rows, frames, grids and buttons
 * on top of them. Drawing and measuring take size and weight from the same private functions, so a
 * width reserved with `medida` matches the text drawn later. `Fila`, `Grupo` and `Grade` are scope
 * objects: the constructor records a start or pushes ImGui state and the destructor undoes it, so
 * they must be destroyed in the reverse order of their creation. Widgets report clicks through
 * their return value and keep nothing between frames.
 */
#include "telas/estruturas/estilo.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "ui/conferencia.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::estruturas {

namespace {

// `Forte`, `Normal` and `Fraco` reach the default, as would a style added to the enum without a
// case here.
float tamanho(Estilo e) {
    switch (e) {
        case Estilo::Titulo: return kTamanhoTitulo;
        case Estilo::Pequeno:
        case Estilo::PequenoFraco:
        case Estilo::PequenoForte: return kTamanhoPequeno;
        default: return kTamanhoTexto;
    }
}

bool negrito(Estilo e) { return e == Estilo::Titulo || e == Estilo::Forte || e == Estilo::PequenoForte; }

// Just the two weak styles are dimmed; weight and size do not alter the colour, so `Titulo` and
// `PequenoForte` share palette entry 33 with `Normal`.
ui::Cor cor_do_estilo(Estilo e) {
    if (e == Estilo::Fraco || e == Estilo::PequenoFraco) return cor_fraca();
    return ui::estado_da_ui().paleta[33];
}

}  // namespace

ui::Cor cor_fraca() { return ui::estado_da_ui().visuais.texto_fraco; }

void texto(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor) {
    ui::rotulo(t, tamanho(estilo), negrito(estilo), cor.value_or(cor_do_estilo(estilo)));
    marcar_item(t);
}

void espaco(float pontos) { ImGui::Dummy({0.0f, ui::pt(pontos)}); }

void centrado(std::string_view t) {
    const float largura = medida(t, Estilo::Fraco).x;
    // A text of 100 in a content edge of 400 starts at 150; one of 500 would give -50, so the
    // cursor's own x wins and the text runs on from there.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), (ImGui::GetWindowContentRegionMax().x - largura) / 2.0f));
    texto(t, Estilo::Fraco);
}

void texto_quebrado(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor) {
    // The font holds until the end of the function, so it covers the wrapped drawing below.
    const ui::TextoEm fonte(tamanho(estilo), negrito(estilo));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(cor.value_or(cor_do_estilo(estilo))));
    // A wrap position set by the caller wins; else the text wraps at the content's right edge.
    const bool proprio = ImGui::GetCurrentWindow()->DC.TextWrapPos < 0.0f;
    // The right edge comes in screen coordinates while ImGui wants the wrap position local to the
    // window, scroll included: an edge at 900 in a window at 100, unscrolled, gives 800.
    if (proprio) ImGui::PushTextWrapPos(ImGui::GetContentRegionMaxAbs().x - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    // Passing the end pointer lets a view without a terminating zero be drawn, and a "%" in the
    // text is not read as a format.
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    if (proprio) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    marcar_item(t);
}

ImVec2 medida(std::string_view t, Estilo estilo) { return ui::medir_texto(t, tamanho(estilo), negrito(estilo)); }

// Takes the cursor's y as the row's top, so it must be built where the row starts. The height is
// the larger of a button's and a strong text's, the latter measured with an accent and a
// descender.
Fila::Fila(std::string_view nome) : nome_(nome) {
    y0_ = ImGui::GetCursorPosY();
    altura_ = std::max(ImGui::GetFrameHeight(), medida("Ág", Estilo::Forte).y);
}

// Centred items leave the cursor at differing heights, so it is put at the row's bottom by hand.
// The empty item makes ImGui count that position in the size of the window or group.
Fila::~Fila() {
    ImGui::SetCursorPosY(y0_ + altura_);
    ImGui::Dummy({0.0f, 0.0f});
}

// Each item passes through here before it is drawn: it goes on the same line as the previous one,
// then down by half of the spare height. In a row of 24, a text of 14 starts 5 below the top.
void Fila::proximo(float altura_do_item) {
    // Right after `a_direita` the cursor already stands where the item goes.
    if (!primeiro_ && !posicionado_) ImGui::SameLine();
    primeiro_ = false;
    posicionado_ = false;
    ImGui::SetCursorPosY(y0_ + (altura_ - altura_do_item) / 2.0f);
}

void Fila::texto(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor) {
    proximo(medida(t, estilo).y);
    estruturas::texto(t, estilo, cor);
    // The running number keeps two equal texts of one row apart in the record.
    if (!nome_.empty()) ui::marcar_na_fila(nome_, std::to_string(itens_++) + " " + std::string(t));
}

void Fila::espaco(float pontos) {
    proximo(0.0f);
    // The row's spacing is added on both sides of this filler, so one is taken off: with a spacing
    // of 8, asking for 12 pixels gives a filler of 4 and a gap of 20, which is 12 more than usual.
    // Below the spacing the filler is zero wide.
    ImGui::Dummy({std::max(0.0f, ui::pt(pontos) - ImGui::GetStyle().ItemSpacing.x), 1.0f});
}

void Fila::a_direita(float largura) {
    // In screen pixels: a group's indent would shift any offset given relative to the window.
    const float antes = primeiro_ ? ImGui::GetCursorScreenPos().x
                                  : ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    // With the edge at 800 and a block of 200 the item starts at 600, but if the previous item
    // plus spacing reaches 658 it starts there, running past the edge instead of overlapping.
    const float x = std::max(ImGui::GetContentRegionMaxAbs().x - largura, antes);
    if (!primeiro_) ImGui::SameLine();
    ImGui::SetCursorScreenPos({x, ImGui::GetCursorScreenPos().y});
    primeiro_ = false;
    // Tells the next `proximo` to skip its `SameLine`, which would pull the cursor back beside the
    // previous item and lose this position.
    posicionado_ = true;
}

void Fila::antes_do_botao() {
    proximo(ImGui::GetFrameHeight());
}

// Uses the font of `botao` and ImGui's padding on both sides, so a row can reserve the width
// before the button is drawn.
float largura_do_botao(std::string_view t) {
    const ui::TextoEm fonte(kTamanhoTexto);
    return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// Opens the group inside the margin and narrows the window's right edge, which `Fila::a_direita`
// and `texto_quebrado` read, so right-aligned and wrapped content stays within the frame.
Grupo::Grupo() {
    inicio_ = ImGui::GetCursorScreenPos();
    largura_ = ImGui::GetContentRegionAvail().x;
    const float m = ui::pt(6.0f);
    ImGui::SetCursorScreenPos({inicio_.x + m, inicio_.y + m});
    ImGui::BeginGroup();
    ImGui::PushItemWidth(largura_ - 2.0f * m);
    // The content's right edge is the frame's, less its margin.
    ImGui::GetCurrentWindow()->WorkRect.Max.x = inicio_.x + largura_ - m;
    ImGui::GetCurrentWindow()->ContentRegionRect.Max.x = inicio_.x + largura_ - m;
}

// The border is drawn last because the height is known once the content is laid out: content
// ending at 94 with a margin of 6 closes the frame at 100.
Grupo::~Grupo() {
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const float m = ui::pt(6.0f);
    const ImVec2 fim{inicio_.x + largura_, ImGui::GetItemRectMax().y + m};
    // Start plus available width is the edge the constructor found, so this restores it, also when
    // one group lies inside another.
    w->WorkRect.Max.x = inicio_.x + largura_;
    w->ContentRegionRect.Max.x = inicio_.x + largura_;
    w->DrawList->AddRect(inicio_, fim, ImGui::GetColorU32(ImGuiCol_Border), ImGui::GetStyle().FrameRounding, 0,
                         ui::pt(1.0f));
    // Goes back to the corner and claims the whole frame as one item, so what follows starts below
    // the border and not just below the content.
    ImGui::SetCursorScreenPos(inicio_);
    ImGui::Dummy({largura_, fim.y - inicio_.y});
}

Grade::Grade(std::string_view nome, std::string_view chave, int colunas) {
    ImGui::PushID(nome.data(), nome.data() + nome.size());
    ImGui::PushID(chave.data(), chave.data() + chave.size());
    // The padding applies to both sides of a cell, so 7 and 1 points give the gaps of 14 and 2
    // between neighbours.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ui::pt(ImVec2{7.0f, 1.0f}));
    aberta_ = ImGui::BeginTable("##grade", colunas,
                                ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX |
                                    ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_NoPadOuterX);
}

Grade::~Grade() {
    // ImGui allows `EndTable` only after a `BeginTable` that returned true, while the style and
    // the two ids were pushed in either case.
    if (aberta_) ImGui::EndTable();
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::PopID();
}

void Grade::cabecalho(std::initializer_list<std::string_view> titulos) {
    ImGui::TableNextRow();
    for (std::string_view t : titulos) {
        ImGui::TableNextColumn();
        texto(t, Estilo::PequenoFraco);
    }
}

void Grade::linha() { ImGui::TableNextRow(); }

void Grade::celula(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor) {
    // ImGui wraps to a new row after the last column, so a row must not receive more cells than
    // the grid has columns.
    ImGui::TableNextColumn();
    texto(t, estilo, cor);
}

// The label is also the ImGui id: callers that repeat a label in one window need their own
// `PushID` around it.
bool botao(std::string_view rotulo, bool habilitado, std::string_view dica, std::optional<ui::Cor> cor_do_texto) {
    const ui::TextoEm fonte(kTamanhoTexto);
    const std::string r(rotulo);
    if (cor_do_texto) ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(*cor_do_texto));
    ImGui::BeginDisabled(!habilitado);
    const bool clicado = ImGui::Button(r.c_str());
    ImGui::EndDisabled();
    if (cor_do_texto) ImGui::PopStyleColor();
    marcar_item(rotulo);
    // Without the flag a disabled item does not count as hovered, and the hint explaining why it
    // is disabled would not show.
    if (!dica.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ui::dica(dica);
    return clicado && habilitado;
}

float largura_da_lixeira() { return ImGui::GetFrameHeight(); }

bool botao_de_lixeira(bool habilitado, std::string_view dica) {
    const float lado = largura_da_lixeira();
    ImGui::BeginDisabled(!habilitado);
    const bool clicado = ImGui::Button("##lixeira", {lado, lado});
    ImGui::EndDisabled();
    marcar_item("🗑");
    const ImRect r{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    const ImU32 cor = ImGui::GetColorU32(habilitado ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    // The drawing uses a 16 by 16 grid scaled to the button: at 32 pixels a unit is 2, so the lid
    // runs from (8, 10) to (24, 10) and strokes are 2.4 thick. Small buttons keep strokes of at
    // least one pixel.
    const float u = lado / 16.0f;
    const float grosso = std::max(1.0f, 1.2f * u);
    auto ponto = [&](float x, float y) { return ImVec2{r.Min.x + x * u, r.Min.y + y * u}; };
    ImDrawList* d = ImGui::GetWindowDrawList();
    d->AddLine(ponto(4.0f, 5.0f), ponto(12.0f, 5.0f), cor, grosso);    // lid
    d->AddLine(ponto(6.5f, 5.0f), ponto(6.5f, 3.5f), cor, grosso);     // handle
    d->AddLine(ponto(6.5f, 3.5f), ponto(9.5f, 3.5f), cor, grosso);
    d->AddLine(ponto(9.5f, 3.5f), ponto(9.5f, 5.0f), cor, grosso);
    d->AddLine(ponto(5.0f, 5.0f), ponto(5.7f, 13.0f), cor, grosso);    // body
    d->AddLine(ponto(5.7f, 13.0f), ponto(10.3f, 13.0f), cor, grosso);
    d->AddLine(ponto(10.3f, 13.0f), ponto(11.0f, 5.0f), cor, grosso);
    d->AddLine(ponto(8.0f, 7.0f), ponto(8.0f, 11.3f), cor, grosso);
    if (!dica.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ui::dica(dica);
    return clicado && habilitado;
}

}  // namespace qor::app::telas::estruturas
