// The B3 ranking of a whole synthetic session, from the session in memory to the rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "b3_falsa.hpp"
#include "b3/pregao.hpp"
#include "cotahist_falso.hpp"
#include "datas.hpp"
#include "precificacao.hpp"
#include "worker/ranking.hpp"

using namespace std::chrono;

namespace {

constexpr year_month_day kDia{2024y, March, 15d};

// About 200 underlyings, each with three expiries of 20 strikes (a call and a put on each):
// 24 000 series priced from a volatility smile, so every map solves every volatility.
qor::data::Pregao sessao_inteira(int ativos) {
    std::vector<std::string> linhas;
    std::vector<std::pair<std::string, std::vector<qor::teste::RegistroFalso>>> grupos;
    const year_month_day vencimentos[] = {2024y / April / 19, 2024y / May / 17, 2024y / June / 21};
    for (int a = 0; a < ativos; ++a) {
        const std::string raiz = fmt::format("{}{}{}{}", char('A' + a / 26 % 26), char('A' + a % 26),
                                             char('A' + a / 676 % 26), 'Q');
        const std::string ticker = raiz + "3";
        const double spot = 10.0 + a * 0.37;
        linhas.push_back(qor::teste::LinhaCotahist::acao(ticker, spot, 1e7 + a * 1e5).data(kDia));
        auto& registros = grupos.emplace_back(raiz, std::vector<qor::teste::RegistroFalso>{}).second;
        for (int v = 0; v < 3; ++v) {
            const double prazo = (sys_days{vencimentos[v]} - sys_days{kDia}).count() / 365.0;
            for (int i = 0; i < 20; ++i) {
                const double k = std::round(spot * (0.8 + 0.02 * i) * 100.0) / 100.0;
                const double m = std::log(k / spot);
                const double sigma = 0.3 + 0.8 * m * m - 0.1 * m;
                for (const bool put : {false, true}) {
                    const std::string serie = fmt::format("{}{}{}{:02}", raiz, char((put ? 'M' : 'A') + v * 2), v, i);
                    const double premio =
                        qor::core::detalhe::preco_sem_validar({spot, k, 0.1, 0.0, sigma, prazo}, put);
                    linhas.push_back(
                        qor::teste::LinhaCotahist::opcao(serie, put, k, std::max(premio, 0.01), vencimentos[v])
                            .data(kDia));
                    const double oi = 100.0 + (i * 37 + v * 11) % 500;
                    registros.push_back({serie, k, "EMPRESA", raiz, "ON", 0, 0, oi, oi,
                                         qor::data::texto_data_compacta(vencimentos[v]), put ? "80" : "70"});
                }
            }
        }
    }
    qor::data::OpcoesPregao opcoes;
    opcoes.taxa = 0.1;
    return *qor::data::montar_pela_reserva(kDia, opcoes, qor::teste::arquivo_posicoes(grupos),
                                            qor::teste::arquivo_cotahist(linhas));
}

void BM_RankingSessaoInteira(benchmark::State& state) {
    const auto pregao = sessao_inteira(static_cast<int>(state.range(0)));
    const auto ajustes = qor::app::Ajustes::padrao();
    std::size_t linhas = 0;
    for (auto _ : state) {
        const auto r = qor::app::calcular_ranking(pregao, ajustes);
        linhas = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK(BM_RankingSessaoInteira)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
