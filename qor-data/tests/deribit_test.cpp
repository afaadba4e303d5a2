#include <gtest/gtest.h>

#include <mutex>

#include <cmath>

#include "deribit/deribit.hpp"
#include "deribit_falsa.hpp"
#include "precificacao.hpp"
#include "threads_do_teste.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using teste::DeribitFalsa;
using teste::ResumoDeribitFalso;

json::Valor linha(const ResumoDeribitFalso& r) {
    auto v = json::Valor::ler(teste::resumo_deribit({r}));
    return v->como_lista()->front();
}

const auto kAgora = sys_days{2025y / 6 / 27} + 7h + 59min + 59s;

TEST(DeribitLinha, PrecosEmDolaresGregasEVolatilidadesDoBidEAsk) {
    SubjacentePorVencimento sub;
    ResumoDeribitFalso r{"BTC-28JUN25-100000-C"};
    // A bid priced at 60 % must give back 60 % as its implied volatility.
    const double t = duration_cast<seconds>(sys_days{2025y / 6 / 28} + 8h - kAgora).count() / 86400.0 / 365.0;
    const double preco = *core::calcular_preco({100000, 100000, 0, 0, 0.6, t}, false);
    r.bid = preco / 100000.0;
    r.ask = std::nullopt;
    const auto s = ler_serie_deribit(linha(r), kAgora, 100000.0, sub);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->bid, preco, 1e-6);
    EXPECT_EQ(s->ask, 0.0);
    EXPECT_EQ(s->iv_ask, 0.0);
    EXPECT_NEAR(s->iv_bid, 0.6, 1e-6);
    EXPECT_NEAR(s->marca, 0.011 * 100000.0, 1e-9);
    EXPECT_EQ(s->iv_marca, 0.5);
    EXPECT_GT(s->delta, 0.0);
    EXPECT_GT(s->gamma, 0.0);
    EXPECT_LT(s->theta, 0.0);
    EXPECT_GT(s->vega, 0.0);
    EXPECT_EQ(s->open_interest, 10.0);
    EXPECT_EQ(s->qtd_bid, 0.0);
}

TEST(DeribitLinha, VencimentoSubjacenteEVolatilidadeAusente) {
    SubjacentePorVencimento sub;
    // Expiring today: kept at 07:59:59 UTC, dropped from 08:00 on.
    EXPECT_TRUE(ler_serie_deribit(linha({"BTC-27JUN25-100000-P"}), kAgora, 1.0, sub));
    EXPECT_FALSE(ler_serie_deribit(linha({"BTC-27JUN25-100000-P"}), kAgora + 1s, 1.0, sub));
    // No underlying: the index prices it and is recorded; no volatility: dropped but recorded.
    sub.clear();
    ResumoDeribitFalso sem{"BTC-28JUN25-1-C"};
    sem.subjacente = 0.0;
    EXPECT_TRUE(ler_serie_deribit(linha(sem), kAgora, 99000.0, sub));
    EXPECT_EQ(sub.at(2025y / 6 / 28), 99000.0);
    ResumoDeribitFalso sem_iv{"BTC-29JUN25-1-C"};
    sem_iv.iv = 0.0;
    sem_iv.subjacente = 101000.0;
    EXPECT_FALSE(ler_serie_deribit(linha(sem_iv), kAgora, 99000.0, sub));
    EXPECT_EQ(sub.at(2025y / 6 / 29), 101000.0);
    EXPECT_FALSE(ler_serie_deribit(linha({"BTC-250628-1-C"}), kAgora, 1.0, sub));
}

