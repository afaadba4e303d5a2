/*
 * Checks the life of a followed BTC option structure, from suggestion to settlement. A suggestion
 * is priced from the option chain or from its own quotes and joins the portfolio unless a leg
 * lacks a two-sided book or the same legs are already followed. At expiry a table of settlement
 * prices closes it on paper. Structures that were really sent also carry fills, and from these
 * come the open position, the value of closing now and the real result. Times are passed in as
 * arguments, so no test depends on the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulador_btc/acompanhamento.hpp"

using namespace qor::app::simulador_btc;
using namespace std::chrono;
using qor::data::EstruturaSugerida;
using qor::data::PernaSugerida;
using qor::data::SerieCripto;

namespace {

// The same day as the 261226 inside the two symbols below; change them together.
const Data kVenc = 2026y / December / 26d;
const std::string kC95 = "BTC-261226-95000-C";
const std::string kC100 = "BTC-261226-100000-C";

// Builds the moment with no time zone conversion: the caller gives the UTC day and the time
// elapsed since its midnight.
DataHora utc(Data d, nanoseconds t) { return local_days{d} + t; }

SerieCripto linha(std::string simbolo, double bid, double ask) {
    SerieCripto s;
    s.simbolo = std::move(simbolo);
    s.bid = bid;
    s.ask = ask;
    return s;
}

// The zero defaults for bid and ask mean the leg brings no usable quote of its own, so its price
// has to come from the chain.
PernaSugerida sug(std::string simbolo, double strike, bool vendida, double bid = 0, double ask = 0, double qtd = 1) {
    PernaSugerida p;
    p.simbolo = std::move(simbolo);
    p.strike = strike;
    p.vendida = vendida;
    p.bid = bid;
    p.ask = ask;
    p.quantidade = qtd;
    return p;
}

EstruturaSugerida estrutura(std::string nome, std::vector<PernaSugerida> pernas, Data venc = kVenc) {
    EstruturaSugerida s;
    s.estrutura = std::move(nome);
    s.vies = "alta";
    s.motivo = "m";
    s.risco = "r";
    s.modelo = "gpt";
    s.vencimento = venc;
    s.pernas = std::move(pernas);
    return s;
}

// A leg that never traded is given with quantity 0 and another status. The fee is a positive
// amount that the results subtract for buys and sells alike.
Preenchimento fill(std::string simbolo, bool comprada, double qtd, double preco, double taxa = 0,
                   std::string situacao = "FILLED") {
    return {std::move(simbolo), comprada, 1, "qor", std::move(situacao), qtd, preco, taxa};
}

// The legs and the cash of -310 (1190 received less 1500 paid) are the paper record for one unit.
// The fills go into the sending record, so their quantities and prices can differ from the paper
// ones.
Acompanhada enviada(std::vector<Preenchimento> pernas, std::vector<Preenchimento> desmontadas = {}) {
    Acompanhada a;
    a.vencimento = kVenc;
    a.pernas = {{kC95, 95000, true, true, 1, 1500}, {kC100, 100000, true, false, 1, 1190}};
    a.caixa = -310;
    Envio e;
    e.pernas = std::move(pernas);
    e.desmontadas = std::move(desmontadas);
    a.execucao = e;
    return a;
}

}  // namespace

TEST(SimuladorBtc, AcompanharSugerida) {
    const DataHora agora = utc(2026y / December / 14d, 15h);
    // The put row has a zero bid, so the chain knows the symbol but can't price it.
    const std::vector<SerieCripto> cadeia = {linha(kC95, 1480, 1500), linha(kC100, 1190, 1210),
                                             linha("BTC-261226-90000-P", 0, 700)};
    // Sells a call for 100 and buys one for 40: a credit of 60.
    const std::vector<SerieCripto> cadeia_credito = {linha(kC95, 100, 110), linha(kC100, 30, 40)};
    const auto trava = estrutura("Trava", {sug(kC95, 95000, false), sug(kC100, 100000, true)});
    struct Caso {
        const char* nome;
        std::vector<Acompanhada> antes;
        EstruturaSugerida s;
        std::vector<SerieCripto> cadeia;
        Acompanhamento esperado;
        // Compared only when the case adds a structure; refused and duplicate cases leave it at 0.
        double caixa;  // of the added structure
    };
    Acompanhada seguida;
    seguida.vencimento = kVenc;
    // Same symbols, sides and quantities as trava but with prices of 1, which shows that a
    // duplicate is recognised without looking at the price.
    seguida.pernas = {{kC95, 95000, true, true, 1, 1}, {kC100, 100000, true, false, 1, 1}};
    Acompanhada liquidada = seguida;
    // Settled copy of the same legs: once settled, a structure no longer blocks following them
    // again.
    liquidada.liquidacao = Liquidacao{1, 1};
    const auto invertida = estrutura("Trava", {sug(kC100, 100000, true), sug(kC95, 95000, false)});
    const auto vende_95 = estrutura("Venda", {sug(kC95, 95000, true), sug(kC100, 100000, false)});
    const auto credito = estrutura("Crédito", {sug(kC95, 95000, true), sug(kC100, 100000, false)});
    using T = Acompanhamento::Tipo;
    // A bought leg pays the ask and a sold one receives the bid, times the quantity. So trava
    // costs 1500 and brings 1190, a cash of -310; swapping the sides gives 1480 - 1210 = 270; and
    // two puts bought at their own ask of 320 give -640. A chain row wins over the leg's own
    // quotes, even when the row has a zero bid.
    const std::vector<Caso> casos = {
        {"débito da cadeia", {}, trava, cadeia, {T::Adicionada, {}}, -1500 + 1190},
        {"crédito de 60", {}, credito, cadeia_credito, {T::Adicionada, {}}, 60},
        {"fora da cadeia com preços próprios",
         {},
         estrutura("Própria", {sug("BTC-261226-80000-P", 80000, false, 300, 320, 2)}),
         cadeia,
         {T::Adicionada, {}},
         -640},
        {"bid 0 na cadeia recusa mesmo com preços próprios",
         {},
         estrutura("Put", {sug(kC95, 95000, false), sug("BTC-261226-90000-P", 90000, true, 500, 520)}),
         cadeia,
         {T::Recusada, "BTC-261226-90000-P"},
         0},
        {"fora da cadeia sem ask próprio", {}, estrutura("X", {sug("Z", 1, false, 5, 0)}), cadeia, {T::Recusada, "Z"}, 0},
        {"NaN no livro próprio", {}, estrutura("X", {sug("Z", 1, false, 5, std::numeric_limits<double>::quiet_NaN())}), cadeia, {T::Recusada, "Z"}, 0},
        {"mesmas pernas na mesma ordem", {seguida}, trava, cadeia, {T::JaAcompanhada, {}}, 0},
        {"mesmas pernas em outra ordem", {seguida}, invertida, cadeia, {T::Adicionada, {}}, -1500 + 1190},
        {"lados trocados", {seguida}, vende_95, cadeia, {T::Adicionada, {}}, 1480 - 1210},
        {"a liquidada não é duplicata", {liquidada}, trava, cadeia, {T::Adicionada, {}}, -1500 + 1190},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Carteira c;
        c.estruturas = k.antes;
        // A refusal carries the symbol of the leg that couldn't be priced, while the other
        // outcomes leave that text empty.
        EXPECT_EQ(acompanhar_sugerida(c, k.s, 95123.5, agora, k.cadeia), k.esperado);
        const bool adicionou = k.esperado.tipo == Acompanhamento::Tipo::Adicionada;
        // An ASSERT, because the code below takes the last structure as the new one.
        ASSERT_EQ(c.estruturas.size(), k.antes.size() + (adicionou ? 1 : 0));
        if (!adicionou) continue;
        const Acompanhada& a = c.estruturas.back();
        EXPECT_EQ(a.registrada, agora);
        EXPECT_EQ(a.vencimento, k.s.vencimento);
        EXPECT_EQ(a.nome, k.s.estrutura);
        EXPECT_EQ(a.modelo, "gpt");
        EXPECT_EQ(a.spot, 95123.5);
        EXPECT_DOUBLE_EQ(a.caixa, k.caixa);
        // A newly followed structure exists only on paper, with nothing settled, sent or closed.
        EXPECT_FALSE(a.liquidacao || a.execucao || a.zeragem);
        EXPECT_EQ(a.pernas.size(), k.s.pernas.size());
    }
}

TEST(SimuladorBtc, SugestoesDeUmaAnaliseTemIdentidadesDistintasEAvisoDasRecusadas) {
    const DataHora agora = utc(2026y / December / 14d, 15h);
    const std::vector<SerieCripto> cadeia = {linha(kC95, 1480, 1500), linha(kC100, 1190, 1210), linha("P", 0, 5)};
    Carteira c;
    c.estruturas.push_back(enviada({}));
    c.estruturas[0].registrada = agora;  // the clock read the same moment as an older one
    // "Ruim A" buys P, which has an ask of 5 but no bid, so both sides are required even for a
    // purchase. "Ruim B" has one good leg and is still refused whole, since Q is neither in the
    // chain nor quoted by the suggestion.
    const std::vector<EstruturaSugerida> lista = {
        estrutura("Compra", {sug(kC95, 95000, false)}),
        estrutura("Ruim A", {sug("P", 1, false)}),
        estrutura("Venda", {sug(kC100, 100000, true)}),
        estrutura("Ruim B", {sug(kC95, 95000, false), sug("Q", 1, true)}),
    };
    const SugestoesSeguidas r = seguir_sugestoes(c, lista, 95000, agora, cadeia);
    EXPECT_EQ(r.adicionadas, 2u);
    ASSERT_TRUE(r.aviso);
    // Both refusals share one notice, in list order, each with its failing leg in parentheses.
    EXPECT_EQ(*r.aviso, "Fora do simulador, por falta dos dois lados do livro: Ruim A (P); Ruim B (Q).");
    ASSERT_EQ(c.estruturas.size(), 3u);
    // The registration time must be unique in the portfolio. As agora is taken, the first addition
    // moves on by 100 ns and the next by 200 ns; the refused suggestion between them uses up no
    // step.
    EXPECT_EQ(c.estruturas[1].registrada, agora + 100ns);
    EXPECT_EQ(c.estruturas[2].registrada, agora + 200ns);
    // A second reading of the same analysis adds nothing.
    const SugestoesSeguidas de_novo = seguir_sugestoes(c, lista, 95000, agora + 1s, cadeia);
    EXPECT_EQ(de_novo.adicionadas, 0u);
    EXPECT_EQ(c.estruturas.size(), 3u);
}

TEST(SimuladorBtc, QuandoAguardaLiquidacao) {
    const Data hoje = 2026y / December / 14d;
    Acompanhada a;
    struct Caso {
        const char* nome;
        Data venc;
        nanoseconds hora;
        bool aguarda;
    };
    // The clock stays on 14 December and only its time varies; the date in each row is the expiry.
    // On the expiry day the wait begins at exactly 08:00 UTC, a past expiry waits at any time, and
    // a future one doesn't wait yet.
    const Caso casos[] = {
        {"hoje às 07:59:59", hoje, 7h + 59min + 59s + 999ms, false},
        {"hoje às 08:00:00", hoje, 8h, true},
        {"ontem à 00:00", 2026y / December / 13d, 0h, true},
        {"ontem às 23:59", 2026y / December / 13d, 23h + 59min, true},
        {"amanhã", 2026y / December / 15d, 23h, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        a.vencimento = k.venc;
        // The structure is shared by the iterations, and each one ends with it settled, so the
        // settlement has to be cleared first.
        a.liquidacao.reset();
        EXPECT_EQ(aguarda_liquidacao(a, utc(hoje, k.hora)), k.aguarda);
        // A settled structure stops waiting whatever its date.
        a.liquidacao = Liquidacao{1, 1};
        EXPECT_FALSE(aguarda_liquidacao(a, utc(hoje, k.hora)));
    }
}

TEST(SimuladorBtc, LiquidacaoNoVencimento) {
    const Data hoje = 2026y / December / 14d;
    const Data d1 = 2026y / December / 13d;
    const Data d3 = 2026y / December / 11d;
    Carteira c;
    Acompanhada credito;  // sold call 100000 for 100, bought call 110000 for 40
    credito.vencimento = hoje;
    credito.caixa = 60;
    credito.pernas = {{"A", 100000, true, false, 1, 100}, {"B", 110000, true, true, 1, 40}};
    Acompanhada ontem = credito;
    ontem.vencimento = d1;
    // Distinct registration times keep the three copies apart, since that moment tells structures
    // from one another.
    ontem.registrada += 1s;
    Acompanhada sem_preco = credito;
    sem_preco.vencimento = d3;
    sem_preco.registrada += 2s;
    c.estruturas = {credito, ontem, sem_preco};
    const PrecosDeLiquidacao precos = {{hoje, 120000}, {d1, 105000}};

    // Dates come back oldest first, although the portfolio holds them as today, 13 and 11
    // December.
    EXPECT_EQ(vencimentos_a_liquidar(c, utc(hoje, 7h + 59min + 59s)), (std::vector<Data>{d3, d1}));
    // Two expiries are due but only the 13th has a price in the table, hence a count of one.
    EXPECT_EQ(liquidar_vencidas(c, precos, utc(hoje, 7h + 59min + 59s)), 1u);  // today's waits for 08:00
    EXPECT_FALSE(c.estruturas[0].liquidacao);
    ASSERT_TRUE(c.estruturas[1].liquidacao);
    // At 105000 the sold 100000 call costs 5000 and the bought 110000 call is worth nothing, so
    // the credit of 60 becomes -4940.
    EXPECT_DOUBLE_EQ(c.estruturas[1].liquidacao->resultado, 60 - 5000);

    EXPECT_EQ(liquidar_vencidas(c, precos, utc(hoje, 8h)), 1u);
    ASSERT_TRUE(c.estruturas[0].liquidacao);
    EXPECT_EQ(c.estruturas[0].liquidacao->preco, 120000);
    // At 120000 the sold call costs 20000 and the bought one returns 10000, which gives 60 - 20000
    // + 10000 = -9930.
    EXPECT_DOUBLE_EQ(c.estruturas[0].liquidacao->resultado, 60 - (120000 - 100000) + (120000 - 110000));
    EXPECT_FALSE(c.estruturas[2].liquidacao);  // its date is not in the table: still waiting

    // A second reply settles nothing again.
    const Carteira antes = c;
    EXPECT_EQ(liquidar_vencidas(c, precos, utc(hoje, 9h)), 0u);
    // Comparing the whole portfolio also catches a settlement that was rewritten without being
    // counted.
    EXPECT_EQ(c, antes);
    // The date without a price stays on the list, so it will be asked for again.
    EXPECT_EQ(vencimentos_a_liquidar(c, utc(hoje, 9h)), std::vector<Data>{d3});
}

TEST(SimuladorBtc, RitmoDoPedidoDeLiquidacao) {
    // With no earlier request one is due at once; after that the interval is 300 seconds, with the
    // limit included. A last request later than now gives a negative interval and counts as not
    // due.
    const steady_clock::time_point t0{seconds{1000}};
    EXPECT_TRUE(liquidacao_vencida(std::nullopt, t0));
    EXPECT_FALSE(liquidacao_vencida(t0, t0 + 299s + 999ms));
    EXPECT_TRUE(liquidacao_vencida(t0, t0 + 300s));
    EXPECT_FALSE(liquidacao_vencida(t0, t0 - 1s));
}

TEST(SimuladorBtc, PosicaoEResultadosDaEstruturaEnviada) {
    const std::vector<SerieCripto> cadeia = {linha(kC95, 1600, 1620), linha(kC100, 1250, 1270)};
    struct Caso {
        const char* nome;
        Acompanhada a;
        PosicaoAberta posicao;
        std::optional<double> se_zerar;
        std::optional<double> real;
    };
    const Acompanhada montada = enviada({fill(kC95, true, 0.1, 1500, 0.5), fill(kC100, false, 0.1, 1190, 0.5)});
    // The first leg filled, the second expired with nothing, and the first was sold back. The
    // position is empty and the real result is -150.5 + 147.5 = -3, fees included.
    Acompanhada desfeita = enviada({fill(kC95, true, 0.1, 1500, 0.5), fill(kC100, false, 0, 0, 0, "EXPIRED")},
                                   {fill(kC95, false, 0.1, 1480, 0.5)});
    Acompanhada zerada = montada;
    // The closing order mirrors the opening fills. The cash goes from -32 to -32 + 169.5 - 130.5 =
    // 7, and with no leg left open that is the real result.
    Envio z;
    z.proposito = Proposito::Zerar;
    z.pernas = {fill(kC95, false, 0.1, 1700, 0.5), fill(kC100, true, 0.1, 1300, 0.5)};
    zerada.zeragem = z;
    // Selling 0.1 - 5e-10 leaves a remainder too small to count as a position, so the structure is
    // treated as closed and has a real result.
    Acompanhada quase = enviada({fill(kC95, true, 0.1, 1500), fill(kC95, false, 0.1 - 5e-10, 1500)});
    Acompanhada liquidada = montada;
    // Settled at 98000 with both legs open: the bought call is worth 0.1 * 3000 = 300 and the sold
    // one nothing, so the real result is -32 + 300 = 268. The stored paper result of 0 plays no
    // part.
    liquidada.liquidacao = Liquidacao{98000, 0};
    Acompanhada parcial = enviada({fill(kC95, true, 0.1, 1500, 0.5), fill(kC100, false, 0.04, 1190, 0.5)});
    // This symbol is in neither the chain nor the recorded legs. There is no quote to close it and
    // no strike to settle it, so both results stay empty even after settlement.
    Acompanhada sumiu = enviada({fill("OUTRA", true, 0.1, 1500)});
    sumiu.liquidacao = Liquidacao{98000, 0};
    Acompanhada papel = montada;
    papel.execucao.reset();

    const double caixa_montada = -150 - 0.5 + 119 - 0.5;
    // Closing now sells bought legs at the bid and buys back sold ones at the ask: for the
    // complete structure -32 + 160 - 127 = 1. It needs an open position, while the real result
    // needs the position closed or the structure settled. In the partly filled case each leg
    // counts with the quantity it really traded, 0.1 and 0.04.
    const std::vector<Caso> casos = {
        {"só no papel", papel, {}, std::nullopt, std::nullopt},
        {"montada", montada, {{kC95, 0.1}, {kC100, -0.1}}, caixa_montada + 0.1 * 1600 - 0.1 * 1270, std::nullopt},
        {"perna falhou e foi desfeita", desfeita, {}, std::nullopt, -150 - 0.5 + 148 - 0.5},
        {"zerada", zerada, {}, std::nullopt, caixa_montada + 170 - 0.5 - 130 - 0.5},
        {"5e-10 conta como zerada", quase, {}, std::nullopt, -0.1 * 1500 + (0.1 - 5e-10) * 1500},
        {"liquidada com pernas abertas", liquidada, {{kC95, 0.1}, {kC100, -0.1}}, caixa_montada + 160 - 127,
         caixa_montada + 0.1 * 3000},
        {"perna executada em parte", parcial, {{kC95, 0.1}, {kC100, -0.04}}, -150 - 0.5 + 47.6 - 0.5 + 160 - 0.04 * 1270,
         std::nullopt},
        {"símbolo que saiu da cadeia e das pernas", sumiu, {{"OUTRA", 0.1}}, std::nullopt, std::nullopt},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const PosicaoAberta p = posicao_aberta(k.a);
        ASSERT_EQ(p.size(), k.posicao.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].first, k.posicao[i].first);
            // Quantities are signed, positive for bought and negative for sold. The tolerance
            // absorbs rounding in sums of decimals such as 0.1.
            EXPECT_NEAR(p[i].second, k.posicao[i].second, 1e-12);
        }
        const auto se_zerar = resultado_se_zerar_agora(k.a, cadeia);
        // Presence is compared before the value, because an empty result means "can't be told" and
        // must not pass for zero.
        ASSERT_EQ(se_zerar.has_value(), k.se_zerar.has_value());
        if (se_zerar) {
            EXPECT_NEAR(*se_zerar, *k.se_zerar, 1e-9);
        }
        const auto real = resultado_real(k.a);
        ASSERT_EQ(real.has_value(), k.real.has_value());
        if (real) {
            EXPECT_NEAR(*real, *k.real, 1e-9);
        }
    }
    // With no chain rows nothing can be valued.
    EXPECT_FALSE(resultado_se_zerar_agora(montada, {}));
}

TEST(SimuladorBtc, ExtremosDaEstruturaPelasPernasGravadas) {
    Acompanhada a;
    a.caixa = -310;
    a.pernas = {{kC95, 95000, true, true, 1, 1500}, {kC100, 100000, true, false, 1, 1190}};
    // Uses the recorded legs and cash, with no fills needed. Below 95000 both calls expire
    // worthless and the 310 paid is lost; from 100000 up the gain stops at 5000 - 310 = 4690. The
    // loss is given as a positive amount.
    const ExtremosNoVencimento e = lucro_e_perda_da_estrutura(a);
    ASSERT_TRUE(e.lucro_maximo && e.perda_maxima);
    EXPECT_DOUBLE_EQ(*e.lucro_maximo, 5000 - 310);
    EXPECT_DOUBLE_EQ(*e.perda_maxima, 310);
    // Without the sold call nothing caps the gain of the bought one, so the maximum profit is
    // empty instead of a very large number.
    a.pernas.pop_back();
    EXPECT_FALSE(lucro_e_perda_da_estrutura(a).lucro_maximo);
}
