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
