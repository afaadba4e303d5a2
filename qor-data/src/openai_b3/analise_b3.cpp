/*
 * Prepares the option chain for the model and runs one complete analysis of an asset.
 * montar_cadeia_detalhada picks the nearest strikes and computes their volatility and delta;
 * analisar_ativo_b3 takes market data with its chain already filled, writes it as text, asks the
 * chat service and parses the answer. Each step of the analysis returns its error at once.
 */
#include "openai_b3/analise_b3.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "datas.hpp"
#include "openai/resposta.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

// Never below one day, so the pricing term is not zero on the expiry date or after it: 30 days
// give about 0.082, and 0 days give 1/365.
double prazo_em_anos(year_month_day de, year_month_day ate) {
    const auto dias = std::max<long>(0, (sys_days{ate} - sys_days{de}).count());
    return std::max(1.0 / 365.0, double(dias) / 365.0);
}

}  // namespace

std::vector<LinhaCadeiaIa> montar_cadeia_detalhada(const std::vector<core::SerieOpcao>& series, double fechamento,
                                                   double preco_agora, double taxa, year_month_day pregao,
                                                   year_month_day dia_analise, year_month_day vencimento) {
    std::vector<double> strikes = strikes_perto_do_spot(series, vencimento, preco_agora);
    // Nearest first, so that stopping at 12 below drops the farthest strikes.
    std::stable_sort(strikes.begin(), strikes.end(), [&](double a, double b) {
        return std::fabs(a - preco_agora) < std::fabs(b - preco_agora);
    });
    // Each strike once, whatever the order of the series: with calls listed before puts two
    // strikes at the same distance interleave, and a neighbour-only test would keep both twice.
    std::vector<double> unicos;
    for (double k : strikes) {
        const bool visto = std::any_of(unicos.begin(), unicos.end(), [&](double u) { return std::fabs(u - k) < 1e-9; });
        if (!visto) unicos.push_back(k);
        if (unicos.size() == 12) break;
    }
    auto linhas = iv_e_delta_das_series(series, vencimento, unicos, fechamento, taxa, prazo_em_anos(pregao, vencimento),
                                        preco_agora, prazo_em_anos(dia_analise, vencimento));
    std::stable_sort(linhas.begin(), linhas.end(), [](const LinhaCadeiaIa& a, const LinhaCadeiaIa& b) {
        if (a.strike != b.strike) return a.strike < b.strike;
        return !a.put && b.put;
    });
    return linhas;
}

std::expected<AnaliseIa, ErroDados> analisar_ativo_b3(const PedidoIa& pedido, const MercadoParaAnalise& dados,
                                                      const ServicoChat& servico) {
    // Both input checks come before the chat request, so a call that cannot succeed sends nothing.
    if (dados.cadeia.empty()) {
        return std::unexpected(ErroDados::formato(
            kFonteIa, fmt::format("{}: nenhuma série com posição em aberto e preço no vencimento de {}", dados.ticker,
                                  texto_data_brasileira(dados.vencimento))));
    }
    if (pedido.prompt.empty()) return std::unexpected(ErroDados::SemPrompt{});
    const std::string usuario = montar_texto_mercado_b3(dados);
    auto resposta = pedir_chat(pedido, pedido.prompt, usuario, servico);
    if (!resposta) return std::unexpected(std::move(resposta.error()));
    // Only labels the result; the request itself goes out with its model field unchanged.
    const std::string modelo = pedido.modelo.empty() ? kModeloPadrao : pedido.modelo;
    auto analise = ler_resposta_analise(*resposta, modelo, dados);
    if (!analise) return std::unexpected(std::move(analise.error()));
    // "servidor" marks a prompt that came without a version.
    analise->prompt_versao = pedido.prompt_versao.empty() ? "servidor" : pedido.prompt_versao;
    return analise;
}

}  // namespace qor::data
