// Drawing bodies of the time charts and of the exposure profile, run inside the plot widget once per frame,
// with the plain functions they rest on (grid step, visible marks, exposure bars).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapa.hpp"
#include "ui/grafico.hpp"
#include "ui/marcas.hpp"
#include "ui/paleta.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {

// Base step of the price grid for a plot `altura` points high showing `y_span`: the span of 8 points, so that
// the grid spacer `grade_do_eixo_x` steps at the nice step (1, 2 or 5 × 10^k) at or above the span that 70
// points cover (8.75 base steps), and at 1 when that is zero or not finite.
double passo_base_da_grade_de_precos(double y_span, double altura);

// A vertical mark of the intraday chart: the first bar of a day, or a bar that starts a whole hour.
struct MarcaDoGrafico {
    double x = 0.0;
    bool virada_do_dia = false;
};
// The marks to draw over the visible x range with their fade factor (0.16 for days, 0.07 for hours); hour
// marks only while the visible span is at most 2.5 × `janela_padrao` bars.
std::vector<std::pair<double, float>> marcas_visiveis(std::span<const MarcaDoGrafico> marcas, double x_min, double x_max,
                                                      double janela_padrao);

// One exposure bar across the intraday chart: the strike, its colour and its pointer text.
struct BarraDeQor {
    double strike = 0.0;
    ui::Cor cor;
    std::string nome;
};
// The bars of the rows whose strike lies within [y_min, y_max], coloured by the larger side and shaded by
// its size against the largest visible exposure.
std::vector<BarraDeQor> barras_de_qor(std::span<const core::LinhaStrike> linhas, double y_min, double y_max,
                                      const ui::Paleta& p, std::string_view moeda);

// The asset's current result as the charts read it.
struct ResultadoNoGrafico {
    const core::MapaGamma* mapa = nullptr;
    std::string moeda = "R$";
};

struct EntradaIntradiario {
    std::span<const ui::CaixaDoGrafico> velas;  // each candle's hover text is its `nome`
    double y_min = 0.0;
    double y_max = 1.0;
    bool grade_e_marcas = true;
    bool barras_de_qor = true;
    bool paredes = true;
    bool virada = true;
    double janela_padrao = 0.0;  // W: the session's bars plus 3
    std::span<const MarcaDoGrafico> marcas;
    std::optional<ResultadoNoGrafico> resultado;
    std::pair<double, double> faixa_de_exposicao{0.0, 0.0};
};

// Body of the intraday candle chart; `balao` receives the hover text of the candle under the pointer (emptied
// when none). The plot should be built with the default wheel zoom (factor exp(d × 0.004) along x).
void desenhar_grafico_intradiario(ui::Grafico& g, const EntradaIntradiario& e, const ui::Paleta& p,
                                  std::optional<std::string>& balao);
// The exposure bars across [x0, x1] (a dotted line per strike, named with its figures).
void barras_de_qor_no_grafico(ui::Grafico& g, std::span<const core::LinhaStrike> linhas, double y_min, double y_max,
                              std::pair<double, double> faixa, const ui::Paleta& p, std::string_view moeda);
// Body of the renko chart.
void desenhar_grafico_renko(ui::Grafico& g, std::span<const ui::CaixaDoGrafico> tijolos, double y_min, double y_max,
                            std::optional<std::pair<double, double>> x_imposto, std::optional<std::string>& balao);
// Body of the exposure profile: the "QOR" line, the "zero" line, the dashed "preço" at the spot and, when the
// map has one, the "flip" line.
void desenhar_perfil_de_qor(ui::Grafico& g, std::span<const std::pair<double, double>> perfil, double spot,
                            std::optional<double> virada, ui::Cor cor_do_perfil, ui::Cor cor_da_virada,
                            ui::Cor cor_guia);

}  // namespace qor::app::telas
