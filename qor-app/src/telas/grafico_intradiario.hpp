// The plain logic of the "Gráfico" tab: bar slots of the candles, the first bar shown, the window and the
// vertical range, the candle boxes with their hover texts, the hour marks, the grid spacers and the texts of
// the switches under the chart. No drawing here.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "candle.hpp"
#include "telas/desenho_do_grafico.hpp"
#include "ui/grafico.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas {

// x position of each candle: 0 for the first; then + 4 for a new day on B3, else + max(1, minutes / interval).
std::vector<double> posicoes_das_barras(std::span<const data::Candle> candles, std::uint32_t minutos, bool dia_todo);

// First bar shown: B3, the first candle of the last candle's date; 24-hour markets, the last 24 hours.
std::size_t primeira_barra_mostrada(std::span<const data::Candle> candles, std::uint32_t minutos, bool dia_todo);

// The vertical range of the window and its centre.
struct FaixaVertical {
    double minimo = 0.0;
    double maximo = 1.0;
    double centro = 0.5;
};
// Over the candles inside `janela` (ends included), else those from `primeira` to the last; `desloc` added.
FaixaVertical faixa_vertical(std::span<const data::Candle> candles, std::span<const double> x,
                             std::pair<double, double> janela, std::size_t primeira, double desloc);

// Hover text of one candle: date-time, open/high, low/close, volume with its unit.
std::string rotulo_de_candle(const data::Candle& c, std::string_view unidade);

// The candle boxes within 30 slots of the window, each named with its hover text.
std::vector<ui::CaixaDoGrafico> rotulos_do_grafico(std::span<const data::Candle> candles, std::span<const double> x,
                                                   std::pair<double, double> janela, const ui::Paleta& p,
                                                   std::string_view unidade);

// Day starts and whole hours.
std::vector<MarcaDoGrafico> marcas_de_hora(std::span<const data::Candle> candles, std::span<const double> x);

// A grid mark: value and its step size (larger steps are drawn more strongly).
struct MarcaDaGrade {
    double valor = 0.0;
    double passo = 0.0;
};
// Horizontal grid: the first of p, 2p, 5p, 10p at or above 8.75 × the base step (1 for a bad target), marks
// from ceil(lo / step) × step up to hi; never more than ui::MAXIMO_DE_MARCAS marks.
std::vector<MarcaDaGrade> grade_do_eixo_x(double lo, double hi, double passo_base);

// Hover of the "Strikes" check box.
std::string dica_dos_strikes(std::chrono::year_month_day dia_do_mapa, std::optional<std::chrono::year_month_day> ultimo);

// The out-of-range notice: the label ("Título" or "Título *") and its hover (empty when nothing is out).
struct AvisoForaDoGrafico {
    std::string rotulo;
    std::string dica;
    bool fora = false;
};
AvisoForaDoGrafico aviso_fora_do_grafico(bool ligado, std::string_view titulo,
                                         std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                         double lo, double hi);

}  // namespace qor::app::telas
