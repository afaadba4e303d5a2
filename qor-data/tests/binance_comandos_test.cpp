/*
 * Checks how futures commands run against a scripted broker, from the label of one command up to a
 * whole request. Helpers build a client and the symbol's limits; each test then puts orders, a
 * position or refusals on a CorretoraFalsa, runs a batch and compares the results with what the
 * broker ended up holding. The command tests call executar_comando_futuros directly, while the
 * request tests go through atender_pedido_futuros, which also fetches limits, runs the commands
 * and reads the account. Refusals must be queued before the call that should meet them. A result
 * list shorter than the command list means the batch stopped early, and many expectations rest on
 * that.
 */
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <limits>
#include <optional>

#include "binance_futuros/comandos.hpp"
#include "corretora_falsa.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::teste::CorretoraFalsa;
using qor::teste::kChaveFalsa;
using qor::teste::kSegredoFalso;
using qor::teste::RespostaFalsa;

namespace {

// A fixed wall clock keeps signed requests and time-based ids repeatable. The same 1700000000000
// is spelled out in the clientOrderId of a canned reply in Execucao, so a change here belongs
// there too.
const auto kAgora = system_clock::time_point{milliseconds{1700000000000}};

// The exchangeInfo body for request tests, which fetch limits through the broker. Its numbers are
// those filtro() hands directly to the command tests: tick 0.10, step 0.001, quantity 0.001 to
// 1000, notional 100. Keep the two in step, or the same order would be judged by different limits
// in the two groups.
constexpr const char* kInfo = R"({"symbols":[{"symbol":"BTCUSDT","filters":[
    {"filterType":"PRICE_FILTER","tickSize":"0.10"},
    {"filterType":"LOT_SIZE","stepSize":"0.001","minQty":"0.001","maxQty":"1000"},
    {"filterType":"MIN_NOTIONAL","notional":"100"}]}]})";

// The limits in already parsed form, for tests that skip the fetch. The 1 and the 3 agree with the
// decimals of the 0.1 tick and the 0.001 step. At the default 0.003 BTC an order at 60000 is worth
// 180, above the 100 minimum, so a refusal in the tests below comes from the queued answer and not
// from its size.
FiltroFuturos filtro() { return {"BTCUSDT", 0.1, 1, 0.001, 3, 0.001, 1000, 100}; }

// The clock stays at kAgora here. Tests that protect and then close a position use
// cliente_no_relogio instead, because their orders need different ids.
ClienteFuturos cliente(const CorretoraFalsa& c) {
    auto r = ClienteFuturos::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso, c.servico(seconds{5}, kAgora));
    EXPECT_TRUE(r);
    // The client is moved out of the result rather than copied. EXPECT_TRUE only records a failure
    // and carries on, so this line is reached even when the client could not be built.
    return std::move(*r);
}

// A client on a clock that moves on every reading: the orders of one batch never share a client id.
ClienteFuturos cliente_no_relogio(const CorretoraFalsa& f) {
    return *ClienteFuturos::novo(Ambiente::Demo, kChaveFalsa, kSegredoFalso,
                                 f.servico_no_relogio(seconds{5}, [] { return kAgora; }));
}

// An absent price means that side is not armed; with both absent the command is still valid and
// places nothing. The default 0.003 is the quantity seen as \"0,003 BTC\" in the expected texts.
ComandoFuturos armar(std::optional<double> compra, std::optional<double> venda, double q = 0.003) {
    return {ComandoFuturos::ArmarPontas{compra, venda, q}};
}

// A short picture of the results: "rótulo[n ordens]: erro".
std::vector<std::string> resumo(const std::vector<ResultadoComando>& rs) {
    std::vector<std::string> v;
    // The number in brackets counts the orders held in the result, which are the ones placed:
    // cancelling four orders still gives \"[0]\". Without an error nothing follows the bracket, so
    // \"alavancagem 3×[0]\" is a success, and a refused command shows its text after the colon.
    for (const auto& r : rs) v.push_back(r.rotulo + "[" + std::to_string(r.ordens.size()) + "]" + (r.erro ? ": " + *r.erro : ""));
    return v;
}

}  // namespace

