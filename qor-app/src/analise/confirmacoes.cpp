/*
 * Builds the wording shown before an analysis of marked assets, from the set of tickers, the
 * portfolio's past analyses and the moment given. The functions are independent and keep no state;
 * the clock is a parameter, so equal inputs give equal texts. Sessions and closes come from the
 * calendar functions in `data`.
 */
#include "analise/confirmacoes.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "openai/resposta.hpp"

namespace qor::app::ia {

using namespace std::chrono;

MercadoFechado texto_mercado_fechado(const std::set<std::string>& marcados, const Carteira& carteira, DataHora agora) {
    MercadoFechado r;
    r.proximo = data::proximo_pregao(agora);
    r.marcados = marcados.size();
    const DataHora fechamento = data::ultimo_fechamento(agora);
    // An analysis counts as having seen the session only if recorded at the last close or later;
    // one made during that session leaves the asset among the new ones.
    for (const auto& t : marcados) {
        const bool visto = std::any_of(carteira.analises.begin(), carteira.analises.end(),
                                       [&](const Acompanhada& a) { return a.ticker == t && a.registrada >= fechamento; });
        if (!visto) ++r.novos;
    }
    const year_month_day dia{floor<days>(fechamento)};
    const std::string d = fmt::format("{:02}/{:02}", unsigned(dia.day()), unsigned(dia.month()));
    // This test comes first so that an empty set, where both counts are 0, does not announce new
    // data.
    if (r.novos == 0) {
        r.explicacao = "Como nada negociou desde a última análise desses ativos, a resposta pode vir igual à que você já tem.";
    } else if (r.novos == r.marcados) {
        r.explicacao = "O pregão de " + d + " já fechou e ainda não entrou na análise " +
                       (r.marcados == 1 ? "desse ativo" : "desses ativos") + ": a resposta traz dado novo.";
    } else {
        r.explicacao = fmt::format(
            "O pregão de {} já fechou e ainda não entrou na análise de {} dos {} marcados: para esses, a resposta traz dado novo.",
            d, r.novos, r.marcados);
    }
    return r;
}

std::string texto_lista_marcados(const std::set<std::string>& marcados) {
    std::string r;
    std::size_t i = 0;
    // Six names are listed whole; seven become five and " e mais 2", so the remainder is at least
    // 2.
    const bool cortar = marcados.size() > 6;
    for (const auto& t : marcados) {
        if (cortar && i == 5) break;
        if (i++) r += ", ";
        r += t;
    }
    if (cortar) r += fmt::format(" e mais {}", marcados.size() - 5);
    return r;
}

std::string texto_momento(bool retrospectiva, Data pregao, unsigned hora, unsigned minuto) {
    if (!retrospectiva) return "com os dados de agora";
    return fmt::format("como em {:02}/{:02}/{} às {:02}:{:02}", unsigned(pregao.day()), unsigned(pregao.month()),
                       int(pregao.year()), hora, minuto);
}

bool mercado_aberto(DataHora agora) { return data::em_pregao(agora); }

}  // namespace qor::app::ia
