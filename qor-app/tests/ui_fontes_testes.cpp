// The window's fonts: Symbola merged only where DejaVu lacks a glyph, every file lent to the atlas without a
// copy per size, and the accents, the dash and the sort arrows all drawn from the built atlas.
#include <gtest/gtest.h>

#include <imgui.h>

#include "ui/fontes.hpp"

namespace qor::app::ui {
namespace {

TEST(Fontes, SimbolaSoNasFaixasQueADejaVuNaoTemESemCopiaPorTamanho) {
    ImFontAtlas atlas;
    auto f = carregar_fontes(atlas, 1.1f);
    ASSERT_TRUE(f) << f.error();
    ASSERT_EQ(f->arquivos.size(), 4u);
    const unsigned char* simbola = f->arquivos[3]->data();
    int mesclas = 0;
    for (const ImFontConfig& c : atlas.ConfigData) {
        // Every size reads the one copy of its file that `Fontes` keeps, and the atlas never frees it.
        bool do_arquivo = false;
        for (const auto& a : f->arquivos) do_arquivo = do_arquivo || c.FontData == a->data();
        EXPECT_TRUE(do_arquivo);
        EXPECT_FALSE(c.FontDataOwnedByAtlas);
        if (!c.MergeMode) continue;
        ++mesclas;
        EXPECT_EQ(c.FontData, simbola);
        // Only what DejaVu lacks: the sort arrows are asked of Symbola, Latin letters and the dash are not.
        bool setas = false;
        bool latim = false;
        for (const ImWchar* p = c.GlyphRanges; p[0] != 0; p += 2) {
            setas = setas || (p[0] <= 0x23F7 && 0x23F6 <= p[1]);
            latim = latim || (p[0] <= 'a' && 'a' <= p[1]) || (p[0] <= 0x2014 && 0x2014 <= p[1]);
        }
        EXPECT_TRUE(setas);
        EXPECT_FALSE(latim);
    }
    EXPECT_GT(mesclas, 0);

    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    for (ImFont* fonte : {f->regular[3], f->negrito[0], f->mono}) {
        ASSERT_NE(fonte, nullptr);
        for (const ImWchar c : {ImWchar{0x00E3}, ImWchar{0x00E7}, ImWchar{0x2014}, ImWchar{0x23F7}, ImWchar{0x23F6}}) {
            EXPECT_NE(fonte->FindGlyphNoFallback(c), nullptr) << std::hex << c;
        }
    }
    // Once built, the input goes and the fonts still answer.
    soltar_entrada(atlas, *f);
    EXPECT_TRUE(atlas.ConfigData.empty());
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_TRUE(f->arquivos.empty());
    EXPECT_NE(f->regular[3]->FindGlyphNoFallback(0x23F7), nullptr);
}

TEST(Fontes, FaixasAusentesJuntaOsVizinhos) {
    ImFontAtlas atlas;
    auto f = carregar_fontes(atlas, 1.0f, ConjuntoDeFontes::Leve);
    ASSERT_TRUE(f) << f.error();
    const ImWchar faixas[] = {0x0041, 0x0043, 0x23F4, 0x23F7, 0};
    const std::vector<ImWchar> r = faixas_ausentes(*f->arquivos[0], faixas);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), 0);
    for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
        EXPECT_GE(r[i], 0x23F4);  // DejaVu has A to C
        EXPECT_LE(r[i + 1], 0x23F7);
    }
}

}  // namespace
}  // namespace qor::app::ui
