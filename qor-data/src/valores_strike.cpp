/*
 * Filters one list by the strike at the same position in the other, in a single pass; a NaN strike
 * fails the comparison and selects nothing.
 */
#include "valores_strike.hpp"

#include <algorithm>

namespace qor::data {

std::vector<double> valores_no_strike(const std::vector<double>& valores, const std::vector<double>& strikes,
                                      double strike) {
    std::vector<double> saida;
    const size_t n = std::min(valores.size(), strikes.size());
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(strikes[i] - strike) < 1e-9) saida.push_back(valores[i]);
    return saida;
}

}  // namespace qor::data
