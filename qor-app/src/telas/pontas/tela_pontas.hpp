// The Pontas tab of the Binance market: the tips setup on the BTCUSDT perpetual, its simulation and
// real-mode instances. The screen edits the parameters in place and returns everything else it was
// asked as one action record per instance; the shell applies them after drawing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binance_futuros/conta.hpp"
#include "binance_ordens/ambiente.hpp"
#include "candle.hpp"
#include "pontas/acoes.hpp"
#include "pontas/carteira.hpp"

namespace qor::app::pontas {

// The candle view of one instance, built by the shell every frame from the candle pair it keeps.
struct VistaDeCandles {
    std::optional<data::Candle> fechado;      // the last closed candle
    std::optional<data::Candle> em_formacao;  // its close is the price now
    DataHora agora{};                         // UTC−3
    bool fluxo_ligado = false;                // the candle flow of these minutes is being followed
};

// A pause of the signed requests that the exchange asked for (HTTP 429, or 418 when it banned
// the address), still in force for `segundos`.
struct PausaDaConta {
    int status = 0;
    std::int64_t segundos = 0;
};

// The account view the shell builds from its last futures-account reading (only the real instance reads it).
struct VistaDaConta {
    std::vector<data::OrdemAberta> ordens;  // ours, as the reading listed them
    std::optional<data::SaldoFuturos> saldo;
    std::optional<data::PosicaoFuturos> posicao;
    // When the reading behind `ordens` and `posicao` was taken (UTC−3); none before the first one,
    // when the tab has no position or order of the account to show.
    std::optional<DataHora> lida_em;
    std::uint32_t peso = 0;  // request weight used in the current minute
    std::optional<PausaDaConta> pausa;  // the exchange's 429/418 pause of the signed requests, while in force
    bool perguntando = false;
    data::Ambiente ambiente = data::Ambiente::Papel;
    // Orders of the instance left in the environment the settings moved away from, and what is
    // done about them.
    std::optional<std::string> outro_ambiente;
    // What the switched-on instance is waiting for before it can send anything, and why
    // ("sem os limites da Binance: tento de novo em 10 s", "sem candles: …").
    std::vector<std::string> esperando;
};

// The tab: heading, view selector ("Simulador", "Real", "Os dois") and the instances shown. An
// instance not shown returns an empty record. Simulation first.
std::array<AcoesDaTela, 2> painel_de_ajuda(Carteira& simulado, Carteira& real, std::uint8_t& vista,
                                           const VistaDeCandles& candles_simulado, const VistaDeCandles& candles_real,
                                           const VistaDaConta& conta);

// One instance's screen, under the id scope "simulador" or "real".
AcoesDaTela tela(Carteira& carteira, const VistaDeCandles& candles, const VistaDaConta& conta);

}  // namespace qor::app::pontas
