/*
 * Pins the exact Portuguese sentences a user reads when something fails, from operating system and
 * libcurl codes to HTTP statuses, service names and pauses. Most tests feed a table of codes or
 * addresses to one function and compare whole strings. Two others provoke real failures against
 * local servers to show that the same words come out of the HTTP client and the WebSocket
 * connection. Technical detail, such as the address asked for or the words of the JSON reader, is
 * expected on stderr and not in the text, so those tests capture stderr around the call.
 */
#include "textos_de_falha.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "b3/bdi/bdi.hpp"
#include "b3/downloads.hpp"
#include "binance_ordens/pausas.hpp"
#include "erro_dados.hpp"
#include "falhas_de_servico.hpp"
#include "http/cliente.hpp"
#include "certificado_local.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"
#include "tls_falso.hpp"
#include "websocket/conexao.hpp"
#include "yahoo/cliente.hpp"

namespace qor::data {
namespace {

using namespace std::chrono_literals;

TEST(TextosDeFalha, ErrosDoSistemaEmPortugues) {
    struct Caso {
        int numero;
        const char* texto;
    };
    // These numbers come from the platform's errno macros, so the table holds whatever values the
    // system gives them.
    const Caso casos[] = {
        {ENOENT, "arquivo ou programa não encontrado"}, {EACCES, "sem permissão de acesso"},
        {ENOSPC, "o disco está cheio"},                 {ECONNREFUSED, "o servidor recusou a conexão"},
        {ETIMEDOUT, "o servidor não respondeu a tempo"}, {ENETUNREACH, "sem conexão com a rede"},
        {ECONNRESET, "a conexão foi interrompida pelo servidor"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(texto_do_sistema(c.numero), c.texto);
        EXPECT_EQ(texto_do_sistema(std::error_code(c.numero, std::generic_category())), c.texto);
        // On POSIX systems the system category uses errno values as well, so the bare number and
        // both categories must lead to the same sentence.
        EXPECT_EQ(texto_do_sistema(std::error_code(c.numero, std::system_category())), c.texto);
    }
    // The path is kept in an I/O error, unlike the address in a failed request, and the cause is
    // translated from the error code, not taken from its message().
    EXPECT_EQ(ErroDados::io("/x/y.json", std::make_error_code(std::errc::permission_denied)).texto(),
              "erro de I/O em /x/y.json: sem permissão de acesso");
}

TEST(TextosDeFalha, FalhasDoClienteHttpEmPortugues) {
    struct Caso {
        CURLcode codigo;
        int numero;
        const char* texto;
    };
    // The second column is the operating system error, 0 when there is none. It refines a failed
    // connection: the same CURLE_COULDNT_CONNECT reads as a refusal with ECONNREFUSED and as a
    // missing connection with ENETUNREACH.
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
    // Only the last duration varies between the requests below: 50ms to run out on purpose, and
    // longer values where another failure has to come first.
    const auto cliente = [](std::chrono::milliseconds total) {
        return *http::Cliente::criar({"qor", 20s, total, {}});
    };
    teste::PortaFechada fechada;
    const auto recusado = cliente(5s).get(fechada.endereco() + "/x");
    ASSERT_FALSE(recusado);
    // The translated cause goes in descricao and is fit for a sentence; detalhe is checked only
    // for not being empty, since its wording belongs to libcurl and may change.
    EXPECT_EQ(recusado.error().descricao, "o servidor recusou a conexão");
    EXPECT_FALSE(recusado.error().detalhe.empty());
    // Passes the cause of the real failure on to the notice, which shows that descricao fits in as
    // it stands. The ticker comes from the path, without the .SA suffix and the query.
    EXPECT_EQ(ErroDados::busca("http://b/v8/finance/chart/PETR4.SA?range=60d&interval=5m", recusado.error().descricao)
                  .texto(),
              "o serviço de candles não respondeu para PETR4: o servidor recusou a conexão");

    teste::ServidorFalso lento;
    // The reply is held for 10s against a client limit of 50ms, a gap wide enough for the timeout
    // to come first even on a slow machine.
    lento.responder("GET", "/lento", {200, {}, "tarde", 10s});
    const auto esgotado = cliente(50ms).get(lento.endereco() + "/lento");
    ASSERT_FALSE(esgotado);
    EXPECT_EQ(esgotado.error().descricao, "o servidor não respondeu a tempo");

    teste::PastaTemporaria pasta;
    // The certificate is generated on the spot and the client is given nothing that would make it
    // accept it, so the handshake has to fail.
    teste::ServidorFalso seguro(teste::gerar_certificado_local(pasta.caminho()));
    seguro.responder("GET", "/x", {200, {}, "ok", {}});
    const auto sem_confianca = cliente(40s).get(seguro.endereco() + "/x");
    ASSERT_FALSE(sem_confianca);
    // Only the beginning is compared: a handshake failure and a rejected certificate share this
    // prefix, and the second adds its reason after it.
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
    // The text before the colon names the stage that failed, connecting or negotiating TLS, and
    // the text after it gives the cause in the same words the HTTP client uses.
    EXPECT_EQ(c.error(), "falha ao negociar o TLS: falha na conexão segura (TLS)");
}

// An HTTP reason reaches the user in Portuguese, with its number; no English reason phrase is left.
TEST(TextosDeFalha, StatusHttpEmPortugues) {
    struct Caso {
        int status;
        const char* texto;
    };
    // The last three rows have no sentence of their own and fall back on their class: 451 reads
    // like a 400, 520 as a server error, and 302 as a redirect. The number at the end still tells
    // them apart.
    const Caso casos[] = {
        {400, "o servidor recusou o pedido (HTTP 400)"},
        {401, "acesso negado: a chave ou o token não foram aceitos (HTTP 401)"},
        {403, "acesso proibido pelo servidor (HTTP 403)"},
        {404, "endereço não encontrado no servidor (HTTP 404)"},
        {418, "pedidos bloqueados por excesso (HTTP 418)"},
        {429, "limite de pedidos atingido (HTTP 429)"},
        {500, "erro interno do servidor (HTTP 500)"},
        {503, "serviço indisponível no momento (HTTP 503)"},
        {520, "erro no servidor (HTTP 520)"},
        {451, "o servidor recusou o pedido (HTTP 451)"},
        {302, "o servidor mandou buscar em outro endereço (HTTP 302)"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(texto_do_status_http(c.status), c.texto);
        // The HTTP layer has its own entry point for the same texts; both are checked so that they
        // cannot drift apart.
        EXPECT_EQ(http::texto_status(c.status), c.texto);
    }
}

// A failed request names the service and what was asked of it, dates written the Brazilian way; the address
// never reaches the user's text and goes to the diagnostic output instead, once.
TEST(TextosDeFalha, BuscaQueFalhaDizOServicoENaoOEndereco) {
    struct Caso {
        std::string alvo;
        std::string detalhe;
        const char* texto;
    };
    // The detail decides the verb: a status text or an unreadable JSON means that a reply came,
    // hence "respondeu com erro", while a refusal or a timeout gives "não respondeu". The service
    // is recognized by the path as well, as the first row shows with a local address. The B3 rows
    // carry the same day in three forms, 10032025, 2025-03-10 and 20250310, all read back as
    // 10/03/2025. The last two targets are not addresses and get wording of their own.
    const Caso casos[] = {
        {"http://127.0.0.1:5/v8/finance/chart/PETR4.SA?range=60d&interval=5m", "o servidor recusou a conexão",
         "o serviço de candles não respondeu para PETR4: o servidor recusou a conexão"},
        {"https://query1.finance.yahoo.com/v8/finance/chart/VALE3.SA", texto_do_status_http(429),
         "o serviço de candles respondeu com erro para VALE3: limite de pedidos atingido (HTTP 429)"},
        {"https://bvmf.bmfbovespa.com.br/InstDados/SerHist/COTAHIST_D10032025.ZIP", texto_do_status_http(503),
         "a B3 (cotações do dia) respondeu com erro para o pregão de 10/03/2025: serviço indisponível no momento "
         "(HTTP 503)"},
        {"https://arquivos.b3.com.br/bdi/table/OpenPositionsEquities/2025-03-10/2025-03-10/2/1000",
         "o servidor não respondeu a tempo",
         "a B3 (tabela de posições em aberto) não respondeu para o pregão de 10/03/2025: o servidor não respondeu a "
         "tempo"},
        {"https://www.b3.com.br/json/20250310/Posicoes/Empresa/SI_C_OPCPOSABEMP.json", texto_do_status_http(404),
         "a B3 (posições em aberto) respondeu com erro para o pregão de 10/03/2025: endereço não encontrado no "
         "servidor (HTTP 404)"},
        {"https://api.bcb.gov.br/dados/serie/bcdata.sgs.1178/dados?formato=json", "a conexão foi fechada",
         "o Banco Central (Selic) não respondeu: a conexão foi fechada"},
        {"https://eapi.binance.com/eapi/v1/mark", texto_do_status_http(418),
         "a Binance (opções) respondeu com erro: pedidos bloqueados por excesso (HTTP 418)"},
        {"https://fapi.binance.com/fapi/v1/klines?symbol=BTCUSDT", "a resposta não é um JSON legível",
         "a Binance (futuros) respondeu com erro: a resposta não é um JSON legível"},
        {"https://www.deribit.com/api/v2/public/get_index_price", "o servidor recusou a conexão",
         "a Deribit não respondeu: o servidor recusou a conexão"},
        {"https://servicos.example.com/APIApp/qor-ia-prompt.php?origem=b3&ativo=PETR4", texto_do_status_http(401),
         "o serviço de prompts respondeu com erro: acesso negado: a chave ou o token não foram aceitos (HTTP 401)"},
        {"a IA", "o servidor não respondeu a tempo", "a IA não respondeu: o servidor não respondeu a tempo"},
        {"(cliente http)", "memória insuficiente", "não consegui preparar a conexão: memória insuficiente"},
    };
    for (const auto& c : casos) {
        ::testing::internal::CaptureStderr();
        // The diagnostic line is written while the error is being built, so the capture has to be
        // open before this call.
        const std::string texto = ErroDados::busca(c.alvo, c.detalhe).texto();
        const std::string diagnostico = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(texto, c.texto) << c.alvo;
        // The search is case-sensitive: it catches an address starting with http but lets the
        // "HTTP 503" of the status texts through.
        EXPECT_EQ(texto.find("http"), std::string::npos) << texto;
        EXPECT_NE(diagnostico.find(c.alvo), std::string::npos) << diagnostico;
    }
    // Not a day of ISO dates: the unpublished day reads dd/mm/aaaa.
    ErroDados::SemDados sem_arquivo{std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::month{3},
                                                                std::chrono::day{10}},
                                    true};
    EXPECT_EQ(ErroDados{sem_arquivo}.texto(), "a B3 respondeu sem o arquivo de 10/03/2025");
}

// Each B3 file's address, as the program builds it, names its day in its own order; the failure reads that day
// back the Brazilian way, on a day whose number cannot pass for a month.
TEST(TextosDeFalha, FalhaDaB3DizODiaDoEnderecoQueOAppMonta) {
    // Default addresses, so the URLs are the ones the builders produce in normal use. A change in
    // a builder's date order that the reader of addresses does not follow shows up here.
    const ServicosB3 servicos;
    const std::chrono::year_month_day dia{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{14}};
    const struct {
        std::string alvo;
        const char* servico;
    } casos[] = {
        {url_cotahist(servicos, dia), "a B3 (cotações do dia)"},
        {url_posicoes(servicos, dia), "a B3 (posições em aberto)"},
        {url_bdi(servicos, dia, 1, 1000), "a B3 (tabela de posições em aberto)"},
    };
    for (const auto& c : casos) {
        ::testing::internal::CaptureStderr();
        // The diagnostic output is captured only to keep it out of the test log. The capture must
        // be closed in each round, because GoogleTest accepts one stderr capture at a time.
        const std::string texto = ErroDados::busca(c.alvo, "o servidor não respondeu a tempo").texto();
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(texto, std::string(c.servico) +
                             " não respondeu para o pregão de 14/12/2026: o servidor não respondeu a tempo")
            << c.alvo;
    }
}

// The JSON reader's words about a reply that does not read stay in the diagnostic output.
TEST(TextosDeFalha, RespostaIlegivelSemAsPalavrasDoLeitor) {
    ::testing::internal::CaptureStderr();
    const ErroDados e = resposta_ilegivel("candles do Yahoo", "expected value at line 1 column 1");
    const std::string diagnostico = ::testing::internal::GetCapturedStderr();
    // The sentence has the name of what was being read and a fixed ending, so nothing from the
    // parser can slip into it.
    EXPECT_EQ(e.texto(), "candles do Yahoo: formato inesperado — resposta ilegível");
    EXPECT_NE(diagnostico.find("expected value at line 1 column 1"), std::string::npos);
    EXPECT_EQ(texto_do_sistema(ENOTCONN), "a conexão foi fechada");
}

// A service that asked for a pause is named in the refusal as itself: the chart service's and Deribit's
// pauses are their own, never said as the Binance's.
TEST(TextosDeFalha, PausaDizQualServicoAPediu) {
    // A fixed instant handed to both calls below, so the seconds left do not depend on the real
    // clock or on how fast the test runs.
    const auto agora = std::chrono::sys_days{std::chrono::year{2024} / 3 / 18} + 12h;
    // The name given at construction goes into the sentence with its article, and the pronoun has
    // to agree with it: "a ela" for a Binance and a Deribit, "a ele" for o serviço de candles.
    // With no name given, it is a Binance.
    const struct {
        std::shared_ptr<PausasDaBinance> pausas;
        const char* texto;
    } casos[] = {
        {std::make_shared<PausasDaBinance>(), "a Binance pediu pausa (HTTP 429) e o app não manda nada a ela por mais 30 s"},
        {std::make_shared<PausasDaBinance>("a Deribit"),
         "a Deribit pediu pausa (HTTP 429) e o app não manda nada a ela por mais 30 s"},
        {ServicoYahoo{}.pausas, "o serviço de candles pediu pausa (HTTP 429) e o app não manda nada a ele por mais 30 s"},
    };
    for (const auto& c : casos) {
        c.pausas->registrar("http://127.0.0.1:1", 429, 30s, agora);
        // Half a second into a 30 s pause there are 29.5 s left, and the text must say 30, not 29,
        // so the user is not told a shorter wait than the real one.
        EXPECT_EQ(c.pausas->recusa("http://127.0.0.1:1", agora + 500ms), c.texto);
    }
    // The function that writes the sentence, called directly: the status is repeated as received,
    // here 418, and 60 seconds stay in seconds instead of turning into a minute.
    EXPECT_EQ(texto_da_pausa("a Deribit", 418, 60s),
              "a Deribit pediu pausa (HTTP 418) e o app não manda nada a ela por mais 60 s");
}

}  // namespace
}  // namespace qor::data
