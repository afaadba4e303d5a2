#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace qor::data {

// Values of `valores` whose strike (read side by side in `strikes`) lies within 1e-9 of
// `strike`, in position order; positions beyond the shorter list are ignored.
std::vector<double> valores_no_strike(const std::vector<double>& valores, const std::vector<double>& strikes,
                                      double strike);

// The positive implied volatilities of the rows whose strike equals `strike` exactly
// (a NaN strike never matches), in list order. A row is anything with `strike` and `iv`.
template <typename Linha>
std::vector<double> valores_do_vencimento(const std::vector<std::reference_wrapper<const Linha>>& linhas,
                                          double strike) {
    std::vector<double> ivs;
    for (const Linha& l : linhas) {
        if (!(l.iv > 0.0)) continue;
        if (l.strike == strike) ivs.push_back(l.iv);
    }
    return ivs;
}

}  // namespace qor::data
