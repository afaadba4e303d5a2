// The real program in a real window (run it under a display: xvfb-run): from the window's opening to the
// first frame that draws the ranking with its rows, on the B3 sample day kept in the cache with every outside
// service at a loopback address that refuses. Then the resident memory, and the CPU that the window left alone
// on that ranking burns over 20 seconds. The time is the start-up; the counters carry the rest.
// BM_CpuOciosoDeCadaAba: the same program shown on every tab of every market in turn (the exchanges' services
// refused as well), each left alone for a while after its first seconds; a counter per tab, in % of a core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>
#include <string>
#include <thread>

#include "amostra_b3.hpp"
#include "aplicativo/mercado.hpp"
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

// The program's data folder in `pasta`, with the B3 sample day in its cache and every service at a loopback
// address that refuses.
void preparar_amostra(const qor::teste::PastaTemporaria& pasta) {
    ::setenv("APPDATA", (pasta / "roaming").c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "BINANCE_API_KEY", "BINANCE_API_SECRET", "DBUS_SESSION_BUS_ADDRESS"})
        ::unsetenv(v);
    qor::teste::criar_amostra_b3(pasta / "roaming", dia_anterior(data_local(system_clock::now())));
    ::setenv(kVariavelServicos, "http://127.0.0.1:9", 1);
}

void BM_PartidaAteORankingDesenhado(benchmark::State& state) {
    if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0') {
        state.SkipWithError("sem DISPLAY: rode sob xvfb-run");
        return;
    }
    constexpr auto kOcioso = seconds{20};
    for (auto _ : state) {
        qor::teste::PastaTemporaria pasta;
        preparar_amostra(pasta);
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

// Every tab of every market: switched to, `kAssentar` for its first requests and frames, then `kOcioso` alone.
void BM_CpuOciosoDeCadaAba(benchmark::State& state) {
    if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0') {
        state.SkipWithError("sem DISPLAY: rode sob xvfb-run");
        return;
    }
    constexpr auto kAssentar = seconds{3};
    constexpr auto kOcioso = seconds{10};
    struct AbaMedida {
        Mercado mercado;
        Aba aba;
        std::string nome;
    };
    std::vector<AbaMedida> abas;
    for (const Mercado m : {Mercado::B3, Mercado::Binance, Mercado::Deribit}) {
        for (const EntradaDoMenu& e : entradas_do_menu(m)) {
            abas.push_back({m, e.aba, std::string(nome_do_mercado(m)) + " " + std::string(e.rotulo)});
        }
    }
    for (auto _ : state) {
        qor::teste::PastaTemporaria pasta;
        preparar_amostra(pasta);
        ui::OpcoesDaJanela opcoes;
        opcoes.maximizada = false;
        // Even phases settle a tab, odd ones measure it; the clock thread moves the phase and wakes the window.
        std::atomic<int> fase{-1};
        int vista = -1;
        double cpu_inicio = 0.0;
        std::map<std::string, double> pct;
        std::thread relogio;
        const auto limite = steady_clock::now() + seconds{120} + abas.size() * (kAssentar + kOcioso + seconds{2});
        executar_qor(opcoes, [&](Aplicativo& app, ui::JanelaPrincipal& janela) {
            if (steady_clock::now() > limite) return false;
            if (vista < 0) {
                if (app.linhas_ranking.empty() || app.status) return true;
                vista = 0;
                fase = 0;
                relogio = std::thread([&fase, r = janela.repintura(), n = abas.size(), kAssentar, kOcioso] {
                    for (std::size_t i = 0; i < n; ++i) {
                        std::this_thread::sleep_for(kAssentar);
                        fase = static_cast<int>(2 * i + 1);
                        r->repintar_agora();
                        std::this_thread::sleep_for(kOcioso);
                        fase = static_cast<int>(2 * i + 2);
                        r->repintar_agora();
                    }
                });
                app.aplicar_mercado(abas[0].mercado);
                app.aba = abas[0].aba;
                janela.repintura()->repintar_agora();
                return true;
            }
            const int f = fase;
            if (f == vista) return true;
            vista = f;
            const std::size_t i = static_cast<std::size_t>(f / 2);
            if (f % 2 == 1) {
                cpu_inicio = cpu_do_processo();  // the tab settled: measure from here
                return true;
            }
            pct[abas[i - 1].nome] = 100.0 * (cpu_do_processo() - cpu_inicio) / duration<double>(kOcioso).count();
            if (i == abas.size()) return false;
            app.aplicar_mercado(abas[i].mercado);
            app.aba = abas[i].aba;
            janela.repintura()->repintar_agora();  // the switch is drawn at once, as a click would be
            return true;
        });
        if (relogio.joinable()) relogio.join();
        if (pct.size() != abas.size()) {
            state.SkipWithError("nem todas as abas foram medidas em tempo");
            return;
        }
        double pior = 0.0;
        for (const AbaMedida& a : abas) {
            state.counters[a.nome] = pct[a.nome];
            pior = std::max(pior, pct[a.nome]);
            std::cout << a.nome << ": " << pct[a.nome] << " % de um núcleo ocioso\n";
        }
        state.counters["pior_pct"] = pior;
    }
}
BENCHMARK(BM_CpuOciosoDeCadaAba)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
