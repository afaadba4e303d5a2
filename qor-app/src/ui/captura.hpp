// Screenshots: RGBA pixels of a drawn frame, and their PNG file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::app::ui {

// Rows top to bottom, 4 bytes a pixel (R, G, B, A), physical pixels.
struct Imagem {
    int largura = 0;
    int altura = 0;
    std::vector<std::uint8_t> rgba;
};

// Reads the current OpenGL framebuffer (call after rendering, before the buffers are swapped).
Imagem ler_framebuffer(int largura, int altura);

// Writes `img` as a PNG; fails with a Portuguese text naming the file.
std::expected<void, std::string> gravar_png(const std::filesystem::path& arquivo, const Imagem& img);

}  // namespace qor::app::ui
