#pragma once

// The scoreboard of one tips instance, recomputed every frame from its trades.

#include <array>
#include <cstdint>
#include <utility>

#include "pontas/carteira.hpp"

namespace qor::app::pontas {

struct EstatisticasPontas {
    std::array<std::pair<Motivo, std::uint64_t>, 4> por_motivo{
        {{Motivo::Alvo, 0}, {Motivo::Stop, 0}, {Motivo::Tempo, 0}, {Motivo::Mao, 0}}};
    std::uint64_t fechadas = 0;
    std::uint64_t ganhadoras = 0;  // a result of exactly 0 counts as a win
    double resultado_liquido = 0.0;
    double sobre_capital = 0.0;    // % of the setup's capital; 0 when the capital is not above 0
    double fator_de_lucro = 0.0;   // +inf with gains and no losses
    double expectativa = 0.0;
    double rebaixamento = 0.0;     // largest fall of the running result from its peak (which starts at 0)
    double duracao_media = 0.0;    // minutes, with fraction
};

// Over the closed trades, in list order.
EstatisticasPontas calcular_estatisticas(const Carteira& carteira);

// The hit rate at which target and stop exits balance with the setup's costs (funding left out):
// L / (G + L) × 100 with L = stop + maker + taker + slippage and G = target − 2 × maker; 100 when G + L ≤ 0.
double acerto_para_empatar(const Setup& setup);

// Bought and sold trades over all of them, the open one included.
std::pair<std::uint64_t, std::uint64_t> por_lado(const Carteira& carteira);

}  // namespace qor::app::pontas
