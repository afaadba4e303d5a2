#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qor::data::websocket {

// The one WebSocket client of the system (Boost.Beast): "wss://" over TLS with the peer's
// certificate and host name checked (system trust store, SNI), "ws://" in the clear for
// loopback fakes. One connection belongs to one thread.

struct OpcoesConexao {
    std::string agente = "qor";                     // User-Agent of the opening handshake
    std::chrono::milliseconds tempo_conexao{10000}; // name lookup, connect, TLS and handshake together
    // An extra certificate authority to trust besides the system's (a test's own CA).
    std::optional<std::filesystem::path> arquivo_ca;
};

enum class TipoQuadro {
    Texto,     // a text message; `dados` holds it
    Binario,   // a binary message; `dados` holds it
    Controle,  // a ping or pong arrived (pings are answered by the client itself)
    Fechado,   // the server sent its close
    SemDados,  // nothing arrived within the wait
    Falha,     // the connection failed; `erro` says how
};

struct Quadro {
    TipoQuadro tipo = TipoQuadro::SemDados;
    std::string_view dados;  // valid until the next `ler` or `fechar`
    std::string erro;
};

// The server's HTTP answer to an opening handshake it refused (a 429 with Retry-After, a 503...).
struct HandshakeRecusado {
    int status = 0;
    std::optional<std::string> retry_after;
};

// The pieces of a "ws://" or "wss://" address.
struct Endereco {
    bool tls = false;
    std::string host;
    std::string porta;    // "443" or "80" when the address names none
    std::string caminho;  // "/" when the address has none
};
std::expected<Endereco, std::string> ler_endereco(std::string_view endereco);

class Conexao {
public:
    // Opens the connection and does the opening handshake; the error text says what failed. When the
    // server answered the handshake with another HTTP status, `recusa` (when given) gets that answer.
    static std::expected<std::unique_ptr<Conexao>, std::string> abrir(std::string_view endereco,
                                                                        const OpcoesConexao& opcoes = {},
                                                                        HandshakeRecusado* recusa = nullptr);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // Waits at most `prazo` for the next frame. A read cut by the wait stays under way and
    // the next call goes on with it, so no data is lost between calls.
    Quadro ler(std::chrono::milliseconds prazo);

    // Sends the close (waiting a moment for the server's answer) and closes the socket.
    // Safe to call more than once; the destructor calls it.
    void fechar();

    struct Estado;

private:
    explicit Conexao(std::unique_ptr<Estado> estado);
    std::unique_ptr<Estado> estado_;
};

}  // namespace qor::data::websocket
