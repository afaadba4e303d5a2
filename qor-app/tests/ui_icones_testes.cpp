#include <gtest/gtest.h>

#include "gui/imgui_sem_janela.hpp"
#include "ui/icones.hpp"

namespace qor::app::ui {
namespace {

struct Tracado {
    int vertices = 0;
    ImVec2 min{1e9f, 1e9f};
    ImVec2 max{-1e9f, -1e9f};
};

// Draws one icon in a frame and measures the vertices it added.
Tracado tracar(std::uint8_t icone, ImVec2 a, ImVec2 b) {
    teste::ImguiSemJanela gui;
    Tracado t;
    gui.quadro([&] {
        ImDrawList* pintor = ImGui::GetWindowDrawList();
        const int antes = pintor->VtxBuffer.Size;
        desenhar_icone(pintor, a, b, icone, {255, 0, 0, 255});
        for (int i = antes; i < pintor->VtxBuffer.Size; ++i) {
            const ImVec2 p = pintor->VtxBuffer[i].pos;
            t.min = {std::min(t.min.x, p.x), std::min(t.min.y, p.y)};
            t.max = {std::max(t.max.x, p.x), std::max(t.max.y, p.y)};
            ++t.vertices;
        }
    });
    return t;
}

TEST(Icones, CaixaQuadradaNoMeioDoRetangulo) {
    const CaixaDoIcone larga = caixa_do_icone({0, 0}, {100, 32});
    EXPECT_FLOAT_EQ(larga.u, 2.0f);
    EXPECT_FLOAT_EQ(larga.canto.x, 34.0f);
    EXPECT_FLOAT_EQ(larga.canto.y, 0.0f);
    // Below 1.6 × 1.6 the unit stays 0.1: a 1.6 box centred on the rectangle.
    const CaixaDoIcone minuscula = caixa_do_icone({10, 10}, {10.5f, 11});
    EXPECT_FLOAT_EQ(minuscula.u, 0.1f);
    EXPECT_FLOAT_EQ(minuscula.canto.x, 10.25f - 0.8f);
    EXPECT_FLOAT_EQ(minuscula.canto.y, 10.5f - 0.8f);
}

TEST(Icones, CadaIconePintaSoDentroDaSuaCaixa) {
    // 32 × 32 box at (100, 100) inside a wide rectangle: u = 2, the box spans x 184 … 216.
    for (std::uint8_t i = 0; i < QUANTIDADE_DE_ICONES; ++i) {
        const Tracado t = tracar(i, {100, 100}, {300, 132});
        EXPECT_GT(t.vertices, 0) << "ícone " << int(i);
        // Strokes are at most 2u wide and antialiasing adds a pixel.
        EXPECT_GE(t.min.x, 184.0f - 3.0f) << int(i);
        EXPECT_LE(t.max.x, 216.0f + 3.0f) << int(i);
        EXPECT_GE(t.min.y, 100.0f - 3.0f) << int(i);
        EXPECT_LE(t.max.y, 132.0f + 3.0f) << int(i);
    }
}

TEST(Icones, NumeroForaDaListaNaoPintaNada) {
    EXPECT_EQ(tracar(27, {0, 0}, {16, 16}).vertices, 0);
    EXPECT_EQ(tracar(SEM_ICONE, {0, 0}, {16, 16}).vertices, 0);
}

}  // namespace
}  // namespace qor::app::ui
