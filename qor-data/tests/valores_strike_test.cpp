/*
 * Checks two filters by strike: one takes values from parallel arrays within a small tolerance of
 * the target, the other takes positive ivs from referenced rows whose strike equals it exactly.
 */
#include <gtest/gtest.h>

#include <limits>

#include "valores_strike.hpp"

using namespace qor::data;

TEST(ValoresNoStrike, TomaOsValoresDentroDeUmBilionesimo) {
    const struct {
        std::vector<double> valores, strikes;
        double alvo;
        std::vector<double> esperado;
    } casos[] = {
        {{1, 2}, {10, 10 + 1e-10}, 10, {1, 2}},
        {{1, 2}, {10, 10 + 1e-5}, 10, {1}},
        {{1}, {10, 10}, 10, {1}},           // strikes beyond the values are ignored
        {{1, 2, 3}, {9, 10}, 10, {2}},      // values beyond the strikes too
        {{}, {}, 10, {}},
        {{1}, {std::numeric_limits<double>::quiet_NaN()}, 10, {}},
    };
    for (const auto& c : casos) EXPECT_EQ(valores_no_strike(c.valores, c.strikes, c.alvo), c.esperado);
}

TEST(ValoresDoVencimento, IvsPositivasNoStrikeExato) {
    struct Linha {
        double strike, iv;
    };
    // The strike 10 + 1e-10 would pass the tolerant filter but is dropped here; the zero and NaN
    // ivs drop too, so only 0.3 and 0.25 remain, in row order.
    const std::vector<Linha> linhas = {{10, 0.3}, {10, 0}, {10, 0.25}, {10 + 1e-10, 0.4},
                                       {10, std::numeric_limits<double>::quiet_NaN()}, {11, 0.5}};
    std::vector<std::reference_wrapper<const Linha>> refs(linhas.begin(), linhas.end());
    EXPECT_EQ(valores_do_vencimento(refs, 10.0), (std::vector<double>{0.3, 0.25}));
    // NaN compares equal to nothing, so no row can match.
    EXPECT_TRUE(valores_do_vencimento(refs, std::numeric_limits<double>::quiet_NaN()).empty());
    EXPECT_TRUE(valores_do_vencimento(std::vector<std::reference_wrapper<const Linha>>{}, 10.0).empty());
}
