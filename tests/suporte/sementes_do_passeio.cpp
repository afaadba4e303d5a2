/*
 * Turns two environment variables into the seeds and step count of a randomized walk; text that
 * does not start with a number makes the conversions throw.
 */
#include "sementes_do_passeio.hpp"

#include <cstdlib>
#include <random>
#include <string>

namespace qor::teste {

std::optional<std::vector<std::uint64_t>> sementes_pedidas() {
    const char* s = std::getenv("QOR_PASSEIO_SEMENTES");
    if (!s || !*s) return std::nullopt;
    const std::string texto = s;
    std::vector<std::uint64_t> sementes;
    // The comma decides the meaning: "3" asks for three random seeds, "3," for the single seed 3.
    if (texto.find(',') == std::string::npos) {
        std::random_device fonte;
        for (unsigned long n = std::stoul(texto); n > 0; --n) {
            // Each draw gives 32 bits, so two make one seed.
            sementes.push_back((std::uint64_t(fonte()) << 32) | fonte());
        }
        return sementes;
    }
    for (std::size_t inicio = 0; inicio < texto.size();) {
        const auto fim = texto.find(',', inicio);
        const std::string peca = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        // Empty pieces are skipped: "5,,7," gives 5 and 7.
        if (!peca.empty()) sementes.push_back(std::stoull(peca));
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    return sementes;
}

std::optional<std::size_t> passos_pedidos() {
    const char* p = std::getenv("QOR_PASSEIO_PASSOS");
    if (!p || !*p) return std::nullopt;
    return std::size_t(std::stoull(p));
}

}  // namespace qor::teste
