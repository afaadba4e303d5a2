// What the two perpetual setups share when they book a trade: whole minutes between two moments, the size
// a trade may take for its risk and leverage, and the funding paid or received while it is held.
#pragma once

#include <chrono>
#include <cstdint>

#include "binance_futuros/ordens.hpp"
#include "json/data_hora.hpp"

namespace qor::app::setups {

using data::Lado;
using DataHora = data::json::DataHora;

// The minimum lot of the perpetual, which is also its lot step, in BTC.
inline constexpr double kLoteMinimo = 0.001;

// Whole minutes from `de` to `ate`: the signed seconds truncated toward zero, then divided by 60
// truncating toward zero (so -119 s is -1 minute).
std::int64_t minutos_inteiros(DataHora de, DataHora ate);

// The quantity whose stop loses `risco_pct` % of `capital`, capped by `capital` × `alavancagem_maxima` /
// `entrada`, cut down to a whole multiple of the minimum lot. 0 when `entrada` is not above zero or
// equals `stop`. Below the minimum lot the result is 0.
double quantidade_pelo_risco(double capital, double risco_pct, double alavancagem_maxima, double entrada, double stop);

// Funding over the time held: quantity × entry × `funding_pct` / 100 × hours / 8, paid by a long (positive)
// and received by a short (negative); the hours come from whole minutes and a negative span counts as none.
double funding(Lado lado, double quantidade, double preco_entrada, double funding_pct, std::int64_t minutos);

// "comprado" / "vendido".
const char* texto_do_lado(Lado lado);

}  // namespace qor::app::setups
