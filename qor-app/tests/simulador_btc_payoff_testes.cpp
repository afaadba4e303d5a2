/*
 * Checks the payoff arithmetic of option legs against hand-worked cases: value at expiry, largest
 * gain and loss, net cash of executed fills, and the quotes and records derived from suggested
 * legs. Small builders make the legs and fills, and the tests share no mutable state. The last
 * test chains two steps, turning recorded legs into payoff legs and then settling them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "simulador_btc/payoff.hpp"

using namespace qor::app::simulador_btc;
using namespace std::chrono;
using qor::data::SerieCripto;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The side lives in vendida while quantidade stays positive; symbol and quotes keep their defaults
// until a test sets them.
PernaPayoff perna(double strike, bool put, double qtd, bool vendida) {
    PernaPayoff p;
    p.strike = strike;
    p.put = put;
    p.quantidade = qtd;
    p.vendida = vendida;
    return p;
}
PernaPayoff call_comprada(double k, double q = 1) { return perna(k, false, q, false); }
PernaPayoff call_vendida(double k, double q = 1) { return perna(k, false, q, true); }
PernaPayoff put_comprada(double k, double q = 1) { return perna(k, true, q, false); }
PernaPayoff put_vendida(double k, double q = 1) { return perna(k, true, q, true); }

Preenchimento fill(bool comprada, std::string situacao, double qtd, double preco, double taxa) {
    return {"BTC-261226-100000-C", comprada, 1, "qorX1", std::move(situacao), qtd, preco, taxa};
}

}  // namespace

TEST(PayoffBtc, ValorNoVencimento) {
    struct Caso {
        const char* nome;
        std::vector<PernaPayoff> pernas;
        // Signed cash from opening: negative for a debit, positive for a credit.
        double caixa;
        double preco;
        double valor;
    };
    // Two short puts at 100 settled at 95 cost 2 × 5, which uses up the credit of 10. A NaN strike
    // must add nothing instead of turning the total into NaN.
    const std::vector<Caso> casos = {
        {"sem pernas é o caixa", {}, 7.5, 123, 7.5},
        {"call comprada dentro", {call_comprada(100)}, -5, 130, 25},
        {"call comprada fora", {call_comprada(100)}, -5, 90, -5},
        {"put vendida dentro, 2 contratos", {put_vendida(100, 2)}, 10, 95, 0},
        {"trava de alta com venda a 100 e compra a 40 acima dos strikes", {call_vendida(100), call_comprada(120)}, 60, 150,
         60 - (150 - 100) + (150 - 120)},
        {"strike NaN conta zero", {call_comprada(kNaN)}, 1, 100, 1},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        EXPECT_DOUBLE_EQ(valor_no_vencimento(k.pernas, k.caixa, k.preco), k.valor);
    }
}

TEST(PayoffBtc, ExtremosNoVencimento) {
    struct Caso {
        const char* nome;
        std::vector<PernaPayoff> pernas;
        double caixa;
        std::optional<double> lucro;
        // A loss is a positive amount, so a negative one means a gain even at the worst price.
        // nullopt marks an unlimited extreme, or one that a NaN quantity leaves undefined.
        std::optional<double> perda;
    };
    // The short put loses most at price zero: 100 − 5 = 95. 0.1 + 0.2 exceeds 0.3 by a rounding
    // residue, which must not be read as an open call with unlimited gain.
    const std::vector<Caso> casos = {
        {"sem pernas", {}, 12, 12, -12},
        {"call comprada: ganho sem limite, perde o débito", {call_comprada(100)}, -5, std::nullopt, 5},
        {"call vendida: perda sem limite, ganha o crédito", {call_vendida(100)}, 8, 8, std::nullopt},
        {"trava de alta com calls", {call_comprada(100), call_vendida(110)}, -4, 6, 4},
        {"só puts", {put_comprada(100), put_vendida(90)}, -3, 7, 3},
        {"put vendida", {put_vendida(100)}, 5, 5, 95},
        {"strikes negativos: ponto distante 1", {call_comprada(-10), call_vendida(-10)}, 2, 2, -2},
        {"resto de quantidade abaixo do épsilon", {call_comprada(100, 0.1 + 0.2), call_vendida(100, 0.3)}, 0, 0, 0},
        {"ganho mesmo no pior preço", {put_comprada(100)}, 10, 110, -10},
        {"quantidade NaN", {call_comprada(100, kNaN)}, 0, std::nullopt, std::nullopt},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const ExtremosNoVencimento e = lucro_e_perda_maximos(k.pernas, k.caixa);
        // Presence is compared separately because the blocks below are skipped when either side is
        // empty, so a mismatch would otherwise pass.
        EXPECT_EQ(e.lucro_maximo.has_value(), k.lucro.has_value());
        EXPECT_EQ(e.perda_maxima.has_value(), k.perda.has_value());
        if (e.lucro_maximo && k.lucro) {
            EXPECT_NEAR(*e.lucro_maximo, *k.lucro, 1e-9);
        }
        if (e.perda_maxima && k.perda) {
            EXPECT_NEAR(*e.perda_maxima, *k.perda, 1e-9);
        }
    }
}

TEST(PayoffBtc, SomaSoDosFillsExecutadosComTaxas) {
    Envio e;
    e.pernas = {fill(false, "FILLED", 2, 500, 3)};
    EXPECT_DOUBLE_EQ(soma_preenchidas(e), 997);
    e.pernas = {fill(true, "FILLED", 2, 500, 3)};
    EXPECT_DOUBLE_EQ(soma_preenchidas(e), -1003);
    // None of these count: an unknown status, a FILLED of quantity zero, whose fee is dropped too,
    // and a lower-case status, since the match is case-sensitive.
    e.pernas = {fill(true, "DESCONHECIDA", 2, 500, 3), fill(false, "FILLED", 0, 500, 3), fill(true, "filled", 1, 9, 1)};
    EXPECT_DOUBLE_EQ(soma_preenchidas(e), 0);
    // Forward and unwinding orders both count: a buy undone at a lower price loses the difference and both fees.
    e.pernas = {fill(true, "FILLED", 1, 500, 1), fill(false, "EXPIRED", 0, 300, 0)};
    // The buy costs 501 and the sale that undoes it returns 479, leaving −22.
    e.desmontadas = {fill(false, "FILLED", 1, 480, 1)};
    EXPECT_DOUBLE_EQ(soma_preenchidas(e), -500 - 1 + 480 - 1);
}

TEST(PayoffBtc, PrecosDasPernasSugeridas) {
    SerieCripto linha;
    linha.simbolo = "BTC-261226-100000-C";
    linha.bid = 0;  // an empty side of the book still wins over the leg's own price
    linha.ask = 1250;
    linha.iv_marca = 0.55;
    linha.delta = 0.41;
    const std::vector<SerieCripto> cadeia = {linha};

    PernaPayoff na_cadeia = call_vendida(100000);
    na_cadeia.simbolo = linha.simbolo;
    na_cadeia.bid = 1200;
    na_cadeia.ask = 1300;
    PernaPayoff fora = put_comprada(90000, 2);
    fora.simbolo = "BTC-261226-90000-P";
    fora.bid = 700;
    fora.ask = 750;
    fora.iv = 0.6;
    fora.delta = -0.3;
    PernaPayoff comprada_na_cadeia = na_cadeia;
    comprada_na_cadeia.vendida = false;

    // Results follow the order of the legs. A sold leg takes the chain's bid, 0, and a bought one
    // its ask, 1250. The leg absent from the chain falls back on its own ask, 750, and its own
    // volatility and delta.
    const std::vector<CotacaoDaPerna> esperadas = {{0, 0.55, 0.41}, {750, 0.6, -0.3}, {1250, 0.55, 0.41}};
    EXPECT_EQ(precificar_pernas_sugeridas({na_cadeia, fora, comprada_na_cadeia}, cadeia), esperadas);
    EXPECT_EQ(precificar_pernas_sugeridas({fora}, {}), std::vector<CotacaoDaPerna>{esperadas[1]});

    const std::vector<PernaGravada> gravadas = {{linha.simbolo, 100000, true, false, 1, 0},
                                                {"BTC-261226-90000-P", 90000, false, true, 2, 750}};
    EXPECT_EQ(pernas_para_acompanhar({na_cadeia, fora}, cadeia), gravadas);
}

TEST(PayoffBtc, PernasDoGatilhoPareadasComOsPrecos) {
    // The recorded 999 and 888 differ from the prices passed below, so a result built from the
    // wrong source would show.
    qor::app::ia::PernaGravada a{"BTC-261226-100000-C", 100000, true, false, 2, 999, 5, 0.5, 0.4, 2026y / December / 26d};
    qor::app::ia::PernaGravada b{"BTC-261226-90000-P", 90000, false, true, 1, 888, 3, 0.6, -0.3, 2026y / December / 26d};
    const auto r = pernas_para_payoff({a, b}, {1200});
    ASSERT_EQ(r.size(), 1u);  // the shorter list
    EXPECT_EQ(r[0].simbolo, a.simbolo);
    EXPECT_TRUE(r[0].vendida);
    EXPECT_FALSE(r[0].put);
    EXPECT_EQ(r[0].bid, 1200);
    EXPECT_EQ(r[0].ask, 1200);
    EXPECT_EQ(r[0].quantidade, 2);
    EXPECT_EQ(r[0].iv, 0.5);
    EXPECT_EQ(r[0].delta, 0.4);
    EXPECT_EQ(r[0].oi, 0);
    EXPECT_EQ(r[0].vencimento, a.vencimento);
    // Settled at 80000, the two short calls expire worthless and the long put at 90000 pays 10000,
    // giving 9900 after the cash of −100.
    const auto dois = pernas_para_payoff({a, b}, {1200, 650});
    ASSERT_EQ(dois.size(), 2u);
    EXPECT_TRUE(dois[1].put);
    EXPECT_FALSE(dois[1].vendida);
    // With the recorded prices the settlement of the trigger is the payoff of those legs.
    EXPECT_DOUBLE_EQ(valor_no_vencimento(dois, -100, 80000), -100 + 10000);
}
