#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "candle.hpp"
#include "mapa.hpp"
#include "openai/analise_btc.hpp"

namespace qor::app::ia {

// The market input of the Bitcoin analysis, assembled from a snapshot of the option chain.
// The crypto side gives the rows (one `LinhaCadeiaIa` per series of the snapshot, in the
// snapshot's order), the index price, the rate and the gamma map of each expiry.

// The gamma map of one expiry over the whole snapshot; none when it cannot be computed.
using MapaDoVencimento = std::function<std::optional<core::MapaGamma>(std::chrono::year_month_day)>;

// The series of each expiry sent to the model: the priced ones nearest the index, at most this many.
inline constexpr std::size_t kSeriesPorVencimento = 20;

// The mean volatility at the strike nearest the spot among the expiry's series with a
// volatility; the lower strike wins a tie.
std::optional<double> media_no_strike_mais_proximo(const std::vector<data::LinhaCadeiaIa>& series, double spot,
                                                   std::chrono::year_month_day vencimento);

// Hours from `agora` to 08:00 UTC of the expiry, in whole minutes (negative once past).
double horas_ate_o_vencimento(std::chrono::year_month_day vencimento, std::chrono::system_clock::time_point agora);

// The candles of the interval whose candles span the longest time (minutes × count; the
// later candidate wins a tie), as (minutes, candles).
std::pair<std::uint32_t, const std::vector<data::Candle>*> candles_mais_longos(
    const std::vector<std::pair<std::uint32_t, const std::vector<data::Candle>*>>& candidatos);

// The whole input: series grouped by expiry (ascending), one summary per expiry.
data::DadosAnaliseBtc montar_dados_analise_btc(const std::vector<data::LinhaCadeiaIa>& retrato, double indice,
                                               double taxa, std::chrono::system_clock::time_point agora,
                                               const MapaDoVencimento& mapa,
                                               std::optional<data::EstatisticasCandles> estatisticas);

}  // namespace qor::app::ia
