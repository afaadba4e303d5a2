// AI analysis: the follow-up of many followed plans against a month of 15-minute bars, and
// the reading of a large reply into a plan.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "openai/resposta.hpp"
#include "plano/acompanhamento.hpp"

using namespace qor::data;
using namespace std::chrono;

namespace {

constexpr year_month_day kInicio = 2024y / March / 1;

// 30 days of 32 bars (10:00 to 17:45) wandering around 40.
MapaCandles um_mes() {
    MapaCandles m;
    double preco = 40.0;
    for (int d = 0; d < 30; ++d) {
        const year_month_day dia{sys_days{kInicio} + days{d}};
        auto& barras = m[dia];
        for (int i = 0; i < 32; ++i) {
            Candle c;
            c.abertura = preco;
            // The step lies between -0.15 and 0.15 and depends only on i and d, so runs are
            // comparable. On the first day bar 0 goes from 40.00 to 39.85 and bar 1 on to 39.91.
            preco += ((i * 7 + d * 3) % 11 - 5) * 0.03;
            c.fechamento = preco;
            // High and low reach 0.05 past the body, so no bar has a zero range and abertura and
            // fechamento stay inside it.
            c.maxima = std::max(c.abertura, c.fechamento) + 0.05;
            c.minima = std::min(c.abertura, c.fechamento) - 0.05;
            c.hora = local_seconds{local_days{dia} + hours{10} + minutes{15 * i}};
            barras.push_back(c);
        }
    }
    return m;
}

// Holds the arguments of the two checks: both take the registration moment, only the levels' check
// takes the spot.
struct Plano {
    DataHoraPlano registrada;
    double spot;
    std::vector<ItemPonto> pontos;
    std::vector<ItemGatilho> gatilhos;
};

// 500 analyses, each of 6 levels and 3 triggers, spread over the month.
void BM_AcompanhamentoDe500Planos(benchmark::State& state) {
    const MapaCandles barras = um_mes();
    std::vector<Plano> planos;
    for (int i = 0; i < 500; ++i) {
        const year_month_day dia{sys_days{kInicio} + days{i % 30}};
        // Registered between 11:00 and 11:59, after the day's first bars, so the checks are given
        // bars on both sides of the registration. Plan 31 falls on 2 March at 11:31.
        Plano p{local_days{dia} + hours{11} + minutes{i % 60}, 40.0, {}, {}};
        // Levels from 39.0 to 41.0, on both sides of the spot of 40; the triggers sit at 40.5,
        // 40.8 and 41.1 with the flag alternating.
        for (int k = 0; k < 6; ++k) p.pontos.push_back({39.0 + 0.4 * k, dia});
        for (int k = 0; k < 3; ++k) p.gatilhos.push_back({40.5 + 0.3 * k, k % 2 == 0, 39.0, dia});
        planos.push_back(std::move(p));
    }
    for (auto _ : state) {
        std::size_t tocados = 0;
        for (const auto& p : planos) {
            const auto t = conferir_pontos(p.pontos, barras, p.registrada, p.spot);
            const auto g = conferir_gatilhos(p.gatilhos, barras, p.registrada);
            // Adding up both results gives DoNotOptimize one value that depends on both checks of
            // each plan.
            for (const auto& x : t) tocados += x.tocado;
            for (const auto& x : g) tocados += x.disparou;
        }
        benchmark::DoNotOptimize(tocados);
    }
}
BENCHMARK(BM_AcompanhamentoDe500Planos)->Unit(benchmark::kMillisecond);

// A reply of about 20 KB: a long analysis, 12 levels, 6 triggers with two legs each.
std::string resposta_grande() {
    std::string r = R"({"analise":")" + std::string(9000, 'a') + R"(","pontos":[)";
    for (int i = 0; i < 12; ++i) {
        // The price is text with a decimal comma: i = 5 gives "39,5".
        r += fmt::format(R"({}{{"quando":"hoje","preco":"{},{}","tipo":"suporte","porque":"{}","esperado":"{}"}})",
                         i ? "," : "", 38 + i / 4, i % 10, std::string(200, 'p'), std::string(150, 'e'));
    }
    r += R"(],"gatilhos":[)";
    for (int i = 0; i < 6; ++i) {
        // The first leg leaves out quantidade and the second gives it, so the reply holds both
        // forms. The two codes are those in the chain BM_LerResposta20KB sets up.
        r += fmt::format(R"({}{{"quando":"hoje","direcao":"{}","nome":"trava {}","nivel":{},"invalida_em":37,)"
                         R"("confirmacao":"{}","porque":"{}","pernas":[{{"simbolo":"PETRD400","acao":"compra"}},)"
                         R"({{"simbolo":"PETRE420","acao":"venda","quantidade":2}}]}})",
                         i ? "," : "", i % 2 ? "baixa" : "alta", i, 39 + i, std::string(150, 'c'), std::string(250, 'q'));
    }
    r += R"(],"proximo_pregao":"2024-03-19","cenarios":{"alta":")" + std::string(600, 'x') + R"(","baixa":")" +
         std::string(600, 'y') + R"(","lateral":")" + std::string(600, 'z') + R"("},"ressalvas":")" +
         std::string(500, 'r') + R"("})";
    return r;
}

void BM_LerResposta20KB(benchmark::State& state) {
    const std::string r = resposta_grande();
    MercadoParaAnalise dados;
    dados.ticker = "PETR4";
    // Noon of the day before the reply's proximo_pregao.
    dados.instante = local_days{2024y / March / 18} + hours{12};
    const year_month_day v = 2024y / April / 19;
    dados.cadeia = {{"PETRD400", 40, 100, 0.3, 0.5, 1.5, 1.5, v, false}, {"PETRE420", 42, 100, 0.3, 0.4, 1.4, 1.4, v, false}};
    for (auto _ : state) {
        auto a = ler_resposta_analise(r, "m", dados);
        // A reply the reader rejects marks the run as failed, so the time of an error path is not
        // taken for a result.
        if (!a) state.SkipWithError(a.error().texto().c_str());
        benchmark::DoNotOptimize(a);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.size()));
    state.counters["bytes"] = static_cast<double>(r.size());
}
BENCHMARK(BM_LerResposta20KB)->Unit(benchmark::kMicrosecond);

}  // namespace
