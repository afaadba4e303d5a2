#pragma once

#include <chrono>
#include <expected>
#include <map>

#include "binance/servicos.hpp"
#include "erro_dados.hpp"
#include "json/valor.hpp"

namespace qor::data {

// Expiry date (UTC) → the price the exchange settled that expiry's Bitcoin options at.
using PrecosDeLiquidacao = std::map<std::chrono::year_month_day, double>;

// The prices of an exercise-history reply: elements with an integer `expiryDate` (Unix ms)
// and a positive `realStrikePrice` text; a later element of the same date wins; a reply
// that is not a list gives none.
PrecosDeLiquidacao ler_historico_exercicio(const json::Valor& resposta);

// GET "/exerciseHistory" (underlying BTCUSDT, limit 1000) on the options REST base.
std::expected<PrecosDeLiquidacao, ErroDados> buscar_historico_exercicio(const ServicosCripto& servicos);

// The same request cut to one UTC day (`startTime` at its 00:00, `endTime` at its last
// millisecond): an expiry that has left the window of the latest records is still found.
std::expected<PrecosDeLiquidacao, ErroDados> buscar_exercicio_do_dia(const ServicosCripto& servicos,
                                                                     std::chrono::year_month_day dia);

}  // namespace qor::data
