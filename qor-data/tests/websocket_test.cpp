#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"
#include "tls_falso.hpp"
#include "websocket/conexao.hpp"
#include "websocket/seguidor.hpp"
#include "websocket_falso.hpp"

namespace qor::data::websocket {
namespace {

using namespace std::chrono_literals;
using teste::WebSocketFalso;

TEST(WebSocketEndereco, LeEsquemaHostPortaECaminho) {
    struct Caso {
        const char* texto;
        bool ok;
        bool tls;
        const char* host;
        const char* porta;
        const char* caminho;
    } casos[] = {
        {"wss://fstream.binance.com/market/ws/btcusdt@optionMarkPrice", true, true, "fstream.binance.com", "443",
         "/market/ws/btcusdt@optionMarkPrice"},
        {"wss://stream.binance.com:9443/ws/btcusdt@kline_1m", true, true, "stream.binance.com", "9443",
         "/ws/btcusdt@kline_1m"},
        {"ws://127.0.0.1:8080", true, false, "127.0.0.1", "8080", "/"},
        {"ws://exemplo", true, false, "exemplo", "80", "/"},
        {"https://exemplo/x", false, false, "", "", ""},
        {"ws://:80/x", false, false, "", "", ""},
        {"ws://h:0/x", false, false, "", "", ""},
        {"ws://h:99999/x", false, false, "", "", ""},
        {"ws://h:abc/x", false, false, "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto e = ler_endereco(c.texto);
        ASSERT_EQ(e.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(e->tls, c.tls);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->porta, c.porta);
        EXPECT_EQ(e->caminho, c.caminho);
    }
}

// Reads until a frame other than "nothing yet" arrives (bounded, so a fault fails rather than hangs).
Quadro proximo(Conexao& c) {
    for (int i = 0; i < 500; ++i) {
        auto q = c.ler(20ms);
        if (q.tipo != TipoQuadro::SemDados) return q;
    }
    return {};
}

TEST(WebSocketConexao, RecebeTextosPingsEFechamentoDoServidor) {
    WebSocketFalso servidor;
    servidor.ao_conectar({"primeira", "segunda"});
    auto c = Conexao::abrir(servidor.endereco() + "/market/ws/btcusdt@optionMarkPrice");
    ASSERT_TRUE(c) << c.error();
    ASSERT_TRUE(servidor.esperar_conexoes(1));
    EXPECT_EQ(servidor.caminhos(), std::vector<std::string>{"/market/ws/btcusdt@optionMarkPrice"});

    auto q = proximo(**c);
    ASSERT_EQ(q.tipo, TipoQuadro::Texto);
    EXPECT_EQ(q.dados, "primeira");
    q = proximo(**c);
    EXPECT_EQ(q.dados, "segunda");

    // Nothing pending: the wait ends empty, and the read under way is not lost.
    EXPECT_EQ((*c)->ler(10ms).tipo, TipoQuadro::SemDados);
    servidor.empurrar("terceira");
    q = proximo(**c);
    ASSERT_EQ(q.tipo, TipoQuadro::Texto);
    EXPECT_EQ(q.dados, "terceira");

    servidor.pingar();
    EXPECT_EQ(proximo(**c).tipo, TipoQuadro::Controle);

    servidor.encerrar();
    EXPECT_EQ(proximo(**c).tipo, TipoQuadro::Fechado);
}

TEST(WebSocketConexao, QuedaDoSocketEhFalhaEFecharAvisaOServidor) {
    WebSocketFalso servidor;
    {
        auto c = Conexao::abrir(servidor.endereco() + "/x");
        ASSERT_TRUE(c);
        ASSERT_TRUE(servidor.esperar_abertas(1));
        servidor.derrubar();
        const auto q = proximo(**c);
        EXPECT_EQ(q.tipo, TipoQuadro::Falha);
        EXPECT_FALSE(q.erro.empty());
    }
    auto c = Conexao::abrir(servidor.endereco() + "/y");
    ASSERT_TRUE(c);
    ASSERT_TRUE(servidor.esperar_abertas(1));
    (*c)->fechar();
    EXPECT_TRUE(servidor.esperar_abertas(0));
    EXPECT_EQ((*c)->ler(1ms).tipo, TipoQuadro::Falha);
}

TEST(WebSocketConexao, RecusaEPortaFechadaDaoTextoDeFalha) {
    teste::PortaFechada fechada;
    const std::string ws = "ws://" + fechada.endereco().substr(7);
    auto c = Conexao::abrir(ws + "/x");
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("falha ao conectar"), std::string::npos) << c.error();

    WebSocketFalso servidor;
    servidor.recusar(true);
    c = Conexao::abrir(servidor.endereco() + "/x");
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("abrir o WebSocket"), std::string::npos) << c.error();

