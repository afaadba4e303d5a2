/*
 * Builds new vectors from an operation's legs and from a candle series, leaving the inputs
 * untouched.
 */
#include "worker/listas.hpp"

#include "plano/acompanhamento.hpp"

namespace qor::app {

using namespace std::chrono;

std::vector<std::string> nomes_das_linhas(const std::vector<simulador::Perna>& pernas) {
    std::vector<std::string> v;
    v.reserve(pernas.size());
    for (const auto& p : pernas) v.push_back(p.simbolo);
    return v;
}

std::vector<data::Candle> candles_desde(const std::vector<data::Candle>& candles,
                                        local_time<nanoseconds> instante, year_month_day dia_pregao) {
    // Copied into a vector of its own, so the result does not depend on how long `candles` lives.
    const auto contadas = data::candles_desde(candles, instante, dia_pregao);
    return {contadas.begin(), contadas.end()};
}

}  // namespace qor::app
