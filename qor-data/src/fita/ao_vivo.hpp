// The live trade tape: a thread ("binance-fita") that follows the exchange's aggregated-trade
// stream of BTCUSDT and feeds every trade into a renko series shared with the screen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/data_hora.hpp"
#include "renko/serie.hpp"
#include "websocket/conexao.hpp"
#include "websocket/seguidor.hpp"

namespace qor::data::fita {

// What the screen shows of the tape.
struct SituacaoFita {
    std::optional<std::string> erro;  // why the last connection or read failed; none while connected
    std::uint64_t negocios = 0;       // live trades applied since this tape started
    std::uint64_t descartados = 0;    // live trades whose price was not plausible (dropped)
    bool vivo = false;                // connected, and a trade came on this connection
    bool cheia = false;               // the series holds the most bricks it may: none is added

    bool operator==(const SituacaoFita&) const = default;
};

// How the tape reaches the exchange: the stream base ("wss://fstream.binance.com" for the
// perpetual), the client's options and the pace. A connection silent for longer than
// `ritmo.silencio` is taken for dead and opened again; `ritmo.espera` passes between attempts.
struct OpcoesFita {
    std::string base_fluxo = "wss://fstream.binance.com";
    websocket::OpcoesConexao conexao;
    websocket::RitmoDoFluxo ritmo{std::chrono::milliseconds{200}, std::chrono::seconds{90}, std::chrono::seconds{3}};
    websocket::Relogio relogio;
};

// Starts a named, detached thread; false when it could not be started.
using LancadorDeThread = std::function<bool(const std::string& nome, std::function<void()> corpo)>;

// The handle of one running tape. Destroying it raises the stop flag: the thread ends at its next
// look at the flag (within a read slice or a wait), never reconnecting. The shared pieces live
// until both the handle and the thread let them go.
class FitaAoVivo {
public:
    struct Serie {
        std::mutex trava;
        Renko renko;
        bool inutil = false;  // a step failed midway: the series is no longer trusted
    };
    struct Situacao {
        std::mutex trava;
        SituacaoFita dados;
    };

    FitaAoVivo(std::shared_ptr<Serie> serie, std::shared_ptr<Situacao> situacao, std::shared_ptr<std::atomic<bool>> parar);
    ~FitaAoVivo();
    FitaAoVivo(FitaAoVivo&&) noexcept = default;
    FitaAoVivo& operator=(FitaAoVivo&& o) noexcept;
    FitaAoVivo(const FitaAoVivo&) = delete;
    FitaAoVivo& operator=(const FitaAoVivo&) = delete;

    // Each read takes the one lock for the length of a copy; an unusable piece gives the empty answer.
    SituacaoFita situacao() const;
    std::size_t quantos_tijolos() const;
    std::vector<Tijolo> copiar_tijolos() const;
    std::optional<Tijolo> tijolo_em_formacao() const;

private:
    std::shared_ptr<Serie> serie_;
    std::shared_ptr<Situacao> situacao_;
    std::shared_ptr<std::atomic<bool>> parar_;
};

// Starts the tape over `renko` (taken over: normally the finished build). Nothing when the
// thread could not be started; the caller stops the program then.
std::optional<FitaAoVivo> iniciar(Renko renko, bool perp, const OpcoesFita& opcoes, const LancadorDeThread& lancar);

// The stream's address under the base: ".../market/ws/btcusdt@aggTrade" (perpetual) or
// ".../ws/btcusdt@aggTrade" (spot).
std::string endereco_do_fluxo(std::string_view base, bool perp);

// One stream message → the trade's price and time; nothing for anything that is not a trade
// (of BTCUSDT when it names its symbol in "s") whose "p" is one number (`ler_preco`) that is finite and above zero. Whether the price is
// plausible is the feeder's question (`alimentar`).
std::optional<std::pair<double, json::DataHora>> ler_mensagem(std::string_view texto);

// The brick still open: from the edge to the last price, with the wick seen since the last brick.
std::optional<Tijolo> tijolo_em_formacao(const Renko& renko);

// The thread's body: connects, feeds, waits and reconnects until the stop flag is seen.
void rodar_ao_vivo(bool perp, const OpcoesFita& opcoes, std::shared_ptr<FitaAoVivo::Serie> serie,
                   std::shared_ptr<FitaAoVivo::Situacao> situacao, std::shared_ptr<std::atomic<bool>> parar);

}  // namespace qor::data::fita
