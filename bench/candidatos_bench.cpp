// The day's candidate list over a whole synthetic session: from the session in memory (and the 5-minute
// windows already fetched) to the list merged into the Carteira and simulador.json written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "candidatos/arquivo.hpp"
#include "sessao_sintetica.hpp"
#include "worker/lista_do_dia.hpp"

using namespace std::chrono;

namespace {

// A Friday and the Monday after it: the levels come from the last weekday before the signal day.
constexpr year_month_day kNiveis{2024y, March, 15d};
constexpr year_month_day kSinal{2024y, March, 18d};

// 60 days of 5-minute bars from 10:00 to 16:55, wandering around the spot, the signal day last.
qor::data::JanelaYahoo janela(double spot, int semente) {
    qor::data::JanelaYahoo j;
    double preco = spot;
    sys_days d = sys_days{kSinal} - days{59};
    for (; d <= sys_days{kSinal}; d += days{1}) {
        const weekday w{d};
        // Weekends get no entry at all; the 60 calendar days leave 42 days of 84 bars.
        if (w == Saturday || w == Sunday) continue;
        auto& barras = j[year_month_day{d}];
        for (std::uint32_t m = 600; m < 1020; m += 5) {
            // The remainder runs from 0 to 10, so each bar moves the price by at most 0.4% either
            // way. At m = 605 with semente 0 it is 0 and the price is multiplied by 0.996; at m =
            // 600 it is 5 and the price stays. The 5.0 must be a double: an unsigned subtraction
            // would wrap below zero.
            const double novo = preco * (1.0 + 0.004 * (((m + static_cast<std::uint32_t>(semente)) * 7919) % 11 - 5.0) / 5.0);
            barras.push_back({preco, novo, m});
            preco = novo;
        }
    }
    return j;
}

void BM_ListaDoDiaSessaoInteira(benchmark::State& state) {
    auto ativos = qor::teste::ativos_sinteticos(static_cast<int>(state.range(0)), 2000.0);
    for (auto& a : ativos) a.volume = 2e8;
    const auto pregao = qor::teste::sessao_sintetica(kNiveis, ativos,
                                                     {2024y / April / 19, 2024y / May / 17, 2024y / June / 21});
    std::vector<std::optional<qor::data::JanelaYahoo>> janelas;
    for (std::size_t i = 0; i < ativos.size(); ++i) janelas.emplace_back(janela(ativos[i].spot, static_cast<int>(i)));
    // The process id keeps two runs at the same time from writing to, or removing, each other's
    // folder.
    const auto pasta = std::filesystem::temp_directory_path() / ("qor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const auto arquivo = pasta / "simulador.json";
    const auto hora = local_days{kSinal} + 16h + 31min;
    std::size_t operacoes = 0;
    for (auto _ : state) {
        const auto niveis = qor::app::niveis_da_lista(pregao);
        auto r = qor::app::classificar_lista(niveis, janelas, kSinal, kNiveis, hora);
        // Counted before the move below hands the operations to the Carteira.
        operacoes = r.operacoes.size();
        // A new Carteira each time, so no iteration merges into the list left by the previous one.
        qor::simulador::Carteira carteira;
        carteira.juntar_lista(r.info(), std::move(r.operacoes));
        auto gravado = qor::simulador::gravar(carteira, arquivo);
        benchmark::DoNotOptimize(gravado);
    }
    std::filesystem::remove_all(pasta);
    state.counters["operacoes"] = static_cast<double>(operacoes);
}
BENCHMARK(BM_ListaDoDiaSessaoInteira)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
