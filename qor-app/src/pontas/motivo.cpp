/*
 * Puts the reason a trade ended into the user's words, and builds the per-reason count lines from
 * those same words.
 */
#include "pontas/motivo.hpp"

#include <fmt/format.h>

namespace qor::app::pontas {

const char* texto_do_motivo(Motivo m) {
    switch (m) {
        case Motivo::Alvo: return "alvo";
        case Motivo::Stop: return "stop";
        case Motivo::Tempo: return "tempo";
        case Motivo::Mao: return "à mão";
    }
    // Only a value outside the four reasons gets here; empty text, not null, keeps the formatting
    // below valid.
    return "";
}

std::vector<std::string> resumo_por_motivo(const std::vector<std::pair<Motivo, std::uint64_t>>& contagens) {
    std::vector<std::string> v;
    for (const auto& [m, n] : contagens) {
        // Repeated reasons are not summed: {Stop, 2}, {Alvo, 0}, {Stop, 1} gives "stop: 2", "stop:
        // 1".
        if (n != 0) v.push_back(fmt::format("{}: {}", texto_do_motivo(m), n));
    }
    return v;
}

}  // namespace qor::app::pontas
