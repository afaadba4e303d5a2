// The exchange's daily archives of aggregated BTCUSDT trades: one ZIP per market and closed UTC
// day, downloaded once into the tape folder and replayed, trade by trade, into a renko series.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "erro_dados.hpp"
#include "json/data_hora.hpp"
#include "renko/serie.hpp"

namespace qor::data::fita {

// The exchange's public data archive.
inline constexpr const char* kAcervoBinance = "https://data.binance.vision";

// The source named in the format errors of the archives.
inline constexpr const char* kFonteFita = "fita da Binance";

// The largest archive a download takes: the busiest days of the perpetual come to a few hundred
// MiB, so this leaves room while a runaway body still stops.
inline constexpr std::size_t kLimiteDoArquivo = std::size_t{1} << 30;  // 1 GiB

// The prices of Bitcoin in USDT a trade can have, and the largest factor between one trade
// and the next: beyond them a price is a broken print (1e300, 1e-300), never a trade, and
// it would make or drag millions of bricks.
inline constexpr double kPrecoMinimo = 1.0;
inline constexpr double kPrecoMaximo = 100'000'000.0;
inline constexpr double kSaltoMaximo = 2.0;

// Within the prices above and, after a first price, no more than `kSaltoMaximo` times above
// or below `ultimo` (the last price the series took).
bool preco_plausivel(double preco, std::optional<double> ultimo);

// Every price of the tape (archives, candles, live stream) reaches the series through here:
// a plausible one is added (the bricks it made are returned), any other is counted in
// `descartados` and dropped.
std::size_t alimentar(Renko& renko, double preco, json::DataHora hora, std::uint64_t& descartados);

// A trade (archive line or live stream) goes through `alimentar` only when it is not dated
// before the last price the series took; an older one is counted in `descartados` and dropped.
// Candles are fed at their open time, which may lie before the last trade, and skip this test.
std::size_t alimentar_negocio(Renko& renko, double preco, json::DataHora hora, std::uint64_t& descartados);

// A price text of the tape: one decimal number in the usual syntax, the whole text (the
// archives' column and the stream's "p" alike). "91000,5" and "1,2,3" are no number.
std::optional<double> ler_preco(std::string_view texto);

// One trade line of an archive.
struct Negocio {
    double preco = 0.0;       // finite and above zero
    double quantidade = 0.0;  // 0 when the column does not read
    json::DataHora hora{};    // local time at a fixed UTC−3
    bool comprador_maker = false;

    bool operator==(const Negocio&) const = default;
};

// "<pasta>/fita-<spot|perp>-<YYYY-MM-DD>.zip". Touches no file.
std::filesystem::path nome_do_dia(const std::filesystem::path& pasta, bool perp, std::chrono::year_month_day dia);

// The archive's address under `base`.
std::string endereco_do_dia(std::string_view base, bool perp, std::chrono::year_month_day dia);

// The path of the day's archive, downloaded first when nothing is at that path: the body is
// written as it arrives to "<name>.parcial" (at most `kLimiteDoArquivo`), which takes the
// archive's name only once its ZIP directory reads. A day the exchange has not published yet
// (404) is `ErroDados::SemDados`. A reply that is not a readable ZIP (an error page served as
// success, a truncated body, no entry, a folder first) is refused with `ErroDados::Formato`
// and nothing is kept, so the next call fetches it again. Blocking.
std::expected<std::filesystem::path, ErroDados> baixar_dia(bool perp, std::chrono::year_month_day dia,
                                                           const std::filesystem::path& pasta,
                                                           std::string_view base = kAcervoBinance);

// Told after each day: the series' brick count and the day just done (also a day skipped
// because it is not published).
using AvisoDeProgresso = std::function<void(std::uint64_t tijolos, std::chrono::year_month_day dia)>;

// What a replay did besides the bricks.
struct LeituraDoAcervo {
    std::vector<std::chrono::year_month_day> ausentes;  // days not published (skipped), in order
    std::uint64_t descartados = 0;                      // implausible prices dropped
};

// Replays the days `primeiro` to `ultimo` (inclusive; nothing when `primeiro` is later) into
// `renko`, in file order, telling `progresso` after each day, or the first failure that is
// not an unpublished day (the days before it stay in the series). Stops early, with
// success, once the series is full. An archive on disk found damaged (not a ZIP, no entry, a
// folder first, a line no tape has, no trade at all, bad compressed data) is deleted, its day
// taken back out of the series and downloaded again once; when it is still damaged the replay
// fails and the file is gone, so the next build fetches it anew. Blocking; minutes for many days.
std::expected<LeituraDoAcervo, ErroDados> ler_dia_do_acervo(
    Renko& renko, bool perp, std::chrono::year_month_day primeiro, std::chrono::year_month_day ultimo,
    const std::filesystem::path& pasta, const AvisoDeProgresso& progresso, std::string_view base = kAcervoBinance);

// Feeds every trade line of `texto` (CSV, lines ending in "\n" or "\r\n") into `renko`; the
// in-place line reader of the archives, for tests and benchmarks. Invalid lines are skipped.
// Returns the number of lines accepted.
std::uint64_t ler_texto_da_fita(Renko& renko, std::string_view texto);

// One CSV line (without its line ending) of an archive; nothing when it is not a trade.
std::optional<Negocio> ler_linha(std::string_view linha);

// Exchange milliseconds since 1970-01-01 UTC → local time at a fixed UTC−3; nothing outside
// the dates a `json::DataHora` can hold.
std::optional<json::DataHora> hora_de_ms(std::int64_t ms);

}  // namespace qor::data::fita
