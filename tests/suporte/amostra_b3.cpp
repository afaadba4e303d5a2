/*
 * Prices a small option chain for each sample underlying and writes it out as the two cached files
 * of one session, beside a config.toml. Each series kept goes both into the COTAHIST lines and
 * into its underlying's group of open positions, under the same ticker, so the two files agree.
 * The numbers come from fixed tables and a fixed seed, so the same day gives the same chain.
 */
#include "amostra_b3.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "b3/downloads.hpp"
#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"
#include "precificacao.hpp"
#include "zip_falso.hpp"

namespace qor::teste {

namespace {

using namespace std::chrono;

void escrever(const std::filesystem::path& p, std::string_view texto) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

// Series letters of B3: A–L calls by month, M–X puts.
char letra(bool put, year_month_day v) {
    // January is 1, hence the minus one: a March put gives 'M' + 3 - 1 = 'O'.
    return static_cast<char>((put ? 'M' : 'A') + static_cast<int>(static_cast<unsigned>(v.month())) - 1);
}

}  // namespace

const std::vector<AtivoDaAmostra>& ativos_da_amostra() {
    // The last digit of the ticker matters: criar_amostra_b3 takes 3 as ON and anything else as
    // PN.
    static const std::vector<AtivoDaAmostra> v = {
        {"PETR4", "PETR", 38.40, 2.1e9}, {"VALE3", "VALE", 61.20, 1.8e9}, {"ITUB4", "ITUB", 33.10, 9.5e8},
        {"BBDC4", "BBDC", 13.70, 6.1e8}, {"BBAS3", "BBAS", 27.90, 7.4e8}, {"ABEV3", "ABEV", 12.30, 3.2e8},
        {"B3SA3", "B3SA", 11.80, 4.4e8}, {"WEGE3", "WEGE", 39.60, 2.9e8},
    };
    return v;
}

std::filesystem::path criar_amostra_b3(const std::filesystem::path& roaming, year_month_day dia) {
    const std::filesystem::path dados = roaming / "qor";
    escrever(dados / "config.toml", "taxa_manual = 0.1\n");

    const year_month_day vencimentos[] = {year_month_day{sys_days{dia} + days{33}},
                                          year_month_day{sys_days{dia} + days{61}}};
    std::vector<std::string> linhas;
    std::vector<std::pair<std::string, std::vector<RegistroFalso>>> grupos;
    std::uint32_t semente = 7;
    for (const AtivoDaAmostra& a : ativos_da_amostra()) {
        linhas.push_back(LinhaCotahist::acao(a.ticker, a.spot, a.volume).data(dia));
        std::vector<RegistroFalso> registros;
        for (const year_month_day v : vencimentos) {
            const double prazo = static_cast<double>((sys_days{v} - sys_days{dia}).count()) / 365.0;
            for (int k = -5; k <= 5; ++k) {
                // Strikes run from 15% below to 15% above the spot, rounded to the nearest half:
                // 38.40 at k = 0 gives 76.8, then 77, then 38.5.
                const double strike = std::round(a.spot * (1.0 + 0.03 * k) * 2.0) / 2.0;
                for (bool put : {false, true}) {
                    // Advanced before the premium test below, so a skipped series does not shift
                    // the draws of those after it. Unsigned overflow wraps, which the generator
                    // relies on.
                    semente = semente * 1103515245u + 12345u;
                    // Between 1000 and 40000, cut to 40% on the other side: puts keep full weight
                    // below the centre strike, calls at it and above. At k = -2 a put draws 1000
                    // to 40000, a call 400 to 16000.
                    const double oi = 1000.0 * (1 + (semente >> 16) % 40) * (put == (k < 0) ? 1.0 : 0.4);
                    // The 0.1 is the rate written to config.toml; change both together. Volatility
                    // rises from 0.32 at the centre to 0.37 at the outer strikes.
                    const double premio = *core::calcular_preco({a.spot, strike, 0.1, 0.0, 0.32 + 0.01 * std::abs(k), prazo}, put);
                    // Leaves the series out of both files, and no premium is then rounded down to
                    // zero.
                    if (premio < 0.01) continue;
                    // Strikes are multiples of 0.5, so the cast loses nothing: 38.5 becomes 385.
                    const std::string ticker = fmt::format("{}{}{}", a.raiz, letra(put, v), static_cast<int>(strike * 10));
                    linhas.push_back(LinhaCotahist::opcao(ticker, put, strike, std::round(premio * 100) / 100, v).data(dia));
                    // the share class names the underlying: ON → "3", PN → "4"
                    const char* classe = std::string_view(a.ticker).ends_with('3') ? "ON" : "PN";
                    registros.push_back({ticker, strike, a.raiz, a.raiz, classe, 0, 0, oi, oi,
                                         fmt::format("{:04}{:02}{:02}", static_cast<int>(v.year()),
                                                     static_cast<unsigned>(v.month()), static_cast<unsigned>(v.day())),
                                         put ? "80" : "70"});
                }
            }
        }
        grupos.emplace_back(a.raiz, std::move(registros));
    }
    const std::filesystem::path cache = dados / "cache";
    escrever(cache / data::nome_no_cache(dia, data::kCotahistZip),
             montar_zip({{"COTAHIST.TXT", arquivo_cotahist(linhas)}}));
    escrever(cache / data::nome_no_cache(dia, data::kPosicoesJson), arquivo_posicoes(grupos));
    return dados;
}

}  // namespace qor::teste
