#include "volatilidade.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exponencial.hpp"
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
    // ln(price) and ln(1 / (ceiling − price)) come with the price from the vector lanes; NaN
    // says "take the library's logarithm where it is needed".
    struct Prova {
        double preco, vega, d1d2;
        double ln_preco = std::numeric_limits<double>::quiet_NaN();
        double ln_inv_resto = std::numeric_limits<double>::quiet_NaN();
    };

    [[gnu::always_inline]] Prova em(double sigma) const {
        const double v = sigma * raiz_t;
        const double d1 = x / v + v / 2.0;
        const double d2 = d1 - v;
        const double e1 = std::exp(-d1 * d1 / 2.0);
        // Deep in the tails e^(−d1²/2) may underflow where e^(−d2²/2) does not.
        const double e2 = e1 > 1e-290 ? e1 * razao : std::exp(-d2 * d2 / 2.0);
        const double a1 = std::fabs(d1), a2 = std::fabs(d2);
        const double t1 = detalhe::cauda_normal<true>(a1, e1);
        const double t2 = detalhe::cauda_normal<true>(a2, e2);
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

namespace {

// One solve in progress: the problem, its bracket and the next trial volatility.
struct Busca {
    EntradaPreco e;  // `sigma` is iv_min
    bool put;
    double preco, iv_min, iv_max;
    Problema f;
    double alvo, ln_alvo;
    double teto, ln_resto_alvo;
    bool pelo_resto;
    double sigma_inflexao;
    double lo, hi;
    bool lo_provado, hi_provado;  // the bracket's ends are proven by a price
    double sigma;                 // the trial to price next
    int tentativas;
};

enum class Passo { segue, resolvido, sem_solucao };

// e^(−qT) and e^(−rT) of the last input seen: the series of one chain share them.
struct Descontos {
    double prazo = std::numeric_limits<double>::quiet_NaN(), taxa = 0.0, dividendo = 0.0;
    double de_q = 0.0, de_r = 0.0;

    [[gnu::always_inline]] void para(const EntradaPreco& e) {
        if (e.prazo == prazo && e.taxa == taxa && e.dividendo == dividendo) return;
        prazo = e.prazo;
        taxa = e.taxa;
        dividendo = e.dividendo;
        // Without a rate there is no exponential to take (e^0 is 1 exactly; the input passed
        // validation, so T is finite).
        de_q = dividendo == 0.0 ? 1.0 : std::exp(-dividendo * prazo);
        de_r = taxa == 0.0 ? 1.0 : std::exp(-taxa * prazo);
    }
};

// The refusals that need no search, then the problem on the out-of-the-money twin and the
// first trial.
[[gnu::always_inline]] inline std::expected<void, ErroCalculo> preparar(Busca& b, const EntradaPreco& entrada, bool put,
                                                                        double preco, double iv_min, double iv_max,
                                                                        Descontos& descontos) {
    if (!(preco > 0.0) || !std::isfinite(preco)) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    if (!(iv_min > 0.0 && iv_min < iv_max))
        return std::unexpected(ErroCalculo::parametro("faixa de IV inválida: [" + texto_numero(iv_min) + ", " +
                                                      texto_numero(iv_max) + "]"));

    EntradaPreco& e = b.e;
    e = entrada;
    e.sigma = iv_min;
    if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));

    descontos.para(e);
    const double spot_desc = e.spot * descontos.de_q;
    const double strike_desc = e.strike * descontos.de_r;
    if (preco >= (put ? strike_desc : spot_desc)) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    const double intrinseco = put ? strike_desc - spot_desc : spot_desc - strike_desc;
    if (preco <= std::max(intrinseco, 0.0) - folga_inferior) return std::unexpected(ErroCalculo::sem_arbitragem(preco));
    // An infinite iv_max fails validation, as the price at it would.
    if (!std::isfinite(iv_max)) {
        EntradaPreco alto = e;
        alto.sigma = iv_max;
        if (auto v = validar_entrada(alto); !v) return std::unexpected(std::move(v.error()));
    }
    b.put = put;
    b.preco = preco;
    b.iv_min = iv_min;
    b.iv_max = iv_max;

    Problema& f = b.f;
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
    b.alvo = alvo;
    b.ln_alvo = std::log(alvo);
    // Close to its ceiling (the discounted spot for a call, the discounted strike for a put)
    // the price flattens out; there the logarithm of what is left below the ceiling is
    // close to a parabola in σ and takes the steps instead.
    b.teto = f.put ? strike_desc : spot_desc;
    b.pelo_resto = alvo > 0.5 * b.teto;
    b.ln_resto_alvo = b.pelo_resto ? std::log(b.teto - alvo) : 0.0;

    // Below the inflection point σ* = √(2|x| / T) the price is convex in σ and, far from the
    // money, exponentially small; there ln(price) is close to linear in 1/(σ²T), which is
    // the variable the steps take. Above it, ln(price) is concave in σ itself.
    b.sigma_inflexao = std::sqrt(2.0 * std::fabs(f.x)) / f.raiz_t;
    // Start. Far from the money the tail expansion of the normal gives, with
    // b = price / √(S·K) (both discounted) and v = σ√T,
    //   ln b ≈ −x²/(2v²) − v²/8 + ln(v³ / (x² − v⁴/4)) − ln √(2π),
    // solved for v from its leading term by one fixed-point pass, averaged (geometrically)
    // with where it started: the pass overshoots to the other side of the root about as far
    // as the start fell short, so the mean lands near it for the price of one logarithm;
    // it holds below the inflection point. Above it, the at-the-money estimate of Corrado
    // and Miller, never below the inflection point.
    double sigma;
    {
        const double s = spot_desc, k = strike_desc;
        const double v_inflexao = b.sigma_inflexao * f.raiz_t;
        const double x2 = f.x * f.x;
        const double ln_b = b.ln_alvo - 0.5 * std::log(s * k);
        double v = -1.0;
        if (ln_b < -1.0 && x2 > 0.0) {
            v = std::fabs(f.x) / std::sqrt(-2.0 * ln_b);
            if (v < v_inflexao) {
                const double v2 = v * v;
                const double corr = std::log(v2 * v / (x2 - v2 * v2 / 4.0)) - 0.9189385332046728 - v2 / 8.0;
                const double u = 2.0 * (corr - ln_b);
                v = u > 0.0 ? std::sqrt(v * std::fabs(f.x) / std::sqrt(u)) : -1.0;
            }
        }
        if (v > 0.0 && v < 0.9 * v_inflexao && x2 > 2.0 * v * v) {
            sigma = v / f.raiz_t;
        } else {
            const double c = f.put ? alvo + s - k : alvo;  // the call's price, by parity
            const double y = c - (s - k) / 2.0;
            const double disc = y * y - (s - k) * (s - k) / 3.141592653589793;
            const double cm = 2.5066282746310002 / (s + k) * (y + std::sqrt(std::max(disc, 0.0))) / f.raiz_t;
            sigma = std::max(cm, b.sigma_inflexao);
        }
        if (!(sigma > iv_min && sigma < iv_max)) sigma = (iv_min + iv_max) / 2.0;
    }
    b.sigma = sigma;
    b.lo = iv_min;
    b.hi = iv_max;
    b.lo_provado = false;
    b.hi_provado = false;
    b.tentativas = 0;
    return {};
}

