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

// The stored series when the file reads whole and holds exactly this `passo` (a NaN
// never matches) and `reversao`; none otherwise.
std::optional<Guardado> ler_cache_renko(const std::filesystem::path& caminho, double passo, std::uint32_t reversao);

// Writes { de, ate, renko } compactly over the file through "<name>.parcial"; failures
// are silent. Two writes of the same file must not overlap.
void gravar_cache_renko(const std::filesystem::path& caminho, const Renko& renko, std::chrono::year_month_day de,
                        std::chrono::year_month_day ate);

}  // namespace qor::data
