// The small drawing pieces of the analysis screen: a tinted chip, a sortable title, the side arrow, a caption
// with its values, a framed area, and the list button, notice row and caveat line of its dialogs and views.
// They draw at the cursor of the current window and keep nothing between frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/paleta.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

// Inside a `Moldura` the width left ends at its inner edge (the frame sets the wrap position).
using ui::largura_disponivel;

// A frame around what is drawn while it lives: a fill, an optional 1-point stroke, a corner radius and inner
// margins (points). With `largura` > 0 (pixels) the frame takes that width, else the width left in the
// window; its height is its content's. The fill is painted behind the content once its size is known.
struct Margens {
    float esquerda = 0.0f;
    float cima = 0.0f;
    float direita = 0.0f;
    float baixo = 0.0f;
};
class Moldura {
public:
    Moldura(ui::Cor fundo, std::optional<ui::Cor> borda, float raio, Margens margens, float largura = 0.0f);
    ~Moldura();
    Moldura(const Moldura&) = delete;
    Moldura& operator=(const Moldura&) = delete;

    // Pixels left for the content across.
    float largura_interna() const { return largura_ - margens_.x - margens_.z; }

private:
    ImDrawListSplitter divisor_;
    ImDrawList* pintor_ = nullptr;
    ImVec2 inicio_;
    ImVec4 margens_;  // pixels: left, top, right, bottom
    float largura_ = 0.0f;
    ui::Cor fundo_;
    std::optional<ui::Cor> borda_;
    float raio_ = 0.0f;
};

// A row of items of known sizes that goes on to a new line when the next item does not fit the width left:
// each item is centred in the row's height. Call `antes` with the item's size (pixels) before drawing it.
class FilaQuebravel {
public:
    FilaQuebravel(float altura_da_linha, float espaco);  // points
    void antes(ImVec2 tamanho);
    // Whether an item `largura` pixels wide still fits on the current line.
    bool cabe(float largura) const { return primeiro_ || x_ + largura <= direita_; }
    // The next item starts a new line.
    void quebrar() {
        if (!primeiro_ && x_ > x0_) x_ = direita_ + 1.0f;
    }
    // An empty space of `largura` points (nothing at the start of a line).
    void espaco(float largura);
    // Ends the row: the cursor goes under its last line.
    void fim();

private:
    float x0_ = 0.0f;
    float direita_ = 0.0f;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float altura_ = 0.0f;
    float espaco_ = 0.0f;
    bool primeiro_ = true;
};

// Size (pixels) of a chip of `moldura_tingida` and of a field of `campo_com_valores`.
ImVec2 tamanho_da_moldura_tingida(std::string_view texto);
ImVec2 tamanho_do_campo(std::string_view legenda, std::span<const std::string> valores);

// A horizontal line across the width left, `espaco` points of room around it.
void separador(float espaco, ui::Cor cor);

// A chip: `texto`, strong, 12 points, in `cor`, inside a frame filled with `cor` × 0.18 and stroked in `cor`.
void moldura_tingida(std::string_view texto, ui::Cor cor);

// A header title. `coluna` 255: the plain title, never clicked. Otherwise a clickable strong title followed by
// " ⏶" (current key, ascending) or " ⏷" (current key, descending); true when clicked.
bool setas_de_ordenacao(std::string_view titulo, std::uint8_t coluna, std::uint8_t atual, bool crescente);

// An 18 × 18 point diagonal arrow in `cor`: up-right for the high side, down-right for the low side.
void seta_do_lado(bool acima, ui::Cor cor);

// The caption (12 points, weak) over each value (15 points), 2 points apart.
void campo_com_valores(std::string_view legenda, std::span<const std::string> valores, const ui::Paleta& p);

// "Montar a lista", greyed out and deaf while `habilitado` is false; a click sets `pedido`.
void botao_montar_lista(bool habilitado, bool& pedido);

// Icon `icone` in `cor_do_icone` beside `texto` (12.5 points, wrapping) in `cor_do_texto`.
void linha_de_aviso(std::uint8_t icone, ui::Cor cor_do_icone, std::string_view texto, ui::Cor cor_do_texto);

// "!" and the caveat text, both 13 points, strong, in the warning colour; the text wraps.
void linha_de_ressalva(std::string_view texto, const ui::Paleta& p);

// `texto` wrapping at the window's edge, `tamanho` points, in `cor`.
void texto_quebrado(std::string_view texto, float tamanho, bool negrito, ui::Cor cor);

}  // namespace qor::app::telas::analise
