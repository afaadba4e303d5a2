#include "textos_de_falha.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "certificado_local.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"
#include "tls_falso.hpp"
#include "websocket/conexao.hpp"

namespace qor::data {
namespace {

using namespace std::chrono_literals;

TEST(TextosDeFalha, ErrosDoSistemaEmPortugues) {
    struct Caso {
        int numero;
        const char* texto;
    };
    const Caso casos[] = {
        {ENOENT, "arquivo ou programa não encontrado"}, {EACCES, "sem permissão de acesso"},
        {ENOSPC, "o disco está cheio"},                 {ECONNREFUSED, "o servidor recusou a conexão"},
        {ETIMEDOUT, "o servidor não respondeu a tempo"}, {ENETUNREACH, "sem conexão com a rede"},
        {ECONNRESET, "a conexão foi interrompida pelo servidor"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(texto_do_sistema(c.numero), c.texto);
        EXPECT_EQ(texto_do_sistema(std::error_code(c.numero, std::generic_category())), c.texto);
        EXPECT_EQ(texto_do_sistema(std::error_code(c.numero, std::system_category())), c.texto);
    }
    EXPECT_EQ(ErroDados::io("/x/y.json", std::make_error_code(std::errc::permission_denied)).texto(),
              "erro de I/O em /x/y.json: sem permissão de acesso");
}

TEST(TextosDeFalha, FalhasDoClienteHttpEmPortugues) {
    struct Caso {
        CURLcode codigo;
        int numero;
        const char* texto;
    };
    const Caso casos[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, "sem conexão: o endereço do servidor não foi encontrado (DNS)"},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, "o servidor recusou a conexão"},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, "sem conexão com o servidor"},
        {CURLE_OPERATION_TIMEDOUT, 0, "o servidor não respondeu a tempo"},
        {CURLE_SSL_CONNECT_ERROR, 0, "falha na conexão segura (TLS)"},
        {CURLE_PEER_FAILED_VERIFICATION, 0, "falha na conexão segura (TLS): o certificado do servidor não foi aceito"},
        {CURLE_GOT_NOTHING, 0, "o servidor fechou a conexão sem responder"},
        {CURLE_RECV_ERROR, ECONNRESET, "a conexão foi interrompida pelo servidor"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_da_falha_http(c.codigo, c.numero), c.texto) << c.codigo;
}

// What a real failed request carries: the Portuguese text for the notice, libcurl's own words beside it.
TEST(TextosDeFalha, PedidoHttpQueFalhaDizACausaEmPortugues) {
    const auto cliente = [](std::chrono::milliseconds total) {
        return *http::Cliente::criar({"qor", 20s, total, {}});
    };
    teste::PortaFechada fechada;
    const auto recusado = cliente(5s).get(fechada.endereco() + "/x");
    ASSERT_FALSE(recusado);
    EXPECT_EQ(recusado.error().descricao, "o servidor recusou a conexão");
    EXPECT_FALSE(recusado.error().detalhe.empty());
    EXPECT_EQ(ErroDados::busca("http://b/x", recusado.error().descricao).texto(),
              "falha ao buscar http://b/x: o servidor recusou a conexão");

    teste::ServidorFalso lento;
    lento.responder("GET", "/lento", {200, {}, "tarde", 10s});
    const auto esgotado = cliente(50ms).get(lento.endereco() + "/lento");
    ASSERT_FALSE(esgotado);
    EXPECT_EQ(esgotado.error().descricao, "o servidor não respondeu a tempo");

    teste::PastaTemporaria pasta;
    teste::ServidorFalso seguro(teste::gerar_certificado_local(pasta.caminho()));
    seguro.responder("GET", "/x", {200, {}, "ok", {}});
    const auto sem_confianca = cliente(40s).get(seguro.endereco() + "/x");
    ASSERT_FALSE(sem_confianca);
    EXPECT_TRUE(sem_confianca.error().descricao.starts_with("falha na conexão segura (TLS)"))
        << sem_confianca.error().descricao;
}

TEST(TextosDeFalha, ConexaoWebSocketQueFalhaDizACausaEmPortugues) {
    teste::PortaFechada fechada;
    auto c = websocket::Conexao::abrir("ws://" + fechada.endereco().substr(7) + "/x");
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), "falha ao conectar: o servidor recusou a conexão");

    teste::PastaTemporaria pasta;
    teste::TlsFalso servidor(pasta.caminho());
    c = websocket::Conexao::abrir(servidor.endereco_wss() + "/x", {.tempo_conexao = 5s, .arquivo_ca = {}});
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), "falha ao negociar o TLS: falha na conexão segura (TLS)");
}

}  // namespace
}  // namespace qor::data
