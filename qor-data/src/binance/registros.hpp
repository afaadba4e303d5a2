#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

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

// The options margin account.
struct ContaOpcoes {
    std::string moeda;
    double saldo_margem = 0.0;
    double disponivel = 0.0;
    double resultado_nao_realizado = 0.0;
    bool pode_operar = false;
};

// One position of the options account.
struct PosicaoOpcao {
    std::string simbolo;
    double quantidade = 0.0;
};

// A reading of the USD-M futures account; the balance is present when it was asked for.
struct ContaFuturos {
    std::optional<double> saldo;
};

// One command to the futures account.
struct ComandoFuturos {
    struct Alavancagem {
        int vezes = 1;
    };
    std::variant<Alavancagem> valor;
};

// What running one futures command gave: the command's name and an optional text.
struct ResultadoComandoFuturos {
    std::string comando;
    std::optional<std::string> texto;
};

}  // namespace qor::data
