// The rules of the "Opções" tab and its chain table, apart from the drawing: the expiries, the chosen one,
// the time left, the strike rows, the money row, each side's series and the quote texts.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "binance/registros.hpp"
#include "mapa.hpp"

namespace qor::app::telas {

using Data = std::chrono::year_month_day;

// The distinct expiries of the series, ascending.
std::vector<Data> vencimentos_da_cadeia(std::span<const data::SerieCripto> series);

// The expiries still traded at `agora_utc` (each ends at 08:00 UTC of its day), ascending: a chain read over
// REST while the live feed is down still holds the ones that have died.
std::vector<Data> vencimentos_vivos(std::span<const data::SerieCripto> series, core::DataHora agora_utc);

// The requested expiry when the chain has it, else the earliest; none for a chain without series.
std::optional<Data> vencimento_escolhido(std::span<const Data> vencimentos, std::optional<Data> pedido);

// "vence em 5,5 h" under 48 hours to 08:00 UTC of the expiry, else "vence em 12 dias" (halves to even).
std::string texto_do_prazo(core::DataHora agora_utc, Data vencimento);

// "27/06  (84)": the expiry and how many series of the chain have it.
std::string texto_do_seletor(Data vencimento, std::size_t series);
std::size_t series_do_vencimento(std::span<const data::SerieCripto> series, Data vencimento);

// The rows of the table: the strikes of the expiry, ascending, equal values merged.
std::vector<double> strikes_da_tabela(std::span<const data::SerieCripto> series, Data vencimento);

// The strike nearest the spot, the lower one on a tie; none for no strikes.
std::optional<double> strike_do_dinheiro(std::span<const double> strikes, double spot);

// The first series of the chain with that expiry, exact strike and side.
const data::SerieCripto* serie_do_lado(std::span<const data::SerieCripto> series, Data vencimento, double strike,
                                       bool put);

// Quote cells: the bid or ask with 1 decimal, "—" without a series or while that side is not quoted.
std::string texto_de_cotacao(const data::SerieCripto* serie, bool bid);
// The other cells of a series: open interest with 2 decimals, the mark volatility as "52,30%" and the delta with
// 3 decimals; "—" without a series, and for a volatility or a delta the series does not carry (a chain read
// while the live feed is down has none).
enum class ValorDaSerie { Contratos, Volatilidade, Delta };
std::string texto_de_valor(const data::SerieCripto* serie, ValorDaSerie qual);
// The relative spread (ask − bid) / mid when both sides are quoted; none otherwise.
std::optional<double> spread_relativo(const data::SerieCripto* serie);
// "10%" (the rounded percentage, no decimals) or "—".
std::string texto_de_spread(const data::SerieCripto* serie);
// Wider than 20 % of the mid price.
bool spread_largo(const data::SerieCripto* serie);

// The state of the live feed: "ao vivo", "ligando..." or "fluxo ao vivo fora do ar, tentando de novo — " and
// the error without the stream's address.
std::string texto_do_fluxo(bool vivo, const std::optional<std::string>& erro);

}  // namespace qor::app::telas
