/*
 * Tests calcular_mapa, which turns a chain of option series into rows by strike, two walls, a
 * total, a profile over prices and the price where that profile changes sign. Small chains built
 * by serie and mercado are compared with figures worked out by hand or by exposicao, and the
 * parameter cases start from the defaults and change what they test. chave_strike, achar_virada
 * and oi_por_vencimento are also called directly. The last test builds a larger chain with
 * premiums and compares its map with one whose volatilities were solved beforehand, series by
 * series.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mapa.hpp"
#include "precificacao.hpp"
#include "volatilidade.hpp"

using namespace qor::core;
using namespace std::chrono;

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

// Fixed dates keep the expected figures stable: 365 whole days over a 365-day year make T exactly
// 1.
constexpr year_month_day hoje{2026y, December, 14d};
constexpr year_month_day em_um_ano{2027y, December, 14d};  // 365 days later

DataHora as(year_month_day dia, hours h) { return local_days{dia} + h; }

// No premium is set here; a test that needs one fills preco afterwards. The multiplier of 1 keeps
// an expected exposure down to gamma × open interest × spot² × 0.01.
SerieOpcao serie(double strike, double oi, bool put, std::optional<double> iv, year_month_day venc = em_um_ano) {
    SerieOpcao s;
    s.simbolo = (put ? "P" : "C") + std::to_string(static_cast<int>(strike));
    s.ativo = "TESTE";
    s.strike = strike;
    s.oi = oi;
    s.multiplicador = 1.0;
    s.vencimento = venc;
    s.put = put;
    s.iv = iv;
    return s;
}

MercadoMapa mercado(double spot = 100.0) { return {spot, 0.0, 0.0, as(hoje, 10h)}; }

ParametrosMapa parametros() { return {}; }  // 0.01–5.0, 0.8–1.2, 161 points, 365 days, whole days

// Recomputes one series' exposure outside the map, with zero rate and dividend. The caller passes
// the sign, +1 for a call and -1 for a put under the default convention. The gamma result is
// dereferenced unchecked, so the inputs must be ones calcular_gamma accepts.
double exposicao(double spot, double strike, double sigma, double t, double oi, double sinal) {
    return *calcular_gamma({spot, strike, 0.0, 0.0, sigma, t}) * sinal * oi * spot * spot * 0.01;
}

}  // namespace

// Two calls and two puts, T = 1 year, r = q = 0. The at-the-money call's gamma is
// φ(0.1)/(100·0.2) = 0.0198476, so its exposure is 0.0198476 × 10 × 100² × 0.01 = 19.8476.
TEST(MapaGamma, CadeiaPequenaConferidaAMao) {
    const std::vector<SerieOpcao> cadeia = {
        serie(100, 10, false, 0.2),
        serie(110, 30, false, 0.2),
        serie(90, 25, true, 0.25),
        serie(100, 5, true, 0.2),
    };
    const auto m = calcular_mapa(cadeia, mercado(), parametros());
    ASSERT_TRUE(m.has_value()) << m.error().texto();
    EXPECT_EQ(m->series_usadas, 4u);
    EXPECT_EQ(m->series_descartadas, 0u);
    ASSERT_EQ(m->linhas.size(), 3u);

    const auto& l90 = m->linhas[0];
    const auto& l100 = m->linhas[1];
    const auto& l110 = m->linhas[2];
    EXPECT_EQ(l90.strike, 90);
    EXPECT_EQ(l110.strike, 110);
    EXPECT_NEAR(l100.qor_call, 19.8476, 1e-4);
    // The put shares the call's strike, volatility and term, hence its gamma; with 5 contracts
    // against 10 and the opposite sign it gives minus half the call's exposure.
    EXPECT_NEAR(l100.qor_put, -19.8476 / 2, 1e-4);
    EXPECT_EQ(l100.oi_call, 10);
    EXPECT_EQ(l100.oi_put, 5);
    EXPECT_DOUBLE_EQ(l100.qor_total, l100.qor_call + l100.qor_put);
    EXPECT_DOUBLE_EQ(l100.iv_media, 0.2);
    EXPECT_NEAR(l100.gamma_media, 0.0198476, 1e-7);
    EXPECT_DOUBLE_EQ(l90.iv_media, 0.25);
    // A strike with puts alone still gets a row, whose call side stays at exactly zero.
    EXPECT_EQ(l90.qor_call, 0.0);
    EXPECT_EQ(l90.oi_call, 0.0);

    const double e110 = exposicao(100, 110, 0.2, 1, 30, 1);
    const double e90 = exposicao(100, 90, 0.25, 1, 25, -1);
    EXPECT_NEAR(l110.qor_call, e110, 1e-9);
    EXPECT_NEAR(l90.qor_put, e90, 1e-9);
    // 30 contracts at 110 outweigh 10 at the money; 25 puts at 90 outweigh 5 at 100
    EXPECT_GT(std::fabs(e110), 19.8476);
    // A wall is the strike with the largest exposure on its side, not the one nearest the spot.
    EXPECT_EQ(m->parede_call, 110.0);
    EXPECT_EQ(m->parede_put, 90.0);

    const double total = exposicao(100, 100, 0.2, 1, 10, 1) + e110 + e90 + exposicao(100, 100, 0.2, 1, 5, -1);
    EXPECT_NEAR(m->qor_total, total, 1e-9);
    EXPECT_EQ(m->regime_negativo, total < 0);

    // The profile: 161 points from 80 to 120, each the sum of the series' exposures at that price.
    ASSERT_EQ(m->perfil.size(), 161u);
    // The grid goes from 0.8 to 1.2 of the spot in 160 steps of 0.25. The upper end gets a small
    // tolerance because it is reached by arithmetic on the step, which may round.
    EXPECT_DOUBLE_EQ(m->perfil.front().first, 80.0);
    EXPECT_NEAR(m->perfil.back().first, 120.0, 1e-12);
    // Taking one point in twenty covers both ends and the spot itself: k = 0 is 80, k = 80 is 100
    // and k = 160 is 120.
    for (size_t k = 0; k < m->perfil.size(); k += 20) {
        const auto [p, e] = m->perfil[k];
        const double esperado = exposicao(p, 100, 0.2, 1, 10, 1) + exposicao(p, 110, 0.2, 1, 30, 1) +
                                exposicao(p, 90, 0.25, 1, 25, -1) + exposicao(p, 100, 0.2, 1, 5, -1);
        EXPECT_NEAR(e, esperado, 1e-12 * std::max(1.0, std::fabs(esperado))) << p;
    }

    // Puts below, calls above: the profile is negative low and positive high, so the flip
    // lies where the interpolated profile crosses zero.
    ASSERT_TRUE(m->virada.has_value());
    EXPECT_LT(m->perfil.front().second, 0.0);
    EXPECT_GT(m->perfil.back().second, 0.0);
    for (size_t k = 1; k < m->perfil.size(); ++k) {
        const auto [p1, e1] = m->perfil[k - 1];
        const auto [p2, e2] = m->perfil[k];
        // Both ends of the interval are inclusive, so a flip that falls on a grid price is checked
        // against the intervals on either side of it.
        if (*m->virada >= p1 && *m->virada <= p2) {
            EXPECT_TRUE((e1 <= 0 && e2 >= 0) || (e1 >= 0 && e2 <= 0));
        }
    }
}

// Each case is one series beside an anchor series that is always used.
TEST(MapaGamma, FiltrosDasSeries) {
    // The anchor at 100 keeps the chain from becoming empty. A rejected series then shows as one
    // used and one discarded, instead of ending the whole calculation with the error for no usable
    // series.
    auto ancora = serie(100, 10, false, 0.2);
    // Takes the series by value, so each case changes its own copy before it goes into the table.
    auto com = [](SerieOpcao s, auto muda) {
        muda(s);
        return s;
    };
    // The limits are inclusive: open interest of 5 passes a minimum of 5, and a volatility of 5.0
    // passes a maximum of 5.0. A volatility that is missing, NaN or out of range drops the series
    // unless a premium can be solved. A premium of 5 at strike 105 can be; 150 cannot, because a
    // call is never worth more than its underlying, here 100.
    const struct {
        const char* nome;
        SerieOpcao s;
        double min_oi;
        bool usada;
    } casos[] = {
        {"oi igual ao mínimo entra", serie(105, 5, false, 0.2), 5.0, true},
        {"oi abaixo do mínimo sai", serie(105, 4.99, false, 0.2), 5.0, false},
        {"oi zero sai mesmo com mínimo zero", serie(105, 0, false, 0.2), 0.0, false},
        {"oi NaN sai", serie(105, nan_, false, 0.2), 0.0, false},
        {"oi infinito sai", serie(105, inf_, false, 0.2), 0.0, false},
        {"multiplicador zero sai", com(serie(105, 5, false, 0.2), [](auto& s) { s.multiplicador = 0; }), 0.0, false},
        {"strike NaN sai", serie(nan_, 5, false, 0.2), 0.0, false},
        {"vence hoje sai (dias inteiros)", serie(105, 5, false, 0.2, hoje), 0.0, false},
        {"já vencida sai", serie(105, 5, false, 0.2, year_month_day{2026y, December, 1d}), 0.0, false},
        {"iv igual ao máximo entra", serie(105, 5, false, 5.0), 0.0, true},
        {"iv acima do máximo sem preço sai", serie(105, 5, false, 5.0000001), 0.0, false},
        {"iv abaixo do mínimo sem preço sai", serie(105, 5, false, 0.001), 0.0, false},
        {"sem iv e sem preço sai", serie(105, 5, false, std::nullopt), 0.0, false},
        {"iv NaN com preço resolvido entra",
         com(serie(105, 5, false, nan_), [](auto& s) { s.preco = 5.0; }), 0.0, true},
        {"preço sem volatilidade possível sai",
         com(serie(105, 5, false, std::nullopt), [](auto& s) { s.preco = 150.0; }), 0.0, false},
    };
    for (const auto& c : casos) {
        auto p = parametros();
        p.min_oi = c.min_oi;
        const auto m = calcular_mapa({ancora, c.s}, mercado(), p);
        ASSERT_TRUE(m.has_value()) << c.nome;
        EXPECT_EQ(m->series_usadas, c.usada ? 2u : 1u) << c.nome;
        EXPECT_EQ(m->series_usadas + m->series_descartadas, 2u) << c.nome;
        // The strikes 100 and 105 have different keys, so a series that is used always adds a row
        // of its own.
        EXPECT_EQ(m->linhas.size(), c.usada ? 2u : 1u) << c.nome;
    }
}

TEST(MapaGamma, IvAcimaDoMaximoEResolvidaPeloPreco) {
    auto s = serie(100, 10, false, 5.01);
    // The premium is generated at 0.3 while the informed volatility is 5.01. Getting 0.3 back
    // proves that the value above the maximum was replaced by the solved one, neither clamped to
    // 5.0 nor left to discard the series.
    s.preco = *calcular_preco({100, 100, 0, 0, 0.3, 1}, false);
    const auto m = calcular_mapa({s}, mercado(), parametros());
    ASSERT_TRUE(m.has_value());
    EXPECT_NEAR(m->linhas[0].iv_media, 0.3, 1e-8);
}

TEST(MapaGamma, PrazoIntradiarioContaSegundosAteAHoraDoVencimento) {
    auto p = parametros();
    p.intradiario = true;
    p.hora_vencimento = 18h;
    MercadoMapa mm = mercado();
    // The time left is 3599.001 seconds and is cut to 3599. Cutting the clock reading to 17:00:00
    // before subtracting would give 3600 instead, and the gamma below would not match.
    mm.agora = as(hoje, 17h) + 999ms;  // the fraction of a second is cut
    const auto m = calcular_mapa({serie(100, 10, false, 0.2, hoje)}, mm, p);
    ASSERT_TRUE(m.has_value());
    const double t = 3599.0 / 86400.0 / 365.0;
    EXPECT_NEAR(m->linhas[0].gamma_media, *calcular_gamma({100, 100, 0, 0, 0.2, t}), 1e-12);

    // At the expiry hour itself no time is left, so the series is dropped. It is the whole chain,
    // and the call reports that no series is usable.
    mm.agora = as(hoje, 18h);
    EXPECT_EQ(calcular_mapa({serie(100, 10, false, 0.2, hoje)}, mm, p).error(), ErroCalculo::nenhuma_serie());
}

TEST(MapaGamma, StrikesIguaisAteAQuartaCasaDividemALinha) {
    // The key is the strike times 10000, rounded. 100.00001 and 100.00004 both give 1000000 and
    // share a row, while 100.0001 gives 1000001 and starts the next.
    const auto m = calcular_mapa({serie(100.00001, 10, false, 0.2), serie(100.0001, 1, true, 0.2),
                                  serie(100.00004, 5, false, 0.3)},
                                 mercado(), parametros());
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->linhas.size(), 2u);
    EXPECT_EQ(m->linhas[0].strike, 100.00004);  // the later series of the shared key
    EXPECT_EQ(m->linhas[0].oi_call, 15);
    // The mean volatility is weighted by open interest: (10 × 0.2 + 5 × 0.3) / 15 = 0.2333.
    EXPECT_NEAR(m->linhas[0].iv_media, (10 * 0.2 + 5 * 0.3) / 15, 1e-15);
    EXPECT_EQ(m->linhas[1].strike, 100.0001);
    EXPECT_EQ(m->linhas[1].oi_put, 1);
}

// 1.03125 is exact in binary, so its product with 10000 is a true tie; rounding to even would give
// 10312. Values with no integer counterpart still get a defined key: NaN gives 0, and values too
// large on either side give the nearest end of the 64-bit range.
TEST(MapaGamma, ChaveDoStrike) {
    EXPECT_EQ(chave_strike(1.03125), 10313);  // 10312.5 exactly: half away from zero
    EXPECT_EQ(chave_strike(-1.03125), -10313);
    EXPECT_EQ(chave_strike(100.00004), chave_strike(100.00001));
    EXPECT_EQ(chave_strike(nan_), 0);
    EXPECT_EQ(chave_strike(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(chave_strike(-inf_), std::numeric_limits<std::int64_t>::min());
}

TEST(MapaGamma, SoCallsNaoTemParedePutEInvertidaFicaNegativa) {
    const std::vector<SerieOpcao> calls = {serie(95, 10, false, 0.2), serie(105, 10, false, 0.2)};
    auto p = parametros();
    auto m = calcular_mapa(calls, mercado(), p);
    ASSERT_TRUE(m.has_value());
    // A side without series has an empty wall, not a strike of zero, so callers must test for a
    // value before reading it.
    EXPECT_FALSE(m->parede_put.has_value());
    EXPECT_TRUE(m->parede_call.has_value());
    EXPECT_GT(m->qor_total, 0);
    EXPECT_FALSE(m->regime_negativo);
    EXPECT_FALSE(m->virada.has_value());  // the profile stays above zero

    // The inverted convention gives calls the negative sign, so the same chain changes both its
    // total and its regime.
    p.convencao_invertida = true;
    m = calcular_mapa(calls, mercado(), p);
    ASSERT_TRUE(m.has_value());
    EXPECT_LT(m->qor_total, 0);
    EXPECT_TRUE(m->regime_negativo);
    EXPECT_LT(m->linhas[0].qor_call, 0);
}

TEST(MapaGamma, EmpateDeParedesFicaComOStrikeMaior) {
    // Both exposures overflow to +inf: an exact tie.
    auto a = serie(90, 1e300, false, 0.2), b = serie(110, 1e300, false, 0.2);
    a.multiplicador = b.multiplicador = 1e300;
    // The higher strike is given first, so a rule that kept the last series of the input would
    // answer 90 here.
    const auto m = calcular_mapa({b, a}, mercado(), parametros());
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->parede_call, 110.0);
}

TEST(MapaGamma, ViradaMaisPertoDoSpotEmpateFicaComAMenor) {
    // Crossings are interpolated between neighbouring points. In the first row the profile goes
    // from 1 at 90 to -1 at 95 and crosses at 92.5; the other crossing is at 107.5, equally 7.5
    // from the spot, and the lower one wins. In the second row the crossings are 85 and 102, and
    // 102 is nearer. Touching zero at a single point counts as a flip, but a profile that stays at
    // zero has none.
    const struct {
        const char* nome;
        std::vector<std::pair<double, double>> perfil;
        std::optional<double> virada;
    } casos[] = {
        {"duas à mesma distância", {{90, 1}, {95, -1}, {105, -1}, {110, 1}}, 92.5},
        {"a mais perto do spot", {{80, -2}, {90, 2}, {100, 2}, {104, -2}}, 102.0},
        {"toca zero e volta", {{90, -1}, {100, 0}, {110, -1}}, 100.0},
        {"sempre de um lado", {{90, 1}, {100, 3}, {110, 0.5}}, std::nullopt},
        {"zero constante não cruza", {{90, 0}, {100, 0}}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(achar_virada(c.perfil, 100.0), c.virada) << c.nome;
}

TEST(MapaGamma, ErrosDeParametroNaOrdem) {
    const std::vector<SerieOpcao> uma = {serie(100, 10, false, 0.2)};
    auto com = [](auto muda) {
        auto p = parametros();
        muda(p);
        return p;
    };
    // Some rows are wrong in two ways to fix which check comes first. An empty chain with a spot
    // of 0 reports the spot, and a profile of 1 point with a minimum volatility of 0 reports the
    // points. The band appears in its message in the order it was given, [1.2, 0.8].
    const struct {
        std::vector<SerieOpcao> series;
        double spot;
        ParametrosMapa p;
        const char* texto;
    } casos[] = {
        {{}, 0.0, parametros(), "parâmetro inválido: spot deve ser positivo e finito, recebido 0"},
        {{}, 100.0, parametros(), "nenhuma série utilizável após os filtros"},
        {uma, 100.0, com([](auto& p) { p.faixa_min = 1.2, p.faixa_max = 0.8; }),
         "parâmetro inválido: faixa do perfil inválida: [1.2, 0.8]"},
        {uma, 100.0, com([](auto& p) { p.pontos = 1, p.iv_min = 0; }),
         "parâmetro inválido: o perfil precisa de ao menos 2 pontos"},
        {uma, 100.0, com([](auto& p) { p.iv_min = 0.5, p.iv_max = 0.1; }),
         "parâmetro inválido: faixa de IV inválida: [0.5, 0.1]"},
        // an informed volatility lets a non-finite rate through the filters; the table catches it
        {uma, 100.0, parametros(), "parâmetro inválido: taxa ou dividendo não finito"},
        // an infinite upper band makes the first profile price NaN
        {uma, 100.0, com([](auto& p) { p.faixa_max = inf_; }),
         "parâmetro inválido: spot deve ser positivo e finito, recebido NaN"},
    };
    int i = 0;
    for (const auto& c : casos) {
        MercadoMapa mm = mercado(c.spot);
        // The rate belongs to the market, not to the parameters held in the table, so the sixth
        // row gets its NaN here by position. A row inserted above it would need this index moved
        // too.
        if (i++ == 5) mm.taxa = nan_;
        const auto m = calcular_mapa(c.series, mm, c.p);
        ASSERT_FALSE(m.has_value()) << c.texto;
        EXPECT_EQ(m.error().texto(), c.texto);
    }
}

TEST(OiPorVencimento, Participacoes) {
    const year_month_day depois{2027y, January, 15d};
    EXPECT_TRUE(oi_por_vencimento({}).empty());

    // The open interest adds up to 40: January has 10 + 0, a share of 0.25, and December has 20 +
    // 10, a share of 0.75.
    const auto r = oi_por_vencimento({serie(100, 10, false, {}, depois), serie(100, 20, true, {}, em_um_ano),
                                      serie(90, 10, false, {}, em_um_ano), serie(90, 0, false, {}, depois)});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].first, depois);  // ascending dates
    EXPECT_DOUBLE_EQ(r[0].second, 0.25);
    EXPECT_EQ(r[1].first, em_um_ano);
    EXPECT_DOUBLE_EQ(r[1].second, 0.75);

    // With no open interest at all the shares are 0 and not the NaN of 0/0, and both dates stay in
    // the list.
    const auto zeros = oi_por_vencimento({serie(100, 0, false, {}, depois), serie(100, 0, false, {}, em_um_ano)});
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(zeros[0].second, 0.0);
    EXPECT_EQ(zeros[1].second, 0.0);
}

namespace {

// A chain as the sessions bring it: premiums off a smile with skewed open interest, a few
// series with an informed volatility (one of them above the range), a few whose premium no
// volatility explains, and one with neither.
std::vector<SerieOpcao> cadeia_com_premios(double spot, double taxa, double t_modelo, year_month_day venc) {
    std::vector<SerieOpcao> series;
    for (int i = 0; i < 61; ++i) {
        // 61 strikes spread evenly from 0.55 to 1.45 of the spot, each with a call and a put, make
        // 122 series.
        const double k = spot * (0.55 + 0.9 * i / 60.0);
        const double m = std::log(k / spot);
        // The smile is 0.32 at the money and stays above 0.3 along the whole chain, well inside
        // the default volatility range.
        const double sigma = 0.32 + 0.9 * m * m - 0.15 * m;
        for (const bool put : {false, true}) {
            // Open interest is a bump of up to 900 contracts, centred a little above the spot for
            // calls and a little below for puts. The base of 5 keeps each series above the minimum
            // of 1 used by the test, so none is discarded for its open interest.
            auto s = serie(k, 5.0 + 900.0 * std::exp(-std::pow((m - (put ? -0.07 : 0.06)) / 0.12, 2)) + i % 7, put,
                           std::nullopt, venc);
            s.preco = *calcular_preco({spot, k, taxa, 0.0, sigma, t_modelo}, put);
            if (i % 17 == 3) s.iv = sigma;                // informed
            if (i % 19 == 5) s.iv = 7.0;                  // above the range: solved from the premium
            // These premiums spoil the calls and puts at i = 11, 34 and 57, and the next line the
            // puts at 13 and 42. That makes eight series with no usable volatility, on which the
            // later demand for more than five discarded series rests.
            if (i % 23 == 11) *s.preco = put ? k : spot;  // beyond the bounds
            if (i % 29 == 13 && put) s.preco.reset();     // no premium, no volatility
            series.push_back(s);
        }
    }
    return series;
}

// Relative tolerance with a floor: escala takes over when the expected figure is smaller than it.
// An escala of 0 leaves the comparison purely relative, so an expected zero must then be met
// exactly.
void confere(double obtido, double esperado, double escala, const std::string& onde) {
    EXPECT_LE(std::fabs(obtido - esperado), 1e-12 * std::max(std::fabs(esperado), escala)) << onde;
}

}  // namespace

// The map solves its chain's volatilities together; it is the map of the volatilities solved
// one series at a time (given to it as informed ones), to 1e-12 in every figure: the rows,
// the walls, the total, the profile and the flip, on a B3 and a Bitcoin chain.
TEST(MapaGamma, VolatilidadesResolvidasJuntasDaoOMapaDeUmaSeriePorVez) {
    const year_month_day venc = sys_days{hoje} + days{17};
    struct Caso {
        const char* nome;
        double spot, taxa;
        hours vence_as;
        bool invertida;
    };
    for (const Caso c : {Caso{"B3", 37.42, 0.1375, 18h, false}, Caso{"B3 invertida", 12.05, 0.1375, 18h, true},
                         Caso{"Bitcoin", 98000.0, 0.0, 8h, false}}) {
        ParametrosMapa p;
        p.min_oi = 1.0;
        p.intradiario = true;
        p.hora_vencimento = c.vence_as;
        p.convencao_invertida = c.invertida;
        const MercadoMapa m{c.spot, c.taxa, 0.0, as(hoje, 11h)};
        const auto series = cadeia_com_premios(c.spot, c.taxa, 17.0 / 365, venc);
        auto uma_a_uma = series;
        // This must equal the term the map computes from its own clock, or the volatilities solved
        // here would belong to another term. From 11h, the B3 cases have 17 days and 7 hours, and
        // the Bitcoin case, expiring at 8h, has 17 days less 3 hours.
        const double t = (17.0 * 86400 + (c.vence_as - 11h).count() * 3600.0) / 86400 / 365;
        for (auto& s : uma_a_uma) {
            // An informed volatility in this chain is either the smile's own or 7.0, so testing
            // the upper limit is enough to tell those kept from those solved.
            if ((s.iv && *s.iv <= p.iv_max) || !s.preco) continue;
            const auto iv =
                volatilidade_implicita({c.spot, s.strike, c.taxa, 0.0, 0.0, t}, s.put, *s.preco, p.iv_min, p.iv_max);
            if (iv) {
                s.iv = *iv;
            } else {
                // Both fields are cleared so that the reference map discards the series for having
                // neither, instead of trying to solve the same premium itself.
                s.iv.reset();
                s.preco.reset();
            }
        }
        const auto juntas = calcular_mapa(series, m, p);
        const auto referencia = calcular_mapa(uma_a_uma, m, p);
        ASSERT_TRUE(juntas && referencia) << c.nome;
        EXPECT_EQ(juntas->series_usadas, referencia->series_usadas) << c.nome;
        EXPECT_EQ(juntas->series_descartadas, referencia->series_descartadas) << c.nome;
        // These floors keep the comparison from passing on a chain where hardly anything was
        // discarded or solved.
        EXPECT_GT(juntas->series_descartadas, 5u) << c.nome;
        EXPECT_GT(juntas->series_usadas, 80u) << c.nome;
        EXPECT_EQ(juntas->parede_call, referencia->parede_call) << c.nome;
        EXPECT_EQ(juntas->parede_put, referencia->parede_put) << c.nome;
        EXPECT_EQ(juntas->regime_negativo, referencia->regime_negativo) << c.nome;
        double escala = 0.0;
        // Calls and puts carry opposite signs, so the total and the profile may almost cancel. The
        // sum of absolute exposures gives the size of what was added, and a thousandth of it
        // serves as the floor of the tolerance.
        for (const auto& l : referencia->linhas) escala += std::fabs(l.qor_call) + std::fabs(l.qor_put);
        confere(juntas->qor_total, referencia->qor_total, 1e-3 * escala, std::string(c.nome) + " total");
        ASSERT_EQ(juntas->linhas.size(), referencia->linhas.size()) << c.nome;
        for (std::size_t i = 0; i < juntas->linhas.size(); ++i) {
            const auto& a = juntas->linhas[i];
            const auto& b = referencia->linhas[i];
            const std::string onde = std::string(c.nome) + " linha " + std::to_string(b.strike);
            EXPECT_EQ(a.strike, b.strike) << onde;
            EXPECT_EQ(a.oi_call, b.oi_call) << onde;
            EXPECT_EQ(a.oi_put, b.oi_put) << onde;
            // One side of a row adds terms of a single sign, so nothing cancels and the purely
            // relative limit holds.
            confere(a.qor_call, b.qor_call, 0.0, onde + " qor_call");
            confere(a.qor_put, b.qor_put, 0.0, onde + " qor_put");
            confere(a.qor_total, b.qor_total, 1e-3 * (std::fabs(b.qor_call) + std::fabs(b.qor_put)), onde + " total");
            confere(a.iv_media, b.iv_media, 0.0, onde + " iv");
            confere(a.gamma_media, b.gamma_media, 0.0, onde + " gamma");
        }
        ASSERT_EQ(juntas->perfil.size(), referencia->perfil.size());
        for (std::size_t k = 0; k < juntas->perfil.size(); ++k) {
            // The grid prices come from the spot and the band, not from any volatility, so they
            // must be identical.
            EXPECT_EQ(juntas->perfil[k].first, referencia->perfil[k].first);
            confere(juntas->perfil[k].second, referencia->perfil[k].second, 1e-3 * escala,
                    std::string(c.nome) + " perfil " + std::to_string(k));
        }
        // A flip missing from both maps would satisfy this line, so the next one demands that
        // there is one before it is dereferenced.
        ASSERT_EQ(juntas->virada.has_value(), referencia->virada.has_value()) << c.nome;
        ASSERT_TRUE(juntas->virada) << c.nome;
        confere(*juntas->virada, *referencia->virada, 0.0, std::string(c.nome) + " virada");
    }
}
