// Small list collectors and filters only the screens use (the ones the worker and the analyses
// share with them are in qor-data's coletores.hpp): each keeps the items its rule selects, in
// order, or takes one value out of each. They never fail; nothing selected gives an empty list.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "b3/candidatos/operacao.hpp"
#include "binance/registros.hpp"

namespace qor::app::telas {

// The strikes of the series of one expiry, in chain order, duplicates kept.
std::vector<double> strikes_do_vencimento(std::span<const data::SerieCripto> series, std::chrono::year_month_day dia);

// The stored operations of a day list, in stored order.
std::vector<const simulador::Operacao*> operacoes_da_lista(std::span<const simulador::Operacao> operacoes,
                                                          std::chrono::year_month_day dia);

// The texts of the named levels lying outside [lo, hi] ("nome 12,34"), none while `ligado` is off.
std::vector<std::string> rotulos_fora_da_faixa(std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                               double lo, double hi, bool ligado);

}  // namespace qor::app::telas
