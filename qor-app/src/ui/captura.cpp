/*
 * Copies the drawn OpenGL frame into memory as opaque, top-down RGBA and writes such images to
 * PNG. `ler_framebuffer` answers an unusable size with an empty image, which `gravar_png` then
 * refuses with an error, so a caller may chain the two and check only the second.
 */
#include "ui/captura.hpp"

#include <cstring>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <stb_image_write.h>

namespace qor::app::ui {

Imagem ler_framebuffer(int largura, int altura) {
    Imagem img;
    if (largura <= 0 || altura <= 0) {
        return img;
    }
    img.largura = largura;
    img.altura = altura;
    const std::size_t linha = static_cast<std::size_t>(largura) * 4;
    img.rgba.resize(linha * static_cast<std::size_t>(altura));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, largura, altura, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // The window is opaque whatever alpha blending left in the framebuffer.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) {
        img.rgba[i] = 255;
    }
    // OpenGL gives the bottom row first.
    std::vector<std::uint8_t> troca(linha);
    // Swaps rows in pairs from the outside in; with 5 rows, 0 trades with 4 and 1 with 3, and the
    // middle row 2 stays.
    for (int y = 0; y < altura / 2; ++y) {
        std::uint8_t* a = img.rgba.data() + static_cast<std::size_t>(y) * linha;
        std::uint8_t* b = img.rgba.data() + static_cast<std::size_t>(altura - 1 - y) * linha;
        std::memcpy(troca.data(), a, linha);
        std::memcpy(a, b, linha);
        std::memcpy(b, troca.data(), linha);
    }
    return img;
}

std::expected<void, std::string> gravar_png(const std::filesystem::path& arquivo, const Imagem& img) {
    const std::size_t esperado = static_cast<std::size_t>(img.largura) * static_cast<std::size_t>(img.altura) * 4;
    // stb reads height × stride bytes without knowing the buffer's size, so a shorter buffer must
    // stop here.
    if (img.largura <= 0 || img.altura <= 0 || img.rgba.size() != esperado) {
        return std::unexpected("imagem vazia ou malformada para " + arquivo.string());
    }
    if (stbi_write_png(arquivo.c_str(), img.largura, img.altura, 4, img.rgba.data(), img.largura * 4) == 0) {
        return std::unexpected("não consegui gravar " + arquivo.string());
    }
    return {};
}

}  // namespace qor::app::ui
