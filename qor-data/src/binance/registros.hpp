#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "binance_futuros/comandos.hpp"
#include "binance_ordens/cliente_ordens.hpp"

namespace qor::data {

// The records of the crypto data layer that travel through the worker's messages. Only
// the fields the worker carries are declared here; the Binance and Deribit clients fill them.

// One option series of a live feed (Binance mark-price stream or Deribit book summary).
// Prices in US dollars per contract (0 for an empty side of the book), volatilities as
// fractions per year; the series expires at 08:00:00 UTC of `vencimento`.
struct SerieCripto {
    std::string simbolo;
    double strike = 0.0;
    double marca = 0.0;  // mark price
    double bid = 0.0;
    double ask = 0.0;
    double qtd_bid = 0.0;  // contracts at the best bid (Binance only)
    double qtd_ask = 0.0;  // contracts at the best ask (Binance only)
    double iv_marca = 0.0;
    double iv_bid = 0.0;
    double iv_ask = 0.0;
    double delta = 0.0;
    double gamma = 0.0;
    double theta = 0.0;
    double vega = 0.0;
    double open_interest = 0.0;
    std::chrono::year_month_day vencimento{};
    bool put = false;

    bool operator==(const SerieCripto&) const = default;
};

}  // namespace qor::data
