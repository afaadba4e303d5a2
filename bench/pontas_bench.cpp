// The tips setup's simulation step over a year of one-minute candles of the perpetual.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pontas/carteira.hpp"

namespace {

using namespace std::chrono;

// A year of one-minute candles from a seeded random walk around 100 000 (about 0.05 % a minute).
std::vector<qor::data::Candle> ano_de_candles() {
    std::vector<qor::data::Candle> v;
    v.reserve(525600);
    std::uint64_t semente = 0x9e3779b97f4a7c15ULL;
    auto aleatorio = [&] {
        semente = semente * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(semente >> 11) / 9007199254740992.0;  // [0, 1)
    };
    double preco = 100000.0;
    const local_seconds inicio = local_days{2025y / January / 1};
    for (int i = 0; i < 525600; ++i) {
        qor::data::Candle c;
        c.hora = inicio + minutes{i};
        c.abertura = preco;
        const double fim = preco * (1.0 + (aleatorio() - 0.5) * 0.001);
        c.maxima = std::max(preco, fim) * (1.0 + aleatorio() * 0.0006);
        c.minima = std::min(preco, fim) * (1.0 - aleatorio() * 0.0006);
        c.fechamento = fim;
        preco = fim;
        v.push_back(c);
    }
    return v;
}

void BM_PontasUmAnoDeCandlesDeUmMinuto(benchmark::State& estado) {
    const std::vector<qor::data::Candle> candles = ano_de_candles();
    std::size_t operacoes = 0;
    for (auto _ : estado) {
        qor::app::pontas::Carteira c;
        c.ligado = true;
        c.setup.minutos = 1;
        c.setup.minutos_maximos = 30;
        for (std::size_t i = 1; i < candles.size(); ++i) {
            // One reading a candle, taken as it closes, 59 s into it.
            c.passo_simulado(candles[i - 1], candles[i], candles[i].hora + seconds{59});
        }
        operacoes = c.operacoes.size();
        benchmark::DoNotOptimize(c);
    }
    estado.counters["operacoes"] = static_cast<double>(operacoes);
    estado.SetItemsProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(candles.size()));
}
BENCHMARK(BM_PontasUmAnoDeCandlesDeUmMinuto)->Unit(benchmark::kMillisecond);

}  // namespace
