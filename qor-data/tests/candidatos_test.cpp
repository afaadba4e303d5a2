/*
 * Follows a suggested option trade from signal to score. The first tests decide whether a price
 * near or across a level raises a criterion and which option series serve as its legs; the next
 * work out the profit and loss of those legs at expiry. The rest close operations with the prices
 * of the exit session, merge daily lists into a Carteira and count the results per criterion. The
 * tables compare option symbols and full states, so a change in selection order or in a reason
 * text shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "b3/candidatos/criterios.hpp"
#include "b3/candidatos/simulador.hpp"
#include "b3/candidatos/vencimento.hpp"

using namespace qor::simulador;
using namespace std::chrono;

namespace {

// The expiry limits below are counted in days from this date: 17 May is 7 days away and 24 May is
// 14.
constexpr Data kSinal = 2024y / May / 10d;  // a Friday

// Perna takes preco_ref before negocios, the reverse of the parameter order here. The default of
// 100 trades is above the 20 that count as liquid in EscolhaDaSerie, so distance to the price
// alone decides unless a test lowers it.
Perna serie(std::string simbolo, bool call, double strike, Data venc, std::uint32_t negocios = 100,
            double preco_ref = 1.0) {
    return Perna{std::move(simbolo), call, strike, venc, preco_ref, negocios};
}

// Three calls and three puts at strikes 28, 30 and 32 of one expiry, 14 days after the signal.
std::vector<Perna> series_padrao() {
    // Three strikes per side matter: EscolhaDaSerie shows that an expiry with just two series of
    // the wanted type is passed over.
    const Data v = 2024y / May / 24d;
    return {serie("C28", true, 28, v), serie("C30", true, 30, v), serie("C32", true, 32, v),
            serie("P28", false, 28, v), serie("P30", false, 30, v), serie("P32", false, 32, v)};
}

}  // namespace

TEST(Criterios, VariacaoMediaPedeNoveVariacoesAbaixoDeCinquentaPorCento) {
    // Ten closes give nine changes, exactly the number needed: five of +10 % and four of -1/11.
    // Their mean size is (0.5 + 0.3636) / 9, about 0.096.
    std::vector<double> dez{10, 11, 10, 11, 10, 11, 10, 11, 10, 11};
    auto m = variacao_media_absoluta(dez);
    ASSERT_TRUE(m);
    EXPECT_NEAR(*m, (5 * 0.1 + 4 * (1.0 / 11.0)) / 9.0, 1e-12);

    dez[5] = 16.5;  // 10 → 16.5 is +65 %: dropped, with the next change 16.5 → 10 kept
    // Eight of the nine changes remain, one short, so the next line expects no mean at all and not
    // a mean over eight.
    EXPECT_EQ(variacoes_relativas(dez).size(), 8u);
    EXPECT_FALSE(variacao_media_absoluta(dez));

    // A zero close drops the change into it (100 %) and the one out of it (infinite).
    std::vector<double> com_zero{10, 11, 0, 11, 10, 11, 10, 11, 10, 11, 10, 11};
    // Twelve closes give eleven changes; losing the two around the zero leaves nine.
    EXPECT_EQ(variacoes_relativas(com_zero).size(), 9u);
    std::vector<double> meio{10, 15};  // exactly 50 % is dropped
    EXPECT_TRUE(variacoes_relativas(meio).empty());
}

TEST(Criterios, ClassificacaoPorRegimeEPosicao) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        const char* nome;
        // By position: the turning level ("virada" in the case names), the call wall, the put wall
        // and the QOR value. The sign of the last picks the regime: positive looks at the walls,
        // negative at the turning level, and zero or NaN gives no signal.
        Niveis niveis;
        // Closeness is measured against this price. In the first case |25.5 - 25| / 25 is exactly
        // 0.02, half the mean move, and still counts.
        double preco;
        // The previous close tells a crossing from mere closeness. From 29.5 to 30.5 over 30 is
        // C3Alta, while 30.9 to 30.4 stays on one side and is C4. Ending exactly on the level is
        // neither.
        double anterior;
        // Empty means no signal, and nivel and pernas of that case are then not compared. Being
        // close to both walls at once also gives none, since 30.3 and 29.7 are each 1 % from 30.
        std::optional<Criterio> criterio;
        double nivel;
        // The call wall suggests a put and the put wall a call, each at the strike nearest to the
        // price: at 25.0 that is P28. C4 takes a call and a put, the call first.
        std::vector<std::string> pernas;
    };
    // Mean move 0.04: close means within 2 % of the price.
    const std::vector<Caso> casos = {
        {"colado na call exatamente no limite", {std::nullopt, 25.5, std::nullopt, 1e6}, 25.0, 25.0, Criterio::C1,
         25.5, {"P28"}},
        {"colado nas duas paredes", {std::nullopt, 30.3, 29.7, 1e6}, 30.0, 30.0, std::nullopt, 0, {}},
        {"só parede de put, colado", {std::nullopt, std::nullopt, 29.8, 1e6}, 30.0, 30.0, Criterio::C2, 29.8, {"C30"}},
        {"longe das duas", {std::nullopt, 35.0, 25.0, 1e6}, 30.0, 30.0, std::nullopt, 0, {}},
        {"QOR zero na parede", {30.0, 30.0, 30.0, 0.0}, 30.0, 30.0, std::nullopt, 0, {}},
        {"QOR NaN", {30.0, 30.0, 30.0, nan}, 30.0, 30.0, std::nullopt, 0, {}},
        {"cruzou para cima", {30.0, std::nullopt, std::nullopt, -1e6}, 30.5, 29.5, Criterio::C3Alta, 30.0, {"C30"}},
        {"cruzou para baixo", {30.0, std::nullopt, std::nullopt, -1e6}, 29.5, 30.5, Criterio::C3Baixa, 30.0, {"P30"}},
        {"abriu abaixo e fechou na virada", {30.0, std::nullopt, std::nullopt, -1e6}, 30.0, 29.5, std::nullopt, 0, {}},
        {"mesmo lado, colado", {30.0, std::nullopt, std::nullopt, -1e6}, 30.4, 30.9, Criterio::C4, 30.0,
         {"C30", "P30"}},
        {"mesmo lado, longe", {30.0, std::nullopt, std::nullopt, -1e6}, 32.0, 33.0, std::nullopt, 0, {}},
        {"negativo sem virada", {std::nullopt, 30.0, 30.0, -1e6}, 30.0, 29.0, std::nullopt, 0, {}},
        {"preço zero", {std::nullopt, 0.0, std::nullopt, 1e6}, 0.0, 0.0, std::nullopt, 0, {}},
    };
    const auto series = series_padrao();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto r = classificar_criterio(c.niveis, series, c.preco, c.anterior, 0.04, kSinal);
        // A failed ASSERT leaves the whole test, so the later cases do not run; the trace above
        // names the case that stopped it.
        ASSERT_EQ(r.has_value(), c.criterio.has_value());
        if (!r) continue;
        EXPECT_EQ(r->criterio, *c.criterio);
        EXPECT_DOUBLE_EQ(r->nivel, c.nivel);
        std::vector<std::string> nomes;
        for (const Perna& p : r->pernas) nomes.push_back(p.simbolo);
        EXPECT_EQ(nomes, c.pernas);
    }
    // With a mean move of zero nothing fires, even with the price exactly on the wall.
    EXPECT_FALSE(classificar_criterio({std::nullopt, 30.0, std::nullopt, 1e6}, series, 30.0, 30.0, 0.0, kSinal));
}

TEST(Criterios, C4SemPutsDisparaSemPernas) {
    auto series = series_padrao();
    // Three calls remain, yet C4 needs both sides. The signal is kept with no legs instead of
    // offering the call by itself.
    std::erase_if(series, [](const Perna& p) { return !p.call; });
    auto r = classificar_criterio({30.0, std::nullopt, std::nullopt, -1.0}, series, 30.1, 30.2, 0.04, kSinal);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->criterio, Criterio::C4);
    EXPECT_TRUE(r->pernas.empty());
}

// Selection runs in two steps. First comes the nearest expiry at least 7 days away with three or
// more series of the wanted type; then, within it, the strike nearest to the price among series
// with 20 trades or more. If none reaches 20, the nearest of them all is taken.
TEST(Criterios, EscolhaDaSerie) {
    const Data d7 = 2024y / May / 17d;
    const Data d6 = 2024y / May / 16d;
    const Data d14 = 2024y / May / 24d;
    struct Caso {
        const char* nome;
        std::vector<Perna> series;
        // Traced for the skipped expiry: 17 May has two calls, so 24 May is used, where strikes
        // 28, 29 and 33 lie 2, 1 and 3 from 30, and D wins. On a tie, as with 31 and 29, the order
        // of the list decides.
        std::optional<std::string> escolhida;
    };
    const std::vector<Caso> casos = {
        {"vencimento a 7 dias serve",
         {serie("A", true, 30, d7), serie("B", true, 31, d7), serie("C", true, 29, d7)}, "A"},
        {"vencimento a 6 dias não serve",
         {serie("A", true, 30, d6), serie("B", true, 31, d6), serie("C", true, 29, d6)}, std::nullopt},
        {"duas séries pulam para o próximo",
         {serie("A", true, 30, d7), serie("B", true, 31, d7), serie("C", true, 28, d14), serie("D", true, 29, d14),
          serie("E", true, 33, d14)},
         "D"},
        {"19 negócios perdem para 20 mais longe",
         {serie("A", true, 30, d7, 19), serie("B", true, 32, d7, 20), serie("C", true, 27, d7, 5)}, "B"},
        {"nenhuma líquida: a mais perto",
         {serie("A", true, 31, d7, 1), serie("B", true, 30.2, d7, 2), serie("C", true, 27, d7, 5)}, "B"},
        {"empate: a primeira da lista",
         {serie("A", true, 31, d7), serie("B", true, 29, d7), serie("C", true, 35, d7)}, "A"},
        {"puts não contam para call",
         {serie("A", false, 30, d7), serie("B", false, 31, d7), serie("C", true, 29, d7)}, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Asks for calls around a price of 30.0, so puts neither count toward the three series nor
        // get chosen.
        auto r = series_do_vencimento(c.series, true, 30.0, kSinal);
        ASSERT_EQ(r.has_value(), c.escolhida.has_value());
        if (r) {
            EXPECT_EQ(r->simbolo, *c.escolhida);
        }
    }
}

TEST(Vencimento, CasosDoPayoff) {
    const Data v = 2024y / June / 21d;
    const Perna p30 = serie("P", false, 30, v);
    const Perna c30 = serie("C", true, 30, v);
    const Perna c32 = serie("C", true, 32, v);
    const Perna p28 = serie("P", false, 28, v);
    struct Caso {
        const char* nome;
        std::vector<Perna> pernas;
        double premio;
        // By position: maximum gain, start and end of the zone where the whole premium is lost,
        // break-even prices, maximum loss and premium. An empty gain means no upper limit, and an
        // empty zone end means the zone is open on that side.
        AnaliseDoVencimento esperado;
    };
    // For the put at 30 bought for 1, the best case is a price of zero: 30 - 1 = 29. It breaks
    // even at 29 and loses the full premium from 30 upward. The strangle loses it all between 28
    // and 32 and breaks even at 27 and 33.
    const std::vector<Caso> casos = {
        {"put 30 por 1", {p30}, 1.0, {29.0, 30.0, std::nullopt, {29.0}, 1.0, 1.0}},
        {"call 30 por 1", {c30}, 1.0, {std::nullopt, std::nullopt, 30.0, {31.0}, 1.0, 1.0}},
        {"straddle 30 por 2", {c30, p30}, 2.0, {std::nullopt, 30.0, 30.0, {28.0, 32.0}, 2.0, 2.0}},
        {"strangle 28/32 por 1", {c32, p28}, 1.0, {std::nullopt, 28.0, 32.0, {27.0, 33.0}, 1.0, 1.0}},
        {"prêmio acima do valor no zero", {p30}, 31.0, {-1.0, 30.0, std::nullopt, {}, 31.0, 31.0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto a = analisar_vencimento(c.pernas, c.premio);
        ASSERT_TRUE(a);
        // Presence is compared before the value, so an unlimited gain is not confused with a
        // number and an empty optional is not dereferenced.
        EXPECT_EQ(a->ganho_maximo.has_value(), c.esperado.ganho_maximo.has_value());
        if (a->ganho_maximo && c.esperado.ganho_maximo) {
            EXPECT_NEAR(*a->ganho_maximo, *c.esperado.ganho_maximo, 1e-12);
        }
        EXPECT_EQ(a->perda_desde, c.esperado.perda_desde);
        EXPECT_EQ(a->perda_ate, c.esperado.perda_ate);
        // The sizes must match before the loop indexes both lists; a mismatch ends the test here.
        ASSERT_EQ(a->empates.size(), c.esperado.empates.size());
        for (std::size_t i = 0; i < a->empates.size(); ++i) EXPECT_NEAR(a->empates[i], c.esperado.empates[i], 1e-12);
        EXPECT_NEAR(a->perda_maxima, c.esperado.perda_maxima, 1e-12);
        EXPECT_EQ(a->premio, c.premio);
    }
    // Paying 31 for a put that is worth at most 30 leaves a best result of -1, so no price gives a
    // gain.
    EXPECT_TRUE(analisar_vencimento(std::vector<Perna>{p30}, 31.0)->nunca_ganha());
    EXPECT_FALSE(analisar_vencimento(std::vector<Perna>{p30}, 1.0)->nunca_ganha());
}

TEST(Vencimento, EntradaInvalidaEStrikesQuaseIguais) {
    const Data v = 2024y / June / 21d;
    const std::vector<Perna> uma{serie("P", false, 30, v)};
    // The premium must be finite and above zero; otherwise there is no analysis, as with an empty
    // list of legs.
    for (double premio : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(analisar_vencimento(uma, premio)) << premio;
    EXPECT_FALSE(analisar_vencimento(std::vector<Perna>{}, 1.0));

    // Strikes 1e-10 apart are one evaluation point: the zone is exactly that point.
    const std::vector<Perna> quase{serie("C", true, 30.0, v), serie("P", false, 30.0 + 1e-10, v)};
    auto a = analisar_vencimento(quase, 2.0);
    ASSERT_TRUE(a);
    // Compared exactly: the merged point keeps the lower strike, 30.0, and not 30.0 + 1e-10.
    EXPECT_EQ(a->perda_desde, 30.0);
    EXPECT_EQ(a->perda_ate, 30.0);
    // A NaN strike neither breaks the order nor becomes a point.
    const std::vector<Perna> quebrada{serie("P", false, std::numeric_limits<double>::quiet_NaN(), v),
                                      serie("P", false, 30.0, v)};
    EXPECT_TRUE(analisar_vencimento(quebrada, 1.0));
}

// ---- closes, merges and the scoreboard ----

namespace {

// Leaves estado at its default, which is open; tests that need another state set it afterwards.
// The signal price of 31.5 is the base for the stock's own return.
Operacao op(std::string ticker, Criterio c, std::vector<Perna> pernas, Data data = kSinal, double preco = 31.5) {
    Operacao o;
    o.data = data;
    o.ticker = std::move(ticker);
    o.criterio = c;
    o.preco_sinal = preco;
    o.nivel = 31.2;
    o.pernas = std::move(pernas);
    return o;
}

// The Monday after the Friday signal. It appears as 13/05 in the expected reason texts.
const Data kSaida = 2024y / May / 13d;
const Data kVenc = 2024y / June / 21d;

}  // namespace

TEST(Simulador, FecharOperacao) {
    const Perna call = serie("ABCDE315", true, 31.5, kVenc, 412, 0.84);
    const Perna put = serie("ABCDQ300", false, 30.0, kVenc, 50, 0.50);
    struct Caso {
        const char* nome;
        Operacao operacao;
        // Closes of the signal day, keyed by option symbol, which give the entry price. When a leg
        // is missing here, its preco_ref is used and the entry is marked as estimated.
        Fechamentos sinal;
        // Closes of the exit day. Besides the options it may hold the stock under its ticker;
        // without it the trade still closes, just with no stock return.
        Fechamentos saida;
        // Traced for the first case: entry 0.84, exit 1.02, and a stock return of 32.13 / 31.5 -
        // 1, about 2 %. One leg without an exit price voids the whole trade, even if the other
        // traded. A signal price of zero leaves the stock return empty, as it would be the
        // divisor.
        Estado esperado;
    };
    const std::vector<Caso> casos = {
        {"fechada", op("ABCD4", Criterio::C2, {call}), {{"ABCDE315", 0.84}}, {{"ABCDE315", 1.02}, {"ABCD4", 32.13}},
         Fechada{0.84, false, 1.02, kSaida, 32.13 / 31.5 - 1.0}},
        {"sem pernas", op("ABCD4", Criterio::C2, {}), {}, {}, SemNegocio{"sem opção sugerida"}},
        {"entrada estimada", op("ABCD4", Criterio::C2, {call}), {}, {{"ABCDE315", 1.0}},
         Fechada{0.84, true, 1.0, kSaida, std::nullopt}},
        {"sem preço de entrada", op("ABCD4", Criterio::C2, {serie("X1", true, 30, kVenc, 1, 0.0)}), {}, {{"X1", 1.0}},
         SemNegocio{"X1 sem preço de entrada"}},
        {"não negociou na saída", op("ABCD4", Criterio::C2, {call}), {{"ABCDE315", 0.84}}, {},
         SemNegocio{"ABCDE315 não negociou em 13/05"}},
        {"C4 com a put parada", op("ABCD4", Criterio::C4, {call, put}), {{"ABCDE315", 0.84}, {"ABCDQ300", 0.5}},
         {{"ABCDE315", 1.0}}, SemNegocio{"ABCDQ300 não negociou em 13/05"}},
        {"preço do sinal zero", op("ABCD4", Criterio::C2, {call}, kSinal, 0.0), {{"ABCDE315", 0.84}},
         {{"ABCDE315", 1.0}, {"ABCD4", 30.0}}, Fechada{0.84, false, 1.0, kSaida, std::nullopt}},
    };
    // Copies each case, because fechar_operacao changes the operation in place and the table is
    // const.
    for (Caso c : casos) {
        SCOPED_TRACE(c.nome);
        fechar_operacao(c.operacao, c.sinal, c.saida, kSaida);
        EXPECT_EQ(c.operacao.estado, c.esperado);
    }
    // Only an open operation is touched.
    Operacao fechada = op("ABCD4", Criterio::C2, {call});
    fechada.estado = SemNegocio{"x"};
    fechar_operacao(fechada, {{"ABCDE315", 1.0}}, {{"ABCDE315", 2.0}}, kSaida);
    EXPECT_EQ(fechada.estado, Estado{SemNegocio{"x"}});
}

// The exit window ends 7 days after the signal of 10 May. On 17 May the operation still waits, and
// from 18 May it is closed without a trade.
TEST(Simulador, JanelaDeSaidaVencidaFechaSemNegocio) {
    Operacao o = op("ABCD4", Criterio::C1, {});
    encerrar_sem_pregao(o, true, 2024y / May / 17d);  // the window's last day: still waits
    EXPECT_TRUE(o.aberta());
    encerrar_sem_pregao(o, true, 2024y / May / 18d);
    EXPECT_EQ(o.estado, Estado{SemNegocio{"nenhum pregão publicado até 17/05"}});
    Operacao p = op("ABCD4", Criterio::C1, {});
    // With false, the reason names the signal's own session, 10/05, as not published; with true,
    // it names the end of the exit window.
    encerrar_sem_pregao(p, false, 2024y / June / 1d);
    EXPECT_EQ(p.estado, Estado{SemNegocio{"a B3 não publicou o pregão de 10/05"}});
}

TEST(Simulador, JuntarLista) {
    Carteira c;
    // The first date identifies the list and the second is the session its levels come from. A
    // merge looks for a stored list with the same first date and then compares the second.
    InfoLista a{kSinal, 2024y / May / 9d, 985, false, 120, 3, {}};
    InfoLista outra{2024y / May / 9d, 2024y / May / 8d, 985, false, 1, 0, {}};
    EXPECT_TRUE(c.juntar_lista(outra, {op("ZZZZ3", Criterio::C1, {}, 2024y / May / 9d)}));
    EXPECT_TRUE(c.juntar_lista(a, {op("ABCD4", Criterio::C2, {})}));
    ASSERT_EQ(c.operacoes.size(), 2u);

    // The same date again with the same levels replaces list and operations, closed ones too.
    c.operacoes[1].estado = SemNegocio{"sem opção sugerida"};
    InfoLista de_novo = a;
    de_novo.analisados = 7;
    EXPECT_TRUE(c.juntar_lista(de_novo, {op("EFGH3", Criterio::C1, {}), op("IJKL4", Criterio::C4, {})}));
    ASSERT_EQ(c.listas.size(), 2u);
    EXPECT_EQ(c.listas.back().analisados, 7u);
    // One operation of 9 May plus the two new ones. ABCD4 is gone although it was already closed.
    ASSERT_EQ(c.operacoes.size(), 3u);
    EXPECT_EQ(c.operacoes[0].ticker, "ZZZZ3");
    EXPECT_EQ(c.operacoes[1].ticker, "EFGH3");

    // Older levels than the stored list's are refused and change nothing.
    const Carteira antes = c;
    // Same list date, but levels from 8 May against the stored 9 May. The copy taken before lets
    // the comparison cover lists and operations together.
    InfoLista velha = a;
    velha.pregao_niveis = 2024y / May / 8d;
    EXPECT_FALSE(c.juntar_lista(velha, {op("MNOP3", Criterio::C1, {})}));
    EXPECT_EQ(c, antes);

    // Re-merging an older date moves it to the end.
    EXPECT_TRUE(c.juntar_lista(outra, {}));
    // The order is that of merging, not of dates: 9 May now stands after 10 May, so back() is not
    // necessarily the latest date.
    EXPECT_EQ(c.listas.back().data, 2024y / May / 9d);
}

TEST(Simulador, AtualizarNaoReabreNemSobrescreveListaRefeita) {
    const Perna call = serie("ABCDE315", true, 31.5, kVenc, 412, 0.84);
    Carteira c;
    c.operacoes = {op("ABCD4", Criterio::C2, {call}), op("EFGH3", Criterio::C1, {})};
    // Plays a copy that was closed elsewhere and is then brought back. The Carteira takes over its
    // state if it still holds the same operation as open.
    Operacao fechada = c.operacoes[0];
    fechada.estado = Fechada{0.84, false, 1.02, kSaida, 0.02};
    Operacao ignorada = op("QQQQ3", Criterio::C1, {});
    ignorada.estado = SemNegocio{"sem opção sugerida"};
    c.atualizar_operacoes({fechada, ignorada});
    EXPECT_EQ(c.operacoes[0].estado, fechada.estado);
    // QQQQ3 has no counterpart in the Carteira, so it is dropped and not added.
    EXPECT_EQ(c.operacoes.size(), 2u);

    // A stale copy can neither reopen it nor close it a second time.
    Operacao velha = op("ABCD4", Criterio::C2, {call});
    c.atualizar_operacoes({velha});
    EXPECT_EQ(c.operacoes[0].estado, fechada.estado);
    Operacao outra_vez = fechada;
    outra_vez.estado = SemNegocio{"x"};
    c.atualizar_operacoes({outra_vez});
    EXPECT_EQ(c.operacoes[0].estado, fechada.estado);

    // A list rebuilt meanwhile (other legs) keeps its new open operation.
    Carteira refeita;
    // Date, ticker and criterion equal those of the old copy, and only the legs differ. The match
    // must therefore include the legs, or the rebuilt operation would be closed with a result that
    // is not its own.
    refeita.operacoes = {op("EFGH3", Criterio::C1, {serie("EFGHX", false, 10, kVenc)})};
    Operacao da_antiga = op("EFGH3", Criterio::C1, {});
    da_antiga.estado = SemNegocio{"sem opção sugerida"};
    refeita.atualizar_operacoes({da_antiga});
    EXPECT_TRUE(refeita.operacoes[0].aberta());
}

TEST(Simulador, Placar) {
    Carteira c;
    // Sets the state directly, without going through fechar_operacao, so the counting is tested
    // apart from the closing rules.
    auto com = [&](Criterio cr, Estado e) {
        Operacao o = op("ABCD4", cr, {});
        o.estado = std::move(e);
        c.operacoes.push_back(std::move(o));
    };
    com(Criterio::C1, Fechada{1.0, false, 1.10, kSaida, {}});
    com(Criterio::C1, Fechada{1.0, false, 0.96, kSaida, {}});
    com(Criterio::C1, Fechada{1.0, false, 1.0, kSaida, {}});  // zero return: closed, not positive
    com(Criterio::C1, Fechada{0.0, false, 1.0, kSaida, {}});  // entry zero: without a trade
    com(Criterio::C1, SemNegocio{"x"});
    com(Criterio::C1, Aberta{});
    com(Criterio::C4, Aberta{});
    const auto placar = calcular_placar(c);
    // There is one row per criterion in a fixed order, even for those without operations, so a row
    // can be found by its index.
    ASSERT_EQ(placar.size(), 5u);
    EXPECT_EQ(placar[0].criterio, Criterio::C1);
    EXPECT_EQ(placar[0].fechadas, 3u);
    EXPECT_EQ(placar[0].positivas, 1u);
    // The closed operation with entry zero and the one already marked SemNegocio. The former has
    // no defined return, so it also stays out of the three in fechadas.
    EXPECT_EQ(placar[0].sem_negocio, 2u);
    EXPECT_EQ(placar[0].abertas, 1u);
    ASSERT_TRUE(placar[0].retorno_medio);
    // The returns are +10 %, -4 % and 0 %, so the mean is 0.06 / 3 = 0.02; the zero return lowers
    // it although it is not counted as positive.
    EXPECT_NEAR(*placar[0].retorno_medio, 0.02, 1e-12);
    EXPECT_EQ(placar[4].criterio, Criterio::C4);
    EXPECT_EQ(placar[4].abertas, 1u);
    // With nothing closed there is no mean to give, and the field stays empty instead of showing
    // zero.
    EXPECT_FALSE(placar[4].retorno_medio);
    EXPECT_EQ(placar[2], (LinhaPlacar{std::nullopt, 0, 0, 0, 0, Criterio::C3Alta}));

    Carteira duas;
    duas.operacoes = {op("A", Criterio::C2, {}), op("B", Criterio::C2, {})};
    duas.operacoes[0].estado = Fechada{1.0, false, 1.10, kSaida, {}};
    duas.operacoes[1].estado = Fechada{1.0, false, 0.96, kSaida, {}};
    // Here the mean runs over two closed operations, (0.10 - 0.04) / 2 = 0.03, and index 1 is the
    // row of C2.
    EXPECT_NEAR(*calcular_placar(duas)[1].retorno_medio, 0.03, 1e-12);
}
