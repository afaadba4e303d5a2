#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "json/valor.hpp"

namespace qor::data::grafico {

// Pieces of a chart-service reply shared by the intraday and the daily readers.

// The value at "/chart/result/0"; null when any step is missing.
const json::Valor* resultado(const json::Valor& raiz);
// The value at "/indicators/<nome>/0" inside a result; null when any step is missing.
const json::Valor* indicador(const json::Valor& resultado, std::string_view nome);
// The array under a key of an object; null when the key is missing or holds no array.
const json::Valor::Lista* lista(const json::Valor& objeto, std::string_view chave);

// Entry i of an array when it is a JSON number (a shorter array, null or another kind: none).
std::optional<double> numero_em(const json::Valor::Lista& lista, std::size_t i);
// Entry i when it is an integer written without fraction or exponent that fits 64 signed bits.
std::optional<std::int64_t> inteiro_em(const json::Valor::Lista& lista, std::size_t i);

// A Unix time on the fixed UTC−3 market clock (Unix time − 10 800 s); none when that falls
// outside the calendar's years −32767 … 32767.
std::optional<std::chrono::local_seconds> hora_de_mercado(std::int64_t unix);

}  // namespace qor::data::grafico
