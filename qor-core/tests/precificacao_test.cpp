/*
 * Checks the option pricing functions, their input validation and error texts, and the normal
 * distribution they are named alongside. A table of good and bad inputs goes through the price and
 * the greeks, which must all answer with the same text. The distribution is compared with exact
 * values, with the standard library's erfc and with itself across a branch point. Prices and
 * greeks are then checked against fixed figures and, over a grid, against put–call parity and
 * finite differences, so the functions verify one another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "precificacao.hpp"

using namespace qor::core;

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

// Success becomes "ok", so one text column in a table can state either outcome.
std::string texto_do_erro(const std::expected<double, ErroCalculo>& r) { return r ? "ok" : r.error().texto(); }

}  // namespace

// Rows with several bad fields pin the order: a NaN rate with a zero prazo reports prazo, because
// the rate is looked at last. The final two rows show that a tiny spot and negative rates are
// accepted.
TEST(ValidarEntrada, PrimeiroCampoInvalidoNaOrdemSpotStrikeSigmaPrazoDepoisTaxa) {
    const struct {
        EntradaPreco e;
        const char* texto;
    } casos[] = {
        {{0, 100, 0.1, 0, 0.2, 1}, "parâmetro inválido: spot deve ser positivo e finito, recebido 0"},
        {{100, -5, 0.1, 0, 0.2, 1}, "parâmetro inválido: strike deve ser positivo e finito, recebido -5"},
        {{100, 100, 0.1, 0, nan_, 1}, "parâmetro inválido: sigma deve ser positivo e finito, recebido NaN"},
        {{100, 100, 0.1, 0, 0.2, inf_}, "parâmetro inválido: prazo deve ser positivo e finito, recebido inf"},
        {{100, 100, 0.1, 0, 0.2, 0}, "parâmetro inválido: prazo deve ser positivo e finito, recebido 0"},
        {{-1, -1, nan_, 0, 0, 0}, "parâmetro inválido: spot deve ser positivo e finito, recebido -1"},
        {{100, 100, nan_, 0, 0.2, 0}, "parâmetro inválido: prazo deve ser positivo e finito, recebido 0"},
        {{100, 100, inf_, 0, -0.5, 1}, "parâmetro inválido: sigma deve ser positivo e finito, recebido -0.5"},
        {{100, 100, nan_, 0.0, 0.2, 1}, "parâmetro inválido: taxa ou dividendo não finito"},
        {{100, 100, 0.1, -inf_, 0.2, 1}, "parâmetro inválido: taxa ou dividendo não finito"},
        {{1e-7, 100, 0.1, 0, 0.2, 1}, "ok"},
        {{100, 100, -0.05, -0.02, 0.2, 1}, "ok"},
    };
    for (const auto& c : casos) {
        // every operation reports the validation error unchanged
        EXPECT_EQ(texto_do_erro(calcular_preco(c.e, false)), c.texto);
        EXPECT_EQ(texto_do_erro(calcular_preco(c.e, true)), c.texto);
        EXPECT_EQ(texto_do_erro(calcular_delta(c.e, true)), c.texto);
        EXPECT_EQ(texto_do_erro(calcular_gamma(c.e)), c.texto);
        EXPECT_EQ(texto_do_erro(calcular_vega(c.e)), c.texto);
        EXPECT_EQ(texto_do_erro(calcular_theta(c.e, false)), c.texto);
    }
}

TEST(ErroCalculo, Textos) {
    EXPECT_EQ(ErroCalculo::sem_arbitragem(12.5).texto(), "preço fora dos limites de não-arbitragem: 12.5");
    EXPECT_EQ(ErroCalculo::nao_convergiu().texto(), "volatilidade implícita não convergiu");
    EXPECT_EQ(ErroCalculo::nenhuma_serie().texto(), "nenhuma série utilizável após os filtros");
    EXPECT_EQ(ErroCalculo::parametro("x").texto(), "parâmetro inválido: x");
}

// Exact equality is intended. The true value at -37.5 is about 4.6e-308, still a normal double,
// yet the function must return exactly zero there.
TEST(DistribuicaoNormal, ValoresExatosNosExtremosENoCentro) {
    EXPECT_EQ(distribuicao_normal(0.0), 0.5);
    EXPECT_EQ(distribuicao_normal(-40.0), 0.0);
    EXPECT_EQ(distribuicao_normal(40.0), 1.0);
    EXPECT_EQ(distribuicao_normal(-37.5), 0.0);
}

TEST(DistribuicaoNormal, ConcordaComErfcEmTodaAFaixa) {
    // The step is a power of two, so x carries no rounding error and the loop reaches both 0 and
    // 37 exactly.
    for (double x = -37.0; x <= 37.0; x += 0.0625) {
        const double esperado = 0.5 * std::erfc(-x / std::sqrt(2.0));
        EXPECT_NEAR(distribuicao_normal(x), esperado, 2e-15) << x;
        if (x < 0) {
            // The absolute bound above says nothing in the left tail: at -10 the value is about
            // 7.6e-24, so returning zero would pass. This one is relative, with 1e-300 of slack
            // that matters only near -37, where the value is about 5.7e-300.
            EXPECT_LE(std::fabs(distribuicao_normal(x) - esperado), 1e-8 * esperado + 1e-300) << x;
        }
    }
}

TEST(DistribuicaoNormal, OsDoisRamosSeEncontramNoCorte) {
    const double corte = 7.071067811865475;
    const double antes = distribuicao_normal(-std::nextafter(corte, 0.0));
    const double depois = distribuicao_normal(-corte);
    // The two arguments are neighbouring doubles, so the true ratio differs from 1 by roughly
    // 1e-14. Anything larger is a gap between the branches.
    EXPECT_NEAR(antes / depois, 1.0, 1e-7);
}

TEST(Precificacao, OpcaoNoDinheiroDeReferencia) {
    // With zero rates and spot equal to strike, d1 is 0.1 and d2 is -0.1, so the price is
    // 100·(2·N(0.1) − 1) = 7.9656 and the delta is N(0.1) = 0.5398.
    const EntradaPreco e{100, 100, 0, 0, 0.2, 1};
    EXPECT_NEAR(*calcular_preco(e, false), 7.9656, 1e-4);
    EXPECT_NEAR(*calcular_delta(e, false), 0.5398, 1e-4);
    EXPECT_NEAR(*calcular_gamma(e), 0.019848, 1e-6);
    EXPECT_NEAR(*calcular_vega(e), 39.695, 1e-3);
}

// Over a grid of inputs: put–call parity, equal gamma and vega for both kinds, and each
// greek against a central finite difference of the quantity it differentiates.
TEST(Precificacao, ParidadeEGregasContraDiferencasFinitasNaGrade) {
    int casos = 0;
    for (double s : {70.0, 100.0, 135.0})
        for (double r : {-0.01, 0.0, 0.12})
            for (double q : {-0.02, 0.0, 0.04})
                for (double sigma : {0.08, 0.35, 1.5})
                    for (double t : {0.02, 0.5, 3.0}) {
                        const EntradaPreco e{s, 100.0, r, q, sigma, t};
                        SCOPED_TRACE(testing::Message() << "S=" << s << " r=" << r << " q=" << q << " sigma=" << sigma
                                                        << " T=" << t);
                        const double call = *calcular_preco(e, false), put = *calcular_preco(e, true);
                        EXPECT_NEAR(call - put, s * std::exp(-q * t) - 100.0 * std::exp(-r * t), 1e-10 * s);
                        // This is the parity above differentiated by spot; the strike term drops
                        // out.
                        EXPECT_NEAR(*calcular_delta(e, false) - *calcular_delta(e, true), std::exp(-q * t), 1e-14);

                        for (bool p : {false, true}) {
                            // Changes one field, chosen by member pointer, in a copy, so the base
                            // point e stays intact for the other differences.
                            auto com = [&](auto campo, double v) {
                                EntradaPreco x = e;
                                x.*campo = v;
                                return x;
                            };
                            const double hs = s * 1e-4;
                            const double delta_fd = (*calcular_preco(com(&EntradaPreco::spot, s + hs), p) -
                                                     *calcular_preco(com(&EntradaPreco::spot, s - hs), p)) /
                                                    (2 * hs);
                            EXPECT_NEAR(*calcular_delta(e, p), delta_fd, 1e-5);

                            // Differencing delta once avoids a second difference of prices, which
                            // would divide their rounding error by the step squared.
                            const double gamma_fd = (*calcular_delta(com(&EntradaPreco::spot, s + hs), p) -
                                                     *calcular_delta(com(&EntradaPreco::spot, s - hs), p)) /
                                                    (2 * hs);
                            const double gamma = *calcular_gamma(e);
                            // The absolute term keeps the check usable far from the money, where
                            // gamma is almost zero.
                            EXPECT_NEAR(gamma, gamma_fd, 1e-4 * gamma + 1e-9);

                            const double hv = 1e-5;
                            const double vega_fd = (*calcular_preco(com(&EntradaPreco::sigma, sigma + hv), p) -
                                                    *calcular_preco(com(&EntradaPreco::sigma, sigma - hv), p)) /
                                                   (2 * hv);
                            EXPECT_NEAR(*calcular_vega(e), vega_fd, 1e-5 * std::max(1.0, vega_fd));

                            // The step scales with the expiry, so the shortest one, 0.02, moves by
                            // only 2e-7 and stays positive.
                            const double ht = t * 1e-5;
                            // Negated because theta follows the passing of time, which shortens
                            // prazo.
                            const double theta_fd = -(*calcular_preco(com(&EntradaPreco::prazo, t + ht), p) -
                                                      *calcular_preco(com(&EntradaPreco::prazo, t - ht), p)) /
                                                    (2 * ht);
                            EXPECT_NEAR(*calcular_theta(e, p), theta_fd, 1e-4 * std::max(1.0, std::fabs(theta_fd)));
                        }
                        ++casos;
                    }
    // Three values in each of five loops give 3^5 = 243; call and put share one count.
    EXPECT_EQ(casos, 243);
}
