#include "analise/contexto_btc.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace qor::app::ia {

using namespace std::chrono;

std::vector<data::LinhaCadeiaIa> selecionar_series_do_vencimento(std::vector<data::LinhaCadeiaIa> series, double spot) {
    std::stable_sort(series.begin(), series.end(), [&](const auto& a, const auto& b) {
        return std::fabs(a.strike - spot) < std::fabs(b.strike - spot);
    });
    if (series.size() > 20) series.resize(20);
    std::stable_sort(series.begin(), series.end(), [](const auto& a, const auto& b) {
        if (a.strike != b.strike) return a.strike < b.strike;
        return !a.put && b.put;
    });
    return series;
}

std::optional<double> media_no_strike_mais_proximo(const std::vector<data::LinhaCadeiaIa>& series, double spot,
                                                   year_month_day vencimento) {
    const data::LinhaCadeiaIa* melhor = nullptr;
    for (const auto& s : series) {
        if (s.vencimento != vencimento || !(s.iv > 0.0)) continue;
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
    const auto d = (sys_days{vencimento} + hours{8}) - agora;
    return double(duration_cast<minutes>(d).count()) / 60.0;
}

std::pair<std::uint32_t, const std::vector<data::Candle>*> candles_mais_longos(
    const std::vector<std::pair<std::uint32_t, const std::vector<data::Candle>*>>& candidatos) {
    std::pair<std::uint32_t, const std::vector<data::Candle>*> r{0, nullptr};
    double maior = -1.0;
    for (const auto& c : candidatos) {
        const double produto = double(c.first) * double(c.second ? c.second->size() : 0);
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
    for (auto& [venc, series] : grupos) {
        auto escolhidas = selecionar_series_do_vencimento(series, indice);
        data::ResumoVencimentoIa r;
        r.vencimento = venc;
        r.horas = horas_ate_o_vencimento(venc, agora);
        r.series = escolhidas.size();
        for (const auto& s : series) r.oi += s.oi;
        r.iv = media_no_strike_mais_proximo(escolhidas, indice, venc);
        double soma = 0.0;
        int n = 0;
        for (const auto& s : escolhidas) {
            if (s.bid > 0.0 && s.ask > 0.0) {
                soma += (s.ask - s.bid) / ((s.bid + s.ask) * 0.5);
                ++n;
            }
        }
        if (n > 0) r.spread_medio = soma / n;
        if (mapa) {
            if (auto m = mapa(venc)) {
                r.qor_total = m->qor_total;
                r.virada = m->virada;
                r.parede_call = m->parede_call;
                r.parede_put = m->parede_put;
            }
        }
        d.vencimentos.push_back(r);
        d.cadeia.insert(d.cadeia.end(), escolhidas.begin(), escolhidas.end());
    }
    return d;
}

}  // namespace qor::app::ia
