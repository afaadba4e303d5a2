#include "volatilidade.hpp"

#include <algorithm>
#include <cmath>

#include "numero_curto.hpp"

namespace qor::core {

namespace {

constexpr double folga_inferior = 1e-8;
constexpr double piso_vega_relativo = 1e-6;
// A Halley step this small leaves an error of the order of its cube (a Newton step, of its
// square): the volatility is then known far below a billionth, so the step is taken and
// the search ends. The search stops on the volatility, never on the price.
constexpr double tolerancia_halley = 1e-6;
constexpr double tolerancia_newton = 1e-9;
// A bracket this narrow is an answer in itself (only bisection gets there).
constexpr double largura_minima = 1e-12;
// Bisection alone halves [0.01, 5] to below the width above in 43 steps.
constexpr int iteracoes = 80;
constexpr double inv_raiz_dois_pi = 0.3989422804014327;

// The option the search works on: the out-of-the-money one of the pair (a put when the
// forward is above the strike, else a call). Its price holds only time value, so neither
// the search nor its logarithm lose digits to the intrinsic value; parity gives the same
// volatility for the other kind.
struct Problema {
    double x;  // ln(F / K)
    double raiz_t;
    double spot_desc, strike_desc;
    double razao;  // F / K = e^x
    bool put;

    // Price, vega and d1·d2 at σ from one exponential: e^(−d2²/2) = e^(−d1²/2) · e^x.
    struct Prova {
        double preco, vega, d1d2;
    };

    [[gnu::always_inline]] Prova em(double sigma) const {
        const double v = sigma * raiz_t;
        const double d1 = x / v + v / 2.0;
        const double d2 = d1 - v;
        const double e1 = std::exp(-d1 * d1 / 2.0);
        // Deep in the tails e^(−d1²/2) may underflow where e^(−d2²/2) does not.
        const double e2 = e1 > 1e-290 ? e1 * razao : std::exp(-d2 * d2 / 2.0);
        const double a1 = std::fabs(d1), a2 = std::fabs(d2);
        const double t1 = detalhe::cauda_normal(a1, e1);
        const double t2 = detalhe::cauda_normal(a2, e2);
        double preco;
        if (put) {
            // K·N(−d2) − S·N(−d1)
            const double n2 = d2 < 0.0 ? 1.0 - t2 : t2;
            const double n1 = d1 < 0.0 ? 1.0 - t1 : t1;
            preco = strike_desc * n2 - spot_desc * n1;
        } else {
            const double n1 = d1 > 0.0 ? 1.0 - t1 : t1;
            const double n2 = d2 > 0.0 ? 1.0 - t2 : t2;
            preco = spot_desc * n1 - strike_desc * n2;
        }
        return {preco, inv_raiz_dois_pi * e1 * spot_desc * raiz_t, d1 * d2};
    }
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

    const double spot_desc = e.spot * std::exp(-e.dividendo * e.prazo);
    const double strike_desc = e.strike * std::exp(-e.taxa * e.prazo);
    if (preco >= (put ? strike_desc : spot_desc)) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    const double intrinseco = put ? strike_desc - spot_desc : spot_desc - strike_desc;
    if (preco <= std::max(intrinseco, 0.0) - folga_inferior) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    // An infinite iv_max fails validation, as the price at it would.
    if (!std::isfinite(iv_max)) {
        EntradaPreco alto = e;
        alto.sigma = iv_max;
        if (auto v = validar_entrada(alto); !v) return std::unexpected(std::move(v.error()));
    }

