#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analise/carteira_ia.hpp"
#include "candidatos/operacao.hpp"
#include "candle.hpp"
#include "futuros/motivo.hpp"
#include "pontas/motivo.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app {

// Small list builders of the screens and the follow-up. Each keeps its input's order.

// The symbol of each leg.
std::vector<std::string> nomes_das_linhas(const std::vector<simulador::Perna>& pernas);

// The ticker of each drained batch item.
std::vector<std::string> lista_do_lote(std::vector<ItemDaFila> itens);

// The candles a plan made at `instante` can be judged on: all of them when the plan is
// from a day before the session's, else those that open at or after the instant.
std::vector<data::Candle> candles_desde(const std::vector<data::Candle>& candles,
                                        std::chrono::local_time<std::chrono::nanoseconds> instante,
                                        std::chrono::year_month_day dia_pregao);

// The ticker of each followed analysis, one per record (the history's filter list).
std::vector<std::string> nomes_dos_registros(const ia::Carteira& carteira);

// "alvo: 3" for each reason with a count, in pair order.
std::vector<std::string> resumo_por_motivo(const std::vector<std::pair<pontas::Motivo, std::uint64_t>>& contagens);

// "3 alvo" for each reason with a count, in pair order.
std::vector<std::string> resumo_por_motivo_futuros(
    const std::vector<std::pair<futuros::Motivo, std::uint64_t>>& contagens);

}  // namespace qor::app