// Labels are text for the user, in Brazilian number format: quantities carry three decimals and
// prices two, so 61000.5 reads \"61.000,50\" and 1 reads \"1,000\". The wording also follows the
// fields of the command: an armed pair names both prices, a single side names only its own, and
// the last flag of ColocarStop picks \"trocar\" over \"pôr\".
TEST(ComandosFuturos, Rotulos) {
    const std::pair<ComandoFuturos, const char*> casos[] = {
        {{ComandoFuturos::CancelarPontas{}}, "cancelar as pontas"},
        {{ComandoFuturos::CancelarPontas{PapelOrdem::PontaVenda}}, "cancelar a ponta de venda"},
        {{ComandoFuturos::CancelarTudo{}}, "cancelar tudo o que é nosso"},
        {armar(60000, 61000.5), "armar 0,003 BTC: compra em 60.000,00 e venda em 61.000,50"},
        {armar(60000, std::nullopt, 1), "armar 1,000 BTC na compra, em 60.000,00"},
        {armar(std::nullopt, 61000), "armar 0,003 BTC na venda, em 61.000,00"},
        {armar(std::nullopt, std::nullopt), "armar nada"},
        {{ComandoFuturos::Proteger{0.003, 62000, 59000, Lado::Vendido}}, "proteger 0,003 BTC vendido: alvo 62.000,00, stop 59.000,00"},
        {{ComandoFuturos::ColocarAlvo{0.003, 58000.5, Lado::Vendido}}, "pôr só o alvo de 0,003 BTC vendido em 58.000,50"},
        {{ComandoFuturos::FecharAMercado{0.004, Lado::Comprado}}, "fechar 0,004 BTC comprado a mercado"},
        {{ComandoFuturos::Alavancagem{5}}, "alavancagem 5×"},
        {{ComandoFuturos::ConferirStop{"qorp-st-7"}}, "conferir o stop qorp-st-7"},
        {{ComandoFuturos::ConferirFechamento{"qorp-st-8"}}, "conferir o fechamento qorp-st-8"},
        {{ComandoFuturos::ConferirAlvo{"qorp-al-9"}}, "conferir o alvo qorp-al-9"},
        {{ComandoFuturos::CancelarAlvo{}}, "cancelar o alvo"},
        {{ComandoFuturos::ColocarStop{0.002, 59000, Lado::Comprado, true}}, "trocar o stop por um de 0,002 BTC comprado em 59.000,00"},
        {{ComandoFuturos::ColocarStop{0.002, 59000, Lado::Comprado, false}}, "pôr um stop de 0,002 BTC comprado em 59.000,00"},
    };
    for (const auto& [c, texto] : casos) EXPECT_EQ(rotulo_comando_futuros(c), texto);
}

