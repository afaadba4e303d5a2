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

// P(Z > a) for 0 ≤ a < 7.071067811865475 (Hart's rational function), given e = e^(−a²/2).
[[gnu::always_inline]] inline double cauda_racional(double a, double e) {
    double p = 0.0352624965998911;
    p = p * a + 0.700383064443688;
    p = p * a + 6.37396220353165;
    p = p * a + 33.912866078383;
    p = p * a + 112.079291497871;
    p = p * a + 221.213596169931;
    p = p * a + 220.206867912376;
    double q = 0.0883883476483184;
    q = q * a + 1.75566716318264;
    q = q * a + 16.064177579207;
    q = q * a + 86.7807322029461;
    q = q * a + 296.564248779674;
    q = q * a + 637.333633378831;
    q = q * a + 793.826512519948;
    q = q * a + 440.413735824752;
    return e * p / q;
}

// P(Z > a) for a = |x| ≥ 0, given e = e^(−a²/2): the solver and the map already hold that
// exponential (it is also the density's), so the distribution costs no second one.
[[gnu::always_inline]] inline double cauda_normal(double a, double e) {
    if (a > 37.0) return 0.0;
    if (a < 7.071067811865475) return cauda_racional(a, e);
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