// The option itself (not its twin) priced at an end of the range.
double preco_no_extremo(const Busca& b, double s) {
    EntradaPreco com = b.e;
    com.sigma = s;
    return detalhe::preco_sem_validar(com, b.put);
}

Passo mais_uma(Busca& b) { return ++b.tentativas < iteracoes ? Passo::segue : Passo::sem_solucao; }

// One step of the search from the trial `b.sigma`, priced as `p`: the next trial goes to
// `b.sigma`, or the solution when the search ends with one.
[[gnu::always_inline]] inline Passo passo(Busca& b, const Problema::Prova& p) {
    const Problema& f = b.f;
    const double sigma = b.sigma;
    const double alvo = b.alvo;
    const double sigma_inflexao = b.sigma_inflexao;
    if (p.preco > alvo) {
        b.hi = sigma;
        b.hi_provado = true;
    } else if (p.preco < alvo) {
        b.lo = sigma;
        b.lo_provado = true;
    }
    double proximo;
    bool cortado = false;
    bool halley = false;
    const double inv_sigma = 1.0 / sigma;
    if (sigma < sigma_inflexao || (sigma == sigma_inflexao && p.preco > alvo)) {
        // Halley on ln(price) in w = 1/v², v = σ√T.
        const double inv_p = 1.0 / p.preco;
        const double g = (std::isnan(p.ln_preco) ? std::log(p.preco) : p.ln_preco) - b.ln_alvo;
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
        if (b.pelo_resto) {
            const double inv_resto = 1.0 / (b.teto - p.preco);
            g = b.ln_resto_alvo + (std::isnan(p.ln_inv_resto) ? std::log(inv_resto) : p.ln_inv_resto);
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
    const double piso_vega = b.e.spot * piso_vega_relativo;
    if (!cortado && std::fabs(proximo - sigma) < (halley ? tolerancia_halley : tolerancia_newton)) {
        // Converged; rounding may put the last step a hair outside the bracket.
        if (piso_vega > p.vega) return Passo::sem_solucao;
        b.sigma = std::clamp(proximo, b.lo, b.hi);
        return Passo::resolvido;
    }
    if (proximo > b.lo && proximo < b.hi) {
        b.sigma = proximo;
        return mais_uma(b);
    }
    // The step left the bracket. An end of the range is priced only now, the first time
    // the search reaches for it, as the option itself (not its twin) prices there: a
    // price beyond it has no solution within the range.
    if (!(proximo > b.lo) && !b.lo_provado) {
        if (preco_no_extremo(b, b.iv_min) > b.preco) return Passo::sem_solucao;
        b.lo_provado = true;
    } else if (!(proximo < b.hi) && !b.hi_provado) {
        if (preco_no_extremo(b, b.iv_max) < b.preco) return Passo::sem_solucao;
        b.hi_provado = true;
    }
    if (b.hi - b.lo < largura_minima) {
        if (!b.lo_provado && preco_no_extremo(b, b.iv_min) > b.preco) return Passo::sem_solucao;
        if (!b.hi_provado && preco_no_extremo(b, b.iv_max) < b.preco) return Passo::sem_solucao;
        if (piso_vega > p.vega) return Passo::sem_solucao;
        b.sigma = (b.lo + b.hi) / 2.0;
        return Passo::resolvido;
    }
    b.sigma = (b.lo + b.hi) / 2.0;
    return mais_uma(b);
}

// Several solves in step, lane by lane: each round prices every lane's trial together in
// vector instructions, then takes each lane's step as the solve of one series would. The
// pricing is the scalar one written without branches: the same operations in the same order,
// the exponential within one unit in the last place of the library's; a lane whose trial
// leaves the ground of the vector formulas (the far tail of the normal, an exponential near
// the end of the range) is priced again by the scalar code.
constexpr std::size_t kFaixas = 8;

struct Rodada {
    // in: each lane's problem and trial
    double x[kFaixas], raiz_t[kFaixas], razao[kFaixas], spot_desc[kFaixas], strike_desc[kFaixas], teto[kFaixas],
        sigma[kFaixas];
    std::uint64_t put[kFaixas];  // all ones for a put
    // out
    double preco[kFaixas], vega[kFaixas], d1d2[kFaixas], ln_preco[kFaixas], ln_inv_resto[kFaixas];
    std::uint64_t fora[kFaixas];  // sign bit set: price this lane by the scalar code
};

// Below this |d| the normal's tail is the rational function.
constexpr std::uint64_t kBitsDoLimiteRacional = std::bit_cast<std::uint64_t>(7.071067811865475);
// Beyond d²/2 = 660, e^(−d1²/2) may fall under the 1e-290 below which the scalar pricing takes
// e^(−d2²/2) on its own.
constexpr std::uint64_t kBitsDoLimiteDoExpoente = std::bit_cast<std::uint64_t>(660.0);
constexpr std::uint64_t kSemSinal = ~(std::uint64_t{1} << 63);

[[gnu::always_inline]] inline double escolher(std::uint64_t mascara, double sim, double nao) {
    return std::bit_cast<double>((mascara & std::bit_cast<std::uint64_t>(sim)) |
                                 (~mascara & std::bit_cast<std::uint64_t>(nao)));
}

// `Problema::em` for every lane, with its comparisons done on the bits.
template <bool Fundido>
[[gnu::always_inline]] inline void provar(Rodada& r) {
    for (std::size_t j = 0; j < kFaixas; ++j) {
        const double v = r.sigma[j] * r.raiz_t[j];
        const double d1 = r.x[j] / v + v / 2.0;
        const double d2 = d1 - v;
        const double expoente = -d1 * d1 / 2.0;
        std::uint64_t fora = 0;
        const double e1 = detalhe::exp_no_vetor<Fundido>(expoente, fora);
        const double e2 = e1 * r.razao[j];
        const std::uint64_t b1 = std::bit_cast<std::uint64_t>(d1);
        const std::uint64_t b2 = std::bit_cast<std::uint64_t>(d2);
        const std::uint64_t m1 = b1 & kSemSinal, m2 = b2 & kSemSinal;
        fora |= (kBitsDoLimiteRacional - 1) - m1;
        fora |= (kBitsDoLimiteRacional - 1) - m2;
        fora |= kBitsDoLimiteDoExpoente - (std::bit_cast<std::uint64_t>(expoente) & kSemSinal);
        const double t1 = detalhe::cauda_racional_curta(std::bit_cast<double>(m1), e1);
        const double t2 = detalhe::cauda_racional_curta(std::bit_cast<double>(m2), e2);
        // N(d) = 1 − tail for d > 0 (a call's terms); N(−d) = 1 − tail for d < 0 (a put's).
        const std::uint64_t put = r.put[j];
        const std::uint64_t positivo1 = -static_cast<std::uint64_t>(static_cast<std::int64_t>(b1) > 0);
        const std::uint64_t negativo1 = -static_cast<std::uint64_t>((static_cast<std::int64_t>(b1) < 0) & (m1 != 0));
        const std::uint64_t positivo2 = -static_cast<std::uint64_t>(static_cast<std::int64_t>(b2) > 0);
        const std::uint64_t negativo2 = -static_cast<std::uint64_t>((static_cast<std::int64_t>(b2) < 0) & (m2 != 0));
        const double n1 = escolher((put & negativo1) | (~put & positivo1), 1.0 - t1, t1);
        const double n2 = escolher((put & negativo2) | (~put & positivo2), 1.0 - t2, t2);
        const double s = r.spot_desc[j] * n1;
        const double k = r.strike_desc[j] * n2;
        const double preco = escolher(put, k - s, s - k);
        r.preco[j] = preco;
        // The logarithms the step may take; where one has no vector value it is left to the step.
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        std::uint64_t sem_ln = 0;
        const double ln_preco = detalhe::ln_no_vetor<Fundido>(preco, sem_ln);
        r.ln_preco[j] = escolher(static_cast<std::uint64_t>(static_cast<std::int64_t>(sem_ln) >> 63), nan, ln_preco);
        const double inv_resto = 1.0 / (r.teto[j] - preco);
        std::uint64_t sem_ln_resto = 0;
        const double ln_inv_resto = detalhe::ln_no_vetor<Fundido>(inv_resto, sem_ln_resto);
        r.ln_inv_resto[j] =
            escolher(static_cast<std::uint64_t>(static_cast<std::int64_t>(sem_ln_resto) >> 63), nan, ln_inv_resto);
        r.vega[j] = inv_raiz_dois_pi * e1 * r.spot_desc[j] * r.raiz_t[j];
        r.d1d2[j] = d1 * d2;
        r.fora[j] = fora;
    }
}

void provar_basico(Rodada& r) { provar<false>(r); }
#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void provar_largo(Rodada& r) { provar<true>(r); }
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512"))) void provar_de_8(Rodada& r) {
    provar<true>(r);
}
#else
void provar_largo(Rodada& r) { provar<false>(r); }
void provar_de_8(Rodada& r) { provar<false>(r); }
#endif

using Provador = void (*)(Rodada&);

std::vector<std::expected<double, ErroCalculo>> resolver_em_faixas(std::span<const PedidoDeVolatilidade> pedidos,
                                                                   double iv_min, double iv_max, Provador provador) {
    std::vector<std::expected<double, ErroCalculo>> resultados(pedidos.size());
    // Every request is checked and given its first trial before the searches start: one after
    // another they do not wait on each other, as they would when a lane took them one by one.
    std::vector<Busca> buscas(pedidos.size());
    std::vector<std::size_t> fila;
    fila.reserve(pedidos.size());
    Descontos descontos;
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        const auto& p = pedidos[i];
        if (auto r = preparar(buscas[i], p.entrada, p.put, p.preco, iv_min, iv_max, descontos); !r) {
            resultados[i] = std::unexpected(std::move(r.error()));
        } else {
            fila.push_back(i);
        }
    }
    std::size_t de_quem[kFaixas];
    bool ativa[kFaixas] = {};
    std::size_t seguinte = 0, ativas = 0;
    // The lane takes the next search waiting.
    const auto carregar = [&](std::size_t j) {
        if (seguinte == fila.size()) return false;
        de_quem[j] = fila[seguinte++];
        return true;
    };
    for (std::size_t j = 0; j < kFaixas; ++j) {
        ativa[j] = carregar(j);
        ativas += ativa[j];
    }
    Rodada r;
    while (ativas > 0) {
        for (std::size_t j = 0; j < kFaixas; ++j) {
            if (!ativa[j]) {
                // An idle lane prices a harmless trial at the money.
                r.x[j] = 0.0;
                r.raiz_t[j] = r.razao[j] = r.spot_desc[j] = r.strike_desc[j] = 1.0;
                r.teto[j] = 2.0;
                r.sigma[j] = 0.5;
                r.put[j] = 0;
                continue;
            }
            const Busca& b = buscas[de_quem[j]];
            r.x[j] = b.f.x;
            r.raiz_t[j] = b.f.raiz_t;
            r.razao[j] = b.f.razao;
            r.spot_desc[j] = b.f.spot_desc;
            r.strike_desc[j] = b.f.strike_desc;
            r.teto[j] = b.teto;
            r.sigma[j] = b.sigma;
            r.put[j] = b.f.put ? ~std::uint64_t{0} : 0;
        }
        provador(r);
        for (std::size_t j = 0; j < kFaixas; ++j) {
            if (!ativa[j]) continue;
            Busca& b = buscas[de_quem[j]];
            const Problema::Prova p = (r.fora[j] >> 63) != 0 ? b.f.em(b.sigma)
                                                             : Problema::Prova{r.preco[j], r.vega[j], r.d1d2[j],
                                                                               r.ln_preco[j], r.ln_inv_resto[j]};
            const Passo fim = passo(b, p);
            if (fim == Passo::segue) continue;
            if (fim == Passo::resolvido) {
                resultados[de_quem[j]] = b.sigma;
            } else {
                resultados[de_quem[j]] = std::unexpected(ErroCalculo::nao_convergiu());
            }
            if (!carregar(j)) {
                ativa[j] = false;
                --ativas;
            }
        }
    }
    return resultados;
}

}  // namespace

