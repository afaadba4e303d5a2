#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::app::futuros {

// Why an operation of the gamma-map setup ended: target, stop, wall moved, regime turned, time limit,
// closed by hand.
enum class Motivo { Alvo, Stop, ParedeMudou, RegimeVirou, Tempo, Mao };

// "alvo", "stop", "parede mudou", "regime virou", "tempo", "à mão".
constexpr const char* texto_do_motivo(Motivo m) {
    switch (m) {
        case Motivo::Alvo: return "alvo";
        case Motivo::Stop: return "stop";
        case Motivo::ParedeMudou: return "parede mudou";
        case Motivo::RegimeVirou: return "regime virou";
        case Motivo::Tempo: return "tempo";
        case Motivo::Mao: return "à mão";
    }
    return "";
}

// "3 alvo" for each reason with a count, in pair order.
std::vector<std::string> resumo_por_motivo_futuros(const std::vector<std::pair<Motivo, std::uint64_t>>& contagens);

}  // namespace qor::app::futuros