// A row of another underlying in Bitcoin's book summary is not a Bitcoin series: it is left out,
// and its underlying price (Ether's, near 3 500) never reaches the rate of the farthest future.
TEST(DeribitLinha, LinhaDeOutroAtivoFicaDeFora) {
    SubjacentePorVencimento sub;
    ResumoDeribitFalso eth{"ETH-28JUN25-3500-C"};
    eth.subjacente = 3500.0;
    EXPECT_FALSE(ler_serie_deribit(linha(eth), kAgora, 100000.0, sub));
    EXPECT_TRUE(sub.empty());
    EXPECT_TRUE(ler_serie_deribit(linha({"BTC-28JUN25-100000-C"}), kAgora, 100000.0, sub));
}

TEST(DeribitTaxa, UsaOVencimentoMaisLongeEZeroQuandoNaoDa) {
    const SubjacentePorVencimento sub{{2025y / 7 / 1, 101000.0}, {2025y / 9 / 1, 103000.0}};
    const auto quando = sys_days{2025y / 6 / 1} + 8h;
    const double t = duration_cast<seconds>(sys_days{2025y / 9 / 1} + 8h - quando).count() / 86400.0 / 365.0;
    EXPECT_NEAR(taxa_implicita(sub, 100000.0, quando), std::log(1.03) / t, 1e-12);
    EXPECT_EQ(taxa_implicita({}, 100000.0, quando), 0.0);
    EXPECT_EQ(taxa_implicita(sub, 0.0, quando), 0.0);
}

TEST(DeribitPedido, EnvelopeDeErroResultadoEStatus) {
    struct Caso {
        const char* nome;
        int status;
        std::string corpo;
        std::string texto;
    } casos[] = {
        {"erro nulo", 200, R"({"error":null})", "recusado (0): sem explicação"},
        {"erro com código", 200, R"({"error":{"code":10028,"message":"too_many_requests"}})",
         "recusado (10028): a Deribit recusou o pedido: limite de pedidos atingido"},
        {"status 400 olha o status antes do corpo", 400, R"({"error":{"code":1,"message":"x"}})", "a Deribit respondeu com erro"},
        {"sem result", 200, R"({"jsonrpc":"2.0"})", "Deribit: formato inesperado — resposta sem campo result"},
        {"índice sem número", 200, R"({"result":{"index_price":"1"}})",
         "Deribit: formato inesperado — índice sem index_price"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DeribitFalsa d;
        d.resposta_indice(c.corpo, c.status);
        const auto r = buscar_resumo_deribit(d.servicos());
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().texto().starts_with(c.texto)) << r.error().texto();
    }
    DeribitFalsa d;
    d.indice(100000.0);
    d.resposta_livro(R"({"result":{}})");
    EXPECT_EQ(buscar_resumo_deribit(d.servicos()).error().texto(),
              "Deribit: formato inesperado — resumo do livro não veio em lista");
}

