// The renko chart's plain rules: which x range it shows and follows, its y range, the bricks it
// draws, the label of a brick and the texts of the status row. No drawing here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "renko/serie.hpp"

namespace qor::app::telas::renko {

using Faixa = std::pair<double, double>;  // (start, end)

// The chart's view of one brick height: the x range shown last, the brick count of the last
// frame and the vertical offset the user dragged to.
struct VistaDoRenko {
    std::optional<Faixa> janela;
    std::optional<std::size_t> n;
    double desloc = 0.0;
    std::optional<double> centro_mostrado;  // the middle of the y range the chart was told last
};

// The chart's views, keyed by the bits of the brick height, so each height keeps its own.
using VistasDoRenko = std::map<std::uint64_t, VistaDoRenko>;

// The last 140 bricks: from max(n − 140, 0) − 1 to n + 1.
Faixa janela_inicial(std::size_t n);

// The x range of this frame for `n` bricks (the forming one included): the one remembered, else
// the initial one; moved right by the new bricks when the view sat at the end (`impor`: the chart
// must show exactly this range), else left where the user put it.
struct JanelaDoQuadro {
    Faixa janela;
    bool impor = false;
};
JanelaDoQuadro janela_do_quadro(const VistaDoRenko& vista, std::size_t n);

// The y range over the bricks whose x (their index) lies in `janela`, or over all when none does:
// centred on their middle, half as tall as the larger of 0.55 × their span and 2 × `passo`, moved
// by `desloc`. `centro` is the middle before the offset.
struct FaixaVertical {
    double minimo = 0.0;
    double maximo = 1.0;
    double centro = 0.5;
};
FaixaVertical faixa_vertical(std::span<const data::Tijolo> tijolos, Faixa janela, double passo, double desloc);

// Only the bricks within 60 of the x range become boxes: the first and one past the last index.
std::pair<std::size_t, std::size_t> tijolos_desenhados(std::size_t n, Faixa janela);

// The brick's pointer label: "de candle, aproximado" (an approximate brick) or "em formação"
// (the forming one, first), then "%d/%m %H:%M:%S" of its end, "abe X  fec Y", "máx X  mín Y",
// one decimal.
std::string rotulo_do_tijolo(const data::Tijolo& t, bool em_formacao);

// Status while a build runs: "Montando — baixando o primeiro dia", "Montando — 05/03", or
// "1234 tijolos até 05/03 — completando".
std::string texto_montando(std::uint64_t tijolos, std::optional<std::chrono::year_month_day> dia);

// "1 preço descartado", "12 preços descartados": the prices left out of the series as broken prints.
std::string texto_descartados(std::uint64_t n);

// "3.130 tijolos", "12.345 negócios": counts read with dots between thousands.
std::string texto_de_tijolos(std::uint64_t n);
std::string texto_de_negocios(std::uint64_t n);
inline constexpr const char* kDicaDescartados =
    "Preço abaixo de 1, acima de 100.000.000 ou que passa do dobro ou fica abaixo da metade do negócio anterior "
    "é impressão quebrada, não negócio, assim como o negócio com hora anterior à do último aceito: fica fora da "
    "série e não faz tijolo.";

// The bricks made from one-minute candles.
std::size_t tijolos_de_candle(std::span<const data::Tijolo> tijolos);

}  // namespace qor::app::telas::renko
