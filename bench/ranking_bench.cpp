// The B3 ranking of a whole synthetic session, from the session in memory to the rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "b3/pregao.hpp"
#include "sessao_sintetica.hpp"
#include "worker/ranking.hpp"

using namespace std::chrono;

namespace {

constexpr year_month_day kDia{2024y, March, 15d};

// About 200 underlyings, each with three expiries of 20 strikes (a call and a put on each):
// 24 000 series priced from a volatility smile, so every map solves every volatility.
qor::data::Pregao sessao_inteira(int ativos) {
    return qor::teste::sessao_sintetica(kDia, qor::teste::ativos_sinteticos(ativos),
                                        {2024y / April / 19, 2024y / May / 17, 2024y / June / 21});
}

void BM_RankingSessaoInteira(benchmark::State& state) {
    const auto pregao = sessao_inteira(static_cast<int>(state.range(0)));
    const auto ajustes = qor::app::Ajustes::padrao();
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto r = qor::app::calcular_ranking(pregao, ajustes);
        linhas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK(BM_RankingSessaoInteira)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