// Deribit refuses in the JSON-RPC error object, with a machine code in English ("too_many_requests"): the
// user reads every refusal in Portuguese, and the exchange's own words go to the diagnostic output. The forms
// are those the exchange documents: the error object with a code and a message (with and without its data
// member), an unknown code, a refusal with a status, a 5xx with a JSON body and an HTML page with status 200.
TEST(DeribitPedido, RecusasChegamAoUsuarioEmPortugues) {
    struct Caso {
        const char* nome;
        int status;
        std::string corpo;
        std::string texto;
        const char* diagnostico;  // the exchange's words, found in the diagnostic output
    } casos[] = {
        {"limite de pedidos", 200,
         R"({"jsonrpc":"2.0","error":{"message":"too_many_requests","code":10028},"testnet":false,"usIn":1,"usOut":2})",
         "recusado (10028): a Deribit recusou o pedido: limite de pedidos atingido", "too_many_requests"},
        {"sem autorização", 200, R"({"jsonrpc":"2.0","error":{"message":"unauthorized","code":13009}})",
         "recusado (13009): a Deribit recusou o pedido: acesso não autorizado", "unauthorized"},
        {"indisponível, com data", 200,
         R"({"jsonrpc":"2.0","error":{"message":"temporarily_unavailable","data":{"reason":"maintenance"},"code":13028}})",
         "recusado (13028): a Deribit está indisponível no momento", "temporarily_unavailable"},
        {"código que o app não conhece", 200,
         R"({"jsonrpc":"2.0","error":{"message":"Invalid params","data":{"reason":"wrong format","param":"currency"},"code":-32602}})",
         "recusado (-32602): a Deribit recusou o pedido", "Invalid params"},
        {"código sem mensagem", 200, R"({"jsonrpc":"2.0","error":{"code":10028}})",
         "recusado (10028): a Deribit recusou o pedido: limite de pedidos atingido", nullptr},
        {"limite com status 429", 429, R"({"jsonrpc":"2.0","error":{"message":"too_many_requests","code":10028}})",
         "a Deribit respondeu com erro: limite de pedidos atingido (HTTP 429)", nullptr},
        {"sem autorização com status 400", 400, R"({"jsonrpc":"2.0","error":{"message":"unauthorized","code":13009}})",
         "a Deribit respondeu com erro: o servidor recusou o pedido (HTTP 400)", nullptr},
        {"503 com JSON", 503, R"({"jsonrpc":"2.0","error":{"message":"Service Unavailable","code":13028}})",
         "a Deribit respondeu com erro: serviço indisponível no momento (HTTP 503)", nullptr},
        {"página HTML com 200", 200, "<html><body><h1>Access denied</h1>Error 1020</body></html>",
         "a Deribit respondeu com erro: a resposta não é um JSON legível", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DeribitFalsa d;
        d.resposta_indice(c.corpo, c.status);
        testing::internal::CaptureStderr();
        const auto r = buscar_resumo_deribit(d.servicos());
        const std::string diagnostico = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().texto(), c.texto);
        if (c.diagnostico) {
            EXPECT_NE(diagnostico.find(c.diagnostico), std::string::npos) << diagnostico;
        }
    }
}

TEST(DeribitRetrato, CadeiaOrdenadaComTaxaImplicitaEPedidosNaOrdem) {
    DeribitFalsa d;
    d.indice(100000.0);
    ResumoDeribitFalso longe{"BTC-26SEP25-120000-P"};
    longe.subjacente = 103000.0;
    ResumoDeribitFalso perto{"BTC-27JUN25-90000-C"};
    perto.subjacente = 101000.0;
    d.livro({longe, perto, {"BTC-27JUN25-80000-C"}});
    const auto quando = sys_days{2025y / 6 / 1};
    const auto c = retrato_deribit(d.servicos(), [quando] { return quando; });
    ASSERT_TRUE(c) << c.error().texto();
    ASSERT_EQ(c->series.size(), 3u);
    EXPECT_EQ(c->series[0].strike, 80000.0);
    EXPECT_EQ(c->series[2].strike, 120000.0);
    EXPECT_EQ(c->series[0].preco, 0.011 * 100000.0);
    EXPECT_EQ(c->indice, 100000.0);
    const double t = duration_cast<seconds>(sys_days{2025y / 9 / 26} + 8h - quando).count() / 86400.0 / 365.0;
    EXPECT_NEAR(c->taxa, std::log(1.03) / t, 1e-12);
    const auto p = d.servidor().pedidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].consulta, "index_name=btc_usd");
    EXPECT_EQ(p[1].consulta, "currency=BTC&kind=option");

    d.livro({});
    EXPECT_EQ(retrato_deribit(d.servicos())->taxa, 0.0);
}

TEST(DeribitPoller, PollRuimDepoisDeUmBomGuardaAsLinhasEDizOErro) {
    DeribitFalsa d;
    d.indice(100000.0);
    d.livro({{"BTC-26SEP30-120000-P"}});
    EstadoDeribit estado;
    sondar_deribit(estado, d.servicos());
    EXPECT_EQ(estado.linhas.ler().size(), 1u);
    EXPECT_EQ(estado.situacao.ler(), (SituacaoFluxo{std::nullopt, true}));
    d.resposta_livro("falhou", 503);
    sondar_deribit(estado, d.servicos());
    EXPECT_EQ(estado.linhas.ler().size(), 1u);
    EXPECT_EQ(estado.indice.ler(), 100000.0);
    const auto s = estado.situacao.ler();
    EXPECT_FALSE(s.vivo);
    ASSERT_TRUE(s.erro);
    EXPECT_NE(s.erro->find("HTTP 503"), std::string::npos);
}

