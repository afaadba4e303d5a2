#pragma once

#include <cstddef>
#include <string>

namespace qor::core {

// Brazilian number text: "." between thousands, "," before the decimals, "—" when not finite.
// `casas` may not exceed 65 535.
std::string formatar_numero(double x, std::size_t casas);

// `formatar_numero` with at most `casas` decimals, its trailing zeros dropped down to `casas_minimas`
// ("13,3" and "15" for a duration, "0,25" and "0,125" for a percentage); a value that rounds to zero is
// written without a sign.
std::string formatar_numero_enxuto(double x, std::size_t casas_minimas, std::size_t casas);

// A signed amount or change: "+11,37", "-1.234,50"; a value that rounds to zero has no sign ("0,00"), so a
// change is never written "-0,00".
std::string formatar_com_sinal(double x, std::size_t casas);

// Compact money text in reais: "R$ 1,23 mi", "R$ 4,5 mil", "R$ -3,20 bi".
std::string formatar_reais(double x);

}  // namespace qor::core
