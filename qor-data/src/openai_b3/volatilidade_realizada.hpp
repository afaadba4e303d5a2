#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "yahoo/barra_diaria.hpp"

namespace qor::data {

// ln(later / earlier) for each consecutive pair of closes, one fewer than the closes.
std::vector<double> retornos_log_diarios(const std::vector<double>& fechamentos);

// Annualised volatility (√252) of the last n daily returns; absent for n < 2, fewer than
// n + 1 bars, or a result that is not finite (a close of 0 or below among them).
std::optional<double> volatilidade_realizada(const std::vector<BarraDiaria>& barras, std::size_t n);

}  // namespace qor::data
