/*
 * Filters spans with one linear pass each, keeping the input order and returning an empty vector
 * when nothing matches.
 */
#include "telas/coletores.hpp"

#include "fmt.hpp"

namespace qor::app::telas {

std::vector<double> strikes_do_vencimento(std::span<const data::SerieCripto> series, std::chrono::year_month_day dia) {
    std::vector<double> r;
    for (const data::SerieCripto& s : series) {
        if (s.vencimento == dia) {
            r.push_back(s.strike);
        }
    }
    return r;
}

// The result points into the given span, so it is valid only while that storage stays in place.
std::vector<const simulador::Operacao*> operacoes_da_lista(std::span<const simulador::Operacao> operacoes,
                                                          std::chrono::year_month_day dia) {
    std::vector<const simulador::Operacao*> r;
    for (const simulador::Operacao& o : operacoes) {
        if (o.data == dia) {
            r.push_back(&o);
        }
    }
    return r;
}

std::vector<std::string> rotulos_fora_da_faixa(std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                               double lo, double hi, bool ligado) {
    std::vector<std::string> r;
    if (!ligado) {
        return r;
    }
    for (const auto& [nome, valor] : niveis) {
        // Levels without a value are skipped, and the limits count as inside: with lo = 10, a
        // level at 10 is not listed but 9.99 is.
        if (valor && (*valor < lo || *valor > hi)) {
            r.push_back(nome + " " + core::formatar_numero(*valor, 2));
        }
    }
    return r;
}

}  // namespace qor::app::telas
