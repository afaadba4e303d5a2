#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace qor::data {

// One intraday price bar. `hora` is its opening instant on the market clock, a fixed
// UTC−3 (Unix time − 10 800 s), for B3 and Binance bars alike.
struct Candle {
    double abertura = 0.0;
    double maxima = 0.0;
    double minima = 0.0;
    double fechamento = 0.0;
    double volume_financeiro = 0.0;  // quote-currency volume (crypto sources); 0 for B3 and cached bars
    std::int64_t volume = 0;
    std::int64_t negocios = 0;  // trade count (crypto sources); 0 for B3 and cached bars
    std::chrono::local_seconds hora{};
    // The base-asset volume with its fraction (a minute of Bitcoin often trades less than one
    // coin); `volume` keeps it rounded, as the cache files do. 0 for B3 and cached bars.
    double volume_base = 0.0;

    bool operator==(const Candle&) const = default;
};

// Bars grouped by the date of their `hora`, dates ascending.
using MapaCandles = std::map<std::chrono::year_month_day, std::vector<Candle>>;

}  // namespace qor::data
