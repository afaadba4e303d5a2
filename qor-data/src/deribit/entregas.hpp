#pragma once

#include <chrono>
#include <expected>
#include <optional>

#include "binance/exercicio.hpp"
#include "binance/servicos.hpp"
#include "erro_dados.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The delivery prices of one reply's `result`: the elements of its `data` list with a `date`
// text (YYYY-MM-DD) and a positive finite `delivery_price`; others are skipped. Deribit's
// Bitcoin options of a day settle at that day's delivery price of the btc_usd index.
PrecosDeLiquidacao ler_precos_de_entrega(const json::Valor& resultado);

struct EntregasDeribit {
    PrecosDeLiquidacao precos;
    // The pages reached back to the date asked for, or to the exchange's first record: a date
    // from then on that has no price has none at the exchange.
    bool completo = false;
};

// GET "/public/get_delivery_prices" (index btc_usd, 1000 a page, newest first), page after
// page until the prices reach back to `desde` (one page when none is given), the records
// end, or ten pages were read.
std::expected<EntregasDeribit, ErroDados> buscar_precos_de_entrega_deribit(
    const ServicosCripto& servicos, std::optional<std::chrono::year_month_day> desde);

}  // namespace qor::data
