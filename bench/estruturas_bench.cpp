// Sent structures on the UI thread: the legs of a send and of a zeroing built from a 1 500-row live chain
// (the chain is walked per leg), and a finished run attached to a list of 200 followed structures.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "aplicativo/estruturas.hpp"
#include "simulador_btc/envio_de_pernas.hpp"

using namespace qor;
using namespace qor::app;
using namespace std::chrono;

namespace {

constexpr simulador_btc::Data kVencimento{year{2027}, month{1}, day{29}};

std::string simbolo(int k, bool put) { return fmt::format("BTC-270129-{}-{}", 60000 + 2000 * k, put ? "P" : "C"); }

// 15 expiries' worth of rows, the structure's at the end, where a lookup costs the most.
std::vector<data::SerieCripto> cadeia() {
    std::vector<data::SerieCripto> v;
    for (int i = 0; i < 1400; ++i) {
        data::SerieCripto s;
        s.simbolo = fmt::format("BTC-2612{:02}-{}-C", i % 28 + 1, 50000 + 1000 * i);
        s.bid = 100;
        s.ask = 110;
        v.push_back(std::move(s));
    }
    for (int k = 0; k < 50; ++k) {
        for (bool put : {false, true}) {
            data::SerieCripto s;
            s.simbolo = simbolo(k, put);
            s.bid = 500 + k;
            s.ask = 520 + k;
            v.push_back(std::move(s));
        }
    }
    return v;
}

data::EstruturaSugerida borboleta() {
    data::EstruturaSugerida s;
    s.estrutura = "Borboleta";
    s.vencimento = kVencimento;
    for (int k : {20, 22, 22, 24}) {
        data::PernaSugerida p;
        p.simbolo = simbolo(k, false);
        p.vendida = k == 22;
        s.pernas.push_back(p);
    }
    return s;
}

simulador_btc::Acompanhada enviada(const data::EstruturaSugerida& s, simulador_btc::DataHora registrada) {
    simulador_btc::Acompanhada a;
    a.registrada = registrada;
    a.vencimento = s.vencimento;
    a.nome = s.estrutura;
    simulador_btc::Envio e{data::Ambiente::Demo, registrada, s.vencimento, {}, {}, {}, simulador_btc::Proposito::Montar,
                           registrada};
    for (const auto& p : s.pernas) {
        a.pernas.push_back({p.simbolo, 0.0, true, !p.vendida, 1.0, 500.0});
        e.pernas.push_back({p.simbolo, !p.vendida, 1, "qorBorbolet1", "FILLED", 0.1, 500.0, 0.01});
    }
    a.execucao = e;
    return a;
}

void BM_PernasParaMontar(benchmark::State& state) {
    const auto linhas = cadeia();
    const auto s = borboleta();
    for (auto _ : state) benchmark::DoNotOptimize(simulador_btc::pernas_para_montar(s, linhas, 0.1));
}
BENCHMARK(BM_PernasParaMontar);

void BM_PernasParaZerar(benchmark::State& state) {
    const auto linhas = cadeia();
    const auto a = enviada(borboleta(), {});
    for (auto _ : state) benchmark::DoNotOptimize(simulador_btc::pernas_para_zerar(a, linhas));
}
BENCHMARK(BM_PernasParaZerar);

void BM_AnexarEnvioEntre200(benchmark::State& state) {
    const auto s = borboleta();
    simulador_btc::Carteira base;
    for (int i = 0; i < 200; ++i) {
        auto a = enviada(s, simulador_btc::DataHora{seconds{1'790'000'000 + i}});
        a.execucao.reset();
        base.estruturas.push_back(std::move(a));
    }
    // The oldest is the target: the walk goes from the newest to it.
    const simulador_btc::Envio e = *enviada(s, base.estruturas.front().registrada).execucao;
    for (auto _ : state) {
        state.PauseTiming();
        simulador_btc::Carteira c = base;
        state.ResumeTiming();
        benchmark::DoNotOptimize(anexar_envio(c, e, "Borboleta"));
    }
}
BENCHMARK(BM_AnexarEnvioEntre200);

}  // namespace