    Problema f;
    f.x = std::log(e.spot / e.strike) + (e.taxa - e.dividendo) * e.prazo;
    f.raiz_t = std::sqrt(e.prazo);
    f.spot_desc = spot_desc;
    f.strike_desc = strike_desc;
    f.razao = spot_desc / strike_desc;
    f.put = f.x > 0.0;
    // Price of the out-of-the-money twin by parity; none left means no volatility explains
    // the price (every volatility prices the option above its forward intrinsic value).
    const double alvo = f.put == put ? preco : preco - intrinseco;
    if (!(alvo > 0.0)) return std::unexpected(ErroCalculo::nao_convergiu());
    const double ln_alvo = std::log(alvo);
    // Close to its ceiling (the discounted spot for a call, the discounted strike for a put)
    // the price flattens out; there the logarithm of what is left below the ceiling is
    // close to a parabola in σ and takes the steps instead.
    const double teto = f.put ? strike_desc : spot_desc;
    const bool pelo_resto = alvo > 0.5 * teto;
    const double ln_resto_alvo = pelo_resto ? std::log(teto - alvo) : 0.0;

    // Below the inflection point σ* = √(2|x| / T) the price is convex in σ and, far from the
    // money, exponentially small; there ln(price) is close to linear in 1/(σ²T), which is
    // the variable the steps take. Above it, ln(price) is concave in σ itself.
    const double sigma_inflexao = std::sqrt(2.0 * std::fabs(f.x)) / f.raiz_t;
    // Start. Far from the money the tail expansion of the normal gives, with
    // b = price / √(S·K) (both discounted) and v = σ√T,
    //   ln b ≈ −x²/(2v²) − v²/8 + ln(v³ / (x² − v⁴/4)) − ln √(2π),
    // solved for v by two fixed-point passes from its leading term; it holds below the
    // inflection point. Above it, the at-the-money estimate of Corrado and Miller, never
    // below the inflection point.
    double sigma;
    {
        const double s = spot_desc, k = strike_desc;
        const double v_inflexao = sigma_inflexao * f.raiz_t;
        const double x2 = f.x * f.x;
        const double ln_b = ln_alvo - 0.5 * std::log(s * k);
        double v = -1.0;
        if (ln_b < -1.0 && x2 > 0.0) {
            v = std::fabs(f.x) / std::sqrt(-2.0 * ln_b);
            for (int passo = 0; passo < 2 && v > 0.0 && v < v_inflexao; ++passo) {
                const double v2 = v * v;
                const double corr = std::log(v2 * v / (x2 - v2 * v2 / 4.0)) - 0.9189385332046728 - v2 / 8.0;
                const double u = 2.0 * (corr - ln_b);
                v = u > 0.0 ? std::fabs(f.x) / std::sqrt(u) : -1.0;
            }
        }
        if (v > 0.0 && v < 0.9 * v_inflexao && x2 > 2.0 * v * v) {
            sigma = v / f.raiz_t;
        } else {
            const double c = f.put ? alvo + s - k : alvo;  // the call's price, by parity
            const double y = c - (s - k) / 2.0;
            const double disc = y * y - (s - k) * (s - k) / 3.141592653589793;
            const double cm = 2.5066282746310002 / (s + k) * (y + std::sqrt(std::max(disc, 0.0))) / f.raiz_t;
            sigma = std::max(cm, sigma_inflexao);
        }
        if (!(sigma > iv_min && sigma < iv_max)) sigma = (iv_min + iv_max) / 2.0;
    }

