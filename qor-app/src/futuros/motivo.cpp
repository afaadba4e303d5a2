/*
 * Turns pairs of reason and count into short texts, skipping zero counts: (Alvo, 3), (Stop, 0)
 * gives only "3 alvo".
 */
#include "futuros/motivo.hpp"

#include <fmt/format.h>

namespace qor::app::futuros {

std::vector<std::string> resumo_por_motivo_futuros(const std::vector<std::pair<Motivo, std::uint64_t>>& contagens) {
    std::vector<std::string> v;
    for (const auto& [m, n] : contagens) {
        if (n != 0) v.push_back(fmt::format("{} {}", n, texto_do_motivo(m)));
    }
    return v;
}

}  // namespace qor::app::futuros
