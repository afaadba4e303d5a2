/*
 * Checks the text shown on chart axes and beside the pointer, for intraday, Renko and analysis
 * charts. Each formatter maps a plot coordinate back to a bar, brick or slot and then writes its
 * time or value in Brazilian format. Positions that match nothing give an empty time, while
 * pointer labels still show the value. Times are built by em() and passed in, so the results do
 * not depend on the clock.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "telas/formatadores_do_grafico.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

DataHora em(int a, unsigned m, unsigned d, int h, int min, int s = 0) {
    return local_days{year{a} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

// Bars at 0, 1, 2 on one date and at 3 on the next.
HorasDasBarras barras_de_dois_dias() {
    // The two lists run in parallel: position i on the axis belongs to time i, so they must keep
    // equal lengths.
    return {{0.0, 1.0, 2.0, 3.0},
            {em(2024, 3, 14, 10, 0), em(2024, 3, 14, 10, 5), em(2024, 3, 14, 10, 10), em(2024, 3, 15, 10, 0)}};
}

TEST(FormatadoresDoGrafico, EixoDoIntradiarioMostraDataNaViradaEHoraNoResto) {
    const HorasDasBarras b = barras_de_dois_dias();
    struct Caso {
        double v;
        const char* esperado;
    };
    // A bar that opens a date shows the date, including the very first one; the others show the
    // time. 1.5 is a tie and goes to the earlier bar, hence 10:05. Beyond half a unit outside the
    // ends, as at 3.6 or -0.6, the label is blank.
    const Caso casos[] = {{0.0, "14/03"}, {1.0, "10:05"}, {2.0, "10:10"}, {3.0, "15/03"}, {1.6, "10:10"},
                          {1.5, "10:05"}, {3.6, ""},      {-0.4, "14/03"}, {-0.6, ""}};
    for (const Caso& c : casos) {
        EXPECT_EQ(formatar_hora_do_eixo(b, c.v), c.esperado) << c.v;
    }
    EXPECT_EQ(formatar_hora_do_eixo({}, 0.0), "");
}

TEST(FormatadoresDoGrafico, RotuloDoPonteiroDoIntradiario) {
    const HorasDasBarras b = barras_de_dois_dias();
    // A text already supplied for the point wins over the computed one.
    EXPECT_EQ(formatar_data_hora_do_eixo(b, "strike 30", {1.0, 5.0}), "strike 30");
    // Far to the right of the last bar it still shows the last bar.
    EXPECT_EQ(formatar_data_hora_do_eixo(b, "", {50.0, 1234.567}), "15/03 10:00\n1.234,57");
    // Without bars the time line is empty but the line break stays, so the value keeps its place
    // on the second line.
    EXPECT_EQ(formatar_data_hora_do_eixo({}, "", {0.0, 2.5}), "\n2,50");
}

TEST(FormatadoresDoGrafico, BarraMaisProximaEmpataParaAAnterior) {
    const std::vector<double> x = {0.0, 2.0, 4.0};
    EXPECT_EQ(barra_mais_proxima(x, 1.0), 0u);
    EXPECT_EQ(barra_mais_proxima(x, 1.01), 1u);
    // Positions outside the range clamp to the first or last bar. An empty list or a NaN has no
    // nearest bar and gives no index, which is distinct from index 0.
    EXPECT_EQ(barra_mais_proxima(x, -9.0), 0u);
    EXPECT_EQ(barra_mais_proxima(x, 9.0), 2u);
    EXPECT_FALSE(barra_mais_proxima({}, 1.0));
    EXPECT_FALSE(barra_mais_proxima(x, std::nan("")));
}

TEST(FormatadoresDoGrafico, Renko) {
    const std::vector<DataHora> tijolos = {em(2024, 1, 2, 9, 30, 15), em(2024, 1, 2, 9, 45, 7)};
    EXPECT_EQ(formatar_hora_do_tijolo(tijolos, -0.4), "09:30");
    EXPECT_EQ(formatar_hora_do_tijolo(tijolos, -0.6), "");
    EXPECT_EQ(formatar_hora_do_tijolo(tijolos, 1.2), "09:45");
    EXPECT_EQ(formatar_hora_do_tijolo(tijolos, 1.6), "");
    // 1e300 fits no integer type, and converting it to one is undefined behaviour in C++, so the
    // range has to be checked before any cast to an index.
    EXPECT_EQ(formatar_hora_do_tijolo(tijolos, 1e300), "");
    // Renko labels carry seconds and one decimal. 43210.25 is exactly representable, so this is a
    // true tie, and it goes to the even digit, 2.
    EXPECT_EQ(rotulo_do_ponto_do_renko(tijolos, "", {1.0, 43210.25}), "02/01 09:45:07\n43.210,2");
    EXPECT_EQ(rotulo_do_ponto_do_renko(tijolos, "", {7.0, 1.0}), "\n1,0");
    EXPECT_EQ(rotulo_do_ponto_do_renko(tijolos, "tijolo", {1.0, 1.0}), "tijolo");
}

TEST(FormatadoresDoGrafico, GraficoDeNiveisDaAnalise) {
    MapaDePosicoes m;
    // Slot 0 holds bar 0, slot 1 is empty and slot 2 holds bar 1, so a slot number must be
    // translated before it indexes the bar lists.
    m.posicoes = {0u, std::nullopt, 1u};
    m.horas_das_barras = {em(2024, 5, 6, 10, 0), em(2024, 5, 6, 11, 0)};
    m.rotulos_das_barras = {"barra 0", "barra 1"};
    m.niveis = {{100.0, "alvo"}, {101.0, "stop"}};
    m.tolerancia = 0.5;
    // The reach around a slot is narrower than in the other charts: 0.3 away still shows the time,
    // 0.35 does not.
    EXPECT_EQ(formatar_hora_da_posicao(m, 2.3), "11:00");
    EXPECT_EQ(formatar_hora_da_posicao(m, 2.35), "");
    EXPECT_EQ(formatar_hora_da_posicao(m, 1.0), "");  // empty slot
    EXPECT_EQ(formatar_hora_da_posicao(m, -0.2), "10:00");
    // Two levels at the same distance: the first listed wins.
    EXPECT_EQ(rotulo_do_ponto_da_analise(m, {0.0, 100.5}), "alvo");
    EXPECT_EQ(rotulo_do_ponto_da_analise(m, {0.0, 100.9}), "stop");
    EXPECT_EQ(rotulo_do_ponto_da_analise(m, {2.0, 90.0}), "barra 1");
    // With no level in reach and an empty slot, the label falls back to the bare value.
    EXPECT_EQ(rotulo_do_ponto_da_analise(m, {1.0, 90.0}), "90,00");
    EXPECT_EQ(formatar_valor_do_eixo(-1234.5), "-1.234,50");
    // Millions of a small map: marks 0,005 apart get 3 decimals, never "0,01 0,01 0,01"; large ranges keep 2.
    EXPECT_EQ(casas_das_marcas(0.029, 1000.0, 90.0), 3);   // 11 marks: step 0,005
    // 200 / 90 leaves room for 2 marks, and 0.029 / 2 = 0.0145 goes up to the round step 0.02,
    // which two decimals can show.
    EXPECT_EQ(casas_das_marcas(0.029, 200.0, 90.0), 2);    // 2 marks: step 0,02
    EXPECT_EQ(casas_das_marcas(0.00012, 1000.0, 90.0), 5);  // step 0,00002
    EXPECT_EQ(casas_das_marcas(840.0, 1000.0, 90.0), 2);
    EXPECT_EQ(casas_das_marcas(0.0, 1000.0, 90.0), 2);
    // An empty range gives the usual 2 decimals, and a vanishingly small one stops at 8 instead of
    // growing with the exponent.
    EXPECT_EQ(casas_das_marcas(1e-30, 1000.0, 90.0), 8);
}

}  // namespace
}  // namespace qor::app::telas
