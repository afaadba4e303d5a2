#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::app::pontas {

// Why a trade of the tips setup ended. `Mao` is a close by hand or at switch-off.
enum class Motivo { Alvo, Stop, Tempo, Mao };

// "alvo", "stop", "tempo", "à mão".
const char* texto_do_motivo(Motivo m);

// "alvo: 3" for each reason with a count, in pair order.
std::vector<std::string> resumo_por_motivo(const std::vector<std::pair<Motivo, std::uint64_t>>& contagens);

}  // namespace qor::app::pontas
