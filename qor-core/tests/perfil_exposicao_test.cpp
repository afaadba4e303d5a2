/*
 * Holds the vector builds of the exponential, the logarithm and the exposure profile to results
 * from the standard library. The exponential builds the processor supports are run on the same
 * inputs and may differ from std::exp by one unit in the last place inside their range. For the
 * profile, cadeias supplies chains, series_da expands each into series, and referencia sums them
 * price by price; calcular_mapa and the separate builds are both measured against that sum. The
 * last test is stricter and asks for equal bits between four and eight lanes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "exponencial.hpp"
#include "mapa.hpp"
#include "perfil_exposicao.hpp"

using namespace qor::core;
using namespace std::chrono;

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

using Variante = void (*)(std::span<const double>, std::span<double>);

// The builds this processor can run.
std::vector<std::pair<const char*, Variante>> variantes_exp() {
    std::vector<std::pair<const char*, Variante>> v{{"básica", detalhe::exponenciais_basicas}};
    // Each wider build is listed only after the processor is asked, since running instructions it
    // lacks would end the whole test program.
    if (detalhe::tem_vetor_largo()) v.emplace_back("larga", detalhe::exponenciais_largas);
    if (detalhe::tem_vetor_de_8()) v.emplace_back("de 8", detalhe::exponenciais_de_8);
    return v;
}

// Read as integers, neighbouring doubles of one sign differ by 1, so the difference counts the
// representable steps between them. The count has that meaning only when both values have the same
// sign.
std::uint64_t ulps_entre(double a, double b) {
    const auto ia = std::bit_cast<std::int64_t>(a);
    const auto ib = std::bit_cast<std::int64_t>(b);
    return ia > ib ? std::uint64_t(ia - ib) : std::uint64_t(ib - ia);
}

}  // namespace

TEST(Exponencial, UmaUnidadeNaUltimaCasaDaBibliotecaEForaDaFaixaEAPropria) {
    std::vector<double> x = {0.0,   -0.0,   1e-300, -1e-300, 0.5,    -0.5,    0.34657359027997264, 1.0,
                             -1.0,  10.0,   -10.0,  -37.5,   700.0,  -700.0,  707.0,               -707.0};
    // The fixed seed repeats the same inputs, so a failure can be reproduced.
    std::mt19937_64 gerador(12);
    std::uniform_real_distribution<double> perto(-1.0, 1.0);
    std::uniform_real_distribution<double> longe(-707.0, 707.0);
    for (int i = 0; i < 20000; ++i) x.push_back(perto(gerador));
    for (int i = 0; i < 20000; ++i) x.push_back(longe(gerador));
    // Marks where the tolerance changes: inputs before this index may be one unit off, those after
    // it must match the library bit for bit. New values inside the range have to be added above
    // this line.
    const std::size_t na_faixa = x.size();
    // Past the range: subnormal results, underflow to zero, overflow, and the special values.
    const std::vector<double> fora = {-707.0000001, -708.5, -720.0, -745.0, -745.1332, -746.0, -1e6,
                                      707.0000001,  709.7,  710.0,  inf_,   -inf_,     nan_};
    x.insert(x.end(), fora.begin(), fora.end());

    for (const auto& [nome, variante] : variantes_exp()) {
        std::vector<double> y(x.size());
        variante(x, y);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double esperado = std::exp(x[i]);
            // NaN is tested apart because its bits may differ between two correct results.
            if (std::isnan(esperado)) {
                EXPECT_TRUE(std::isnan(y[i])) << nome;
            } else if (i < na_faixa) {
                EXPECT_LE(ulps_entre(y[i], esperado), 1u) << nome << " e^" << x[i];
            } else {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(y[i]), std::bit_cast<std::uint64_t>(esperado))
                    << nome << " e^" << x[i];
            }
        }
        // The first input is 0, and e^0 must be exactly 1; one unit off is not accepted here.
        EXPECT_EQ(y[0], 1.0) << nome;
    }
    // The dispatching entry gives one of the builds, whole.
    std::vector<double> y(x.size());
    exponenciais(x, y);
    // The test does not know which build was chosen, so it applies the limit common to them. Index
    // 200 falls among the random values between -1 and 1.
    EXPECT_LE(ulps_entre(y[200], std::exp(x[200])), 1u);
}

// The lanes' logarithm, in both arithmetics: within one unit in the last place of std::log
// over the whole normal range, and every value it cannot take is marked for the library.
TEST(Exponencial, LogaritmoNoVetorAUmaUnidadeDaBibliotecaEOResto) {
    std::vector<double> x = {1.0,
                             0.5,
                             2.0,
                             0.7071067811865476,
                             1.4142135623730951,
                             1e-300,
                             1e300,
                             2.2250738585072014e-308,
                             1.7976931348623157e308};
    std::mt19937_64 gerador(35);
    std::uniform_real_distribution<double> perto(0.5, 2.0);
    std::uniform_real_distribution<double> expoente(-700.0, 700.0);
    for (int i = 0; i < 20000; ++i) x.push_back(perto(gerador));
    // Drawing the exponent spreads the values evenly over magnitudes from e^-700 to e^700. Drawing
    // the value itself would give almost nothing but huge numbers.
    for (int i = 0; i < 20000; ++i) x.push_back(std::exp(expoente(gerador)));
    for (const double v : x) {
        std::uint64_t fora_basico = 0, fora_fundido = 0;
        EXPECT_LE(ulps_entre(detalhe::ln_no_vetor<false>(v, fora_basico), std::log(v)), 1u) << v;
        EXPECT_LE(ulps_entre(detalhe::ln_no_vetor<true>(v, fora_fundido), std::log(v)), 1u) << v;
        // The mark is the top bit of the accumulator. Either arithmetic setting it for a normal
        // positive value would send that value to the library without need.
        EXPECT_EQ((fora_basico | fora_fundido) >> 63, 0u) << v;
    }
    // Zeros, negatives, subnormals, infinities and NaN. The returned number is thrown away,
    // because for these inputs only the mark counts.
    for (const double v : {0.0, -0.0, -1.0, -1e300, 1e-310, 4.9e-324, inf_, -inf_, nan_}) {
        std::uint64_t fora = 0;
        (void)detalhe::ln_no_vetor<true>(v, fora);
        EXPECT_EQ(fora >> 63, 1u) << v;
    }
}

namespace {

constexpr year_month_day hoje{2026y, December, 14d};

// One row of the test grid; its series are the product of strikes, volatilities and the two option
// kinds.
struct Cadeia {
    const char* nome;
    double spot;
    double taxa;
    double dividendo;
    int dias;
    std::vector<double> strikes;  // as fractions of the spot
    std::vector<double> vols;
    bool invertida;
};

std::vector<SerieOpcao> series_da(const Cadeia& c) {
    std::vector<SerieOpcao> series;
    unsigned n = 0;
    for (const double fracao : c.strikes) {
        for (const double vol : c.vols) {
            for (const bool put : {false, true}) {
                SerieOpcao s;
                s.simbolo = "S";
                s.ativo = "A";
                s.strike = fracao * c.spot;
                // Scatters the open interest between 1 and 3001 in a fixed way: n = 0 gives 1 and
                // n = 1 gives 1918. Uneven weights keep a mistake in one term from being balanced
                // by its neighbour, and the minimum of 1 keeps each series in the map.
                s.oi = 1.0 + double((n * 7919u) % 3001u);
                s.multiplicador = (n % 3 == 0) ? 100.0 : 1.0;
                s.vencimento = sys_days{hoje} + days{c.dias};
                s.put = put;
                // An informed volatility leaves the map no premium to solve, so the comparison is
                // about the profile alone.
                s.iv = vol;
                series.push_back(s);
                ++n;
            }
        }
    }
    return series;
}

ParametrosMapa parametros_de(const Cadeia& c) {
    ParametrosMapa p;
    p.min_oi = 0.0;
    p.convencao_invertida = c.invertida;
    return p;  // whole days, 161 points over 0.8–1.2 of the spot
}

// The profile as it was computed price by price, one library exponential per series and
// price, with every series of the chain kept (all of them pass the filters here). Also the
// sum of the terms' sizes at each price, the scale against which a cancelling sum is judged.
struct PerfilDeReferencia {
    std::vector<TermoDoPerfil> termos;
    std::vector<double> precos, ln_precos, soma, escala;
};

PerfilDeReferencia referencia(const Cadeia& c, const std::vector<SerieOpcao>& series) {
    PerfilDeReferencia r;
    const bool call_positiva = !c.invertida;
    for (const auto& s : series) {
        const double prazo = static_cast<double>(c.dias) / 365.0;
        const double sigma = *s.iv;
        // A call gets +1 and a put -1; under the inverted convention both signs change.
        const double sinal = (s.put != call_positiva) ? 1.0 : -1.0;
        const double vol = sigma * std::sqrt(prazo);
        // Gamma at price p is e^(-qT)·φ(d1)/(p·σ√T), and exposure multiplies it by p² × 0.01,
        // which leaves a single p. What does not depend on the price goes into the term once;
        // 0.3989… is 1/√(2π), the constant of φ. The loop below then needs one exponential and one
        // product by p for each term.
        r.termos.push_back({std::log(s.strike), (sigma * sigma / 2.0 + (c.taxa - c.dividendo)) * prazo, 1.0 / vol,
                            0.3989422804014327 * std::exp(-c.dividendo * prazo) / vol * sinal * s.oi *
                                s.multiplicador * 0.01});
    }
    const double lo = 0.8 * c.spot;
    const double hi = 1.2 * c.spot;
    // 161 points have 160 gaps: with a spot of 100 the prices go from 80 to 120 by 0.25.
    const double passo = (hi - lo) / 160.0;
    for (int k = 0; k < 161; ++k) {
        // The map's prices are compared with these by exact equality, so the order of operations
        // matters: another form of the same sum could round differently.
        const double p = static_cast<double>(k) * passo + lo;
        const double ln_p = std::log(p);
        double exposicao = 0.0;
        double escala = 0.0;
        for (const auto& t : r.termos) {
            const double d1 = (ln_p - t.ln_strike + t.deriva) * t.inv_vol;
            const double termo = std::exp(-d1 * d1 / 2.0) * t.fator * p;
            exposicao += termo;
            // Adds sizes without signs, so it stays large where calls and puts cancel in the
            // exposure.
            escala += std::fabs(termo);
        }
        r.precos.push_back(p);
        r.ln_precos.push_back(ln_p);
        r.soma.push_back(exposicao);
        r.escala.push_back(escala);
    }
    return r;
}

// Relative to the figure itself, or to a thousandth of its terms' sizes where the terms
// cancel each other almost to zero.
void confere_igual(double obtido, double esperado, double escala, const std::string& onde) {
    // Where each term underflows to zero, both figures behind this base are zero and the result
    // must be exactly zero.
    const double base = std::max(std::fabs(esperado), 1e-3 * escala);
    EXPECT_LE(std::fabs(obtido - esperado), 1e-12 * base) << onde << ": " << obtido << " vs " << esperado;
}

// The rows differ in term, rate, dividend, convention and distance from the money. With a
// volatility of 0.01 and one day, σ√T is about 0.00052; a strike at 0.75 of the spot is then at
// least 123 deviations from any grid price, and d1²/2 is above 7000. Its terms vanish at each
// price, so that row's expected profile is zero throughout and has no flip.
const std::vector<Cadeia>& cadeias() {
    static const std::vector<Cadeia> todas = {
        {"B3 líquida", 37.42, 0.1, 0.0, 21, {0.7, 0.85, 0.95, 1.0, 1.02, 1.1, 1.3}, {0.25, 0.4}, false},
        {"B3 invertida com dividendo", 12.05, 0.135, 0.06, 3, {0.9, 0.97, 1.0, 1.05}, {0.3, 0.9}, true},
        {"Bitcoin", 98000.0, 0.0, 0.0, 1, {0.5, 0.9, 0.99, 1.0, 1.01, 1.5}, {0.45, 0.6}, false},
        // d1²/2 past the vector range at some or all prices: the library's underflow,
        // subnormals included, must come through unchanged.
        {"strikes extremos", 100.0, 0.05, 0.0, 2, {0.01, 0.2, 0.5, 1.0, 2.5, 40.0}, {0.01, 0.02, 5.0}, false},
        {"vol mínima longe do dinheiro", 100.0, 0.0, 0.0, 1, {0.6, 0.7, 0.75, 1.3, 1.5}, {0.01}, false},
        {"prazo longo", 250.0, 0.12, 0.03, 730, {0.05, 0.5, 1.0, 2.0, 10.0}, {0.01, 1.0, 5.0}, true},
    };
    return todas;
}

}  // namespace

TEST(PerfilDeExposicao, MapaIgualAoCalculoPrecoAPrecoEmUmaGradeDeCadeias) {
    for (const auto& c : cadeias()) {
        const auto series = series_da(c);
        const auto ref = referencia(c, series);
        const MercadoMapa m{c.spot, c.taxa, c.dividendo, local_days{hoje} + 10h};
        const auto mapa = calcular_mapa(series, m, parametros_de(c));
        ASSERT_TRUE(mapa) << c.nome << ": " << mapa.error().texto();
        // The reference sums the whole chain, so a series dropped by the map's filters would make
        // the two profiles differ for a reason unrelated to the arithmetic.
        ASSERT_EQ(mapa->series_usadas, series.size()) << c.nome;
        ASSERT_EQ(mapa->perfil.size(), 161u);
        for (std::size_t k = 0; k < 161; ++k) {
            EXPECT_EQ(mapa->perfil[k].first, ref.precos[k]) << c.nome;
            confere_igual(mapa->perfil[k].second, ref.soma[k], ref.escala[k], std::string(c.nome) + " ponto " +
                                                                                  std::to_string(k));
        }
        std::vector<std::pair<double, double>> perfil_ref;
        for (std::size_t k = 0; k < 161; ++k) perfil_ref.emplace_back(ref.precos[k], ref.soma[k]);
        // The flip is searched in the reference profile with the same function, so a difference
        // can only come from the profile values. Its presence is compared first, because near zero
        // a small error could add or remove a crossing.
        const auto virada_ref = achar_virada(perfil_ref, c.spot);
        ASSERT_EQ(mapa->virada.has_value(), virada_ref.has_value()) << c.nome;
        if (virada_ref) confere_igual(*mapa->virada, *virada_ref, 0.0, std::string(c.nome) + " virada");
    }
}

TEST(PerfilDeExposicao, AsDuasConstrucoesDaoOMesmoPerfil) {
    using Soma = void (*)(std::span<const TermoDoPerfil>, std::span<const double>, std::span<const double>,
                          std::span<double>);
    // The builds are called here with the reference's own terms and prices. The map's filters and
    // factors play no part, and a difference points to the summation itself.
    std::vector<std::pair<const char*, Soma>> variantes{{"básica", detalhe::somar_perfil_basico}};
    if (detalhe::tem_vetor_largo()) variantes.emplace_back("larga", detalhe::somar_perfil_largo);
    if (detalhe::tem_vetor_de_8()) variantes.emplace_back("de 8", detalhe::somar_perfil_de_8);
    for (const auto& c : cadeias()) {
        const auto ref = referencia(c, series_da(c));
        for (const auto& [nome, somar] : variantes) {
            std::vector<double> soma(ref.precos.size(), 0.0);
            somar(ref.termos, ref.precos, ref.ln_precos, soma);
            for (std::size_t k = 0; k < soma.size(); ++k) {
                confere_igual(soma[k], ref.soma[k], ref.escala[k],
                              std::string(c.nome) + " " + nome + " ponto " + std::to_string(k));
            }
        }
    }
}

// Eight lanes run the four-lane build's fused arithmetic element by element: the profile is
// the same to the last bit, so the processor a map runs on never changes a figure.
TEST(PerfilDeExposicao, OitoFaixasDaoOPerfilDeQuatroBitABit) {
    // Reports the test as skipped, so that a processor without these vectors does not count as
    // having confirmed the match.
    if (!detalhe::tem_vetor_de_8()) GTEST_SKIP() << "este processador não tem vetores de 8";
    for (const auto& c : cadeias()) {
        const auto ref = referencia(c, series_da(c));
        std::vector<double> quatro(ref.precos.size(), 0.0), oito(ref.precos.size(), 0.0);
        detalhe::somar_perfil_largo(ref.termos, ref.precos, ref.ln_precos, quatro);
        detalhe::somar_perfil_de_8(ref.termos, ref.precos, ref.ln_precos, oito);
        for (std::size_t k = 0; k < quatro.size(); ++k)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(oito[k]), std::bit_cast<std::uint64_t>(quatro[k]))
                << c.nome << " ponto " << k;
    }
}
