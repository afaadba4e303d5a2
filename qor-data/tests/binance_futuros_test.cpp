/*
 * Exercises the futures client end to end against a fake exchange held in memory, from building
 * the client to sending, protecting, looking up and cancelling orders and reading the account. A
 * typical test sets up a `CorretoraFalsa`, queues the odd replies it wants, gets a client from
 * `cliente`, makes one call and then checks both the returned value and the requests the fake
 * recorded. Replies are queued before the call they are meant for, since the next matching request
 * uses them up. The clock is the fake's and starts at a fixed instant, so client ids, waits and
 * pauses come out exact. The last tests cover sends left without an outcome and the pauses the
 * exchange asks for.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_futuros/comandos.hpp"
#include "binance_futuros/conta.hpp"
#include "binance_futuros/ordens.hpp"
#include "corretora_falsa.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::teste::CorretoraFalsa;
using qor::teste::kChaveFalsa;
using qor::teste::kSegredoFalso;
using qor::teste::RespostaFalsa;

namespace {

// The instant ends up inside the client ids, which are a role prefix plus the send's milliseconds.
// That is why the tests can expect `qorp-pc-1700000000000` word for word; changing this value
// breaks those texts.
const auto kAgora = system_clock::time_point{milliseconds{1700000000000}};

// Builds a Demo client wired to the fake's service. `total` is the time a request may take, waits
// included: with the default 5 s a 3 s pause is waited out and a 120 s one is refused, and one
// test passes 300 ms so that a reply held back for 5 s never arrives in time.
ClienteFuturos cliente(const CorretoraFalsa& c, milliseconds total = seconds{5}) {
    auto r = ClienteFuturos::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso, c.servico(total, kAgora));
    EXPECT_TRUE(r);
    return std::move(*r);
}

// The rules most order tests run under: price tick 0.1 with 1 decimal, quantity step 0.001 with 3
// decimals, quantity from 0.001 to 1000, and at least 100 USDT of notional. Tests that are not
// about the notional set `nocional_min` to 0 on their own copy.
FiltroFuturos filtro() { return {"BTCUSDT", 0.1, 1, 0.001, 3, 0.001, 1000, 100}; }

// Bodies of server-side failures, sent with codes such as -1001 and -1006. They leave open whether
// the order went in, so the client must not read them as a refusal.
constexpr const char* kInternal = "Internal error; unable to process your request. Please try again.";
constexpr const char* kInesperada = "An unexpected response was received from the message bus. Execution status unknown.";

// Keeps the requests in the order the fake received them, so a test can compare the whole sequence
// of a reading and not just how many calls there were.
std::vector<std::string> caminhos(const CorretoraFalsa& c) {
    std::vector<std::string> v;
    for (const auto& p : c.pedidos()) v.push_back(p.metodo + " " + p.caminho);
    return v;
}

// The query of a recorded request without its receive window, timestamp and signature.
std::string consulta(const qor::teste::PedidoGravado& p) {
    // The cut starts one character earlier to drop the `&` as well. In
    // `symbol=BTCUSDT&recvWindow=...` the match is at 15 and the first 14 characters are kept. At
    // position 0 there is no `&` before it and the result is empty, which also keeps `i - 1` from
    // wrapping. This relies on the receive window being the first of the signing parameters.
    const auto i = p.consulta.find("recvWindow=");
    return i == std::string::npos ? p.consulta : p.consulta.substr(0, i == 0 ? 0 : i - 1);
}

}  // namespace

TEST(ClienteFuturos, ConstrucaoEBase) {
    // The paper environment is refused before the keys are looked at: both are empty here, yet the
    // message speaks of the environment and not of a missing key.
    EXPECT_EQ(ClienteFuturos::novo(Ambiente::Papel, "", "").error().texto(),
              "recusado (0): o ambiente está em papel: nenhuma ordem de futuro sai do app");
    // A key made of blanks counts as missing. The next case shows why: keys are trimmed, so `" k
    // "` is stored as `k`, and three blanks would leave nothing.
    EXPECT_EQ(ClienteFuturos::novo(Ambiente::Real, "   ", "s").error().texto(),
              "recusado (0): falta a chave ou o segredo da API da Binance nos Ajustes");
    auto c = ClienteFuturos::novo(Ambiente::Real, " k ", "s");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->chaves.chave, "k");
    EXPECT_EQ(c->base_futuros(), "https://fapi.binance.com/fapi");
    EXPECT_EQ(ClienteFuturos::novo(Ambiente::Demo, "k", "s")->base_futuros(), "https://testnet.binancefuture.com/fapi");
}

// A refusal takes its code from the JSON body when there is one and falls back to the HTTP status
// when there is not, as with the 502 whose body is plain text. Known codes get a text that tells
// the user what to do; the others share one general sentence.
TEST(ClienteFuturos, TextosDasRecusas) {
    const struct {
        int status;
        const char* corpo;
        std::int64_t codigo;
        std::string texto;
    } casos[] = {
        {400, R"({"code":-2019,"msg":"Margin is insufficient."})", -2019,
         "margem insuficiente na conta de futuros para esta ordem"},
        {400, R"({"code":-2011,"msg":"Unknown order sent."})", -2011, "a Binance recusou o pedido"},
        {400, R"({"code":-1021})", -1021,
         "o relógio do computador está fora de hora para a Binance: acerte a hora do Windows e tente de novo"},
        {502, "Bad Gateway", 502, "a Binance recusou o pedido"},
    };
    for (const auto& c : casos) {
        // The exchange's own words go to the diagnostic output only.
        testing::internal::CaptureStderr();
        // The call has to sit between the start and the end of the capture, because the exchange's
        // words are written to stderr while the refusal is being built.
        auto r = recusa_de_futuros(c.status, corpo_json(c.corpo), c.corpo);
        const std::string diagnostico = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.mensagem, c.texto);
        const std::string corpo = c.corpo;
        const auto msg = corpo.find(R"("msg":")");
        // Cuts the message out of the body: 7 characters for the opening `"msg":"` and 2 for the
        // closing quote and brace, hence the 9. For the -2011 body, 42 characters long with the
        // match at 14, that leaves 42 - 14 - 9 = 19, the length of `Unknown order sent.`. A body
        // without a message is looked for whole.
        const std::string palavras = msg == std::string::npos ? corpo : corpo.substr(msg + 7, corpo.size() - msg - 9);
        EXPECT_NE(diagnostico.find(palavras), std::string::npos) << diagnostico;
    }
}

TEST(ClienteFuturos, PesoUsadoDeCadaResposta) {
    // The whole text must be a number that fits 32 bits without sign. 4294967295 is the largest
    // accepted, and one more is rejected, neither clamped nor wrapped to 0. A leading plus is
    // accepted; a minus, a leading blank or trailing letters are not.
    const std::pair<const char*, std::optional<std::uint32_t>> valores[] = {
        {"1200", 1200}, {"+7", 7}, {"-1", std::nullopt}, {"12a", std::nullopt}, {"4294967296", std::nullopt},
        {"", std::nullopt}, {"4294967295", 4294967295u}, {" 5", std::nullopt}};
    for (auto [v, esperado] : valores) EXPECT_EQ(ler_peso(v), esperado) << v;

    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    // The used weight is read through a function that takes no client, so it outlives each
    // request. The steps below depend on their order: 1200 is stored, an unreadable header leaves
    // it as it was, and only the next readable one replaces it with 7.
    corretora.peso("1200");
    corretora.recusar_proximo("GET", "/fapi/v2/balance", -2015, "Invalid API-key");
    EXPECT_FALSE(consultar_saldo_futuros(c));
    EXPECT_EQ(peso_usado(), 1200u);  // a refusal counts too
    corretora.peso("");
    EXPECT_TRUE(consultar_saldo_futuros(c));
    EXPECT_EQ(peso_usado(), 1200u);
    corretora.peso("+7");
    EXPECT_TRUE(consultar_saldo_futuros(c));
    EXPECT_EQ(peso_usado(), 7u);
}

TEST(FiltrosFuturos, LeituraEFalhas) {
    // The number of decimals comes from the text of the step: `0.10` gives 1, the trailing zero
    // not counting, and `0.001` gives 3. In the second case the optional limits are absent, so the
    // smallest quantity falls back to the step, the largest to the biggest double and the notional
    // to 0. In the last one a tick written as a number instead of a text makes the symbol
    // unreadable, with the same error as a symbol that is not listed.
    const struct {
        const char* info;
        std::optional<FiltroFuturos> esperado;
    } casos[] = {
        {R"({"symbols":[{"symbol":"ETHUSDT"},{"symbol":"BTCUSDT","filters":[
            {"filterType":"PRICE_FILTER","tickSize":"0.10"},
            {"filterType":"LOT_SIZE","stepSize":"0.001","minQty":"0.001","maxQty":"1000"},
            {"filterType":"MIN_NOTIONAL","notional":"100"}]}]})",
         FiltroFuturos{"BTCUSDT", 0.1, 1, 0.001, 3, 0.001, 1000, 100}},
        {R"({"symbols":[{"symbol":"BTCUSDT","filters":[
            {"filterType":"PRICE_FILTER","tickSize":"0.10"},{"filterType":"LOT_SIZE","stepSize":"0.001"}]}]})",
         FiltroFuturos{"BTCUSDT", 0.1, 1, 0.001, 3, 0.001, std::numeric_limits<double>::max(), 0}},
        {R"({"symbols":[{"symbol":"ETHUSDT"}]})", std::nullopt},
        {R"({"symbols":[{"symbol":"BTCUSDT","filters":[{"filterType":"PRICE_FILTER","tickSize":0.1},
            {"filterType":"LOT_SIZE","stepSize":"0.001"}]}]})",
         std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = ler_filtros_futuros(*json::Valor::ler(c.info), "BTCUSDT");
        if (c.esperado) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, *c.esperado);
        } else {
            EXPECT_EQ(r.error().texto(),
                      "Binance: formato inesperado — BTCUSDT não aparece no exchangeInfo de futuros");
        }
    }
    // The same answer through the whole path, request included. This reading takes an environment
    // and a service but no client, so it has no key to work with.
    CorretoraFalsa corretora;
    corretora.info_futuros(casos[0].info);
    EXPECT_EQ(*buscar_filtros_futuros(Ambiente::Demo, "BTCUSDT", corretora.servico()), *casos[0].esperado);
    EXPECT_EQ(corretora.chaves_sem_assinatura(), 0u);
    // On paper the call is refused with no service given at all, so no fake is needed here.
    EXPECT_EQ(buscar_filtros_futuros(Ambiente::Papel, "BTCUSDT").error().texto(),
              "recusado (0): no papel não há ordem para ajustar");
}

TEST(OrdensFuturos, ConferenciaAntesDaEntrada) {
    const FiltroFuturos f = filtro();
    // The lot is checked before the notional: a quantity of 0 would fail both and reports the lot.
    // At 60000, 0.001 BTC is worth 60 USDT and falls short of 100; at 100000 it is worth exactly
    // 100 and passes, and 0.001 is also exactly the smallest lot. A NaN price needs a refusal of
    // its own, because every ordering comparison with NaN is false and the limits alone would let
    // it through.
    const struct {
        double preco, quantidade;
        const char* erro;
    } casos[] = {
        {60000, 0.0, "recusado (0): 0,000 BTC é menos que o lote mínimo do BTCUSDT (0,001 BTC)."},
        {60000, 1001, "recusado (0): 1.001,000 BTC passa do máximo de uma ordem (1.000,000 BTC)."},
        {60000, 0.001,
         "recusado (0): A ordem daria 60,00 USDT de nocional, e a Binance exige pelo menos 100,00 no BTCUSDT. Suba o "
         "risco por operação ou o capital."},
        {100000, 0.001, nullptr},  // equal to the limits passes
        {std::nan(""), 0.002, "recusado (0): preço ou quantidade ilegível para o BTCUSDT."},
    };
    for (const auto& c : casos) {
        auto r = conferir_ordem_futuros(f, c.preco, c.quantidade);
        if (c.erro) {
            EXPECT_EQ(r.error().texto(), c.erro);
        } else {
            EXPECT_TRUE(r);
        }
    }
}

TEST(OrdensFuturos, PapelDoIdDoCliente) {
    // An id belongs to the app only if it starts with `qorp-`, goes on with a known two-letter
    // role and has a dash after it. The dash is what tells `qorp-pcx-1` and `qorp-pc` from a real
    // one. The case of the letters matters, the prefix must be at the very start, and the part
    // after the last dash may be empty.
    const std::pair<const char*, std::optional<PapelOrdem>> casos[] = {
        {"qorp-pc-1700000000000", PapelOrdem::PontaCompra},
        {"qorp-pv-1", PapelOrdem::PontaVenda},
        {"qorp-al-1", PapelOrdem::Alvo},
        {"qorp-st-", PapelOrdem::Stop},
        {"qorp-pcx-1", std::nullopt},
        {"qorp-pc", std::nullopt},
        {"qorp-", std::nullopt},
        {"QORP-pc-1", std::nullopt},
        {"xqorp-pc-1", std::nullopt},
        {"qorp-zz-1", std::nullopt},
        {"web_abc", std::nullopt},
    };
    for (auto [id, papel] : casos) EXPECT_EQ(papel_da_ordem(id), papel) << id;
    EXPECT_EQ(id_cliente_futuros(PapelOrdem::Alvo, 1700000000000), "qorp-al-1700000000000");
    // The send's milliseconds, only from an id of the system's that ends in them.
    const std::pair<const char*, std::optional<std::uint64_t>> horas[] = {
        {"qorp-st-1797259421881", 1797259421881u}, {"qorp-pc-1", 1u}, {"qorp-st-", std::nullopt},
        {"qorp-st-12a", std::nullopt},           {"qorp-st--5", std::nullopt}, {"web_1797259421881", std::nullopt},
        {"qorp-zz-1797259421881", std::nullopt},
    };
    // Having a role is not enough to have a time. `qorp-st-` is a valid stop id with no digits
    // after it, a sign as in `--5` is not a digit, and an id with an unknown role gives nothing
    // even when it ends in a good timestamp.
    for (auto [id, ms] : horas) EXPECT_EQ(hora_do_id_cliente(id), ms) << id;
}

TEST(OrdensFuturos, EntradasNasPontas) {
    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    FiltroFuturos f = filtro();
    // With a tick of 0.5 the price 12.3 sits between 12.0 and 12.5, so the two sides show opposite
    // roundings: the buy goes down to 12.0 and the sell up to 12.5. Neither is moved towards the
    // market, which matters because a GTX order is rejected if it would trade at once.
    f.tick = 0.5;
    // Four thousandths at 12.0 are worth about 0.05 USDT, far below the usual 100, so the limit is
    // lifted to let these orders out.
    f.nocional_min = 0;
    auto compra = enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaCompra, 12.3, 0.0049);
    // The quantity is cut down to the step, so 0.0049 becomes 0.004 for the buy. This one is a
    // hair under 0.003 and must still count as 0.003: a bare floor would lose a whole step to
    // floating-point noise.
    auto venda = enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaVenda, 12.3, 0.0029999999);
    ASSERT_TRUE(compra) << compra.error();
    ASSERT_TRUE(venda) << venda.error();
    const auto pedidos = corretora.pedidos();
    EXPECT_EQ(consulta(pedidos[0]),
              "symbol=BTCUSDT&side=BUY&type=LIMIT&timeInForce=GTX&quantity=0.004&price=12.0&newClientOrderId=qorp-pc-"
              "1700000000000&newOrderRespType=RESULT");
    EXPECT_EQ(consulta(pedidos[1]),
              "symbol=BTCUSDT&side=SELL&type=LIMIT&timeInForce=GTX&quantity=0.003&price=12.5&newClientOrderId=qorp-pv-"
              "1700000000000&newOrderRespType=RESULT");
    // The order keeps the price that was sent, 12 after rounding, and not the 12.3 that was asked
    // for. 1000 is the first order id the fake hands out.
    EXPECT_EQ(*compra, (OrdemFuturos{"qorp-pc-1700000000000", "NEW", 1000, 0, 0, 12, PapelOrdem::PontaCompra}));

    EXPECT_EQ(enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::Alvo, 1, 1).error().texto(),
              "recusado (0): alvo não é ponta de entrada");
    // The quantity is rounded before it is checked: 0.0009 becomes 0, and that is why the message
    // says `0,000 BTC`.
    EXPECT_EQ(enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaCompra, 60000, 0.0009).error().texto(),
              "recusado (0): 0,000 BTC é menos que o lote mínimo do BTCUSDT (0,001 BTC).");
    // Still the two sends from above. Both refusals were decided locally, before anything went
    // out.
    EXPECT_EQ(corretora.contar("POST", "/fapi/v1/order"), 2u);
}

TEST(OrdensFuturos, LeituraDaRespostaDeOrdem) {
    // What the reply lacks is filled in from what was sent, the last two arguments being the
    // client id and the price. This body has no client id, so the given one is used; its price is
    // zero because a market order has none, and the real one is in the average price.
    auto mercado = ler_ordem_futuros(*json::Valor::ler(R"({"price":"0","avgPrice":"64990.5","status":"FILLED",)"
                                                       R"("orderId":7,"executedQty":"0.004"})"),
                                     PapelOrdem::Stop, "qorp-st-1", 0);
    EXPECT_EQ(mercado, (OrdemFuturos{"qorp-st-1", "FILLED", 7, 0.004, 64990.5, 0, PapelOrdem::Stop}));
    // A null reply still gives an order that can be traced: id and price come from the send, the
    // status says it is unknown and the numbers are 0.
    auto nula = ler_ordem_futuros(json::Valor{}, PapelOrdem::Alvo, "qorp-al-1", 70000);
    EXPECT_EQ(nula, (OrdemFuturos{"qorp-al-1", "DESCONHECIDA", 0, 0, 0, 70000, PapelOrdem::Alvo}));
}

TEST(OrdensFuturos, FecharAMercado) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(-0.004, 66000, 65000);
    auto c = cliente(corretora);
    // The position's quantity comes signed, negative for a short. The order needs it positive and
    // on the opposite side, so -0.004 sold becomes a BUY of 0.004. `reduceOnly` keeps it from
    // opening a position the other way if the real one has shrunk in the meantime.
    auto r = fechar_a_mercado_futuros(c, "BTCUSDT", filtro(), Lado::Vendido, -0.004);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(consulta(corretora.pedidos().at(0)),
              "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=0.004&reduceOnly=true&newClientOrderId=qorp-st-"
              "1700000000000&newOrderRespType=RESULT");
    // A market close carries the stop's prefix and role, so when its fills are read back they
    // count as a stop exit.
    EXPECT_EQ(r->papel, PapelOrdem::Stop);
    EXPECT_DOUBLE_EQ(corretora.quantidade_da_posicao(), 0.0);
    // 0.0004 is less than one step and rounds to 0, which is reported as having nothing to close
    // and not as a lot below the minimum.
    EXPECT_EQ(fechar_a_mercado_futuros(c, "BTCUSDT", filtro(), Lado::Comprado, 0.0004).error().texto(),
              "recusado (0): não há posição para fechar");
}

TEST(OrdensFuturos, ProtegerPosicao) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(0.004, 60000);
    auto c = cliente(corretora);
    // Both prices are picked so that rounding to the nearest tick would give another result. The
    // target 61000.04 goes up to 61000.1 and the stop 59000.06 down to 59000.0: for a long, each
    // is moved away from the entry.
    auto r = proteger_posicao(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000.04, 59000.06);
    ASSERT_TRUE(r) << r.error().texto;
    // The stop first: it is what protects the position.
    const auto pedidos = corretora.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].caminho, "/fapi/v1/algoOrder");
    // The stop goes to the conditional-order endpoint, with its own name for the client id,
    // `clientAlgoId`. It triggers on the mark price and carries a fixed quantity, which a later
    // test relies on.
    EXPECT_EQ(consulta(pedidos[0]),
              "symbol=BTCUSDT&side=SELL&algoType=CONDITIONAL&type=STOP_MARKET&quantity=0.004&triggerPrice=59000.0&"
              "reduceOnly=true&workingType=MARK_PRICE&clientAlgoId=qorp-st-1700000000000&newOrderRespType=RESULT");
    EXPECT_EQ(consulta(pedidos[1]),
              "symbol=BTCUSDT&side=SELL&type=LIMIT&timeInForce=GTC&quantity=0.004&price=61000.1&reduceOnly=true&"
              "newClientOrderId=qorp-al-1700000000000&newOrderRespType=RESULT");
    ASSERT_TRUE(r->alvo);
    EXPECT_EQ(r->alvo->papel, PapelOrdem::Alvo);
    EXPECT_FALSE(r->recusa_do_alvo);
    // For a stop the price field holds the trigger price after rounding, as the market order it
    // turns into has no limit price.
    EXPECT_EQ(r->stop, (OrdemFuturos{"qorp-st-1700000000000", "NEW", 1000, 0, 0, 59000, PapelOrdem::Stop}));
}

// The target alone, for a position whose stop stands: the protection's take-profit and nothing
// else, its price snapped away from the position.
TEST(OrdensFuturos, SoOAlvo) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(-0.004, 60000);
    // For a short the take-profit is a buy below the entry, so away from the position means down:
    // 58000.06 becomes 58000.0 although 58000.1 is nearer. The quantity is cut from 0.0049 to
    // 0.004, so the order never covers more than was asked for.
    auto r = colocar_alvo_futuros(cliente(corretora), "BTCUSDT", filtro(), Lado::Vendido, 0.0049, 58000.06);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(r->papel, PapelOrdem::Alvo);
    EXPECT_EQ(r->preco, 58000.0);
    const auto pedidos = corretora.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caminho, "/fapi/v1/order");
    EXPECT_EQ(consulta(pedidos[0]),
              "symbol=BTCUSDT&side=BUY&type=LIMIT&timeInForce=GTC&quantity=0.004&price=58000.0&reduceOnly=true&"
              "newClientOrderId=qorp-al-1700000000000&newOrderRespType=RESULT");
}

// A refused stop never leaves the position without one, unseen: no take-profit is sent, the
// position is closed at market, and if even that fails the text says so loudly.
TEST(OrdensFuturos, StopRecusadoFechaAPosicao) {
    {
        CorretoraFalsa corretora;
        corretora.posicao_futuros(0.004, 60000);
        // Only the stop's endpoint is refused. The market close uses `/fapi/v1/order`, which still
        // answers normally, so the fallback can go through.
        corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
        auto r = proteger_posicao(cliente(corretora), "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
        ASSERT_FALSE(r);
        // The error keeps the reason the stop was refused even though the close after it worked;
        // the close is reported next to it, in `fechamento`.
        EXPECT_EQ(r.error().erro.como<ErroDados::Recusado>()->codigo, -2021);
        EXPECT_FALSE(corretora.ordem("qorp-al-1700000000000"));
        ASSERT_TRUE(r.error().fechamento);
        EXPECT_EQ(r.error().fechamento->situacao, "FILLED");
        EXPECT_DOUBLE_EQ(corretora.quantidade_da_posicao(), 0.0);
        EXPECT_NE(r.error().texto.find("fechei a posição a mercado"), std::string::npos) << r.error().texto;
        EXPECT_NE(r.error().texto.find("-2021"), std::string::npos);
    }
    {
        CorretoraFalsa corretora;
        corretora.posicao_futuros(0.004, 60000);
        // The stop refused and the close refused as well.
        corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2015, "Invalid API-key, IP, or permissions for action.");
        // This refusal is meant for the close. It can wait on the ordinary order endpoint because
        // the take-profit, the other user of that endpoint, is not sent once the stop has failed;
        // the count of one POST below confirms it.
        corretora.recusar_proximo("POST", "/fapi/v1/order", -2015, "Invalid API-key, IP, or permissions for action.");
        auto r = proteger_posicao(cliente(corretora), "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().fechamento);
        EXPECT_NE(r.error().texto.find("A POSIÇÃO ESTÁ SEM STOP NA BINANCE"), std::string::npos) << r.error().texto;
        EXPECT_EQ(corretora.contar("POST", "/fapi/v1/order"), 1u);  // the close only, no take-profit
        EXPECT_EQ(corretora.contar("DELETE", "/fapi/v1/order"), 0u);
    }
}

// A refused take-profit (the price band, a rate limit that pauses the host, a page that is not
// the exchange's) leaves the stop standing: the stop went in first.
TEST(OrdensFuturos, AlvoRecusadoDeixaOStopDePe) {
    // Every reply here is queued on `/fapi/v1/order`, while the stop goes to `/fapi/v1/algoOrder`.
    // The stop is therefore accepted as usual and the bad reply falls on the take-profit. The set
    // mixes plain refusals, the two statuses that pause the host, and a 200 whose body is not JSON
    // and must not pass for an accepted order.
    const struct {
        const char* nome;
        RespostaFalsa resposta;
    } recusas[] = {
        {"faixa de preço", {400, {}, R"({"code":-4016,"msg":"Limit price can't be higher than 62000.00."})", {}}},
        {"reduce-only recusada", {400, {}, R"({"code":-2022,"msg":"ReduceOnly Order is rejected."})", {}}},
        {"429 com Retry-After",
         {429,
          {{"Retry-After", "30"}},
          R"({"code":-1003,"msg":"Too many requests; current limit is 2400 requests per minute."})",
          {}}},
        {"418 sem Retry-After",
         {418, {}, R"({"code":-1003,"msg":"Way too many requests; IP banned until 1700000600000."})", {}}},
        {"página HTML com 200",
         {200, {{"Content-Type", "text/html"}}, "<html><body>Service Unavailable</body></html>", {}}},
    };
    for (const auto& recusa : recusas) {
        SCOPED_TRACE(recusa.nome);
        CorretoraFalsa corretora;
        corretora.posicao_futuros(0.004, 60000);
        corretora.responder_proximo("POST", "/fapi/v1/order", recusa.resposta);
        auto r = proteger_posicao(cliente(corretora), "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
        // The protection as a whole counts as a success, since the position has its stop. The
        // caller has to look at `recusa_do_alvo` to learn that the target is missing; treating
        // this as a failure could lead to closing a protected position.
        ASSERT_TRUE(r) << r.error().texto;
        EXPECT_FALSE(r->alvo);
        ASSERT_TRUE(r->recusa_do_alvo);
        EXPECT_EQ(r->stop.papel, PapelOrdem::Stop);
        ASSERT_TRUE(corretora.ordem("qorp-st-1700000000000"));
        EXPECT_TRUE(corretora.ordem("qorp-st-1700000000000")->aberta);
        EXPECT_DOUBLE_EQ(corretora.quantidade_da_posicao(), 0.004);
        // No cancel may be sent for the stop: undoing it because the target failed would leave the
        // position bare.
        EXPECT_EQ(corretora.contar("DELETE", "/fapi/v1/algoOrder"), 0u);
    }
}

// The stop reduces only by the setup's quantity: a position grown by hand keeps the user's part.
TEST(OrdensFuturos, StopFechaSoAQuantidadeDoSetup) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(0.004, 60000);
    auto r = proteger_posicao(cliente(corretora), "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
    ASSERT_TRUE(r) << r.error().texto;
    // The fake's position is overwritten after the stop was placed for 0.004. The stop then takes
    // its own 0.004 out of 0.014 and leaves 0.010, compared with a tolerance because the
    // subtraction is in floating point.
    corretora.posicao_futuros(0.014, 60000);  // 0.010 bought by hand
    ASSERT_TRUE(corretora.disparar_stop(r->stop.id_cliente, 59000));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.010, 1e-12);
}

// A stop that triggered is looked up for the order it became: its fills carry that order's id,
// not the stop's own. A stop cancelled before it triggered has none.
TEST(OrdensFuturos, StopDisparadoDizAOrdemEmQueVirou) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(0.004, 60000);
    auto c = cliente(corretora);
    auto p = proteger_posicao(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
    ASSERT_TRUE(p) << p.error().texto;
    auto de_pe = consultar_ordem_algo(c, "BTCUSDT", p->stop.id_cliente);
    ASSERT_TRUE(de_pe) << de_pe.error().texto();
    // Until it triggers, the stop has no order behind it, and the look-up says so with id 0. The
    // id the exchange gave the stop itself is a different number, still held in `p->stop.id`.
    EXPECT_EQ(de_pe->id, 0);
    EXPECT_EQ(de_pe->situacao, "NEW");
    ASSERT_TRUE(corretora.disparar_stop(p->stop.id_cliente, 59000));
    auto disparado = consultar_ordem_algo(c, "BTCUSDT", p->stop.id_cliente);
    ASSERT_TRUE(disparado) << disparado.error().texto();
    auto negocios = consultar_negocios_futuros(c, "BTCUSDT", 1800000000000);  // the fake's first trade time
    ASSERT_TRUE(negocios);
    ASSERT_EQ(negocios->size(), 1u);
    // This equality is what lets a caller tie a fill to the stop that caused it. Searching the
    // trades by the stop's own id would find nothing, as the next line shows that the two ids
    // differ.
    EXPECT_EQ(disparado->id, negocios->front().id_ordem);
    EXPECT_NE(disparado->id, p->stop.id);
    EXPECT_EQ(disparado->situacao, "FINISHED");
    EXPECT_EQ(disparado->desfecho, DesfechoDoStop::Executou);
    EXPECT_DOUBLE_EQ(disparado->executada, 0.004);
    EXPECT_EQ(disparado->id_cliente, p->stop.id_cliente);
    EXPECT_EQ(consultar_ordem_algo(c, "BTCUSDT", "qorp-st-404").error().como<ErroDados::Recusado>()->codigo, -2013);
    EXPECT_FALSE(consultar_ordem_algo(c, "BTCUSDT", "web_alheia"));
}

// The algo-order look-up as the exchange documents it: the id of the order a stop became is a
// text ("" until it triggers) or a number, every status is told apart, and a FINISHED stop is a
// fill only when something was executed (its executedQty, or, without one, its order's trades).
TEST(OrdensFuturos, StopConsultadoNasFormasQueABinanceEscreve) {
    // Two fills of one order, 0.1 at 59000 and 0.044 at 58989, together 0.144. One quantity is a
    // text and the other a number on purpose, as both forms have to be read.
    constexpr const char* kNegociosDaOrdem =
        R"([{"id":71,"orderId":123456,"time":1700000000000,"price":"59000","qty":"0.1","buyer":false},)"
        R"({"id":72,"orderId":123456,"time":1700000000001,"price":"58989","qty":0.044,"buyer":false}])";
    // The outcome follows from the status and from what was executed. `FINISHED` alone proves
    // nothing: with a quantity above 0 it is a fill, with `"0"` it is not, and without the member
    // the trades of the order decide. `CANCELED`, `EXPIRED` and `REJECTED` end without a fill. An
    // unknown status such as `PAUSED` stays pending, so a stop that may still be standing is not
    // taken for one that is gone.
    const struct {
        const char* nome;
        const char* membros;        // after the status
        const char* negocios;       // the trades of the order, when they are asked for
        std::int64_t id;
        double executada;
        DesfechoDoStop desfecho;
    } casos[] = {
        {"NEW", R"("algoStatus":"NEW","actualOrderId":"")", nullptr, 0, 0, DesfechoDoStop::Pendente},
        {"TRIGGERING", R"("algoStatus":"TRIGGERING","actualOrderId":"")", nullptr, 0, 0, DesfechoDoStop::Pendente},
        {"TRIGGERED em texto", R"("algoStatus":"TRIGGERED","actualOrderId":"123456")", nullptr, 123456, 0,
         DesfechoDoStop::Pendente},
        {"FINISHED executou 0.144", R"("algoStatus":"FINISHED","actualOrderId":"123456","executedQty":"0.144")",
         nullptr, 123456, 0.144, DesfechoDoStop::Executou},
        {"FINISHED com o id em número e nada executado",
         R"("algoStatus":"FINISHED","actualOrderId":123456,"executedQty":"0")", nullptr, 123456, 0,
         DesfechoDoStop::SemExecucao},
        {"FINISHED sem executedQty, os negócios da ordem dizem",
         R"("algoStatus":"FINISHED","actualOrderId":"123456")", kNegociosDaOrdem, 123456, 0.144,
         DesfechoDoStop::Executou},
        {"FINISHED sem executedQty e sem negócio", R"("algoStatus":"FINISHED","actualOrderId":"123456")", "[]",
         123456, 0, DesfechoDoStop::SemExecucao},
        {"FINISHED sem ordem em que virou", R"("algoStatus":"FINISHED","actualOrderId":"")", nullptr, 0, 0,
         DesfechoDoStop::SemExecucao},
        {"CANCELED", R"("algoStatus":"CANCELED","actualOrderId":"")", nullptr, 0, 0, DesfechoDoStop::SemExecucao},
        {"EXPIRED", R"("algoStatus":"EXPIRED","actualOrderId":"","executedQty":"0")", nullptr, 0, 0,
         DesfechoDoStop::SemExecucao},
        {"REJECTED", R"("algoStatus":"REJECTED","actualOrderId":"")", nullptr, 0, 0, DesfechoDoStop::SemExecucao},
        {"situação que a Binance não documenta", R"("algoStatus":"PAUSED","actualOrderId":"")", nullptr, 0, 0,
         DesfechoDoStop::Pendente},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        // The doubled braces are how the format library writes a single one; only the last `{}` is
        // replaced, by the members of the case. `actualPrice` stays 0 in all cases, so an average
        // price can only come from the trades.
        corretora.responder_proximo(
            "GET", "/fapi/v1/algoOrder",
            {200, {}, fmt::format(R"({{"algoId":9,"clientAlgoId":"qorp-st-1","symbol":"BTCUSDT","side":"SELL",)"
                                  R"("quantity":"0.144","triggerPrice":"59000.0","actualPrice":"0",{}}})",
                                  caso.membros),
             {}});
        if (caso.negocios) corretora.responder_proximo("GET", "/fapi/v1/userTrades", {200, {}, caso.negocios, {}});
        auto o = consultar_ordem_algo(cliente(corretora), "BTCUSDT", "qorp-st-1");
        ASSERT_TRUE(o) << o.error();
        EXPECT_EQ(o->id, caso.id);
        EXPECT_NEAR(o->executada, caso.executada, 1e-12);
        EXPECT_EQ(o->desfecho, caso.desfecho);
        EXPECT_EQ(o->id_cliente, "qorp-st-1");
        // The extra request for trades is made only when it is needed. It is not sent when the
        // quantity is in the reply, when the stop became no order, or when the status is not
        // `FINISHED`.
        EXPECT_EQ(corretora.contar("GET", "/fapi/v1/userTrades"), caso.negocios ? 1u : 0u);
        if (caso.negocios) {
            EXPECT_EQ(consulta(corretora.pedidos().back()), "symbol=BTCUSDT&orderId=123456&limit=1000");
        }
        if (caso.negocios && caso.executada > 0) {
            // The average is weighted by quantity: 0.1 × 59000 + 0.044 × 58989 = 8495.516, and
            // divided by 0.144 that is about 58996.64. A plain mean of the two prices would give
            // 58994.5.
            EXPECT_NEAR(o->preco_medio, (5900.0 + 0.044 * 58989) / 0.144, 1e-6);
        }
    }
}

// The test exchange moves its stops as the exchange does: a stop already crossed is refused, the
// price path triggers them, a stop on a flat account ends with nothing executed, and reducing
// stops expire when the position closes.
TEST(CorretoraFalsa, StopsComoNaBinance) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(0.004, 60000, 60000);
    corretora.recusar_stops_cruzados(true);
    auto c = cliente(corretora);
    // A long's stop sells when the price falls to its trigger. With the mark at 60000 a trigger of
    // 60500 is already crossed, so it is refused with -2021.
    auto cruzado = colocar_stop_futuros(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 60500);
    ASSERT_FALSE(cruzado);
    EXPECT_EQ(cruzado.error().como<ErroDados::Recusado>()->codigo, -2021);

    auto stop = colocar_stop_futuros(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 59000);
    ASSERT_TRUE(stop) << stop.error();
    // The id is the prefix plus the milliseconds, so two stops sent in the same millisecond would
    // share one and could not be told apart in the look-ups below.
    corretora.avancar_relogio(milliseconds{1});  // a client id of its own
    auto outro = colocar_stop_futuros(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 58000);
    ASSERT_TRUE(outro) << outro.error();
    // From here on a triggered stop shows its states one look-up at a time, and the finished reply
    // leaves out the executed quantity. The client then has to find the outcome in the trades.
    // Both switches are turned off again before the last case.
    corretora.disparo_em_etapas(true);
    corretora.algo_sem_executada(true);
    EXPECT_TRUE(corretora.mover_mercado(59500).empty());
    // 59500 is above both triggers and moves nothing. 58990 is past 59000 but not past 58000, so
    // only the first stop fires; the second one ends because the position is gone, not because its
    // price was reached.
    EXPECT_EQ(corretora.mover_mercado(58990), std::vector<std::string>{stop->id_cliente});
    EXPECT_EQ(corretora.quantidade_da_posicao(), 0.0);
    EXPECT_EQ(corretora.ordem(outro->id_cliente)->situacao, "EXPIRED");  // nothing left to reduce

    const std::pair<const char*, DesfechoDoStop> etapas[] = {{"TRIGGERING", DesfechoDoStop::Pendente},
                                                             {"TRIGGERED", DesfechoDoStop::Pendente},
                                                             {"FINISHED", DesfechoDoStop::Executou}};
    // Each pass makes a new look-up, and the look-up itself moves the fake to the next state, so
    // the order of the rows matters and an extra query in between would shift them. The order's id
    // appears from `TRIGGERED` on, while the outcome stays pending until `FINISHED`.
    for (const auto& [situacao, desfecho] : etapas) {
        auto o = consultar_ordem_algo(c, "BTCUSDT", stop->id_cliente);
        ASSERT_TRUE(o) << o.error();
        EXPECT_EQ(o->situacao, situacao);
        EXPECT_EQ(o->desfecho, desfecho);
        EXPECT_EQ(o->id == 0, std::string_view(situacao) == "TRIGGERING");
    }
    auto fim = consultar_ordem_algo(c, "BTCUSDT", stop->id_cliente);
    EXPECT_DOUBLE_EQ(fim->executada, 0.004);
    // The fill is at the price the market moved to, 58990, and not at the trigger of 59000: a
    // stop-market order takes whatever price it meets.
    EXPECT_DOUBLE_EQ(fim->preco_medio, 58990);
    auto expirado = consultar_ordem_algo(c, "BTCUSDT", outro->id_cliente);
    EXPECT_EQ(expirado->desfecho, DesfechoDoStop::SemExecucao);

    // A stop that triggers on a flat account becomes an order with nothing to reduce.
    corretora.ordem_aberta("qorp-st-7", true, "SELL", 58000);
    corretora.algo_sem_executada(false);
    corretora.disparo_em_etapas(false);
    ASSERT_TRUE(corretora.disparar_stop("qorp-st-7", 57900));
    auto vazio = consultar_ordem_algo(c, "BTCUSDT", "qorp-st-7");
    ASSERT_TRUE(vazio) << vazio.error();
    EXPECT_EQ(vazio->situacao, "FINISHED");
    // The stop did become an order and has its id, yet nothing was executed. Code that took a
    // non-zero id as proof of an exit would record one that never happened.
    EXPECT_NE(vazio->id, 0);
    EXPECT_EQ(vazio->desfecho, DesfechoDoStop::SemExecucao);
}

TEST(OrdensFuturos, CancelarSoOQueENosso) {
    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    corretora.ordem_aberta("web_alheia");
    // Ownership is decided from the id alone, before any request, even though this order does
    // exist on the fake. The second case has the right prefix but an unknown role and is turned
    // away just the same.
    EXPECT_EQ(cancelar_ordem_futuros(c, "BTCUSDT", "web_alheia").error().texto(),
              "recusado (0): web_alheia não é uma ordem do app: o app não cancela ordem que não pôs.");
    EXPECT_EQ(cancelar_ordem_algo(c, "qorp-xx-1").error().texto(),
              "recusado (0): qorp-xx-1 não é uma ordem do app: o app não cancela ordem que não pôs.");
    EXPECT_EQ(corretora.pedidos().size(), 0u);
    // This id has the app's form, so the cancel is sent, and it is the exchange that answers that
    // there is no such order. Callers can tell this case by `kOrdemNaoExiste` and need not treat
    // it like other refusals.
    auto sumida = cancelar_ordem_futuros(c, "BTCUSDT", "qorp-pc-1");
    EXPECT_EQ(sumida.error().como<ErroDados::Recusado>()->codigo, kOrdemNaoExiste);
    EXPECT_EQ(consulta(corretora.pedidos().at(0)), "symbol=BTCUSDT&origClientOrderId=qorp-pc-1");
}

TEST(OrdensFuturos, AlavancagemDentroDoQueABinanceAceita) {
    CorretoraFalsa corretora;
    auto c = cliente(corretora);
    // The values just outside the range on each side, 0 and 126, are refused without a request.
    // The valid 5 further down is then the first one the fake records, which is why it is read at
    // position 0.
    EXPECT_EQ(ajustar_alavancagem(c, "BTCUSDT", 0).error().texto(),
              "recusado (0): alavancagem 0× fora do que a Binance aceita (1 a 125×)");
    EXPECT_FALSE(ajustar_alavancagem(c, "BTCUSDT", 126));
    EXPECT_EQ(corretora.pedidos().size(), 0u);
    ASSERT_TRUE(ajustar_alavancagem(c, "BTCUSDT", 5));
    EXPECT_EQ(consulta(corretora.pedidos().at(0)), "symbol=BTCUSDT&leverage=5");
}

// An order whose POST got no reply is looked up by its client id; "not placed" only when the
// exchange says it has none.
TEST(OrdensFuturos, SemRespostaConsultaPeloIdDoCliente) {
    CorretoraFalsa corretora;
    FiltroFuturos f = filtro();
    f.nocional_min = 0;
    // The fake takes the order but holds the reply for 5 s, while the client gives up after 300
    // ms. The order is then on the book without the client knowing, and only a look-up can tell.
    corretora.aceitar_sem_responder("POST", "/fapi/v1/order", seconds{5});
    auto c = cliente(corretora, milliseconds{300});
    auto r = enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaCompra, 60000, 0.002);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->situacao, "NEW");
    // Request 0 is the send and request 1 the look-up. It uses the id chosen before the send, the
    // only handle left, since the exchange's own id was in the reply that never came.
    EXPECT_EQ(consulta(corretora.pedidos().at(1)), "symbol=BTCUSDT&origClientOrderId=qorp-pc-1700000000000");

    corretora.aceitar_sem_responder("POST", "/fapi/v1/algoOrder", seconds{5});
    corretora.posicao_futuros(0.002, 60000);
    auto p = proteger_posicao(c, "BTCUSDT", f, Lado::Comprado, 0.002, 61000, 59000);
    ASSERT_TRUE(p) << p.error().texto;
    EXPECT_EQ(p->stop.situacao, "NEW");
    // No order was withdrawn while the stop's fate was being found out.
    EXPECT_TRUE(corretora.canceladas().empty());

    corretora.responder_proximo("POST", "/fapi/v1/order", {503, {}, "Service Unavailable", {}});
    // Now the look-up cannot answer either: each try gets a 429. With a 503 on the send and no
    // word from the book, the only honest result is an unknown state, and the error text has to
    // say so.
    corretora.limitar("GET", "/fapi/v1/order", 429, std::nullopt, 40);
    auto desconhecida = enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaVenda, 70000, 0.002);
    ASSERT_FALSE(desconhecida);
    EXPECT_NE(desconhecida.error().texto().find(kEstadoDesconhecido), std::string::npos);
}

TEST(ContaFuturos, LeitoresDeLinhas) {
    auto ordem = [](const char* j) { return ler_ordem_aberta(*json::Valor::ler(j)); };
    // An order without a client id is dropped, because its owner could not be told from it.
    EXPECT_FALSE(ordem(R"({"orderId":1})"));
    // Members that cannot be read do not throw the whole order away: the price `x` becomes 0, and
    // `buy` in small letters is not accepted as a side.
    auto sem_lado = ordem(R"({"clientOrderId":"qorp-pc-1","side":"buy","price":"x","origQty":"0.002"})");
    ASSERT_TRUE(sem_lado);
    EXPECT_FALSE(sem_lado->vende);  // an unreadable side is no sell
    EXPECT_EQ(sem_lado->preco, 0.0);
    EXPECT_EQ(sem_lado->papel, PapelOrdem::PontaCompra);
    EXPECT_EQ(ordem(R"({"clientOrderId":"a","side":"SELL"})")->vende, true);
    EXPECT_EQ(ordem(R"({"clientOrderId":"a","side":"BUY"})")->vende, false);
    // A partly filled order covers what it can still fill.
    EXPECT_DOUBLE_EQ(ordem(R"({"clientOrderId":"a","origQty":"0.242","executedQty":"0.003"})")->quantidade, 0.239);
    EXPECT_DOUBLE_EQ(ordem(R"({"clientOrderId":"a","origQty":"0.242","executedQty":"0"})")->quantidade, 0.242);
    auto algo = ler_ordem_algo(*json::Valor::ler(
        R"({"clientAlgoId":"qorp-st-9","algoId":4,"orderType":"STOP_MARKET","side":"SELL","triggerPrice":"59000","quantity":"0"})"));
    ASSERT_TRUE(algo);
    // The trigger price gets a place of its own next to an ordinary price of 0, and a quantity of
    // `"0"` does not make the stop unreadable.
    EXPECT_EQ(*algo, (OrdemAberta{"qorp-st-9", "STOP_MARKET", 4, 0, 59000, 0, true, true, PapelOrdem::Stop}));

    auto negocio = [](const char* j) { return ler_negocio_futuros(*json::Valor::ler(j)); };
    EXPECT_FALSE(negocio(R"({"price":"1"})"));
    EXPECT_FALSE(negocio("[]"));
    // Text and number are both read as amounts, a negative order id is kept as it is, and the
    // members missing from the JSON come out as 0 or false. An entry with just a price, or one
    // that is not an object, gives no trade at all.
    EXPECT_EQ(*negocio(R"({"id":3,"orderId":-4,"time":1700,"price":"65000","qty":0.5,"buyer":true})"),
              (NegocioFuturos{3, -4, 1700, 65000, 0.5, 0, 0, true, false}));
}

TEST(ContaFuturos, RetratoCompletoSoComOQueENosso) {
    CorretoraFalsa corretora;
    corretora.posicao_futuros(-0.01, 66000, 65000);
    corretora.ordem_aberta("qorp-al-5");
    corretora.ordem_aberta("web_alheia");
    corretora.ordem_aberta("qorp-st-6", true);
    // This id starts like one of the app's but has no known role, so it is left out of the
    // snapshot together with the one made on the web. Only two of the four open orders remain.
    corretora.ordem_aberta("qorp-zz-6", true);
    corretora.negocios_futuros(3, 10, 1700000000000);
    auto c = cliente(corretora);
    auto conta = consultar_conta_futuros(c, "BTCUSDT", 1700000001000, true, true);
    ASSERT_TRUE(conta) << conta.error();
    EXPECT_EQ(conta->posicao, (PosicaoFuturos{"BTCUSDT", -0.01, 66000, 65000, 0, 5}));
    ASSERT_EQ(conta->ordens.size(), 2u);
    EXPECT_EQ(conta->ordens[0].id_cliente, "qorp-al-5");
    EXPECT_EQ(conta->ordens[1].id_cliente, "qorp-st-6");
    EXPECT_EQ(conta->negocios.size(), 2u);  // from the start time on
    EXPECT_EQ(conta->saldo_usdt, (SaldoFuturos{"USDT", 1000, 900, 0}));
    // The order of the calls is part of the contract. The position is read before the orders and
    // again right after the trades, so that a fill in between shows up as a difference; the
    // balance comes last.
    EXPECT_EQ(caminhos(corretora),
              (std::vector<std::string>{"GET /fapi/v2/positionRisk", "GET /fapi/v1/openOrders",
                                        "GET /fapi/v1/openAlgoOrders", "GET /fapi/v1/userTrades",
                                        "GET /fapi/v2/positionRisk", "GET /fapi/v2/balance"}));
    EXPECT_EQ(consulta(corretora.pedidos()[3]), "symbol=BTCUSDT&startTime=1700000001000&limit=200");

    corretora.esquecer_pedidos();
    auto curta = consultar_conta_futuros(c, "BTCUSDT", 0, false, false);
    ASSERT_TRUE(curta);
    EXPECT_TRUE(curta->negocios.empty());
    EXPECT_FALSE(curta->saldo_usdt);
    // Without trades there is no listing that could disagree with the position, so the second read
    // is dropped as well: position, orders and conditional orders are all that is left.
    EXPECT_EQ(corretora.pedidos().size(), 3u);
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
}

// A fill between the position's read and the trades' listing: the listing does not follow from
// the position read before it. The position read after the listing differs, and the whole reading
// is taken again; one that keeps moving fails rather than be taken torn.
TEST(ContaFuturos, PosicaoQueMudaDuranteALeituraELidaDeNovo) {
    // Builds a raw reply in which only the amount changes, so the amount is the one thing that can
    // make two readings differ. The doubled braces stand for single ones in the format string.
    const auto posicao = [](const char* q) {
        return RespostaFalsa{200, {}, fmt::format(R"([{{"symbol":"BTCUSDT","positionAmt":"{}","entryPrice":"60000",)"
                                                  R"("markPrice":"60000","unRealizedProfit":"0","leverage":"3"}}])", q),
                             {}};
    };
    // Each reading uses up two answers, one before and one after the trades. In the third case the
    // pairs are 0 and 0.24, 0.24 and 0.004, then 0.004 twice: two are thrown away and the third
    // holds. In the last one the third pair is 0.004 and -0.1, so no pair matches and the reading
    // fails.
    const struct {
        const char* nome;
        std::vector<const char*> posicoes;  // what each read of the position answers, in order
        std::size_t leituras;               // readings taken (0: the reading fails)
        double lida;
    } casos[] = {
        {"parada", {"0.24", "0.24"}, 1, 0.24},
        {"uma ponta executou entre as leituras", {"0", "0.24", "0.24", "0.24"}, 2, 0.24},
        {"mexeu duas vezes", {"0", "0.24", "0.24", "0.004", "0.004", "0.004"}, 3, 0.004},
        {"não para", {"0", "0.24", "0.24", "0.004", "0.004", "-0.1"}, 0, 0.0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        corretora.negocios_futuros(2, 10, 1700000000000);
        for (const char* q : caso.posicoes) corretora.responder_proximo("GET", "/fapi/v2/positionRisk", posicao(q));
        auto conta = consultar_conta_futuros(cliente(corretora), "BTCUSDT", 1700000000000, true, true);
        const auto feitos = caminhos(corretora);
        const auto vezes = std::ranges::count(feitos, std::string("GET /fapi/v1/userTrades"));
        if (caso.leituras == 0) {
            ASSERT_FALSE(conta);
            EXPECT_EQ(conta.error().texto(),
                      "a posição de BTCUSDT mudou enquanto a conta era lida, 3 vezes seguidas: a leitura não vale");
            EXPECT_EQ(vezes, std::ptrdiff_t(kLeiturasDaConta));
            continue;
        }
        ASSERT_TRUE(conta) << conta.error();
        EXPECT_EQ(conta->posicao.quantidade, caso.lida);
        // Two trades however many readings it took: a repeated reading replaces the listing and
        // does not add to it.
        EXPECT_EQ(conta->negocios.size(), 2u);
        EXPECT_EQ(vezes, std::ptrdiff_t(caso.leituras));
        EXPECT_EQ(std::ranges::count(feitos, std::string("GET /fapi/v2/positionRisk")),
                  std::ptrdiff_t(2 * caso.leituras));
        // The balance is asked for after the position has settled, so a repeated reading does not
        // fetch it again.
        EXPECT_EQ(feitos.back(), "GET /fapi/v2/balance");
    }
}

TEST(ContaFuturos, FalhasParamORetrato) {
    // The third case is the odd one out: a balance of `1e999` is too large for a double, and the
    // snapshot still succeeds with 0. A list with no USDT entry is an error instead, and so is a
    // position list that only holds another symbol.
    const struct {
        const char* metodo;
        const char* caminho;
        RespostaFalsa resposta;
        const char* erro;
    } casos[] = {
        {"GET", "/fapi/v2/positionRisk", {200, {}, R"([{"symbol":"ETHUSDT","positionAmt":"1"}])", {}},
         "Binance: formato inesperado — a conta não trouxe a posição de BTCUSDT"},
        {"GET", "/fapi/v1/openAlgoOrders", {400, {}, R"({"code":-1000,"msg":"falhou"})", {}}, "recusado (-1000): a Binance recusou o pedido"},
        {"GET", "/fapi/v2/balance", {200, {}, R"([{"asset":"BNB"},{"asset":"USDT","balance":"1e999"}])", {}}, nullptr},
        {"GET", "/fapi/v2/balance", {200, {}, R"([{"asset":"BNB"}])", {}},
         "Binance: formato inesperado — a conta de futuros não trouxe saldo em USDT"},
    };
    for (const auto& caso : casos) {
        CorretoraFalsa corretora;
        corretora.responder_proximo(caso.metodo, caso.caminho, caso.resposta);
        // No trades but with the balance, so that each of the queued replies lies on the path this
        // call takes.
        auto conta = consultar_conta_futuros(cliente(corretora), "BTCUSDT", 0, false, true);
        if (caso.erro) {
            ASSERT_FALSE(conta);
            EXPECT_EQ(conta.error().texto(), caso.erro);
        } else {
            ASSERT_TRUE(conta) << conta.error();
            EXPECT_EQ(conta->saldo_usdt->saldo, 0.0);  // not finite: 0
        }
    }
}

// A busy day must not lose its newest trades to the exchange's page of 200.
TEST(ContaFuturos, NegociosPaginados) {
    CorretoraFalsa corretora;
    // 450 trades make pages of 200, 200 and 50. A full page means there may be more, and the short
    // one ends the reading, hence three requests.
    corretora.negocios_futuros(450, 1, 1700000000000);
    auto negocios = consultar_negocios_futuros(cliente(corretora), "BTCUSDT", 1700000000000);
    ASSERT_TRUE(negocios) << negocios.error();
    ASSERT_EQ(negocios->size(), 450u);
    EXPECT_EQ(negocios->front().id, 1);
    EXPECT_EQ(negocios->back().id, 450);
    const auto pedidos = corretora.pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    // Only the first page is asked for by time. The next ones start from the last id plus 1, so
    // trades that share a millisecond are neither skipped nor read twice at the edge of a page.
    EXPECT_EQ(consulta(pedidos[1]), "symbol=BTCUSDT&fromId=201&limit=200");
    EXPECT_EQ(consulta(pedidos[2]), "symbol=BTCUSDT&fromId=401&limit=200");
}

// The exchange answers at most 7 days of trades per request: a trade open for more than a week
// still finds its exit, read window by window from the entry up to now.
TEST(ContaFuturos, NegociosDeMaisDeUmaSemanaEmJanelasDeSeteDias) {
    constexpr std::uint64_t kDia = 24ull * 3600 * 1000;
    const std::uint64_t agora = 1700000000000;
    CorretoraFalsa corretora;
    // Sets the time that the next trade made by hand will carry. It is moved before each of the
    // two, which puts nine days between entry and exit, more than one window can hold.
    corretora.hora_dos_negocios(agora - 10 * kDia);
    corretora.negocio_a_mao(true, 0.01, 60000.0);  // the entry, ten days ago
    corretora.hora_dos_negocios(agora - kDia);
    corretora.negocio_a_mao(false, 0.01, 61000.0);  // the exit, yesterday
    // The two starts cut the windows at different places: one begins an hour before the entry, the
    // other ten days before it, so its first window is empty. An empty window must not be taken
    // for the end of the trades.
    for (const std::uint64_t desde : {agora - 10 * kDia - 3600000, agora - 20 * kDia}) {
        corretora.esquecer_pedidos();
        auto negocios = consultar_negocios_futuros(cliente(corretora), "BTCUSDT", desde);
        ASSERT_TRUE(negocios) << negocios.error();
        ASSERT_EQ(negocios->size(), 2u);
        EXPECT_EQ(negocios->back().preco, 61000.0);
        for (const auto& p : corretora.pedidos()) {
            const auto de = CorretoraFalsa::parametro(p, "startTime");
            const auto ate = CorretoraFalsa::parametro(p, "endTime");
            if (!de || !ate) continue;  // a page by id, or the newest window, which the exchange ends
            EXPECT_LE(std::stoull(*ate) - std::stoull(*de), 7 * kDia);
        }
    }
}

// A test (or a seed of a walk) that starts with `zerar_conta` meets the exchange a new one meets,
// whatever ran before it: no ids, stamps, waits, clock difference or pause are left over.
TEST(CorretoraFalsa, ZerarContaNaoDeixaRelogioIdsNemPausas) {
    FiltroFuturos f = filtro();
    f.nocional_min = 0;
    // One full scene: a late order, an open listing, a fill and a trade reading. It returns all
    // that leftover state could change, namely the client id, the order id, the trade id, the
    // trade's time and the list of waits, so a single comparison covers them.
    const auto cena = [&](CorretoraFalsa& corretora) {
        auto c = cliente(corretora);
        corretora.defasar_relogio(milliseconds{1500});
        corretora.chegar_atrasada("/fapi/v1/order", milliseconds{2600}, 503, -1001, kInternal);
        // The send fails as unknown, since the order needs 2.6 s to arrive and the look-ups end
        // sooner. The extra second on the clock is what brings it to the book before the listing.
        EXPECT_FALSE(enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaCompra, 60000, 0.01));
        corretora.avancar_relogio(seconds{1});
        auto abertas = listar_ordens_abertas(c, "BTCUSDT");
        EXPECT_TRUE(abertas && abertas->size() == 1u);
        // The checks before this do not stop the scene, so an empty list has to be handled here:
        // taking its front element would be undefined. The same goes for the trades further down.
        const std::string id = abertas && !abertas->empty() ? abertas->front().id_cliente : "";
        EXPECT_TRUE(corretora.executar_ordem(id));
        auto negocios = consultar_negocios_futuros(c, "BTCUSDT", 0);
        EXPECT_TRUE(negocios && negocios->size() == 1u);
        const NegocioFuturos n = negocios && !negocios->empty() ? negocios->front() : NegocioFuturos{};
        return std::tuple{id, corretora.ordem(id).value_or(qor::teste::OrdemGuardada{}).id, n.id, n.hora_ms,
                          corretora.esperas()};
    };
    CorretoraFalsa sozinha;
    const auto sozinho = cena(sozinha);
    CorretoraFalsa depois;
    (void)cena(depois);
    // A ban is added on top of the first scene because it is the leftover most likely to spoil the
    // next one: if it survived the reset, the signed requests of the second scene would be held
    // back or refused.
    depois.limitar("GET", "/fapi/v2/balance", 418);
    EXPECT_FALSE(consultar_saldo_futuros(cliente(depois)));  // a ban left behind
    depois.zerar_conta();
    EXPECT_EQ(cena(depois), sozinho);
}

// The exchange stamps trades on its own clock, which runs ahead of a computer whose clock lags
// (it takes requests up to its receive window behind it): a fill of the last seconds is read
// however far back the reading starts, and no window is longer than 7 days.
TEST(ContaFuturos, JanelaDeNegociosNaoAcabaNoAgoraDoComputador) {
    constexpr std::uint64_t kDia = 24ull * 3600 * 1000;
    const std::uint64_t agora = std::uint64_t(duration_cast<milliseconds>(kAgora.time_since_epoch()).count());
    // A positive value puts the exchange ahead of the computer, the negative one puts it a second
    // behind. The starts of one minute and of ten days make the same trade fall into a single
    // window and into the last of several.
    for (const auto atraso : {milliseconds{1500}, milliseconds{2000}, milliseconds{-1000}}) {
        for (const std::uint64_t desde : {agora - 60000, agora - 10 * kDia}) {
            SCOPED_TRACE(fmt::format("relógio {} ms atrás, desde {}", atraso.count(), desde));
            CorretoraFalsa corretora;
            auto c = cliente(corretora);
            corretora.defasar_relogio(atraso);
            // With the exchange 1500 ms ahead, this trade is stamped 1700000001500 while the
            // computer reads 1700000000000. A window closed at the computer's own time would miss
            // it, which is why the last request has no `endTime`.
            corretora.negocio_a_mao(true, 0.24, 60000.0);  // stamped now by the exchange's clock
            // The cast of a negative difference wraps around, but the unsigned sum wraps back: for
            // -1000 the result is exactly `agora` - 1000.
            ASSERT_EQ(corretora.agora_na_corretora_ms(), agora + std::uint64_t(atraso.count()));
            auto negocios = consultar_negocios_futuros(c, "BTCUSDT", desde);
            ASSERT_TRUE(negocios) << negocios.error();
            ASSERT_EQ(negocios->size(), 1u);
            EXPECT_EQ(negocios->front().hora_ms, agora + std::uint64_t(atraso.count()));
            const auto pedidos = corretora.pedidos();
            for (const auto& p : pedidos) {
                const auto de = CorretoraFalsa::parametro(p, "startTime");
                const auto ate = CorretoraFalsa::parametro(p, "endTime");
                if (de && ate) {
                    EXPECT_LT(std::stoull(*ate) - std::stoull(*de), 7 * kDia);
                }
            }
            // The newest window is asked without an end: the exchange says up to when.
            EXPECT_FALSE(CorretoraFalsa::parametro(pedidos.back(), "endTime"));
        }
    }
}

// A status 200 whose body is not the exchange's list is no reading: the snapshot fails
// instead of showing an account with no orders and no trades.
TEST(ContaFuturos, RespostaQueNaoELista) {
    const struct {
        const char* nome;
        RespostaFalsa resposta;
    } formas[] = {
        {"página HTML", qor::teste::pagina_html_200()},
        {"corpo vazio", qor::teste::corpo_vazio_200()},
        {"objeto", qor::teste::objeto_200()},
    };
    // Each of the three listings is tried with each of the wrong bodies. The fake also holds a
    // real position and a real stop, so a snapshot that came back without orders would be false
    // and could lead someone to think the stop is gone.
    for (const char* caminho : {"/fapi/v1/openOrders", "/fapi/v1/openAlgoOrders", "/fapi/v1/userTrades"}) {
        for (const auto& forma : formas) {
            SCOPED_TRACE(std::string(caminho) + " " + forma.nome);
            CorretoraFalsa corretora;
            corretora.posicao_futuros(0.004, 60000);
            corretora.ordem_aberta("qorp-st-6", true);
            corretora.responder_proximo("GET", caminho, forma.resposta);
            auto conta = consultar_conta_futuros(cliente(corretora), "BTCUSDT", 0, true, true);
            ASSERT_FALSE(conta);
            EXPECT_NE(conta.error().texto().find("não é a lista esperada"), std::string::npos) << conta.error();
            // The error has to say which listing failed. The first 5 characters, `/fapi`, are cut
            // off because the message only needs to hold the path after the base.
            EXPECT_NE(conta.error().texto().find(std::string(caminho).substr(5)), std::string::npos);
        }
    }
}

// Paging the trades goes on past any page count a busy account reaches; a page that ends at
// the largest id is the last one, never wrapped into a negative id.
TEST(ContaFuturos, NegociosPaginamAteOFimSemEstourarOId) {
    {
        CorretoraFalsa corretora;
        // 5203 trades: 26 full pages and a last one of 3, so 27 requests. A fixed limit on the
        // number of pages would drop the newest trades without a word.
        corretora.negocios_futuros(26 * 200 + 3, 1, 1700000000000);
        auto negocios = consultar_negocios_futuros(cliente(corretora), "BTCUSDT", 1700000000000);
        ASSERT_TRUE(negocios) << negocios.error();
        EXPECT_EQ(negocios->size(), 26u * 200 + 3);
        EXPECT_EQ(negocios->back().id, 26 * 200 + 3);
        EXPECT_EQ(corretora.contar("GET", "/fapi/v1/userTrades"), 27u);
    }
    {
        CorretoraFalsa corretora;
        // The page holds 200 ids that end at the largest 64-bit value. It is full, so the usual
        // rule would ask for the last id plus 1, which overflows a signed integer. The reading has
        // to stop there, after a single request.
        constexpr auto kMaior = std::numeric_limits<std::int64_t>::max();
        std::string pagina = "[";
        for (int i = 199; i >= 0; --i) {
            pagina += fmt::format(R"({{"id":{},"orderId":1,"time":1700000000000,"price":"60000","qty":"0.001"}})",
                                  kMaior - i);
            if (i > 0) pagina += ',';
        }
        pagina += ']';
        corretora.responder_proximo("GET", "/fapi/v1/userTrades", {200, {}, pagina, {}});
        auto negocios = consultar_negocios_futuros(cliente(corretora), "BTCUSDT", 0);
        ASSERT_TRUE(negocios) << negocios.error();
        EXPECT_EQ(negocios->size(), 200u);
        EXPECT_EQ(corretora.contar("GET", "/fapi/v1/userTrades"), 1u);
    }
    {
        // An exchange (or a proxy) that answers the same full page again.
        CorretoraFalsa corretora;
        // Ids 1 to 200, served twice. The second request asks from 201 on and gets the same page
        // back, so the reading would never move forward. It fails on that second page rather than
        // loop or return every trade twice.
        std::string pagina = "[";
        for (int i = 1; i <= 200; ++i) {
            pagina += fmt::format(R"({{"id":{},"time":1700000000000,"price":"60000","qty":"0.001"}})", i);
            if (i < 200) pagina += ',';
        }
        pagina += ']';
        corretora.responder_proximo("GET", "/fapi/v1/userTrades", {200, {}, pagina, {}});
        corretora.responder_proximo("GET", "/fapi/v1/userTrades", {200, {}, pagina, {}});
        auto negocios = consultar_negocios_futuros(cliente(corretora), "BTCUSDT", 0);
        ASSERT_FALSE(negocios);
        EXPECT_EQ(corretora.contar("GET", "/fapi/v1/userTrades"), 2u);
    }
}

// Futures orders go through the same core: a 5xx with a JSON body is looked up, for the order
// and for the conditional (algo) order alike.
TEST(DesfechoIncerto, OrdemDeFuturosCom5xxEConsultada) {
    FiltroFuturos f = filtro();
    f.nocional_min = 0;
    CorretoraFalsa corretora;
    // The last argument decides whether the order went in despite the error. Here it did, so one
    // look-up by client id finds it and the send ends as a success; with `false`, as in a later
    // test, the outcome stays unknown.
    corretora.falhar_no_servidor("POST", "/fapi/v1/order", 503, -1001, kInternal, true);
    auto c = cliente(corretora);
    auto ponta = enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaCompra, 60000, 0.002);
    ASSERT_TRUE(ponta) << ponta.error();
    EXPECT_EQ(ponta->situacao, "NEW");
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/order"), 1u);

    corretora.posicao_futuros(0.002, 60000);
    corretora.falhar_no_servidor("POST", "/fapi/v1/algoOrder", 504, -1006, kInesperada, true);
    auto protecao = proteger_posicao(c, "BTCUSDT", f, Lado::Comprado, 0.002, 61000, 59000);
    ASSERT_TRUE(protecao) << protecao.error().texto;
    EXPECT_EQ(protecao->stop.situacao, "NEW");
    EXPECT_TRUE(corretora.canceladas().empty());  // the take-profit was not undone for a stop that went in
}

// An order send the exchange left without an outcome (its backend's time-out -1007, "execution
// status unknown" -1006, a 5xx with its JSON body) is never said to be refused, even when the
// look-ups a moment apart do not find it: it may reach the book seconds later, and does.
TEST(DesfechoIncerto, OrdemDeFuturosSemRespostaNuncaERecusada) {
    FiltroFuturos f = filtro();
    f.nocional_min = 0;
    constexpr const char* kTempoEsgotado =
        "Timeout waiting for response from backend server. Send status unknown; execution status unknown.";
    // The HTTP status does not settle the matter: a 400 is normally a clear refusal, but with code
    // -1006 the outcome is as open as with a 503. The status and the code both have to appear in
    // the text, so that the reason can be traced.
    const struct {
        const char* nome;
        int status;
        std::int64_t codigo;
        const char* msg;
        const char* motivo;
    } casos[] = {
        {"408 com -1007", 408, -1007, kTempoEsgotado, "HTTP 408, código -1007"},
        {"503 com -1001", 503, -1001, kInternal, "HTTP 503, código -1001"},
        {"400 com -1006", 400, -1006, kInesperada, "HTTP 400, código -1006"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        auto c = cliente(corretora);
        corretora.defasar_relogio(milliseconds{0});
        // The error is sent at once, but the order reaches the book only 2.6 s later. The second
        // look-up comes 2 s after the first, so both are too early to see it.
        corretora.chegar_atrasada("/fapi/v1/order", milliseconds{2600}, caso.status, caso.codigo, caso.msg);
        auto ponta = enviar_ponta_futuros(c, "BTCUSDT", f, PapelOrdem::PontaCompra, 60000, 0.24);
        ASSERT_FALSE(ponta);
        EXPECT_TRUE(desfecho_desconhecido(ponta.error())) << ponta.error();
        const std::string texto = ponta.error().texto();
        EXPECT_TRUE(texto.starts_with(kSemResposta)) << texto;
        EXPECT_NE(texto.find(caso.motivo), std::string::npos) << texto;
        // The client id is in the text because it is the one thing that lets the order be found
        // later, by hand or by a new look-up.
        EXPECT_NE(texto.find("qorp-pc-1700000000000"), std::string::npos) << texto;
        // The shortened word covers both `recusado` and `recusada`. A user who read either could
        // send the order again and end up with two.
        EXPECT_EQ(texto.find("recusad"), std::string::npos) << texto;
        EXPECT_EQ(corretora.contar("GET", "/fapi/v1/order"), 2u);  // two look-ups, 2 s apart: -2013 both
        EXPECT_EQ(corretora.ordens_a_caminho().size(), 1u);
        // 2.6 s after the reply the tip is in the book, and a look-up finds it.
        corretora.avancar_relogio(milliseconds{700});
        EXPECT_EQ(corretora.ordens_a_caminho().size(), 0u);
        auto abertas = listar_ordens_abertas(c, "BTCUSDT");
        ASSERT_TRUE(abertas) << abertas.error();
        ASSERT_EQ(abertas->size(), 1u);
        EXPECT_EQ(abertas->front().id_cliente, "qorp-pc-1700000000000");
    }
    {
        // The same through the batch of commands: the tip is told as unknown, never as refused.
        CorretoraFalsa corretora;
        corretora.falhar_no_servidor("POST", "/fapi/v1/order", 503, -1001, kInternal, false);
        // The command has a buy price and no sell price, so it produces one result. A batch
        // reports its failures as texts inside the results, so the unknown outcome has to survive
        // being turned into text.
        auto r = executar_comando_futuros(cliente(corretora), "BTCUSDT", f,
                                          {ComandoFuturos{ComandoFuturos::ArmarPontas{60000.0, std::nullopt, 0.24}}});
        ASSERT_EQ(r.size(), 1u);
        ASSERT_TRUE(r[0].erro);
        EXPECT_TRUE(r[0].erro->starts_with(kSemResposta)) << *r[0].erro;
        EXPECT_NE(r[0].erro->find(kEstadoDesconhecido), std::string::npos) << *r[0].erro;
    }
}

// After a 429 or a 418 the host is paused: the next signed requests wait for its Retry-After
// (or a back-off), and a pause longer than a request may wait refuses it unsent.
TEST(PausaDaBinance, PedidosAssinadosEsperamOuNaoSaem) {
    CorretoraFalsa corretora;
    auto c = cliente(corretora);

    // The first call meets the 429 itself and is not retried. It is the next one that pays for the
    // pause: 3 s fit into the 5 s a request may take, so it waits on the fake's clock and then
    // goes out.
    corretora.limitar("GET", "/fapi/v2/balance", 429, 3);
    auto barrado = consultar_saldo_futuros(c);
    ASSERT_FALSE(barrado);
    ASSERT_TRUE(barrado.error().como<ErroDados::Recusado>());
    EXPECT_EQ(barrado.error().como<ErroDados::Recusado>()->codigo, -1003);
    ASSERT_TRUE(consultar_saldo_futuros(c));  // waited the 3 s out, then sent
    EXPECT_EQ(corretora.esperas(), (std::vector<milliseconds>{seconds{3}}));
    EXPECT_EQ(corretora.contar("GET", "/fapi/v2/balance"), 2u);

    // 120 s are more than the 5 s a request may take, so waiting is pointless and the calls are
    // refused on the spot. The position has another path than the balance that was banned, but it
    // is on the same host and is held back too.
    corretora.limitar("GET", "/fapi/v2/balance", 418, 120);
    EXPECT_FALSE(consultar_saldo_futuros(c));
    corretora.esquecer_pedidos();
    for (int i = 0; i < 3; ++i) {
        auto r = consultar_posicao_futuros(c, "BTCUSDT");
        ASSERT_FALSE(r);
        // All three tries report the same 120 s, since a refused call does not wait and so does
        // not move the fake's clock.
        EXPECT_EQ(r.error().texto(),
                  "recusado (418): a Binance pediu pausa (HTTP 418) e o app não manda nada a ela por mais 120 s");
    }
    EXPECT_EQ(corretora.pedidos().size(), 0u);  // nothing reached the exchange during the ban
    const auto pausa = corretora.pausas()->mais_longa(c.servico.agora());
    ASSERT_TRUE(pausa);
    EXPECT_EQ(pausa->status, 418);
    // Waiting through the service moves the fake's clock forward without any real delay, and the
    // pause runs out on its own.
    c.servico.esperar(seconds{120});
    EXPECT_TRUE(consultar_posicao_futuros(c, "BTCUSDT"));
    EXPECT_FALSE(corretora.pausas()->mais_longa(c.servico.agora()));
}

TEST(PausaDaBinance, RecuoSemRetryAfterDobraEVoltaAoInicio) {
    const auto t0 = kAgora;
    PausasDaBinance p;
    // The refusals in a row are counted together, whatever their status and with or without a
    // `Retry-After`. Without one, a 429 starts at 5 s and a 418 at 60 s, doubled for each refusal
    // before it: 5, then 10, and for the fourth 60 × 2 × 2 × 2 = 480. The third asks for 2 s,
    // which ends before the 10 s already running, so the longer end stays.
    const struct {
        int status;
        std::optional<seconds> retry_after;
        seconds espera;  // from t0
    } passos[] = {
        {429, std::nullopt, seconds{5}},
        {429, std::nullopt, seconds{10}},
        {429, seconds{2}, seconds{10}},     // never shortens the pause in force
        {418, std::nullopt, seconds{480}},  // fourth refusal in a row: 60 s doubled three times
    };
    for (const auto& passo : passos) {
        p.registrar("a", passo.status, passo.retry_after, t0);
        ASSERT_TRUE(p.pausa("a", t0));
        EXPECT_EQ(p.pausa("a", t0)->ate - t0, passo.espera);
        EXPECT_EQ(p.pausa("a", t0)->status, passo.status);
    }
    EXPECT_FALSE(p.pausa("b", t0));  // per host
    // A release also clears the count. Without that, the next 429 would be the fifth in a row and
    // wait far more than the 5 s expected here.
    p.liberar("a");
    p.registrar("a", 429, std::nullopt, t0 + seconds{1000});
    EXPECT_EQ(p.pausa("a", t0 + seconds{1000})->ate - t0, seconds{1005});
    // The end of the pause is not part of it: at exactly 1005 s requests may go out again.
    EXPECT_FALSE(p.pausa("a", t0 + seconds{1005}));
    // Doubling 60 s nineteen times would come to almost a year. The fifth refusal would already
    // ask for 960 s, so from there on the limit of 900 s holds.
    for (int i = 0; i < 20; ++i) p.registrar("c", 418, std::nullopt, t0);
    EXPECT_EQ(p.pausa("c", t0)->ate - t0, minutes{15});  // capped
}
