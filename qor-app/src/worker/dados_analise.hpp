#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "candle.hpp"
#include "openai_b3/texto_mercado.hpp"
#include "yahoo/barra_diaria.hpp"

namespace qor::app {

// The data of one B3 asset gathered for an AI analysis at an instant.
struct DadosAnaliseB3 {
    std::optional<double> virada;
    std::optional<double> parede_call;
    std::optional<double> parede_put;
    std::vector<std::pair<double, double>> strikes_proximos;  // (strike, exposure), ascending strike
    double qor_total = 0.0;
    std::uint64_t series_usadas = 0;
    std::uint64_t series_descartadas = 0;
    bool regime_negativo = false;
    std::string ticker;
    std::vector<data::BarraDiaria> diario;
    std::vector<data::Candle> intradiario;
    std::vector<data::LinhaCadeia> cadeia;
    std::vector<std::pair<std::chrono::year_month_day, double>> oi_por_vencimento;
    double spot = 0.0;
    double preco_pregao = 0.0;
    double taxa = 0.0;
    double volume = 0.0;
    std::map<std::string, std::uint32_t> negocios;
    std::chrono::local_time<std::chrono::nanoseconds> instante{};
    std::chrono::year_month_day pregao{};
    std::chrono::year_month_day vencimento{};
    std::chrono::year_month_day dia_intradiario{};
    bool intradiario_do_dia = false;
    bool retrospectiva = false;
};

}  // namespace qor::app
