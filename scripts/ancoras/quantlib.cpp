// The anchors of the option-math benchmarks in QuantLib (a one-off comparison, not part of the
// build): the same implied volatilities and the same 300-series map as bench/opcoes_bench.cpp,
// written with QuantLib's Black formula solver and calculator. scripts/ancoras.sh builds and
// runs it beside qor-bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <ql/pricingengines/blackcalculator.hpp>
#include <ql/pricingengines/blackformula.hpp>
#include <vector>

namespace {

using QuantLib::Option;

constexpr double kSpot = 100.0, kTaxa = 0.1, kPrazo = 0.25;

// Black–Scholes–Merton price with no dividend, the premiums the solvers start from.
double preco(double s, double k, double r, double sigma, double t, bool put) {
    const double f = s * std::exp(r * t), df = std::exp(-r * t);
    return QuantLib::blackFormula(put ? Option::Put : Option::Call, k, f, sigma * std::sqrt(t), df);
}

// Accuracy on σ√T: 1e-10 leaves the volatility within 1e-9, as qor's solver must.
double volatilidade(double s, double k, double r, double t, bool put, double premio) {
    const double f = s * std::exp(r * t), df = std::exp(-r * t);
    return QuantLib::blackFormulaImpliedStdDev(put ? Option::Put : Option::Call, k, f, premio, df, 0.0,
                                               QuantLib::Null<QuantLib::Real>(), 1e-10, 100) /
           std::sqrt(t);
}

// Arg 0: at the money; arg 1: far out of the money (K 160 call).
void BM_QuantLib_VolatilidadeImplicita(benchmark::State& estado) {
    const double k = estado.range(0) == 0 ? 100.0 : 160.0;
    const double premio = preco(kSpot, k, kTaxa, 0.45, kPrazo, false);
    double s = kSpot;
    for (auto _ : estado) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(volatilidade(s, k, kTaxa, kPrazo, false, premio));
    }
    estado.counters["erro_vol"] = std::fabs(volatilidade(s, k, kTaxa, kPrazo, false, premio) - 0.45);
}
BENCHMARK(BM_QuantLib_VolatilidadeImplicita)->Arg(0)->Arg(1);

struct Serie {
    double strike, oi, premio;
    bool put;
};

// bench/opcoes_bench.cpp's chain: 150 strikes, a call and a put on each, a smile, skewed open interest.
std::vector<Serie> cadeia() {
    std::vector<Serie> series;
    const double t = 30.0 / 365.0;
    for (int i = 0; i < 150; ++i) {
        const double k = kSpot * (0.7 + 0.6 * i / 149);
        const double m = std::log(k / kSpot);
        const double sigma = 0.3 + 0.8 * m * m - 0.1 * m;
        for (bool put : {false, true}) {
            const double centro = put ? -0.06 : 0.05;
            const double largura = put ? 0.10 : 0.12;
            const double dispersao =
                static_cast<double>((1u * 2654435761u + static_cast<unsigned>(2 * i + put) * 40503u) % 1000u);
            series.push_back(
                {k, 10.0 + (put ? 9000.0 : 6000.0) * std::exp(-std::pow((m - centro) / largura, 2)) + dispersao,
                 std::max(0.01, preco(kSpot, k, kTaxa, sigma, t, put)), put});
        }
    }
    return series;
}

double gamma(double s, double k, double r, double desvio, double t) {
    const QuantLib::BlackCalculator c(Option::Call, k, s * std::exp(r * t), desvio, std::exp(-r * t));
    return c.gamma(s);
}

// The map: each volatility solved, the exposure per strike at the spot, 161 profile points.
void BM_QuantLib_Mapa300Series(benchmark::State& estado) {
    const auto series = cadeia();
    const double t = (30.0 * 86400.0 - 3.0 * 3600.0) / 86400.0 / 365.0;
    for (auto _ : estado) {
        std::vector<std::pair<const Serie*, double>> usadas;
        for (const auto& s : series) {
            try {
                usadas.emplace_back(&s, volatilidade(kSpot, s.strike, kTaxa, t, s.put, s.premio) * std::sqrt(t));
            } catch (const std::exception&) {
            }
        }
        std::map<long long, std::pair<double, double>> linhas;
        double total = 0.0;
        for (const auto& [s, desvio] : usadas) {
            const double g =
                gamma(kSpot, s->strike, kTaxa, desvio, t) * (s->put ? -1.0 : 1.0) * s->oi * kSpot * kSpot * 0.01;
            auto& l = linhas[std::llround(s->strike * 10000.0)];
            (s->put ? l.second : l.first) += g;
            total += g;
        }
        std::vector<double> perfil(161);
        for (int k = 0; k < 161; ++k) {
            const double p = 0.8 * kSpot + k * (0.4 * kSpot / 160.0);
            for (const auto& [s, desvio] : usadas)
                perfil[k] += gamma(p, s->strike, kTaxa, desvio, t) * (s->put ? -1.0 : 1.0) * s->oi * p * p * 0.01;
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(perfil.data());
    }
}
BENCHMARK(BM_QuantLib_Mapa300Series)->Unit(benchmark::kMillisecond);

}  // namespace
