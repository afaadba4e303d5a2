// The "Gráfico" tab: the asset's intraday candles with the walls, flip and strikes of its result, the interval
// chooser above and the display switches below. Returns a new interval when the user picks one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "candle.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app::telas {

// The candle series the application holds: its ticker, interval and candles in time order.
struct SerieDeCandles {
    std::string_view ativo;
    std::uint32_t minutos = 0;
    std::span<const data::Candle> candles;
};

// The view state the screen owns for the run: per (ticker, interval) the window and vertical offset, and the
// four display switches (grid, strikes, walls, flip).
struct VistaDoGrafico {
    struct Janela {
        std::pair<double, double> janela_x;
        double desloc_y = 0.0;
        double centro = 0.0;  // the centre price of the frame that wrote them
    };
    std::map<std::pair<std::string, std::uint32_t>, Janela> janelas;
    std::array<bool, 4> opcoes{true, true, true, true};
};

struct RespostaDoGrafico {
    std::optional<std::uint32_t> intervalo;
};

// One frame of the tab. `resultado` is used only when it belongs to `ticker`; `dia_todo` marks a market
// that trades 24 hours; `dia_do_pregao` is the trading day of the result's map.
RespostaDoGrafico tela_grafico(std::string_view ticker, std::uint32_t intervalo, const SerieDeCandles* serie,
                               const CalculoDoAtivo* resultado, std::optional<std::chrono::year_month_day> dia_do_pregao,
                               bool dia_todo, VistaDoGrafico& vista);

}  // namespace qor::app::telas
