/*
 * Sizes a trade and prices its holding cost as stateless arithmetic, where the minutes from
 * `minutos_inteiros` can serve as the time held in `funding`.
 */
#include "setups/comum.hpp"

#include <algorithm>
#include <cmath>

namespace qor::app::setups {

std::int64_t minutos_inteiros(DataHora de, DataHora ate) {
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(ate - de).count();
    return segundos / 60;
}

double quantidade_pelo_risco(double capital, double risco_pct, double alavancagem_maxima, double entrada,
                             double stop) {
    // Written as a negated comparison so that a NaN entry also yields 0; the equality test keeps
    // the next division away from zero.
    if (!(entrada > 0.0) || entrada == stop) return 0.0;
    const double q1 = capital * risco_pct / 100.0 / std::abs(entrada - stop);
    const double q2 = capital * alavancagem_maxima / entrada;
    // An undefined comparison (a NaN) keeps the risk's quantity.
    const double q = q2 < q1 ? q2 : q1;
    // With capital 1000, risk 1 %, entry 50000 and stop 49400, q1 is 10 / 600 = 0.01667, cut to 16
    // lots or 0.016.
    const double lotes = std::floor(q / kLoteMinimo);
    if (!(lotes >= 1.0)) return 0.0;
    return lotes * kLoteMinimo;
}

double funding(Lado lado, double quantidade, double preco_entrada, double funding_pct, std::int64_t minutos) {
    const double horas = static_cast<double>(std::max<std::int64_t>(minutos, 0)) / 60.0;
    const double sinal = lado == Lado::Comprado ? 1.0 : -1.0;
    return sinal * quantidade * preco_entrada * funding_pct / 100.0 * horas / 8.0;
}

const char* texto_do_lado(Lado lado) { return lado == Lado::Comprado ? "comprado" : "vendido"; }

}  // namespace qor::app::setups