    EXPECT_FALSE(Conexao::abrir("http://127.0.0.1:1/x"));
}

TEST(WebSocketConexao, TlsRecusaServidorSemCertificadoConfiavel) {
    // A loopback HTTP server is no TLS peer: the TLS negotiation must fail, never fall back
    // to the clear.
    teste::ServidorFalso http;
    auto c = Conexao::abrir("wss://" + http.endereco().substr(7) + "/x", {.tempo_conexao = 3s, .arquivo_ca = {}});
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("TLS"), std::string::npos) << c.error();
}

TEST(WebSocketConexao, TlsConfereOCertificadoEONomeDoHost) {
    teste::PastaTemporaria pasta;
    teste::TlsFalso servidor(pasta.caminho());
    // Signed by no authority the system trusts: refused.
    auto c = Conexao::abrir(servidor.endereco_wss() + "/x", {.tempo_conexao = 5s, .arquivo_ca = {}});
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("falha ao negociar o TLS"), std::string::npos) << c.error();
    // Trusted, and made for 127.0.0.1: the TLS handshake passes and only the WebSocket one fails.
    c = Conexao::abrir(servidor.endereco_wss() + "/x", {.tempo_conexao = 5s, .arquivo_ca = servidor.arquivo_ca()});
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("abrir o WebSocket"), std::string::npos) << c.error();
    // Trusted but reached by another name: the host check refuses it.
    const auto porta = servidor.endereco_wss().substr(servidor.endereco_wss().rfind(':'));
    c = Conexao::abrir("wss://localhost" + porta + "/x", {.tempo_conexao = 5s, .arquivo_ca = servidor.arquivo_ca()});
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("TLS"), std::string::npos) << c.error();
}

// A clock that moves `passo` at every reading and a sleep that only counts.
struct RelogioFalso {
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<std::atomic<std::int64_t>> dormido = std::make_shared<std::atomic<std::int64_t>>(0);
    std::chrono::milliseconds passo{0};

    Relogio relogio() const {
        Relogio r;
        r.agora = [ms = ms, passo = passo] {
            return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds{ms->fetch_add(passo.count()) +
                                                                                      passo.count()};
        };
        r.dormir = [dormido = dormido](std::chrono::milliseconds d) { dormido->fetch_add(d.count()); };
        return r;
    }
};

TEST(WebSocketSeguidor, SilencioAcimaDoLimiteEncerraComOsSegundosInteiros) {
    struct Caso {
        std::chrono::milliseconds passo;
        const char* texto;
    } casos[] = {
        {7s, "sem notícia há 91 s"},     // 91 s of silence ends it
        {45s, "sem notícia há 135 s"},   // exactly 90 s is still tolerated
        {30250ms, "sem notícia há 90 s"},  // 90.75 s is more than 90: ends, whole seconds shown
    };
    for (const auto& c : casos) {
        WebSocketFalso servidor;
        RelogioFalso relogio;
        relogio.passo = c.passo;
        std::atomic<bool> parar{false};
        int conectou = 0;
        const auto fim = seguir_conexao(servidor.endereco() + "/s", {}, parar, relogio.relogio(),
                                        {.fatia = 2ms, .silencio = 90s, .espera = 5s}, [&] { ++conectou; }, {});
        EXPECT_EQ(fim, c.texto);
        EXPECT_EQ(conectou, 1);
        EXPECT_TRUE(servidor.esperar_abertas(0));
    }
}

TEST(WebSocketSeguidor, EntregaTextosNaOrdem) {
    WebSocketFalso servidor;
    servidor.ao_conectar({"a", "b"});
    RelogioFalso relogio;
    // Each reading of the clock moves it 1 s: the server's close, which takes its own time on a
    // busy machine, comes well before the silence limit.
    relogio.passo = 1s;
    std::atomic<bool> parar{false};
    std::vector<std::string> recebidos;
    const auto fim = seguir_conexao(servidor.endereco() + "/s", {}, parar, relogio.relogio(), {.fatia = 5ms, .silencio = 90s, .espera = 5s}, {},
                                    [&](std::string_view t) {
                                        recebidos.emplace_back(t);
                                        if (recebidos.size() == 2) servidor.encerrar();
                                        return true;
                                    });
    EXPECT_EQ(fim, "o servidor encerrou");
    EXPECT_EQ(recebidos, (std::vector<std::string>{"a", "b"}));
}

// Pings only say the socket is open: a stream that sends nothing else ends after the silence
// limit like a silent one, and the text that came after the pings is never read.
TEST(WebSocketSeguidor, PingsNaoContamComoNoticia) {
    WebSocketFalso servidor;
    servidor.pingar_ao_conectar(20);
    servidor.ao_conectar({"depois dos pings"});
    RelogioFalso relogio;
    relogio.passo = 7s;
    std::atomic<bool> parar{false};
    std::vector<std::string> recebidos;
    const auto fim = seguir_conexao(servidor.endereco() + "/s", {}, parar, relogio.relogio(),
                                    {.fatia = 2000ms, .silencio = 90s, .espera = 5s}, {}, [&](std::string_view t) {
                                        recebidos.emplace_back(t);
                                        parar = true;
                                        return true;
                                    });
    EXPECT_EQ(fim, "sem notícia há 91 s");
    EXPECT_TRUE(recebidos.empty());
}

