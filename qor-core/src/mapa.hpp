#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "erro_calculo.hpp"

namespace qor::core {

// A date and time of day with nanoseconds and no time zone.
using DataHora = std::chrono::local_time<std::chrono::nanoseconds>;

// One option series handed to the computation.
struct SerieOpcao {
    std::optional<double> preco;  // premium per unit of underlying
    std::optional<double> iv;     // informed implied volatility, per year
    std::string simbolo;
    std::string ativo;
    double strike = 0.0;
    double oi = 0.0;             // open interest in contracts
    double multiplicador = 0.0;  // units of underlying per contract
    std::chrono::year_month_day vencimento{};
    bool put = false;
};

struct ParametrosMapa {
    double min_oi = 0.0;
    double iv_min = 0.01;
    double iv_max = 5.0;
    double faixa_min = 0.8;
    double faixa_max = 1.2;
    std::uint64_t pontos = 161;
    double dias_no_ano = 365.0;
    bool intradiario = false;
    std::chrono::nanoseconds hora_vencimento{0};  // since midnight; used with `intradiario`
    bool convencao_invertida = false;             // false: calls +1, puts −1
};

struct MercadoMapa {
    double spot = 0.0;
    double taxa = 0.0;
    double dividendo = 0.0;
    DataHora agora{};
};

struct LinhaStrike {
    double strike = 0.0;
    double qor_call = 0.0;
    double oi_call = 0.0;
    double oi_put = 0.0;
    double qor_put = 0.0;
    double qor_total = 0.0;
    double iv_media = 0.0;
    double gamma_media = 0.0;
};

struct MapaGamma {
    std::optional<double> virada;
    std::optional<double> parede_call;
    std::optional<double> parede_put;
    std::vector<LinhaStrike> linhas;
    std::vector<std::pair<double, double>> perfil;  // (price, exposure), ascending price
    double qor_total = 0.0;
    std::uint64_t series_usadas = 0;
    std::uint64_t series_descartadas = 0;
    bool regime_negativo = false;
};

// Gamma exposure of one chain, in currency per 1 % move of the spot.
std::expected<MapaGamma, ErroCalculo> calcular_mapa(const std::vector<SerieOpcao>& series, const MercadoMapa& mercado,
                                                    const ParametrosMapa& parametros);

// Each expiry's share of the open interest, ascending by date.
std::vector<std::pair<std::chrono::year_month_day, double>> oi_por_vencimento(const std::vector<SerieOpcao>& series);

// The zero crossing of the profile nearest the spot.
std::optional<double> achar_virada(const std::vector<std::pair<double, double>>& perfil, double spot);

// Key of a strike in the per-strike table: strikes equal to four decimals share a key.
std::int64_t chave_strike(double strike);

}  // namespace qor::core
