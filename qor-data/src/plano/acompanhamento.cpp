/*
 * Checks the levels and triggers of a plan against the price bars of the session each one names.
 * Both checks first take the bars that count through `barras_da_sessao`, which hands out a view
 * into the map, so the map must outlive it and stay unchanged meanwhile. Levels are judged by the
 * high and low of a bar, triggers by closes and the first open. Without counted bars an item keeps
 * its default outcome.
 */
#include "plano/acompanhamento.hpp"

#include <algorithm>

namespace qor::data {

using namespace std::chrono;

namespace {

DataHoraPlano inicio(const Candle& c) { return DataHoraPlano{c.hora}; }

}  // namespace

std::span<const Candle> candles_desde(std::span<const Candle> barras, DataHoraPlano registrada,
                                      year_month_day sessao) {
    if (local_days{sessao} > floor<days>(registrada)) return barras;
    // A binary search, so the bars must be in time order. A plan made at 11:07 drops the 11:00 bar
    // and starts at 11:15; a session before the plan's day yields nothing.
    const auto primeiro = std::partition_point(barras.begin(), barras.end(),
                                               [&](const Candle& c) { return inicio(c) < registrada; });
    return {primeiro, barras.end()};
}

std::span<const Candle> barras_da_sessao(const MapaCandles& barras, year_month_day sessao, DataHoraPlano registrada) {
    const auto it = barras.find(sessao);
    if (it == barras.end()) return {};
    return candles_desde(it->second, registrada, sessao);
}

bool sessao_completa_nas_barras(const MapaCandles& barras, year_month_day sessao) {
    const auto it = barras.find(sessao);
    if (it == barras.end() || it->second.empty()) return false;
    const auto depois = std::next(it);
    if (depois != barras.end() && !depois->second.empty()) return true;
    // The time of day at which the last bar starts, hence 17:45 for a bar that ends at 18:00.
    return it->second.back().hora - floor<days>(it->second.back().hora) >= hours{17} + minutes{45};
}

std::optional<double> reacao_apos(std::span<const Candle> barras, std::size_t toque, double nivel, minutes minutos) {
    // The limit is inclusive and counts from the start of the touch bar: touched in the 10:00 bar,
    // 30 minutes reach the 10:30 bar. With a level of 50 and a close of 50.5 there, the result is
    // 0.01.
    const auto limite = inicio(barras[toque]) + minutos;
    std::size_t reacao = toque;
    while (reacao + 1 < barras.size() && inicio(barras[reacao + 1]) <= limite) ++reacao;
    if (reacao == toque || !(nivel > 0.0)) return std::nullopt;
    return barras[reacao].fechamento / nivel - 1.0;
}

Tocado avaliar_toque(double nivel, double referencia, std::span<const Candle> barras) {
    Tocado t;
    if (barras.empty()) return t;
    const double abertura = barras.front().abertura;
    if (nivel > referencia) {
        // Set before the search for a touch, so it also holds for a level that no bar reached.
        t.abriu_alem = abertura > nivel;
    } else if (nivel < referencia) {
        t.abriu_alem = abertura < nivel;
    }
    std::size_t toque = 0;
    while (toque < barras.size() && !(barras[toque].minima <= nivel && nivel <= barras[toque].maxima)) ++toque;
    if (toque == barras.size()) return t;

    // The side the price came from decides what a break is: after a close of 49, a level of 50
    // breaks on a close above 50, and the touch bar's own close counts.
    const double aproximacao = toque == 0 ? barras[0].abertura : barras[toque - 1].fechamento;
    const bool de_baixo = nivel >= aproximacao;
    for (std::size_t i = toque; i < barras.size() && !t.rompeu; ++i) {
        t.rompeu = de_baixo ? barras[i].fechamento > nivel : barras[i].fechamento < nivel;
    }
    t.tocado = true;
    t.hora = inicio(barras[toque]);
    t.reacao_30 = reacao_apos(barras, toque, nivel, minutes{30});
    t.reacao_60 = reacao_apos(barras, toque, nivel, minutes{60});
    return t;
}

std::vector<Tocado> conferir_pontos(std::span<const ItemPonto> pontos, const MapaCandles& barras,
                                    DataHoraPlano registrada, double spot) {
    std::vector<Tocado> r;
    r.reserve(pontos.size());
    for (const auto& p : pontos) r.push_back(avaliar_toque(p.preco, spot, barras_da_sessao(barras, p.sessao, registrada)));
    return r;
}

std::vector<Disparado> conferir_gatilhos(std::span<const ItemGatilho> gatilhos, const MapaCandles& barras,
                                         DataHoraPlano registrada) {
    std::vector<Disparado> r;
    r.reserve(gatilhos.size());
    for (const auto& g : gatilhos) {
        Disparado d;
        const auto contadas = barras_da_sessao(barras, g.sessao, registrada);
        if (!contadas.empty()) {
            const double abertura = contadas.front().abertura;
            d.ja_estava = g.acima ? abertura > g.nivel : abertura < g.nivel;
            for (std::size_t i = 0; i < contadas.size() && !d.ja_estava; ++i) {
                const double f = contadas[i].fechamento;
                // Firing is tested before the cancel level, and either one ends the scan. Upwards
                // from 50 with a cancel at 48, a close of 47.9 invalidates and a later 51 is not
                // looked at.
                if (g.acima ? f > g.nivel : f < g.nivel) {
                    d.disparou = true;
                    d.hora = inicio(contadas[i]);
                    d.preco = f;
                    break;
                }
                if (g.invalida_em && (g.acima ? f < *g.invalida_em : f > *g.invalida_em)) {
                    d.invalidado = true;
                    break;
                }
            }
        }
        // Pushed even without bars, so results line up with `gatilhos` by index.
        r.push_back(std::move(d));
    }
    return r;
}

}  // namespace qor::data
