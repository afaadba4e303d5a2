#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "candle.hpp"
#include "erro_dados.hpp"

namespace qor::data {

namespace candles {
// One row of a candle cache file: `t` is `hora` in seconds since 1970-01-01 00:00 of the
// market clock.
struct Linha {
    std::int64_t t = 0;
    double a = 0.0, h = 0.0, l = 0.0, f = 0.0;
    std::int64_t q = 0;
};
}  // namespace candles

// Whether a symbol may become part of a file name: 1 to 20 ASCII letters and digits, with
// a leading "^" allowed for an index ("^BVSP"). Anything else could leave the cache folder
// or name a file we do not own.
bool simbolo_de_cache_valido(std::string_view simbolo);

// "<pasta>/candles-<simbolo>-<minutos>m-v2.json"; a symbol that is not a plain exchange
// symbol is refused (`ErroDados::Mensagem`) and never becomes a path.
std::expected<std::filesystem::path, ErroDados> caminho_cache_candles(const std::filesystem::path& pasta,
                                                                        std::string_view simbolo,
                                                                        std::uint32_t minutos);

// Every bar of the file; empty when the file is missing, is not a list of rows or holds a
// malformed row. A row whose price is null (a value that was not finite) is left out and
// the others are kept.
MapaCandles ler_cache_candles(const std::filesystem::path& caminho);

// The compact JSON text of the map, in map order.
std::string texto_cache_candles(const MapaCandles& mapa);

// Writes the map over the file through a temporary file of its own; failures are silent
// and leave the previous file whole.
void gravar_cache_candles(const std::filesystem::path& caminho, const MapaCandles& mapa);

// The temporary file of a candle cache write: the extension replaced by
// "<pid>-<numero>.parcial" (candles-PETR4-15m-v2.4120-0.parcial).
std::filesystem::path caminho_parcial_candles(const std::filesystem::path& destino, long pid,
                                              std::uint64_t numero);

}  // namespace qor::data
