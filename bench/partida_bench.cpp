// The real program in a real window (run it under a display: xvfb-run): from the window's opening to the
// first frame that draws the ranking with its rows, on the B3 sample day kept in the cache with every outside
// service at a loopback address that refuses. Then the resident memory, and the CPU that the window left alone
// on that ranking burns over 20 seconds. The time is the start-up; the counters carry the rest.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "amostra_b3.hpp"
#include "aplicativo/programa.hpp"
#include "pasta_temporaria.hpp"

namespace {

using namespace std::chrono;
using namespace qor::app;

// The resident set and its peak, in MB, from the kernel's account of this process.
std::pair<double, double> memoria_residente() {
    std::ifstream f("/proc/self/status");
    std::string linha;
    double rss = 0.0;
    double pico = 0.0;
    while (std::getline(f, linha)) {
        if (linha.starts_with("VmRSS:")) rss = std::strtod(linha.c_str() + 6, nullptr) / 1024.0;
        if (linha.starts_with("VmHWM:")) pico = std::strtod(linha.c_str() + 6, nullptr) / 1024.0;
    }
    return {rss, pico};
}

double cpu_do_processo() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_PartidaAteORankingDesenhado(benchmark::State& state) {
    if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0') {
        state.SkipWithError("sem DISPLAY: rode sob xvfb-run");
        return;
    }
    constexpr auto kOcioso = seconds{20};
    for (auto _ : state) {
        qor::teste::PastaTemporaria pasta;
        ::setenv("APPDATA", (pasta / "roaming").c_str(), 1);
        for (const char* v : {"XDG_CONFIG_HOME", "BINANCE_API_KEY", "BINANCE_API_SECRET", "DBUS_SESSION_BUS_ADDRESS"})
            ::unsetenv(v);
        qor::teste::criar_amostra_b3(pasta / "roaming", dia_anterior(data_local(system_clock::now())));
        ::setenv(kVariavelServicos, "http://127.0.0.1:9", 1);

        ui::OpcoesDaJanela opcoes;
        opcoes.maximizada = false;
        std::size_t linhas = 0;
        double partida = 0.0;
        std::pair<double, double> memoria;
        double cpu_inicio = 0.0;
        double cpu_fim = 0.0;
        int quadros_ociosos = 0;
        std::atomic<bool> acabou{false};
        std::thread relogio;
        const auto inicio = steady_clock::now();
        const auto limite = inicio + seconds{120};
        executar_qor(opcoes, [&](Aplicativo& app, ui::JanelaPrincipal& janela) {
            if (steady_clock::now() > limite) return false;
            if (linhas == 0) {
                // The frame just drawn applied the ranking and drew its rows.
                if (app.linhas_ranking.empty() || app.status) return true;
                partida = duration<double>(steady_clock::now() - inicio).count();
                linhas = app.linhas_ranking.size();
                memoria = memoria_residente();
                cpu_inicio = cpu_do_processo();
                // Nothing touches the window from here on; one wake-up at the end lets the loop see the time.
                relogio = std::thread([&acabou, r = janela.repintura(), kOcioso] {
                    std::this_thread::sleep_for(kOcioso);
                    acabou = true;
                    r->repintar_agora();
                });
                return true;
            }
            if (!acabou) {
                ++quadros_ociosos;
                return true;
            }
            cpu_fim = cpu_do_processo();
            return false;
        });
        if (relogio.joinable()) relogio.join();
        if (linhas == 0) {
            state.SkipWithError("o ranking não chegou em 120 s");
            return;
        }
        state.SetIterationTime(partida);
        const double segundos = duration<double>(kOcioso).count();
        state.counters["linhas"] = static_cast<double>(linhas);
        state.counters["rss_MB"] = memoria.first;
        state.counters["pico_MB"] = memoria.second;
        state.counters["cpu_ocioso_pct"] = 100.0 * (cpu_fim - cpu_inicio) / segundos;
        state.counters["quadros_ociosos_por_s"] = quadros_ociosos / segundos;
    }
}
// One run: the worker threads of a run end only with the process.
BENCHMARK(BM_PartidaAteORankingDesenhado)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
