#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::teste {

// A loopback WebSocket server (plain ws) for tests of the stream clients: it accepts on
// 127.0.0.1 at a free port, records the path of every handshake, and pushes what the test
// asks for to every open connection. It answers pings and closes as any server does. Every
// connection is served on one thread of its own, so the test's calls only queue work.
class WebSocketFalso {
public:
    WebSocketFalso();
    ~WebSocketFalso();
    WebSocketFalso(const WebSocketFalso&) = delete;
    WebSocketFalso& operator=(const WebSocketFalso&) = delete;

    // "ws://127.0.0.1:PORT", no trailing slash.
    std::string endereco() const;

    // Texts each new connection gets right after its handshake, in order.
    void ao_conectar(std::vector<std::string> mensagens);
    // Pings each new connection gets right after its handshake, before those texts.
    void pingar_ao_conectar(std::size_t pings);
    // To every open connection: a text message, a ping, the close, or the socket dropped
    // without any close (the client sees a read failure).
    void empurrar(const std::string& texto);
    void pingar();
    void encerrar();
    void derrubar();
    // While on, a new connection is dropped before its handshake.
    void recusar(bool sim);

    std::size_t conexoes() const;  // handshakes done so far
    std::size_t abertas() const;   // connections still open
    std::vector<std::string> caminhos() const;  // the path of each handshake, in order

    // Waits (on a condition, not a sleep) until `n` handshakes have been done, or the
    // connections open are exactly `n`; false when `prazo` passes first.
    bool esperar_conexoes(std::size_t n, std::chrono::milliseconds prazo = std::chrono::seconds{10}) const;
    bool esperar_abertas(std::size_t n, std::chrono::milliseconds prazo = std::chrono::seconds{10}) const;

    struct Estado;

private:
    std::shared_ptr<Estado> estado_;
};

// A clock for a stream client under test that moves `passo` at every look: any silence limit
// passes within a few reads, whatever real time it took.
std::function<std::chrono::steady_clock::time_point()> relogio_que_anda(std::chrono::seconds passo);

}  // namespace qor::teste
