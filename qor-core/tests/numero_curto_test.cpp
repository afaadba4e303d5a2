/*
 * Compares exact strings from two writers of doubles. texto_numero writes each finite value tested
 * in positional form, while texto_numero_toml also marks whole numbers with a decimal point and
 * turns to an exponent for some extreme sizes. Another test reads text back with strtod to show
 * that no digit needed was dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "numero_curto.hpp"

using qor::core::texto_numero;

TEST(TextoNumero, FormaCurtaSemExpoente) {
    // The text has just the digits that tell the double from its neighbours: sixteen for 1/3, and
    // a single 5 after the zeros for the smallest subnormal.
    const struct {
        double x;
        const char* texto;
    } casos[] = {
        {0.0, "0"},
        {250.0, "250"},
        {-3.5, "-3.5"},
        {1e-7, "0.0000001"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {1e21, "1000000000000000000000"},
        {123456.789, "123456.789"},
        {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "000000000000000000000000005"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_numero(c.x), c.texto) << c.texto;
}

TEST(TextoNumero, LidoDeVoltaDaOMesmoValor) {
    // Equality is exact here, since a tolerance would hide a lost last digit.
    for (double x : {0.1, 2.0 / 3.0, 1e-300, 1.7976931348623157e308, 123.456e-10, -9.87654321e15}) {
        EXPECT_EQ(std::strtod(texto_numero(x).c_str(), nullptr), x);
    }
}

TEST(TextoNumeroToml, PosicionalComPontoEmInteiros) {
    // The ".0" matters because TOML reads a bare 1 as an integer. Its special values are lower
    // case, so NaN is "nan" here. 1e100 is still written out in full, while 1e156 takes an
    // exponent.
    const struct {
        double x;
        std::string texto;
    } casos[] = {
        {1.0, "1.0"},
        {2.0, "2.0"},
        {0.01, "0.01"},
        {1.100000023841858, "1.100000023841858"},
        {1e21, "1000000000000000000000.0"},
        {1e-7, "0.0000001"},
        {1e100, "1" + std::string(100, '0') + ".0"},
        // Found by fuzzing config.toml: written positionally these could not be read back.
        {1e156, "1e+156"},
        {-1.5e-300, "-1.5e-300"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : casos) EXPECT_EQ(qor::core::texto_numero_toml(c.x), c.texto) << c.texto;
}
