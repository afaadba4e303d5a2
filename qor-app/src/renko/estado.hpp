// The renko screen's state, kept in the application for the whole run and never saved: the build
// listened to, what the screen is doing, the bricks shown and the settings of the next build.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fita/acervo.hpp"
#include "fita/ao_vivo.hpp"
#include "renko/montagem.hpp"

namespace qor::app::renko {

// What the screen is doing. Replacing it releases what it held: an `AoVivo` tape stops.
struct SituacaoMontagem {
    struct NaoMontada {};
    struct Montando {
        std::uint64_t tijolos = 0;
        std::optional<std::chrono::year_month_day> dia;  // the last day read
    };
    struct AoVivo {
        data::fita::FitaAoVivo fita;
    };
    struct Falhou {
        std::string texto;
    };
    std::variant<NaoMontada, Montando, AoVivo, Falhou> valor;
};

// Where builds and tapes reach the world; tests replace each piece.
struct AmbienteDoRenko {
    std::string acervo = data::fita::kAcervoBinance;  // the archive's base address
    data::fita::OpcoesFita fita;                      // the live stream
    FonteDeCandles candles;                           // one-minute candles for the patch
    std::function<std::chrono::system_clock::time_point()> relogio = [] { return std::chrono::system_clock::now(); };
    // Starts named, detached threads (the build's and the tape's).
    data::fita::LancadorDeThread lancar;
};


struct EstadoRenko {
    std::optional<Canal<MensagemMontagem>::Receptor> receptor;
    SituacaoMontagem situacao;
    std::shared_ptr<const std::vector<data::Tijolo>> tijolos = std::make_shared<const std::vector<data::Tijolo>>();
    double passo = 60.0;
    std::size_t mostrados = 0;
    std::uint64_t descartados = 0;  // implausible prices the last finished build dropped
    std::uint32_t reversao = 2;
    std::uint32_t dias = 5;
    bool iniciado = false;
    AmbienteDoRenko ambiente;
};

// Starts a build with the state's height, reversal and days over the UTC days up to yesterday:
// marks the first build done, listens to a new queue, shows `Montando` with nothing yet (a live
// tape stops) and starts the thread "renko-montagem".
void iniciar_montagem(EstadoRenko& estado, const std::filesystem::path& pasta);

// One message of the build: progress, the cached bricks, the finished series (handed to a new
// live tape) or the failure.
void aplicar_mensagem(EstadoRenko& estado, MensagemMontagem mensagem);

// Takes every waiting message without blocking, in arrival order.
void drenar_mensagens(EstadoRenko& estado);

// On the live tape, copies its bricks when their count changed.
void acompanhar_fita(EstadoRenko& estado);

// "Parar": no automatic build any more, no series, the tape stopped, nothing listened to.
void parar(EstadoRenko& estado);

}  // namespace qor::app::renko
