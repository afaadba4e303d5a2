#pragma once

#include <cstddef>
#include <string>

namespace qor::core {

// Brazilian number text: "." between thousands, "," before the decimals, "—" when not finite.
// `casas` may not exceed 65 535.
std::string formatar_numero(double x, std::size_t casas);

// Compact money text in reais: "R$ 1,23 mi", "R$ 4,5 mil", "R$ -3,20 bi".
std::string formatar_reais(double x);

}  // namespace qor::core
