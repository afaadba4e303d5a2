/*
 * Computes volatility, largest bar, range position and price change over windows that end at the
 * last bar. Windows are counted in bars, not read from timestamps, so the list must run oldest
 * first and a gap stretches a window further back. Each figure is left absent on its own when its
 * window does not fit.
 */
#include "estatisticas_candles.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace qor::data {

namespace {

// Sample standard deviation of the last k returns, per year.
std::optional<double> volatilidade(const std::vector<double>& r, std::size_t k, double fator) {
    // Under 20 returns no figure is given: 60-minute bars have 24 a day and pass, 240-minute bars
    // have 6 and get no 24-hour volatility.
    if (k < 20 || r.size() < k) return std::nullopt;
    const auto inicio = r.end() - static_cast<std::ptrdiff_t>(k);
    double media = 0.0;
    for (auto it = inicio; it != r.end(); ++it) media += *it;
    media /= static_cast<double>(k);
    double soma = 0.0;
    for (auto it = inicio; it != r.end(); ++it) soma += (*it - media) * (*it - media);
    return std::sqrt(soma / static_cast<double>(k - 1)) * fator;
}

// A total order that ranks NaN as well, so a maximum or minimum does not depend on where a NaN
// sits in the list.
bool menor_total(double a, double b) { return std::strong_order(a, b) < 0; }

}  // namespace

std::vector<double> retornos_log(const std::vector<Candle>& candles) {
    std::vector<double> r;
    for (std::size_t i = 1; i < candles.size(); ++i) {
        const double antes = candles[i - 1].fechamento, agora = candles[i].fechamento;
        // One bad close removes two returns: 100, 0, 110 yields none.
        if (antes > 0.0 && agora > 0.0) r.push_back(std::log(agora / antes));
    }
    return r;
}

std::optional<EstatisticasCandles> estatisticas_candles(const std::vector<Candle>& candles, std::uint32_t minutos) {
    const std::size_t a = candles.size();
    if (minutos == 0 || a <= 20) return std::nullopt;

    const auto r = retornos_log(candles);
    // Whole bars per window, rounded down: 5-minute bars give 288, 2016 and 8640. Bars longer than
    // a day make `dia` zero, hence the checks for at least 1 below.
    const std::size_t dia = 1440 / minutos, semana = 10080 / minutos, mes = 43200 / minutos;
    // Scales by the square root of the bars in a 365-day year: 8760 for 60-minute bars, a factor
    // of about 93.6.
    const double fator = std::sqrt(525600.0 / minutos);
    const double ultimo = candles[a - 1].fechamento;

    EstatisticasCandles e;
    e.candles = a;
    e.intervalo = minutos;
    // k returns take k + 1 closes, so volatility needs one bar more than the other figures of the
    // same window.
    e.vol_24h = volatilidade(r, dia, fator);
    e.vol_7d = volatilidade(r, semana, fator);
    e.vol_30d = volatilidade(r, mes, fator);

    if (dia >= 1 && dia <= a) {
        std::optional<double> maior;
        for (std::size_t i = a - dia; i < a; ++i) {
            const auto& c = candles[i];
            if (!(c.abertura > 0.0)) continue;
            const double barra = (c.maxima - c.minima) / c.abertura;
            if (!maior || menor_total(*maior, barra)) maior = barra;
        }
        e.maior_barra_24h = maior;
    }

    if (semana >= 1 && a >= semana) {
        double alta = candles[a - semana].maxima, baixa = candles[a - semana].minima;
        for (std::size_t i = a - semana; i < a; ++i) {
            if (menor_total(alta, candles[i].maxima)) alta = candles[i].maxima;
            if (menor_total(candles[i].minima, baixa)) baixa = candles[i].minima;
        }
        // A flat range would divide by zero and stays absent. Low 90, high 110 and last close 105
        // give 0.75.
        if (alta > baixa) e.posicao_7d = std::clamp((ultimo - baixa) / (alta - baixa), 0.0, 1.0);
    }

    auto variacao = [&](std::size_t n) -> std::optional<double> {
        if (n < 1 || n > a) return std::nullopt;
        const double base = candles[a - n].fechamento;
        if (!(base > 0.0)) return std::nullopt;
        return ultimo / base - 1.0;
    };
    e.variacao_24h = variacao(dia);
    e.variacao_7d = variacao(semana);
    return e;
}

}  // namespace qor::data