// A table of batches and the exact texts they must leave. Two things are checked at once in each
// row: what a command reports and whether the ones after it ran. A batch goes on after a failure
// that still placed an order or that was a mere look-up, and stops after a failure that placed
// nothing, as when both sides are refused or the leverage is 0×.
TEST(ComandosFuturos, Execucao) {
    struct Caso {
        const char* nome;
        std::function<void(CorretoraFalsa&)> preparar;
        std::vector<ComandoFuturos> comandos;
        // One entry for each command that ran, in order. Fewer entries than comandos means the
        // rest of the batch was held back.
        std::vector<std::string> esperado;
    };
    // The text for -2019, shared by the rows that meet this refusal, so that its wording is
    // changed in one place.
    const std::string margem =
        "recusado (-2019): margem insuficiente na conta de futuros para esta ordem";
    const Caso casos[] = {
        {"vazia", [](CorretoraFalsa&) {}, {}, {}},
        {"sem pontas para cancelar", [](CorretoraFalsa&) {}, {{ComandoFuturos::CancelarPontas{}}}, {"cancelar as pontas[0]"}},
        // A tip gone between the listing and its cancel may have filled: the stop stays.
        {"cancelar tudo com a ponta que saiu antes: o stop fica",
         [](CorretoraFalsa& c) {
             // The stop is listed with its own side, trigger price and quantity. It has to survive
             // this row: if the tip did fill, this order is what covers the new position.
             c.ordem_aberta("qorp-st-2", true, "SELL", 59000.0, 0.003);
             // Only the id is given, so the \"0,010 BTC\" in the expected text comes from the
             // broker's default quantity. The target in later rows shows the same amount.
             c.ordem_aberta("qorp-pc-1");
             c.executar_antes_de_cancelar();
         },
         {{ComandoFuturos::CancelarTudo{}}},
         {"cancelar tudo o que é nosso[0]: recusado (0): não consegui cancelar 1 ordem(ns) nossa(s): o stop da posição "
          "inteira segue no livro (a ponta de compra de 0,010 BTC saiu do livro antes de ser cancelada e pode ter "
          "executado)"}},
        {"ponta que já saiu conta como cancelada",
         [](CorretoraFalsa& c) {
             c.ordem_aberta("qorp-pc-1");
             // A cancel answered with -2011 means the order is no longer on the book, which is
             // what CancelarPontas wanted, so no error results. CancelarTudo in the row before is
             // stricter about a tip that vanished, because there the fate of the stop depends on
             // it.
             c.recusar_proximo("DELETE", "/fapi/v1/order", -2011, "Unknown order sent.");
         },
         {{ComandoFuturos::CancelarPontas{}}},
         {"cancelar as pontas[0]"}},
        {"venda recusada, compra fica, e a lista segue",
         [](CorretoraFalsa& c) {
             // Answers queued for the same method and path are used up in order, and the buy is
             // posted before the sell. This acceptance therefore goes to the buy and the refusal
             // below it to the sell; swapping the two lines would test the opposite case.
             c.responder_proximo("POST", "/fapi/v1/order",
                                 {200, {}, R"({"clientOrderId":"qorp-pc-1700000000000","status":"NEW","orderId":1})", {}});
             c.recusar_proximo("POST", "/fapi/v1/order", -2019, "Margin is insufficient.");
         },
         {armar(60000, 61000), {ComandoFuturos::Alavancagem{3}}},
         {"armar 0,003 BTC: compra em 60.000,00 e venda em 61.000,00[1]: uma das pontas não entrou: " + margem,
          "alavancagem 3×[0]"}},
        {"as duas recusadas: cada uma diz por quê, e a lista para",
         [](CorretoraFalsa& c) {
             // Different codes show which side got which answer: the first refusal must appear
             // after \"a compra\" and the second after \"a venda\". No order was placed, so the
             // leverage command after it must not run and only one result is expected.
             c.recusar_proximo("POST", "/fapi/v1/order", -4164, "Order's notional must be no smaller than 100");
             c.recusar_proximo("POST", "/fapi/v1/order", -2019, "Margin is insufficient.");
         },
         {armar(60000, 61000), {ComandoFuturos::Alavancagem{3}}},
         {"armar 0,003 BTC: compra em 60.000,00 e venda em 61.000,00[0]: a compra: recusado (-4164): a ordem não "
          "alcança o nocional mínimo que a Binance exige no símbolo; a venda: " +
          margem}},
        {"as duas recusadas pelo mesmo motivo: dito uma vez",
         [](CorretoraFalsa& c) {
             // Equal refusals collapse into a single text without the \"a compra\" and \"a venda\"
             // prefixes. Both have to be queued, or the second order would be accepted and the
             // result would hold one order.
             c.recusar_proximo("POST", "/fapi/v1/order", -2019, "Margin is insufficient.");
             c.recusar_proximo("POST", "/fapi/v1/order", -2019, "Margin is insufficient.");
         },
         {armar(60000, 61000)},
         {"armar 0,003 BTC: compra em 60.000,00 e venda em 61.000,00[0]: " + margem}},
        {"armar nada", [](CorretoraFalsa&) {}, {armar(std::nullopt, std::nullopt)}, {"armar nada[0]"}},
        // A refused target still lets the stop in: the command placed an order, so the list goes on.
        {"alvo recusado, o stop entra",
         [](CorretoraFalsa& c) { c.recusar_proximo("POST", "/fapi/v1/order", -2022, "ReduceOnly Order is rejected."); },
         {{ComandoFuturos::CancelarPontas{}}, {ComandoFuturos::Proteger{0.003, 62000, 59000, Lado::Comprado}}, armar(60000, 61000)},
         {"cancelar as pontas[0]",
          "proteger 0,003 BTC comprado: alvo 62.000,00, stop 59.000,00[1]: o alvo não entrou (recusado (-2022): "
          "`reduceOnly` recusada: não há posição para reduzir); o stop está no livro",
          "armar 0,003 BTC: compra em 60.000,00 e venda em 61.000,00[2]"}},
        {"só o alvo",
         [](CorretoraFalsa&) {},
         {{ComandoFuturos::ColocarAlvo{0.003, 62000.04, Lado::Comprado}}},
         {"pôr só o alvo de 0,003 BTC comprado em 62.000,04[1]"}},
        {"só o alvo, recusado: a lista para",
         [](CorretoraFalsa& c) { c.recusar_proximo("POST", "/fapi/v1/order", -2022, "ReduceOnly Order is rejected."); },
         {{ComandoFuturos::ColocarAlvo{0.003, 62000, Lado::Comprado}}, armar(60000, 61000)},
         {"pôr só o alvo de 0,003 BTC comprado em 62.000,00[0]: o alvo não entrou (recusado (-2022): `reduceOnly` "
          "recusada: não há posição para reduzir); o stop está no livro"}},
        // A look-up that fails changes nothing on the book: the target's cancel after it still goes.
        {"conferência do stop que falha, o alvo sai mesmo assim",
         [](CorretoraFalsa& c) {
             // The target must be on the book so that the second command has something real to
             // cancel.
             c.ordem_aberta("qorp-al-1");
             // This refusal hits only the look-up by id. Its result has an error and no orders,
             // like a refused arming, yet the batch continues, so the rule for stopping depends on
             // the kind of command and not just on the error.
             c.recusar_proximo("GET", "/fapi/v1/algoOrder", -2013, "Order does not exist.");
         },
         {{ComandoFuturos::ConferirStop{"qorp-st-7"}}, {ComandoFuturos::CancelarOrdens{{"qorp-al-1"}}}},
         {"conferir o stop qorp-st-7[0]: a Binance não conhece esta ordem (-2013): ela não entrou, ou ainda não chegou "
          "ao livro", "cancelar qorp-al-1[0]"}},
        // The stop alone, refused: the old one stands when it replaces one, and none does otherwise.
        {"troca de stop recusada",
         [](CorretoraFalsa& c) { c.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger."); },
         {{ComandoFuturos::ColocarStop{0.002, 59000, Lado::Comprado, true}}},
         {"trocar o stop por um de 0,002 BTC comprado em 59.000,00[0]: o stop novo não entrou (recusado (-2021): o "
          "gatilho do stop já estaria disparado ao preço de agora); o stop que estava no livro continua"}},
        {"stop sozinho recusado, sem outro no livro",
         [](CorretoraFalsa& c) { c.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger."); },
         {{ComandoFuturos::ColocarStop{0.002, 59000, Lado::Comprado, false}}},
         {"pôr um stop de 0,002 BTC comprado em 59.000,00[0]: o stop não entrou (recusado (-2021): o gatilho do stop "
          "já estaria disparado ao preço de agora); nenhum stop nosso está no livro"}},
        // The listing a cancel starts with failed: nothing left the book, and the failure says so.
        {"lista das ordens falha antes de cancelar tudo",
         [](CorretoraFalsa& c) {
             // With one of our orders on the book, a plain \"[0]\" without an error would be
             // wrong: a listing that failed must not be taken for an empty one.
             c.ordem_aberta("qorp-al-1");
             // The answer carries both an HTTP status and a Binance code, and the code wins in the
             // text: \"recusado (-1001)\", not 503.
             c.falhar_no_servidor("GET", "/fapi/v1/openOrders", 503, -1001, "Internal error; unable to process your request.",
                                  false);
         },
         {{ComandoFuturos::CancelarTudo{}}},
         {"cancelar tudo o que é nosso[0]: nada foi cancelado: não consegui listar as ordens, e o que é nosso segue no "
          "livro (recusado (-1001): a Binance recusou o pedido)"}},
        {"lista das ordens falha antes de cancelar as pontas",
         [](CorretoraFalsa& c) {
             c.ordem_aberta("qorp-pc-1");
             // An HTML body from a gateway holds no Binance code to read, so the text falls back
             // to the HTTP status: \"recusado (502)\".
             c.responder_proximo("GET", "/fapi/v1/openOrders",
                                 {502, {{"Content-Type", "text/html"}}, "<html><body>502 Bad Gateway</body></html>", {}});
         },
         {{ComandoFuturos::CancelarPontas{}}},
         {"cancelar as pontas[0]: nada foi cancelado: não consegui listar as ordens, e o que é nosso segue no livro "
          "(recusado (502): a Binance recusou o pedido)"}},
        // A target whose cancel is refused stays on the book, named, and the close after it waits.
        {"cancelamento do alvo recusado antes do fechamento",
         [](CorretoraFalsa& c) {
             c.ordem_aberta("qorp-al-1");
             // The target is still live after this refusal, so the market close that follows must
             // not go out: two commands, one result.
             c.falhar_no_servidor("DELETE", "/fapi/v1/order", 503, -1001, "Internal error; unable to process your request.",
                                  false);
         },
         {{ComandoFuturos::CancelarAlvo{}}, {ComandoFuturos::FecharAMercado{0.01, Lado::Comprado}}},
         {"cancelar o alvo[0]: recusado (0): não consegui cancelar 1 ordem(ns) nossa(s): o alvo de 0,010 BTC segue no "
          "livro (recusado (-1001): a Binance recusou o pedido)"}},
        {"alavancagem recusada",
         [](CorretoraFalsa&) {},
         {{ComandoFuturos::Alavancagem{0}}, {ComandoFuturos::CancelarTudo{}}},
         {"alavancagem 0×[0]: recusado (0): alavancagem 0× fora do que a Binance aceita (1 a 125×)"}},
    };
    for (const Caso& c : casos) {
        // A new broker for each row, so that orders and unused queued answers from one row can't
        // reach the next.
        CorretoraFalsa corretora;
        c.preparar(corretora);
        auto r = executar_comando_futuros(cliente(corretora), "BTCUSDT", filtro(), c.comandos);
        // All rows fail on this same line, so the row's name in the message is what tells them
        // apart.
        EXPECT_EQ(resumo(r), c.esperado) << c.nome;
    }
}


// Ownership is decided by the client id: those starting with \"qorp-\" are cancelled, and the one
// placed by hand stays. The second half checks that a refused cancel doesn't end the command,
// since both orders are tried and both failures reported.
TEST(ComandosFuturos, CancelarTudoSoONosso) {
    CorretoraFalsa corretora;
    // The exits are put on the book first on purpose. Cancelling in listing order would take the
    // target out first, so the order expected below can only come from sorting the entry tips
    // ahead.
    corretora.ordem_aberta("qorp-al-1");
    corretora.ordem_aberta("qorp-st-2", true);
    corretora.ordem_aberta("qorp-pv-3", false, "SELL");
    corretora.ordem_aberta("web_da_mao");
    corretora.ordem_aberta("qorp-pc-4", false, "buy");  // an unreadable side is still ours to cancel
    auto r = executar_comando_futuros(cliente(corretora), "BTCUSDT", filtro(), {{ComandoFuturos::CancelarTudo{}}});
    EXPECT_EQ(resumo(r), (std::vector<std::string>{"cancelar tudo o que é nosso[0]"}));
    // The entry tips leave before the exits.
    EXPECT_EQ(corretora.canceladas(), (std::vector<std::string>{"qorp-pv-3", "qorp-pc-4", "qorp-al-1", "qorp-st-2"}));
    // The user's own order has to be still open, not merely missing from the list of cancels.
    EXPECT_TRUE(corretora.ordem("web_da_mao")->aberta);

    CorretoraFalsa outra;
    outra.ordem_aberta("qorp-al-1");
    outra.ordem_aberta("qorp-pc-2");
    // The tip leaves first although it was added second, so -1000 belongs to \"qorp-pc-2\" and
    // -1001 to \"qorp-al-1\". The expected text relies on this pairing.
    outra.recusar_proximo("DELETE", "/fapi/v1/order", -1000, "erro um");
    outra.recusar_proximo("DELETE", "/fapi/v1/order", -1001, "erro dois");
    auto falhas = executar_comando_futuros(cliente(outra), "BTCUSDT", filtro(), {{ComandoFuturos::CancelarTudo{}}});
    EXPECT_EQ(resumo(falhas), (std::vector<std::string>{
                                  "cancelar tudo o que é nosso[0]: recusado (0): não consegui cancelar 2 ordem(ns) "
                                  "nossa(s): a ponta de compra de 0,010 BTC segue no livro (recusado (-1000): a Binance "
                                  "recusou o pedido); o alvo de 0,010 BTC segue no livro (recusado (-1001): a Binance "
                                  "recusou o pedido)"}));
}

// Limits stay fresh for less than 600 seconds and only for the environment they were stored under.
// Time is passed in, so the edge can be tested without waiting: 599 seconds is fresh and 600 is
// not.
TEST(ComandosFuturos, CacheDosFiltros) {
    CacheDeFiltrosFuturos cache;
    const auto t0 = steady_clock::time_point{hours{1}};
    EXPECT_FALSE(cache.fresco(Ambiente::Real, t0));
    cache.guardar(Ambiente::Real, t0, filtro());
    EXPECT_TRUE(cache.fresco(Ambiente::Real, t0 + seconds{599}));
    EXPECT_FALSE(cache.fresco(Ambiente::Real, t0 + seconds{600}));
    EXPECT_FALSE(cache.fresco(Ambiente::Demo, t0));
    EXPECT_TRUE(cache.fresco(Ambiente::Real, t0 - seconds{5}));  // a clock that went back: still fresh
}

// Shows that limits are fetched once per environment while fresh, and that commands run before the
// account is read, so the reading already includes their effect.
TEST(PedidoFuturos, FiltrosUmaVezPorAmbienteEComandosAntesDaLeitura) {
    CorretoraFalsa corretora;
    corretora.info_futuros(kInfo);
    CacheDeFiltrosFuturos cache;
    auto agora = steady_clock::time_point{hours{1}};
    // The clock lambda captures agora by reference, so advancing the variable moves the time the
    // service sees on its next call.
    ServicosDeFuturos servicos{corretora.servico(seconds{5}, kAgora), &cache, [&] { return agora; }};
    PedidoFuturos pedido{Ambiente::Real, kChaveFalsa, kSegredoFalso, {}, 0, false, false};

    auto vazio = atender_pedido_futuros(pedido, servicos);
    // The text after << is evaluated only when the assertion fails, so the error is not touched on
    // a good result.
    ASSERT_TRUE(vazio) << vazio.error().texto;
    EXPECT_TRUE(vazio->resultados.empty());
    // 300 seconds is within the 600 of the cache, so the second request must reuse the limits and
    // the count stays at 1.
    agora += seconds{300};
    ASSERT_TRUE(atender_pedido_futuros(pedido, servicos));
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/exchangeInfo"), 1u);
    // Another environment can't use the limits stored for Ambiente::Real, so this request costs a
    // second fetch even though no time has passed.
    pedido.ambiente = Ambiente::Demo;
    ASSERT_TRUE(atender_pedido_futuros(pedido, servicos));
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/exchangeInfo"), 2u);

    pedido.comandos = {{ComandoFuturos::Alavancagem{4}}, armar(60000, std::nullopt)};
    auto r = atender_pedido_futuros(pedido, servicos);
    ASSERT_TRUE(r);
    EXPECT_EQ(resumo(r->resultados), (std::vector<std::string>{"alavancagem 4×[0]", "armar 0,003 BTC na compra, em 60.000,00[1]"}));
    // The buy just armed is already in the account reading. A reading taken before the commands
    // would show no orders here.
    EXPECT_EQ(r->conta.ordens.size(), 1u);
    // Covers every request made so far in this test, in both environments.
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
}

// Two refusals that must come before any command is run: an environment in paper mode, and a
// symbol without limits. The broker gets no exchangeInfo for BTCUSDT here, which causes the second
// one.
TEST(PedidoFuturos, Falhas) {
    CorretoraFalsa corretora;
    CacheDeFiltrosFuturos cache;
    ServicosDeFuturos servicos{corretora.servico(seconds{5}, kAgora), &cache, [] { return steady_clock::time_point{}; }};
    PedidoFuturos pedido{Ambiente::Papel, kChaveFalsa, kSegredoFalso, {{ComandoFuturos::CancelarTudo{}}}, 0, true, true};
    EXPECT_EQ(atender_pedido_futuros(pedido, servicos).error().texto,
              "Modo real: recusado (0): o ambiente está em papel: nenhuma ordem de futuro sai do app");
    pedido.ambiente = Ambiente::Demo;
    // The text is that of a first failure, with its 10 s wait, so the paper refusal above left no
    // wait behind.
    EXPECT_EQ(atender_pedido_futuros(pedido, servicos).error().texto,
              "Não consegui os limites do BTCUSDT: Binance: formato inesperado — BTCUSDT não aparece no exchangeInfo de "
              "futuros. Tento de novo em 10 s.");
    // CancelarTudo starts by listing the open orders, so a count of zero proves that it did not
    // start in either request.
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/openOrders"), 0u);  // nothing ran
}

// A failed read of the symbol's limits is asked again after 10 s, then 20, 40... up to 5
// minutes, never on every reading, and at once again after the first read that works.
TEST(PedidoFuturos, LimitesQueFalhamVoltamComEsperaCrescente) {
    CorretoraFalsa corretora;
    CacheDeFiltrosFuturos cache;
    auto agora = steady_clock::time_point{hours{1}};
    ServicosDeFuturos servicos{corretora.servico(seconds{5}, kAgora), &cache, [&] { return agora; }};
    PedidoFuturos pedido{Ambiente::Demo, kChaveFalsa, kSegredoFalso, {}, 0, false, false};
    // The wait doubles until the cap: after 160 the next would be 320 and is cut to 300. The
    // second 300 checks that it stays there.
    const int esperas[] = {10, 20, 40, 80, 160, 300, 300};
    for (int espera : esperas) {
        corretora.falhar_no_servidor("GET", "/fapi/v1/exchangeInfo", 503, -1001, "Internal error.", false);
        // Taken before the request, so that antes + 1 below means one fetch for the failure and
        // none for the call made within the wait.
        const auto antes = corretora.contar("GET", "/fapi/v1/exchangeInfo");
        auto r = atender_pedido_futuros(pedido, servicos);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().limites_de_novo_em, seconds{espera});
        EXPECT_NE(r.error().texto.find(fmt::format("Tento de novo em {} s.", espera)), std::string::npos) << r.error().texto;
        // Within the wait nothing is asked: the reading says how long is left.
        agora += seconds{espera - 1};
        auto dentro = atender_pedido_futuros(pedido, servicos);
        ASSERT_FALSE(dentro);
        EXPECT_EQ(dentro.error().limites_de_novo_em, seconds{1});
        EXPECT_EQ(dentro.error().texto, "Sem os limites do BTCUSDT da Binance: tento de novo em 1 s.");
        EXPECT_EQ(corretora.contar("GET", "/fapi/v1/exchangeInfo"), antes + 1);
        // This lands exactly on the end of the wait, and the next round expects a fetch at once,
        // so the limit is inclusive.
        agora += seconds{1};
    }
    corretora.info_futuros(kInfo);
    ASSERT_TRUE(atender_pedido_futuros(pedido, servicos));
    // Read again once stale, a new failure starts over at 10 s.
    agora += seconds{600};
    // The 600 seconds make the cached limits stale. When the refresh fails the request fails too,
    // and the old limits are not used in their place.
    corretora.falhar_no_servidor("GET", "/fapi/v1/exchangeInfo", 503, -1001, "Internal error.", false);
    EXPECT_EQ(atender_pedido_futuros(pedido, servicos).error().limites_de_novo_em, seconds{10});
}

// Orders placed before a failed account reading are never dropped unseen.
TEST(PedidoFuturos, LeituraQueFalhaNaoEscondeOsComandos) {
    CorretoraFalsa corretora;
    corretora.info_futuros(kInfo);
    CacheDeFiltrosFuturos cache;
    ServicosDeFuturos servicos{corretora.servico(seconds{5}, kAgora), &cache, [] { return steady_clock::time_point{}; }};
    // The failure is queued on the position read, which comes after the commands, so both orders
    // are already at the broker when it strikes. The body is plain text, so the message shows the
    // status 500.
    corretora.responder_proximo("GET", "/fapi/v2/positionRisk", {500, {}, "fora do ar", {}});
    PedidoFuturos pedido{Ambiente::Demo, kChaveFalsa, kSegredoFalso, {armar(60000, 61000)}, 0, false, false};
    auto r = atender_pedido_futuros(pedido, servicos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto,
              "Não consegui ler a conta de futuros: recusado (500): a Binance recusou o pedido — antes da leitura: armar 0,003 BTC: "
              "compra em 60.000,00 e venda em 61.000,00: feito (2 ordem(ns) na Binance)");
    // The results travel inside the error as well as in its text, so a caller can still reach the
    // two orders placed.
    ASSERT_EQ(r.error().resultados.size(), 1u);
    EXPECT_EQ(r.error().resultados[0].ordens.size(), 2u);
}

// Before a close with the user's own part in the account the target leaves alone (the stop stays);
// a target that filled just as its cancel landed fails the command, and the close after it waits.
TEST(ComandosFuturos, CancelarOAlvoAntesDoFechamento) {
    CorretoraFalsa corretora;
    // Of the 0.009 held, 0.004 is protected as the setup's part and 0.005 is the user's. The sums
    // below depend on this split.
    corretora.posicao_futuros(0.009, 60000);
    auto c = cliente_no_relogio(corretora);
    auto p = proteger_posicao(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
    ASSERT_TRUE(p) << p.error().texto;
    const std::vector<ComandoFuturos> fechar = {{ComandoFuturos::CancelarAlvo{}},
                                                {ComandoFuturos::FecharAMercado{0.004, Lado::Comprado}},
                                                {ComandoFuturos::CancelarTudo{}}};
    corretora.executar_alvo_antes_de_cancelar();
    auto rs = executar_comando_futuros(c, "BTCUSDT", filtro(), fechar);
    // Only the cancel may have run. Had the close followed, it would have sold another 0.004 and
    // left 0.001, cutting into the user's 0.005.
    ASSERT_EQ(rs.size(), 1u) << ::testing::PrintToString(resumo(rs));
    EXPECT_NE(rs[0].erro->find("já não estava no livro"), std::string::npos) << *rs[0].erro;
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.005, 1e-12);  // the target took the setup's 0.004 only
    // CancelarTudo at the end of the batch would have removed this stop, so finding it open
    // confirms again that the batch ended at the first command.
    EXPECT_TRUE(corretora.ordem(p->stop.id_cliente)->aberta);

    CorretoraFalsa outra;
    outra.posicao_futuros(0.009, 60000);
    auto c2 = cliente_no_relogio(outra);
    auto p2 = proteger_posicao(c2, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
    ASSERT_TRUE(p2);
    rs = executar_comando_futuros(c2, "BTCUSDT", filtro(), fechar);
    EXPECT_EQ(resumo(rs), (std::vector<std::string>{"cancelar o alvo[0]", "fechar 0,004 BTC comprado a mercado[1]",
                                                    "cancelar tudo o que é nosso[0]"}));
    // The same 0.005 as in the first half, but reached by the market close instead of the target.
    // The position alone can't tell the two paths apart, which is why the results are compared
    // too.
    EXPECT_NEAR(outra.quantidade_da_posicao(), 0.005, 1e-12);
}

// A protection carries the position it was decided on too: its stop refused (the market already
// past it), the close at market that follows goes only while the account holds that position. When
// the setup's part left meanwhile (its other stop fired) and the user's 0.005 is what is left, nothing
// is closed, and the text says why.
TEST(ComandosFuturos, StopRecusadoSoFechaAPosicaoDaLeitura) {
    // Here na_conta is what the broker holds and lida what the decision was based on. An empty
    // lida turns the comparison off, so that row closes without one. In the last row 0.005 differs
    // from 0.009, and closing 0.004 would take the user's own coins.
    const struct {
        const char* nome;
        double na_conta;
        std::optional<double> lida;
        bool fecha;
    } casos[] = {
        {"a mesma", 0.009, 0.009, true},
        {"sem conferência", 0.009, std::nullopt, true},
        {"a parte do setup já saiu", 0.005, 0.009, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        corretora.posicao_futuros(caso.na_conta, 60000);
        auto c = cliente_no_relogio(corretora);
        corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
        ComandoFuturos::Proteger proteger{0.004, 61000, 59000, Lado::Comprado, caso.lida};
        auto rs = executar_comando_futuros(c, "BTCUSDT", filtro(), {{proteger}});
        // A failed ASSERT returns from the whole test, so the rows after it are not tried;
        // SCOPED_TRACE names the row in the report.
        ASSERT_EQ(rs.size(), 1u);
        // An error is expected even when the close succeeds, since the protection that was asked
        // for is not in place.
        ASSERT_TRUE(rs[0].erro);
        if (caso.fecha) {
            // 0.009 less 0.004 leaves 0.005. The tolerance is there because these decimals have no
            // exact binary form.
            EXPECT_NEAR(corretora.quantidade_da_posicao(), caso.na_conta - 0.004, 1e-12);
            EXPECT_NE(rs[0].erro->find("fechei a posição a mercado"), std::string::npos) << *rs[0].erro;
            continue;
        }
        EXPECT_NEAR(corretora.quantidade_da_posicao(), caso.na_conta, 1e-12);
        EXPECT_NE(rs[0].erro->find("nada foi fechado: a posição na Binance (0,005 BTC) não é mais a da última leitura"),
                  std::string::npos)
            << *rs[0].erro;
    }
}

// A close carries the position it was decided on: when the account holds another one (the setup's
// part left by its target while the app could not read, and the user then bought by hand), the close
// does not go, the stop stays, and nothing after it in the batch runs. Never read: it waits too.
TEST(ComandosFuturos, FechamentoSoComAPosicaoDaUltimaLeitura) {
    // Empty and NaN mean different things in lida: empty asks for no comparison and the close
    // goes, while NaN says that no reading was ever made and the close waits. The motivo is null
    // in the rows that close, because they leave the loop body before it is used.
    const struct {
        const char* nome;
        double na_conta;
        std::optional<double> lida;
        bool fecha;
        const char* motivo;
    } casos[] = {
        {"a mesma", 0.004, 0.004, true, nullptr},
        {"sem conferência", 0.004, std::nullopt, true, nullptr},
        {"mudou", 0.009, 0.004, false, "não é mais a da última leitura"},
        {"nunca lida", 0.004, std::numeric_limits<double>::quiet_NaN(), false, "ainda não leu a posição"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CorretoraFalsa corretora;
        corretora.posicao_futuros(caso.na_conta, 60000);
        auto c = cliente_no_relogio(corretora);
        // The position is protected first so that a stop exists. The rows that refuse the close
        // can then check that it is still there.
        auto p = proteger_posicao(c, "BTCUSDT", filtro(), Lado::Comprado, 0.004, 61000, 59000);
        ASSERT_TRUE(p) << p.error().texto;
        const std::vector<ComandoFuturos> fechar = {{ComandoFuturos::FecharAMercado{0.004, Lado::Comprado, caso.lida}},
                                                    {ComandoFuturos::CancelarTudo{}}};
        auto rs = executar_comando_futuros(c, "BTCUSDT", filtro(), fechar);
        if (caso.fecha) {
            // Both commands ran, and the position goes from 0.004 to zero.
            EXPECT_EQ(rs.size(), 2u);
            EXPECT_NEAR(corretora.quantidade_da_posicao(), caso.na_conta - 0.004, 1e-12);
            continue;
        }
        ASSERT_EQ(rs.size(), 1u);
        ASSERT_TRUE(rs[0].erro);
        EXPECT_NE(rs[0].erro->find(caso.motivo), std::string::npos) << *rs[0].erro;
        EXPECT_NEAR(corretora.quantidade_da_posicao(), caso.na_conta, 1e-12);
        // The stop is still open because CancelarTudo, next in the batch, was held back with the
        // close; the position that was not closed keeps its cover.
        EXPECT_TRUE(corretora.ordem(p->stop.id_cliente)->aberta);
    }
}
