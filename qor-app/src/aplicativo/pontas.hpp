// The tips setup's share of the application state: its two instances (simulation and real
// mode), the last candle pair the window holds for each, and the tab's view selector.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pontas/acoes.hpp"
#include "pontas/carteira.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

struct EstadoDasPontas {
    pontas::Carteira simulado;  // "pontas-btc.json"
    pontas::Carteira real;      // "pontas-btc-real.json"
    std::optional<UltimosCandles> candles_simulado;
    std::optional<UltimosCandles> candles_real;
    std::uint8_t vista = 0;  // 0 "Simulador", 1 "Real", 2 "Os dois"; never saved
};

// The candle intervals the 1-second pulse must read: the simulation's when it is on, then the
// real instance's when it is on and differs. Empty: no subscription.
std::vector<std::uint32_t> intervalos_do_fluxo(const pontas::Carteira& simulado, const pontas::Carteira& real);

}  // namespace qor::app
