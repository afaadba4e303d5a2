/*
 * Converts between UTC instants and a zone-free UTC−3 clock, and reads the exchange's numbers and
 * intervals strictly. The clock conversions share one offset, subtracted on the way in and added
 * on the way back. Input that does not fit gives nothing or an error, not a guessed value.
 */
#include "binance/tempo.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace qor::data {

using namespace std::chrono;

namespace {
constexpr auto kFuso = seconds{10800};
}

core::DataHora em_utc(system_clock::time_point t) {
    return core::DataHora{duration_cast<nanoseconds>(t.time_since_epoch())};
}

core::DataHora agora_brasilia(system_clock::time_point agora) { return em_utc(agora) - kFuso; }

std::optional<core::DataHora> brasilia_de_ms(std::int64_t ms_utc) {
    // The bounds are local midnights written as UTC instants, hence the added offset: the first
    // accepted moment is 03:00 UTC on 1 January of the first year, and the upper bound is
    // exclusive.
    constexpr std::int64_t kDe = duration_cast<milliseconds>(
                                     (sys_days{json::kPrimeiroAnoDataHora / January / 1} + kFuso).time_since_epoch())
                                     .count();
    constexpr std::int64_t kAte = duration_cast<milliseconds>(
                                      (sys_days{(json::kUltimoAnoDataHora + years{1}) / January / 1} + kFuso).time_since_epoch())
                                      .count();
    if (ms_utc < kDe || ms_utc >= kAte) return std::nullopt;
    return core::DataHora{milliseconds{ms_utc}} - kFuso;
}

std::int64_t brasilia_em_ms(core::DataHora hora) {
    // floor: the sub-millisecond remainder is dropped also before 1970.
    return floor<milliseconds>((hora + kFuso).time_since_epoch()).count();
}

std::expected<std::string_view, ErroDados> nome_do_intervalo(std::uint32_t minutos) {
    switch (minutos) {
        case 1: return "1m";
        case 5: return "5m";
        case 30: return "30m";
        default:
            return std::unexpected(ErroDados::formato("Binance", fmt::format("tempo gráfico de {} min sem candle", minutos)));
    }
}

std::optional<double> numero_de_texto(std::string_view t) {
    double v = 0.0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12abc". It also accepts "inf" and "nan", which isfinite then refuses.
    if (t.empty() || ec != std::errc{} || fim != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> numero_em_texto(const json::Valor& valor) {
    const auto* t = valor.como_texto();
    return t ? numero_de_texto(*t) : std::nullopt;
}

std::optional<double> numero_em_texto(const json::Valor* valor) {
    return valor ? numero_em_texto(*valor) : std::nullopt;
}

std::int64_t arredondar_saturado(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);  // halves away from zero
    // Casting a double outside the 64-bit range is undefined, so both ends are settled before the
    // cast. The literal is 2^63, one above the largest value, hence >= and not >.
    if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace qor::data
