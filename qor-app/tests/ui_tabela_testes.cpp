/*
 * Checks that a long table draws only the rows in view, at a fixed height, and that its header
 * marks the sorted column. The fixture's closure builds the table and records the index and top of
 * each row the body callback is asked for, so the tests count callbacks instead of looking at
 * pixels. A separate test covers a table with no columns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gui/imgui_sem_janela.hpp"
#include "ui/tabela.hpp"

namespace qor::app::ui {
namespace {

constexpr ColunaDaTabela COLUNAS[] = {{"Ativo", 80.0f}, {"Preço", 90.0f}, {"Observação", 0.0f}};

class TabelaGrande : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{800.0f, 600.0f}};
    std::vector<std::size_t> desenhadas;
    std::vector<float> topos;
    std::vector<std::string> titulos;

    // The row count is copied into the closure, while the results go to the fixture through this.
    std::function<void()> desenho(std::size_t linhas) {
        return [this, linhas] {
            // Cleared on each frame so the two lists describe the last one only. titulos is not
            // cleared and grows by one set of headers per frame.
            desenhadas.clear();
            topos.clear();
            LayoutDaTabela layout;
            layout.altura_da_linha = 22.0f;
            layout.altura_do_cabecalho = 30.0f;
            layout.altura = 400.0f;
            Tabela t("tabela_grande", COLUNAS, layout);
            if (!t) {
                return;
            }
            t.cabecalho([&](std::size_t coluna) {
                titulos.push_back(titulo_com_seta(COLUNAS[coluna].titulo, coluna == 1, false));
                ImGui::TextUnformatted(titulos.back().c_str());
            });
            t.corpo(linhas, [&](std::size_t i) {
                ImGui::TableNextColumn();
                // Read after entering the first column, when the cursor stands at the top of this
                // row's cell.
                topos.push_back(ImGui::GetCursorScreenPos().y);
                desenhadas.push_back(i);
                ImGui::Text("L%zu", i);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted("12,50");
                ImGui::TableNextColumn();
                ImGui::TextUnformatted("—");
            });
        };
    }
};

TEST_F(TabelaGrande, CincoMilLinhasCustamSoAsVisiveis) {
    gui.quadro(desenho(5000));
    gui.quadro(desenho(5000));
    ASSERT_FALSE(desenhadas.empty());
    // 400 points of table less a 30-point header hold about 17 rows of 22.
    EXPECT_LE(desenhadas.size(), 20u);
    EXPECT_EQ(desenhadas.front(), 0u);
    // Fixed height: every row starts 22 points below the one before.
    for (std::size_t i = 1; i < topos.size(); ++i) {
        EXPECT_FLOAT_EQ(topos[i] - topos[i - 1], 22.0f) << i;
    }
}

TEST_F(TabelaGrande, RolarMostraLinhasMaisAbaixoSemDesenharAsOutras) {
    gui.quadro(desenho(5000));
    // The wheel acts on what is under the pointer, so a frame is drawn with the pointer over the
    // table before any scrolling.
    gui.mover({200.0f, 200.0f});
    gui.quadro(desenho(5000));
    for (int i = 0; i < 20; ++i) {
        // Negative turns scroll down; the loop adds up to 100 notches.
        gui.rolar(-5.0f);
        gui.quadro(desenho(5000));
    }
    gui.quadro(desenho(5000));
    ASSERT_FALSE(desenhadas.empty());
    EXPECT_GT(desenhadas.front(), 50u);
    // One more than in the unscrolled test, since a row can now be cut at the top as well as at
    // the bottom.
    EXPECT_LE(desenhadas.size(), 21u);
}

TEST_F(TabelaGrande, CabecalhoLevaASetaSoNaColunaDeOrdem) {
    // A single frame, so the first three titles are exactly one set of headers.
    gui.quadro(desenho(3));
    ASSERT_GE(titulos.size(), 3u);
    EXPECT_EQ(titulos[0], "Ativo");
    EXPECT_EQ(titulos[1], "Preço ⏷");
    EXPECT_EQ(titulos[2], "Observação");
    // The last argument picks the arrow: true gives ⏶, false gives ⏷ as in the header above.
    EXPECT_EQ(titulo_com_seta("Volume (R$)", true, true), "Volume (R$) ⏶");
    EXPECT_EQ(desenhadas.size(), 3u);
}

TEST(TabelaVazia, SemColunasNaoAbre) {
    teste::ImguiSemJanela gui;
    // Starts true so that the final check proves the table reported itself closed.
    bool abriu = true;
    gui.quadro([&] {
        Tabela t("nada", std::span<const ColunaDaTabela>{});
        abriu = static_cast<bool>(t);
        // Called although the table did not open: it must return without asking for a row.
        t.corpo(10, [](std::size_t) { FAIL() << "sem colunas nada é desenhado"; });
    });
    EXPECT_FALSE(abriu);
}

}  // namespace
}  // namespace qor::app::ui
