/*
 * Folds the trade list into totals in one pass, then derives the ratios from them, with a guard on
 * each divisor so that an empty list gives zeros.
 */
#include "pontas/estatisticas.hpp"

#include <algorithm>
#include <limits>

namespace qor::app::pontas {

EstatisticasPontas calcular_estatisticas(const Carteira& c) {
    EstatisticasPontas e;
    double ganhos = 0.0, perdas = 0.0, soma = 0.0, pico = 0.0, minutos = 0.0;
    for (const Operacao& o : c.operacoes) {
        if (!o.fim) continue;
        const double r = o.resultado.value_or(0.0);
        ++e.fechadas;
        e.resultado_liquido += r;
        if (r >= 0.0) {
            ++e.ganhadoras;
            ganhos += r;
        } else {
            perdas += -r;
        }
        soma += r;
        pico = std::max(pico, soma);
        // Results of +10, -4, -3 and +5 peak at 10 and fall 0, 4, 7 and 2 below it, so this ends
        // at 7.
        e.rebaixamento = std::max(e.rebaixamento, pico - soma);
        minutos += static_cast<double>(o.minutos(*o.fim));
        // The reason's numeric value is the index, so por_motivo must list the reasons in enum
        // order.
        if (o.motivo) ++e.por_motivo[static_cast<std::size_t>(*o.motivo)].second;
    }
    if (e.fechadas > 0) {
        e.expectativa = e.resultado_liquido / static_cast<double>(e.fechadas);
        e.duracao_media = minutos / static_cast<double>(e.fechadas);
    }
    if (perdas > 0.0) {
        e.fator_de_lucro = ganhos / perdas;
    } else if (ganhos > 0.0) {
        e.fator_de_lucro = std::numeric_limits<double>::infinity();
    }
    if (c.setup.capital > 0.0) e.sobre_capital = e.resultado_liquido / c.setup.capital * 100.0;
    return e;
}

double acerto_para_empatar(const Setup& s) {
    const double perda = s.stop_pct + s.taxa_maker_pct + s.taxa_taker_pct + s.escorregada_pct;
    const double ganho = s.alvo_pct - 2.0 * s.taxa_maker_pct;
    // The negated test also sends NaN to 100. With stop 1, target 2, maker 0.02, taker 0.05 and
    // slippage 0.01, L is 1.08, G is 1.96 and the rate about 35.5.
    if (!(ganho + perda > 0.0)) return 100.0;
    return perda / (ganho + perda) * 100.0;
}

std::pair<std::uint64_t, std::uint64_t> por_lado(const Carteira& c) {
    std::pair<std::uint64_t, std::uint64_t> n{0, 0};
    for (const Operacao& o : c.operacoes) (o.aberta.lado == Lado::Comprado ? n.first : n.second) += 1;
    return n;
}

}  // namespace qor::app::pontas
