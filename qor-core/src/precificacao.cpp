/*
 * Prices European options and their sensitivities by the Black-Scholes formula with a continuous
 * dividend yield. The calcular_ functions check the inputs with validar_entrada and then compute;
 * the _sem_validar functions skip the check, so their caller must have made it, since a zero sigma
 * or prazo would divide by zero. termos gives price, delta, vega and theta their shared values,
 * while gamma works out its own d1.
 */
#include "precificacao.hpp"

#include <cmath>
#include <string>

#include "numero_curto.hpp"

namespace qor::core {

namespace {

bool positivo_finito(double v) { return v > 0.0 && std::isfinite(v); }

ErroCalculo erro_positivo(const char* campo, double v) {
    return ErroCalculo::parametro(std::string(campo) + " deve ser positivo e finito, recebido " + texto_numero(v));
}

}  // namespace

// Stops at the first bad field, so the error names only that one. Rate and dividend need only be
// finite and may be negative.
std::expected<void, ErroCalculo> validar_entrada(const EntradaPreco& e) {
    if (!positivo_finito(e.spot)) return std::unexpected(erro_positivo("spot", e.spot));
    if (!positivo_finito(e.strike)) return std::unexpected(erro_positivo("strike", e.strike));
    if (!positivo_finito(e.sigma)) return std::unexpected(erro_positivo("sigma", e.sigma));
    if (!positivo_finito(e.prazo)) return std::unexpected(erro_positivo("prazo", e.prazo));
    if (!std::isfinite(e.taxa) || !std::isfinite(e.dividendo))
        return std::unexpected(ErroCalculo::parametro("taxa ou dividendo não finito"));
    return {};
}

double densidade_normal(double x) { return 0.3989422804014327 * std::exp(-x * x / 2.0); }

// Takes the upper tail at |x| and mirrors it: x = -40 gives 0 and x = 40 gives 1. Past 37 the tail
// is taken as zero, exp(-x²/2) being already below 1e-297.
double distribuicao_normal(double x) {
    const double a = std::fabs(x);
    const double cauda = a > 37.0 ? 0.0 : detalhe::cauda_normal(a, std::exp(-a * a / 2.0));
    return x > 0.0 ? 1.0 - cauda : cauda;
}

namespace detalhe {

// Spot and strike 100, sigma 0.2, prazo 1, rate 0.05 and no dividend give d1 = (0 + 0.02 + 0.05) /
// 0.2 = 0.35 and d2 = 0.15.
Termos termos(const EntradaPreco& e) {
    const double raiz_t = std::sqrt(e.prazo);
    const double vol_t = e.sigma * raiz_t;
    const double d1 = (std::log(e.spot / e.strike) + (e.sigma * e.sigma / 2.0 + (e.taxa - e.dividendo)) * e.prazo) / vol_t;
    return {d1, d1 - vol_t, e.spot * std::exp(-e.dividendo * e.prazo), e.strike * std::exp(-e.taxa * e.prazo), raiz_t};
}

double preco_sem_validar(const EntradaPreco& e, bool put) {
    const Termos t = termos(e);
    // N(-d) is asked for directly because 1 - N(d) would lose the digits of a small tail.
    if (put) return t.strike_desc * distribuicao_normal(-t.d2) - t.spot_desc * distribuicao_normal(-t.d1);
    return t.spot_desc * distribuicao_normal(t.d1) - t.strike_desc * distribuicao_normal(t.d2);
}

// Per 1.00 of sigma; divide by 100 for one volatility point.
double vega_sem_validar(const EntradaPreco& e) {
    const Termos t = termos(e);
    return densidade_normal(t.d1) * t.spot_desc * t.raiz_t;
}

double gamma_sem_validar(const EntradaPreco& e) {
    const double raiz_t = std::sqrt(e.prazo);
    const double vol_t = e.sigma * raiz_t;
    const double d1 = (std::log(e.spot / e.strike) + (e.sigma * e.sigma / 2.0 + (e.taxa - e.dividendo)) * e.prazo) / vol_t;
    return densidade_normal(d1) * std::exp(-e.dividendo * e.prazo) / (e.spot * vol_t);
}

}  // namespace detalhe

std::expected<double, ErroCalculo> calcular_preco(const EntradaPreco& e, bool put) {
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
    return detalhe::preco_sem_validar(e, put);
}

std::expected<double, ErroCalculo> calcular_delta(const EntradaPreco& e, bool put) {
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
    const auto t = detalhe::termos(e);
    const double desc_q = std::exp(-e.dividendo * e.prazo);
    // Apart from rounding, call delta minus put delta is desc_q.
    return put ? desc_q * (distribuicao_normal(t.d1) - 1.0) : desc_q * distribuicao_normal(t.d1);
}

std::expected<double, ErroCalculo> calcular_gamma(const EntradaPreco& e) {
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
    return detalhe::gamma_sem_validar(e);
}

std::expected<double, ErroCalculo> calcular_vega(const EntradaPreco& e) {
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
    return detalhe::vega_sem_validar(e);
}

std::expected<double, ErroCalculo> calcular_theta(const EntradaPreco& e, bool put) {
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
    const auto t = detalhe::termos(e);
    // Time decay common to both sides, per year when prazo is in years; the rate and dividend
    // terms then enter with opposite signs for put and call.
    const double a = -densidade_normal(t.d1) * t.spot_desc * e.sigma / (2.0 * t.raiz_t);
    if (put)
        return a + e.taxa * t.strike_desc * distribuicao_normal(-t.d2) -
               e.dividendo * t.spot_desc * distribuicao_normal(-t.d1);
    return a - e.taxa * t.strike_desc * distribuicao_normal(t.d2) +
           e.dividendo * t.spot_desc * distribuicao_normal(t.d1);
}

}  // namespace qor::core
