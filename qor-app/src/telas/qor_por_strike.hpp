// The body of the "Detalhe" tab: header cards, series count, the exposure-by-strike bars around the spot, the
// exposure profile and the per-strike table. Plain functions first (testable without a window), then drawing.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapa.hpp"
#include "ui/grafico.hpp"
#include "ui/paleta.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app::telas {

// The rows whose strike lies within [lo, hi] (ends included), in order, by reference.
std::vector<const core::LinhaStrike*> linhas_na_faixa(std::span<const core::LinhaStrike> linhas, double lo, double hi);

// The bar chart's geometry over the rows in view (0.8 × … 1.2 × spot, or all rows when none lies there).
struct GeometriaDasBarras {
    std::vector<const core::LinhaStrike*> em_vista;
    double espessura = 0.0;  // strike units
    double valor_max = 0.0;  // M: the horizontal axis spans −M … M (millions)
    double strike_min = 0.0;
    double strike_max = 0.0;
    float altura = 240.0f;  // points
};
GeometriaDasBarras geometria_das_barras(std::span<const core::LinhaStrike> linhas, double spot);

// |strike − spot| < 0.005 × spot (strict).
bool perto_do_spot(double strike, double spot);

// The eight texts of a row of the per-strike table; `moeda` "R$" gives the B3 decimals.
std::array<std::string, 8> textos_da_linha_qor(const core::LinhaStrike& l, std::string_view moeda);

// One header card of the detail: title, value, note (may be empty) and an optional value colour.
struct CartaoDoDetalhe {
    std::string titulo;
    std::string valor;
    std::string nota;
    std::optional<ui::Cor> cor;
};
// The four cards in column order, with the regime colour from `p`.
std::array<CartaoDoDetalhe, 4> cartoes_do_detalhe(const CalculoDoAtivo& c, const ui::Paleta& p);

// "312 séries usadas · 28 descartadas".
std::string texto_das_series(const core::MapaGamma& m);

// The bar chart's contents: the series "calls" and "puts" (each bar named after its strike) and the dashed
// line "preço" at the spot.
void barras_por_strike(ui::Grafico& grafico, const GeometriaDasBarras& g, double spot, const ui::Paleta& p);

// Draws the body at the cursor (inside the tab's vertical scroll area).
void grafico_qor_por_strike(const CalculoDoAtivo& c);

}  // namespace qor::app::telas
