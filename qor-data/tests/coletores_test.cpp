/*
 * Exercises the collectors that turn raw series, trades and candles into the subsets other code
 * consumes. The filters hand back pointers into the caller's vector, so the source must outlive
 * the result and must not reallocate while it is in use. Their output can be chained, as when the
 * day filter feeds the spread calculation or the time filter feeds the side filter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "binance/registros.hpp"
#include "coletores.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;

constexpr year_month_day D1 = year{2026} / 12 / 10;
constexpr year_month_day D2 = year{2026} / 12 / 11;

Candle vela(year_month_day dia, int h) {
    Candle c;
    c.hora = local_days{dia} + hours{h};
    return c;
}

TEST(Coletores, FiltrosEColetas) {
    std::vector<SerieCripto> s(3);
    s[0].vencimento = s[1].vencimento = D1;
    s[2].vencimento = D2;
    s[0].strike = s[1].strike = 100.0;
    s[1].put = true;
    s[0].bid = 9.0;
    s[0].ask = 11.0;
    // The expected pointers show that elements are selected in place and in source order, not
    // copied. Of the two selected series only the first has quotes, so one spread comes out: (11 -
    // 9) / 10 = 0.2, relative to the midpoint.
    const auto do_dia = filtrar_por_data<SerieCripto>(s, D1);
    EXPECT_EQ(do_dia, (std::vector<const SerieCripto*>{&s[0], &s[1]}));
    EXPECT_EQ(spreads_relativos<SerieCripto>(do_dia), (std::vector<double>{0.2}));
    MapaCandles mapa;
    // The later day goes in first, yet its candle must come out last, at index 2 after the two of
    // D1.
    mapa[D2] = {vela(D2, 10)};
    mapa[D1] = {vela(D1, 10), vela(D1, 11)};
    const auto todas = coletar_registros_do_mapa(std::move(mapa));
    ASSERT_EQ(todas.size(), 3u);
    EXPECT_EQ(todas[2].hora, vela(D2, 10).hora);
}

TEST(Coletores, NegociosDesdeUmInstanteEDoOutroLado) {
    std::vector<NegocioFuturos> n(4);
    const std::uint64_t horas[] = {999, 1000, 1001, 2000};
    const bool comprador[] = {true, true, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
        n[i].hora_ms = horas[i];
        n[i].comprador = comprador[i];
    }
    const auto desde = filtrar_a_partir_de(n, 1000);  // the bound itself is kept
    EXPECT_EQ(desde, (std::vector<const NegocioFuturos*>{&n[1], &n[2], &n[3]}));
    // Side 1 selects trades whose comprador is false and side 0 those where it is true.
    EXPECT_EQ(filtrar_outro_lado(desde, 1), (std::vector<const NegocioFuturos*>{&n[2]}));
    EXPECT_EQ(filtrar_outro_lado(desde, 0), (std::vector<const NegocioFuturos*>{&n[1], &n[3]}));
    EXPECT_TRUE(filtrar_a_partir_de(n, 5000).empty());
}

TEST(Coletores, SeriesAchatadasPorVencimentoPertoDoPreco) {
    std::map<std::chrono::year_month_day, std::vector<SerieCripto>> grupos;
    // 30 priced series of D1 around 100 000, strikes 85 000 … 114 000, plus one without bid and one put.
    for (int i = 0; i < 30; ++i) {
        SerieCripto s;
        s.strike = 85000.0 + 1000.0 * i;
        s.bid = 10.0;
        s.ask = 12.0;
        s.put = i % 2 == 1;
        grupos[D1].push_back(s);
    }
    grupos[D1][15].bid = 0.0;  // 100 000 unpriced
    // Copied while index 14 is still the 99 000 call; the insertion at the front shifts every
    // index by one.
    SerieCripto par = grupos[D1][14];  // a put at 99 000 beside the call
    par.put = !par.put;
    grupos[D1].insert(grupos[D1].begin(), par);
    SerieCripto sem_preco;
    sem_preco.strike = 100000.0;
    grupos[D2] = {sem_preco};
    const auto r = proximo_item_achatado(grupos, 100000.0, 20);
    ASSERT_EQ(r.size(), 20u);
    EXPECT_TRUE(std::ranges::is_sorted(r, {}, &SerieCripto::strike));
    EXPECT_EQ(std::ranges::count(r, 100000.0, &SerieCripto::strike), 0);
    // Nearest first: the pair at 99 000 and 101 000 … ; the far ends left out.
    EXPECT_GE(r.front().strike, 89000.0);
    EXPECT_LE(r.back().strike, 111000.0);
    const auto n99 = std::ranges::find(r, 99000.0, &SerieCripto::strike);
    ASSERT_NE(n99, r.end());
    EXPECT_FALSE(n99->put);
    EXPECT_TRUE((n99 + 1)->put);
    EXPECT_EQ((n99 + 1)->strike, 99000.0);
}

}  // namespace
}  // namespace qor::data
