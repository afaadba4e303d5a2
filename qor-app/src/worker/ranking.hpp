#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ajustes/ajustes.hpp"
#include "b3/pregao.hpp"

namespace qor::app {

// One row of the B3 ranking.
struct LinhaRanking {
    std::optional<double> virada;
    std::optional<double> distancia_virada;  // (virada − spot) / spot; present exactly with `virada`
    std::optional<double> parede_call;
    std::optional<double> parede_put;
    std::optional<double> normalizado;  // qor_total / volume; present exactly when volume > 0
    std::string ticker;
    double spot = 0.0;
    double qor_total = 0.0;
    std::uint64_t series = 0;
    double volume = 0.0;  // traded value of the cash quote in R$, 0 when there is none
    std::optional<std::chrono::year_month_day> vencimento;
    bool regime_negativo = false;

    bool operator==(const LinhaRanking&) const = default;
};

// The map of every underlying of the session, one row each in the order the session lists
// them. An asset whose series, price, rate or map cannot be had is left out.
std::vector<LinhaRanking> calcular_ranking(const data::Pregao& pregao, const Ajustes& retrato);

}  // namespace qor::app
