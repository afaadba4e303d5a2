#include "worker/listas.hpp"

#include "plano/acompanhamento.hpp"

#include <fmt/format.h>

namespace qor::app {

using namespace std::chrono;

namespace {
const char* nome(pontas::Motivo m) { return pontas::texto_do_motivo(m); }
const char* nome(futuros::Motivo m) { return futuros::texto_do_motivo(m); }
}  // namespace

std::vector<std::string> nomes_das_linhas(const std::vector<simulador::Perna>& pernas) {
    std::vector<std::string> v;
    v.reserve(pernas.size());
    for (const auto& p : pernas) v.push_back(p.simbolo);
    return v;
}

std::vector<std::string> lista_do_lote(std::vector<ItemDaFila> itens) {
    std::vector<std::string> v;
    v.reserve(itens.size());
    for (auto& i : itens) v.push_back(std::move(i.ticker));
    return v;
}

std::vector<data::Candle> candles_desde(const std::vector<data::Candle>& candles,
                                        local_time<nanoseconds> instante, year_month_day dia_pregao) {
    const auto contadas = data::candles_desde(candles, instante, dia_pregao);
    return {contadas.begin(), contadas.end()};
}

std::vector<std::string> nomes_dos_registros(const ia::Carteira& carteira) {
    std::vector<std::string> v;
    v.reserve(carteira.analises.size());
    for (const auto& a : carteira.analises) v.push_back(a.ticker);
    return v;
}

std::vector<std::string> resumo_por_motivo(const std::vector<std::pair<pontas::Motivo, std::uint64_t>>& contagens) {
    std::vector<std::string> v;
    for (const auto& [m, n] : contagens) {
        if (n != 0) v.push_back(fmt::format("{}: {}", nome(m), n));
    }
    return v;
}

std::vector<std::string> resumo_por_motivo_futuros(
    const std::vector<std::pair<futuros::Motivo, std::uint64_t>>& contagens) {
    std::vector<std::string> v;
    for (const auto& [m, n] : contagens) {
        if (n != 0) v.push_back(fmt::format("{} {}", n, nome(m)));
    }
    return v;
}

}  // namespace qor::app
