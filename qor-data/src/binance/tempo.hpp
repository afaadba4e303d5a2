#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "erro_dados.hpp"
#include "json/data_hora.hpp"
#include "json/valor.hpp"
#include "mapa.hpp"

namespace qor::data {

// The fixed UTC−3 clock of the markets (no daylight saving): `agora` read as UTC, less
// three hours, as a date-time without zone.
core::DataHora agora_brasilia(std::chrono::system_clock::time_point agora = std::chrono::system_clock::now());

// A reading of the system clock as a UTC date-time without zone, to the nanosecond.
core::DataHora em_utc(std::chrono::system_clock::time_point t);

// A UTC moment (Unix milliseconds) moved to the UTC−3 clock; none when it does not fall in
// the years above (an exchange's time out there is no date the system can hold, and never
// wraps into one). And back.
std::optional<core::DataHora> brasilia_de_ms(std::int64_t ms_utc);
std::int64_t brasilia_em_ms(core::DataHora hora);

// "1m", "5m", "30m"; other minutes have no candle at the exchange.
std::expected<std::string_view, ErroDados> nome_do_intervalo(std::uint32_t minutos);

// A finite decimal number written in the whole text ("104250.5"); nothing otherwise.
std::optional<double> numero_de_texto(std::string_view texto);

// A JSON text holding a finite decimal number; nothing for any other value.
std::optional<double> numero_em_texto(const json::Valor& valor);
std::optional<double> numero_em_texto(const json::Valor* valor);

// A number taken to the nearest whole one, halves away from zero, saturating at the ends
// of the signed 64-bit range (NaN gives 0).
std::int64_t arredondar_saturado(double x);

}  // namespace qor::data
