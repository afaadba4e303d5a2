/*
 * Pins the exact text that formatar_numero and formatar_reais give for tables of doubles, with a
 * dash for values that are not finite. Each row is compared as a whole string.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fmt.hpp"

using qor::core::formatar_numero;
using qor::core::formatar_reais;

namespace {
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();
}  // namespace

// Ties go to the even digit: 0.5 and 2.5 at no decimals give 0 and 2, while 1.5 gives 2. Rounding
// may open a new group, 999.996 to 1.000,00. A negative that rounds to zero keeps its sign, but
// -0.0 is written without one.
TEST(FormatarNumero, TextoBrasileiro) {
    const struct {
        double x;
        std::size_t casas;
        const char* texto;
    } casos[] = {
        {1234567.891, 2, "1.234.567,89"},
        {-1234.5, 1, "-1.234,5"},
        {999.996, 2, "1.000,00"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {123, 0, "123"},
        {1000, 0, "1.000"},
        {100000, 3, "100.000,000"},
        {-0.001, 2, "-0,00"},
        {-0.0, 2, "0,00"},
        {0.125, 2, "0,12"},  // exact tie, to even
        {0.1, 20, "0,10000000000000000555"},
        {1e21, 0, "1.000.000.000.000.000.000.000"},
        {nan_, 2, "—"},
        {inf_, 0, "—"},
        {-inf_, 6, "—"},
    };
    for (const auto& c : casos) EXPECT_EQ(formatar_numero(c.x, c.casas), c.texto) << c.texto;
}

TEST(FormatarNumero, MuitasCasas) {
    const auto s = formatar_numero(1.0, 65535);
    EXPECT_EQ(s.size(), 2u + 65535u);
    EXPECT_EQ(s.substr(0, 4), "1,00");
    // The largest double has 309 whole digits, 102 points between them, then a comma and two
    // decimals.
    EXPECT_EQ(formatar_numero(1.7976931348623157e308, 2).size(), 309u + 102u + 3u);
}

// The unit is chosen before rounding, so 999.996 still prints without "mil" and 999999 prints as
// 1.000,0 mil.
TEST(FormatarReais, Faixas) {
    const struct {
        double x;
        const char* texto;
    } casos[] = {
        {999.994, "R$ 999,99"},
        {999.996, "R$ 1.000,00"},
        {1000, "R$ 1,0 mil"},
        {999999, "R$ 1.000,0 mil"},
        {1234567, "R$ 1,23 mi"},
        {-2500000, "R$ -2,50 mi"},
        {-3.2e9, "R$ -3,20 bi"},
        {0, "R$ 0,00"},
        {nan_, "R$ —"},
        {inf_, "R$ — bi"},
        {-inf_, "R$ — bi"},
    };
    for (const auto& c : casos) EXPECT_EQ(formatar_reais(c.x), c.texto) << c.texto;
}
