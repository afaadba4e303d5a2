/*
 * Assembles a Yahoo chart reply from a list of points, one parallel array per field, and converts
 * market-clock times to Unix seconds. Field texts are inserted unquoted and unchecked, so a test
 * can place null or malformed values.
 */
#include "grafico_yahoo_falso.hpp"

#include <string_view>

namespace qor::teste {

namespace {

std::string lista(const std::vector<PontoGrafico>& pontos, std::string PontoGrafico::*campo) {
    std::string s = "[";
    for (const auto& p : pontos) {
        const std::string& v = p.*campo;
        if (v.empty()) continue;
        // Testing the text written so far, not the index, avoids a leading comma when the first
        // entry is left out.
        if (s.size() > 1) s += ',';
        s += v;
    }
    return s + "]";
}

}  // namespace

std::string resposta_grafico(const std::vector<PontoGrafico>& pontos, OpcoesGrafico opcoes) {
    std::string s = R"({"chart":{"result":[{"meta":{"currency":"BRL","symbol":"PETR4.SA","exchangeName":"SAO",)"
                    R"("gmtoffset":-10800,"timezone":"BRT"},"timestamp":)";
    s += lista(pontos, &PontoGrafico::t);
    s += R"(,"indicators":{"quote":[{"open":)" + lista(pontos, &PontoGrafico::a);
    s += R"(,"high":)" + lista(pontos, &PontoGrafico::h);
    s += R"(,"low":)" + lista(pontos, &PontoGrafico::l);
    s += R"(,"close":)" + lista(pontos, &PontoGrafico::f);
    if (opcoes.volume) s += R"(,"volume":)" + lista(pontos, &PontoGrafico::v);
    s += "}]";
    if (opcoes.ajustado) s += R"(,"adjclose":[{"adjclose":)" + lista(pontos, &PontoGrafico::aj) + "}]";
    s += R"(}}],"error":null}})";
    return s;
}

std::int64_t segundos_unix_mercado(std::chrono::year_month_day dia, std::chrono::seconds hora) {
    // The market clock runs three hours behind UTC, so 10:00 there is 13:00 UTC: 36000 + 10800 =
    // 46800 seconds after midnight UTC.
    return (std::chrono::sys_days{dia} + hora).time_since_epoch().count() + 10800;
}

std::string unix_mercado(std::chrono::year_month_day dia, std::chrono::seconds hora) {
    return std::to_string(segundos_unix_mercado(dia, hora));
}

}  // namespace qor::teste
