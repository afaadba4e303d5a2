// Option math: one gamma, one implied-volatility solve, a chain's volatilities, one chain's map, a whole
// session.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "alocacoes.hpp"
#include "mapa.hpp"
#include "precificacao.hpp"
#include "volatilidade.hpp"

using namespace qor::core;
using namespace std::chrono;

namespace {

constexpr year_month_day hoje{2026y, December, 14d};

// A B3-like chain: `strikes` strikes around the spot, a call and a put on each, premiums from
// a volatility smile and no informed volatility, so every series is solved by the map. The
// open interest is skewed as on a real chain (calls gather above the spot, puts below, with
// some scatter), so the calls' and the puts' exposures do not cancel and the profile crosses
// zero: a lost term or a wrong sign shows in the figures.
std::vector<SerieOpcao> cadeia(int strikes, double spot, unsigned semente) {
    std::vector<SerieOpcao> series;
    series.reserve(2 * static_cast<size_t>(strikes));
    const year_month_day vencimento = sys_days{hoje} + days{30};
    const double t = 30.0 / 365.0;
    for (int i = 0; i < strikes; ++i) {
        const double k = spot * (0.7 + 0.6 * i / (strikes - 1));
        const double m = std::log(k / spot);
        const double sigma = 0.3 + 0.8 * m * m - 0.1 * m;
        for (bool put : {false, true}) {
            const double centro = put ? -0.06 : 0.05;
            const double largura = put ? 0.10 : 0.12;
            const double dispersao =
                static_cast<double>((semente * 2654435761u + static_cast<unsigned>(2 * i + put) * 40503u) % 1000u);
            SerieOpcao s;
            s.simbolo = "X";
            s.ativo = "ATIVO";
            s.strike = k;
            s.oi = 10.0 + (put ? 9000.0 : 6000.0) * std::exp(-std::pow((m - centro) / largura, 2)) + dispersao;
            s.multiplicador = 1.0;
            s.vencimento = vencimento;
            s.put = put;
            s.preco = std::max(0.01, *calcular_preco({spot, k, 0.1, 0.0, sigma, t}, put));
            series.push_back(s);
        }
    }
    return series;
}

ParametrosMapa parametros_b3() {
    ParametrosMapa p;
    p.min_oi = 1.0;
    p.intradiario = true;
    p.hora_vencimento = 18h;
    return p;
}

MercadoMapa mercado(double spot) { return {spot, 0.1, 0.0, local_days{hoje} + 15h}; }

void BM_Gamma(benchmark::State& estado) {
    EntradaPreco e{100, 105, 0.1, 0.02, 0.3, 0.25};
    const auto antes = qor::bench::alocacoes();
    for (auto _ : estado) {
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(calcular_gamma(e));
    }
    estado.counters["alocacoes"] = static_cast<double>(qor::bench::alocacoes() - antes);
}
BENCHMARK(BM_Gamma);

void BM_Preco(benchmark::State& estado) {
    EntradaPreco e{100, 105, 0.1, 0.02, 0.3, 0.25};
    const auto antes = qor::bench::alocacoes();
    for (auto _ : estado) {
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(calcular_preco(e, true));
    }
    estado.counters["alocacoes"] = static_cast<double>(qor::bench::alocacoes() - antes);
}
BENCHMARK(BM_Preco);

// Arg 0: at the money; arg 1: far out of the money.
void BM_VolatilidadeImplicita(benchmark::State& estado) {
    const double strike = estado.range(0) == 0 ? 100.0 : 160.0;
    EntradaPreco e{100, strike, 0.1, 0.0, 0.0, 0.25};
    EntradaPreco com = e;
    com.sigma = 0.45;
    const double preco = *calcular_preco(com, false);
    const auto antes = qor::bench::alocacoes();
    for (auto _ : estado) {
        benchmark::DoNotOptimize(e);
        auto r = volatilidade_implicita(e, false, preco, 0.01, 5.0);
        benchmark::DoNotOptimize(r);
    }
    estado.counters["alocacoes"] = static_cast<double>(qor::bench::alocacoes() - antes);
    estado.SetLabel(estado.range(0) == 0 ? "no dinheiro" : "muito fora do dinheiro");
}
BENCHMARK(BM_VolatilidadeImplicita)->Arg(0)->Arg(1);

// The volatilities of a chain of 300 series (the map's benchmark chain): arg 0 one series
// after another, arg 1 together in vector lanes, as the map solves them.
void BM_VolatilidadesDaCadeia(benchmark::State& estado) {
    const auto series = cadeia(150, 100.0, 1);
    const double t = (30.0 * 86400.0 - 3.0 * 3600.0) / 86400.0 / 365.0;
    std::vector<PedidoDeVolatilidade> pedidos;
    for (const auto& s : series) pedidos.push_back({{100.0, s.strike, 0.1, 0.0, 0.0, t}, s.put, *s.preco});
    const bool juntas = estado.range(0) == 1;
    for (auto _ : estado) {
        if (juntas) {
            auto r = volatilidades_implicitas(pedidos, 0.01, 5.0);
            benchmark::DoNotOptimize(r);
        } else {
            for (const auto& p : pedidos) {
                auto r = volatilidade_implicita(p.entrada, p.put, p.preco, 0.01, 5.0);
                benchmark::DoNotOptimize(r);
            }
        }
    }
    estado.SetItemsProcessed(estado.iterations() * static_cast<int64_t>(pedidos.size()));
    estado.SetLabel(juntas ? "em faixas" : "uma a uma");
}
BENCHMARK(BM_VolatilidadesDaCadeia)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A few figures of the map against the same sums done series by series with the public
// formulas (each volatility solved on its own, each gamma priced on its own).
bool confere_com_o_caminho_escalar(const std::vector<SerieOpcao>& series, const MercadoMapa& m,
                                   const ParametrosMapa& p, const MapaGamma& mapa) {
    const double t = static_cast<double>(duration_cast<seconds>(local_days{(sys_days{hoje} + days{30}).time_since_epoch()} + p.hora_vencimento -
                                                                m.agora)
                                             .count()) /
                     86400.0 / p.dias_no_ano;
    std::vector<std::pair<const SerieOpcao*, double>> usadas;
    for (const auto& s : series) {
        const auto iv = volatilidade_implicita({m.spot, s.strike, m.taxa, m.dividendo, 0.0, t}, s.put, *s.preco,
                                               p.iv_min, p.iv_max);
        if (iv && s.oi >= p.min_oi) usadas.emplace_back(&s, *iv);
    }
    if (usadas.size() != mapa.series_usadas) return false;
    const auto exposicao = [&](double preco) {
        double soma = 0.0, escala = 0.0;
        for (const auto& [s, sigma] : usadas) {
            const double g = *calcular_gamma({preco, s->strike, m.taxa, m.dividendo, sigma, t}) *
                             (s->put ? -1.0 : 1.0) * s->oi * s->multiplicador * preco * preco * 0.01;
            soma += g;
            escala += std::fabs(g);
        }
        return std::pair{soma, escala};
    };
    const auto [total, escala_total] = exposicao(m.spot);
    if (std::fabs(total - mapa.qor_total) > 1e-12 * escala_total) return false;
    for (const std::size_t k : {std::size_t{0}, std::size_t{40}, std::size_t{80}, std::size_t{117}, std::size_t{160}}) {
        const auto [soma, escala] = exposicao(mapa.perfil[k].first);
        if (std::fabs(soma - mapa.perfil[k].second) > 1e-12 * escala) return false;
    }
    return mapa.virada.has_value();
}

void BM_CalcularMapa300Series(benchmark::State& estado) {
    const auto series = cadeia(150, 100.0, 1);
    const auto p = parametros_b3();
    const auto m = mercado(100.0);
    if (!confere_com_o_caminho_escalar(series, m, p, *calcular_mapa(series, m, p))) {
        estado.SkipWithError("o mapa não bate com o cálculo série a série");
        return;
    }
    for (auto _ : estado) {
        auto mapa = calcular_mapa(series, m, p);
        benchmark::DoNotOptimize(mapa);
    }
    estado.SetItemsProcessed(estado.iterations() * static_cast<int64_t>(series.size()));
}
BENCHMARK(BM_CalcularMapa300Series)->Unit(benchmark::kMillisecond);

// What the B3 ranking computes: one map per underlying, 200 chains of 150 series.
void BM_SessaoInteira(benchmark::State& estado) {
    std::vector<std::vector<SerieOpcao>> cadeias;
    std::vector<double> spots;
    for (unsigned i = 0; i < 200; ++i) {
        spots.push_back(5.0 + 0.9 * i);
        cadeias.push_back(cadeia(75, spots.back(), i));
    }
    const auto p = parametros_b3();
    for (auto _ : estado) {
        for (size_t i = 0; i < cadeias.size(); ++i) {
            auto mapa = calcular_mapa(cadeias[i], mercado(spots[i]), p);
            benchmark::DoNotOptimize(mapa);
        }
    }
}
BENCHMARK(BM_SessaoInteira)->Unit(benchmark::kMillisecond);

}  // namespace
