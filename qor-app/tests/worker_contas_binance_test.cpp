/*
 * Runs the functions that serve Binance account requests against a fake exchange, then checks how
 * their replies change the state held in ContasBinance. A call gets credentials, a collector for
 * its replies and a service that usually points at the fake; the test then drains the collector,
 * unpacks the reply variant and inspects the requests the fake recorded. Failures are prepared on
 * the fake before the call, because they are meant for the next matching request. The
 * ContasBinance tests need no exchange: they feed replies, times and settings in by hand. One long
 * test gathers texts from many failure paths and searches them for the secret.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ajustes/pacote.hpp"
#include "aplicativo/contas.hpp"
#include "corretora_falsa.hpp"
#include "pasta_temporaria.hpp"
#include "worker/contas_binance.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using teste::CorretoraFalsa;
using teste::kChaveFalsa;
using teste::kSegredoFalso;

// Prices move in steps of 0.10 and quantities in steps of 0.001, with 0.001 as the minimum, so the
// 0.002 used by the futures commands below is a valid quantity of two steps.
constexpr const char* kInfoFuturos = R"({"symbols":[{"symbol":"BTCUSDT","filters":[
    {"filterType":"PRICE_FILTER","tickSize":"0.10"},{"filterType":"LOT_SIZE","stepSize":"0.001","minQty":"0.001"}]}]})";

Retorno um(teste::Coletor& c) {
    auto v = c.drenar();
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(c.janela->pedidos(), 1u);
    return v.empty() ? Retorno{Erro{"nada"}} : std::move(v.front());
}

// Flattens the reply variant into one string so a table can list failures and successes in the
// same column. Alternatives other than the two message types give "(resultado)", which means
// errors stored per command inside a SituacaoDeFuturos do not show here.
std::string texto_de(const Retorno& r) {
    if (const auto* e = std::get_if<Erro>(&r)) return e->texto;
    if (const auto* f = std::get_if<RecadoDeFuturos>(&r)) return f->texto;
    return "(resultado)";
}

TEST(ContaDeOpcoes, RespostasDoPedido) {
    struct Caso {
        const char* nome;
        Ambiente ambiente;
        std::function<void(CorretoraFalsa&)> preparar;
        const char* texto;  // "(resultado)" for the positions reply
    };
    // The two refusals differ in the endpoint that fails, and the expected texts show that the
    // message tells them apart while keeping the exchange's code, -2015 or -1000. The paper case
    // carries code 0 because no exchange answered.
    const Caso casos[] = {
        {"papel não chega à rede", Ambiente::Papel, [](CorretoraFalsa&) {},
         "recusado (0): o ambiente está em papel: nenhuma ordem sai do app"},
        {"conta recusada", Ambiente::Demo,
         [](CorretoraFalsa& c) { c.recusar_proximo("GET", "/eapi/v1/marginAccount", -2015, "Invalid API-key"); },
         "A Binance não aceitou a consulta: recusado (-2015): a Binance recusou o pedido"},
        {"posições recusadas", Ambiente::Real,
         [](CorretoraFalsa& c) { c.recusar_proximo("GET", "/eapi/v1/position", -1000, "falhou"); },
         "Não consegui as posições da conta: recusado (-1000): a Binance recusou o pedido"},
        {"tudo certo", Ambiente::Real,
         [](CorretoraFalsa& c) { c.posicoes_opcoes(R"([{"symbol":"BTC-240628-60000-C","quantity":"0.5"}])"); },
         "(resultado)"},
    };
    // A new fake for each case keeps a prepared refusal or a request count from leaking into the
    // next one.
    for (const Caso& c : casos) {
        CorretoraFalsa corretora;
        c.preparar(corretora);
        teste::Coletor coletor;
        atender_conta_opcoes({kChaveFalsa, kSegredoFalso, c.ambiente}, coletor.saida, corretora.servico());
        const Retorno r = um(coletor);
        EXPECT_EQ(texto_de(r), c.texto) << c.nome;
        if (const auto* p = std::get_if<PosicoesDeOpcoes>(&r)) {
            // Ambiente::Real can be written out because the only case that expects positions uses
            // it.
            EXPECT_EQ(p->ambiente, Ambiente::Real);
            EXPECT_EQ(p->conta.moeda, "USDT");
            ASSERT_EQ(p->posicoes.size(), 1u);
            EXPECT_EQ(p->posicoes[0].quantidade, 0.5);
        }
        if (c.ambiente == Ambiente::Papel) {
            // The right text is not enough for paper: the count shows that the refusal happens
            // before anything is sent.
            EXPECT_EQ(corretora.pedidos().size(), 0u);
        }
        EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    }
}

// A look-up of an order of unknown outcome asked from the positions tab runs on the worker's thread,
// which serves every tab meanwhile: one the exchange keeps failing gives up within its own short
// budget, not the minute a structure run waits, and it never sends an order.
TEST(ConferenciaDeOrdem, RespondeDentroDeUmPrazoCurto) {
    // Only the environment varies; the contract and the client id "qorX1" stay fixed so the reply
    // can be checked for carrying the same id back.
    const auto pedido = [](Ambiente ambiente) {
        return ConferirOrdemDeOpcao{kChaveFalsa, kSegredoFalso, ambiente, {}, "BTC-261225-110000-C", "qorX1", true, 50};
    };
    const struct {
        const char* nome;
        Ambiente ambiente;
        std::function<void(CorretoraFalsa&)> preparar;
        const char* texto;  // a piece of the failure, or the status found
    } casos[] = {
        {"papel não chega à rede", Ambiente::Papel, [](CorretoraFalsa&) {}, "o ambiente está em papel"},
        {"a Binance não tem a ordem", Ambiente::Demo, [](CorretoraFalsa&) {}, data::kSituacaoInexistente},
        {"503 com corpo JSON o tempo todo", Ambiente::Demo,
         [](CorretoraFalsa& c) {
             // The 503 comes with a JSON body, and the expected text holds the body's code, -1001,
             // not the HTTP status. The futures test below shows the other case, where the plain
             // body "fora" leaves 503 in the message.
             c.falhar_no_servidor("GET", "/eapi/v1/order", 503, -1001,
                                  "Internal error; unable to process your request. Please try again.", false, 40);
         },
         "recusado (-1001)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        CorretoraFalsa corretora;
        c.preparar(corretora);
        teste::Coletor coletor;
        atender_conferencia_de_ordem(pedido(c.ambiente), coletor.saida, corretora.servico());
        const Retorno r = um(coletor);
        const auto* conferida = std::get_if<OrdemDeOpcaoConferida>(&r);
        // ASSERT leaves the whole test, not just this case, because the lines below dereference
        // the pointer.
        ASSERT_NE(conferida, nullptr);
        EXPECT_EQ(conferida->id_cliente, "qorX1");
        EXPECT_EQ(conferida->ambiente, c.ambiente);
        // The result holds either the order found, whose status is compared, or an error string.
        // Both end up in one text, searched for a piece of it because the error wording around the
        // code may vary.
        const auto* achada = std::get_if<data::Preenchimento>(&conferida->resultado);
        const std::string texto = achada ? achada->situacao : std::get<std::string>(conferida->resultado);
        EXPECT_NE(texto.find(c.texto), std::string::npos) << texto;
        // Adds up the waits the fake recorded instead of timing the call, so a slow machine cannot
        // push the sum over 10 seconds.
        milliseconds esperado{0};
        for (auto d : corretora.esperas()) esperado += d;
        EXPECT_LE(esperado, seconds{10});
        EXPECT_EQ(corretora.contar("POST", "/eapi/v1/order"), 0u);
        EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    }
}

// Both blocks share the fake, the filter cache and the request, so the second one repeats the same
// call with only the position reading made to fail.
TEST(ContaDeFuturos, SituacaoOuRecadoComOQueFoiFeito) {
    CorretoraFalsa corretora;
    corretora.info_futuros(kInfoFuturos);
    data::CacheDeFiltrosFuturos cache;
    // The clock handed to the service is frozen at one instant, so nothing it measures with it
    // moves between the two calls.
    data::ServicosDeFuturos servicos{corretora.servico(), &cache, [] { return steady_clock::time_point{}; }};
    LerContaDeFuturos pedido{kChaveFalsa, kSegredoFalso, {{data::ComandoFuturos::Alavancagem{2}}}, -5, true, true,
                             Ambiente::Demo};
    {
        teste::Coletor coletor;
        atender_conta_futuros(pedido, coletor.saida, servicos);
        const Retorno r = um(coletor);
        const auto* s = std::get_if<SituacaoDeFuturos>(&r);
        ASSERT_TRUE(s) << texto_de(r);
        EXPECT_EQ(s->ambiente, Ambiente::Demo);
        EXPECT_EQ(s->resultados.size(), 1u);
        EXPECT_TRUE(s->conta.saldo_usdt);
        // A negative start time is read as the epoch, and the trades as far back as the exchange
        // keeps them (6 months), a week at a time.
        // The newest week is asked without an end: the exchange's clock says up to when.
        bool viu = false;
        bool semanas = true;
        for (const auto& p : corretora.pedidos()) {
            if (p.caminho != "/fapi/v1/userTrades" || !CorretoraFalsa::parametro(p, "startTime")) continue;
            const auto de = std::stoull(*CorretoraFalsa::parametro(p, "startTime"));
            const auto ate = CorretoraFalsa::parametro(p, "endTime");
            // Starts as false, so the test fails when no trades request with a start time was
            // made; after that it reflects the last such request, while semanas accumulates over
            // all of them.
            viu = de > 0;
            semanas = semanas && (!ate || std::stoull(*ate) - de <= data::kJanelaDeNegociosMs);
        }
        EXPECT_TRUE(viu);
        EXPECT_TRUE(semanas);
    }
    {
        // The leverage command runs before the account is read, so it has already taken effect
        // when this 503 arrives. The message must therefore add what was done, or the user would
        // take the whole request as failed.
        corretora.responder_proximo("GET", "/fapi/v2/positionRisk", {503, {}, "fora", {}});
        teste::Coletor coletor;
        atender_conta_futuros(pedido, coletor.saida, servicos);
        const Retorno r = um(coletor);
        const auto* f = std::get_if<RecadoDeFuturos>(&r);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->texto,
                  "Não consegui ler a conta de futuros: recusado (503): a Binance recusou o pedido — antes da leitura: "
                  "alavancagem 2×: feito");
        // The per-command result also survives the failed reading, as data and not only inside the
        // text.
        EXPECT_EQ(f->resultados.size(), 1u);
    }
}

TEST(ContasBinance, RespostasAplicadas) {
    ContasBinance contas;
    const auto agora = sys_days{2024y / March / 18} + hours{15} + minutes{4} + seconds{5};  // 12:04:05 at UTC−3
    const auto t0 = steady_clock::time_point{hours{1}};

    // Set by hand so that the check below proves aplicar() clears it.
    contas.futuros_pendente = true;
    SituacaoDeFuturos com_saldo;
    com_saldo.conta.saldo_usdt = data::SaldoFuturos{"USDT", 10, 9, 0};
    // One command succeeded (no error) and one failed; the message names only the failed one,
    // after the local time.
    com_saldo.resultados = {{"alavancagem 2×", {}, std::nullopt}, {"cancelar as pontas", {}, "recusado (0): x"}};
    EXPECT_EQ(contas.aplicar(com_saldo, agora, t0), "12:04:05 — cancelar as pontas: recusado (0): x");
    EXPECT_FALSE(contas.futuros_pendente);
    EXPECT_EQ(contas.saldo_futuros_lido_em, t0);

    SituacaoDeFuturos sem_saldo;  // a plain reading without the balance: the last message stays
    EXPECT_EQ(contas.aplicar(sem_saldo, agora, t0 + seconds{9}), std::nullopt);
    // The time still says t0 although this reading came 9 seconds later: it dates the balance,
    // which was kept from the earlier reply, and not the last reading.
    EXPECT_EQ(contas.saldo_futuros_lido_em, t0);
    EXPECT_EQ(contas.situacao_futuros->conta.saldo_usdt, com_saldo.conta.saldo_usdt);

    SituacaoDeFuturos sem_texto;
    sem_texto.resultados = {{"alavancagem 2×", {}, std::nullopt}};
    // Commands that all succeeded give an empty string, unlike the nullopt of a plain reading
    // above, so a caller can tell "nothing to report" from "leave the message alone".
    EXPECT_EQ(contas.aplicar(sem_texto, agora, t0), "");

    contas.futuros_pendente = true;
    EXPECT_EQ(contas.aplicar(RecadoDeFuturos{"Modo real: x", {}}, steady_clock::now()), "Modo real: x");
    // A failure must clear the flag too, otherwise the request would look pending after its answer
    // came.
    EXPECT_FALSE(contas.futuros_pendente);

    contas.aplicar(PosicoesDeOpcoes{{"USDT", 1234.5, 1000, 0, false}, {{"A", 1, 0, 0, 0}}, Ambiente::Real}, agora);
    EXPECT_EQ(contas.conta_lida_em, agora);
    EXPECT_EQ(contas.posicoes_opcoes.size(), 1u);
    // Numbers follow the Brazilian format: 1234.5 becomes 1.234,50 and 1000 becomes 1.000,00. The
    // false in the account gives the "NÃO pode" ending.
    EXPECT_EQ(resumo_da_conta_opcoes(*contas.conta_opcoes, Ambiente::Real),
              "real: margem 1.234,50 USDT, livre 1.000,00 · NÃO pode operar opções");
}

// The secret signs requests and nothing else: no reply, error text, request or export of
// the settings ever carries it, whatever path the requests take.
TEST(SegredoDaBinance, NuncaApareceEmTextoNemEmArquivo) {
    std::vector<std::string> textos;
    CorretoraFalsa corretora;
    corretora.info_futuros(kInfoFuturos);
    data::CacheDeFiltrosFuturos cache;
    data::ServicosDeFuturos servicos{corretora.servico(milliseconds{300}), &cache,
                                     [] { return steady_clock::time_point{}; }};
    // Collects the per-command errors as well as the reply text, because texto_de() reduces a
    // SituacaoDeFuturos to "(resultado)" and would hide them from the search.
    const auto guardar = [&](teste::Coletor& c) {
        for (const auto& r : c.drenar()) {
            textos.push_back(texto_de(r));
            if (const auto* f = std::get_if<RecadoDeFuturos>(&r)) {
                for (const auto& res : f->resultados) textos.push_back(res.erro.value_or(""));
            }
            if (const auto* s = std::get_if<SituacaoDeFuturos>(&r)) {
                for (const auto& res : s->resultados) textos.push_back(res.erro.value_or(""));
            }
        }
    };
    // Refusals, a reply that never comes, a closed port and a bad key.
    corretora.recusar_proximo("GET", "/eapi/v1/marginAccount", -1022, "Signature for this request is not valid.");
    corretora.aceitar_sem_responder("GET", "/eapi/v1/position", seconds{5});
    // Two passes, since the refusal covers only the next account request: the first pass stops
    // there, and the second gets as far as the positions request that is never answered.
    for (int i = 0; i < 2; ++i) {
        teste::Coletor c;
        atender_conta_opcoes({kChaveFalsa, kSegredoFalso, Ambiente::Real}, c.saida, corretora.servico(milliseconds{300}));
        guardar(c);
    }
    {
        teste::Coletor c;
        atender_conta_opcoes({kChaveFalsa, "outro-segredo-secreto", Ambiente::Demo}, c.saida, corretora.servico());
        guardar(c);
        // The count runs over the whole life of this fake, so 1 also says that the two calls
        // before were signed correctly.
        EXPECT_EQ(corretora.assinaturas_invalidas(), 1u);
    }
    {
        teste::PortaFechada fechada;
        data::ServicoAssinado s;
        // Both addresses point at the closed port, so the call ends in a connection failure
        // whichever environment it picks.
        s.real = s.demo = fechada.endereco();
        teste::Coletor c;
        atender_conta_opcoes({kChaveFalsa, kSegredoFalso, Ambiente::Real}, c.saida, s);
        guardar(c);
    }
    // Three kinds of failure for a single futures call: a refused order, an order left without a
    // reply and a query answered with 429, so that different error texts reach the search.
    corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
    corretora.aceitar_sem_responder("POST", "/fapi/v1/order", seconds{5});
    corretora.recusar_proximo("GET", "/fapi/v1/order", -1003, "Too many requests", 429);
    {
        teste::Coletor c;
        atender_conta_futuros({kChaveFalsa, kSegredoFalso,
                               {{data::ComandoFuturos::ArmarPontas{60000, std::nullopt, 0.002}},
                                {data::ComandoFuturos::Proteger{0.002, 61000, 59000, data::Lado::Comprado}}},
                               0, true, true, Ambiente::Demo},
                              c.saida, servicos);
        guardar(c);
    }
    // Without a minimum, the loop below would pass on an empty list. The four options calls give
    // one text each, so at least two must come from the futures call.
    ASSERT_GE(textos.size(), 6u);
    for (const auto& t : textos) {
        EXPECT_EQ(t.find(kSegredoFalso), std::string::npos) << t;
        // "signature" is the query parameter that carries the signature, so finding it would mean
        // a signed query leaked into a message. The search is case-sensitive, so the exchange's
        // own "Signature for this request" does not trip it.
        EXPECT_EQ(t.find("signature"), std::string::npos) << t;
    }
    // The secret travels in no request either: only its signature does.
    for (const auto& p : corretora.pedidos()) {
        EXPECT_EQ(p.consulta.find(kSegredoFalso), std::string::npos);
        EXPECT_EQ(p.corpo.find(kSegredoFalso), std::string::npos);
        for (const auto& [n, v] : p.cabecalhos) EXPECT_EQ(v.find(kSegredoFalso), std::string::npos) << n;
    }

    // The export of the user's data.
    teste::PastaTemporaria pasta;
    Ajustes a = Ajustes::padrao();
    a.binance_ambiente = Ambiente::Real;
    a.binance_chave = kChaveFalsa;
    a.binance_segredo = kSegredoFalso;
    const auto caminho = pasta / "qor-exportado.json";
    // Must stop the test on failure: a file that was not written would read as empty text and pass
    // both searches below.
    ASSERT_TRUE(exportar_pacote(a, caminho));
    std::ifstream f(caminho);
    std::stringstream conteudo;
    conteudo << f.rdbuf();
    EXPECT_EQ(conteudo.str().find(kSegredoFalso), std::string::npos);
    // The key is checked here but not in the requests above, where it has to travel to identify
    // the account.
    EXPECT_EQ(conteudo.str().find(kChaveFalsa), std::string::npos);
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

TEST(ContasBinance, QuandoLerAContaDeOpcoes) {
    using namespace std::chrono;
    const auto t = steady_clock::time_point{hours{1}};
    // The interval is 30 seconds, inclusive: 29999 ms is too early and 30 s is due. No earlier
    // reading or a forced one is due at once, and a present 60 s before the last reading counts as
    // not due.
    const struct {
        std::optional<steady_clock::time_point> ultima;
        steady_clock::time_point agora;
        bool forcar;
        bool esperado;
    } casos[] = {
        {std::nullopt, t, false, true},     {t, t + seconds{29}, false, false}, {t, t + milliseconds{29999}, false, false},
        {t, t + seconds{30}, false, true},  {t, t + seconds{1}, true, true},    {t, t - seconds{60}, false, false},
    };
    for (const auto& c : casos) EXPECT_EQ(hora_de_ler_a_conta(c.ultima, c.agora, c.forcar), c.esperado);

    Ajustes a = Ajustes::padrao();
    a.binance_chave = " k ";
    a.binance_segredo = "s";
    // Key and secret are filled in, so the paper environment alone is what yields no request.
    EXPECT_FALSE(pedido_de_conta_de_opcoes(a));  // papel
    a.binance_ambiente = Ambiente::Demo;
    auto p = pedido_de_conta_de_opcoes(a);
    ASSERT_TRUE(p);
    // The spaces around " k " are trimmed, so a key pasted with blanks still works.
    EXPECT_EQ(p->chave, "k");
    EXPECT_EQ(p->ambiente, Ambiente::Demo);
}

}  // namespace
}  // namespace qor::app
