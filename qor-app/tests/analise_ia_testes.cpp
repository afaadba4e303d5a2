#include <gtest/gtest.h>

#include "analise/confirmacoes.hpp"
#include "analise/contexto_btc.hpp"

#include <fmt/format.h>

namespace qor::app::ia {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

DataHora as(Data d, nanoseconds h) { return local_days{d} + h; }

Acompanhada feita(std::string ticker, DataHora quando) {
    Acompanhada a;
    a.ticker = std::move(ticker);
    a.registrada = quando;
    return a;
}

TEST(ConfirmacoesDaAnalise, MercadoFechadoContaOsAtivosComDadoNovo) {
    const Data sexta{2025y, March, 14d};
    const DataHora sabado = as(Data{2025y, March, 15d}, 11h);  // last close: Friday 18:00
    Carteira c;
    c.analises = {feita("VALE3", as(sexta, 18h + 30min)), feita("PETR4", as(sexta, 17h))};
    struct Caso {
        std::set<std::string> marcados;
        std::string texto;
        std::size_t novos;
    } casos[] = {
        {{"ITUB4", "PETR4", "WEGE3"},
         "O pregão de 14/03 já fechou e ainda não entrou na análise desses ativos: a resposta traz dado novo.", 3},
        {{"ITUB4", "PETR4", "VALE3"},
         "O pregão de 14/03 já fechou e ainda não entrou na análise de 2 dos 3 marcados: para esses, a resposta traz dado novo.",
         2},
        {{"VALE3"},
         "Como nada negociou desde a última análise desses ativos, a resposta pode vir igual à que você já tem.", 0},
        {{"ITUB4"}, "O pregão de 14/03 já fechou e ainda não entrou na análise desse ativo: a resposta traz dado novo.", 1},
    };
    for (const auto& k : casos) {
        const auto t = texto_mercado_fechado(k.marcados, c, sabado);
        EXPECT_EQ(t.explicacao, k.texto);
        EXPECT_EQ(t.novos, k.novos);
        EXPECT_EQ(t.proximo, (Data{2025y, March, 17d}));
    }
    // At exactly 18:00 the last close is the previous session's; a moment later, today's.
    Carteira hoje;
    hoje.analises = {feita("PETR4", as(Data{2025y, March, 13d}, 19h))};
    EXPECT_EQ(texto_mercado_fechado({"PETR4"}, hoje, as(sexta, 18h)).novos, 0u);
    EXPECT_EQ(texto_mercado_fechado({"PETR4"}, hoje, as(sexta, 18h + 1ns)).novos, 1u);
}

TEST(ConfirmacoesDaAnalise, ListaEMomento) {
    EXPECT_EQ(texto_lista_marcados({"A", "B", "C", "D", "E", "F"}), "A, B, C, D, E, F");
    EXPECT_EQ(texto_lista_marcados({"A", "B", "C", "D", "E", "F", "G"}), "A, B, C, D, E e mais 2");
    EXPECT_EQ(texto_momento(false, {}, 0, 0), "com os dados de agora");
    EXPECT_EQ(texto_momento(true, Data{2025y, February, 3d}, 9, 5), "como em 03/02/2025 às 09:05");
}

data::LinhaCadeiaIa serie(double k, bool put, double iv, Data v, double bid = 100, double ask = 110) {
    return {fmt::format("BTC-{}-{}", int(k), put ? "P" : "C"), k, 1.0, iv, put ? -0.4 : 0.5, bid, ask, v, put};
}

TEST(ContextoDaAnaliseBtc, SeriesPertoDoSpotResumosEVolatilidade) {
    const Data v1{2025y, December, 19d}, v2{2025y, December, 26d};
    std::vector<data::LinhaCadeiaIa> retrato;
    for (int i = 0; i < 30; ++i) {  // 60 series on the second expiry, strikes 85 000 … 114 000
        retrato.push_back(serie(85000 + 1000 * i, false, 0.5, v2));
        retrato.push_back(serie(85000 + 1000 * i, true, 0.5, v2, 0, 0));
    }
    // First expiry: two strikes at equal distance, the lower listed first; its call has no volatility.
    retrato.push_back(serie(99000, false, 0.0, v1));
    retrato.push_back(serie(99000, true, 0.55, v1));
    retrato.push_back(serie(101000, false, 0.65, v1));
    const auto agora = sys_days{v1} + 7h + 30min;
    core::MapaGamma mapa;
    mapa.qor_total = -5;
    mapa.virada = 98000;
    const auto d = montar_dados_analise_btc(retrato, 100000, 0.05, agora, [&](Data v) -> std::optional<core::MapaGamma> {
        if (v == v1) return mapa;
        return std::nullopt;
    }, std::nullopt);

    ASSERT_EQ(d.vencimentos.size(), 2u);
    const auto& r1 = d.vencimentos[0];
    EXPECT_EQ(r1.vencimento, v1);
    EXPECT_DOUBLE_EQ(r1.horas, 0.5);
    EXPECT_EQ(r1.series, 3u);
    EXPECT_EQ(r1.iv, 0.55);  // the lower strike's put alone: its call has no volatility
    EXPECT_EQ(r1.qor_total, -5.0);
    EXPECT_EQ(r1.virada, 98000.0);
    const auto& r2 = d.vencimentos[1];
    EXPECT_EQ(r2.series, 20u);  // the 20 nearest of the 30 priced (the puts have no bid and no ask)
    EXPECT_EQ(r2.oi, 60.0);     // over every series of the snapshot
    EXPECT_FALSE(r2.qor_total);
    EXPECT_NEAR(*r2.spread_medio, 10.0 / 105.0, 1e-12);  // only the calls have both sides
    ASSERT_EQ(d.cadeia.size(), 23u);
    EXPECT_EQ(d.cadeia[0].strike, 99000);
    EXPECT_FALSE(d.cadeia[0].put);  // the call before the put at one strike
    EXPECT_EQ(d.cadeia[3].strike, 90000);  // calls only: a series with no bid or no ask is never sent
    for (const auto& s : d.cadeia) EXPECT_TRUE(s.bid > 0.0 && s.ask > 0.0) << s.simbolo;
    EXPECT_DOUBLE_EQ(horas_ate_o_vencimento(v1, sys_days{v1} + 9h), -1.0);

    // The candles that span the longest time give the statistics; the later wins a tie.
    const std::vector<data::Candle> um(1500), cinco(400), trinta(90);
    EXPECT_EQ(candles_mais_longos({{1, &um}, {5, &cinco}, {30, &trinta}}).first, 30u);
    EXPECT_EQ(candles_mais_longos({{15, &cinco}, {4, &um}}).second, &um);  // 6 000 each
}

}  // namespace
}  // namespace qor::app::ia
