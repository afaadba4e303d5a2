// Bitcoin structures: the per-frame matching of the analysis' suggestions against a long list of
// followed structures, the settlement pass, and reading and writing a large structure file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "alocacoes.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/carteira.hpp"

using namespace qor::app::simulador_btc;
using namespace std::chrono;

namespace {

// Day zero for every expiry here: the structures, the suggestions and the settlement prices all
// count from it, so their dates line up.
const Data kVenc0 = 2026y / January / 2d;

std::string simbolo(int dia, int strike, bool call) {
    // Going through sys_days carries the offset over month ends: dia 59 is 2 March 2026, and with
    // strike 85000 and no call the name comes out as BTC-260302-85000-P.
    const year_month_day d{sys_days{kVenc0} + days{dia}};
    return fmt::format("BTC-{:02}{:02}{:02}-{}-{}", static_cast<int>(d.year()) % 100, static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()), strike, call ? 'C' : 'P');
}

// n followed structures of 4 legs over 60 expiries, a third of them sent with 4 fills.
Carteira carteira(int n) {
    Carteira c;
    for (int i = 0; i < n; ++i) {
        Acompanhada a;
        // Widened to long before multiplying, since the product passes 32 bits from i = 18 on. The
        // step of about 123 ms gives each structure its own registration time.
        a.registrada = local_days{2026y / January / 1d} + nanoseconds{static_cast<long>(i) * 123'456'700};
        const int dia = i % 60;
        a.vencimento = year_month_day{sys_days{kVenc0} + days{dia}};
        a.nome = fmt::format("Condor {}", i);
        a.vies = "lateral";
        a.modelo = "gpt";
        a.motivo = "paredes de call e put";
        a.risco = "rompimento";
        a.spot = 95000.0 + i;
        a.caixa = 420.5;
        for (int k = 0; k < 4; ++k) {
            // Strikes 5000 apart, shifted by i % 7: i = 8 gives 86000, 91000, 96000 and 101000.
            // The first two are puts and the last two calls.
            const int strike = 85000 + 5000 * k + 1000 * (i % 7);
            a.pernas.push_back({simbolo(dia, strike, k >= 2), static_cast<double>(strike), k >= 2, k == 0 || k == 3, 1.0,
                                300.0 + k});
        }
        if (i % 3 == 0) {
            Envio e;
            e.quando = a.registrada + seconds{30};
            e.vencimento = a.vencimento;
            e.alvo = a.registrada;
            for (const PernaGravada& p : a.pernas)
                e.pernas.push_back({p.simbolo, p.comprada, 1000 + i, "qorCondor1767225600000", "FILLED", 0.1, p.preco, 0.03});
            a.execucao = e;
        }
        c.estruturas.push_back(std::move(a));
    }
    return c;
}

// What the options tab asks every frame: each of 6 suggestions against a list of n structures.
void BM_SugeridaJaEnviada(benchmark::State& state) {
    const Carteira c = carteira(static_cast<int>(state.range(0)));
    std::vector<qor::data::EstruturaSugerida> sugeridas;
    for (int s = 0; s < 6; ++s) {
        qor::data::EstruturaSugerida e;
        // The last expiry in the list. Structures on it have i = 59, 119, 179 and so on, where i %
        // 3 is 2, so none of them carries an execution.
        e.vencimento = year_month_day{sys_days{kVenc0} + days{59}};
        for (int k = 0; k < 4; ++k) {
            qor::data::PernaSugerida p;
            // The same strike formula as the list's: s = 3 gives the legs of structure 59, from
            // 88000 to 103000.
            p.simbolo = simbolo(59, 85000 + 5000 * k + 1000 * s, k >= 2);
            e.pernas.push_back(p);
        }
        sugeridas.push_back(std::move(e));
    }
    // Read after the setup, so that building the list and the suggestions stays out of the count.
    const auto antes = qor::bench::alocacoes();
    std::size_t enviadas = 0;
    for (auto _ : state) {
        for (const auto& s : sugeridas) enviadas += sugerida_ja_enviada(c, s) ? 1 : 0;
        benchmark::DoNotOptimize(enviadas);
    }
    state.counters["alocacoes"] =
        benchmark::Counter(static_cast<double>(qor::bench::alocacoes() - antes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SugeridaJaEnviada)->Arg(100)->Arg(2000);

void BM_LiquidarVencidas(benchmark::State& state) {
    const Carteira base = carteira(2000);
    PrecosDeLiquidacao precos;
    // A price for each of the 60 expiries, from 90000 to 95900.
    for (int d = 0; d < 60; ++d) precos[year_month_day{sys_days{kVenc0} + days{d}}] = 90000.0 + 100 * d;
    // Later than the last expiry, 2 March, so every structure is due.
    const DataHora agora = local_days{2026y / June / 1d} + hours{9};
    for (auto _ : state) {
        // A fresh copy for each pass, made with the clock stopped, so no pass starts from a
        // portfolio already settled.
        state.PauseTiming();
        Carteira c = base;
        state.ResumeTiming();
        benchmark::DoNotOptimize(liquidar_vencidas(c, precos, agora));
    }
}
BENCHMARK(BM_LiquidarVencidas);

void BM_TextoDaCarteira(benchmark::State& state) {
    const Carteira c = carteira(2000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string t = texto_da_carteira(c);
        bytes = t.size();
        benchmark::DoNotOptimize(t.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TextoDaCarteira);

void BM_LerCarteira(benchmark::State& state) {
    // Written once before the loop, so that only the reading is timed.
    const std::string t = texto_da_carteira(carteira(2000));
    for (auto _ : state) {
        auto c = ler_carteira(t);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_LerCarteira);

}  // namespace
