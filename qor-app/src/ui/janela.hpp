// The frame driver: one GLFW window with an OpenGL 3 context and ImGui on it. Frames are drawn when input
// arrives or a requested repaint falls due, never in a busy loop.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/captura.hpp"
#include "ui/repintura.hpp"
#include "ui/tema.hpp"

struct GLFWwindow;

namespace qor::app::ui {

struct OpcoesDaJanela {
    std::string titulo = "QOR";
    std::string id_da_aplicacao = "qor";
    int largura_minima = 760;  // points
    int altura_minima = 560;
    bool maximizada = true;
    int largura = 1280;  // before maximising (and the size where the window manager does not maximise)
    int altura = 800;
    bool visivel = true;
    // The clear colour behind the panels: (12, 12, 12) at alpha 180, premultiplied.
    ImVec4 fundo{12.0f * 180.0f / 255.0f / 255.0f, 12.0f * 180.0f / 255.0f / 255.0f,
                 12.0f * 180.0f / 255.0f / 255.0f, 180.0f / 255.0f};
};

class JanelaPrincipal {
public:
    // Opens the window, its OpenGL 3.3 core context, ImGui with its GLFW and OpenGL3 backends and the fonts.
    // The failure text is GLFW's (or the font loader's) own wording.
    static std::expected<std::unique_ptr<JanelaPrincipal>, std::string> abrir(const OpcoesDaJanela& opcoes);
    ~JanelaPrincipal();
    JanelaPrincipal(const JanelaPrincipal&) = delete;
    JanelaPrincipal& operator=(const JanelaPrincipal&) = delete;

    // Waits for input or the earliest pending repaint (no waiting when `esperar` is false), then draws one
    // frame: `desenhar` runs between ImGui::NewFrame and ImGui::Render. False once the window was closed.
    bool passo(const std::function<void()>& desenhar, bool esperar = true);
    // Frames until the window is closed.
    void rodar(const std::function<void()>& desenhar);

    // Handed to other threads: "repaint after d" that wakes the loop.
    std::shared_ptr<PedidosDeRepintura> repintura() const { return repintura_; }

    // The title, sent to the window only when it changes.
    void mudar_titulo(std::string_view titulo);
    // Zoom (clamped to 0.8 … 2.0); the fonts are rasterised again before the next frame.
    void mudar_escala(float escala);
    EstadoDaUi& estado() { return *estado_; }

    // The next drawn frame is read back; `tomar_captura` hands it over once.
    void pedir_captura() { captura_pedida_ = true; }
    std::optional<Imagem> tomar_captura();
    // Frames rasterised and put on the screen so far (a frame whose picture is already there is not).
    std::uint64_t quadros_apresentados() const { return apresentados_; }

    GLFWwindow* glfw() const { return janela_; }
    bool fechada() const;
    // Takes back the user's request to close, so that the next `passo` draws again.
    void cancelar_fechamento();

private:
    JanelaPrincipal() = default;
    void preparar_fontes();

    GLFWwindow* janela_ = nullptr;
    ImGuiContext* contexto_ = nullptr;
    std::unique_ptr<EstadoDaUi> estado_;
    std::shared_ptr<PedidosDeRepintura> repintura_;
    std::string titulo_;
    ImVec4 fundo_{};
    float escala_pedida_ = 1.0f;
    std::optional<float> escala_montada_;  // the zoom the atlas was last built at
    int quadros_extras_ = 2;
    Assentamento assentamento_;
    // What the screen shows: the picture's mark and the framebuffer's size when it was last presented.
    std::optional<std::tuple<std::uint64_t, int, int>> na_tela_;
    bool tela_suja_ = true;
    std::uint64_t apresentados_ = 0;
    bool captura_pedida_ = false;
    std::optional<Imagem> captura_;
};

}  // namespace qor::app::ui
