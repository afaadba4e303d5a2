#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "candle.hpp"
#include "erro_dados.hpp"
#include "json/valor.hpp"
#include "yahoo/cliente.hpp"

namespace qor::data {

// One 5-minute bar of the 60-day window.
struct BarraJanela {
    double abertura = 0.0;
    double fechamento = 0.0;
    std::uint32_t minuto = 0;  // minute of the day on the UTC−3 market clock, 0 … 1439

    bool operator==(const BarraJanela&) const = default;
};

// Each day's window bars in the order of the reply, dates ascending.
using JanelaYahoo = std::map<std::chrono::year_month_day, std::vector<BarraJanela>>;

// The source name of every format error of the intraday readers.
inline constexpr const char* kFonteCandlesYahoo = "candles do Yahoo";

// The bars of a symbol at an interval, merged into its candle cache in `pasta_cache`: the
// newest cached day is asked again from its first bar, so a day cached while it was still
// trading gets completed. When the fetch fails and the cache holds bars, those come back
// and the error is dropped. An empty `pasta_cache` means no cache: nothing is read or written.
std::expected<MapaCandles, ErroDados> buscar_candles_yahoo(std::string_view simbolo, std::uint32_t minutos,
                                                           const std::filesystem::path& pasta_cache,
                                                           const ClienteYahoo& cliente);

// `buscar_candles_yahoo` that keeps the fetch's failure when the cache answered for it, so a
// chart can say that what it shows was not refreshed.
struct CandlesDoYahoo {
    MapaCandles candles;
    std::optional<ErroDados> falha;  // set when these are only the cached bars
};
std::expected<CandlesDoYahoo, ErroDados> atualizar_candles_yahoo(std::string_view simbolo, std::uint32_t minutos,
                                                                 const std::filesystem::path& pasta_cache,
                                                                 const ClienteYahoo& cliente);

// One request: from `inicio` (Unix seconds) up to a day after now when `desde_inicio`,
// otherwise the last 7 days (interval below 2 minutes) or 60 days. Off-grid points and
// bars without volume are dropped, except the newest day's points after its last bar,
// which are folded into the bar still forming.
std::expected<MapaCandles, ErroDados> baixar_candles_yahoo(std::string_view simbolo, std::uint32_t minutos,
                                                           bool desde_inicio, std::int64_t inicio,
                                                           const ClienteYahoo& cliente);

// The bars of a chart reply grouped by day, unsorted; a position without its four prices
// or with an unusable timestamp is skipped.
std::expected<MapaCandles, ErroDados> ler_resposta_intradiaria(std::string_view corpo);

// Keeps in `dia` the bars on the interval's grid (second 0, minute a multiple of the
// interval) that have volume, or any volume when `tem_volume` is false; returns the others.
std::vector<Candle> filtrar_barras(std::vector<Candle>& dia, std::uint32_t minutos, bool tem_volume);

// The last 60 days of 5-minute bars, opening and closing prices only; not cached.
std::expected<JanelaYahoo, ErroDados> buscar_janela_yahoo(std::string_view simbolo, const ClienteYahoo& cliente);

std::expected<JanelaYahoo, ErroDados> ler_resposta_janela(std::string_view corpo);

// The array under `chave` of a reply's quote object; otherwise `Formato` with the key.
std::expected<const json::Valor::Lista*, ErroDados> serie_da_cotacao(const json::Valor& cotacao,
                                                                       std::string_view chave);

// The close of each window day strictly before `data`, oldest first: the day's last bar.
std::vector<double> series_do_ativo_por_data(const JanelaYahoo& janela, std::chrono::year_month_day data);

}  // namespace qor::data
