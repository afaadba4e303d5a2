/*
 * Checks the figures computed from candles (volatility, change, largest bar, place in the 7-day
 * range) against values worked out here on synthetic bars. The helpers turn a list of closes into
 * bars and supply a zigzag series, and windows are counted in bars from the interval in minutes.
 * Many cases sit right at the edge where a figure appears or stays empty.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "estatisticas_candles.hpp"

using namespace qor::data;

namespace {

// Bars whose closes follow `fechamentos`; open = previous close, high/low 1 % around.
std::vector<Candle> barras(const std::vector<double>& fechamentos) {
    // The first bar has no previous close, so it opens at its own; an empty list gives no bars.
    std::vector<Candle> v;
    double antes = fechamentos.empty() ? 0 : fechamentos.front();
    for (double f : fechamentos) {
        Candle c;
        c.abertura = antes;
        c.fechamento = f;
        c.maxima = std::max(antes, f) * 1.01;
        c.minima = std::min(antes, f) * 0.99;
        v.push_back(c);
        antes = f;
    }
    return v;
}

// Alternating up and down moves of ±1 %: a known sample deviation.
std::vector<double> serra(std::size_t n, double inicio = 100.0) {
    // Odd steps go up and even ones come back, so serra(3) is 100, 101, 100 up to rounding. The n
    // closes give n - 1 returns.
    std::vector<double> f{inicio};
    for (std::size_t i = 1; i < n; ++i) f.push_back(f.back() * (i % 2 ? 1.01 : 1.0 / 1.01));
    return f;
}

// Divides by n - 1, so it needs at least two returns.
double desvio_amostral(const std::vector<double>& r) {
    double m = 0;
    for (double x : r) m += x;
    m /= static_cast<double>(r.size());
    double s = 0;
    for (double x : r) s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(r.size() - 1));
}

}  // namespace

TEST(EstatisticasCandles, PoucasBarrasOuIntervaloZeroNaoDaoNada) {
    // Twenty bars are one too few; 21, which give 20 returns, are the fewest that yield a result.
    EXPECT_FALSE(estatisticas_candles(barras(serra(20)), 15).has_value());
    EXPECT_FALSE(estatisticas_candles(barras(serra(500)), 0).has_value());

    const auto e = estatisticas_candles(barras(serra(21)), 1);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->candles, 21u);
    EXPECT_EQ(e->intervalo, 1u);
    EstatisticasCandles vazio;
    vazio.candles = 21;
    vazio.intervalo = 1;
    EXPECT_EQ(*e, vazio);  // D = 1440 bars needed for every figure
}

TEST(EstatisticasCandles, BarrasDiariasSoTemVolatilidadeDe30Dias) {
    // m = 1440: D = 1, W = 7, M = 30; windows under 20 returns are never computed.
    auto f = serra(31);
    const auto e = estatisticas_candles(barras(f), 1440);
    ASSERT_TRUE(e.has_value());
    EXPECT_FALSE(e->vol_24h.has_value());
    EXPECT_FALSE(e->vol_7d.has_value());
    ASSERT_TRUE(e->vol_30d.has_value());
    const auto r = retornos_log(barras(f));
    EXPECT_NEAR(*e->vol_30d, desvio_amostral(r) * std::sqrt(365.0), 1e-12);
    // 24-hour change against the close of the last bar itself
    EXPECT_DOUBLE_EQ(*e->variacao_24h, 0.0);
    // The window counts bars, the last one included: with 31 closes, the change runs from index 24
    // to index 30.
    EXPECT_NEAR(*e->variacao_7d, f.back() / f[f.size() - 7] - 1, 1e-15);

    // Thirty bars give only 29 returns, one short of the 30-day window.
    EXPECT_FALSE(estatisticas_candles(barras(serra(30)), 1440)->vol_30d.has_value());
    // more than a day per bar: no 24-hour figure at all
    EXPECT_FALSE(estatisticas_candles(barras(serra(40)), 2000)->maior_barra_24h.has_value());
}

TEST(EstatisticasCandles, BarrasDe15MinutosComJanelasConferidas) {
    // D = 96, W = 672, M = 2880, F = √(525 600 / 15)
    auto f = serra(700);
    auto c = barras(f);
    c[600].maxima = c[600].abertura * 1.2;  // larger, but before the last day (bars 604 … 699)
    c[690].maxima = c[690].abertura * 1.05;
    const auto e = estatisticas_candles(c, 15);
    ASSERT_TRUE(e.has_value());
    const auto r = retornos_log(c);
    // The 700 bars give 699 returns: enough for the windows of 96 and 672, too few for 2880.
    const std::vector<double> ultimos(r.end() - 96, r.end());
    EXPECT_NEAR(*e->vol_24h, desvio_amostral(ultimos) * std::sqrt(525600.0 / 15), 1e-12);
    const std::vector<double> semana(r.end() - 672, r.end());
    EXPECT_NEAR(*e->vol_7d, desvio_amostral(semana) * std::sqrt(525600.0 / 15), 1e-12);
    EXPECT_FALSE(e->vol_30d.has_value());
    EXPECT_NEAR(*e->maior_barra_24h, (c[690].maxima - c[690].minima) / c[690].abertura, 1e-15);
    EXPECT_NEAR(*e->variacao_24h, f.back() / f[700 - 96] - 1, 1e-15);
    ASSERT_TRUE(e->posicao_7d.has_value());
    EXPECT_GE(*e->posicao_7d, 0.0);
    EXPECT_LE(*e->posicao_7d, 1.0);
}

TEST(EstatisticasCandles, PosicaoNaFaixaDe7Dias) {
    // daily bars: W = 7
    auto base = barras(serra(25));
    auto com_ultimo = [&](double alta, double baixa, double ultimo) {
        auto c = base;
        // Flattens the last seven bars to 100, so the two changed below set the range alone. With
        // 90 to 110, a close of 95 gives (95 - 90) / 20 = 0.25.
        for (std::size_t i = c.size() - 7; i < c.size(); ++i) c[i].maxima = c[i].minima = 100;
        c[c.size() - 3].maxima = alta;
        c[c.size() - 4].minima = baixa;
        c.back().fechamento = ultimo;
        return estatisticas_candles(c, 1440)->posicao_7d;
    };
    EXPECT_EQ(com_ultimo(110, 90, 90), 0.0);
    EXPECT_EQ(com_ultimo(110, 90, 110), 1.0);
    EXPECT_EQ(com_ultimo(110, 90, 95), 0.25);
    EXPECT_EQ(com_ultimo(110, 90, 130), 1.0);  // limited to the range
    // High and low are equal, so the range has no width to divide by and the position stays empty.
    EXPECT_FALSE(com_ultimo(100, 100, 100).has_value());
}

TEST(RetornosLog, FechamentoZeroTiraOsDoisRetornosEmVolta) {
    // The returns 110 to 0 and 0 to 121 are dropped, and the gap is not bridged: a return from 110
    // to 121 would make a third value. What remains is 100 to 110 and 121 to 133.1, both log 1.1.
    const auto r = retornos_log(barras({100, 110, 0, 121, 133.1}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0], std::log(1.1), 1e-15);
    EXPECT_NEAR(r[1], std::log(1.1), 1e-15);
    EXPECT_TRUE(retornos_log({}).empty());
}
