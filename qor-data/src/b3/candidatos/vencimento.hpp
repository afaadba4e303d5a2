#pragma once

#include <optional>
#include <span>
#include <vector>

#include "b3/candidatos/operacao.hpp"

namespace qor::simulador {

// The payoff at expiry of a candidate's bought legs against the premium paid for the set.
struct AnaliseDoVencimento {
    std::optional<double> ganho_maximo;  // value at price zero minus the premium; absent with a call (no ceiling)
    std::optional<double> perda_desde;   // lowest price of the zone of maximum loss; absent when it starts at zero
    std::optional<double> perda_ate;     // highest price of that zone; absent when it has no upper end
    std::vector<double> empates;         // break-even prices, ascending
    double premio = 0.0;
    double perda_maxima = 0.0;

    // No price at expiry pays the premium back: a put-only set bought for more than it can
    // ever be worth.
    bool nunca_ganha() const { return empates.empty() && ganho_maximo && *ganho_maximo < 0.0; }

    bool operator==(const AnaliseDoVencimento&) const = default;
};

// Each leg is one bought option held to expiry, without costs; only `strike` and `call`
// are read. Nothing for no legs or a premium that is not a finite number above zero.
std::optional<AnaliseDoVencimento> analisar_vencimento(std::span<const Perna> pernas, double premio);

}  // namespace qor::simulador
