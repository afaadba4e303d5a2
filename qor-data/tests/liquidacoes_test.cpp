// Settlement prices out of the latest window: one UTC day at Binance, and Deribit's delivery prices.
#include <gtest/gtest.h>

#include "binance/exercicio.hpp"
#include "binance_falsa.hpp"
#include "deribit/entregas.hpp"
#include "deribit_falsa.hpp"

using namespace qor::data;
using namespace std::chrono;

namespace {

// Counts milliseconds from the epoch to the given hour of a UTC day. Passing 24h gives midnight of
// the next day.
std::int64_t ms_de(year_month_day d, hours h) { return duration_cast<milliseconds>((sys_days{d} + h).time_since_epoch()).count(); }

}  // namespace

TEST(LiquidacaoBinance, UmDiaForaDaJanelaDosUltimosRegistros) {
    qor::teste::BinanceFalsa b;
    // 1 200 daily expiries: the latest 1 000 no longer reach the oldest ones.
    std::vector<std::pair<std::int64_t, double>> linhas;
    const year_month_day primeiro = 2023y / August / 1d;
    // Each price encodes its day's index, so a price taken from the wrong day would be noticed.
    for (int i = 0; i < 1200; ++i) linhas.push_back({ms_de(year_month_day{sys_days{primeiro} + days{i}}, 8h), 30000.0 + i});
    b.exercicios(linhas);

    auto janela = buscar_historico_exercicio(b.servicos());
    ASSERT_TRUE(janela) << janela.error().texto();
    // With 1200 records and a window of 1000, the 200 oldest fall out, and primeiro is the very
    // oldest.
    EXPECT_EQ(janela->size(), 1000u);
    EXPECT_FALSE(janela->contains(primeiro));

    auto dia = buscar_exercicio_do_dia(b.servicos(), primeiro);
    ASSERT_TRUE(dia) << dia.error().texto();
    EXPECT_EQ(*dia, (PrecosDeLiquidacao{{primeiro, 30000.0}}));
    const auto pedidos = b.servidor().pedidos();
    // Both bounds lie inside the day asked for: the end is the next midnight minus 1 ms, which
    // keeps the following day out.
    EXPECT_EQ(pedidos.back().consulta, "underlying=BTCUSDT&startTime=" + std::to_string(ms_de(primeiro, 0h)) +
                                           "&endTime=" + std::to_string(ms_de(primeiro, 24h) - 1) + "&limit=1000");

    // A day without a record is an empty answer, not an error.
    auto vazio = buscar_exercicio_do_dia(b.servicos(), 2020y / January / 1d);
    ASSERT_TRUE(vazio);
    EXPECT_TRUE(vazio->empty());
}

TEST(LiquidacaoBinance, DiaPedidoSoDevolveAqueleDia) {
    qor::teste::BinanceFalsa b;
    // A server that ignores the bounds answers the whole history.
    b.historico_exercicio(R"([{"expiryDate":1751011200000,"realStrikePrice":"107000"},
                              {"expiryDate":1750924800000,"realStrikePrice":"106000"}])");
    // The two records expire at 08:00 UTC on June 27 and June 26, so the result must be filtered
    // by day after the answer arrives. The price comes as text and is converted to a number.
    auto dia = buscar_exercicio_do_dia(b.servicos(), 2025y / June / 26d);
    ASSERT_TRUE(dia);
    EXPECT_EQ(*dia, (PrecosDeLiquidacao{{2025y / June / 26d, 106000.0}}));
    b.historico_exercicio("fora", 503);
    // A failed request has to stay distinct from a day without a record, which is a success with
    // an empty map.
    EXPECT_FALSE(buscar_exercicio_do_dia(b.servicos(), 2025y / June / 26d));
}

TEST(LiquidacaoDeribit, PrecosDeEntregaPorDia) {
    const auto r = json::Valor::ler(R"({"data":[{"date":"2026-12-11","delivery_price":90123.5},
        {"date":"2026-12-10","delivery_price":0},{"date":"2026-13-10","delivery_price":1},
        {"date":"2026-12-09"},{"date":"2026-12-08","delivery_price":"89000"},{"delivery_price":5},
        {"date":"2026-12-07","delivery_price":88000}],"records_total":7})");
    ASSERT_TRUE(r);
    // Bad rows are dropped one by one without failing the rest: a zero price, month 13, a missing
    // price, a price given as text and a missing date. Two of the seven remain.
    EXPECT_EQ(ler_precos_de_entrega(*r), (PrecosDeLiquidacao{{2026y / December / 11d, 90123.5}, {2026y / December / 7d, 88000.0}}));
    EXPECT_TRUE(ler_precos_de_entrega(*json::Valor::ler("[]")).empty());
}

TEST(LiquidacaoDeribit, PaginasAteAlcancarODiaMaisAntigo) {
    qor::teste::DeribitFalsa d;
    std::vector<std::pair<std::string, double>> dias;
    const year_month_day primeiro = 2020y / January / 1d;
    for (int i = 0; i < 2500; ++i) {
        const year_month_day dia{sys_days{primeiro} + days{i}};
        dias.push_back({json::texto_data(dia), 7000.0 + i});
    }
    d.entregas(dias);

    // Without a target day a single page of 1000 is enough, and the answer already counts as
    // complete.
    auto uma = buscar_precos_de_entrega_deribit(d.servicos(), std::nullopt);
    ASSERT_TRUE(uma) << uma.error().texto();
    EXPECT_EQ(uma->precos.size(), 1000u);
    EXPECT_TRUE(uma->completo);

    const year_month_day antigo{sys_days{primeiro} + days{100}};
    // Pages run from newest to oldest. Day index 100 lies beyond the first two (2499 to 1500, then
    // 1499 to 500), so the third, with the last 500 records, is needed.
    auto tres = buscar_precos_de_entrega_deribit(d.servicos(), antigo);
    ASSERT_TRUE(tres);
    EXPECT_TRUE(tres->completo);
    EXPECT_EQ(tres->precos.at(antigo), 7100.0);
    EXPECT_EQ(tres->precos.size(), 2500u);
    // The fake server's count is cumulative: one request from the first call and three from the
    // second. It has to be checked before the next call adds more.
    EXPECT_EQ(d.servidor().contar("GET", "/api/v2/public/get_delivery_prices"), 1u + 3u);

    // Before the first record the pages end: complete, and the day has no price.
    auto antes = buscar_precos_de_entrega_deribit(d.servicos(), 2019y / January / 1d);
    ASSERT_TRUE(antes);
    EXPECT_TRUE(antes->completo);
    EXPECT_FALSE(antes->precos.contains(2019y / January / 1d));
}

TEST(LiquidacaoDeribit, RecusaDaCorretoraViraErro) {
    qor::teste::DeribitFalsa d;
    // Every request gets HTTP 400 with an error body, which must surface as an error and not as an
    // empty price map.
    d.servidor().responder_com([](const qor::teste::PedidoGravado&) {
        return qor::teste::RespostaFalsa{400, {}, R"({"jsonrpc":"2.0","error":{"code":10001,"message":"bad"}})"};
    });
    EXPECT_FALSE(buscar_precos_de_entrega_deribit(d.servicos(), std::nullopt));
}
