/*
 * Turns the last n + 1 closes of a bar list into n log returns and their sample deviation, scaled
 * to a year.
 */
#include "openai_b3/volatilidade_realizada.hpp"

#include <cmath>

namespace qor::data {

std::vector<double> retornos_log_diarios(const std::vector<double>& fechamentos) {
    std::vector<double> r;
    for (std::size_t i = 1; i < fechamentos.size(); ++i) r.push_back(std::log(fechamentos[i] / fechamentos[i - 1]));
    return r;
}

std::optional<double> volatilidade_realizada(const std::vector<BarraDiaria>& barras, std::size_t n) {
    // The sum of squares is divided by n − 1, so a single return would divide by zero.
    if (n < 2 || barras.size() < n + 1) return std::nullopt;
    std::vector<double> fechamentos;
    // With 30 bars and n = 21 the window starts at index 8 and holds 22 closes.
    for (std::size_t i = barras.size() - (n + 1); i < barras.size(); ++i) fechamentos.push_back(barras[i].fechamento);
    const auto r = retornos_log_diarios(fechamentos);
    double media = 0.0;
    for (double x : r) media += x;
    media /= static_cast<double>(n);
    double soma = 0.0;
    for (double x : r) soma += (x - media) * (x - media);
    const double v = std::sqrt(soma / static_cast<double>(n - 1)) * 15.874507866387544;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace qor::data
