/*
 * Covers reading a number typed by a user and writing one for editing or display. ler_numero
 * accepts a comma or a point as the decimal mark and returns an empty optional for text that is
 * malformed or could mean two values. numero_para_editar must write what ler_numero reads back
 * unchanged, which is why it leaves out thousands points. The last test covers display forms with
 * a variable number of decimals or an explicit sign.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "fmt.hpp"
#include "numero_digitado.hpp"

using qor::core::ler_numero;

TEST(LerNumero, VirgulaOuPontoEOQueSeRecusa) {
    // "0.125" is read but "1.125" is refused, because a lone zero cannot lead a group of
    // thousands. In "1.000,5e1" the grouping is removed first and the exponent then gives 10005.
    // "1e400" is refused rather than returned as infinity. The row with a no-break space splits
    // its literal so that the 7 is not taken as one more hexadecimal digit of the escape.
    const struct {
        const char* texto;
        std::optional<double> esperado;
    } casos[] = {
        {"0,5", 0.5},          {" 0.25 ", 0.25},        {"2", 2.0},           {"-1,5", -1.5},
        {"+3", 3.0},           {",5", 0.5},             {"12,8 %", 12.8},     {"1e1", 10.0},
        {"0.125", 0.125},      {"1,125", 1.125},        {"10000", 10000.0},   {"10000,5", 10000.5},
        {"\xC2\xA0" "7,5", 7.5},
        // The form every screen writes, points between thousands and a comma before the decimals.
        {"1.000,5", 1000.5},   {"2.480,25", 2480.25},   {"-1.234.567,89", -1234567.89}, {"10.000,00 %", 10000.0},
        // A point and three digits could be a thousands separator: refused, never read as a tenth of it.
        {"10.000", std::nullopt}, {"1.125", std::nullopt}, {"2.500.000", std::nullopt},
        {"1,000.50", std::nullopt}, {"1.00,5", std::nullopt}, {"0.500,5", std::nullopt}, {"1.000.0,5", std::nullopt},
        {"meio", std::nullopt}, {"", std::nullopt},      {"inf", std::nullopt},
        {"nan", std::nullopt},  {"--1", std::nullopt},    {"1e400", std::nullopt}, {"0,5 x", std::nullopt},
        {"0,5,1", std::nullopt},
        // Points are thousands separators only before the comma, in groups of three.
        {"1.000,5.5", std::nullopt}, {"2.480,25.9", std::nullopt}, {"1.000,000.5", std::nullopt},
        {"1.000,.5", std::nullopt},  {"1.000,5.", std::nullopt},   {"-1.000,5e.3", std::nullopt},
        {"1.000,50", 1000.5},        {"10.000,00", 10000.0},       {"1.000,5e1", 10005.0},
    };
    for (const auto& c : casos) {
        const auto r = ler_numero(c.texto);
        // Stops at a mismatch, so that inside the next block both optionals are known to hold a
        // value.
        ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.texto;
        if (r) {
            EXPECT_DOUBLE_EQ(*r, *c.esperado) << c.texto;
        }
    }
}

// Where only whole numbers are taken a point and three digits can only group thousands.
TEST(LerNumero, PontosDeMilharSemVirgulaOndeSoCabeInteiro) {
    using qor::core::PontoSemVirgula;
    // With Milhar, "1.000" becomes 1000 where the default refuses it. "1.5" and "0.125" cannot be
    // groupings and stay decimals, and "1.00.000" fails for its group of two.
    const struct {
        const char* texto;
        std::optional<double> esperado;
    } casos[] = {
        {"1.000", 1000.0}, {"10.000", 10000.0}, {"2.500.000", 2500000.0}, {"-1.234", -1234.0},
        {"1.000,5", 1000.5}, {"1.5", 1.5},  {"0.125", 0.125}, {"1.00.000", std::nullopt}, {"1.000,5.5", std::nullopt},
    };
    for (const auto& c : casos) {
        const auto r = ler_numero(c.texto, PontoSemVirgula::Milhar);
        ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.texto;
        if (r) {
            EXPECT_DOUBLE_EQ(*r, *c.esperado) << c.texto;
        }
    }
}

TEST(NumeroParaEditar, VirgulaSemMilharESemZerosAMais) {
    EXPECT_EQ(qor::core::numero_para_editar(10000.0, 2), "10000");
    EXPECT_EQ(qor::core::numero_para_editar(0.5, 3), "0,5");
    EXPECT_EQ(qor::core::numero_para_editar(-2.25, 2), "-2,25");
    EXPECT_EQ(qor::core::numero_para_editar(1234567.891, 2), "1234567,89");
    // A negative that rounds to zero loses its sign, so the field never offers "-0".
    EXPECT_EQ(qor::core::numero_para_editar(-0.0001, 2), "0");
    // What the field offers reads back to the same number.
    for (double x : {0.02, 0.69, 12.8, 10000.0, 3.0}) EXPECT_EQ(ler_numero(qor::core::numero_para_editar(x, 3)), x);
}

TEST(FormatarNumero, EnxutoEComSinal) {
    using qor::core::formatar_com_sinal;
    using qor::core::formatar_numero_enxuto;
    // The two counts are the least and the most decimals: 0.25 with 2 and 3 stops at 0,25, while
    // 0.125 uses the third place.
    EXPECT_EQ(formatar_numero_enxuto(13.333333333333334, 0, 1), "13,3");
    EXPECT_EQ(formatar_numero_enxuto(15.0, 0, 1), "15");
    EXPECT_EQ(formatar_numero_enxuto(0.25, 2, 3), "0,25");
    EXPECT_EQ(formatar_numero_enxuto(0.125, 2, 3), "0,125");
    EXPECT_EQ(formatar_numero_enxuto(10000.0, 2, 2), "10.000,00");
    EXPECT_EQ(formatar_numero_enxuto(-0.0001, 3, 3), "0,000");
    EXPECT_EQ(formatar_numero_enxuto(-0.25, 3, 3), "-0,250");
    EXPECT_EQ(formatar_com_sinal(11.37, 2), "+11,37");
    EXPECT_EQ(formatar_com_sinal(-1234.5, 2), "-1.234,50");
    // The sign follows the rounded value, so what rounds to zero gets neither plus nor minus.
    EXPECT_EQ(formatar_com_sinal(-0.0001, 2), "0,00");
    EXPECT_EQ(formatar_com_sinal(0.0, 2), "0,00");
    EXPECT_EQ(formatar_com_sinal(std::numeric_limits<double>::quiet_NaN(), 2), "—");
}
