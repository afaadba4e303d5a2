/*
 * Checks how axis marks are chosen: first the rounding of a raw step, then the list of marks for a
 * range, a length in pixels and a spacing. The last test feeds ranges that could make a mark loop
 * run without end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/marcas.hpp"

namespace qor::app::ui {
namespace {

TEST(Marcas, PassoRedondoEUmDoisOuCincoVezesPotenciaDeDez) {
    struct Caso {
        double bruto;
        double passo;
    };
    // The raw step goes up to the next round one, so 0.013 gives 0.02, while 1.0 is round already
    // and stays. Zero, negative and non-finite steps give 0.
    const Caso casos[] = {{0.7, 1.0}, {1.0, 1.0}, {1.2, 2.0}, {3.0, 5.0}, {7.0, 10.0}, {0.013, 0.02},
                          {4200.0, 5000.0}, {0.0, 0.0}, {-3.0, 0.0}, {std::nan(""), 0.0},
                          {std::numeric_limits<double>::infinity(), 0.0}};
    for (const Caso& c : casos) {
        EXPECT_DOUBLE_EQ(passo_redondo(c.bruto), c.passo) << c.bruto;
    }
}

TEST(Marcas, CobremAFaixaComPassoRedondo) {
    // Five gaps of 100 pixels fit in 500, so the step is 20 and the marks are 0, 20 … 100, six
    // with both ends.
    const auto m = marcas_do_eixo(0.0, 100.0, 500.0, 100.0);  // about 5 marks
    ASSERT_EQ(m.size(), 6u);
    EXPECT_DOUBLE_EQ(m.front(), 0.0);
    EXPECT_DOUBLE_EQ(m.back(), 100.0);
    const auto n = marcas_do_eixo(-0.3, 0.3, 600.0, 100.0);
    ASSERT_FALSE(n.empty());
    for (const double v : n) {
        EXPECT_GE(v, -0.3);
        EXPECT_LE(v, 0.3);
    }
    // The mark at zero is exactly zero, not 1e-17 that would print as "-0,00".
    EXPECT_NE(std::find(n.begin(), n.end(), 0.0), n.end());
}

TEST(Marcas, FaixasDegeneradasNaoTravamOQuadro) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Caso {
        double min;
        double max;
        double pixels;
    };
    // Two cases are subtle. The span of -1e308 … 1e308 overflows to infinity. Near 1e30
    // neighbouring doubles are about 1.4e14 apart, so adding a step of some 2e12 would leave the
    // value unchanged.
    const Caso casos[] = {{0.0, 0.0, 500.0},     {1.0, 0.0, 500.0},       {nan, 1.0, 500.0},
                          {0.0, inf, 500.0},     {-inf, inf, 500.0},      {-1e308, 1e308, 500.0},
                          {1e30, 1e30 + 1e15, 500.0}, {0.0, 1e-300, 500.0}, {0.0, 1.0, 1e12},
                          {0.0, 1.0, nan}};
    for (const Caso& c : casos) {
        EXPECT_LE(marcas_do_eixo(c.min, c.max, c.pixels, 1.0).size(), MAXIMO_DE_MARCAS) << c.min << " " << c.max;
    }
    EXPECT_TRUE(marcas_do_eixo(nan, 1.0, 500.0).empty());
    EXPECT_TRUE(marcas_do_eixo(1.0, 1.0, 500.0).empty());
}

}  // namespace
}  // namespace qor::app::ui
