/*
 * Draws the small building blocks of the analysis tab with Dear ImGui: frames, wrapping rows,
 * tinted labels, sortable titles, arrows, fields and notice lines. Most pieces follow one pattern:
 * read the cursor's screen position, reserve the room with a Dummy so the layout advances, then
 * paint over that room through the window's draw list. The frame works by scope, since its
 * constructor opens a group and its destructor measures that group and paints behind it. The
 * wrapping row instead needs each item's size before the item is drawn, which is why two functions
 * here only measure. Sizes in points go through ui::pt, while measured text is already in pixels.
 */
#include "telas/analise/pecas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "telas/analise/estado.hpp"
#include "ui/conferencia.hpp"
#include "ui/icones.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

// A width of zero or less takes all the width available at the cursor. The content belongs between
// construction and destruction, in the same window, because the group and wrap position pushed
// here are popped by the destructor.
Moldura::Moldura(ui::Cor fundo, std::optional<ui::Cor> borda, float raio, Margens m, float largura)
    : pintor_(ImGui::GetWindowDrawList()),
      inicio_(ImGui::GetCursorScreenPos()),
      margens_(ui::pt(m.esquerda), ui::pt(m.cima), ui::pt(m.direita), ui::pt(m.baixo)),
      largura_(largura > 0.0f ? largura : largura_disponivel()),
      fundo_(fundo),
      borda_(borda),
      raio_(ui::pt(raio)) {
    // The background's height is unknown until the content has been laid out, so the content goes
    // to channel 1 and channel 0 is kept for the fill, which Merge then puts underneath.
    divisor_.Split(pintor_, 2);
    divisor_.SetCurrentChannel(pintor_, 1);
    ImGui::SetCursorScreenPos({inicio_.x + margens_.x, inicio_.y + margens_.y});
    ImGui::BeginGroup();
    // The wrap position is relative to the window, hence GetCursorPosX rather than the screen
    // position used above.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(largura_interna(), 1.0f));
    // An empty group still has its height, so a frame without content keeps its margins.
    ImGui::Dummy({std::max(largura_interna(), 0.0f), 0.0f});
}

Moldura::~Moldura() {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    // After EndGroup the last item is the whole group, so its lower edge plus the bottom margin
    // closes the frame. Any item submitted in between would change this measurement.
    const float fim_y = ImGui::GetItemRectMax().y + margens_.w;
    const ImVec2 fim{inicio_.x + largura_, fim_y};
    divisor_.SetCurrentChannel(pintor_, 0);
    pintor_->AddRectFilled(inicio_, fim, ui::para_imgui(fundo_), raio_);
    if (borda_) pintor_->AddRect(inicio_, fim, ui::para_imgui(*borda_), raio_, 0, ui::pt(1.0f));
    divisor_.Merge(pintor_);
    // The group covered only the content; going back to the start and reserving the full rectangle
    // makes the margins count in the layout and in a following SameLine.
    ImGui::SetCursorScreenPos(inicio_);
    ImGui::Dummy({largura_, fim_y - inicio_.y});
}

FilaQuebravel::FilaQuebravel(float altura_da_linha, float espaco)
    : x0_(ImGui::GetCursorScreenPos().x),
      direita_(x0_ + largura_disponivel()),
      x_(x0_),
      y_(ImGui::GetCursorScreenPos().y),
      altura_(ui::pt(altura_da_linha)),
      espaco_(ui::pt(espaco)) {}

// Call it just before drawing an item, with its size in pixels. An item that would pass the right
// edge moves to a new line, except the first, which stays even when too wide. Lower items are
// centred in the line: with a line of 24 and an item of 18, it starts 3 pixels down.
void FilaQuebravel::antes(ImVec2 tamanho) {
    if (!primeiro_ && x_ + tamanho.x > direita_) {
        y_ += altura_ + ImGui::GetStyle().ItemSpacing.y;
        x_ = x0_;
    }
    ImGui::SetCursorScreenPos({x_, y_ + std::max(0.0f, (altura_ - tamanho.y) * 0.5f)});
    x_ += tamanho.x + espaco_;
    primeiro_ = false;
}

