// What the structure screens and dialogs share in their drawing: the four text styles, rows of mixed texts
// centred on one line, blocks laid from the right end, the thin group frame and the legs grids.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/paleta.hpp"

namespace qor::app::telas::estruturas {

inline constexpr float kTamanhoTitulo = 18.0f;
inline constexpr float kTamanhoTexto = 14.0f;
inline constexpr float kTamanhoPequeno = 12.0f;

enum class Estilo { Titulo, Forte, Normal, Fraco, Pequeno, PequenoFraco, PequenoForte };

// The theme's dimmed text colour.
ui::Cor cor_fraca();

// One text item at the cursor in `estilo`, in `cor` (else the style's colour). With a layout locator
// installed, it is recorded under its own text so tests can find what a screen said.
void texto(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor = std::nullopt);
// The same, wrapped at the window's right edge.
void texto_quebrado(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor = std::nullopt);
// Size in pixels of `t` in `estilo`.
ImVec2 medida(std::string_view t, Estilo estilo);
// `pontos` of empty space down.
void espaco(float pontos);
// `t` dimmed, centred across the window (from the cursor when it does not fit).
void centrado(std::string_view t);

// A horizontal row of items sharing one line whose height fits a button; each item is centred on it.
class Fila {
public:
    // `nome` names the row for the layout check (items of one row must not overlap nor leave the window).
    explicit Fila(std::string_view nome);
    ~Fila();
    Fila(const Fila&) = delete;
    Fila& operator=(const Fila&) = delete;

    void texto(std::string_view t, Estilo estilo, std::optional<ui::Cor> cor = std::nullopt);
    void espaco(float pontos);
    // Moves to `largura` pixels before the right edge of the content, for a block laid from the right end.
    void a_direita(float largura);
    // Centres the next framed widget (a button) on the row.
    void antes_do_botao();
    float altura() const { return altura_; }

private:
    void proximo(float altura_do_item);
    float y0_ = 0.0f;
    float altura_ = 0.0f;
    bool primeiro_ = true;
    bool posicionado_ = false;
    std::string nome_;
    int itens_ = 0;
};

// Width in pixels of a button showing `t` in body text.
float largura_do_botao(std::string_view t);

// A frame with a thin border around its content, 6 points inside, across the whole width available.
class Grupo {
public:
    Grupo();
    ~Grupo();
    Grupo(const Grupo&) = delete;
    Grupo& operator=(const Grupo&) = delete;

private:
    ImVec2 inicio_{};
    float largura_ = 0.0f;
};

// A grid of `colunas` columns 14 points apart and rows 2 points apart, as wide as its content, its identity
// made of `nome` and `chave`. `celula` is called with each header then each cell in reading order.
class Grade {
public:
    Grade(std::string_view nome, std::string_view chave, int colunas);
    ~Grade();
    Grade(const Grade&) = delete;
    Grade& operator=(const Grade&) = delete;
    explicit operator bool() const { return aberta_; }

    // The header row: each title small and weak.
    void cabecalho(std::initializer_list<std::string_view> titulos);
    // Starts a row; then `celula` for each cell.
    void linha();
    void celula(std::string_view t, Estilo estilo = Estilo::Normal, std::optional<ui::Cor> cor = std::nullopt);

private:
    bool aberta_ = false;
};

// A button of body text that can be disabled, with a hover text shown in either state; true when clicked.
bool botao(std::string_view rotulo, bool habilitado, std::string_view dica = {},
           std::optional<ui::Cor> cor_do_texto = std::nullopt);

// The delete button "🗑", a square of the frame height with a wastebasket drawn in it (the toolkit's font
// stops short of that symbol's plane); otherwise as `botao`.
bool botao_de_lixeira(bool habilitado, std::string_view dica);
float largura_da_lixeira();

}  // namespace qor::app::telas::estruturas
