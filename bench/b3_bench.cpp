// B3 session: a realistic COTAHIST day parsed into quotes, and the whole session record
// built from it with the day's open-positions table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "alocacoes.hpp"
#include "b3/bdi/bdi.hpp"
#include "b3/cotacoes.hpp"
#include "b3/pregao.hpp"
#include "cotahist_falso.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::teste::LinhaCotahist;

namespace {

constexpr year_month_day kDia = 2024y / March / 15;

// About 15 000 quote lines: 400 shares, each with calls and puts over several strikes and
// expiries, plus odd-lot lines that the reader drops; and the table rows of every option.
struct Dia {
    std::string cotahist;
    std::string bdi;
    // 15 200 here: 400 × (1 share line + 1 odd-lot line + 3 expiries × 6 strikes × call and put).
    std::size_t linhas = 0;
};

const Dia& dia() {
    // Built on the first call and shared afterwards, so the benchmarks read the same texts.
    // Callers take the reference before their timed loop, which keeps the building out of the
    // measurement.
    static const Dia d = [] {
        Dia d;
        std::vector<std::string> linhas;
        bdi::Arquivo tabela;
        const year_month_day vencimentos[] = {2024y / April / 19, 2024y / May / 17, 2024y / June / 21};
        for (int a = 0; a < 400; ++a) {
            const std::string raiz = fmt::format("A{:03}", a);
            const std::string acao = raiz + (a % 3 == 0 ? "3" : "4");
            const double spot = 10.0 + a * 0.25;
            linhas.push_back(LinhaCotahist::acao(acao, spot, 1e6 + a).data(kDia));
            linhas.push_back(LinhaCotahist::acao(acao + "F", spot, 1e3).mercado("020").data(kDia));
            for (int v = 0; v < 3; ++v) {
                for (int k = 0; k < 6; ++k) {
                    for (bool put : {false, true}) {
                        // Six strikes from 0.8 to 1.2 times the spot: for a = 40 the spot is 20
                        // and they run from 16 to 24 in steps of 1.6.
                        const double strike = spot * (0.8 + 0.08 * k);
                        // Puts and calls take different letter ranges, and k * 10 + v never
                        // repeats within a share because v stays below 10, so no two options share
                        // a code. With a = 7, v = 1 and k = 2 the call is A007B021E and the put
                        // A007N021.
                        const std::string serie =
                            fmt::format("{}{}{:03}{}", raiz, char((put ? 'M' : 'A') + v), k * 10 + v, put ? "" : "E");
                        linhas.push_back(
                            LinhaCotahist::opcao(serie, put, strike, 0.5 + k * 0.1, vencimentos[v]).data(kDia));
                        // The row repeats the code given to the quote line, so each option is
                        // present in both texts.
                        tabela.linhas.push_back(
                            {serie, "BR" + raiz + acao.back() + "ACNPR1", raiz, put, 0, 10, 100.0 + k, 110.0 + k});
                    }
                }
            }
        }
        d.linhas = linhas.size();
        d.cotahist = qor::teste::arquivo_cotahist(linhas);
        d.bdi = texto_do_arquivo_bdi(tabela);
        return d;
    }();
    return d;
}

void BM_LerCotacoesDoDia(benchmark::State& estado) {
    const auto& d = dia();
    // Read after dia(), since the counter covers the whole process and the first call to dia()
    // allocates the entire session.
    const auto antes = qor::bench::alocacoes();
    for (auto _ : estado) {
        auto tabela = ler_cotacoes(d.cotahist);
        benchmark::DoNotOptimize(tabela);
    }
    estado.SetBytesProcessed(std::int64_t(estado.iterations()) * std::int64_t(d.cotahist.size()));
    estado.counters["linhas"] = double(d.linhas);
    estado.counters["alocacoes_por_dia"] =
        double(qor::bench::alocacoes() - antes) / double(estado.iterations());
}
BENCHMARK(BM_LerCotacoesDoDia)->Unit(benchmark::kMillisecond);

void BM_LinhaCotahist(benchmark::State& estado) {
    const std::string linha = LinhaCotahist::opcao("PETRD400E", false, 40, 1.2, 2024y / April / 19);
    const auto antes = qor::bench::alocacoes();
    for (auto _ : estado) {
        auto c = ler_linha_cotahist(linha);
        benchmark::DoNotOptimize(c);
    }
    estado.SetBytesProcessed(std::int64_t(estado.iterations()) * 246);
    // A total over all iterations, not divided as in BM_LerCotacoesDoDia, so even one allocation
    // per line shows as a figure that grows with the iteration count.
    estado.counters["alocacoes"] = double(qor::bench::alocacoes() - antes);
}
BENCHMARK(BM_LinhaCotahist);

void BM_MontarPregaoPeloBdi(benchmark::State& estado) {
    const auto& d = dia();
    for (auto _ : estado) {
        auto p = montar_pelo_bdi(kDia, {0.1, std::nullopt, 1.0, BaseOi::Total, {}}, d.bdi, d.cotahist);
        benchmark::DoNotOptimize(p);
    }
    estado.SetBytesProcessed(std::int64_t(estado.iterations()) * std::int64_t(d.cotahist.size() + d.bdi.size()));
}
BENCHMARK(BM_MontarPregaoPeloBdi)->Unit(benchmark::kMillisecond);

void BM_SeriesDeTodosOsAtivos(benchmark::State& estado) {
    const auto& d = dia();
    // The session is assembled once outside the loop; only the walk over the assets is timed, and
    // one iteration covers all of them.
    const auto p = *montar_pelo_bdi(kDia, {0.1, std::nullopt, 1.0, BaseOi::Total, {}}, d.bdi, d.cotahist);
    const auto ativos = p.listar_ativos();
    for (auto _ : estado) {
        for (const auto& a : ativos) {
            auto s = p.series_do_ativo(a);
            benchmark::DoNotOptimize(s);
        }
    }
    estado.counters["ativos"] = double(ativos.size());
}
BENCHMARK(BM_SeriesDeTodosOsAtivos)->Unit(benchmark::kMillisecond);

}  // namespace