    const auto preco_em = [&](double s) {
        EntradaPreco com = e;
        com.sigma = s;
        return detalhe::preco_sem_validar(com, put);
    };
    double lo = iv_min, hi = iv_max;
    bool lo_provado = false, hi_provado = false;  // the bracket's ends are proven by a price
    for (int i = 0; i < iteracoes; ++i) {
        const auto p = f.em(sigma);
        if (p.preco > alvo) {
            hi = sigma;
            hi_provado = true;
        } else if (p.preco < alvo) {
            lo = sigma;
            lo_provado = true;
        }
        double proximo;
        bool cortado = false;
        bool halley = false;
        const double inv_sigma = 1.0 / sigma;
        if (sigma < sigma_inflexao || (sigma == sigma_inflexao && p.preco > alvo)) {
            // Halley on ln(price) in w = 1/v², v = σ√T.
            const double inv_p = 1.0 / p.preco;
            const double g = std::log(p.preco) - ln_alvo;
            const double g1 = p.vega * inv_p;
            const double g2 = p.vega * p.d1d2 * inv_sigma * inv_p - g1 * g1;
            const double v = sigma * f.raiz_t;
            const double v2 = v * v;
            const double sw = -v2 * sigma / 2.0;  // dσ/dw
            const double sww = 0.75 * v2 * v2 * sigma;
            const double h1 = g1 * sw;
            const double h2 = g2 * sw * sw + g1 * sww;
            const double inv_h1 = 1.0 / h1;
            const double r = g * inv_h1;
            const double den = 1.0 - 0.5 * r * h2 * inv_h1;
            halley = den > 0.5 && den < 2.0;
            const double passo = halley ? -r / den : -r;
            const double w = 1.0 / v2 + passo;
            proximo = w > 0.0 ? 1.0 / (std::sqrt(w) * f.raiz_t) : sigma_inflexao;
            // Each variable holds on its own side of the inflection point.
            if (!(proximo < sigma_inflexao)) {
                proximo = sigma_inflexao;
                cortado = true;
            }
        } else {
            // Halley in σ, on the price or on ln(ceiling − price).
            double g, g1, g2;
            if (pelo_resto) {
                const double inv_resto = 1.0 / (teto - p.preco);
                g = ln_resto_alvo + std::log(inv_resto);
                g1 = p.vega * inv_resto;
                g2 = p.vega * p.d1d2 * inv_sigma * inv_resto + g1 * g1;
            } else {
                g = p.preco - alvo;
                g1 = p.vega;
                g2 = p.vega * p.d1d2 * inv_sigma;
            }
            const double inv_g1 = 1.0 / g1;
            const double r = g * inv_g1;
            const double den = 1.0 - 0.5 * r * g2 * inv_g1;
            halley = den > 0.5 && den < 2.0;
            proximo = sigma - (halley ? r / den : r);
            if (!(proximo >= sigma_inflexao) && sigma > sigma_inflexao) {
                proximo = sigma_inflexao;
                cortado = true;
            }
        }
        if (!cortado && std::fabs(proximo - sigma) < (halley ? tolerancia_halley : tolerancia_newton)) {
            // Converged; rounding may put the last step a hair outside the bracket.
            if (e.spot * piso_vega_relativo > p.vega) return std::unexpected(ErroCalculo::nao_convergiu());
            return std::clamp(proximo, lo, hi);
        }
        if (proximo > lo && proximo < hi) {
            sigma = proximo;
            continue;
        }
        // The step left the bracket. An end of the range is priced only now, the first time
        // the search reaches for it, as the option itself (not its twin) prices there: a
        // price beyond it has no solution within the range.
        if (!(proximo > lo) && !lo_provado) {
            if (preco_em(iv_min) > preco) return std::unexpected(ErroCalculo::nao_convergiu());
            lo_provado = true;
        } else if (!(proximo < hi) && !hi_provado) {
            if (preco_em(iv_max) < preco) return std::unexpected(ErroCalculo::nao_convergiu());
            hi_provado = true;
        }
        if (hi - lo < largura_minima) {
            if (!lo_provado && preco_em(iv_min) > preco) return std::unexpected(ErroCalculo::nao_convergiu());
            if (!hi_provado && preco_em(iv_max) < preco) return std::unexpected(ErroCalculo::nao_convergiu());
            if (e.spot * piso_vega_relativo > p.vega) return std::unexpected(ErroCalculo::nao_convergiu());
            return (lo + hi) / 2.0;
        }
        sigma = (lo + hi) / 2.0;
    }
    return std::unexpected(ErroCalculo::nao_convergiu());
}

}  // namespace qor::core
