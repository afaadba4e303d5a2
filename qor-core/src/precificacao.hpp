#pragma once

#include <expected>

#include "erro_calculo.hpp"

namespace qor::core {

// Pricing input of Black–Scholes–Merton with a continuous dividend yield.
struct EntradaPreco {
    double spot = 0.0;       // price of the underlying
    double strike = 0.0;     // strike price
    double taxa = 0.0;       // risk-free rate per year, continuous, fraction
    double dividendo = 0.0;  // dividend yield per year, continuous, fraction
    double sigma = 0.0;      // volatility per year, fraction
    double prazo = 0.0;      // time to expiry in years
};

std::expected<void, ErroCalculo> validar_entrada(const EntradaPreco& e);

std::expected<double, ErroCalculo> calcular_preco(const EntradaPreco& e, bool put);
std::expected<double, ErroCalculo> calcular_delta(const EntradaPreco& e, bool put);
std::expected<double, ErroCalculo> calcular_gamma(const EntradaPreco& e);
// Per 1.0 of sigma.
std::expected<double, ErroCalculo> calcular_vega(const EntradaPreco& e);
// Per year of calendar time.
std::expected<double, ErroCalculo> calcular_theta(const EntradaPreco& e, bool put);

// Standard normal density and distribution (Hart's approximation as published by West).
double densidade_normal(double x);
double distribuicao_normal(double x);

namespace detalhe {

// Hart's rational function for the normal's tail, P(Z > a) ≈ e^(−a²/2)·P(a)/Q(a) for
// 0 ≤ a < 7.071067811865475: the coefficients, highest power first.
inline constexpr double kCaudaP[7] = {0.0352624965998911, 0.700383064443688, 6.37396220353165, 33.912866078383,
                                      112.079291497871,   221.213596169931,  220.206867912376};
inline constexpr double kCaudaQ[8] = {0.0883883476483184, 1.75566716318264, 16.064177579207,  86.7807322029461,
                                      296.564248779674,   637.333633378831, 793.826512519948, 440.413735824752};

// The rational function by Horner's rule, given e = e^(−a²/2): the distribution's figures.
[[gnu::always_inline]] inline double cauda_racional(double a, double e) {
    double p = kCaudaP[0];
    for (int i = 1; i < 7; ++i) p = p * a + kCaudaP[i];
    double q = kCaudaQ[0];
    for (int i = 1; i < 8; ++i) q = q * a + kCaudaQ[i];
    return e * p / q;
}

// The same function by Estrin's scheme, within a unit or two in the last place of Horner's:
// its dependency chain is half as long, which the implied-volatility search, pricing one
// trial after another, waits on.
[[gnu::always_inline]] inline double cauda_racional_curta(double a, double e) {
    const double a2 = a * a;
    const double a4 = a2 * a2;
    const double p = ((kCaudaP[6] + kCaudaP[5] * a) + (kCaudaP[4] + kCaudaP[3] * a) * a2) +
                     ((kCaudaP[2] + kCaudaP[1] * a) + kCaudaP[0] * a2) * a4;
    const double q = ((kCaudaQ[7] + kCaudaQ[6] * a) + (kCaudaQ[5] + kCaudaQ[4] * a) * a2) +
                     ((kCaudaQ[3] + kCaudaQ[2] * a) + (kCaudaQ[1] + kCaudaQ[0] * a) * a2) * a4;
    return e * p / q;
}

// P(Z > a) for a = |x| ≥ 0, given e = e^(−a²/2): the solver and the map already hold that
// exponential (it is also the density's), so the distribution costs no second one. `Curta`
// takes the rational part by Estrin's scheme.
template <bool Curta = false>
[[gnu::always_inline]] inline double cauda_normal(double a, double e) {
    if (a > 37.0) return 0.0;
    if (a < 7.071067811865475) return Curta ? cauda_racional_curta(a, e) : cauda_racional(a, e);
    const double f = a + 1.0 / (a + 2.0 / (a + 3.0 / (a + 4.0 / (a + 0.65))));
    return e / (f * 2.506628274631);
}

// Unchecked formulas, shared by the solver and the map once their input was validated.
struct Termos {
    double d1, d2, spot_desc, strike_desc, raiz_t;
};

Termos termos(const EntradaPreco& e);
double preco_sem_validar(const EntradaPreco& e, bool put);
double vega_sem_validar(const EntradaPreco& e);
double gamma_sem_validar(const EntradaPreco& e);

}  // namespace detalhe

}  // namespace qor::core
