#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "erro_dados.hpp"
#include "yahoo/barra_diaria.hpp"
#include "yahoo/cliente.hpp"

namespace qor::data {

// The source name of every format error of the daily chart.
inline constexpr const char* kFonteDiarioYahoo = "diário do Yahoo";

// The adjusted daily bars of `anos` years of a symbol. The last raw reply of each symbol
// is kept in `pasta_diario` ("<simbolo>.json") and answers without a request while it is
// younger than `idade_maxima` (any age when absent) and reaches `data_minima`. When the
// request fails, a readable kept reply answers whatever its age. Each fetch is followed
// by a 300 ms pause, which spaces out the requests of a job that asks for several assets.
std::expected<std::vector<BarraDiaria>, ErroDados> buscar_diario_yahoo(
    std::string_view simbolo, std::uint32_t anos, const std::filesystem::path& pasta_diario,
    const ClienteYahoo& cliente, std::chrono::year_month_day data_minima,
    std::optional<std::chrono::nanoseconds> idade_maxima);

// The bars of a daily chart reply, oldest first; positions without every price, with a
// close or adjusted close not above zero or with an unusable timestamp are left out, and
// of consecutive points of one date only the first is kept.
std::expected<std::vector<BarraDiaria>, ErroDados> ler_resposta_diaria(std::string_view corpo);

}  // namespace qor::data
