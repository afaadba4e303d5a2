#pragma once

#include <expected>

#include "erro_calculo.hpp"
#include "precificacao.hpp"

namespace qor::core {

// Volatility at which the Black–Scholes–Merton price equals `preco`, within [iv_min, iv_max].
// The `sigma` of `entrada` is ignored.
std::expected<double, ErroCalculo> volatilidade_implicita(const EntradaPreco& entrada, bool put, double preco,
                                                          double iv_min, double iv_max);

// Final acceptance of a candidate volatility: refused when its vega is too small
// for the volatility to mean anything.
std::expected<double, ErroCalculo> aceitar_sigma(const EntradaPreco& entrada, double sigma);

}  // namespace qor::core
