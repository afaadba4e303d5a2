// Theme and zoom: the ImGui style rewritten from the palette every frame, the controls' per-state visuals that
// ImGui's style has no room for, and the per-context UI state (fonts, zoom, plot memory) the widgets read.
#pragma once

#include <array>
#include <string_view>
#include <unordered_map>

#include <imgui.h>

#include "ui/fontes.hpp"
#include "ui/paleta.hpp"

namespace qor::app::ui {

struct ConferenciaDeLayout;

// The five states of a control: shown only (not interactive), at rest, under the pointer, pressed, open.
enum class EstadoDoControle { SoMostrado = 0, EmRepouso = 1, SobOPonteiro = 2, Pressionado = 3, Aberto = 4 };

struct VisualDoControle {
    Cor fundo;
    Cor borda;  // 1 point
};

// What the theme gives beyond ImGui's own style colours.
struct VisuaisDoTema {
    std::array<VisualDoControle, 5> controles{};
    Cor fundo_do_painel;
    Cor fundo_fraco;  // striped rows and the like
    Cor cor_de_link;
    Cor cor_de_aviso;
    Cor cor_de_erro;
    Cor texto_fraco;
};

// Writes the theme into `estilo` (sizes in points, before any zoom) and returns the extra visuals.
VisuaisDoTema visuais_do_tema(ImGuiStyle& estilo, const Paleta& p);

// Limits of the zoom setting; anything else (NaN included) is brought inside.
inline constexpr float ESCALA_MINIMA = 0.8f;
inline constexpr float ESCALA_MAXIMA = 2.0f;
float limitar_escala(float escala);

// Remembered limits of one plot between frames.
struct LimitesDoGrafico {
    double x_min = 0.0;
    double x_max = 1.0;
    double y_min = 0.0;
    double y_max = 1.0;
};

// Per-ImGui-context state of the GUI layer, reachable from any widget through `estado_da_ui()`.
struct EstadoDaUi {
    float escala = 1.0f;          // pixels per point (the zoom setting)
    bool tema_escuro = false;
    Paleta paleta = cor(false);
    VisuaisDoTema visuais{};
    Fontes fontes{};
    bool fontes_carregadas = false;
    std::unordered_map<ImGuiID, LimitesDoGrafico> graficos;
    ConferenciaDeLayout* conferencia = nullptr;  // the layout check, installed by tests only
};

// Hangs `estado` on the current ImGui context (ImGuiIO::UserData); nullptr unhooks it.
void instalar_estado_da_ui(EstadoDaUi* estado);
// The state hung on the current context; a default one (zoom 1, light theme, ImGui's own font) when none is.
EstadoDaUi& estado_da_ui();

// Every frame, before any window: theme preference, palette, style rewritten and scaled by the zoom.
void aplicar_tema(EstadoDaUi& estado, bool tema_escuro);

// Points to pixels at the current zoom.
float pt(float pontos);
ImVec2 pt(ImVec2 pontos);

// The font for `tamanho` points at the current zoom (ImGui's current font when none is loaded).
ImFont* fonte(float tamanho, bool negrito = false);
// Size in pixels of `texto` on one line at `tamanho` points.
ImVec2 medir_texto(std::string_view texto, float tamanho, bool negrito = false);
// Paints `texto` at `pos` (top-left, pixels) in `c`.
void escrever(ImDrawList* pintor, ImVec2 pos, Cor c, std::string_view texto, float tamanho, bool negrito = false);
// `texto` as a text item at the cursor, one line, `tamanho` points, in `c`.
void rotulo(std::string_view texto, float tamanho, bool negrito, Cor c);
// `rotulo` centred across the width left from the cursor (from the cursor when it does not fit): a message
// standing in for what a screen has nothing of to show.
void rotulo_centrado(std::string_view texto, float tamanho, bool negrito, Cor c);
// `t` as a text item at the cursor in the current font: in the current text colour, or in `c`.
void texto(std::string_view t);
void texto_em(std::string_view t, Cor c);

// Makes ImGui's own text widgets use `tamanho` points while alive.
class TextoEm {
public:
    explicit TextoEm(float tamanho, bool negrito = false);
    ~TextoEm();
    TextoEm(const TextoEm&) = delete;
    TextoEm& operator=(const TextoEm&) = delete;

private:
    bool empurrou_ = false;
};

}  // namespace qor::app::ui
