// Headless ImGui for screen tests: a context with a display size and a built font atlas (the real fonts, so
// layout matches the window), input fed through ImGuiIO, frame by frame, no window and no OpenGL.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/tema.hpp"

namespace qor::teste {

class ImguiSemJanela {
public:
    // `todas_as_fontes`: every text size rasterised, as in the window; by default only 12 and 14 points (and the
    // monospace), which lays out every size from the nearest one and builds several times faster.
    // `escala`: the zoom (pixels per point), with the fonts rasterised at it as the window does.
    explicit ImguiSemJanela(ImVec2 tela = {1280.0f, 800.0f}, bool tema_escuro = false, bool todas_as_fontes = false,
                            float escala = 1.0f);
    ~ImguiSemJanela();
    ImguiSemJanela(const ImguiSemJanela&) = delete;
    ImguiSemJanela& operator=(const ImguiSemJanela&) = delete;

    // One frame: the theme applied, a borderless window covering the display ("teste"), `desenhar` inside it.
    void quadro(const std::function<void()>& desenhar);
    // One frame with no window opened for `desenhar` (it opens its own).
    void quadro_livre(const std::function<void()>& desenhar);

    // Input for the next frame.
    void mover(ImVec2 p);
    void apertar(int botao = 0);
    void soltar(int botao = 0);
    void rolar(float dentes);  // positive: away from the user
    // A key held down (true) or let go, by ImGui's name for it; a press shows on the next frame.
    void tecla(ImGuiKey_ tecla, bool descida);

    // Whole gestures, a frame per step: move there, press, release.
    void clicar(ImVec2 p, const std::function<void()>& desenhar);
    // The same click, each step in a whole frame of the caller's own (a shell frame, a free window).
    void clicar_com(ImVec2 p, const std::function<void()>& um_quadro);
    // A click on the number field at `p`, `texto` typed into the text field it opens, then Enter.
    void digitar(ImVec2 p, std::string_view texto, const std::function<void()>& desenhar);
    // Press at `de`, move to `para` in `passos` steps, release.
    void arrastar(ImVec2 de, ImVec2 para, const std::function<void()>& desenhar, int passos = 4);

    // Colours (ImGui's packed form) of every vertex drawn in the last frame.
    std::vector<ImU32> cores_desenhadas() const;
    bool desenhou_cor(ImU32 cor) const;
    // … with a vertex of that colour inside [min, max] (a mark drawn on one field, not anywhere on the screen).
    bool desenhou_cor(ImU32 cor, ImVec2 min, ImVec2 max) const;

    app::ui::EstadoDaUi& estado() { return estado_; }
    ImGuiContext* contexto() const { return contexto_; }

private:
    ImGuiContext* contexto_ = nullptr;
    ImGuiContext* anterior_ = nullptr;
    app::ui::EstadoDaUi estado_;
    bool tema_escuro_ = false;
};

}  // namespace qor::teste
