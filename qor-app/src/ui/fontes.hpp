// Fonts of the window: DejaVu Sans (regular, bold) and DejaVu Sans Mono, with Symbola merged in for the
// symbols DejaVu lacks (the sort arrows " ⏷" and " ⏶"), rasterised once per text size at the current zoom.
#pragma once

#include <array>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

namespace qor::app::ui {

// Every proportional text size the screens use, in points.
inline constexpr std::array<float, 11> TAMANHOS_DE_TEXTO{12.0f, 12.5f, 13.0f, 14.0f, 15.0f, 16.0f, 18.0f, 19.0f,
                                                         20.0f, 22.0f, 26.0f};
inline constexpr float TAMANHO_DO_CORPO = 14.0f;
inline constexpr float TAMANHO_MONO = 13.0f;

struct Fontes {
    std::array<ImFont*, TAMANHOS_DE_TEXTO.size()> regular{};
    std::array<ImFont*, TAMANHOS_DE_TEXTO.size()> negrito{};
    ImFont* mono = nullptr;
    float escala = 1.0f;  // zoom the atlas was rasterised at (pixels per point)
    // What the atlas reads while it builds: the font files, read once and lent to every size made from them
    // (never copied), and the glyph ranges of each. Keep them alive until the atlas is built and its input
    // data cleared (`soltar_entrada`); the window drops them then, and reads the files again on a new zoom.
    std::vector<std::shared_ptr<const std::vector<unsigned char>>> arquivos;
    std::vector<std::shared_ptr<const std::vector<ImWchar>>> faixas;
};

// Which sizes to rasterise: every one, or only the body and small sizes (12 and 14, regular and bold, and the
// monospace), enough for screen tests that check behaviour rather than pixels and much cheaper to build.
enum class ConjuntoDeFontes { Completo, Leve };

// The font files of the window, found where the packages put them; a Portuguese text naming the package
// when one is missing.
struct ArquivosDeFonte {
    std::string sans, negrito, mono, simbolos;
};
std::expected<ArquivosDeFonte, std::string> arquivos_de_fonte();

// Clears `atlas` and loads the sizes at `escala`; builds nothing (the renderer or the test driver builds it).
// Fails, with a Portuguese text, when a font file is missing.
std::expected<Fontes, std::string> carregar_fontes(ImFontAtlas& atlas, float escala,
                                                   ConjuntoDeFontes conjunto = ConjuntoDeFontes::Completo);

// After the atlas was built and its texture handed to the graphics card: drops what only the build needed
// (the fonts' input data, the CPU copy of the pixels, the files in `f`). The fonts stay usable; building the
// atlas again needs `carregar_fontes` first.
void soltar_entrada(ImFontAtlas& atlas, Fontes& f);

// The codepoints of `faixas` (pairs of first and last, ended by 0) that the font in `dados` has no glyph for,
// as ranges in the same form; just the 0 when it has them all.
std::vector<ImWchar> faixas_ausentes(const std::vector<unsigned char>& dados, const ImWchar* faixas);

// The loaded font nearest to `tamanho` points; nullptr when none is loaded.
ImFont* fonte_mais_proxima(const Fontes& f, float tamanho, bool negrito);

}  // namespace qor::app::ui
