// A real window for tests run under Xvfb: opens the frame driver's window, draws some frames and saves the last
// one as a PNG, to be looked at.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "ui/captura.hpp"

namespace qor::teste {

struct Fotografia {
    int largura = 800;  // the window's size; it is not maximised so the picture has a known size
    int altura = 600;
    bool tema_escuro = false;
    int quadros = 3;  // frames drawn before the one captured (ImGui settles its layout over the first ones)
};

// True where a display is available (the test command provides one with xvfb-run).
bool ha_tela();

// Opens the window, draws `quadros` + 1 frames with `desenhar` inside a window covering the client area,
// reads the last back and writes it to `png`. Fails with the window's or the writer's text.
std::expected<app::ui::Imagem, std::string> fotografar(const Fotografia& f, const std::function<void()>& desenhar,
                                                       const std::filesystem::path& png);

}  // namespace qor::teste
