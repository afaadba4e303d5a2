// Crypto market data: a whole Binance options chain read into series, one mark-price stream message applied
// to the live rows, and the Bitcoin map of one expiry recomputed from a snapshot.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "alocacoes.hpp"
#include "binance/cadeia.hpp"
#include "binance/fluxo_opcoes.hpp"
#include "binance/fonte_cripto.hpp"
#include "json/valor.hpp"
#include "precificacao.hpp"
#include "worker/calculo_do_ativo.hpp"

using namespace qor;
using namespace std::chrono;

namespace {

// The symbols use v + 1 as a two-digit day of the month, so a count above 31 would give impossible
// dates.
constexpr int kVencimentos = 15;
constexpr int kStrikes = 50;  // 15 expiries × 50 strikes × call and put = 1 500 series

// Strikes go from 60000 to 158000 in steps of 2000: simbolo(3, 20, false) is BTC-270104-100000-C.
std::string simbolo(int v, int k, bool put) {
    return fmt::format("BTC-2701{:02}-{}-{}", v + 1, 60000 + 2000 * k, put ? "P" : "C");
}

// The /mark reply as the exchange writes it, every member it sends.
std::string resposta_de_marcas() {
    std::string s = "[";
    for (int v = 0; v < kVencimentos; ++v) {
        for (int k = 0; k < kStrikes; ++k) {
            for (bool put : {false, true}) {
                // Only the opening bracket is there before the first element, so that one gets no
                // comma.
                if (s.size() > 1) s += ",";
                // Doubled braces come out as single ones; the only field filled in is the symbol,
                // so all 1 500 elements carry the same figures.
                s += fmt::format(
                    R"({{"symbol":"{}","markPrice":"1234.5","bidIV":"0.51","askIV":"0.56","markIV":"0.535",)"
                    R"("delta":"0.4123","theta":"-85.2","gamma":"0.00002","vega":"45.1","highPriceLimit":"2500",)"
                    R"("lowPriceLimit":"5","riskFreeInterest":"0.045"}})",
                    simbolo(v, k, put));
            }
        }
    }
    return s + "]";
}

// One reply per expiry, each with that expiry's 100 series, so the chain needs 15 merges.
std::vector<std::string> respostas_de_oi() {
    std::vector<std::string> r;
    for (int v = 0; v < kVencimentos; ++v) {
        std::string s = "[";
        for (int k = 0; k < kStrikes; ++k) {
            for (bool put : {false, true}) {
                if (s.size() > 1) s += ",";
                s += fmt::format(R"({{"symbol":"{}","sumOpenInterest":"12.5","sumOpenInterestUsd":"1300000",)"
                                 R"("timestamp":"1700000000000"}})",
                                 simbolo(v, k, put));
            }
        }
        r.push_back(s + "]");
    }
    return r;
}

void BM_CadeiaBinanceEmSeries(benchmark::State& state) {
    const std::string marcas = resposta_de_marcas();
    const auto oi = respostas_de_oi();
    for (auto _ : state) {
        auto lidas = data::ler_marcas_binance(marcas, "bench");
        // Open interest is merged into the rows obtained from the mark reply, hence the marks are
        // read first.
        for (const auto& r : oi) data::juntar_open_interest(lidas->series, r);
        benchmark::DoNotOptimize(lidas->series.data());
    }
    state.counters["series"] = kVencimentos * kStrikes * 2;
}
BENCHMARK(BM_CadeiaBinanceEmSeries)->Unit(benchmark::kMillisecond);

// A message of the stream for series the feed already holds: parsed and applied with no allocation.
void BM_MensagemDeMarcas(benchmark::State& state) {
    const std::string mensagem = fmt::format(
        R"([{{"e":"markPrice","E":1700000000000,"s":"{}","mp":"1234.5","i":"104250.1","P":"0","bo":"1230","ao":"1240",)"
        R"("bq":"2.5","aq":"3","vo":"0.535","b":"0.53","a":"0.54","d":"0.4123","t":"-85.2","g":"0.00002","v":"45.1",)"
        R"("hl":"2500","ll":"5"}}])",
        simbolo(3, 20, false));
    data::SeriesDoFluxo series;
    data::LeitorDeMarcas leitor;
    // Puts in the 750 calls one message at a time through the same reader, so that the symbol of
    // mensagem, v = 3 and k = 20, has already been applied when the timing starts.
    for (int v = 0; v < kVencimentos; ++v) {
        for (int k = 0; k < kStrikes; ++k) {
            leitor.ler(fmt::format(R"({{"s":"{}","mp":"1"}})", simbolo(v, k, false)));
            data::aplicar_marcas(series, leitor.linhas());
        }
    }
    // One untimed read of the full message: any buffer the reader has to enlarge beyond the short
    // messages above grows here, before the allocation count is taken.
    leitor.ler(mensagem);
    const auto antes = bench::alocacoes();
    for (auto _ : state) {
        leitor.ler(mensagem);
        data::aplicar_marcas(series, leitor.linhas());
        benchmark::DoNotOptimize(series.size());
    }
    state.counters["alocacoes_por_mensagem"] =
        static_cast<double>(bench::alocacoes() - antes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MensagemDeMarcas);

// The per-expiry map the window recomputes from each snapshot: 1 500 rows, one expiry of 100 series.
void BM_MapaDoBitcoinPorRetrato(benchmark::State& state) {
    std::vector<data::SerieCripto> linhas;
    const core::DataHora agora{local_days{2026y / 12 / 14} + 13h};
    const double spot = 104250.0;
    for (int v = 0; v < kVencimentos; ++v) {
        const year_month_day dia{sys_days{2026y / 12 / 18} + days{7 * v}};
        // Years from agora to the expiry: 3.8 days for 18 December, then 7 more per step.
        const double t = (7.0 * v + 3.8) / 365.0;
        for (int k = 0; k < kStrikes; ++k) {
            for (bool put : {false, true}) {
                data::SerieCripto s;
                s.simbolo = simbolo(v, k, put);
                s.strike = 60000 + 2000 * k;
                s.vencimento = dia;
                s.put = put;
                const double m = std::log(s.strike / spot);
                // A smile with its floor of 0.5 at the spot: a strike of 60000 gives m = -0.55 and
                // about 0.74, 158000 gives m = 0.42 and about 0.64.
                s.iv_marca = 0.5 + 0.8 * m * m;
                // Priced from the volatility just set, so the row's mark and iv_marca agree.
                s.marca = *core::calcular_preco({spot, s.strike, 0, 0, s.iv_marca, t}, put);
                s.open_interest = 10.0 + k % 7;
                linhas.push_back(s);
            }
        }
    }
    // Has to be one of the generated dates, 18 December plus whole weeks; this is v = 1.
    const year_month_day alvo{sys_days{2026y / 12 / 25}};
    for (auto _ : state) {
        auto mapa = app::mapa_cripto(linhas, spot, 0.045, alvo, false, agora);
        benchmark::DoNotOptimize(mapa);
    }
}
BENCHMARK(BM_MapaDoBitcoinPorRetrato)->Unit(benchmark::kMicrosecond);

}  // namespace
