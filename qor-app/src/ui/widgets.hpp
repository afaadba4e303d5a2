// The shared widgets: themed buttons and their presets, icon buttons, the status-filter combo, a clickable
// label, the charts' level lines and hover label, the pointer balloon and two table-cell layouts. They keep
// nothing between frames; each control returns the response and the caller acts on it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "mapa.hpp"
#include "ui/fontes.hpp"
#include "ui/grafico.hpp"
#include "ui/paleta.hpp"

namespace qor::app::ui {

struct RespostaDoControle {
    bool sobre = false;        // the pointer is over it
    bool pressionado = false;  // held down
    bool clicado = false;      // released over it this frame (primary button)
    bool focado = false;       // keyboard focus
};

struct EstiloBotao {
    float largura = 0.0f;  // points
    float altura = 0.0f;
    float tamanho_do_texto = 14.0f;
    Cor fundo;
    Cor fundo_sob_o_ponteiro;
    Cor cor_do_texto;
    std::uint8_t icone = 255;  // 255: no icon
    bool destacado = false;    // a disabled button drawn as selected rather than faded
    Cor fundo_destacado;
    Cor texto_destacado;
    std::optional<Cor> fundo_pressionado;
    std::optional<Cor> borda;
    std::optional<Cor> texto_sob_o_ponteiro;
    std::optional<Cor> cor_do_icone;
    bool habilitado = true;
};

// Pixels left across at the cursor: up to the wrap position when one is set (a frame narrows the layout so),
// else to the window's edge.
float largura_disponivel();

RespostaDoControle botao_de_dialogo(std::string_view texto, const EstiloBotao& estilo);
// Full width of the layout (`largura_disponivel`), white text on `cor`; used by confirmation dialogs.
RespostaDoControle botao_colorido(std::uint8_t icone, std::string_view texto, float altura, Cor cor, bool habilitado);
enum class VarianteDeAcao : std::uint8_t { Primaria = 0, Secundaria = 1, Perigo = 2 };
RespostaDoControle botao_de_acao(const Paleta& p, std::string_view texto, VarianteDeAcao variante);
// Square of the standard widget height, drawn with the theme's control visuals.
RespostaDoControle botao_com_icone(const char* id, std::uint8_t icone, const Paleta& p);
// Borderless 26 × 26.
RespostaDoControle botao_pequeno_com_icone(const char* id, std::uint8_t icone, const Paleta& p);
// 30 × 30 with a cross.
RespostaDoControle botao_fechar(const char* id, const Paleta& p);

// Pixels a combo box needs to show the widest of `textos` whole, at the current font: the text, the frame's
// padding on both sides and the arrow button.
float largura_do_combo(std::span<const std::string_view> textos);
// `ImGui::BeginCombo` `largura` pixels wide showing `previa` (the layout check sees whether it fits).
bool abrir_combo(const char* id, std::string_view previa, float largura);

// 0 "Somente abertas", 1 "Somente resolvidas", 2 "Todas".
inline constexpr std::uint8_t QUANTIDADE_DE_FILTROS_DE_SITUACAO = 3;
const char* nome_do_filtro_de_situacao(std::uint8_t filtro);
// A 190-point combo box; true when the user picked a value this frame.
bool combo_filtro_de_situacao(const char* id_texto, std::uint8_t& filtro);

// `texto` in `retangulo` (pixels), at its left edge and centred in its height, in `tamanho` points and `cor`
// (the theme's text colour when none); with an item number other than 255 it is clickable (pointing hand) and
// a primary click stores the item number into `selecao`. It takes no room in the layout: the cursor is left
// where it was.
RespostaDoControle rotulo_clicavel(ImRect retangulo, std::string_view texto, std::uint8_t item, std::uint8_t& selecao,
                                   float tamanho = TAMANHO_DO_CORPO, std::optional<Cor> cor = std::nullopt,
                                   bool negrito = false);

// The gamma map's levels as horizontal lines across `faixa_x` (or the whole chart).
void desenhar_linha_de_nivel(Grafico& grafico, const core::MapaGamma& mapa, const Paleta& p,
                             std::optional<FaixaDoGrafico> faixa_x, bool paredes, bool virada);

// An item of a chart for the hover label: its label, x position and vertical extent.
struct ItemSobOCursor {
    std::string rotulo;
    double x = 0.0;
    double y_min = 0.0;
    double y_max = 0.0;
};
// The first item within 0.5 of the pointer's x whose extent, widened by 6 pixels each way, holds its y.
std::optional<std::string> rotulo_do_ponto_sob_o_cursor(const Grafico& grafico, std::span<const ItemSobOCursor> itens);
// The same test given the pointer in chart units and the chart's pixels per unit along y.
std::optional<std::string> rotulo_do_ponto(PontoDoGrafico ponteiro, double pixels_por_unidade_y,
                                           std::span<const ItemSobOCursor> itens);

// Hover texts wrap at this width (points), so a long explanation reads as a paragraph beside the pointer.
inline constexpr float LARGURA_DA_DICA = 360.0f;
// `texto` as the hover text of this frame, wrapped at `LARGURA_DA_DICA`.
void dica(std::string_view texto);

// A small arc turning in `c`, 14 points square, at the cursor: something is under way.
void girador(Cor c);

// `texto` in a small floating balloon beside the pointer, for this frame.
void balao_do_ponteiro(const char* id, std::string_view texto);

// A text of a table cell: size in points, colour, weight.
struct TextoDaCelula {
    std::string texto;
    Cor cor;
    float tamanho = 14.0f;
    bool negrito = false;
};
// The main line (14 points) and an optional second line (12 points) stacked, centred in the cell's height;
// aligned to the right, each line ends `margem_a_direita` points before the cell's right edge.
void rotulos_na_celula(float altura_da_celula, const TextoDaCelula& principal,
                       const std::optional<TextoDaCelula>& segunda, bool alinhar_a_direita = false,
                       float margem_a_direita = 0.0f);
// A value with a second text beside it, laid out from the cell's right edge (less `margem_a_direita` points)
// leftwards: a 56-point box holding `segunda` against its right side, 6 points, then `principal`; both centred
// in the cell's height. An empty `segunda` leaves its box empty. Painted only: it takes no room in the layout.
void celula_de_tabela(float altura_da_celula, const TextoDaCelula& principal, const TextoDaCelula& segunda,
                      float margem_a_direita = 0.0f);

}  // namespace qor::app::ui
