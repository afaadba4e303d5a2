// The build of a renko series of the Bitcoin perpetual: the cached series when it reaches back
// far enough, the missing archive days, the cache rewritten, the gap up to now patched with
// one-minute candles. Runs on its own thread and reports through a queue the screen polls.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "candle.hpp"
#include "erro_dados.hpp"
#include "json/data_hora.hpp"
#include "renko/serie.hpp"
#include "worker/canal.hpp"

namespace qor::app::renko {

// One message of the build's queue.
struct MensagemMontagem {
    struct Progresso {
        std::uint64_t tijolos = 0;          // bricks so far
        std::chrono::year_month_day dia{};  // the day just read (or skipped, not published)
        bool operator==(const Progresso&) const = default;
    };
    struct DoCache {
        std::vector<data::Tijolo> tijolos;  // a copy of the cached bricks, to show while the rest is read
        std::chrono::year_month_day ate{};  // last day the cache covers
        bool operator==(const DoCache&) const = default;
    };
    struct Pronta {
        data::Renko serie;              // the finished series; the last message of a build that worked
        std::uint64_t descartados = 0;  // implausible prices dropped by this build (archives and candles)
        bool operator==(const Pronta&) const = default;
    };
    struct Falhou {
        std::string texto;  // the last message of a build that failed
        bool operator==(const Falhou&) const = default;
    };
    using Valor = std::variant<Progresso, DoCache, Pronta, Falhou>;

    Valor valor;

    template <class T>
        requires std::is_constructible_v<Valor, T&&>
    MensagemMontagem(T&& v) : valor(std::forward<T>(v)) {}
    bool operator==(const MensagemMontagem&) const = default;
};

// One-minute candles of the perpetual (or spot) from a start time on, open times at UTC−3,
// ascending; the exchange's klines in the program, a fake in tests.
using FonteDeCandles = std::function<std::expected<std::vector<data::Candle>, data::ErroDados>(
    bool perp, data::json::DataHora desde)>;

// What a build reads: the tape folder (archives and renko caches), the archive's base address,
// the candle source, the height, the reversal and the days.
struct ParametrosMontagem {
    std::filesystem::path pasta;
    std::string acervo;
    FonteDeCandles candles;
    double passo = 60.0;
    std::uint32_t reversao = 2;
    std::chrono::year_month_day primeiro{};
    std::chrono::year_month_day ultimo{};
};

// The days of a build asked on the UTC date `hoje`: the `dias` closed days up to yesterday
// (0 taken as 1). First and last, inclusive.
std::pair<std::chrono::year_month_day, std::chrono::year_month_day> dias_da_montagem(std::chrono::year_month_day hoje,
                                                                                     std::uint32_t dias);

// How far the price travels, in points, on the busiest days of the perpetual when every trade
// is followed: a brick of 0.1 made 3.9 million bricks out of one such day.
inline constexpr double kPercursoDoDiaAgitado = 400'000.0;

// The smallest brick height whose series stays within `Renko::kMaximoDeTijolos` bricks over
// `dias` busy days.
double menor_passo(std::uint32_t dias);

// Why a build with this height over `dias` days is refused before anything is read (a height
// that is not a positive number, or one below `menor_passo`), or nothing.
std::optional<std::string> recusa_do_passo(double passo, std::uint32_t dias);

// The text of a series that reached `Renko::kMaximoDeTijolos` bricks.
std::string texto_serie_cheia(std::uint32_t dias);
// The failure of a build whose every asked day the exchange has not published yet.
std::string texto_nada_publicado(std::chrono::year_month_day primeiro, std::chrono::year_month_day ultimo);

// The whole build, on the calling thread; ends with `Pronta` or `Falhou` on `saida` (a send
// that finds no receiver is ignored). A cache is written only up to the last day read with no
// unpublished day before it, so a day the exchange publishes later is read by a later build.
void montar_serie(const ParametrosMontagem& p, const Canal<MensagemMontagem>::Remetente& saida);

// Feeds the one-minute candles opening at or after `desde` into the series as open, low, high,
// close (a falling candle: open, high, low, close), marked approximate; an implausible price is
// dropped and counted in `descartados`. Returns the bricks added, or the source's error with the
// series untouched.
std::expected<std::uint64_t, data::ErroDados> remendar_com_candles(data::Renko& serie, bool perp,
                                                                  data::json::DataHora desde,
                                                                  const FonteDeCandles& candles,
                                                                  std::uint64_t& descartados);

}  // namespace qor::app::renko