// A 429 with Retry-After is waited out before Deribit is asked again, and failures in a row wait
// longer each time; the status says when the next poll goes.
TEST(DeribitPoller, RetryAfterERecuoEntreAsSondasQueFalham) {
    DeribitFalsa d;
    d.servidor().responder("GET", "/api/v2/public/get_index_price", {429, {{"Retry-After", "30"}}, "", {}});
    std::thread thread;
    OpcoesDoPoller opcoes;
    std::mutex trava;
    milliseconds corrente{0};
    std::size_t pedidos_vistos = 0;
    opcoes.relogio.dormir = [&](milliseconds d_) {
        std::lock_guard g(trava);
        corrente += d_;
        std::this_thread::sleep_for(1ms);
    };
    // The pause is read on the same clock the poller sleeps on.
    opcoes.agora = [&] {
        std::lock_guard g(trava);
        return system_clock::time_point{sys_days{2026y / 12 / 15}} + corrente;
    };
    opcoes.lancar = [&](const std::string&, std::function<void()> corpo) {
        thread = std::thread(std::move(corpo));
        return true;
    };
    auto poller = iniciar_fluxo_deribit(d.servicos(), opcoes);
    ASSERT_TRUE(teste::ate([&] { return poller->retrato().erro.has_value(); }));
    EXPECT_NE(poller->retrato().erro->find("; nova tentativa em 30 s"), std::string::npos) << *poller->retrato().erro;
    // The second poll (after the 429's wait) fails with a 503: the next wait doubles the interval.
    d.servidor().responder("GET", "/api/v2/public/get_index_price", {503, {}, "", {}});
    ASSERT_TRUE(teste::ate([&] { return d.servidor().total_de_pedidos() >= 2; }));
    {
        std::lock_guard g(trava);
        // Nothing was asked before the 30 s passed. The poller sleeps what is left of the pause on the
        // real clock, read a moment after the pause was set, so the slept total may fall short by that.
        EXPECT_GE(corrente, 30s - 200ms);
        pedidos_vistos = d.servidor().total_de_pedidos();
    }
    ASSERT_TRUE(teste::ate([&] {
        const auto e = poller->retrato().erro;
        return e && e->find("HTTP 503") != std::string::npos;
    }));
    EXPECT_NE(poller->retrato().erro->find("; nova tentativa em 20 s"), std::string::npos) << *poller->retrato().erro;
    EXPECT_GE(pedidos_vistos, 2u);
    poller.reset();
    thread.join();
}

TEST(DeribitPoller, SondaAoIniciarEParaAoSoltarOPoller) {
    DeribitFalsa d;
    d.indice(100000.0);
    d.livro({{"BTC-26SEP30-120000-P"}});
    std::thread thread;
    OpcoesDoPoller opcoes;
    opcoes.relogio.dormir = [](milliseconds) { std::this_thread::sleep_for(1ms); };
    opcoes.lancar = [&](const std::string&, std::function<void()> corpo) {
        thread = std::thread(std::move(corpo));
        return true;
    };
    auto poller = iniciar_fluxo_deribit(d.servicos(), opcoes);
    ASSERT_TRUE(teste::ate([&] { return poller->retrato().vivo; }));
    EXPECT_EQ(poller->retrato().linhas.size(), 1u);
    poller.reset();
    thread.join();  // ends at its next slice
    EXPECT_GE(d.servidor().total_de_pedidos(), 2u);
}

}  // namespace
}  // namespace qor::data
