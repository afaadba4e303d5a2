/*
 * Checks the pieces that the charts are made of: grid steps, time marks, strike bars, the profile
 * with its flip line and the balloon of the intraday candles. Most of them are plain functions
 * compared by value. The last two tests draw a real plot without a window, place the pointer at a
 * point computed from the axis limits, and read which item the plot reports there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/imgui_sem_janela.hpp"
#include "telas/desenho_do_grafico.hpp"
#include "telas/grafico_intradiario.hpp"
#include "ui/marcas.hpp"

namespace qor::app::telas {
namespace {

TEST(DesenhoDoGrafico, PassoDaGradeDePrecos) {
    struct Caso {
        double span;
        double altura;
        double passo;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The step is rounded up to 1, 2, 5 or 10: at a height of 700, a span of 12 gives 2 and one of
    // 40 gives 5. A zero span or height, infinity and NaN all fall back to a step of 1 instead of
    // spoiling the grid.
    const Caso casos[] = {{10.0, 700.0, 1.0}, {12.0, 700.0, 2.0}, {40.0, 700.0, 5.0}, {70.0, 700.0, 10.0},
                          {0.0, 700.0, 1.0},  {10.0, 0.0, 1.0},   {inf, 700.0, 1.0},  {std::nan(""), 700.0, 1.0}};
    for (const Caso& c : casos) {
        const auto linhas = grade_do_eixo_x(0.0, 100.0, passo_base_da_grade_de_precos(c.span, c.altura));
        ASSERT_FALSE(linhas.empty()) << c.span << " " << c.altura;
        EXPECT_DOUBLE_EQ(linhas.front().passo, c.passo) << c.span << " " << c.altura;
    }
}

TEST(DesenhoDoGrafico, LinhasDaGradeSempreTerminam) {
    std::vector<double> l;
    // The first line is the first whole step at or above 10.5, which is 11, and the line on the
    // upper edge, 14, is included.
    for (const MarcaDaGrade& m : grade_do_eixo_x(10.5, 14.0, 0.1)) l.push_back(m.valor);  // step 1
    EXPECT_EQ(l, (std::vector<double>{11.0, 12.0, 13.0, 14.0}));
    // A step far too small for the range would loop forever; it stops at the cap.
    EXPECT_LE(grade_do_eixo_x(0.0, 1e9, 1e-10).size(), ui::MAXIMO_DE_MARCAS);
    // Near 1e20 neighbouring doubles are 16384 apart, so adding a small step changes nothing and a
    // loop would never advance. The answer is no lines at all.
    EXPECT_TRUE(grade_do_eixo_x(1e20, 1e20 + 1e5, 1e-3).empty());
    EXPECT_TRUE(grade_do_eixo_x(0.0, std::numeric_limits<double>::infinity(), 1.0).empty());
}

TEST(DesenhoDoGrafico, MarcasDeHoraSomemComJanelaLarga) {
    const std::vector<MarcaDoGrafico> marcas = {{0.0, true}, {12.0, false}, {84.0, true}, {96.0, false}, {500.0, true}};
    const double w = 87.0;  // 420 minutes of 5-minute bars, plus 3
    // The mark at 500 is out of range. Marks flagged true are drawn stronger, 0.16 against 0.07.
    auto perto = marcas_visiveis(marcas, 0.0, 100.0, w);
    ASSERT_EQ(perto.size(), 4u);
    EXPECT_FLOAT_EQ(perto[0].second, 0.16f);
    EXPECT_FLOAT_EQ(perto[1].second, 0.07f);
    // The range is now 218.5 bars, just over two and a half windows. The weaker marks at 12 and 96
    // disappear and only the strong ones remain.
    auto longe = marcas_visiveis(marcas, 0.0, 2.5 * w + 1.0, w);
    ASSERT_EQ(longe.size(), 2u);
    EXPECT_DOUBLE_EQ(longe[0].first, 0.0);
    EXPECT_DOUBLE_EQ(longe[1].first, 84.0);
}

core::LinhaStrike linha(double strike, double call, double put) {
    core::LinhaStrike l{};
    l.strike = strike;
    l.qor_call = call;
    l.qor_put = put;
    l.qor_total = call + put;
    l.oi_call = 1500.0;
    // The half contract shows the difference in format: "250" with R$ and "250,50" with US$.
    l.oi_put = 250.5;
    return l;
}

TEST(DesenhoDoGrafico, BarrasDeQorCorIntensidadeETexto) {
    const ui::Paleta p = ui::cor(true);
    const std::vector<core::LinhaStrike> linhas = {linha(10.0, 2e6, -2e6), linha(11.0, 1e6, -4e6), linha(12.0, 0.0, 0.0),
                                                   linha(50.0, 9e9, 0.0)};
    // The strike at 50 is far larger than the others. If it counted towards the maximum, the
    // visible bars would all fade to almost a quarter.
    const auto barras = barras_de_qor(linhas, 9.0, 13.0, p, "R$");
    ASSERT_EQ(barras.size(), 3u);  // the strike outside the range neither draws nor counts
    EXPECT_EQ(barras[0].cor, ui::escalar(p[0], 0.625f));  // a tie goes to the call side; 2/4 × 0.75 + 0.25
    EXPECT_EQ(barras[1].cor, p[24]);                      // the largest at full intensity
    EXPECT_EQ(barras[2].cor, ui::escalar(p[0], 0.25f));   // no exposure: a quarter
    EXPECT_EQ(barras[0].nome,
              "strike 10,00\ncall R$ 2,00 mi   put R$ -2,00 mi\nlíquido R$ 0,00\n1.500 calls · 250 puts em aberto");
    const auto em_dolar = barras_de_qor(linhas, 9.0, 10.5, p, "US$");
    ASSERT_EQ(em_dolar.size(), 1u);
    EXPECT_NE(em_dolar[0].nome.find("1.500,00 calls · 250,50 puts em aberto"), std::string::npos);
}

TEST(DesenhoDoGrafico, PerfilSemViradaNaoDesenhaFlip) {
    teste::ImguiSemJanela gui;
    const std::vector<std::pair<double, double>> perfil = {{8.0, -3.0}, {10.0, 0.0}, {12.0, 4.0}};
    std::string sob_o_ponteiro;
    const auto desenho = [&](std::optional<double> virada) {
        return [&, virada] {
            ui::OpcoesDoGrafico o;
            o.tamanho = {400.0f, 300.0f};
            o.iniciais = {8.0, 12.0, -5.0, 5.0};
            ui::Grafico g("perfil", o);
            desenhar_perfil_de_qor(g, perfil, 10.5, virada, {0, 0, 255, 255}, {255, 200, 0, 255}, {9, 9, 9, 255});
            sob_o_ponteiro = g.item_sob_o_ponteiro();
        };
    };
    // The pointer over x = 11 (a quarter of the way from the right), y = -4.
    const ImVec2 alvo{12.0f + 4.0f + 392.0f * 0.75f, 12.0f + 4.0f + 292.0f * 0.9f};
    // The plot body is 392 by 292, which is 400 by 300 less 4 on each side. Three quarters of 8 …
    // 12 is x = 11, and 0.9 of the way down from 5 to -5 is y = -4. The curve is at 2 there, so
    // only the flip line can be under the pointer.
    gui.mover(alvo);
    gui.quadro(desenho(std::nullopt));
    gui.quadro(desenho(std::nullopt));
    EXPECT_EQ(sob_o_ponteiro, "");
    gui.quadro(desenho(11.0));
    EXPECT_EQ(sob_o_ponteiro, "flip");
}

TEST(DesenhoDoGrafico, IntradiarioPoeOTextoDaVelaNoBalao) {
    teste::ImguiSemJanela gui;
    std::vector<ui::CaixaDoGrafico> velas;
    for (int i = 0; i < 10; ++i) {
        velas.push_back({static_cast<double>(i), 9.0, 9.5, std::nan(""), 10.5, 11.0, 0.8, {}, {}, "vela " + std::to_string(i)});
    }
    // Starts with an old text to prove that the drawing clears it.
    std::optional<std::string> balao = std::string("antigo");
    EntradaIntradiario e;
    e.velas = velas;
    e.y_min = 5.0;
    e.y_max = 15.0;
    e.janela_padrao = 87.0;
    std::string item;
    const auto desenho = [&] {
        ui::OpcoesDoGrafico o;
        o.tamanho = {400.0f, 300.0f};
        // The vertical limits given here, 0 to 1, differ on purpose from the 5 to 15 of the input.
        // The pointer below meets candle 5 only if the input's limits win.
        o.iniciais = {-0.5, 9.5, 0.0, 1.0};
        o.grade = false;
        ui::Grafico g("intraday", o);
        desenhar_grafico_intradiario(g, e, ui::cor(false), balao);
        item = g.item_sob_o_ponteiro();
    };
    gui.mover({1000.0f, 700.0f});
    gui.quadro(desenho);
    EXPECT_FALSE(balao);  // the pointer is away: the slot is emptied
    // Candle 5 sits at x = 5: (5 + 0.5) / 10 of the body's width; y = 10 is the middle of 5 … 15.
    gui.mover({16.0f + 392.0f * 0.55f, 16.0f + 292.0f * 0.5f});
    gui.quadro(desenho);
    ASSERT_TRUE(balao);
    EXPECT_EQ(*balao, "vela 5");
    EXPECT_EQ(item, "");  // the candles carry no name of their own in the plot
}

}  // namespace
}  // namespace qor::app::telas
