#include "volatilidade.hpp"

#include <algorithm>
#include <cmath>

#include "numero_curto.hpp"

namespace qor::core {

namespace {

constexpr double folga_inferior = 1e-8;
constexpr double tolerancia_preco = 1e-8;
constexpr double vega_minima_newton = 1e-10;
constexpr double tolerancia_passo = 1e-12;
constexpr double largura_minima = 1e-12;
constexpr int iteracoes_newton = 100;
constexpr int iteracoes_bissecao = 200;
constexpr double piso_vega_relativo = 1e-6;
constexpr double dois_pi = 6.283185307179586;

// The terms of the price that do not depend on the volatility, computed once per solve.
// Same arithmetic as the pricing formulas, so a trial price equals calcular_preco's.
struct Fixos {
    double ln_sk, deriva, prazo, raiz_t, spot_desc, strike_desc;
    bool put;

    Fixos(const EntradaPreco& e, bool p)
        : ln_sk(std::log(e.spot / e.strike)),
          deriva(e.taxa - e.dividendo),
          prazo(e.prazo),
          raiz_t(std::sqrt(e.prazo)),
          spot_desc(e.spot * std::exp(-e.dividendo * e.prazo)),
          strike_desc(e.strike * std::exp(-e.taxa * e.prazo)),
          put(p) {}

    double d1(double sigma) const { return (ln_sk + (sigma * sigma / 2.0 + deriva) * prazo) / (sigma * raiz_t); }

    double preco_em_d1(double d1, double sigma) const {
        const double d2 = d1 - sigma * raiz_t;
        if (put) return strike_desc * distribuicao_normal(-d2) - spot_desc * distribuicao_normal(-d1);
        return spot_desc * distribuicao_normal(d1) - strike_desc * distribuicao_normal(d2);
    }

    double preco(double sigma) const { return preco_em_d1(d1(sigma), sigma); }
    double vega_em_d1(double d1) const { return densidade_normal(d1) * spot_desc * raiz_t; }
};

}  // namespace

std::expected<double, ErroCalculo> aceitar_sigma(const EntradaPreco& entrada, double sigma) {
    EntradaPreco e = entrada;
    e.sigma = sigma;
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
    const double vega = detalhe::vega_sem_validar(e);
    if (e.spot * piso_vega_relativo > vega) return std::unexpected(ErroCalculo::nao_convergiu());
    return sigma;
}

std::expected<double, ErroCalculo> volatilidade_implicita(const EntradaPreco& entrada, bool put, double preco,
                                                          double iv_min, double iv_max) {
    if (!(preco > 0.0) || !std::isfinite(preco)) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    if (!(iv_min > 0.0 && iv_min < iv_max))
        return std::unexpected(ErroCalculo::parametro("faixa de IV inválida: [" + texto_numero(iv_min) + ", " +
                                                      texto_numero(iv_max) + "]"));

    EntradaPreco e = entrada;
    e.sigma = iv_min;
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));

    const Fixos f(e, put);
    const double spot_desc = f.spot_desc, strike_desc = f.strike_desc;

    if (preco >= (put ? strike_desc : spot_desc)) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    const double intrinseco = put ? strike_desc - spot_desc : spot_desc - strike_desc;
    if (preco <= std::max(intrinseco, 0.0) - folga_inferior) return std::unexpected(ErroCalculo::sem_arbitragem(preco));

    // Bracket: an infinite iv_max fails validation here, like any pricing input would.
    const double p_min = f.preco(iv_min);
    {
        EntradaPreco alto = e;
        alto.sigma = iv_max;
        if (auto v = validar_entrada(alto); !v) return std::unexpected(std::move(v.error()));
    }
    const double p_max = f.preco(iv_max);
    if (p_min > preco || preco > p_max) return std::unexpected(ErroCalculo::nao_convergiu());

    double sigma = std::sqrt(dois_pi / e.prazo) * preco / e.spot;
    if (!std::isfinite(sigma) || !(sigma > iv_min && sigma < iv_max)) sigma = (iv_min + iv_max) / 2.0;

    for (int i = 0; i < iteracoes_newton; ++i) {
        const double d1 = f.d1(sigma);
        const double d = f.preco_em_d1(d1, sigma) - preco;
        if (std::fabs(d) < tolerancia_preco) return aceitar_sigma(e, sigma);
        const double v = f.vega_em_d1(d1);
        if (v < vega_minima_newton) break;
        const double proximo = sigma - d / v;
        if (!std::isfinite(proximo) || proximo <= iv_min || proximo >= iv_max) break;
        if (std::fabs(proximo - sigma) < tolerancia_passo) return aceitar_sigma(e, proximo);
        sigma = proximo;
    }

    double lo = iv_min, hi = iv_max;
    for (int i = 0; i < iteracoes_bissecao; ++i) {
        const double m = (lo + hi) / 2.0;
        const double d = f.preco(m) - preco;
        if (std::fabs(d) < tolerancia_preco) return aceitar_sigma(e, m);
        if (hi - lo < largura_minima) return aceitar_sigma(e, m);
        if (d > 0.0)
            hi = m;
        else
            lo = m;
    }
    return std::unexpected(ErroCalculo::nao_convergiu());
}

}  // namespace qor::core
