/*
 * Tests of how a suggested options structure becomes orders, how those orders are sent leg by leg,
 * and how a run that fails midway is undone. The first tests are pure: they turn a suggestion, or
 * a record of fills, plus the current book into a list of orders, and compare list or refusal
 * text. The sending tests script a fake exchange, run the whole list against it, and then compare
 * the orders it saw with the run's record. The last ones start the same work as a background job
 * and watch its shared progress state. Scripts have to be queued before the run they affect, and
 * the exchange's series list has to be set before the filters are read.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corretora_falsa.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/envio_de_pernas.hpp"

namespace qor::app::simulador_btc {
namespace {

using namespace std::chrono;
using teste::CorretoraFalsa;
using teste::kChaveFalsa;
using teste::kSegredoFalso;

// The same date as the 261225 inside the symbols below.
constexpr Data kVencimento{year{2026}, month{12}, day{25}};

const std::vector<std::string> kSimbolos = {"BTC-261225-90000-C", "BTC-261225-100000-C", "BTC-261225-80000-P"};

// A clock that moves one millisecond per reading, so that every order gets its own client id.
data::ServicoAssinado servico_de(const CorretoraFalsa& corretora, milliseconds total = seconds{5}) {
    // The counter sits behind a shared pointer because the service is copied into clients and
    // jobs: each copy of the lambda goes on from the same count. A counter held by value would
    // restart in every copy and give two orders the same client id.
    auto s = corretora.servico(total);
    auto ms = std::make_shared<std::atomic<std::int64_t>>(1'790'000'000'000);
    s.agora = [ms] { return system_clock::time_point{milliseconds{ms->fetch_add(1)}}; };
    return s;
}

data::ClienteOrdens cliente_de(const data::ServicoAssinado& s) {
    return *data::ClienteOrdens::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso, s);
}

// Asks the fake exchange, so info_opcoes must have been set before. A series left out there has no
// entry in this map, which is how SerieSemFiltroNesteAmbiente gets its missing filter.
std::map<std::string, data::FiltroSerie> filtros_de(const data::ServicoAssinado& s) {
    return *data::buscar_filtros_opcoes(Ambiente::Demo, s);
}

data::SerieCripto linha(std::string simbolo, double bid, double ask) {
    data::SerieCripto l;
    l.simbolo = std::move(simbolo);
    l.bid = bid;
    l.ask = ask;
    return l;
}

// The quantity is a multiple of the contracts per leg, not a number of contracts: 2 with 0.05 per
// leg becomes an order of 0.1.
data::PernaSugerida sugerida(std::string simbolo, bool vendida, double quantidade = 1.0) {
    data::PernaSugerida p;
    p.simbolo = std::move(simbolo);
    p.vendida = vendida;
    p.quantidade = quantidade;
    return p;
}

data::Preenchimento preenchida(std::string simbolo, bool comprada, double quantidade,
                               std::string situacao = "FILLED") {
    // Everything but symbol, side, quantity and status is the same in each fill built here, so
    // only those four can make the cases differ.
    return {std::move(simbolo), comprada, 1, "qorX", std::move(situacao), quantidade, 100.0, 0.0};
}

// Three legs: buy 90000 C at 100, sell 100000 C at 50, buy 80000 P at 200 (each undone 10 away).
std::vector<PernaOrdem> tres_pernas() {
    // The values are symbol, contracts, price, whether the leg is sold, and the price at which it
    // is undone on the other side. The second leg sells 0.1 at 50 and, if the run fails later, is
    // bought back at 60.
    return {{kSimbolos[0], 0.1, 100, false, 90}, {kSimbolos[1], 0.1, 50, true, 60}, {kSimbolos[2], 0.1, 200, false, 190}};
}

// The name matters beyond display: its letters without spaces, cut to "Travadea", are part of the
// client ids checked in UmTrabalhoPorVezEUmEstadoFinal.
CabecalhoEnvio cabecalho() { return {"Trava de alta 1", kVencimento, std::nullopt, Proposito::Montar}; }

TEST(PernasParaMontar, LadoDoLivroOrdemEContratos) {
    const std::vector<data::SerieCripto> linhas = {linha("A", 10, 15), linha("B", 20, 25), linha("C", 30, 35),
                                                   linha("D", 40, 45), linha("SEM-ASK", 5, 0)};
    data::EstruturaSugerida s;
    // Sales and purchases alternate on purpose, so that the reordering shows in the result.
    s.pernas = {sugerida("A", true), sugerida("B", false, 2), sugerida("C", true), sugerida("D", false)};
    auto r = pernas_para_montar(s, linhas, 0.05);
    ASSERT_TRUE(r) << r.error();
    // Purchases come before sales, and each group keeps the suggestion's order: A, B, C, D becomes
    // B, D, A, C. A purchase pays the ask and is undone at the bid; a sale takes the bid and is
    // undone at the ask. B is 2 x 0.05 = 0.1 contracts, bought at 25 and undone at 20.
    const std::vector<PernaOrdem> esperadas = {
        {"B", 0.1, 25, false, 20}, {"D", 0.05, 45, false, 40}, {"A", 0.05, 10, true, 15}, {"C", 0.05, 30, true, 35}};
    EXPECT_EQ(*r, esperadas);

    // One leg without a usable price refuses the whole structure, so there is no partial list to
    // send. An ask of 0 and an ask of NaN are separate cases because a NaN compares false with
    // everything, so a test such as "ask <= 0" alone would let it through.
    const struct {
        const char* simbolo;
        std::vector<data::SerieCripto> linhas;
        const char* texto;
    } recusas[] = {
        {"SEM-ASK", linhas, "SEM-ASK está sem os dois lados do livro; não enviei nada."},
        {"X", linhas, "X saiu da cadeia; não enviei nada."},
        {"A", {}, "A saiu da cadeia; não enviei nada."},  // the feed has just started
        {"NAN", {linha("A", 10, 15), linha("B", 20, 25), linha("C", 30, 35), linha("D", 40, 45), linha("NAN", 10, std::nan(""))}, "NAN está sem os dois lados do livro; não enviei nada."},
    };
    for (const auto& c : recusas) {
        data::EstruturaSugerida ruim = s;
        // The bad leg goes after four legs that are good in most cases, which shows that the good
        // ones before it do not get through on their own.
        ruim.pernas.push_back(sugerida(c.simbolo, false));
        auto recusada = pernas_para_montar(ruim, c.linhas, 1.0);
        ASSERT_FALSE(recusada) << c.simbolo;
        EXPECT_EQ(recusada.error(), c.texto);
    }
}

TEST(PernasParaZerar, SoOQueContinuaAberto) {
    const std::vector<data::SerieCripto> linhas = {linha("A", 10, 15), linha("B", 20, 25), linha("C", 30, 35)};
    Acompanhada base;
    base.vencimento = kVencimento;
    // What is left to close is the net of each symbol over three lists: the run's legs, what the
    // run undid at once, and an earlier closing. A net of zero gives no order, and if no symbol is
    // left the result is an error, not an empty list.
    const struct {
        const char* nome;
        // Partial fills have to count as well. In the third case B sold 0.05 as PARTIALLY_FILLED
        // and bought 0.05 back, net 0; skipping the partial sale would leave a purchase of 0.05
        // that the account does not hold. The status is matched exactly, so "filled" in lower case
        // counts as nothing executed.
        std::vector<data::Preenchimento> pernas, desmontadas;
        // With an earlier closing that bought back B's 0.1, B nets to zero and only A's 0.2
        // remains to be sold.
        std::optional<std::vector<data::Preenchimento>> zeragem;
        // The orders reverse the position, purchases first again: in the first case the sold B is
        // bought at its ask of 25 before the bought A is sold at its bid of 10. C, which expired
        // with 0 filled, gives no order.
        std::vector<PernaOrdem> esperadas;
        // Null when the case should succeed; otherwise the exact error, and the expected orders
        // are not looked at.
        const char* texto;
    } casos[] = {
        {"duas de três casaram: duas ordens, das quantidades executadas",
         {preenchida("A", true, 0.2), preenchida("B", false, 0.1), preenchida("C", true, 0.0, "EXPIRED")},
         {},
         std::nullopt,
         {{"B", 0.1, 25, false, 20}, {"A", 0.2, 10, true, 15}},
         nullptr},
        {"o que o envio desfez na hora não é negociado de novo",
         {preenchida("A", true, 0.2), preenchida("B", false, 0.0, "EXPIRED")},
         {preenchida("A", false, 0.2)},
         std::nullopt,
         {},
         "Esta estrutura não tem perna executada para zerar."},
        {"perna que casou pela metade e foi desfeita não deixa posição fantasma",
         {preenchida("A", true, 0.2), preenchida("B", false, 0.05, "PARTIALLY_FILLED")},
         {preenchida("B", true, 0.05), preenchida("A", false, 0.2)},
         std::nullopt,
         {},
         "Esta estrutura não tem perna executada para zerar."},
        {"uma zeragem anterior que fechou parte deixa só o resto",
         {preenchida("A", true, 0.2), preenchida("B", false, 0.1)},
         {},
         std::vector{preenchida("B", true, 0.1)},
         {{"A", 0.2, 10, true, 15}},
         nullptr},
        {"nada casou", {preenchida("A", true, 0.0), preenchida("B", false, 0.1, "filled")}, {}, std::nullopt, {},
         "Esta estrutura não tem perna executada para zerar."},
        {"perna fora da cadeia", {preenchida("Z", true, 0.1)}, {}, std::nullopt, {},
         "Z saiu da cadeia; não enviei nada."},
    };
    for (const auto& c : casos) {
        Acompanhada a = base;
        a.execucao = Envio{Ambiente::Demo, {}, kVencimento, c.pernas, c.desmontadas, {}, Proposito::Montar, {}};
        if (c.zeragem) a.zeragem = Envio{Ambiente::Demo, {}, kVencimento, *c.zeragem, {}, {}, Proposito::Zerar, {}};
        auto r = pernas_para_zerar(a, linhas);
        if (c.texto) {
            ASSERT_FALSE(r) << c.nome;
            EXPECT_EQ(r.error(), c.texto) << c.nome;
        } else {
            ASSERT_TRUE(r) << c.nome << ": " << r.error();
            EXPECT_EQ(*r, c.esperadas) << c.nome;
        }
    }
}

// What the exchange saw, one "SIDE symbol quantity@price" per order.
std::vector<std::string> ordens_vistas(const CorretoraFalsa& c) {
    std::vector<std::string> v;
    // An order that was refused, or whose answer was scripted whole with responder_proximo, is not
    // in this list, which is why such cases expect no orders although a POST was made.
    for (const auto& o : c.ordens()) {
        v.push_back(fmt::format("{} {} {}@{}", o.lado, o.simbolo, o.quantidade, o.preco));
    }
    return v;
}

// A leg is sent only after the one before it has filled in full. Otherwise the run stops and
// undoes what did fill, last leg first, so a sold option is bought back before the purchase that
// covers it is sold.
TEST(EnviarPernas, PernaAPernaDesfazendoOQueNegociou) {
    const std::string a = kSimbolos[0], b = kSimbolos[1], c = kSimbolos[2];
    const struct {
        const char* nome;
        std::function<void(CorretoraFalsa&)> roteiro;
        std::vector<std::string> ordens;  // at the exchange, in order
        // The first count includes a leg that was answered but did not fill, though not one that
        // was refused. The second counts undoing orders sent, including one that did not fill, as
        // in the case where undoing the second leg fails.
        std::size_t pernas, desmontadas;
        std::string falha;  // empty: none
    } casos[] = {
        {"todas casam", [](CorretoraFalsa&) {},
         {"BUY " + a + " 0.1@100", "SELL " + b + " 0.1@50", "BUY " + c + " 0.1@200"}, 3, 0, ""},
        {"a segunda não casa: a primeira é desfeita no outro lado",
         [](CorretoraFalsa& k) {
             // Each call scripts one coming order, in sequence: the first fills whole and the
             // second fills nothing, which the exchange reports as EXPIRED.
             k.preencher_em_parte(1.0);
             k.preencher_em_parte(0.0);
         },
         {"BUY " + a + " 0.1@100", "SELL " + b + " 0.1@50", "SELL " + a + " 0.1@90"}, 2, 1,
         b + " não casou (EXPIRED): a estrutura não entrou inteira."},
        {"a primeira recusada: nada a desfazer",
         [](CorretoraFalsa& k) { k.recusar_proximo("POST", "/eapi/v1/order", -2010, "Insufficient margin"); },
         {}, 0, 0, a + ": recusado (-2010): a Binance recusou o pedido"},
        {"a parte executada de uma perna que casou pela metade também é desfeita",
         [](CorretoraFalsa& k) {
             k.preencher_em_parte(1.0);
             // Half of 0.1 fills, so exactly 0.05 has to be bought back at 60, not the 0.1 that
             // was ordered.
             k.preencher_em_parte(0.5);
         },
         {"BUY " + a + " 0.1@100", "SELL " + b + " 0.1@50", "BUY " + b + " 0.05@60", "SELL " + a + " 0.1@90"}, 2, 2,
         b + " não casou (PARTIALLY_FILLED): a estrutura não entrou inteira."},
        {"desfazer falha: fica a nota e as outras ainda são desfeitas",
         [](CorretoraFalsa& k) {
             k.preencher_em_parte(1.0);
             k.preencher_em_parte(1.0);
             k.preencher_em_parte(0.0);  // the third does not fill
             // The fifth order, which undoes the first leg, has no script and fills as usual. It
             // shows that a failed undo does not stop the remaining ones.
             k.preencher_em_parte(0.0);  // undoing the second does not either
         },
         {"BUY " + a + " 0.1@100", "SELL " + b + " 0.1@50", "BUY " + c + " 0.1@200", "BUY " + b + " 0.1@60",
          "SELL " + a + " 0.1@90"},
         3, 2,
         c + " não casou (EXPIRED): a estrutura não entrou inteira. Ficou na conta, para resolver na Binance: " + b +
             " 0,10."},
        {"503 com erro em JSON: a ordem é consultada, casou, e o envio segue",
         [](CorretoraFalsa& k) {
             // The last argument lets the order execute behind the error. Sending it again would
             // buy twice, so the expected list has a single BUY of the first leg.
             k.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1001,
                                  "Internal error; unable to process your request. Please try again.", true);
         },
         {"BUY " + a + " 0.1@100", "SELL " + b + " 0.1@50", "BUY " + c + " 0.1@200"}, 3, 0, ""},
        {"casou com zero contratos conta como não casada",
         [](CorretoraFalsa& k) {
             // FILLED with an executed quantity of 0 must not pass for a fill: going on would sell
             // the second leg with nothing bought to cover it.
             k.responder_proximo("POST", "/eapi/v1/order",
                                 {200, {{"Content-Type", "application/json"}},
                                  R"({"orderId":7,"symbol":")" + kSimbolos[0] +
                                      R"(","clientOrderId":"x","status":"FILLED","executedQty":"0","avgPrice":"0"})",
                                  {}});
         },
         {}, 1, 0, a + " não casou (FILLED): a estrutura não entrou inteira."},
    };
    for (const auto& caso : casos) {
        // A new exchange for each case, so that scripts left unused by one case cannot reach the
        // next.
        CorretoraFalsa corretora;
        corretora.info_opcoes(teste::info_opcoes_de(kSimbolos));
        const auto s = servico_de(corretora);
        caso.roteiro(corretora);
        const Envio e = enviar_pernas(cliente_de(s), filtros_de(s), tres_pernas(), cabecalho(),
                                      DataHora{seconds{1'790'000'000}});
        EXPECT_EQ(ordens_vistas(corretora), caso.ordens) << caso.nome;
        EXPECT_EQ(e.pernas.size(), caso.pernas) << caso.nome;
        EXPECT_EQ(e.desmontadas.size(), caso.desmontadas) << caso.nome;
        EXPECT_EQ(e.falha.value_or(""), caso.falha) << caso.nome;
        EXPECT_EQ(e.ambiente, Ambiente::Demo);
        EXPECT_EQ(e.vencimento, kVencimento);
        EXPECT_EQ(e.quando, DataHora{seconds{1'790'000'000}});
        EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    }
}

// The sold leg reaches the exchange, the answer is a 503, and the look-up finds it still
// "ACCEPTED": that is no outcome. Undoing the bought leg then would leave the sold one to fill
// alone (a naked short call), so the run waits for it to end, or cancels it, before anything else.
TEST(EnviarPernas, PernaAindaAceitaNaoEDesfecho) {
    const std::string a = kSimbolos[0], b = kSimbolos[1], c = kSimbolos[2];
    const struct {
        const char* nome;
        // Which look-up finds the order filled; empty means that it does not fill by itself.
        std::optional<int> casa_na_consulta;
        std::size_t desmontadas;
        std::string falha;
    } casos[] = {
        {"casa na segunda consulta: a estrutura entra inteira", 2, 0, ""},
        {"não casa no prazo: cancelada, e só então a compra é desfeita", std::nullopt, 1,
         b + " não casou (CANCELLED): a estrutura não entrou inteira."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        corretora.info_opcoes(teste::info_opcoes_de(kSimbolos));
        auto s = servico_de(corretora);
        // Bounds how long the run waits for the accepted order. In the second case this time runs
        // out, the order is cancelled, and only then is the purchase undone.
        s.prazo_da_consulta = seconds{10};
        const auto filtros = filtros_de(s);
        // Scripts for a path are used up in order, so this one takes the first POST and leaves the
        // 503 below for the sold leg.
        corretora.aceitar_sem_responder("POST", "/eapi/v1/order", milliseconds{0});  // the first leg, as usual
        // The 1 skips one order, so that the sold leg and not the first is the one left accepted.
        corretora.deixar_aceita(caso.casa_na_consulta, 1);
        corretora.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1006,
                                     "An unexpected response was received from the message bus. Execution status "
                                     "unknown.",
                                     true);
        Acompanhada registro;
        registro.execucao = enviar_pernas(cliente_de(s), filtros, tres_pernas(), cabecalho(), {});
        // Whatever the exchange does with the sold order afterwards, it does not change the account.
        const auto ordens = corretora.ordens();
        ASSERT_GE(ordens.size(), 2u);
        // False because the sold order has already ended, filled or cancelled. A true here would
        // mean that the run finished with an order still live.
        EXPECT_FALSE(corretora.casar_aceita(ordens[1].id_cliente));
        EXPECT_EQ(registro.execucao->desmontadas.size(), caso.desmontadas);
        EXPECT_EQ(registro.execucao->falha.value_or(""), caso.falha);
        // What the record holds open is what the account holds.
        std::map<std::string, double> aberta;
        for (const auto& [simbolo, q] : posicao_aberta(registro)) aberta[simbolo] = q;
        const auto conta = corretora.opcoes_na_conta();
        // The sizes are compared before the loop because aberta[simbolo] adds a zero entry for a
        // symbol it lacks.
        EXPECT_EQ(aberta.size(), conta.size());
        for (const auto& [simbolo, q] : conta) EXPECT_NEAR(aberta[simbolo], q, 1e-9) << simbolo;
        if (caso.desmontadas == 0) {
            EXPECT_EQ(conta, (std::map<std::string, double>{{a, 0.1}, {b, -0.1}, {c, 0.1}}));
        }
    }
}

TEST(EnviarPernas, SerieSemFiltroNesteAmbiente) {
    CorretoraFalsa corretora;
    corretora.info_opcoes(teste::info_opcoes_de({kSimbolos[0], kSimbolos[2]}));  // the second leg's series is missing here
    const auto s = servico_de(corretora);
    const Envio e = enviar_pernas(cliente_de(s), filtros_de(s), tres_pernas(), cabecalho(), {});
    // The missing filter is only met when the second leg's turn comes. By then the first has
    // filled, so it is sold again at 90; the second leg and the third are not sent.
    EXPECT_EQ(ordens_vistas(corretora),
              (std::vector<std::string>{"BUY " + kSimbolos[0] + " 0.1@100", "SELL " + kSimbolos[0] + " 0.1@90"}));
    EXPECT_EQ(e.falha, kSimbolos[1] + " não existe neste ambiente da Binance.");
}

TEST(EnviarPernas, PernaDeDestinoIncertoNuncaEDesfeitaAsCegas) {
    // The first order reaches the exchange and fills, but the exchange's answer does not tell
    // how it ended and every look-up by its client id is refused for its rate.
    const struct {
        const char* nome;
        std::function<void(CorretoraFalsa&)> roteiro;
    } casos[] = {
        {"resposta sem situação", [](CorretoraFalsa& k) { k.responder_sem_situacao(); }},
        {"sem resposta", [](CorretoraFalsa& k) { k.aceitar_sem_responder("POST", "/eapi/v1/order", seconds{1}); }},
        {"502 com página HTML",
         [](CorretoraFalsa& k) {
             k.responder_proximo("POST", "/eapi/v1/order", {502, {}, "<html><body>Bad Gateway</body></html>", {}});
         }},
    };
    for (const auto& c : casos) {
        CorretoraFalsa corretora;
        corretora.info_opcoes(teste::info_opcoes_de(kSimbolos));
        // A limit of 300 ms makes the answer that comes after 1 second in the second case a
        // time-out.
        const auto s = servico_de(corretora, milliseconds{300});
        const auto filtros = filtros_de(s);
        c.roteiro(corretora);
        // No Retry-After is given here, and 40 refusals are meant to outlast the look-ups of the
        // run.
        corretora.limitar("GET", "/eapi/v1/order", 429, std::nullopt, 40);
        const Envio e = enviar_pernas(cliente_de(s), filtros, tres_pernas(), cabecalho(), {});
        // Only the first order went out: nothing was sold against a purchase nobody confirmed.
        EXPECT_LE(ordens_vistas(corretora).size(), 1u) << c.nome;
        ASSERT_EQ(e.pernas.size(), 1u) << c.nome;
        // The leg stays in the record with the unknown status instead of being dropped, so that it
        // can still be looked up later.
        EXPECT_EQ(e.pernas[0].situacao, kSituacaoDesconhecida) << c.nome;
        EXPECT_TRUE(e.desmontadas.empty()) << c.nome;
        ASSERT_TRUE(e.falha) << c.nome;
        EXPECT_NE(e.falha->find(data::kEstadoDesconhecido), std::string::npos) << *e.falha;
        // Saying that the leg did not fill would state an outcome nobody knows.
        EXPECT_EQ(e.falha->find("não casou"), std::string::npos) << *e.falha;
    }
}

// The sold leg times out and its look-up is refused for the rate the whole time: it may have
// filled, so the bought hedge before it is not undone, no further leg is sent, and the run's
// record keeps both legs.
TEST(EnviarPernas, VendaDeDestinoIncertoDeixaAsProtecoesNoLugar) {
    const std::string a = kSimbolos[0], b = kSimbolos[1];
    CorretoraFalsa corretora;
    corretora.info_opcoes(teste::info_opcoes_de(kSimbolos));
    const auto s = servico_de(corretora, milliseconds{300});
    const auto filtros = filtros_de(s);
    corretora.esquecer_pedidos();
    // The first POST is answered; the second reaches the exchange (and fills) but its answer comes too late.
    corretora.aceitar_sem_responder("POST", "/eapi/v1/order", milliseconds{0});
    corretora.aceitar_sem_responder("POST", "/eapi/v1/order", seconds{1});
    // Each refusal asks for a pause of 2 seconds, and there are enough of them to cover the whole
    // time the run keeps looking.
    corretora.limitar("GET", "/eapi/v1/order", 429, 2, 60);
    const Envio e = enviar_pernas(cliente_de(s), filtros, tres_pernas(), cabecalho(), {});

    EXPECT_EQ(ordens_vistas(corretora), (std::vector<std::string>{"BUY " + a + " 0.1@100", "SELL " + b + " 0.1@50"}));
    EXPECT_EQ(corretora.contar("POST", "/eapi/v1/order"), 2u);  // no unwinding, no third leg
    ASSERT_EQ(e.pernas.size(), 2u);
    EXPECT_EQ(e.pernas[0].situacao, "FILLED");
    EXPECT_EQ(e.pernas[1].simbolo, b);
    EXPECT_FALSE(e.pernas[1].comprada);
    EXPECT_EQ(e.pernas[1].situacao, kSituacaoDesconhecida);
    EXPECT_EQ(e.pernas[1].id_cliente, corretora.ordens().at(1).id_cliente);  // what to look for at the exchange
    EXPECT_TRUE(e.desmontadas.empty());
    ASSERT_TRUE(e.falha);
    EXPECT_TRUE(e.falha->starts_with(b + ": ")) << *e.falha;
    // The second search starts just past the first match, so it finds the phrase only if it was
    // repeated.
    const auto primeira = e.falha->find(data::kEstadoDesconhecido);
    ASSERT_NE(primeira, std::string::npos) << *e.falha;
    EXPECT_EQ(e.falha->find(data::kEstadoDesconhecido, primeira + 1), std::string::npos) << "said once: " << *e.falha;
    // The confirmed purchase is listed plainly and the sale without an outcome with "talvez".
    // Quantities are written with a decimal comma and two places.
    EXPECT_TRUE(e.falha->ends_with("Pode ter ficado na conta: " + a + " 0,10, talvez " + b + " 0,10.")) << *e.falha;
    // Look-ups waited for the pauses and backed off, for about a minute.
    milliseconds esperado{0};
    for (auto d : corretora.esperas()) esperado += d;
    // The lower bound shows that the run does not give up early, the upper one that it does give
    // up. The sum is of the waits asked for, which the fake service records.
    EXPECT_GE(esperado, seconds{60});
    EXPECT_LE(esperado, seconds{130});
}

TEST(IniciarEnvio, UmTrabalhoPorVezEUmEstadoFinal) {
    CorretoraFalsa corretora;
    corretora.info_opcoes(teste::info_opcoes_de(kSimbolos));
    auto andamento = std::make_shared<Andamento>();
    int repinturas = 0;
    std::vector<std::function<void()>> guardadas;
    // Keeps the job's body instead of starting a thread, so the test can look at the state between
    // the start and the work. Returning true reports that the thread started.
    const data::LancarThread guardar = [&](const std::string& nome, std::function<void()> corpo) {
        EXPECT_EQ(nome, "");
        guardadas.push_back(std::move(corpo));
        return true;
    };
    EntradaDoTrabalho entrada{Ambiente::Demo, kChaveFalsa,          kSegredoFalso, tres_pernas(),
                              cabecalho(),    andamento,            [&] { ++repinturas; },
                              servico_de(corretora)};
    // Well apart from the run's clock, which starts at 1'790'000'000 seconds, so that swapping the
    // target time and the sending time would show.
    entrada.cabecalho.alvo = DataHora{seconds{1'780'000'000}};

    ASSERT_TRUE(iniciar_envio(entrada, guardar));
    // The state is set by the start itself, before the body has run; that is what makes the second
    // confirmation below find the job busy.
    EXPECT_EQ(andamento->retrato(), EstadoAndamento{andamento::Enviando{entrada.cabecalho.alvo}});
    // A second confirmation, to send or to zero, while the first runs starts nothing.
    EXPECT_FALSE(iniciar_envio(entrada, guardar));
    EXPECT_FALSE(iniciar_zeragem(entrada, guardar));
    ASSERT_EQ(guardadas.size(), 1u);
    // Starting does not raise the version; the job raises it once, when its final state is in
    // place.
    EXPECT_EQ(andamento->versao.load(), 0u);

    guardadas[0]();
    const auto fim = andamento->retrato();
    ASSERT_TRUE(std::holds_alternative<andamento::Concluido>(fim));
    const Envio& e = std::get<andamento::Concluido>(fim).envio;
    EXPECT_EQ(e.pernas.size(), 3u);
    EXPECT_EQ(e.alvo, entrada.cabecalho.alvo);
    // Read from the run's clock before the first order's client id.
    const auto ms_quando = duration_cast<milliseconds>(e.quando.time_since_epoch()).count();
    EXPECT_GE(ms_quando, 1'790'000'000'000);
    // A string comparison, which orders the ids by time because both numbers have 13 digits. It is
    // strict: the sending time has to be an earlier reading than the one in the first id.
    EXPECT_LT(fmt::format("qorTravadea{}", ms_quando), e.pernas[0].id_cliente);
    EXPECT_EQ(andamento->versao.load(), 1u);
    EXPECT_EQ(repinturas, 1);
    EXPECT_EQ(corretora.ordens().size(), 3u);
}

// Whatever goes wrong before the first order has to end in the failed state with its reason and
// with no order sent. Code 0 marks a refusal made by the app itself, unlike the exchange's own
// codes such as -2010. A secret of blanks counts as missing.
TEST(IniciarEnvio, FalhasAntesDaPrimeiraOrdem) {
    const struct {
        const char* nome;
        Ambiente ambiente;
        const char* segredo;
        std::function<void(CorretoraFalsa&)> roteiro;
        const char* texto;
    } casos[] = {
        {"papel", Ambiente::Papel, kSegredoFalso, [](CorretoraFalsa&) {},
         "recusado (0): o ambiente está em papel: nenhuma ordem sai do app"},
        {"sem segredo", Ambiente::Real, "  ", [](CorretoraFalsa&) {},
         "recusado (0): falta a chave ou o segredo da API da Binance nos Ajustes"},
        {"limites", Ambiente::Demo, kSegredoFalso,
         [](CorretoraFalsa& c) { c.responder_proximo("GET", "/eapi/v1/exchangeInfo", {503, {}, "fora", {}}); },
         "Não consegui os limites das séries: a Binance (opções) respondeu com erro: serviço indisponível no momento (HTTP 503)"},
    };
    for (const auto& c : casos) {
        CorretoraFalsa corretora;
        corretora.info_opcoes(teste::info_opcoes_de(kSimbolos));
        c.roteiro(corretora);
        auto andamento = std::make_shared<Andamento>();
        // The repaint callback is left empty, so the job also has to finish without one.
        EntradaDoTrabalho entrada{c.ambiente, kChaveFalsa, c.segredo, tres_pernas(), cabecalho(), andamento, {},
                                  servico_de(corretora)};
        // Runs the body at once on this thread, so the final state is there when the call returns.
        // It goes through iniciar_zeragem, so the closing path is covered as well.
        ASSERT_TRUE(iniciar_zeragem(entrada, [](const std::string&, std::function<void()> corpo) {
            corpo();
            return true;
        }));
        EXPECT_EQ(andamento->retrato(),
                  EstadoAndamento{andamento::Falhou{fmt::format(fmt::runtime(c.texto), corretora.endereco())}})
            << c.nome;
        EXPECT_EQ(andamento->versao.load(), 1u);
        EXPECT_TRUE(corretora.ordens().empty());
    }
    // A thread that cannot start leaves the panel with a failure, and a later job can start.
    auto andamento = std::make_shared<Andamento>();
    // Only the progress state is filled in, since the launcher below refuses and the body does not
    // run.
    EntradaDoTrabalho entrada;
    entrada.andamento = andamento;
    EXPECT_FALSE(iniciar_envio(entrada, [](const std::string&, std::function<void()>) { return false; }));
    // Were the state left as sending, the panel would look busy for good and each later start
    // would be turned away.
    EXPECT_TRUE(std::holds_alternative<andamento::Falhou>(andamento->retrato()));
    // Still 0, because the failure was set by the caller's side and not by a job that ran.
    EXPECT_EQ(andamento->versao.load(), 0u);
}

}  // namespace
}  // namespace qor::app::simulador_btc
