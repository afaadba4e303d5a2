// The gamma-map setup: one decision per Bitcoin map, over a day of maps that touch the walls, break out and
// turn the regime, so that entries, holds, exits and pauses all take their share; and the save of a long
// history to futuros-qor.json.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "futuros/arquivo.hpp"
#include "futuros/regras.hpp"

using namespace std::chrono;
using namespace qor::app::futuros;

namespace {

constexpr DataHora kInicio = local_days{2026y / 12 / 14};

// One map a minute for a day: the spot swings between the walls and now and then through them; the total
// changes sign every few hours.
std::vector<Mapa> dia_de_mapas() {
    std::vector<Mapa> v;
    for (int i = 0; i < 1440; ++i) {
        const double t = i / 1440.0 * 2.0 * 3.141592653589793;
        const double spot = 100000.0 + 3200.0 * std::sin(7.0 * t) + 900.0 * std::sin(31.0 * t);
        const double total = 4.0e6 * std::sin(3.0 * t) + 5.0e5;
        v.push_back(Mapa{kInicio + minutes{i}, spot, 103000.0 + 200.0 * std::sin(t), 97000.0, 100500.0, total});
    }
    return v;
}

void BM_DecisaoPorMapa(benchmark::State& state) {
    const std::vector<Mapa> mapas = dia_de_mapas();
    std::size_t operacoes = 0;
    for (auto _ : state) {
        Carteira c;
        c.ligado = true;
        c.setup.espera_minutos = 5;
        for (const Mapa& m : mapas) benchmark::DoNotOptimize(c.avaliar_mapa(m));
        operacoes = c.operacoes.size();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mapas.size()));
    state.counters["operacoes_no_dia"] = static_cast<double>(operacoes);
}
BENCHMARK(BM_DecisaoPorMapa)->Unit(benchmark::kMicrosecond);

// A decision with a long history behind it: the scan for the last close must not grow with the list.
void BM_DecisaoComHistoricoLongo(benchmark::State& state) {
    const std::vector<Mapa> mapas = dia_de_mapas();
    Carteira base;
    base.ligado = true;
    for (const Mapa& m : mapas) base.avaliar_mapa(m);
    while (base.operacoes.size() < 10000) base.operacoes.insert(base.operacoes.begin(), base.operacoes.front());
    if (base.aberta() != nullptr) base.fechar_operacao(Motivo::Mao, 100000.0, mapas.back().quando);
    // In the middle of the range, past the pause: the whole rule runs and nothing is recorded.
    const Mapa m{mapas.back().quando + hours{2}, 100000.0, 103000.0, 97000.0, 100500.0, 1.0e6};
    for (auto _ : state) benchmark::DoNotOptimize(base.avaliar_mapa(m));
}
BENCHMARK(BM_DecisaoComHistoricoLongo)->Unit(benchmark::kMicrosecond);

void BM_GravarHistorico(benchmark::State& state) {
    const std::vector<Mapa> mapas = dia_de_mapas();
    Carteira c;
    c.ligado = true;
    for (const Mapa& m : mapas) c.avaliar_mapa(m);
    while (c.operacoes.size() < static_cast<std::size_t>(state.range(0))) c.operacoes.push_back(c.operacoes.front());
    const auto pasta = std::filesystem::temp_directory_path() / ("qor-bench-futuros-" + std::to_string(::getpid()));
    for (auto _ : state) {
        auto r = gravar(c, pasta / "futuros-qor.json");
        if (!r) state.SkipWithError(r.error().c_str());
    }
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_GravarHistorico)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
