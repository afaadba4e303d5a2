/*
 * Builds the ranking in one pass over the session's assets. The rate, the map parameters and the
 * session instant are read once and shared by all rows; without a rate or an instant the result is
 * empty. Each asset's series are then narrowed to one expiry, mapped and copied into a row.
 */
#include "worker/ranking.hpp"

#include "worker/calculo_do_ativo.hpp"

namespace qor::app {

std::vector<LinhaRanking> calcular_ranking(const data::Pregao& pregao, const Ajustes& retrato) {
    std::vector<LinhaRanking> linhas;
    const auto taxa = pregao.taxa_livre_de_risco();
    if (!taxa) {
        return linhas;  // every asset would fail for the same reason
    }
    const auto parametros = parametros_do_mapa(retrato.min_oi, pregao.hora_do_vencimento(),
                                               retrato.convencao == Convencao::Invertida);
    const auto agora = pregao.instante();
    if (!agora) {
        return linhas;
    }
    const auto ativos = pregao.listar_ativos();
    linhas.reserve(ativos.size());
    for (const std::string& ticker : ativos) {
        auto series = pregao.series_do_ativo(ticker);
        if (!series) continue;
        const auto spot = pregao.cotacao_do_ativo(ticker);
        if (!spot) continue;

        // The map covers a single expiry, the one picked from the open interest totals; when none
        // is picked, the series stay whole and the row's expiry stays empty.
        const auto vencimento = vencimento_de_maior_oi(core::oi_por_vencimento(*series));
        if (vencimento) {
            std::erase_if(*series, [&](const core::SerieOpcao& s) { return s.vencimento != *vencimento; });
        }
        const core::MercadoMapa mercado{*spot, *taxa, 0.0, *agora};
        auto mapa = core::calcular_mapa(*series, mercado, parametros);
        if (!mapa) continue;

        LinhaRanking l;
        l.virada = mapa->virada;
        // A signed fraction of the spot: a flip at 21 with the spot at 20 gives 0.05, and one at
        // 19 gives -0.05.
        if (mapa->virada) l.distancia_virada = (*mapa->virada - *spot) / *spot;
        l.parede_call = mapa->parede_call;
        l.parede_put = mapa->parede_put;
        l.ticker = ticker;
        l.spot = *spot;
        l.qor_total = mapa->qor_total;
        l.series = mapa->series_usadas;
        // A missing cash quote counts as 0, which also keeps the division below from running.
        l.volume = pregao.ativo_a_vista(ticker).value_or(0.0);
        if (l.volume > 0.0) l.normalizado = l.qor_total / l.volume;
        l.vencimento = vencimento;
        l.regime_negativo = mapa->regime_negativo;
        linhas.push_back(std::move(l));
    }
    return linhas;
}

}  // namespace qor::app
