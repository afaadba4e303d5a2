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

double preco_com(EntradaPreco e, bool put, double sigma) {
    e.sigma = sigma;
    return detalhe::preco_sem_validar(e, put);
}

double vega_com(EntradaPreco e, double sigma) {
    e.sigma = sigma;
    return detalhe::vega_sem_validar(e);
}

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

    const double s = e.spot, k = e.strike, t = e.prazo;
    const double spot_desc = s * std::exp(-e.dividendo * t);
    const double strike_desc = k * std::exp(-e.taxa * t);

    if (preco >= (put ? strike_desc : spot_desc)) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    const double intrinseco = put ? strike_desc - spot_desc : spot_desc - strike_desc;
    if (preco <= std::max(intrinseco, 0.0) - folga_inferior) return std::unexpected(ErroCalculo::sem_arbitragem(preco));

    // Bracket: an infinite iv_max fails validation here, like any pricing input would.
    const double p_min = preco_com(e, put, iv_min);
    {
        EntradaPreco alto = e;
        alto.sigma = iv_max;
        if (auto v = validar_entrada(alto); !v) return std::unexpected(std::move(v.error()));
    }
    const double p_max = preco_com(e, put, iv_max);
    if (p_min > preco || preco > p_max) return std::unexpected(ErroCalculo::nao_convergiu());

    double sigma = std::sqrt(dois_pi / t) * preco / s;
    if (!std::isfinite(sigma) || !(sigma > iv_min && sigma < iv_max)) sigma = (iv_min + iv_max) / 2.0;

    for (int i = 0; i < iteracoes_newton; ++i) {
        const double d = preco_com(e, put, sigma) - preco;
        if (std::fabs(d) < tolerancia_preco) return aceitar_sigma(e, sigma);
        const double v = vega_com(e, sigma);
        if (v < vega_minima_newton) break;
        const double proximo = sigma - d / v;
        if (!std::isfinite(proximo) || proximo <= iv_min || proximo >= iv_max) break;
        if (std::fabs(proximo - sigma) < tolerancia_passo) return aceitar_sigma(e, proximo);
        sigma = proximo;
    }

    double lo = iv_min, hi = iv_max;
    for (int i = 0; i < iteracoes_bissecao; ++i) {
        const double m = (lo + hi) / 2.0;
        const double d = preco_com(e, put, m) - preco;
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
