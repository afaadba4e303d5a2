// The Bitcoin analysis asked from the options tab: its market input built from the live snapshot, and the
// confirmation of a send tied to the structure the dialog showed.
#include <gtest/gtest.h>

#include <cmath>

#include "aplicativo/sugestoes.hpp"
#include "estatisticas_candles.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

data::SerieCripto serie(year_month_day v, double k, bool put, double iv = 0.5, double oi = 10) {
    data::SerieCripto s;
    s.simbolo = "BTC-" + std::to_string(int(k)) + (put ? "-P" : "-C");
    s.vencimento = v;
    s.strike = k;
    s.put = put;
    s.bid = 100;
    s.ask = 110;
    s.iv_marca = iv;
    s.delta = put ? -0.4 : 0.5;
    s.open_interest = oi;
    return s;
}

std::vector<data::Candle> candles(std::size_t n, std::uint32_t minutos) {
    std::vector<data::Candle> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double preco = 100000.0 + 50.0 * std::sin(double(i));
        v[i] = {preco, preco + 30, preco - 30, preco + 10, 0, 1, 0,
                local_seconds{sys_days{2025y / 6 / 1}.time_since_epoch()} + minutes{minutos} * i};
    }
    return v;
}

TEST(SugestaoDeEstrutura, DadosDaAnaliseSaemDoRetratoAoVivo) {
    const year_month_day v1 = 2025y / 6 / 27, v2 = 2025y / 7 / 25;
    RetratoDeOpcoes r;
    r.indice = 100500;
    for (int i = 0; i < 15; ++i) {  // 30 series on the far expiry: the 20 nearest the index are kept
        r.series.push_back(serie(v2, 90000 + 1000 * i, false));
        r.series.push_back(serie(v2, 90000 + 1000 * i, true));
    }
    r.series.push_back(serie(v1, 100000, true, 0.6, 3));
    r.series.push_back(serie(v1, 100000, false, 0.4, 2));
    const auto agora = sys_days{2025y / 6 / 20} + 12h;

    // 1-minute 1 500 candles, 5-minute 400, 30-minute 90: the 30-minute ones span the longest time.
    const std::vector<std::pair<std::uint32_t, std::vector<data::Candle>>> velas{
        {1, candles(1500, 1)}, {5, candles(400, 5)}, {30, candles(90, 30)}};
    const auto d = dados_da_analise_btc(r, 0.05, false, agora, velas);

    EXPECT_EQ(d.spot, 100500);
    EXPECT_EQ(d.taxa, 0.05);
    EXPECT_EQ(d.estatisticas, data::estatisticas_candles(velas[2].second, 30));
    ASSERT_TRUE(d.estatisticas);
    ASSERT_EQ(d.vencimentos.size(), 2u);
    EXPECT_EQ(d.vencimentos[0].vencimento, v1);
    EXPECT_EQ(d.vencimentos[0].series, 2u);
    EXPECT_EQ(d.vencimentos[0].oi, 5);
    EXPECT_EQ(d.vencimentos[0].iv, 0.5);  // the call and the put of the strike nearest the index
    EXPECT_EQ(d.vencimentos[0].horas, 7 * 24 - 4);
    EXPECT_EQ(d.vencimentos[1].series, 20u);
    EXPECT_EQ(d.vencimentos[1].oi, 300);  // every series of the expiry, not only the kept ones
    // Each expiry's map is the per-expiry crypto map over the whole snapshot.
    const auto mapa = mapa_cripto(r.series, r.indice, 0.05, v2, false,
                                  core::DataHora{duration_cast<nanoseconds>(agora.time_since_epoch())});
    ASSERT_TRUE(mapa);
    EXPECT_EQ(d.vencimentos[1].qor_total, mapa->qor_total);
    EXPECT_EQ(d.vencimentos[1].parede_call, mapa->parede_call);
    // The rows carry the snapshot's mark volatility, open interest, book and greeks.
    ASSERT_EQ(d.cadeia.size(), 22u);
    // The call before the put at one strike, whatever the snapshot's order.
    EXPECT_EQ(d.cadeia[0].simbolo, "BTC-100000-C");
    const auto& put = d.cadeia[1];
    EXPECT_EQ(put.simbolo, "BTC-100000-P");
    EXPECT_EQ(put.vencimento, v1);
    EXPECT_EQ(put.oi, 3);
    EXPECT_EQ(put.iv, 0.6);
    EXPECT_EQ(put.delta, -0.4);
    EXPECT_EQ(put.bid, 100);
    EXPECT_EQ(put.ask, 110);

    // Too few candles everywhere: no statistics, the input still goes.
    const auto sem = dados_da_analise_btc(r, 0.05, false, agora, {{5, candles(20, 5)}});
    EXPECT_FALSE(sem.estatisticas);
    EXPECT_FALSE(dados_da_analise_btc(r, 0.05, false, agora, {}).estatisticas);
}

TEST(SugestaoDeEstrutura, ConfirmacaoSoValeParaAEstruturaQueODialogoMostrou) {
    data::EstruturaSugerida a, b;
    a.estrutura = "Trava de alta";
    b.estrutura = "Borboleta";
    const EstadoAnaliseCripto lista = ia::Pronta{{a, b}};
    ASSERT_NE(sugerida_confirmada(lista, 1, b), nullptr);
    EXPECT_EQ(sugerida_confirmada(lista, 1, b)->estrutura, "Borboleta");
    // A new analysis put another structure at that place, or shortened the list: nothing is sent.
    EXPECT_EQ(sugerida_confirmada(EstadoAnaliseCripto{ia::Pronta{{b, a}}}, 1, b), nullptr);
    EXPECT_EQ(sugerida_confirmada(EstadoAnaliseCripto{ia::Pronta{{b}}}, 1, b), nullptr);
    EXPECT_EQ(sugerida_confirmada(EstadoAnaliseCripto{ia::Rodando{}}, 0, a), nullptr);
    EXPECT_EQ(sugerida_confirmada(EstadoAnaliseCripto{ia::Falhou{"x"}}, 0, a), nullptr);
}

}  // namespace
}  // namespace qor::app
