/*
 * Checks the HTTP client from both ends of the wire. Each networked test scripts replies on a fake
 * server by method and path, sends a request through a client built from explicit options, then
 * compares the reply or failure it got with the requests the server recorded. The server's record
 * is what proves the negative cases: a refused redirect, an untrusted certificate or a malformed
 * header must leave its count unchanged. Scripted replies have to be in place before the request
 * goes out. A few checks, on size and status texts and on building a URL, need no server.
 */
#include "http/cliente.hpp"

#include <gtest/gtest.h>

#include "certificado_local.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"

namespace qor::data::http {
namespace {

using namespace std::chrono_literals;
using teste::RespostaFalsa;
using teste::ServidorFalso;

// The options are positional: agent, two time limits and the default headers. The second limit is
// the one the timeout test shortens to 50 ms.
Cliente cliente(OpcoesCliente o = {"qor/0.1.1", 2s, 5s, {}}) {
    auto c = Cliente::criar(std::move(o));
    EXPECT_TRUE(c.has_value());
    return *c;
}

TEST(HttpCliente, GetEntregaStatusCabecalhosECorpoEEnviaOAgente) {
    ServidorFalso s;
    // 201 rather than 200, so that sucesso() is seen to accept another success status too.
    s.responder("GET", "/a/b", {201, {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Um", "1"}}, "olá", {}});
    const auto r = cliente().get(s.endereco() + "/a/b");
    ASSERT_TRUE(r) << r.error().descricao;
    EXPECT_EQ(r->status, 201);
    EXPECT_TRUE(r->sucesso());
    EXPECT_EQ(r->corpo, "olá");
    EXPECT_EQ(r->cabecalho("content-TYPE"), "text/plain; charset=utf-8");
    EXPECT_EQ(r->cabecalho("x-um"), "1");
    EXPECT_FALSE(r->cabecalho("X-Dois"));
    const auto p = s.pedidos();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].metodo, "GET");
    EXPECT_EQ(p[0].cabecalho("User-Agent"), "qor/0.1.1");
    // The request must not offer compression; the body compared above is the plain bytes the
    // server was given.
    EXPECT_FALSE(p[0].cabecalho("Accept-Encoding"));
}

// An HTTP error status is still a reply: the 404 comes back as a value with its headers, and only
// a request that got no usable answer yields a Falha.
TEST(HttpCliente, HeadNaoTrazCorpoMasTrazOTipo) {
    ServidorFalso s;
    s.responder("HEAD", "/x.json", {404, {{"Content-Type", "application/json; charset=utf-8"}}, "", {}});
    const auto r = cliente().head(s.endereco() + "/x.json");
    ASSERT_TRUE(r) << r.error().descricao;
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->corpo, "");
    EXPECT_EQ(r->cabecalho("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(s.pedidos().at(0).metodo, "HEAD");
}

TEST(HttpCliente, PostJsonLevaCorpoTipoECabecalhosPadraoSemPedirCompressao) {
    ServidorFalso s;
    s.responder("POST", "/t", {200, {}, "{\"ok\":1}", {}});
    const auto c = cliente({"qor/0.1.1", 2s, 5s, {{"X-Chave", "abc"}}});
    const auto r = c.post_json(s.endereco() + "/t", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->corpo, "{\"ok\":1}");
    const auto p = s.pedidos().at(0);
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.corpo, "{}");
    EXPECT_EQ(p.cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(p.cabecalho("X-Chave"), "abc");
    EXPECT_FALSE(p.cabecalho("Accept-Encoding"));
    // Expect: 100-continue would have the client hold the body back until the server agrees to
    // take it.
    EXPECT_FALSE(p.cabecalho("Expect"));
}

TEST(HttpCliente, ConsultaEscapadaETipoDoClientePrevalece) {
    ServidorFalso s;
    s.responder("DELETE", "/o", {200, {}, "", {}});
    // The empty agent matters as well: no User-Agent header is sent at all, rather than a blank
    // one.
    const auto c = cliente({"", 2s, 5s, {{"Content-Type", "application/x-www-form-urlencoded"}}});
    const auto r = c.enviar({Metodo::Delete, s.endereco() + "/o", {{"símbolo", "BTC-1 C"}, {"a&b", "="}}, {}, "x=1"});
    ASSERT_TRUE(r);
    const auto p = s.pedidos().at(0);
    EXPECT_EQ(p.metodo, "DELETE");
    // Names and values are escaped byte by byte: í is C3 AD in UTF-8, a space becomes %20 and not
    // +, and the & and = inside the pairs become %26 and %3D, so the bare ones left are
    // separators.
    EXPECT_EQ(p.consulta, "s%C3%ADmbolo=BTC-1%20C&a%26b=%3D");
    EXPECT_EQ(p.cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(p.cabecalho("User-Agent"));
    // The URL already has a query, so the new pair is joined with & instead of a second question
    // mark.
    EXPECT_EQ(url_com_consulta("http://h/p?x=1", {{"y", "2"}}), "http://h/p?x=1&y=2");
}

TEST(HttpCliente, TempoTotalEsgotadoSeDistingueDeOutraFalha) {
    ServidorFalso s;
    // The reply is held for 10 s against a total limit of 50 ms, a gap wide enough that a slow
    // machine does not change the outcome.
    s.responder("GET", "/lento", {200, {}, "tarde", 10s});
    const auto r = cliente({"qor", 2s, 50ms, {}}).get(s.endereco() + "/lento");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().tempo_esgotado());
    EXPECT_FALSE(r.error().descricao.empty());

    // A refused connection fails at once and must carry its own type, so callers can tell it from
    // a server that is too slow.
    teste::PortaFechada fechada;
    const auto recusado = cliente().get(fechada.endereco() + "/x");
    ASSERT_FALSE(recusado);
    EXPECT_EQ(recusado.error().tipo, Falha::Tipo::SemConexao);
    EXPECT_FALSE(recusado.error().descricao.empty());
}

TEST(HttpCliente, SegueRedirecionamentoEGuardaSoOsCabecalhosDaUltimaResposta) {
    ServidorFalso s;
    s.responder("GET", "/velho", {302, {{"Location", "/novo"}, {"X-Velho", "1"}}, "", {}});
    s.responder("GET", "/novo", {200, {{"X-Novo", "1"}}, "aqui", {}});
    const auto r = cliente().get(s.endereco() + "/velho");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->corpo, "aqui");
    EXPECT_TRUE(r->cabecalho("X-Novo"));
    EXPECT_FALSE(r->cabecalho("X-Velho"));

    // A client carrying keys stays where it was sent.
    OpcoesCliente parado{"qor", 2s, 5s, {{"X-Chave", "segredo"}}};
    parado.seguir_redirecionamentos = false;
    const auto r2 = cliente(parado).get(s.endereco() + "/velho");
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->status, 302);
    // The single visit to /novo is the first client's; the second client stopped at the 302 and
    // added none.
    EXPECT_EQ(s.contar("GET", "/novo"), 1u);
}

// A reply larger than the client's limit fails the request instead of filling memory.
TEST(HttpCliente, CorpoAlemDoLimiteFalhaComTextoClaro) {
    ServidorFalso s;
    s.responder("GET", "/grande", {200, {}, std::string(4096, 'x'), {}});
    struct Caso {
        std::size_t limite;
        std::optional<std::string> falha;
    };
    // The body has 4096 bytes, so a limit equal to its size passes and one byte less fails. The
    // text uses KiB only for whole multiples: 1024 reads as 1 KiB, 4095 stays in bytes.
    const Caso casos[] = {
        {4096, {}},
        {4095, "resposta maior que o limite de 4095 bytes"},
        {1024, "resposta maior que o limite de 1 KiB"},
    };
    for (const auto& c : casos) {
        OpcoesCliente o{"qor", 2s, 5s, {}};
        o.limite_corpo = c.limite;
        const auto r = cliente(o).get(s.endereco() + "/grande");
        if (!c.falha) {
            ASSERT_TRUE(r) << r.error().descricao;
            EXPECT_EQ(r->corpo.size(), 4096u);
        } else {
            ASSERT_FALSE(r) << c.limite;
            EXPECT_EQ(r.error().tipo, Falha::Tipo::Transporte);
            EXPECT_EQ(r.error().descricao, *c.falha);
        }
    }
    EXPECT_EQ(OpcoesCliente{}.limite_corpo, std::size_t{64} << 20);
    EXPECT_EQ(texto_de_tamanho(std::size_t{64} << 20), "64 MiB");
    // 1536 is one and a half KiB, so it is written in bytes rather than rounded.
    EXPECT_EQ(texto_de_tamanho(1536), "1536 bytes");
}

// A reply asked for over TLS is never fetched in the clear: a redirect from https to http is
// refused before the plain server hears of it, while https to https is followed. And the
// peer and host checks are on: a certificate the client was not told to trust, or one for
// another host, fails the request.
TEST(HttpCliente, RedirecionamentoDeHttpsParaHttpERecusado) {
    teste::PastaTemporaria pasta;
    const auto certificado = teste::gerar_certificado_local(pasta.caminho());
    ServidorFalso claro;
    claro.responder("GET", "/novo", {200, {}, "em claro", {}});
    ServidorFalso seguro(certificado);
    seguro.responder("GET", "/para-http", {302, {{"Location", claro.endereco() + "/novo"}}, "", {}});
    seguro.responder("GET", "/para-https", {301, {{"Location", "/seguro"}}, "", {}});
    seguro.responder("GET", "/seguro", {200, {}, "cifrado", {}});
    // TLS handshakes under a loaded test run can take seconds: the limits here are not what is tested.
    const OpcoesCliente sem_pressa{"qor", 20s, 40s, {}};
    OpcoesCliente o = sem_pressa;
    // Only this client trusts the generated certificate; the one built from sem_pressa below lacks
    // it and must fail on the same server.
    o.certificados_confiaveis = certificado.certificado.string();
    const auto c = cliente(o);

    const auto r = c.get(seguro.endereco() + "/para-https");
    ASSERT_TRUE(r) << r.error().descricao;
    EXPECT_EQ(r->corpo, "cifrado");

    const auto recusado = c.get(seguro.endereco() + "/para-http");
    ASSERT_FALSE(recusado);
    EXPECT_EQ(recusado.error().tipo, Falha::Tipo::Transporte);
    EXPECT_EQ(recusado.error().descricao, "redirecionamento de https para outro protocolo recusado");
    EXPECT_EQ(claro.total_de_pedidos(), 0u);

    const auto sem_confianca = cliente(sem_pressa).get(seguro.endereco() + "/seguro");
    ASSERT_FALSE(sem_confianca);
    EXPECT_EQ(sem_confianca.error().tipo, Falha::Tipo::Transporte);
    // Still the one request that followed /para-https: the handshake failed before anything was
    // sent.
    EXPECT_EQ(seguro.contar("GET", "/seguro"), 1u);

    // The host check is on too: a trusted certificate that names another host (this one names
    // 127.0.0.1 only) fails the request before it is sent.
    const std::string porta = seguro.endereco().substr(seguro.endereco().rfind(':'));
    const auto outro_host = c.get("https://localhost" + porta + "/seguro");
    ASSERT_FALSE(outro_host);
    EXPECT_EQ(outro_host.error().tipo, Falha::Tipo::Transporte);
    EXPECT_EQ(seguro.contar("GET", "/seguro"), 1u);
}

TEST(HttpCliente, CabecalhoComQuebraDeLinhaERecusado) {
    // A line break in a value would start a header of its own on the wire. The agent and the
    // default headers are checked when the client is created, as is a zero time limit.
    EXPECT_FALSE(Cliente::criar({"qor\r\nX-Injetado: 1", {}, {}, {}}));
    EXPECT_FALSE(Cliente::criar({"qor", {}, {}, {{"X-A", "1\nX-B: 2"}}}));
    EXPECT_FALSE(Cliente::criar({"qor", 0ms, {}, {}}));
    // Headers given with a single request are not known at creation, so the same rule has to be
    // applied again on sending.
    const auto r = cliente().enviar({Metodo::Get, "http://127.0.0.1:1/", {}, {{"X-A", "a\r\nb"}}, std::nullopt});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, Falha::Tipo::Transporte);
    // A NUL would have the header sent cut there: refused too, and nothing reaches the server.
    ServidorFalso s;
    s.responder("GET", "/", RespostaFalsa{200, {}, "ok", {}});
    // The length of 11 is explicit (5 + NUL + 5) because building the string from the literal
    // alone would stop at the NUL and test nothing.
    const auto nulo =
        cliente().enviar({Metodo::Get, s.endereco() + "/", {}, {{"X-MBX-APIKEY", std::string("chave\0resto", 11)}}, std::nullopt});
    ASSERT_FALSE(nulo);
    EXPECT_EQ(nulo.error().descricao, "cabeçalho HTTP inválido");
    EXPECT_EQ(s.total_de_pedidos(), 0u);
}

TEST(HttpCliente, FrasesDeStatusPadrao) {
    EXPECT_EQ(texto_status(500), "erro interno do servidor (HTTP 500)");
    EXPECT_EQ(texto_status(503), "serviço indisponível no momento (HTTP 503)");
    EXPECT_EQ(texto_status(404), "endereço não encontrado no servidor (HTTP 404)");
    EXPECT_EQ(texto_status(429), "limite de pedidos atingido (HTTP 429)");
    // A status with no phrase of its own falls back to a general one and keeps its number.
    EXPECT_EQ(texto_status(299), "resposta inesperada do servidor (HTTP 299)");
}

}  // namespace
}  // namespace qor::data::http
