/*
 * Draws UI code in a real window and saves the frame as a PNG. A session opens the window once and
 * keeps it for as many pictures as the caller wants, while the free fotografar opens one for a
 * single picture and drops it on return. A picture runs settling frames, asks for a capture, draws
 * once more and collects it, then writes the file and hands the pixels back. Failures travel back
 * as text in std::expected.
 */
#include "gui/janela_de_teste.hpp"

#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

namespace qor::teste {

bool ha_tela() {
    const char* d = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no screen; the variable is only read, no connection is tried.
    return d != nullptr && *d != '\0';
}

std::expected<std::unique_ptr<SessaoDeFotografias>, std::string> SessaoDeFotografias::abrir(int largura, int altura,
                                                                                            float escala) {
    app::ui::OpcoesDaJanela opcoes;
    opcoes.titulo = "QOR — teste";
    opcoes.maximizada = false;
    opcoes.largura = largura;
    opcoes.altura = altura;
    opcoes.largura_minima = 100;
    opcoes.altura_minima = 100;
    auto janela = app::ui::JanelaPrincipal::abrir(opcoes);
    if (!janela) {
        return std::unexpected("Pelo OpenGL: " + janela.error());
    }
    std::unique_ptr<SessaoDeFotografias> s(new SessaoDeFotografias());
    s->janela_ = std::move(*janela);
    s->janela_->mudar_escala(escala);
    return s;
}

std::expected<void, std::string> SessaoDeFotografias::redimensionar(int largura, int altura) {
    glfwSetWindowSize(janela_->glfw(), largura, altura);
    // The window system may apply a resize later, so events are pumped and the size asked again:
    // at most 200 waits of up to 10 ms, about 2 s plus the frames drawn between them.
    for (int i = 0; i < 200; ++i) {
        int l = 0;
        int a = 0;
        glfwGetFramebufferSize(janela_->glfw(), &l, &a);
        if (l == largura && a == altura) return {};
        glfwWaitEventsTimeout(0.01);
        janela_->passo({}, false);
    }
    return std::unexpected(std::string("a janela não mudou de tamanho"));
}

std::expected<app::ui::Imagem, std::string> SessaoDeFotografias::fotografar(const std::function<void()>& desenhar,
                                                                           const std::filesystem::path& png,
                                                                           bool tema_escuro, int quadros,
                                                                           bool janela_propria) {
    app::ui::JanelaPrincipal& j = *janela_;
    // The display's pointer rests at its centre: moved to the window's corner, where nothing shows a hover text.
    glfwSetCursorPos(j.glfw(), 0.0, 0.0);
    const auto quadro = [&] {
        app::ui::aplicar_tema(j.estado(), tema_escuro);
        // `desenhar` opens its own windows in this case, so it gets no surrounding one.
        if (janela_propria) {
            if (desenhar) desenhar();
            return;
        }
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("foto", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        if (desenhar) {
            desenhar();
        }
        ImGui::End();
    };
    for (int i = 0; i < quadros; ++i) {
        j.passo(quadro, false);
    }
    // The request comes before the frame it captures: with `quadros` at 3, three frames settle the
    // layout and the fourth is the picture.
    j.pedir_captura();
    j.passo(quadro, false);
    auto imagem = j.tomar_captura();
    if (!imagem || imagem->rgba.empty()) {
        return std::unexpected(std::string("a captura do quadro veio vazia"));
    }
    // A bare file name has no folder to make. A folder error is dropped here, and the write's own
    // result decides.
    if (png.has_parent_path()) {
        std::error_code erro;
        std::filesystem::create_directories(png.parent_path(), erro);
    }
    if (auto gravou = app::ui::gravar_png(png, *imagem); !gravou) {
        return std::unexpected(gravou.error());
    }
    return std::move(*imagem);
}

std::expected<app::ui::Imagem, std::string> fotografar(const Fotografia& f, const std::function<void()>& desenhar,
                                                       const std::filesystem::path& png) {
    auto sessao = SessaoDeFotografias::abrir(f.largura, f.altura);
    if (!sessao) return std::unexpected(sessao.error());
    return (*sessao)->fotografar(desenhar, png, f.tema_escuro, f.quadros);
}

}  // namespace qor::teste
