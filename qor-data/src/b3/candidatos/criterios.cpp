/*
 * Sorts an asset's current price into one of several criteria by its position against given
 * levels, and picks the option series that go with it. `variacao_media_absoluta` supplies the
 * usual size of a move, which sets how near a level counts as touching. `classificar_criterio`
 * then chooses the criterion from the sign of `qor_total` and asks `series_do_vencimento` for each
 * leg.
 */
#include "b3/candidatos/criterios.hpp"

#include <cmath>
#include <map>

namespace qor::simulador {

using namespace std::chrono;

std::vector<double> variacoes_relativas(std::span<const double> valores) {
    std::vector<double> r;
    if (valores.size() < 2) return r;
    r.reserve(valores.size() - 1);
    for (std::size_t i = 1; i < valores.size(); ++i) {
        const double v = std::abs(valores[i] / valores[i - 1] - 1.0);
        // Changes of 50% or more are left out, so a jump from 100 to 200 does not inflate the
        // average; a division by zero drops out the same way.
        if (v < 0.5) r.push_back(v);  // false for NaN
    }
    return r;
}

std::optional<double> variacao_media_absoluta(std::span<const double> fechamentos) {
    const auto v = variacoes_relativas(fechamentos);
    // Nine usable changes need at least ten closes, and more when some changes were dropped.
    if (v.size() < 9) return std::nullopt;
    double soma = 0.0;
    for (double x : v) soma += x;
    return soma / static_cast<double>(v.size());
}

std::vector<Perna> ativos_com_historico(std::span<const Perna> series) {
    std::vector<Perna> r;
    for (const Perna& p : series) {
        if (p.negocios >= kNegociosLiquidos) r.push_back(p);
    }
    return r;
}

std::optional<Perna> series_do_vencimento(std::span<const Perna> series, bool call, double preco, Data data) {
    const Data minimo{sys_days{data} + days{kDiasMinimosAteVencimento}};
    // Positions of the series of that kind by expiry, each group in list order.
    std::map<Data, std::vector<std::size_t>> grupos;
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (series[i].call == call && series[i].vencimento >= minimo) grupos[series[i].vencimento].push_back(i);
    }
    // The map runs from the nearest expiry on. The first one with more than two series settles the
    // answer, and later expiries are not tried.
    for (const auto& [venc, indices] : grupos) {
        if (indices.size() <= 2) continue;
        bool ha_liquida = false;
        for (std::size_t i : indices) ha_liquida = ha_liquida || series[i].negocios >= kNegociosLiquidos;
        const Perna* melhor = nullptr;
        double distancia = 0.0;
        for (std::size_t i : indices) {
            // Thinly traded series are passed over only if the expiry has a liquid one; otherwise
            // all of them compete on distance to the price.
            if (ha_liquida && series[i].negocios < kNegociosLiquidos) continue;
            const double d = std::abs(series[i].strike - preco);
            // A NaN distance never wins, so a broken strike cannot be chosen over a real one.
            if (!melhor || d < distancia || (std::isnan(distancia) && !std::isnan(d))) {
                melhor = &series[i];
                distancia = d;
            }
        }
        if (melhor) return *melhor;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Classificacao> classificar_criterio(const Niveis& n, std::span<const Perna> series, double preco,
                                                  double preco_anterior, double variacao_media, Data data) {
    const double s = preco;
    // Written as negated comparisons so that NaN is rejected along with zero and negatives.
    if (!(s > 0.0) || !(variacao_media > 0.0)) return std::nullopt;
    const double m = kFatorColado * variacao_media;
    const auto colado = [&](const std::optional<double>& nivel) {
        return nivel.has_value() && std::abs(s - *nivel) / s <= m;
    };

    Classificacao c;
    std::vector<bool> pernas;  // leg kinds, true for a call
    if (n.qor_total > 0.0) {
        // Touching both walls or neither gives no criterion, since the side would be undecided.
        const bool na_call = colado(n.parede_call);
        const bool na_put = colado(n.parede_put);
        if (na_call && !na_put) {
            c = {{}, *n.parede_call, Criterio::C1};
            pernas = {false};
        } else if (na_put && !na_call) {
            c = {{}, *n.parede_put, Criterio::C2};
            pernas = {true};
        } else {
            return std::nullopt;
        }
    } else if (n.qor_total < 0.0) {
        if (!n.virada) return std::nullopt;
        const double f = *n.virada;
        // With the level at 10, a move from 9.8 to 10.1 crosses upward and takes a call. Rising to
        // exactly 10 counts as a crossing without a side and gives nothing, while falling to
        // exactly 10 is no crossing and ends in C4.
        const bool cruzou = (s < f) != (preco_anterior < f);
        if (cruzou) {
            if (s > f) {
                c = {{}, f, Criterio::C3Alta};
                pernas = {true};
            } else if (s < f) {
                c = {{}, f, Criterio::C3Baixa};
                pernas = {false};
            } else {
                return std::nullopt;
            }
        } else if (std::abs(s - f) / s <= m) {
            c = {{}, f, Criterio::C4};
            pernas = {true, false};
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;  // zero or NaN
    }

    for (bool call : pernas) {
        auto p = series_do_vencimento(series, call, s, data);
        if (!p) {
            // Legs are all or none: if one cannot be found, the criterion and its level are still
            // returned, with an empty leg list.
            c.pernas.clear();
            return c;
        }
        c.pernas.push_back(std::move(*p));
    }
    return c;
}

}  // namespace qor::simulador
