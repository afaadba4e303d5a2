#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "binance/registros.hpp"
#include "fonte_de_mercado.hpp"
#include "mapa.hpp"

namespace qor::app {

// Which expiry a one-asset map uses.
struct EscolhaVencimento {
    enum class Tipo : std::uint32_t { MaiorOi = 0, Todos = 1, Data = 2 };
    Tipo tipo = Tipo::MaiorOi;
    std::chrono::year_month_day data{};  // read only with `Data`; an empty date means every expiry

    static EscolhaVencimento maior_oi() { return {}; }
    static EscolhaVencimento todos() { return {Tipo::Todos, {}}; }
    static EscolhaVencimento na_data(std::chrono::year_month_day d) { return {Tipo::Data, d}; }

    bool operator==(const EscolhaVencimento&) const = default;
};

// The gamma map of one asset with what the detail screens show around it.
struct CalculoDoAtivo {
    core::MapaGamma mapa;
    std::string ativo;
    std::vector<std::pair<std::chrono::year_month_day, double>> vencimentos;  // every expiry, ascending
    std::string moeda;
    std::string unidade;
    double spot = 0.0;
    std::chrono::year_month_day vencimento{};  // the empty date when every expiry was used
    std::string rotulo;                         // when the figures were taken, as the source stamps it
    // Set when the expiry asked for had already expired and the map moved to the next live one.
    std::optional<std::string> recado;
};

// The expiry with the largest total open interest, ties going to the later date; nothing
// for an empty list. `oi` is ascending by date, as `oi_por_vencimento` gives it.
std::optional<std::chrono::year_month_day> vencimento_de_maior_oi(
    const std::vector<std::pair<std::chrono::year_month_day, double>>& oi);

// The parameters every worker map shares; only the minimum open interest, the expiry time
// and the sign convention change between callers.
core::ParametrosMapa parametros_do_mapa(double min_oi, std::chrono::nanoseconds hora_vencimento,
                                        bool convencao_invertida);

// The map of one asset over any market source. Every failure is one text that begins with
// the ticker and ": ". With `agora` (UTC), an expiry whose moment (its day at the source's expiry
// time) is not after it is dead: it is neither chosen nor listed, and a dead expiry asked for by
// date gives way to the next live one, said in `recado` ("…já expirou…"); with no live expiry
// left the failure says so.
std::expected<CalculoDoAtivo, std::string> calcular_mapa_do_ativo(
    const data::FonteDeMercado& fonte, const std::string& ativo, const EscolhaVencimento& vencimento,
    bool convencao_invertida, const std::string& moeda, double min_oi,
    std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> agora = std::nullopt);

// Whether an expiry has passed at `agora` (UTC): its day at `hora` is not after it.
bool vencimento_expirado(std::chrono::year_month_day vencimento, std::chrono::nanoseconds hora,
                         std::chrono::sys_time<std::chrono::nanoseconds> agora);

// The live rows of one expiry as series for the computation, in row order.
std::vector<core::SerieOpcao> filtrar_series_vencimento(const std::vector<data::SerieCripto>& linhas,
                                                        std::chrono::year_month_day vencimento);

// The gamma map of one expiry of the live rows, computed on the UI thread for the crypto screens (minimum
// open interest 0.01, expiry at 08:00); none when the expiry has no rows or the computation fails.
std::optional<core::MapaGamma> mapa_cripto(const std::vector<data::SerieCripto>& linhas, double spot, double taxa,
                                           std::chrono::year_month_day vencimento, bool convencao_invertida,
                                           core::DataHora agora);

}  // namespace qor::app
