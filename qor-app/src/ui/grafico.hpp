// The plot widget, drawn over ImDrawList: a frame with remembered (or imposed) limits, drag to pan, wheel zoom
// around the pointer along x, nice marks with per-axis label callbacks, a pointer label that knows the named item
// under the pointer, and a few kinds of items (lines, reference lines, dotted segments, horizontal bars, boxes).
//
// Use: build a `Grafico` (this reserves the area and applies the input), change limits if needed, add items,
// and let it go out of scope (that draws grid, marks, legend and the pointer label, and remembers the limits).
// Items are placed with the limits they see when added: change limits before adding items.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/paleta.hpp"
#include "ui/tema.hpp"

namespace qor::app::ui {

struct PontoDoGrafico {
    double x = 0.0;
    double y = 0.0;
};

using FaixaDoGrafico = std::pair<double, double>;  // (minimum, maximum)

// A mark value → its text; an empty text leaves the mark without a label.
using FormatadorDoEixo = std::function<std::string(double valor)>;
// (name of the item under the pointer, empty when none; pointer in plot units) → the pointer label.
using RotuloDoPonteiro = std::function<std::string(std::string_view nome_do_item, PontoDoGrafico ponteiro)>;

// The wheel's travel in points for one notch (GLFW and ImGui count notches).
inline constexpr float PONTOS_POR_DENTE_DA_RODA = 50.0f;

struct OpcoesDoGrafico {
    ImVec2 tamanho{0.0f, 0.0f};                   // points; 0 takes the available width or height
    LimitesDoGrafico iniciais{};                   // the first frame's limits, before any pan or zoom
    std::optional<FaixaDoGrafico> x_imposto;       // set every frame: the user cannot move this axis
    std::optional<FaixaDoGrafico> y_imposto;
    bool arrastar = true;                          // primary-button drag pans
    double zoom_por_ponto_da_roda = 0.004;         // wheel zoom on x: factor exp(d × this), d in points; 0 = off
    FormatadorDoEixo rotulo_x;                     // none: no labels on that axis (marks and grid still drawn)
    FormatadorDoEixo rotulo_y;
    RotuloDoPonteiro rotulo_do_ponteiro;           // none: the hovered item's name, if any
    bool grade = true;
    bool grade_vertical = true;  // with `grade`: lines at the x marks too (off: price lines only)
    bool legenda = false;
};

// One horizontal bar from `x0` to `x1`, centred on `y`, `altura` plot units tall.
struct BarraHorizontal {
    double y = 0.0;
    double x0 = 0.0;
    double x1 = 0.0;
    double altura = 1.0;
    std::string nome;
};

// A box-and-whisker element (a candle: box from open to close, whiskers to low and high).
struct CaixaDoGrafico {
    double x = 0.0;
    double minimo = 0.0;
    double q1 = 0.0;
    double mediana = 0.0;
    double q3 = 0.0;
    double maximo = 0.0;
    double largura = 0.8;  // plot units
    Cor preenchimento;
    Cor contorno;
    std::string nome;
};

// Dash pattern of a straight line, in points; 0 = solid.
struct Traco {
    float comprimento = 0.0f;
    float espaco = 0.0f;
};

class Grafico {
public:
    Grafico(const char* id, const OpcoesDoGrafico& opcoes);
    ~Grafico();
    Grafico(const Grafico&) = delete;
    Grafico& operator=(const Grafico&) = delete;

    const LimitesDoGrafico& limites() const { return limites_; }
    ImRect area() const { return corpo_; }  // the plot body, pixels
    bool ponteiro_sobre() const { return sobre_; }
    // The pointer in plot units while it is over the plot.
    std::optional<PontoDoGrafico> ponteiro() const;
    double pixels_por_unidade_x() const;
    double pixels_por_unidade_y() const;
    ImVec2 para_tela(PontoDoGrafico p) const;
    PontoDoGrafico da_tela(ImVec2 p) const;
    // The wheel's travel this frame in points (0 when the pointer is elsewhere).
    float rolagem() const { return rolagem_; }
    // Zooms around the pointer (a factor above 1 shows less, bigger); nothing while the pointer is away.
    void ampliar_no_ponteiro(double fator_x, double fator_y);
    void impor_x(double minimo, double maximo);
    void impor_y(double minimo, double maximo);

    void linha(std::string_view nome, std::span<const double> xs, std::span<const double> ys, Cor c,
               float espessura = 1.5f);
    // Across the given x range, or the whole plot.
    void linha_horizontal(std::string_view nome, double y, Cor c, float espessura = 1.0f, Traco traco = {},
                          std::optional<FaixaDoGrafico> faixa_x = {});
    void linha_vertical(std::string_view nome, double x, Cor c, float espessura = 1.0f, Traco traco = {});
    // A finite dotted segment; `rotulo` is written at its end point.
    void segmento_pontilhado(std::string_view rotulo, PontoDoGrafico a, PontoDoGrafico b, Cor c,
                             float espessura = 1.5f);
    // `serie` names the bars in the legend (each bar's own name shows on hover).
    void barras_horizontais(std::span<const BarraHorizontal> barras, Cor c, std::string_view serie = {});
    void caixas(std::span<const CaixaDoGrafico> caixas);

    // Name of the topmost named item under the pointer (as the pointer label sees it); empty when none.
    const std::string& item_sob_o_ponteiro() const;

    struct EntradaDaLegenda {
        std::string nome;
        Cor cor;
    };
    // The legend's entries so far, in the order the items were added.
    const std::vector<EntradaDaLegenda>& legenda() const { return legenda_; }

private:
    struct Alvo {
        ImRect retangulo;
        std::string nome;
    };
    void anotar(ImRect r, std::string_view nome);
    void legendar(std::string_view nome, Cor c);
    void desenhar_fundo_e_marcas();

    ImGuiID id_ = 0;
    OpcoesDoGrafico opcoes_;
    LimitesDoGrafico limites_;
    ImRect total_;
    ImRect corpo_;
    ImDrawList* pintor_ = nullptr;
    ImDrawListSplitter camadas_;
    bool sobre_ = false;
    float rolagem_ = 0.0f;
    std::vector<Alvo> alvos_;
    std::vector<EntradaDaLegenda> legenda_;
    mutable std::optional<std::string> sob_o_ponteiro_;
};

// Straight line from a to b in pixels, solid or dashed.
void linha_tracejada(ImDrawList* pintor, ImVec2 a, ImVec2 b, ImU32 cor, float espessura, Traco traco);

}  // namespace qor::app::ui
