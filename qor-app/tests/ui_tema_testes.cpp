/*
 * Covers the look shared by the screens: zoom limits, the switch between themes, the glyphs and
 * sizes of the fonts, and centred labels. Each test that needs ImGui makes its own windowless
 * context and reads the result from its state or from the ImGui style. The theme tests check the
 * style straight after aplicar_tema, with no frame drawn in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <imgui_internal.h>

#include "gui/imgui_sem_janela.hpp"
#include "ui/fontes.hpp"
#include "ui/tema.hpp"

namespace qor::app::ui {
namespace {

TEST(Tema, EscalaFicaEntreOsLimites) {
    // NaN needs its own answer, since every ordering comparison with it is false and a plain clamp
    // would let it through.
    EXPECT_FLOAT_EQ(limitar_escala(std::nanf("")), 1.0f);
    EXPECT_FLOAT_EQ(limitar_escala(0.5f), 0.8f);
    EXPECT_FLOAT_EQ(limitar_escala(2.5f), 2.0f);
    EXPECT_FLOAT_EQ(limitar_escala(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(limitar_escala(1.3f), 1.3f);
}

TEST(Tema, TrocarOTemaMudaPaletaEEstiloNoQuadroSeguinte) {
    teste::ImguiSemJanela gui;
    aplicar_tema(gui.estado(), true);
    EXPECT_TRUE(gui.estado().tema_escuro);
    const ImU32 fundo_escuro = ImGui::GetColorU32(ImGuiCol_WindowBg);
    // GetColorU32 multiplies by the style's global alpha, so the equality also needs that alpha to
    // be 1.
    EXPECT_EQ(fundo_escuro, para_imgui(cor(true)[30]));
    aplicar_tema(gui.estado(), false);
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_WindowBg), para_imgui(cor(false)[30]));
    EXPECT_EQ(gui.estado().paleta, cor(false));
    // The pressed fill is the accent scaled with its alpha: (11, 92, 176, 255) at 0.45 becomes (5,
    // 41, 79, 115).
    EXPECT_EQ(gui.estado().visuais.controles[static_cast<int>(EstadoDoControle::Pressionado)].fundo,
              escalar(cor(false)[0], 0.45f));
}

TEST(Tema, EstiloEmPontosSegueOZoom) {
    teste::ImguiSemJanela gui;
    // Set before aplicar_tema, which works out the sizes from the zoom of that moment: a spacing
    // of 8 points becomes 8 × 1.5 = 12 pixels.
    gui.estado().escala = 1.5f;
    aplicar_tema(gui.estado(), false);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.x, 12.0f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 12.0f);
    EXPECT_FLOAT_EQ(pt(10.0f), 15.0f);
}

TEST(Fontes, DesenhamAcentosTravessaoESetasDeOrdenacao) {
    // The last argument asks for the full font set; the default one has fewer sizes.
    teste::ImguiSemJanela gui({1280.0f, 800.0f}, false, true);
    ASSERT_TRUE(gui.estado().fontes_carregadas);
    for (const bool negrito : {false, true}) {
        for (const float tamanho : TAMANHOS_DE_TEXTO) {
            const ImFont* f = fonte_mais_proxima(gui.estado().fontes, tamanho, negrito);
            ASSERT_NE(f, nullptr);
            for (const ImWchar c : {ImWchar(u'ã'), ImWchar(u'ç'), ImWchar(u'É'), ImWchar(u'—'), ImWchar(0x23F7),
                                    ImWchar(0x23F6), ImWchar(u'…')}) {
                // The lookup without fallback returns null for a missing glyph. The ordinary one
                // would return the replacement glyph and hide the gap.
                EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << "glifo " << c << " tamanho " << tamanho;
            }
        }
    }
    EXPECT_NE(gui.estado().fontes.mono->FindGlyphNoFallback(u'ã'), nullptr);
}

TEST(Fontes, TamanhoPedidoPegaAFonteMaisProxima) {
    teste::ImguiSemJanela gui({1280.0f, 800.0f}, false, true);
    const Fontes& f = gui.estado().fontes;
    EXPECT_FLOAT_EQ(fonte_mais_proxima(f, 14.0f, false)->FontSize, 14.0f);
    EXPECT_FLOAT_EQ(fonte_mais_proxima(f, 19.8f, true)->FontSize, 20.0f);
    // A size below the smallest font still gets one, here 12, so callers need not check the range.
    EXPECT_FLOAT_EQ(fonte_mais_proxima(f, 3.0f, false)->FontSize, 12.0f);
    // The light set for screen tests falls back to the nearest of 12 and 14.
    teste::ImguiSemJanela leve;
    // Both size and weight give way: a bold 20 is answered with the 14 font, and 12.5 goes to 12,
    // the nearer of the two.
    EXPECT_FLOAT_EQ(fonte_mais_proxima(leve.estado().fontes, 20.0f, true)->FontSize, 14.0f);
    EXPECT_FLOAT_EQ(fonte_mais_proxima(leve.estado().fontes, 12.5f, false)->FontSize, 12.0f);
}

TEST(Tema, RotuloCentradoNaLarguraQueSobra) {
    teste::ImguiSemJanela gui;
    float esquerda = 0.0f;
    float largura = 0.0f;
    ImRect curto;
    ImRect longo;
    // Long enough to be wider than the space available, which is the case where centring would
    // give a negative offset.
    const std::string comprido(400, 'M');
    gui.quadro([&] {
        // Taken before the first label, while the cursor is still at the start of the line that
        // both labels are placed against.
        esquerda = ImGui::GetCursorScreenPos().x;
        largura = ImGui::GetContentRegionAvail().x;
        rotulo_centrado("Sem candles carregados.", 14.0f, false, {0, 0, 0, 255});
        // The item rectangle belongs to the last item submitted, so it is copied before the next
        // label replaces it.
        curto = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        rotulo_centrado(comprido, 14.0f, false, {0, 0, 0, 255});
        longo = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    });
    // Measured at the same size as the label was drawn, as the expected left edge depends on that
    // width.
    const float medida = medir_texto("Sem candles carregados.", 14.0f).x;
    EXPECT_FLOAT_EQ(curto.Min.x, esquerda + (largura - medida) / 2.0f);
    EXPECT_FLOAT_EQ(longo.Min.x, esquerda);  // too wide: from the cursor, never left of it
}

}  // namespace
}  // namespace qor::app::ui
