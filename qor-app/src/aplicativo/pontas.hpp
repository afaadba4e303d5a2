// The tips setup's share of the application state: its two instances (simulation and real
// mode), the last candle pair the window holds for each, and the tab's view selector.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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
    // Why the real instance's candle flow gave no closed candle on its last reply; none while it does.
    std::optional<std::string> sem_candles_real;
};

// What the switched-on real instance waits for, as the tab says it: the symbol's limits (with
// the seconds left before they are asked again) and the candles (with the flow's reason).
std::vector<std::string> o_que_o_real_espera(std::optional<std::chrono::seconds> limites_de_novo_em,
                                             const std::optional<std::string>& sem_candles);

// What the tab says of the real instance's orders left in the environment the settings moved
// away from: read and cancelled there with the keys that environment took, or, with no such keys
// (after a restart), that the settings' keys are another account's and the right ones are asked
// for. None while everything of the instance is in the settings' environment.
std::optional<std::string> aviso_de_outro_ambiente(const pontas::Carteira& real, data::Ambiente dos_ajustes,
                                                   bool tem_as_chaves);
std::string recado_de_chaves_de_outro_ambiente(const pontas::Carteira& real, data::Ambiente onde,
                                               data::Ambiente dos_ajustes);

// The candle intervals the 1-second pulse must read: the simulation's when it is on, then the
// real instance's when it is on and differs. Empty: no subscription.
std::vector<std::uint32_t> intervalos_do_fluxo(const pontas::Carteira& simulado, const pontas::Carteira& real);

}  // namespace qor::app
