#include <gtest/gtest.h>

#include "plano/acompanhamento.hpp"

using namespace qor::data;
using namespace std::chrono;

namespace {

constexpr year_month_day dia{2025y, March, 5d};
constexpr year_month_day seguinte{2025y, March, 6d};

// 15-minute bars of one day from 10:00, each given as open, high, low, close.
std::vector<Candle> barras(year_month_day d, std::initializer_list<std::array<double, 4>> ohlc, minutes desde = 10h) {
    std::vector<Candle> r;
    minutes h = desde;
    for (const auto& b : ohlc) {
        Candle c;
        c.abertura = b[0];
        c.maxima = b[1];
        c.minima = b[2];
        c.fechamento = b[3];
        c.hora = local_seconds{local_days{d} + h};
        r.push_back(c);
        h += 15min;
    }
    return r;
}

DataHoraPlano as(year_month_day d, nanoseconds h) { return local_days{d} + h; }

TEST(AvaliarToque, ToqueRompimentoEReacoes) {
    // From below: closes 49, touch at 50 in bar 2, then exactly 50, then 50.01.
    const auto b = barras(dia, {{48, 49.5, 47.5, 49}, {49, 50, 48.8, 49.5}, {49.5, 50.5, 49.2, 50}, {50, 50.2, 49.9, 50.01}});
    auto t = avaliar_toque(50, 48, b);
    EXPECT_TRUE(t.tocado);
    EXPECT_EQ(t.hora, as(dia, 10h + 15min));
    EXPECT_TRUE(t.rompeu);
    EXPECT_DOUBLE_EQ(*t.reacao_30, 50.01 / 50 - 1);  // the bar starting 30 minutes after the touch
    EXPECT_DOUBLE_EQ(*t.reacao_60, 50.01 / 50 - 1);  // the last bar within 60 minutes is the same one
    EXPECT_FALSE(t.abriu_alem);

    // A close exactly at the level breaks nothing.
    auto igual = avaliar_toque(50, 48, barras(dia, {{49, 50, 48, 49}, {49, 50.5, 49, 50}}));
    EXPECT_TRUE(igual.tocado);
    EXPECT_FALSE(igual.rompeu);

    // A high a cent below does not touch; the low exactly at the level does.
    EXPECT_FALSE(avaliar_toque(50, 48, barras(dia, {{49, 49.99, 48, 49}})).tocado);
    EXPECT_TRUE(avaliar_toque(50, 52, barras(dia, {{51, 52, 50, 51}})).tocado);

    // Touch in the last bar: no reactions; in the one before it: both from the last.
    auto ultima = avaliar_toque(50, 48, barras(dia, {{48, 49, 47, 48}, {48, 50, 47, 49}}));
    EXPECT_FALSE(ultima.reacao_30);
    EXPECT_FALSE(ultima.reacao_60);
    auto penultima = avaliar_toque(50, 48, barras(dia, {{48, 50, 47, 48}, {48, 49, 47, 49}}));
    EXPECT_DOUBLE_EQ(*penultima.reacao_30, 49.0 / 50 - 1);
    EXPECT_DOUBLE_EQ(*penultima.reacao_60, 49.0 / 50 - 1);

    EXPECT_EQ(avaliar_toque(50, 48, {}), Tocado{});
}

TEST(AvaliarToque, SessaoQueAbriuAlemDoNivel) {
    // Level 50 above the analysis's spot 48; the next session opens at 51 and comes down to it.
    auto t = avaliar_toque(50, 48, barras(seguinte, {{51, 51.5, 49.5, 49.8}}));
    EXPECT_TRUE(t.abriu_alem);
    EXPECT_TRUE(t.tocado);
    EXPECT_TRUE(t.rompeu);  // approach from above (the open), closed below
    EXPECT_FALSE(avaliar_toque(50, 50, barras(seguinte, {{51, 52, 50.5, 51}})).abriu_alem);
}

TEST(ConferirPontos, SoContamAsBarrasDepoisDaAnalise) {
    MapaCandles mapa{{dia, barras(dia, {{49, 50.5, 48, 49}, {49, 49.5, 48, 49}, {49, 49.5, 48.5, 49}}, 11h)}};
    const std::vector<ItemPonto> pontos{{50, dia}, {50, seguinte}};
    // Made at 11:07: the 11:00 bar, which touched 50, does not count.
    auto r = conferir_pontos(pontos, mapa, as(dia, 11h + 7min), 48);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].tocado);
    EXPECT_EQ(r[1], Tocado{});  // a session without bars: nothing touched
    // Made the day before: every bar counts.
    EXPECT_TRUE(conferir_pontos(pontos, mapa, as(year_month_day{2025y, March, 4d}, 15h), 48)[0].tocado);
}

TEST(ConferirGatilhos, DisparoInvalidacaoEJaEstava) {
    struct Caso {
        std::vector<std::array<double, 4>> barras;
        ItemGatilho gatilho;
        Disparado esperado;
    };
    const auto hora = [](int i) { return as(dia, 10h + i * 15min); };
    auto fech = [](std::initializer_list<double> f) {
        std::vector<std::array<double, 4>> r;
        for (double x : f) r.push_back({49.5, 51, 47, x});
        return r;
    };
    std::vector<Caso> casos{
        {fech({49, 47.9, 50.5}), {50, true, 48, dia}, {false, {}, {}, true, false, {}, {}}},
        {fech({49, 50.5, 47}), {50, true, 48, dia}, {true, hora(1), 50.5, false, false, {}, {}}},
        {{{50.5, 51, 49, 50}, {50, 51, 49, 50}, {50, 52, 49, 51}},
         {50, false, {}, dia},
         {false, {}, {}, false, false, {}, {}}},  // closes at 50 never fire a down trigger
        {fech({40, 60}), {50, true, std::nullopt, dia}, {true, hora(1), 60.0, false, false, {}, {}}},
        {fech({49}), {50, true, 52, dia}, {false, {}, {}, true, false, {}, {}}},  // cancel level above the trigger
        {{{50.1, 51, 47, 51}}, {50, true, 48, dia}, {false, {}, {}, false, true, {}, {}}},
        {{{50, 51, 47, 51}}, {50, true, 48, dia}, {true, hora(0), 51.0, false, false, {}, {}}},  // open at 50 is not beyond
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        std::vector<Candle> b;
        for (std::size_t k = 0; k < casos[i].barras.size(); ++k) {
            const auto& x = casos[i].barras[k];
            b.push_back(barras(dia, {{x[0], x[1], x[2], x[3]}}, 10h + k * 15min)[0]);
        }
        MapaCandles mapa{{dia, b}};
        const std::vector<ItemGatilho> g{casos[i].gatilho};
        EXPECT_EQ(conferir_gatilhos(g, mapa, as(dia, 9h))[0], casos[i].esperado) << "caso " << i;
    }
    const std::vector<ItemGatilho> sem{{50, true, 48, seguinte}};
    EXPECT_EQ(conferir_gatilhos(sem, MapaCandles{}, as(dia, 9h))[0], Disparado{});
}

}  // namespace
