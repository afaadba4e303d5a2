// A synthetic B3 session of any size, priced from a volatility smile, for the tests and benchmarks that
// need whole markets (the ranking, the day's candidate list).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "b3/pregao.hpp"

namespace qor::teste {

struct AtivoSintetico {
    std::string raiz;    // "PETR"
    std::string ticker;  // "PETR4"
    double spot = 10.0;
    double volume = 1e7;    // traded value of the cash quote
    int strikes = 20;       // per expiry, a call and a put on each, from 0.8 × spot in steps of 2 %
    double oi_base = 100.0; // each series' open interest is this plus a spread of up to 499
    std::uint32_t negocios = 50;  // trades of each series
    double oi_fora = 0.0;         // added to the puts below the spot and the calls above it, parting the walls
};

// `n` assets with three-letter roots and growing spots, the shape of a whole B3 session.
std::vector<AtivoSintetico> ativos_sinteticos(int n, double oi_base = 100.0);

// The session of `dia` (rate 0.1): each asset's series on every expiry, priced by Black–Scholes from a
// smile, so every map solves every volatility.
data::Pregao sessao_sintetica(std::chrono::year_month_day dia, const std::vector<AtivoSintetico>& ativos,
                              const std::vector<std::chrono::year_month_day>& vencimentos);

}  // namespace qor::teste