// Messages that keep coming but do not read are not news: the connection ends after the silence
// limit and says why, even though no read ever timed out.
TEST(WebSocketSeguidor, MensagensIlegiveisNaoContamComoNoticia) {
    WebSocketFalso servidor;
    servidor.ao_conectar(std::vector<std::string>(20, "<html>manutenção</html>"));
    RelogioFalso relogio;
    relogio.passo = 7s;
    std::atomic<bool> parar{false};
    int lidas = 0;
    const auto fim = seguir_conexao(servidor.endereco() + "/s", {}, parar, relogio.relogio(),
                                    {.fatia = 2000ms, .silencio = 90s, .espera = 5s}, {}, [&](std::string_view) {
                                        ++lidas;
                                        return false;
                                    });
    EXPECT_EQ(fim, "mensagens ilegíveis há 91 s");
    EXPECT_EQ(lidas, 13);
}

// A handshake the server refuses with a 429 says so and hands over the wait it asked for, which the
// next connection keeps to; failed connections in a row wait longer each time, and one that opened
// starts the count again.
TEST(WebSocketSeguidor, HandshakeRecusadoDizOStatusERespeitaORetryAfter) {
    teste::ServidorFalso servidor;
    servidor.responder("GET", "/s", {429, {{"Retry-After", "30"}}, "", {}});
    const std::string endereco = "ws://" + servidor.endereco().substr(7) + "/s";
    std::atomic<bool> parar{false};
    FimDaConexao fim;
    const auto falha = seguir_conexao(endereco, {}, parar, Relogio{}, {}, {}, {}, &fim);
    ASSERT_TRUE(falha);
    EXPECT_EQ(*falha, "falha ao abrir o WebSocket: o servidor respondeu limite de pedidos atingido (HTTP 429)");
    EXPECT_FALSE(fim.conectou);
    EXPECT_EQ(fim.pedida, 30s);

    Reconexao reconexao({.fatia = 200ms, .silencio = 90s, .espera = 5s, .teto = 300s});
    EXPECT_EQ(reconexao.depois(fim), 30s);
    EXPECT_EQ(reconexao.depois({}), 10s);
    EXPECT_EQ(reconexao.depois({}), 20s);
    EXPECT_EQ(reconexao.depois({true, std::nullopt}), 5s);  // it had opened: the plain wait
    EXPECT_EQ(reconexao.depois({}), 10s);
}

TEST(WebSocketSeguidor, PararFechaAConexaoSemTextoDeFalha) {
    WebSocketFalso servidor;
    std::atomic<bool> parar{false};
    std::optional<std::optional<std::string>> fim;
    std::thread t([&] {
        fim = seguir_conexao(servidor.endereco() + "/s", {}, parar, Relogio{}, {.fatia = 20ms, .silencio = 90s, .espera = 5s}, {}, {});
    });
    ASSERT_TRUE(servidor.esperar_abertas(1));
    parar = true;
    t.join();
    ASSERT_TRUE(fim);
    EXPECT_FALSE(*fim);
    EXPECT_TRUE(servidor.esperar_abertas(0));
}

// The user reads why the connection did not open, in Portuguese; the address (a raw wss:// one in the program)
// goes to the diagnostic output with the reason.
TEST(WebSocketSeguidor, ConexaoQueNaoAbreDizOMotivoEDeixaOEnderecoNoDiagnostico) {
    teste::PortaFechada fechada;
    const std::string endereco = "ws://" + fechada.endereco().substr(7) + "/market/ws/x";
    std::atomic<bool> parar{false};
    testing::internal::CaptureStderr();
    const auto fim = seguir_conexao(endereco, {}, parar, Relogio{}, {}, {}, {});
    const std::string diagnostico = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(fim);
    EXPECT_EQ(*fim, "falha ao conectar: o servidor recusou a conexão");
    EXPECT_NE(diagnostico.find(endereco + ": " + *fim), std::string::npos) << diagnostico;
}

TEST(WebSocketSeguidor, EsperaEmFatiasEParaAoVerABandeira) {
    RelogioFalso relogio;
    std::atomic<bool> parar{false};
    EXPECT_TRUE(esperar_ou_parar(5s, parar, relogio.relogio()));
    EXPECT_EQ(relogio.dormido->load(), 5000);
    parar = true;
    EXPECT_FALSE(esperar_ou_parar(5s, parar, relogio.relogio()));
    EXPECT_EQ(relogio.dormido->load(), 5000);
}

}  // namespace
}  // namespace qor::data::websocket
