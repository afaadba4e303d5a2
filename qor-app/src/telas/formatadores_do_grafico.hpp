// Texts of the time charts' axes and pointer labels. The x coordinate of these charts is a position along the
// axis (a bar's or brick's place), never a time: each formatter finds the bar or brick at the coordinate and
// writes the date-time stored with it, exactly as stored (no zone conversion).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datas.hpp"
#include "json/data_hora.hpp"
#include "ui/grafico.hpp"

namespace qor::app::telas {

using DataHora = data::json::DataHora;

// Bars of the intraday chart: ascending x positions and, in the same order, each bar's date-time.
struct HorasDasBarras {
    std::vector<double> x;
    std::vector<DataHora> quando;
};

// Position map of the levels chart of an analysis: slot i (for x = i) holds a bar index or nothing.
struct MapaDePosicoes {
    std::vector<std::optional<std::size_t>> posicoes;
    std::vector<DataHora> horas_das_barras;
    std::vector<std::string> rotulos_das_barras;
    std::vector<std::pair<double, std::string>> niveis;  // (value on y, text)
    double tolerancia = 0.0;                              // y units
};

// The bar nearest to `v` over ascending positions (an exact tie goes to the earlier bar); none without bars.
std::optional<std::size_t> barra_mais_proxima(std::span<const double> x, double v);

// Intraday time axis: "%d/%m" at the first bar and the first bar of each date, "%H:%M" at the others, nothing
// more than half a position away from a bar.
std::string formatar_hora_do_eixo(const HorasDasBarras& barras, double v);
// Intraday pointer label: the item name when there is one; else "%d/%m %H:%M" of the nearest bar, a line feed
// and the value with 2 decimals.
std::string formatar_data_hora_do_eixo(const HorasDasBarras& barras, std::string_view nome, ui::PontoDoGrafico p);
// Value axis: the Brazilian number with 2 decimals.
std::string formatar_valor_do_eixo(double v);
// Decimals for the marks of a value axis spanning `amplitude` over `pixels`, marks about `pixels_por_marca`
// apart: at least 2, and enough that marks a 1, 2 or 5 step apart never print alike (a map of a few
// thousand reais is a few thousandths of a million).
int casas_das_marcas(double amplitude, double pixels, double pixels_por_marca);
// Renko time axis: "%H:%M" of the brick at the rounded position.
std::string formatar_hora_do_tijolo(std::span<const DataHora> tijolos, double v);
// Renko pointer label: the item name; else "%d/%m %H:%M:%S" of the brick, a line feed and y with 1 decimal
// written plainly ("1234.5").
std::string rotulo_do_ponto_do_renko(std::span<const DataHora> tijolos, std::string_view nome, ui::PontoDoGrafico p);
// Levels chart time axis: "%H:%M" of the bar in the slot, only within 0.3 of a whole position.
std::string formatar_hora_da_posicao(const MapaDePosicoes& mapa, double v);
// Levels chart pointer label: the nearest level within the tolerance; else the bar's label; else y.
std::string rotulo_do_ponto_da_analise(const MapaDePosicoes& mapa, ui::PontoDoGrafico p);

// Date-time texts of the patterns above.
using data::texto_dia_mes;
using data::texto_dia_mes_hora;
using data::texto_dia_mes_hora_segundo;
using data::texto_hora_minuto;

}  // namespace qor::app::telas
