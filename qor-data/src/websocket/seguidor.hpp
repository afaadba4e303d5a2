#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "recuo.hpp"
#include "websocket/conexao.hpp"

namespace qor::data::websocket {

// What a stream-following thread needs of time. Tests give a clock that moves on its own
// and a sleep that does not sleep.
struct Relogio {
    std::function<std::chrono::steady_clock::time_point()> agora = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> dormir = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
};

// The pace of a live stream: how long one read waits before the stop flag is looked at
// again, how much silence ends a connection (exactly the limit is still tolerated), and
// how long to wait before connecting again.
struct RitmoDoFluxo {
    std::chrono::milliseconds fatia{200};
    std::chrono::seconds silencio{90};
    std::chrono::seconds espera{5};
    // Failed connections in a row double the wait up to this; a wait the server asked for counts.
    std::chrono::seconds teto{300};
};

// How a connection ended, for the pace of the next one: whether it opened, and the wait the
// server asked for when it refused the handshake with a Retry-After.
struct FimDaConexao {
    bool conectou = false;
    std::optional<std::chrono::seconds> pedida;
};

// Sleeps `total` in slices of at most `fatia`, looking at `parar` before each slice. False
// when the flag was found set (the caller should end), true when the whole wait passed.
bool esperar_ou_parar(std::chrono::milliseconds total, const std::atomic<bool>& parar, const Relogio& relogio,
                      std::chrono::milliseconds fatia = std::chrono::milliseconds{200});

// One connection of a live stream, from opening to its end:
// - `ao_conectar` runs once the handshake is done;
// - every text message goes to `ao_texto`, which says whether it read it: only a message that
//   reads counts as news, since a stream whose messages do not read is not live; no other
//   frame does (a ping or pong says only that the socket is open, a binary message does not read);
// - when `parar` is found set it sends the close and returns nothing;
// - otherwise it returns the failure text: "<endereço>: <erro>" when the connection could
//   not be opened, "o servidor encerrou" after the server's close, "sem notícia há N s" after
//   more than the silence limit without any message that read ("mensagens ilegíveis há N s"
//   when messages kept coming but none read), or the client's own text of a read error.
std::optional<std::string> seguir_conexao(const std::string& endereco, const OpcoesConexao& opcoes,
                                          const std::atomic<bool>& parar, const Relogio& relogio,
                                          const RitmoDoFluxo& ritmo, const std::function<void()>& ao_conectar,
                                          const std::function<bool(std::string_view)>& ao_texto,
                                          FimDaConexao* fim = nullptr);

// Keeps the pace of one stream's reconnections: after a connection that opened, the plain wait;
// after connections that failed in a row, the wait doubled each time up to the ceiling, or the
// server's own wait when longer.
class Reconexao {
public:
    explicit Reconexao(const RitmoDoFluxo& ritmo);
    std::chrono::milliseconds depois(const FimDaConexao& fim);

private:
    Recuo recuo_;
};

}  // namespace qor::data::websocket
