// A real window for tests run under Xvfb: opens the frame driver's window, draws some frames and saves the last
// one as a PNG, to be looked at.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/captura.hpp"
#include "ui/janela.hpp"

namespace qor::teste {

struct Fotografia {
    int largura = 800;  // the window's size; it is not maximised so the picture has a known size
    int altura = 600;
    bool tema_escuro = false;
    int quadros = 3;  // frames drawn before the one captured (ImGui settles its layout over the first ones)
};

// True where a display is available (the test command provides one with xvfb-run).
bool ha_tela();

// One window kept open for a series of pictures: opening a window and rasterising its fonts costs far more
// than the frames of a picture.
class SessaoDeFotografias {
public:
    // The window at `largura` × `altura`, not maximised, at zoom `escala`.
    static std::expected<std::unique_ptr<SessaoDeFotografias>, std::string> abrir(int largura, int altura,
                                                                                 float escala = 1.0f);
    // The window brought to a new size (frames drawn until the new size took); fails when it did not.
    std::expected<void, std::string> redimensionar(int largura, int altura);
    // Draws `quadros` + 1 frames with `desenhar`, reads the last back and writes it to `png`. With
    // `janela_propria` false `desenhar` runs inside a window covering the client area; with true it opens its
    // own. Fails with the window's or the writer's text.
    std::expected<app::ui::Imagem, std::string> fotografar(const std::function<void()>& desenhar,
                                                           const std::filesystem::path& png, bool tema_escuro,
                                                           int quadros = 3, bool janela_propria = false);
    app::ui::JanelaPrincipal& janela() { return *janela_; }

private:
    std::unique_ptr<app::ui::JanelaPrincipal> janela_;
};

// Opens the window, draws `quadros` + 1 frames with `desenhar` inside a window covering the client area,
// reads the last back and writes it to `png`. Fails with the window's or the writer's text.
std::expected<app::ui::Imagem, std::string> fotografar(const Fotografia& f, const std::function<void()>& desenhar,
                                                       const std::filesystem::path& png);

}  // namespace qor::teste
