#pragma once

#include <expected>
#include <span>
#include <vector>

#include "erro_calculo.hpp"
#include "precificacao.hpp"

namespace qor::core {

// Volatility at which the Black–Scholes–Merton price equals `preco`, within [iv_min, iv_max].
// The `sigma` of `entrada` is ignored.
std::expected<double, ErroCalculo> volatilidade_implicita(const EntradaPreco& entrada, bool put, double preco,
                                                          double iv_min, double iv_max);

// One price to solve for its volatility.
struct PedidoDeVolatilidade {
    EntradaPreco entrada;  // `sigma` is ignored
    bool put = false;
    double preco = 0.0;
};

// `volatilidade_implicita` of each request, all within [iv_min, iv_max], in the order given:
// the same answers and refusals (texts included), the volatilities within 1e-12 of themselves
// (the vector exponential and logarithm round apart from the library's by a unit in the last
// place). The solves run side by side in vector lanes, which is how a whole chain is solved
// about twice as fast as one series after another.
std::vector<std::expected<double, ErroCalculo>> volatilidades_implicitas(std::span<const PedidoDeVolatilidade> pedidos,
                                                                         double iv_min, double iv_max);

namespace detalhe {

// The builds behind `volatilidades_implicitas` (see `tem_vetor_largo` and `tem_vetor_de_8` in
// exponencial.hpp); a build the processor lacks may only be asked for where it has it.
enum class Construcao { basica, larga, de_8 };
std::vector<std::expected<double, ErroCalculo>> volatilidades_implicitas_na_construcao(
    std::span<const PedidoDeVolatilidade> pedidos, double iv_min, double iv_max, Construcao c);

}  // namespace detalhe

// Final acceptance of a candidate volatility: refused when its vega is too small
// for the volatility to mean anything.
std::expected<double, ErroCalculo> aceitar_sigma(const EntradaPreco& entrada, double sigma);

}  // namespace qor::core
