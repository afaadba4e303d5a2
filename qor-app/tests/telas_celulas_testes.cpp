/*
 * Checks the small building blocks of table cells: hint texts, the header checkbox and the
 * background of a row. Texts are compared directly. Drawing is checked without a window, by
 * clicking on the cell or by looking for a given colour among what the last frame drew.
 */
#include <gtest/gtest.h>

#include "gui/imgui_sem_janela.hpp"
#include "telas/celulas.hpp"
#include "ui/tabela.hpp"

namespace qor::app::telas {
namespace {

TEST(CelulasDasTabelas, DicaDoCheckboxDoCabecalho) {
    EXPECT_EQ(dica_de_desmarcar(0), "Nenhum ativo marcado.");
    EXPECT_EQ(dica_de_desmarcar(1), "Desmarcar todos (1 marcado)");
    EXPECT_EQ(dica_de_desmarcar(3), "Desmarcar todos (3 marcados)");
}

// The fraction is multiplied by 100 and keeps six places even when they are zeros: 0.0123 gives
// "1,230000%".
TEST(CelulasDasTabelas, DicaDoQorPorVolumeTemSempreSeisCasas) {
    EXPECT_EQ(dica_de_qor_por_volume(0.0123), "1,230000%");
    EXPECT_EQ(dica_de_qor_por_volume(0.0), "0,000000%");
    EXPECT_EQ(dica_de_qor_por_volume(-0.5), "-50,000000%");
}

TEST(CelulasDasTabelas, CheckboxDoCabecalhoSoAgeComAtivoMarcado) {
    teste::ImguiSemJanela gui;
    const ui::Paleta p = ui::cor(false);
    for (const std::size_t marcados : {std::size_t{0}, std::size_t{2}}) {
        bool desmarcar = false;
        ImVec2 centro;
        const auto desenho = [&] {
            celula_de_cabecalho_ativo(marcados, p, desmarcar);
            // Refers to the last item submitted, so it must follow the cell at once. The offset of
            // 5 moves the point inside the box.
            centro = ImGui::GetItemRectMin();
            centro.x += 5.0f;
            centro.y += 5.0f;
        };
        gui.quadro(desenho);
        gui.clicar(centro, desenho);
        EXPECT_EQ(desmarcar, marcados > 0) << marcados;
        // Takes the pointer off the checkbox, so that the next round does not start with it
        // hovered.
        gui.mover({900.0f, 700.0f});
        gui.quadro(desenho);
    }
}

TEST(CelulasDasTabelas, LinhaImparSelecionadaPintaSoASelecao) {
    teste::ImguiSemJanela gui;
    // Three colours found nowhere else in the drawing, so finding one proves which layer was
    // painted.
    const ui::Cor selecao{1, 2, 200, 255};
    const ui::Cor listra{3, 200, 4, 255};
    const ui::Cor separador{200, 5, 6, 255};
    constexpr ui::ColunaDaTabela colunas[] = {{"Ativo", 80.0f}, {"QOR/volume", 80.0f}};
    const auto desenho = [&](bool selecionada) {
        return [&, selecionada] {
            ui::LayoutDaTabela layout;
            layout.altura_da_linha = 34.0f;
            layout.altura = 200.0f;
            if (ui::Tabela t("ranking", colunas, layout); t) {
                t.corpo(2, [&](std::size_t i) {
                    ImGui::TableNextColumn();
                    // Row 1 is both odd and selected: the selection must replace the stripe, not
                    // cover it.
                    moldura_da_celula(34.0f, selecionada && i == 1, selecao, i % 2 == 1, listra, separador);
                    rotulo_de_celula(i == 1, "PETR4");
                    ImGui::TableNextColumn();
                    rotulo_qor_por_volume(true, {9, 9, 9, 255}, 0.0123, {250, 0, 0, 255});
                });
            }
        };
    };
    gui.quadro(desenho(true));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(selecao)));
    EXPECT_FALSE(gui.desenhou_cor(ui::para_imgui(listra)));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(separador)));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui({9, 9, 9, 255})));  // illiquid: muted colour
    // Once the selection is gone, the same row gets its stripe back.
    gui.quadro(desenho(false));
    EXPECT_FALSE(gui.desenhou_cor(ui::para_imgui(selecao)));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(listra)));
}

}  // namespace
}  // namespace qor::app::telas
