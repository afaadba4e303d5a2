#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "b3/candidatos/operacao.hpp"
#include "candle.hpp"

namespace qor::app {

// Small list builders of the screens and the follow-up. Each keeps its input's order.

// The symbol of each leg.
std::vector<std::string> nomes_das_linhas(const std::vector<simulador::Perna>& pernas);

// The candles a plan made at `instante` can be judged on: all of them when the plan is
// from a day before the session's, else those that open at or after the instant.
std::vector<data::Candle> candles_desde(const std::vector<data::Candle>& candles,
                                        std::chrono::local_time<std::chrono::nanoseconds> instante,
                                        std::chrono::year_month_day dia_pregao);

}  // namespace qor::app
