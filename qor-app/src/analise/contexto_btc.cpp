/*
 * Turns a snapshot of the option chain into the input of the Bitcoin analysis. The rows are
 * grouped by expiry, the ones to send are chosen once for the whole chain, and each expiry then
 * gets a summary that mixes figures of the chosen rows with figures of all its rows. Nothing here
 * fetches data or reads the clock.
 */
#include "analise/contexto_btc.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "coletores.hpp"

namespace qor::app::ia {

using namespace std::chrono;

std::optional<double> media_no_strike_mais_proximo(const std::vector<data::LinhaCadeiaIa>& series, double spot,
                                                   year_month_day vencimento) {
    const data::LinhaCadeiaIa* melhor = nullptr;
    for (const auto& s : series) {
        // Written as a negation so that a NaN volatility is skipped along with zero and negative
        // ones.
        if (s.vencimento != vencimento || !(s.iv > 0.0)) continue;
        // The strict comparison keeps the first row met when two strikes are equally far, so the
        // order of the rows settles a tie.
        if (!melhor || std::fabs(s.strike - spot) < std::fabs(melhor->strike - spot)) melhor = &s;
    }
    if (!melhor) return std::nullopt;
    double soma = 0.0;
    int n = 0;
    for (const auto& s : series) {
        if (s.vencimento == vencimento && s.strike == melhor->strike && s.iv > 0.0) {
            soma += s.iv;
            ++n;
        }
    }
    return soma / n;
}

double horas_ate_o_vencimento(year_month_day vencimento, system_clock::time_point agora) {
    // With 08:00 UTC as the end, 06:30 on the expiry day gives 90 minutes, or 1.5 hours. The cast
    // drops seconds toward zero.
    const auto d = (sys_days{vencimento} + hours{8}) - agora;
    return double(duration_cast<minutes>(d).count()) / 60.0;
}

std::pair<std::uint32_t, const std::vector<data::Candle>*> candles_mais_longos(
    const std::vector<std::pair<std::uint32_t, const std::vector<data::Candle>*>>& candidatos) {
    std::pair<std::uint32_t, const std::vector<data::Candle>*> r{0, nullptr};
    // Starting below zero lets a candidate with no candles, whose product is 0, still be returned;
    // only an empty list gives {0, nullptr}.
    double maior = -1.0;
    for (const auto& c : candidatos) {
        const double produto = double(c.first) * double(c.second ? c.second->size() : 0);
        // 60 minutes × 500 candles is 30000 and loses to 1440 × 100, which is 144000.
        if (produto >= maior) {
            maior = produto;
            r = c;
        }
    }
    return r;
}

data::DadosAnaliseBtc montar_dados_analise_btc(const std::vector<data::LinhaCadeiaIa>& retrato, double indice,
                                               double taxa, system_clock::time_point agora,
                                               const MapaDoVencimento& mapa,
                                               std::optional<data::EstatisticasCandles> estatisticas) {
    std::map<year_month_day, std::vector<data::LinhaCadeiaIa>> grupos;
    for (const auto& s : retrato) grupos[s.vencimento].push_back(s);

    data::DadosAnaliseBtc d;
    d.estatisticas = std::move(estatisticas);
    d.spot = indice;
    d.taxa = taxa;
    // The series sent are the priced ones nearest the index, by the screens' own rule: a
    // series with no bid or no ask is no price the model may build on.
    d.cadeia = data::proximo_item_achatado(grupos, indice, kSeriesPorVencimento);
    for (const auto& [venc, series] : grupos) {
        const auto escolhidas = data::filtrar_por_data<data::LinhaCadeiaIa>(d.cadeia, venc);
        data::ResumoVencimentoIa r;
        r.vencimento = venc;
        r.horas = horas_ate_o_vencimento(venc, agora);
        r.series = escolhidas.size();
        // Open interest adds up every row of the expiry, while the count, volatility and spread
        // use only the rows chosen for sending.
        for (const auto& s : series) r.oi += s.oi;
        r.iv = media_no_strike_mais_proximo(d.cadeia, indice, venc);
        const auto spreads = data::spreads_relativos<data::LinhaCadeiaIa>(escolhidas);
        if (!spreads.empty()) {
            double soma = 0.0;
            for (double x : spreads) soma += x;
            r.spread_medio = soma / double(spreads.size());
        }
        // Calling an empty std::function would throw, so the map is optional; without one the
        // gamma fields keep their defaults.
        if (mapa) {
            if (auto m = mapa(venc)) {
                r.qor_total = m->qor_total;
                r.virada = m->virada;
                r.parede_call = m->parede_call;
                r.parede_put = m->parede_put;
            }
        }
        d.vencimentos.push_back(r);
    }
    return d;
}

}  // namespace qor::app::ia
