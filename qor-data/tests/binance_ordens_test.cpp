/*
 * Drives the options order client against a fake exchange and checks what it sends, what it
 * reports and how often it asks. An order test scripts the fake's replies, builds a client on the
 * service the fake hands out, makes the call, then compares the result with the fake's record of
 * requests, waits and holdings. Exchange rules are read separately and decide how a leg's price
 * and quantity are rounded before sending. An order POST of unclear outcome is sent once and
 * settled by look-ups under its client id; if those keep failing, the outcome is reported as
 * unknown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <limits>

#include "binance_futuros/ordens.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "corretora_falsa.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::teste::CorretoraFalsa;
using qor::teste::kChaveFalsa;
using qor::teste::kSegredoFalso;
using qor::teste::OrdemGuardada;
namespace teste = qor::teste;

namespace {

// The clock is frozen here, so time-based values can be compared literally: this millisecond count
// shows up in the client ids and in the signed timestamp. A host's pause noted at this instant
// also cannot run out while a test is going on.
const auto kAgora = system_clock::time_point{milliseconds{1700000000000}};

// Of these five entries only the two BTC series are usable. The others lack a lot filter, give the
// tick as a JSON number instead of a string, or have no symbol. The put repeats PRICE_FILTER on
// purpose of order: its first copy has maxPrice "0", the later one has none, and the later one
// must win.
constexpr const char* kInfo = R"({"optionSymbols":[
  {"symbol":"BTC-240628-60000-C","filters":[
     {"filterType":"PRICE_FILTER","minPrice":"5","maxPrice":"100000","tickSize":"5"},
     {"filterType":"LOT_SIZE","minQty":"0.01","maxQty":"100","stepSize":"0.01"}]},
  {"symbol":"SEM-LOTE","filters":[{"filterType":"PRICE_FILTER","tickSize":"5"}]},
  {"symbol":"TICK-NUMERO","filters":[{"filterType":"PRICE_FILTER","tickSize":5},{"filterType":"LOT_SIZE","stepSize":"1"}]},
  {"symbol":"BTC-240628-1000-P","filters":[
     {"filterType":"PRICE_FILTER","tickSize":"0.00050000","maxPrice":"0"},
     {"filterType":"LOT_SIZE","stepSize":"1"},
     {"filterType":"PRICE_FILTER","tickSize":"0.00050000"}]},
  {"nome":"sem simbolo"}]})";

// The rules for the call series: tick 5, price from 5 to 100,000, lot step 0.01, quantity from
// 0.01 to 100. They are read through the real parser, so a parser failure also breaks the order
// tests that use them.
FiltroSerie filtro_padrao() {
    auto f = ler_filtros_opcoes(*json::Valor::ler(kInfo));
    return f.at("BTC-240628-60000-C");
}

// The parameter total is the time-out of a whole request. Tests that need a reply to be lost pass
// a value shorter than the delay scripted in the fake, for instance 300 ms against 5 s.
ClienteOrdens cliente(const CorretoraFalsa& c, milliseconds total = seconds{5}) {
    auto r = ClienteOrdens::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso, c.servico(total, kAgora));
    EXPECT_TRUE(r);
    return std::move(*r);
}

// Both numbers are off the grid, so a send has to round them. The buy price 1237 goes up to the
// next tick, 1240, and 0.029999999, a hair under three steps of 0.01, must count as 0.03 and not
// drop to 0.02.
const PernaParaEnviar kCompra{"BTC-240628-60000-C", 0.029999999, 1237, false};

constexpr const char* kInternal = "Internal error; unable to process your request. Please try again.";
constexpr const char* kInesperada = "An unexpected response was received from the message bus. Execution status unknown.";
constexpr const char* kPaginaHtml = "<html><body><h1>502 Bad Gateway</h1></body></html>";

// A whole-request time-out that a loaded machine running the suite in parallel under the
// sanitizers still meets, where a reply is meant to arrive.
constexpr milliseconds kSemPressa{1500};

// Gives one string for either result, so an order that fills when a refusal was expected fails the
// comparison with its status, with no access to an error that is not there.
std::string texto(const std::expected<Preenchimento, ErroDados>& r) { return r ? r->situacao : r.error().texto(); }

}  // namespace

// The paper environment is checked before the keys: with both keys empty the message is still the
// one about paper. Keys are trimmed first, so " \t " counts as missing and " k " is kept as "k".
TEST(ClienteOrdens, ConstrucaoRecusaPapelEChaveVazia) {
    const struct {
        Ambiente ambiente;
        const char* chave;
        const char* segredo;
        const char* esperado;  // nullptr: built
    } casos[] = {
        {Ambiente::Papel, "", "", "recusado (0): o ambiente está em papel: nenhuma ordem sai do app"},
        {Ambiente::Papel, "k", "s", "recusado (0): o ambiente está em papel: nenhuma ordem sai do app"},
        {Ambiente::Demo, " \t ", "s", "recusado (0): falta a chave ou o segredo da API da Binance nos Ajustes"},
        {Ambiente::Real, "k", "", "recusado (0): falta a chave ou o segredo da API da Binance nos Ajustes"},
        {Ambiente::Real, " k ", " s ", nullptr},
    };
    for (const auto& c : casos) {
        // No service is passed, so the defaults apply and the base address must be the live
        // options host. Nothing is requested here; the client is only built.
        auto r = ClienteOrdens::novo(c.ambiente, c.chave, c.segredo);
        if (!c.esperado) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->chaves.chave, "k");
            EXPECT_EQ(r->chaves.segredo, "s");
            EXPECT_EQ(r->base_opcoes(), "https://eapi.binance.com/eapi/v1");
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().texto(), c.esperado);
        }
    }
}

// Two fakes stand for the two hosts. One service carries both addresses, and the environment given
// to novo picks between them. A count of one on each side proves that neither call went to the
// wrong host.
TEST(ClienteOrdens, DemoVaiAoHostDeTesteERealAoVivo) {
    CorretoraFalsa real, teste;
    ServicoAssinado s = real.servico();
    // Only the demo address is replaced; the live one still points at the other fake.
    s.demo = teste.endereco();
    for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
        auto c = ClienteOrdens::novo(a, kChaveFalsa, kSegredoFalso, s);
        ASSERT_TRUE(c);
        ASSERT_TRUE(consultar_conta_opcoes(*c));
    }
    EXPECT_EQ(real.contar("GET", "/eapi/v1/marginAccount"), 1u);
    EXPECT_EQ(teste.contar("GET", "/eapi/v1/marginAccount"), 1u);
}

TEST(FiltrosOpcoes, LeituraDoExchangeInfo) {
    auto f = ler_filtros_opcoes(*json::Valor::ler(kInfo));
    ASSERT_EQ(f.size(), 2u);  // no lot filter, and a tick given as a number, leave a symbol out
    const FiltroSerie& c = f.at("BTC-240628-60000-C");
    // In order: symbol, tick, price decimals, lowest and highest price, lot step, lowest quantity,
    // quantity decimals, highest quantity. The decimals come from the text of the step: "5" gives
    // 0 and "0.01" gives 2.
    EXPECT_EQ(c, (FiltroSerie{"BTC-240628-60000-C", 5, 0, 5, 100000, 0.01, 0.01, 2, 100}));
    const FiltroSerie& p = f.at("BTC-240628-1000-P");  // the later PRICE_FILTER counts
    // Trailing zeros do not count, so "0.00050000" has 4 decimals, not 8. A missing maxPrice
    // becomes the largest double, meaning no ceiling, and a missing minQty falls back to the lot
    // step, here 1.
    EXPECT_EQ(p.casas_preco, 4u);
    EXPECT_EQ(p.preco_max, std::numeric_limits<double>::max());
    EXPECT_EQ(p.casas_qtd, 0u);
    EXPECT_EQ(p.qtd_min, 1.0);
    // The bare reader answers a wrong shape with an empty map. Telling that apart from a true
    // empty list is the job of buscar_filtros_opcoes, which returns an error for it.
    EXPECT_TRUE(ler_filtros_opcoes(*json::Valor::ler(R"({"optionSymbols":3})")).empty());

    CorretoraFalsa corretora;
    corretora.info_opcoes(kInfo);
    // The rules are read with just an environment and a service: no client and no keys are needed.
    auto lidos = buscar_filtros_opcoes(Ambiente::Demo, corretora.servico());
    ASSERT_TRUE(lidos) << lidos.error();
    EXPECT_EQ(lidos->size(), 2u);
    EXPECT_EQ(corretora.chaves_sem_assinatura(), 0u);
    EXPECT_EQ(buscar_filtros_opcoes(Ambiente::Papel, corretora.servico()).error().texto(),
              "recusado (0): no papel não há ordem para ajustar");
    // The scripted reply is used by the next matching request only. The service leads both
    // environments to this fake, which is why a read for Real receives it too.
    corretora.responder_proximo("GET", "/eapi/v1/exchangeInfo", {503, {}, "fora", {}});
    auto falha = buscar_filtros_opcoes(Ambiente::Real, corretora.servico());
    ASSERT_FALSE(falha);
    EXPECT_EQ(falha.error().texto(),
              "a Binance (opções) respondeu com erro: serviço indisponível no momento (HTTP 503)");
}

// Exchange rules of another shape (a 200 without the list of series, an error object, a list where
// the object belongs) were not read: the send must stop on that, not call every leg an unknown series.
TEST(FiltrosOpcoes, RegrasSemListaDeSeriesSaoFalhaDeFormato) {
    // The four bodies arrive as successful replies with valid JSON, so neither the HTTP status nor
    // the JSON parser can reject them. Only the check for a list under optionSymbols does.
    for (const char* corpo : {R"({"timezone":"UTC","serverTime":1})", R"({"code":-1003,"msg":"Too many requests"})",
                              R"({"optionSymbols":{"BTC-261225-110000-C":{}}})", R"([])"}) {
        CorretoraFalsa corretora;
        corretora.info_opcoes(corpo);
        auto lidos = buscar_filtros_opcoes(Ambiente::Demo, corretora.servico());
        ASSERT_FALSE(lidos) << corpo;
        EXPECT_EQ(lidos.error().texto(), "Binance: formato inesperado — as regras das séries não puderam ser lidas")
            << corpo;
    }
    CorretoraFalsa corretora;
    corretora.info_opcoes(R"({"optionSymbols":[]})");  // a list, even empty, is a reading
    auto vazio = buscar_filtros_opcoes(Ambiente::Demo, corretora.servico());
    ASSERT_TRUE(vazio) << vazio.error();
    EXPECT_TRUE(vazio->empty());
}

// The exchange-information read goes to the hosts the orders go to: it keeps to their pause after a
// 429 or 418, and its own 429 or 418 pauses them, or each click during a ban would lengthen it.
TEST(FiltrosOpcoes, InformacaoDaCorretoraRespeitaAPausaDoHost) {
    using Chamada = std::function<std::optional<ErroDados>(const ServicoAssinado&)>;
    // The options and futures reads return different types. These wrappers reduce both to an
    // optional error, so that one table can drive them; an empty optional means the read
    // succeeded.
    const Chamada opcoes = [](const ServicoAssinado& s) -> std::optional<ErroDados> {
        auto r = buscar_filtros_opcoes(Ambiente::Demo, s);
        return r ? std::nullopt : std::optional{r.error()};
    };
    const Chamada futuros = [](const ServicoAssinado& s) -> std::optional<ErroDados> {
        auto r = buscar_filtros_futuros(Ambiente::Demo, "BTCUSDT", s);
        return r ? std::nullopt : std::optional{r.error()};
    };
    const std::string erro_interno = std::string(R"({"code":-1001,"msg":")") + kInternal + "\"}";
    struct Caso {
        const char* nome;
        const char* caminho;
        Chamada chamar;
        teste::RespostaFalsa resposta;
        bool pausa;
    } casos[] = {
        {"429 com Retry-After nas opções", "/eapi/v1/exchangeInfo", opcoes,
         {429, {{"Retry-After", "120"}}, R"({"code":-1003,"msg":"Too many requests."})", {}}, true},
        {"418 nos futuros", "/fapi/v1/exchangeInfo", futuros,
         {418, {{"Retry-After", "600"}}, R"({"code":-1003,"msg":"Way too many requests; IP banned until 1750000000000."})", {}},
         true},
        {"429 sem Retry-After", "/fapi/v1/exchangeInfo", futuros, {429, {}, "", {}}, true},
        {"500 com o erro da corretora", "/eapi/v1/exchangeInfo", opcoes, {500, {}, erro_interno, {}}, false},
        {"página de manutenção", "/fapi/v1/exchangeInfo", futuros,
         {503, {{"Content-Type", "text/html"}}, kPaginaHtml, {}}, false},
    };
    // Each case calls twice. The first call receives the scripted failure, and the second shows
    // its effect: if the host is paused the request count stays at 1, otherwise it reaches 2.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        CorretoraFalsa corretora;
        corretora.responder_proximo("GET", c.caminho, c.resposta);
        // Both calls share this service and its frozen clock, so a pause of 120 s is still running
        // at the second call however slow the machine is.
        const ServicoAssinado servico = corretora.servico(seconds{5}, kAgora);
        // True here means that an error came back, since the wrapper returns the failure and not
        // the result.
        ASSERT_TRUE(c.chamar(servico));
        const auto segunda = c.chamar(servico);
        if (!c.pausa) {
            EXPECT_EQ(corretora.contar("GET", c.caminho), 2u) << "uma falha que não pede pausa não deve calar o host";
            continue;
        }
        EXPECT_EQ(corretora.contar("GET", c.caminho), 1u) << "pedido enviado durante a pausa";
        // The second call must fail as well, with a text that names the HTTP status which started
        // the pause. The caller can then tell a pause from a new refusal by the exchange.
        ASSERT_TRUE(segunda);
        EXPECT_NE(segunda->texto().find("a Binance pediu pausa (HTTP " + std::to_string(c.resposta.status)),
                  std::string::npos)
            << segunda->texto();
        // The orders to that host wait for the same pause.
        EXPECT_TRUE(corretora.pausas()->pausa(servico.host(Ambiente::Demo), kAgora));
    }

    // A pause started by an order keeps the read unsent as well.
    CorretoraFalsa corretora;
    corretora.info_opcoes(kInfo);
    const ServicoAssinado servico = corretora.servico(seconds{5}, kAgora);
    // The pause is noted after the service was made and still holds the read back, because the
    // fake and its service share one record of pauses, kept by host. A reply of 429 with
    // Retry-After 30 is imitated here without sending an order.
    corretora.pausas()->anotar(servico.host(Ambiente::Demo), 429, "30", kAgora);
    ASSERT_FALSE(buscar_filtros_opcoes(Ambiente::Demo, servico));
    EXPECT_EQ(corretora.contar("GET", "/eapi/v1/exchangeInfo"), 0u);
}

// Prices are rounded towards a fill: up to the next tick for a buy, down for a sell. Quantities go
// down to the lot step so that the order is never larger than asked. The limits are tested after
// rounding, so an error text shows the rounded number.
TEST(FiltrosOpcoes, AjusteAoFiltro) {
    FiltroSerie f = filtro_padrao();
    // A tick of zero means there is no price grid, and the price passes unchanged. A price ceiling
    // of zero is different: it means the series takes no orders, and is refused with its own
    // message.
    FiltroSerie sem_tick = f;
    sem_tick.tick = 0;
    FiltroSerie sem_teto = f;
    sem_teto.preco_max = 0;
    // With tick 5, a buy at 1237 becomes 1240 and a sale 1235. 1240.000001 stays 1240 on both
    // sides, because a tiny excess is treated as noise; a strict round-up would give 1245. A buy
    // at 100001 becomes 100005 and passes the ceiling, a sale at 4 becomes 0 and falls under the
    // floor, and 0.009 becomes 0 contracts. A NaN must be refused by name, as it compares false
    // with any limit.
    const struct {
        const FiltroSerie* filtro;
        bool vende;
        double preco, quantidade;
        double preco_esperado, qtd_esperada;
        const char* erro;
    } casos[] = {
        {&f, false, 1237, 0.029999999, 1240, 0.03, nullptr},
        {&f, true, 1237, 0.025, 1235, 0.02, nullptr},
        {&f, false, 1240.000001, 1, 1240, 1, nullptr},
        {&f, true, 1240.000001, 1, 1240, 1, nullptr},
        {&sem_tick, false, 1237, 1, 1237, 1, nullptr},
        {&sem_teto, false, 1237, 1, 0, 0,
         "recusado (0): BTC-240628-60000-C: a Binance publica teto de preço zero nesta série — ela não aceita ordem "
         "neste ambiente."},
        {&f, false, 100001, 1, 0, 0, "recusado (0): BTC-240628-60000-C: preço 100.005 fora da faixa aceita (5 a 100.000)"},
        {&f, true, 4, 1, 0, 0, "recusado (0): BTC-240628-60000-C: preço 0 fora da faixa aceita (5 a 100.000)"},
        {&f, false, 100, 0.009, 0, 0,
         "recusado (0): BTC-240628-60000-C: 0 contratos é menos que o mínimo da série (0,01)"},
        {&f, false, 100, 101, 0, 0, "recusado (0): BTC-240628-60000-C: 101 contratos passa do máximo da série (100)"},
        {&f, false, 100, std::nan(""), 0, 0, "recusado (0): BTC-240628-60000-C: preço ou quantidade ilegível"},
    };
    for (const auto& c : casos) {
        auto r = ajustar_ao_filtro(*c.filtro, c.vende, c.preco, c.quantidade);
        if (c.erro) {
            ASSERT_FALSE(r) << c.preco;
            EXPECT_EQ(r.error().texto(), c.erro);
        } else {
            ASSERT_TRUE(r) << r.error();
            // Compared with a tolerance because multiples of a step such as 0.01 have no exact
            // binary form.
            EXPECT_NEAR(r->preco, c.preco_esperado, 1e-9);
            EXPECT_NEAR(r->quantidade, c.qtd_esperada, 1e-12);
        }
    }
}

// Keeps ASCII letters and digits and drops the rest, accented letters included. The limit of 8
// counts the characters kept: "Trava de alta 1" loses its spaces first and is then cut to
// "Travadea". An empty result is allowed.
TEST(OrdemOpcao, PrefixoDoIdDoCliente) {
    EXPECT_EQ(prefixo_alfanumerico("Trava de alta 1", 8), "Travadea");
    EXPECT_EQ(prefixo_alfanumerico("çã—!", 8), "");
    EXPECT_EQ(prefixo_alfanumerico("ab1", 8), "ab1");
}

TEST(OrdemOpcao, EnviaFokComParametrosNaOrdemEPreenche) {
    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    auto r = enviar_ordem_opcao(c, kCompra, filtro_padrao(), "Trava de alta 1");
    ASSERT_TRUE(r) << r.error();
    // The client id is "qor", then up to 8 letters or digits of the strategy's name, then the
    // clock in milliseconds. Since it is known before the POST leaves, the order can be looked up
    // even if no reply arrives.
    const std::string id = "qorTravadea1700000000000";
    // The result carries the adjusted values, 0.03 at 1240, and not the 0.029999999 at 1237 that
    // was asked for.
    EXPECT_EQ(*r, (Preenchimento{"BTC-240628-60000-C", true, 1000, id, "FILLED", 0.03, 1240, 0.01}));
    const auto p = corretora.pedidos().at(0);
    EXPECT_EQ(p.metodo, "POST");
    // The parameters travel in the query, with quantity and price written to the decimals of the
    // filter. The signature comes last because it covers the text before it; its value is left to
    // the fake to verify, hence the comparison by prefix.
    EXPECT_TRUE(p.consulta.starts_with("symbol=BTC-240628-60000-C&side=BUY&type=LIMIT&timeInForce=FOK&quantity=0.03&"
                                       "price=1240&newOrderRespType=RESULT&clientOrderId=" +
                                       id + "&recvWindow=5000&timestamp=1700000000000&signature="))
        << p.consulta;
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);

    // A refusal is returned in Portuguese, with its code; nothing else is tried.
    corretora.recusar_proximo("POST", "/eapi/v1/order", -2010, "insufficient balance");
    // A sale this time, refused by a code that leaves no doubt about the order's fate. The count
    // of zero look-ups below covers the filled order above as well: a clear answer is taken as it
    // is.
    auto recusada = enviar_ordem_opcao(c, {"BTC-240628-60000-C", 1, 100, true}, filtro_padrao(), "x");
    EXPECT_EQ(texto(recusada), "recusado (-2010): a Binance recusou o pedido");
    EXPECT_EQ(corretora.contar("GET", "/eapi/v1/order"), 0u);
}

TEST(OrdemOpcao, RespostaSemSituacaoOuSemPrecoMedio) {
    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    // avgPrice "0" (nothing filled) reports the leg's own price as handed in.
    corretora.preencher_em_parte(0.0);
    auto nada = enviar_ordem_opcao(c, kCompra, filtro_padrao(), "a");
    ASSERT_TRUE(nada);
    // 1237 is the price from the leg, not the 1240 that was sent after rounding.
    EXPECT_EQ(nada->preco, 1237);
    EXPECT_EQ(nada->quantidade, 0);

    // Accepted without a status: the order is looked up by its client id before deciding.
    corretora.responder_sem_situacao();
    // With the clock frozen, the name is all that separates this order's client id from the one
    // before it. Using "a" again would give two orders the same id, and the look-up could not tell
    // them apart.
    auto r = enviar_ordem_opcao(c, kCompra, filtro_padrao(), "b");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->situacao, "FILLED");
    // One look-up for the two orders: the first had a status, even with nothing filled, and needed
    // none.
    EXPECT_EQ(corretora.contar("GET", "/eapi/v1/order"), 1u);
}

// A POST that got no reply may have filled: only the exchange's answer to a look-up by
// client id decides, and an order that cannot be looked up is never taken as not placed.
TEST(OrdemOpcao, SemRespostaConsultaPeloIdDoCliente) {
    {
        CorretoraFalsa corretora;
        // The fake takes the order and holds its reply for 5 s, while the client gives up after
        // 300 ms. The fill reported below can therefore only have come from the look-up.
        corretora.aceitar_sem_responder("POST", "/eapi/v1/order", seconds{5});
        auto r = enviar_ordem_opcao(cliente(corretora, milliseconds{300}), kCompra, filtro_padrao(), "Trava");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->situacao, "FILLED");
        EXPECT_EQ(r->quantidade, 0.03);
        EXPECT_EQ(r->id_cliente, "qorTrava1700000000000");
    }
    {
        CorretoraFalsa corretora;  // the exchange's backend timed out: its fate is just as unknown
        corretora.recusar_proximo("POST", "/eapi/v1/order", -1007,
                                  "Timeout waiting for response from backend server. Send status unknown.", 408);
        corretora.posicoes_opcoes("[]");
        auto r = enviar_ordem_opcao(cliente(corretora), kCompra, filtro_padrao(), "Trava");
        ASSERT_FALSE(r);  // not placed: the look-up finds no such order, twice a moment apart
        // The error handed back is the one from the POST, -1007, and not the -2013 of the
        // look-ups. They only prove that the order does not exist; the first error tells why.
        EXPECT_EQ(r.error().texto(),
                  "recusado (-1007): a Binance recusou o pedido");
        EXPECT_EQ(corretora.contar("GET", "/eapi/v1/order"), 2u);
    }
    {
        CorretoraFalsa corretora;  // the order never got there
        // Unlike the first block, this reply is scripted without storing an order, so the look-ups
        // find nothing. The error keeps its kind, a failed fetch, as there was no answer to take a
        // code from.
        corretora.responder_proximo("POST", "/eapi/v1/order", {200, {}, "{}", seconds{5}});
        auto r = enviar_ordem_opcao(cliente(corretora, milliseconds{300}), kCompra, filtro_padrao(), "Trava");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().e<ErroDados::Busca>()) << r.error();
    }
    {
        CorretoraFalsa corretora;  // and the look-up keeps failing for as long as it is tried
        corretora.aceitar_sem_responder("POST", "/eapi/v1/order", seconds{5});
        // Forty scripted refusals are meant to outlast the look-up's time. If they ran out, the
        // next look-up would find the filled order and the outcome would no longer be unknown.
        corretora.limitar("GET", "/eapi/v1/order", 429, std::nullopt, 40);
        auto r = enviar_ordem_opcao(cliente(corretora, milliseconds{300}), kCompra, filtro_padrao(), "Trava");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().texto().find(kEstadoDesconhecido), std::string::npos) << r.error();
        // The client id has to be in the text: it is the only handle for finding the order later.
        EXPECT_NE(r.error().texto().find("qorTrava1700000000000"), std::string::npos);
    }
}

// An options order POST of unclear outcome: whatever the body of a 5xx says, only a look-up by
// client id decides, and a look-up that fails is asked again before anything is concluded.
TEST(DesfechoIncerto, OrdemDeOpcaoConsultadaAteABinanceDizer) {
    // Three endings: filled, proven not placed, and unknown. Only the last one must satisfy
    // desfecho_desconhecido; mixing it up with a refusal would invite sending again an order that
    // may have filled.
    enum class Fim { Casou, Recusada, Desconhecida };
    const struct {
        const char* nome;
        std::function<void(CorretoraFalsa&)> roteiro;
        Fim fim;
        const char* texto;    // of the refusal, or a piece of the unknown-outcome text
        // Expected number of look-ups; 0 means the count is not checked, as in the cases that keep
        // asking until the time is up.
        std::size_t consultas;
    } casos[] = {
        {"503 com -1001 no corpo, ordem executada",
         [](CorretoraFalsa& c) { c.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1001, kInternal, true); },
         Fim::Casou, "", 1},
        {"504 com -1006 no corpo, ordem executada",
         [](CorretoraFalsa& c) { c.falhar_no_servidor("POST", "/eapi/v1/order", 504, -1006, kInesperada, true); },
         Fim::Casou, "", 1},
        {"500 com -1000 no corpo, ordem que não chegou",
         [](CorretoraFalsa& c) { c.falhar_no_servidor("POST", "/eapi/v1/order", 500, -1000, "An unknown error occurred.", false); },
         Fim::Recusada, "recusado (-1000): a Binance recusou o pedido", 2},
        {"502 com página HTML",
         [](CorretoraFalsa& c) { c.responder_proximo("POST", "/eapi/v1/order", {502, {}, kPaginaHtml, {}}); },
         Fim::Recusada, "recusado (502): a Binance recusou o pedido", 2},
        {"200 com página HTML no lugar da ordem",
         [](CorretoraFalsa& c) { c.responder_proximo("POST", "/eapi/v1/order", {200, {}, kPaginaHtml, {}}); },
         Fim::Recusada, "recusado (-2013): a Binance recusou o pedido", 2},
        {"200 com corpo vazio",
         [](CorretoraFalsa& c) { c.responder_proximo("POST", "/eapi/v1/order", {200, {}, "", {}}); },
         Fim::Recusada, "recusado (-2013): a Binance recusou o pedido", 2},
        {"sem resposta, consulta com 429 uma vez",
         [](CorretoraFalsa& c) {
             // The first look-up gets the 429, the second finds the fill: two in all.
             c.aceitar_sem_responder("POST", "/eapi/v1/order", seconds{5});
             c.limitar("GET", "/eapi/v1/order", 429, 1);
         },
         Fim::Casou, "", 2},
        {"sem resposta, consulta fora de hora (-1021) e depois 503",
         [](CorretoraFalsa& c) {
             // Scripted failures are used in the order given: -1021, then 503, then the stored
             // order, which makes three look-ups. Neither failure says anything about the order
             // itself, so neither may end the search.
             c.aceitar_sem_responder("POST", "/eapi/v1/order", seconds{5});
             c.recusar_proximo("GET", "/eapi/v1/order", -1021, "Timestamp for this request is outside of the recvWindow.");
             c.falhar_no_servidor("GET", "/eapi/v1/order", 503, -1001, kInternal, false);
         },
         Fim::Casou, "", 3},
        {"503, ordem executada, e a consulta respondida por um objeto sem situação",
         [](CorretoraFalsa& c) {
             // The 200 to the look-up is an object without a status. It is treated as a failed
             // look-up, so a second one is needed to find the fill.
             c.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1001, kInternal, true);
             c.responder_proximo("GET", "/eapi/v1/order", teste::objeto_200());
         },
         Fim::Casou, "", 2},
        {"503 e a consulta barrada (418) o prazo inteiro",
         [](CorretoraFalsa& c) {
             c.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1001, kInternal, true);
             c.limitar("GET", "/eapi/v1/order", 418, std::nullopt, 40);
         },
         Fim::Desconhecida, kEstadoDesconhecido, 0},
        {"resposta sem situação e a consulta com 429 o prazo inteiro",
         [](CorretoraFalsa& c) {
             c.responder_sem_situacao();
             c.limitar("GET", "/eapi/v1/order", 429, 2, 40);
         },
         Fim::Desconhecida, kEstadoDesconhecido, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        caso.roteiro(corretora);
        auto r = enviar_ordem_opcao(cliente(corretora, kSemPressa), kCompra, filtro_padrao(), "Trava");
        switch (caso.fim) {
            case Fim::Casou:
                ASSERT_TRUE(r) << r.error();
                EXPECT_EQ(r->situacao, "FILLED");
                EXPECT_EQ(r->quantidade, 0.03);
                break;
            case Fim::Recusada:
                ASSERT_FALSE(r);
                EXPECT_FALSE(desfecho_desconhecido(r.error()));
                // The code shown is that of the POST when it had one: -1000 from the body, or the
                // HTTP status 502 when the body is a web page. After a 200 that holds no order
                // there is no such code, and the -2013 of the look-up is shown.
                EXPECT_TRUE(r.error().texto().starts_with(caso.texto)) << r.error();
                break;
            case Fim::Desconhecida:
                ASSERT_FALSE(r);
                EXPECT_TRUE(desfecho_desconhecido(r.error())) << r.error();
                EXPECT_NE(r.error().texto().find("qorTrava1700000000000"), std::string::npos) << r.error();
                // Asked again for the whole minute, never past it.
                const auto esperas = corretora.esperas();
                // Adds up the waits the fake recorded between look-ups. They must fill at least 60
                // s, with up to 5 s of slack for each wait: 12 waits would allow a sum of up to
                // 120 s.
                const auto soma = std::accumulate(esperas.begin(), esperas.end(), milliseconds{0});
                EXPECT_GE(soma, seconds{60});
                EXPECT_LE(soma, seconds{60} + seconds{5} * esperas.size());
                break;
        }
        if (caso.consultas) {
            EXPECT_EQ(corretora.contar("GET", "/eapi/v1/order"), caso.consultas);
        }
        EXPECT_EQ(corretora.contar("POST", "/eapi/v1/order"), 1u);  // never sent twice
    }
}

// An answer whose status does not end the order ("ACCEPTED", live) is no outcome: the order is
// looked up until it ends, or cancelled by its client id and the cancel's reply taken. One "no
// such order" right after a reply of unknown outcome is asked again before it counts.
TEST(DesfechoIncerto, SoUmaSituacaoQueEncerraAOrdemEDesfecho) {
    // The final true makes the fake carry out the order although it answers 503. The client sees
    // only the failure and has to learn the status from a look-up.
    const auto executada_com_503 = [](CorretoraFalsa& c) {
        c.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1006, kInesperada, true);
    };
    // In the first two cases the argument of deixar_aceita sets how many look-ups it takes until
    // the order fills. Without an argument the order stays live until cancelled; with 0 it fills
    // just as the cancel arrives, so the cancel finds nothing live and the fill must still be
    // reported.
    const struct {
        const char* nome;
        std::function<void(CorretoraFalsa&)> roteiro;
        const char* situacao;  // nullptr: unknown outcome
        double quantidade;
        std::size_t cancelamentos;
    } casos[] = {
        {"503, a consulta diz ACCEPTED e a ordem casa na segunda",
         [&](CorretoraFalsa& c) {
             c.deixar_aceita(2);
             executada_com_503(c);
         },
         "FILLED", 0.03, 0},
        {"resposta direta ACCEPTED, casa na consulta seguinte",
         [](CorretoraFalsa& c) { c.deixar_aceita(1); }, "FILLED", 0.03, 0},
        {"503 e a ordem segue aceita o prazo inteiro: cancelada, vale a resposta do cancelamento",
         [&](CorretoraFalsa& c) {
             c.deixar_aceita();
             executada_com_503(c);
         },
         "CANCELLED", 0, 1},
        {"casa no instante do cancelamento, que não acha mais a ordem viva",
         [&](CorretoraFalsa& c) {
             c.deixar_aceita(0);
             executada_com_503(c);
         },
         "FILLED", 0.03, 1},
        {"o cancelamento se perde (503 sem executar): desfecho desconhecido",
         [&](CorretoraFalsa& c) {
             // Here the order stays live and the only cancel is lost with a 503. Neither a fill
             // nor a cancel is confirmed, so the result must be the unknown outcome, and the
             // cancel is not repeated.
             c.deixar_aceita();
             executada_com_503(c);
             c.falhar_no_servidor("DELETE", "/eapi/v1/order", 503, -1001, kInternal, false);
         },
         nullptr, 0, 1},
        {"503 e a primeira consulta ainda não acha a ordem (-2013): perguntada de novo, casou",
         [&](CorretoraFalsa& c) {
             executada_com_503(c);
             c.recusar_proximo("GET", "/eapi/v1/order", -2013, "Order does not exist.");
         },
         "FILLED", 0.03, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        caso.roteiro(corretora);
        auto servico = corretora.servico(kSemPressa, kAgora);
        // Cuts the look-up's time to 10 s. It has to be set before novo receives the service,
        // which is why the helper cliente is not used here.
        servico.prazo_da_consulta = seconds{10};
        auto c = ClienteOrdens::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso, servico);
        ASSERT_TRUE(c);
        auto r = enviar_ordem_opcao(*c, kCompra, filtro_padrao(), "Trava");
        if (caso.situacao) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->situacao, caso.situacao);
            EXPECT_EQ(r->quantidade, caso.quantidade);
            // The reported quantity must match what the fake's account holds: 0.03 after a fill
            // and 0 after a cancel. A wrong report would leave the app's position apart from the
            // real one.
            EXPECT_EQ(corretora.opcoes_na_conta()[kCompra.simbolo], caso.quantidade);
        } else {
            ASSERT_FALSE(r) << r->situacao;
            EXPECT_TRUE(desfecho_desconhecido(r.error())) << r.error();
            // The last status seen is kept in the error, so the reader learns that the order was
            // live when contact was lost.
            EXPECT_NE(r.error().texto().find("ACCEPTED"), std::string::npos) << r.error();
        }
        EXPECT_EQ(corretora.contar("POST", "/eapi/v1/order"), 1u);
        EXPECT_EQ(corretora.contar("DELETE", "/eapi/v1/order"), caso.cancelamentos);
        // Looked up with pauses between, never longer than the look-up's time allows.
        const auto esperas = corretora.esperas();
        // The limit is three times the 10 s set above, which leaves room for asking again after
        // the cancel.
        EXPECT_LE(std::accumulate(esperas.begin(), esperas.end(), milliseconds{0}), seconds{30});
        EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    }
}

// Looking an order of unknown outcome up again only reads, and only the exchange's own answer about
// that order settles it: a fill, an order ended without trading, or "no such order". Every other
// reply, the forms a failing exchange or the way to it documents included, leaves it unknown.
TEST(ReconferenciaDeOrdem, SoARespostaDaBinanceSobreAOrdemDecide) {
    // The number in this id differs from the frozen clock on purpose of the check: the look-up
    // must use the id it is given and not build a new one.
    constexpr const char* kId = "qorTrava1790000000000";
    // Builds an order as the fake would have stored it. The ordered quantity is fixed at 0.03 and
    // the executed part is separate, so a partial fill of 0.01 can be told from the full size.
    const auto guardada = [&](std::string situacao, double executada) {
        OrdemGuardada o;
        o.caminho = "/eapi/v1/order";
        o.id_cliente = kId;
        o.simbolo = kCompra.simbolo;
        o.lado = "BUY";
        o.tipo = "LIMIT";
        o.quantidade = 0.03;
        o.preco = 1240;
        o.executada = executada;
        o.situacao = std::move(situacao);
        return o;
    };
    // The order filled at the exchange, but every look-up gets this answer.
    const auto sempre = [&](teste::RespostaFalsa resposta) {
        // The reply is copied because the parameter is gone by the time the script runs, while
        // guardada lives as long as the test and can be held by reference.
        return [&guardada, resposta](CorretoraFalsa& c) {
            c.guardar_ordem(guardada("FILLED", 0.03));
            // The stored order is filled, so if the client ever got past these replies it would
            // report FILLED and the case would fail. Forty are queued to cover the 10 s of
            // look-ups.
            for (int i = 0; i < 40; ++i) c.responder_proximo("GET", "/eapi/v1/order", resposta);
        };
    };
    const struct {
        const char* nome;
        std::function<void(CorretoraFalsa&)> roteiro;
        // An order the exchange does not have is a successful result with the status
        // kSituacaoInexistente, not an error. Errors are kept for the cases where nothing was
        // learned.
        const char* situacao;  // nullptr: the look-up failed and nothing is known
        double quantidade;
        const char* erro;  // a piece of the failure's text
    } casos[] = {
        {"casou inteira", [&](CorretoraFalsa& c) { c.guardar_ordem(guardada("FILLED", 0.03)); }, "FILLED", 0.03, ""},
        {"casou em parte", [&](CorretoraFalsa& c) { c.guardar_ordem(guardada("PARTIALLY_FILLED", 0.01)); },
         "PARTIALLY_FILLED", 0.01, ""},
        {"expirou sem casar", [&](CorretoraFalsa& c) { c.guardar_ordem(guardada("EXPIRED", 0)); }, "EXPIRED", 0, ""},
        {"cancelada", [&](CorretoraFalsa& c) { c.guardar_ordem(guardada("CANCELLED", 0)); }, "CANCELLED", 0, ""},
        {"a Binance não tem a ordem (-2013)", [](CorretoraFalsa&) {}, kSituacaoInexistente, 0, ""},
        // Not in the books yet at the first look-up: one "no such order" is no proof it never arrived.
        {"-2013 uma vez, depois a ordem casada",
         [&](CorretoraFalsa& c) {
             c.guardar_ordem(guardada("FILLED", 0.03));
             c.recusar_proximo("GET", "/eapi/v1/order", -2013, "Order does not exist.");
         },
         "FILLED", 0.03, ""},
        {"503 com -1001 uma vez, depois a ordem",
         [&](CorretoraFalsa& c) {
             c.guardar_ordem(guardada("FILLED", 0.03));
             c.falhar_no_servidor("GET", "/eapi/v1/order", 503, -1001, kInternal, false);
         },
         "FILLED", 0.03, ""},
        {"503 com -1001 no corpo o prazo inteiro",
         [&](CorretoraFalsa& c) {
             c.guardar_ordem(guardada("FILLED", 0.03));
             c.falhar_no_servidor("GET", "/eapi/v1/order", 503, -1001, kInternal, false, 40);
         },
         nullptr, 0, "recusado (-1001)"},
        {"429 com Retry-After o prazo inteiro",
         [&](CorretoraFalsa& c) {
             c.guardar_ordem(guardada("FILLED", 0.03));
             c.limitar("GET", "/eapi/v1/order", 429, 2, 40);
         },
         nullptr, 0, "recusado (-1003): a Binance recusou o pedido"},
        {"418, endereço barrado",
         [&](CorretoraFalsa& c) {
             c.guardar_ordem(guardada("FILLED", 0.03));
             c.limitar("GET", "/eapi/v1/order", 418, std::nullopt, 40);
         },
         nullptr, 0, "418"},
        {"página HTML com 200", sempre(teste::pagina_html_200()), nullptr, 0, "a resposta não é uma ordem"},
        {"corpo vazio com 200", sempre(teste::corpo_vazio_200()), nullptr, 0, "a resposta não é uma ordem"},
        // A proxy's "success" is a map, but no order: it must not read as an order without status.
        {"objeto sem situação com 200", sempre(teste::objeto_200()), nullptr, 0, "a resposta não é uma ordem"},
        {"sem resposta dentro do tempo",
         [&](CorretoraFalsa& c) {
             // Each reply is held for 1 s against a time-out of 300 ms, so every look-up ends
             // without an answer although the order is there.
             c.guardar_ordem(guardada("FILLED", 0.03));
             for (int i = 0; i < 40; ++i) c.aceitar_sem_responder("GET", "/eapi/v1/order", seconds{1});
         },
         nullptr, 0, "a Binance não respondeu"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        caso.roteiro(corretora);
        auto servico = corretora.servico(milliseconds{300}, kAgora);
        servico.prazo_da_consulta = seconds{10};
        auto c = ClienteOrdens::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso, servico);
        ASSERT_TRUE(c);
        auto r = reconferir_ordem_opcao(*c, kCompra, kId);
        if (caso.situacao) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->situacao, caso.situacao);
            // This is the executed quantity: 0.01 for the partial fill, and 0 for an order that
            // expired or was cancelled.
            EXPECT_EQ(r->quantidade, caso.quantidade);
            EXPECT_EQ(r->id_cliente, kId);
            EXPECT_TRUE(r->comprada);
            // Absent only once the exchange said so twice, a moment apart.
            if (std::string_view(caso.situacao) == kSituacaoInexistente) {
                // Two look-ups with a single wait of 2 s between them. The wait gives an order
                // that is still on its way time to appear before it is declared absent.
                EXPECT_EQ(corretora.contar("GET", "/eapi/v1/order"), 2u);
                EXPECT_EQ(corretora.esperas(), (std::vector<milliseconds>{seconds{2}}));
            }
        } else {
            ASSERT_FALSE(r) << r->situacao;
            // A failed look-up must never pass for an absent order, because the caller could then
            // place it a second time.
            EXPECT_FALSE(ordem_inexistente(r.error()));
            EXPECT_NE(r.error().texto().find("a consulta falhou até o fim do prazo"), std::string::npos) << r.error();
            EXPECT_NE(r.error().texto().find(caso.erro), std::string::npos) << r.error();
        }
        EXPECT_EQ(corretora.contar("POST", "/eapi/v1/order"), 0u);  // it only reads
        EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    }
}

// The USDT entry is chosen wherever it stands in the list; without one the first entry is used, as
// with BNB, and an entry with no name is taken as USDT. Numbers may come as text or as JSON
// numbers, and an unreadable one such as "x" counts as 0. canTrade must be a JSON true: the text
// "true" reads as false. An empty list is an error, not a zero balance.
TEST(ContaOpcoes, ContaEPosicoes) {
    const struct {
        const char* corpo;
        const char* erro;
        ContaOpcoes esperada;
    } casos[] = {
        {R"({"asset":[{"asset":"BTC","marginBalance":"1"},{"asset":"USDT","marginBalance":"10.5","available":9,)"
         R"("unrealizedPNL":"x"}],"canTrade":true})",
         nullptr, {"USDT", 10.5, 9, 0, true}},
        {R"({"asset":[{"asset":"BNB","marginBalance":"2"}],"canTrade":"true"})", nullptr, {"BNB", 2, 0, 0, false}},
        {R"({"asset":[{"marginBalance":"2"}]})", nullptr, {"USDT", 2, 0, 0, false}},
        {R"({"asset":[]})", "Binance: formato inesperado — conta sem saldo em USDT", {}},
        {R"([1,2])", "Binance: formato inesperado — conta sem saldo em USDT", {}},
    };
    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    for (const auto& caso : casos) {
        corretora.conta_opcoes(caso.corpo);
        auto r = consultar_conta_opcoes(c);
        if (caso.erro) {
            EXPECT_EQ(r.error().texto(), caso.erro);
        } else {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, caso.esperada) << caso.corpo;
        }
    }
    corretora.posicoes_opcoes(
        R"([{"symbol":"A","quantity":"-1","entryPrice":"10","markPrice":"12","unrealizedPNL":"-2"},
            {"symbol":"B","quantity":"x"}, {"quantity":"1"}, 7, {"symbol":"C","quantity":0.5}])");
    auto p = consultar_posicoes_opcoes(c);
    ASSERT_TRUE(p);
    // A negative quantity is a short position and keeps its sign. B has an unreadable quantity,
    // the next entry has no symbol and 7 is not an object, so all three are dropped; C stays, with
    // its missing prices read as 0.
    EXPECT_EQ(*p, (std::vector<PosicaoOpcao>{{"A", -1, 10, 12, -2}, {"C", 0.5, 0, 0, 0}}));
    // The collector returns an empty list for something that is not a list. The refusal of such a
    // reply is made by consultar_posicoes_opcoes, or an account would look empty when it was never
    // read.
    EXPECT_TRUE(coletar_posicoes_conta(*json::Valor::ler(R"({"a":1})")).empty());
}

// A 200 that is not the exchange's list of positions is no reading of the account.
TEST(ContaOpcoes, PosicoesQueNaoSaoListaSaoRecusadas) {
    const struct {
        const char* nome;
        teste::RespostaFalsa resposta;
    } casos[] = {
        {"página HTML", teste::pagina_html_200()},
        {"corpo vazio", teste::corpo_vazio_200()},
        {"objeto", teste::objeto_200()},
    };
    for (const auto& caso : casos) {
        CorretoraFalsa corretora;
        // Only one bad reply is scripted, so the second read in the loop gets the fake's usual
        // list. It shows that a refused reading leaves nothing behind that blocks the next one.
        corretora.responder_proximo("GET", "/eapi/v1/position", caso.resposta);
        auto p = consultar_posicoes_opcoes(cliente(corretora));
        ASSERT_FALSE(p) << caso.nome;
        EXPECT_EQ(p.error().texto(),
                  "Binance: formato inesperado — a resposta de /position não é a lista esperada (página que não é da "
                  "Binance, ou vazia)")
            << caso.nome;
        // The next reading, a list, is read as usual.
        EXPECT_TRUE(consultar_posicoes_opcoes(cliente(corretora))) << caso.nome;
    }
}