// Extra room counts only after an item, so the row never starts indented.
void FilaQuebravel::espaco(float largura) {
    if (x_ > x0_) x_ += ui::pt(largura);
}

// Reserves the last line at its full height, so what follows starts below it even if the last item
// was lower or the row had none.
void FilaQuebravel::fim() {
    ImGui::SetCursorScreenPos({x0_, y_});
    ImGui::Dummy({1.0f, altura_});
}

// Must match the margins in moldura_tingida: 8 points on each side make 16, 2 above and below make
// 4.
ImVec2 tamanho_da_moldura_tingida(std::string_view texto) {
    const ImVec2 t = ui::medir_texto(texto, 12.0f, true);
    return {t.x + ui::pt(16.0f), t.y + ui::pt(4.0f)};
}

// Mirrors campo_com_valores: same text sizes, and 2 points of spacing before each value. A change
// in one needs the same change in the other, or the wrapping row places the field wrongly.
ImVec2 tamanho_do_campo(std::string_view legenda, std::span<const std::string> valores) {
    ImVec2 r = ui::medir_texto(legenda, 12.0f);
    for (const std::string& v : valores) {
        const ImVec2 t = ui::medir_texto(v, 15.0f);
        r.x = std::max(r.x, t.x);
        r.y += ui::pt(2.0f) + t.y;
    }
    return r;
}

void separador(float espaco, ui::Cor cor) {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const float largura = std::max(largura_disponivel(), 1.0f);
    // Centring on half a pixel keeps the 1-pixel line sharp: from y 100 with 8 pixels of room, the
    // middle is 104 and the line runs at 104.5.
    const float meio = std::round(a.y + ui::pt(espaco) * 0.5f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine({a.x, meio}, {a.x + largura, meio}, ui::para_imgui(cor), 1.0f);
    ImGui::Dummy({largura, ui::pt(espaco)});
}

void moldura_tingida(std::string_view texto, ui::Cor cor) {
    const ImVec2 t = ui::medir_texto(texto, 12.0f, true);
    const ImVec2 margem = ui::pt(ImVec2{8.0f, 2.0f});
    const ImVec2 tamanho{t.x + 2.0f * margem.x, t.y + 2.0f * margem.y};
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(tamanho);
    const ImVec2 b{a.x + tamanho.x, a.y + tamanho.y};
    ImDrawList* d = ImGui::GetWindowDrawList();
    d->AddRectFilled(a, b, ui::para_imgui(ui::escalar(cor, 0.18f)), ui::pt(10.0f));
    d->AddRect(a, b, ui::para_imgui(cor), ui::pt(10.0f), 0, ui::pt(1.0f));
    ui::escrever(d, {a.x + margem.x, a.y + margem.y}, cor, texto, 12.0f, true);
    ui::conferir_texto(ImRect{a, b}, texto);
}

// Column 255 marks a title that can't be sorted by: it is drawn as plain text and never reports a
// click.
bool setas_de_ordenacao(std::string_view titulo, std::uint8_t coluna, std::uint8_t atual, bool crescente) {
    if (coluna == 255) {
        ui::TextoEm fonte(ui::TAMANHO_DO_CORPO);
        ImGui::TextUnformatted(titulo.data(), titulo.data() + titulo.size());
        ui::conferir_ultimo_texto(titulo);
        return false;
    }
    std::string texto(titulo);
    // Added before measuring, so the reserved room includes the arrow.
    if (coluna == atual) texto += crescente ? " ⏶" : " ⏷";
    const ImVec2 t = ui::medir_texto(texto, ui::TAMANHO_DO_CORPO, true);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 tamanho{std::max(t.x, 1.0f), std::max(t.y, 1.0f)};
    // The title takes its room in the row, then the clickable label is drawn over that room.
    ImGui::Dummy(tamanho);
    // 255 was ruled out as a column above, so the comparison at the end holds only if the label
    // wrote this column's number.
    std::uint8_t clicada = 255;
    ui::rotulo_clicavel({a, {a.x + tamanho.x, a.y + tamanho.y}}, texto, coluna, clicada, ui::TAMANHO_DO_CORPO,
                        std::nullopt, true);
    return clicada == coluna;
}

void seta_do_lado(bool acima, ui::Cor cor) {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ui::pt(ImVec2{18.0f, 18.0f}));
    const float m = ui::pt(3.0f);
    // The 18-point box less 3 points on each side leaves a 12-point square, whose diagonal is the
    // shaft.
    const float l = ui::pt(18.0f) - 2.0f * m;
    const ImVec2 base = acima ? ImVec2{a.x + m, a.y + m + l} : ImVec2{a.x + m, a.y + m};
    const ImVec2 ponta = acima ? ImVec2{a.x + m + l, a.y + m} : ImVec2{a.x + m + l, a.y + m + l};
    const float h = ui::pt(7.0f);
    const float espessura = ui::pt(1.8f);
    const ImU32 c = ui::para_imgui(cor);
    ImDrawList* d = ImGui::GetWindowDrawList();
    d->AddLine(base, ponta, c, espessura);
    // The head: one stroke back along x, one back along y, from the tip.
    d->AddLine(ponta, {ponta.x - h, ponta.y}, c, espessura);
    // Screen y grows downwards, so the head of a rising arrow goes back with +h and that of a
    // falling one with -h.
    d->AddLine(ponta, {ponta.x, acima ? ponta.y + h : ponta.y - h}, c, espessura);
}

