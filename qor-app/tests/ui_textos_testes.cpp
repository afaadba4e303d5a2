/*
 * Pins the exact Portuguese text, with decimal comma and thousands dot, that the formatters return
 * for percentages and money. Whole strings are compared, so a change in rounding, spacing or scale
 * suffix shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/textos.hpp"

namespace qor::app::ui {
namespace {

TEST(Textos, PercentualComSinalEscolheAsCasasPeloTamanho) {
    struct Caso {
        double fracao;
        const char* esperado;
    };
    // Decimals grow as the fraction shrinks: 0.001 gives 0,10%, 0.0005 gives 0,050% and 0.00005
    // gives 0,0050%. A nonzero value too small for that becomes a bound that keeps its sign.
    const Caso casos[] = {
        {0.0, "0,00%"},           {0.000001, "<0,001%"}, {-0.000001, "-<0,001%"}, {0.1234, "12,34%"},
        {0.001, "0,10%"},         {0.0005, "0,050%"},    {0.00005, "0,0050%"},    {-0.015, "-1,50%"},
        {std::nan(""), "—%"},     {12.5, "1.250,00%"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(percentual_com_sinal(c.fracao), c.esperado) << c.fracao;
    }
}

TEST(Textos, TextoDePercentual) {
    EXPECT_EQ(texto_de_percentual(std::nullopt), "—");
    EXPECT_EQ(texto_de_percentual(0.5), "50,00%");
    EXPECT_EQ(texto_de_percentual(-0.01234), "-1,23%");
}

TEST(Textos, DinheiroSemSimboloTiraSoOPrefixoDeReais) {
    EXPECT_EQ(dinheiro_sem_simbolo(1500000.0), "1,50 mi");
    EXPECT_EQ(dinheiro_sem_simbolo(12.0), "12,00");
    EXPECT_EQ(dinheiro_sem_simbolo(-2500.0), "-2,5 mil");
}

TEST(Textos, RotuloDeDinheiroTrocaAMoeda) {
    EXPECT_EQ(rotulo_de_dinheiro("US$", 2500000000.0), "US$ 2,50 bi");
    // The separating space stays even when the currency is empty.
    EXPECT_EQ(rotulo_de_dinheiro("", 10.0), " 10,00");
    EXPECT_EQ(rotulo_de_dinheiro("US$", -4500.0), "US$ -4,5 mil");
}

}  // namespace
}  // namespace qor::app::ui
