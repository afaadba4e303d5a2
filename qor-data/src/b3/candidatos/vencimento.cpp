/*
 * Finds the maximum loss, the maximum gain and the break-even prices of a set of bought options at
 * expiry. Their joint value is a line that bends only at strikes, so it is sampled at price zero
 * and at each distinct strike, and crossings are interpolated between samples. Above the last
 * strike it rises by one per call, which gives the final crossing.
 */
#include "b3/candidatos/vencimento.hpp"

#include <algorithm>
#include <cmath>

namespace qor::simulador {

namespace {

constexpr double kStrikesIguais = 1e-9;
constexpr double kNaPerdaMaxima = 1e-9;
constexpr double kTrechoPlano = 1e-12;
constexpr double kEmpatesIguais = 1e-6;

double valor_em(std::span<const Perna> pernas, double preco) {
    double v = 0.0;
    for (const Perna& p : pernas) v += p.call ? std::max(preco - p.strike, 0.0) : std::max(p.strike - preco, 0.0);
    return v;
}

// Ascending with every NaN after the numbers: a strict weak order even over broken strikes.
bool menor(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

std::optional<AnaliseDoVencimento> analisar_vencimento(std::span<const Perna> pernas, double premio) {
    if (pernas.empty() || !std::isfinite(premio) || !(premio > 0.0)) return std::nullopt;
    std::size_t calls = 0;
    for (const Perna& p : pernas) calls += p.call ? 1 : 0;

    std::vector<double> strikes;
    strikes.reserve(pernas.size());
    for (const Perna& p : pernas) strikes.push_back(p.strike);
    std::ranges::sort(strikes, menor);
    std::vector<double> pontos{0.0};
    for (double k : strikes) {
        // The sort put every NaN last, so stopping here drops them all.
        if (std::isnan(k)) break;
        if (pontos.size() > 1 && k - pontos.back() < kStrikesIguais) continue;
        pontos.push_back(k);
    }
    std::vector<double> valores;
    valores.reserve(pontos.size());
    for (double x : pontos) valores.push_back(valor_em(pernas, x));

    AnaliseDoVencimento a;
    a.premio = premio;
    const double minimo = *std::ranges::min_element(valores);
    a.perda_maxima = premio - minimo;

    std::size_t primeiro = pontos.size();
    std::size_t ultimo = 0;
    for (std::size_t i = 0; i < pontos.size(); ++i) {
        if (std::abs(valores[i] - minimo) <= kNaPerdaMaxima) {
            primeiro = std::min(primeiro, i);
            ultimo = i;
        }
    }
    if (primeiro < pontos.size()) {
        if (pontos[primeiro] > 0.0) a.perda_desde = pontos[primeiro];
        // With puts only, a minimum at the last point continues for every higher price, so the
        // zone has no upper end.
        if (calls > 0 || ultimo + 1 < pontos.size()) a.perda_ate = pontos[ultimo];
    }
    if (calls == 0) a.ganho_maximo = valores.front() - premio;

    for (std::size_t i = 1; i < pontos.size(); ++i) {
        const double v0 = valores[i - 1];
        const double v1 = valores[i];
        if (std::abs(v0 - v1) < kTrechoPlano) continue;
        // For a call and a put at 20 with a premium of 3, the values at 0 and 20 are 20 and 0, so
        // t is 0.85 and the price 17; the step after the loop adds 23.
        const double t = (premio - v0) / (v1 - v0);
        if (t >= 0.0 && t <= 1.0) a.empates.push_back(pontos[i - 1] + t * (pontos[i] - pontos[i - 1]));
    }
    if (calls > 0 && premio > valores.back()) {
        a.empates.push_back(pontos.back() + (premio - valores.back()) / static_cast<double>(calls));
    }
    std::ranges::sort(a.empates, menor);
    std::vector<double> unicos;
    for (double e : a.empates) {
        // A crossing right at a strike is found by both segments that meet there; sorting first
        // makes such repeats neighbours.
        if (!unicos.empty() && std::abs(e - unicos.back()) < kEmpatesIguais) continue;
        unicos.push_back(e);
    }
    a.empates = std::move(unicos);
    return a;
}

}  // namespace qor::simulador