std::expected<double, ErroCalculo> volatilidade_implicita(const EntradaPreco& entrada, bool put, double preco,
                                                          double iv_min, double iv_max) {
    Busca b;
    Descontos descontos;
    if (auto r = preparar(b, entrada, put, preco, iv_min, iv_max, descontos); !r)
        return std::unexpected(std::move(r.error()));
    for (;;) {
        switch (passo(b, b.f.em(b.sigma))) {
            case Passo::segue:
                break;
            case Passo::resolvido:
                return b.sigma;
            case Passo::sem_solucao:
                return std::unexpected(ErroCalculo::nao_convergiu());
        }
    }
}

std::vector<std::expected<double, ErroCalculo>> volatilidades_implicitas(std::span<const PedidoDeVolatilidade> pedidos,
                                                                         double iv_min, double iv_max) {
    if (detalhe::tem_vetor_de_8()) return resolver_em_faixas(pedidos, iv_min, iv_max, provar_de_8);
    if (detalhe::tem_vetor_largo()) return resolver_em_faixas(pedidos, iv_min, iv_max, provar_largo);
    return resolver_em_faixas(pedidos, iv_min, iv_max, provar_basico);
}

namespace detalhe {

std::vector<std::expected<double, ErroCalculo>> volatilidades_implicitas_na_construcao(
    std::span<const PedidoDeVolatilidade> pedidos, double iv_min, double iv_max, Construcao c) {
    switch (c) {
        case Construcao::basica:
            return resolver_em_faixas(pedidos, iv_min, iv_max, provar_basico);
        case Construcao::larga:
            return resolver_em_faixas(pedidos, iv_min, iv_max, provar_largo);
        case Construcao::de_8:
            return resolver_em_faixas(pedidos, iv_min, iv_max, provar_de_8);
    }
    return {};
}

}  // namespace detalhe

}  // namespace qor::core
