// One pause per host: every path to a host keeps the pause a 429 asked for there, and the requests it held
// leave one at a time at its end.
#include <gtest/gtest.h>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_futuros/conta.hpp"
#include "binance_ordens/pausas.hpp"
#include "corretora_falsa.hpp"
#include "deribit/deribit.hpp"
#include "deribit/entregas.hpp"
#include "deribit_falsa.hpp"
#include "ia_falsa.hpp"
#include "openai/chat.hpp"
#include "openai/prompt.hpp"

using namespace qor::data;
using namespace std::chrono;
using namespace std::chrono_literals;
using qor::teste::ChatFalso;
using qor::teste::CorretoraFalsa;
using qor::teste::DeribitFalsa;
using qor::teste::PromptFalso;
using qor::teste::RespostaFalsa;

namespace {

const auto kT0 = system_clock::time_point{sys_days{2026y / December / 15} + 14h};

TEST(VezDepoisDaPausa, RetidosSaemUmDeCadaVezEOsDemaisNaoEsperam) {
    PausasDaBinance p;
    // No pause: a request leaves when it is ready, and nothing is counted.
    EXPECT_EQ(p.reservar_vez("h", kT0, kT0, 60s), kT0);
    EXPECT_EQ(p.reservar_vez("h", kT0, kT0 + 5s, 60s), kT0 + 5s);

    p.registrar("h", 429, 30s, kT0);
    // Three requests held by the same pause: the first at its end, the others a spacing apart.
    EXPECT_EQ(p.reservar_vez("h", kT0, kT0, 60s), kT0 + 30s);
    EXPECT_EQ(p.reservar_vez("h", kT0 + 2ms, kT0 + 2ms, 60s), kT0 + 30s + kEspacoDosRetidos);
    // One that could not wait so long is not counted, and leaves no gap.
    EXPECT_EQ(p.reservar_vez("h", kT0, kT0, 5s), std::nullopt);
    // One ready later than the queue keeps its own moment.
    EXPECT_EQ(p.reservar_vez("h", kT0, kT0 + 45s, 60s), kT0 + 45s);
    EXPECT_EQ(p.reservar_vez("h", kT0, kT0, 60s), kT0 + 46s);
    // Another host is not held.
    EXPECT_EQ(p.reservar_vez("g", kT0, kT0, 60s), kT0);
    // Once the held ones are gone, requests leave at once again.
    EXPECT_EQ(p.reservar_vez("h", kT0 + 48s, kT0 + 48s, 60s), kT0 + 48s);
}

// Signed requests held by a 429 with Retry-After: each waits its own turn, so the second leaves a spacing
// after the first, not together with it.
TEST(VezDepoisDaPausa, PedidosAssinadosRetidosSaemEspacados) {
    CorretoraFalsa corretora;
    auto c = ClienteFuturos::novo(Ambiente::Demo, qor::teste::kChaveFalsa, qor::teste::kSegredoFalso,
                                  corretora.servico(5s, kT0));
    ASSERT_TRUE(c);
    corretora.limitar("GET", "/fapi/v2/balance", 429, 3);
    ASSERT_FALSE(consultar_saldo_futuros(*c));
    ASSERT_TRUE(consultar_saldo_futuros(*c));
    ASSERT_TRUE(consultar_saldo_futuros(*c));
    EXPECT_EQ(corretora.esperas(), (std::vector<milliseconds>{3s, kEspacoDosRetidos}));
    EXPECT_EQ(corretora.contar("GET", "/fapi/v2/balance"), 3u);
    // Past the queue, no more waits.
    c->servico.esperar(10s);
    ASSERT_TRUE(consultar_saldo_futuros(*c));
    EXPECT_EQ(corretora.esperas().size(), 3u);
}

// A 429 on one of Deribit's paths holds every other: the chain, the settlement prices and the next poll are
// not sent while it lasts, and say so naming Deribit. Refusals that are no rate limit (a 5xx with a JSON
// error, an HTML page with 200) pause nothing.
TEST(PausaDaDeribit, UmaPausaParaTodosOsCaminhos) {
    struct Caso {
        const char* nome;
        RespostaFalsa resposta;
        bool pausa;
    } casos[] = {
        {"429 com Retry-After", {429, {{"Retry-After", "30"}}, R"({"jsonrpc":"2.0","error":{"message":"too_many_requests","code":10028}})", {}}, true},
        {"503 com JSON", {503, {}, R"({"jsonrpc":"2.0","error":{"message":"Service Unavailable","code":13028}})", {}}, false},
        {"página HTML com 200", qor::teste::pagina_html_200(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DeribitFalsa d;
        d.livro({{"BTC-26SEP30-120000-P"}});
        d.entregas({{"2026-12-11", 100000.0}});
        d.servidor().responder("GET", "/api/v2/public/get_index_price", c.resposta);
        EstadoDeribit estado;
        EXPECT_FALSE(sondar_deribit(estado, d.servicos()));
        ASSERT_EQ(d.servidor().total_de_pedidos(), 1u);
        d.indice(100000.0);
        const auto cadeia = retrato_deribit(d.servicos());
        const auto entregas = buscar_precos_de_entrega_deribit(d.servicos(), std::nullopt);
        if (c.pausa) {
            ASSERT_FALSE(cadeia);
            ASSERT_FALSE(entregas);
            for (const auto& texto : {cadeia.error().texto(), entregas.error().texto()}) {
                EXPECT_NE(texto.find("a Deribit pediu pausa (HTTP 429) e o app não manda nada a ela por mais"),
                          std::string::npos)
                    << texto;
            }
            EXPECT_EQ(d.servidor().total_de_pedidos(), 1u);  // nothing left during the pause
        } else {
            EXPECT_TRUE(cadeia) << cadeia.error().texto();
            EXPECT_TRUE(entregas) << entregas.error().texto();
        }
    }
}

ServicoChat chat_em(const ChatFalso& f, system_clock::time_point& agora) {
    ServicoChat s{f.endereco(), 2000ms, 5000ms};
    s.agora = [&agora] { return agora; };
    return s;
}

// After a 429 of the chat service, no request leaves for it while the pause lasts, whichever analysis asks:
// the refusal is a usage limit that says how long it still holds. A 5xx with a JSON error and an HTML page
// with 200 pause nothing.
TEST(PausaDaIa, PedidosDeChatEsperamAPausaDoHost) {
    auto limite = ChatFalso::recusa(429, R"({"error":{"message":"Rate limit reached","type":"requests","code":"rate_limit_exceeded"}})");
    limite.cabecalhos.push_back({"Retry-After", "30"});
    struct Caso {
        const char* nome;
        RespostaFalsa resposta;
        bool pausa;
    } casos[] = {
        {"429 com Retry-After", limite, true},
        {"500 com JSON", ChatFalso::recusa(500, R"({"error":{"message":"The server had an error","type":"server_error"}})"), false},
        {"página HTML com 200", {200, {}, "<html><body>Bad gateway</body></html>", {}}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ChatFalso f;
        auto agora = kT0;
        const ServicoChat servico = chat_em(f, agora);
        f.responder_em_sequencia({c.resposta, ChatFalso::resposta("{}")});
        ASSERT_FALSE(pedir_chat({"sk-a", "m", "", ""}, "s", "u", servico));
        const ServicoChat outra_copia = servico;  // another analysis job
        agora += 10s;
        auto r = pedir_chat({"sk-a", "m", "", ""}, "s", "u", outra_copia);
        if (c.pausa) {
            ASSERT_FALSE(r);
            const auto* m = r.error().como<ErroDados::Mensagem>();
            ASSERT_TRUE(m);
            EXPECT_EQ(m->recusa, RecusaIa::LimiteDeUso);
            EXPECT_EQ(m->texto, "a IA pediu pausa (HTTP 429) e o app não manda nada a ela por mais 20 s");
            EXPECT_EQ(f.chamadas(), 1u);
            agora += 20s;
            r = pedir_chat({"sk-a", "m", "", ""}, "s", "u", outra_copia);
        }
        EXPECT_TRUE(r) << r.error().texto();
        EXPECT_EQ(f.chamadas(), 2u);
    }
}

TEST(PausaDaIa, ServicoDePromptsGuardaASuaPausa) {
    PromptFalso f;
    auto limite = RespostaFalsa{429, {{"Retry-After", "60"}}, R"({"error":"muitos pedidos"})", {}};
    f.responder(limite);
    auto agora = kT0;
    ServicoPrompt servico{f.endereco(), 5000ms};
    servico.agora = [&agora] { return agora; };
    EXPECT_FALSE(buscar_prompt_ia("tok", OrigemIa::B3, "PETR4", servico));
    f.responder(PromptFalso::prompt("p"));
    auto r = buscar_prompt_ia("tok", OrigemIa::B3, "PETR4", servico);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "o serviço de prompts pediu pausa (HTTP 429) e o app não manda nada a ele por mais 60 s");
    EXPECT_EQ(f.servidor.total_de_pedidos(), 1u);
    agora += 60s;
    EXPECT_TRUE(buscar_prompt_ia("tok", OrigemIa::B3, "PETR4", servico));
}

}  // namespace
