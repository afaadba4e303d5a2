#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "candle.hpp"

namespace qor::data {

// How the price has been moving, from one list of intraday bars of any interval.
struct EstatisticasCandles {
    std::optional<double> vol_24h;  // realised volatility per year, fraction
    std::optional<double> vol_7d;
    std::optional<double> vol_30d;
    std::optional<double> variacao_24h;  // change of the close, fraction
    std::optional<double> variacao_7d;
    std::optional<double> posicao_7d;       // last close inside the 7-day range, 0 … 1
    std::optional<double> maior_barra_24h;  // largest (high − low) / open of one bar
    std::uint64_t candles = 0;
    std::uint32_t intervalo = 0;

    bool operator==(const EstatisticasCandles&) const = default;
};

// Log returns of consecutive closes; a pair with a close not above zero is skipped.
std::vector<double> retornos_log(const std::vector<Candle>& candles);

// Absent for fewer than 21 bars or a zero interval.
std::optional<EstatisticasCandles> estatisticas_candles(const std::vector<Candle>& candles, std::uint32_t minutos);

}  // namespace qor::data