void campo_com_valores(std::string_view legenda, std::span<const std::string> valores, const ui::Paleta& p) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, ui::pt(2.0f)});
    // The group makes legend and values a single item, so a SameLine after it continues beside the
    // whole field.
    ImGui::BeginGroup();
    ui::rotulo(legenda, 12.0f, false, p[papel::texto_fraco]);
    for (const std::string& v : valores) ui::rotulo(v, 15.0f, false, p[papel::texto]);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

// Only ever sets the request to true, so a request already raised elsewhere in the frame is kept.
void botao_montar_lista(bool habilitado, bool& pedido) {
    ImGui::BeginDisabled(!habilitado);
    if (ImGui::Button("Montar a lista")) pedido = true;
    ImGui::EndDisabled();
}

void linha_de_aviso(std::uint8_t icone, ui::Cor cor_do_icone, std::string_view texto, ui::Cor cor_do_texto) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ui::pt(8.0f), ImGui::GetStyle().ItemSpacing.y});
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ui::pt(ImVec2{18.0f, 20.0f}));
    // The centre of the 18 by 20 box; the icon's 18-point square leaves 1 point free above and
    // below.
    const ImVec2 centro{a.x + ui::pt(9.0f), a.y + ui::pt(10.0f)};
    const ImVec2 meio = ui::pt(ImVec2{9.0f, 9.0f});
    ui::desenhar_icone(ImGui::GetWindowDrawList(), {centro.x - meio.x, centro.y - meio.y},
                       {centro.x + meio.x, centro.y + meio.y}, icone, cor_do_icone);
    ImGui::SameLine();
    texto_quebrado(texto, 12.5f, false, cor_do_texto);
    ImGui::PopStyleVar();
}

void linha_de_ressalva(std::string_view texto, const ui::Paleta& p) {
    ui::rotulo("!", 13.0f, true, p[papel::ambar]);
    ImGui::SameLine();
    texto_quebrado(texto, 13.0f, true, p[papel::ambar]);
}

void texto_quebrado(std::string_view texto, float tamanho, bool negrito, ui::Cor cor) {
    const ui::TextoEm fonte(tamanho, negrito);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(cor));
    // Inside a frame the frame's own wrap position holds; elsewhere the window's edge.
    const bool sem_quebra = ImGui::GetCurrentWindow()->DC.TextWrapPos < 0.0f;
    if (sem_quebra) ImGui::PushTextWrapPos(0.0f);
    // The explicit end is needed because a string_view need not be null-terminated.
    ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
    if (sem_quebra) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

}  // namespace qor::app::telas::analise
