#pragma once

#include <chrono>

namespace qor::data {

// One daily bar adjusted for dividends and splits: the prices are multiplied by the
// bar's adjusted close over its close, so all four sit on the adjusted scale.
struct BarraDiaria {
    double abertura = 0.0;
    double maxima = 0.0;
    double minima = 0.0;
    double fechamento = 0.0;  // the adjusted close as the service gives it
    std::chrono::year_month_day data{};  // on the UTC−3 market clock

    bool operator==(const BarraDiaria&) const = default;
};

}  // namespace qor::data
