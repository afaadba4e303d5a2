#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "renko/serie.hpp"

namespace qor::data {

// A renko cache file: the series and the first and last day of the trade archives it was
// built from.
struct Guardado {
    std::chrono::year_month_day de;
    std::chrono::year_month_day ate;
    Renko renko;

    bool operator==(const Guardado&) const = default;
};

// "<pasta>/renko-<mercado>-<16 hex digits of passo's bits>-r<reversao>.json".
std::filesystem::path caminho_cache_renko(const std::filesystem::path& pasta, std::string_view mercado, double passo,
                                          std::uint32_t reversao);

// Whether a series read from a file is one the construction step makes from plausible prices: a
// positive height, `borda`, `ultimo` and `hora` absent together or present with a plausible
// `ultimo` short of the next brick on either side, bricks exactly one height tall that follow on
// from each other (turns included) up to `borda`, and fewer than the most a series holds. A file
// damaged in any of these (an edge of 1e300) would make millions of bricks from the next price.
bool serie_coerente(const Renko& r);

// The stored series when the file reads whole, holds exactly this `passo` (a NaN never
// matches) and `reversao`, and its series is `serie_coerente`; none otherwise, and the
// build then starts again from the archives.
std::optional<Guardado> ler_cache_renko(const std::filesystem::path& caminho, double passo, std::uint32_t reversao);

// Writes { de, ate, renko } compactly over the file through "<name>.parcial"; failures
// are silent. Two writes of the same file must not overlap.
void gravar_cache_renko(const std::filesystem::path& caminho, const Renko& renko, std::chrono::year_month_day de,
                        std::chrono::year_month_day ate);

}  // namespace qor::data
