#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "candle.hpp"
#include "mapa.hpp"
#include "yahoo/barra_diaria.hpp"

namespace qor::data {

// One option series as sent to the model: a row of the detailed B3 expiry, or a Bitcoin
// series. The legs of a reply copy their prices and greeks from these rows, never from
// the reply itself.
struct LinhaCadeia {
    std::string simbolo;
    double strike = 0.0;
    double oi = 0.0;
    double iv = 0.0;     // 0 when the solver gave no value
    double delta = 0.0;  // at the price now; 0 when not computed
    double bid = 0.0;  // B3: the closing premium of the session; Bitcoin: the best bid
    double ask = 0.0;  // B3: the same closing premium; Bitcoin: the best ask
    std::chrono::year_month_day vencimento{};
    bool put = false;

    bool operator==(const LinhaCadeia&) const = default;
};

// The market of one B3 asset at one instant, as the analysis describes it. Prices in reais.
struct MercadoAnaliseB3 {
    std::string ticker;
    std::chrono::local_time<std::chrono::nanoseconds> instante{};  // B3 clock (UTC−3)
    bool retrospectiva = false;
    double preco_agora = 0.0;
    bool preco_ao_vivo = false;  // from today's 15-minute bars
    std::chrono::year_month_day data_pregao{};
    double fechamento = 0.0;
    double volume_financeiro = 0.0;
    double taxa = 0.0;
    std::chrono::year_month_day vencimento{};
    std::optional<double> virada;
    std::optional<double> parede_call;
    std::optional<double> parede_put;
    double qor_total = 0.0;
    std::uint64_t series_usadas = 0;
    std::uint64_t series_descartadas = 0;
    bool regime_negativo = false;
    std::vector<std::pair<double, double>> qor_perto;  // (strike, exposure), in printing order
    std::vector<BarraDiaria> diario;                   // oldest first
    std::optional<std::chrono::year_month_day> data_intradiario;
    std::vector<Candle> intradiario;
    std::vector<std::pair<std::chrono::year_month_day, double>> oi_vencimentos;
    std::map<std::string, std::uint32_t> negocios;
    std::vector<LinhaCadeia> cadeia;
};

// The names the AI engine gives these records.
using LinhaCadeiaIa = LinhaCadeia;
using MercadoParaAnalise = MercadoAnaliseB3;

// The user message of a B3 analysis. Never fails: missing values have their own wording.
std::string montar_texto_mercado_b3(const MercadoAnaliseB3& m);

// Strikes of the series of `vencimento` with open interest and a premium, within 15 % of
// `preco`, one per series, in list order.
std::vector<double> strikes_perto_do_spot(const std::vector<core::SerieOpcao>& series,
                                          std::chrono::year_month_day vencimento, double preco);

// The chain rows of the series of `vencimento` at the given strikes: volatility from the
// premium with the session's close and term, delta with the price now and today's term.
std::vector<LinhaCadeia> iv_e_delta_das_series(const std::vector<core::SerieOpcao>& series,
                                               std::chrono::year_month_day vencimento,
                                               const std::vector<double>& strikes, double fechamento, double taxa,
                                               double prazo_pregao, double preco_agora, double prazo_hoje);

}  // namespace qor::data
