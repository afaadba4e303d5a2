#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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
};

// Sleeps `total` in slices of at most `fatia`, looking at `parar` before each slice. False
// when the flag was found set (the caller should end), true when the whole wait passed.
bool esperar_ou_parar(std::chrono::milliseconds total, const std::atomic<bool>& parar, const Relogio& relogio,
                      std::chrono::milliseconds fatia = std::chrono::milliseconds{200});

// One connection of a live stream, from opening to its end:
// - `ao_conectar` runs once the handshake is done;
// - every text message goes to `ao_texto`; every frame (ping, pong, binary) counts as news;
// - when `parar` is found set it sends the close and returns nothing;
// - otherwise it returns the failure text: "<endereço>: <erro>" when the connection could
//   not be opened, "o servidor encerrou" after the server's close, "sem notícia há N s" after
//   more than the silence limit without any frame, or the client's own text of a read error.
std::optional<std::string> seguir_conexao(const std::string& endereco, const OpcoesConexao& opcoes,
                                          const std::atomic<bool>& parar, const Relogio& relogio,
                                          const RitmoDoFluxo& ritmo, const std::function<void()>& ao_conectar,
                                          const std::function<void(std::string_view)>& ao_texto);

}  // namespace qor::data::websocket
