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

// One option series of a crypto chain or live snapshot.
struct SerieCripto {
    std::string simbolo;
    double strike = 0.0;
    double bid = 0.0;
    double ask = 0.0;
    double iv_marca = 0.0;  // the mark's implied volatility, as a fraction
    double delta = 0.0;
    double open_interest = 0.0;
    double marca = 0.0;  // mark price
    std::chrono::year_month_day vencimento{};
    bool put = false;

    bool operator==(const SerieCripto&) const = default;
};

}  // namespace qor::data
