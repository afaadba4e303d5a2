/*
 * Turns chart data into drawing calls on a `ui::Grafico`. Both time charts follow the same path:
 * impose the axis range, take the hover text from the named boxes, then draw a nameless copy of
 * them. The intraday chart also puts a faint grid and time marks before the candles, and the
 * exposure bars and map levels after them. The choices of which marks show and how each bar is
 * coloured and shaded sit in plain functions that return values and draw nothing. No state is kept
 * here between calls.
 */
#include "telas/desenho_do_grafico.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/grafico_intradiario.hpp"
#include "ui/marcas.hpp"
#include "ui/textos.hpp"

namespace qor::app::telas {
namespace {

// The hover text of the box under the pointer, from each box's own name.
std::optional<std::string> texto_da_caixa(const ui::Grafico& g, std::span<const ui::CaixaDoGrafico> caixas) {
    std::vector<ui::ItemSobOCursor> itens;
    if (!g.ponteiro_sobre()) {
        return std::nullopt;
    }
    itens.reserve(caixas.size());
    for (const auto& c : caixas) {
        itens.push_back({c.nome, c.x, c.minimo, c.maximo});
    }
    return ui::rotulo_do_ponto_sob_o_cursor(g, itens);
}

// The boxes without names: their hover text goes to the chart's balloon, not to the pointer label.
void caixas_sem_nome(ui::Grafico& g, std::span<const ui::CaixaDoGrafico> caixas) {
    // The names are cleared on a copy because the caller's boxes must keep theirs:
    // `texto_da_caixa` reads the hover text from them.
    std::vector<ui::CaixaDoGrafico> copia(caixas.begin(), caixas.end());
    for (auto& c : copia) {
        c.nome.clear();
    }
    g.caixas(copia);
}

}  // namespace

// A span of 350 over 400 points gives 350 / 400 × 8 = 7. The grid spacer then needs a step of at
// least 8.75 × 7 = 61.25 and settles on 100. `fabs` makes the result the same for an inverted
// range.
double passo_base_da_grade_de_precos(double y_span, double altura) {
    return std::fabs(y_span / altura) * 8.0;
}

std::vector<std::pair<double, float>> marcas_visiveis(std::span<const MarcaDoGrafico> marcas, double x_min, double x_max,
                                                      double janela_padrao) {
    std::vector<std::pair<double, float>> saida;
    // With a default window of 100 bars, hour marks show up to a visible span of 250 and vanish
    // beyond it, so a wide view isn't crowded with lines.
    const bool horas = (x_max - x_min) <= 2.5 * janela_padrao;
    for (const MarcaDoGrafico& m : marcas) {
        if (m.x < x_min || m.x > x_max) {
            continue;
        }
        // Tested before the hour case, so a day's first bar gets the stronger factor at any zoom
        // and never yields two marks.
        if (m.virada_do_dia) {
            saida.emplace_back(m.x, 0.16f);
        } else if (horas) {
            saida.emplace_back(m.x, 0.07f);
        }
    }
    return saida;
}

std::vector<BarraDeQor> barras_de_qor(std::span<const core::LinhaStrike> linhas, double y_min, double y_max,
                                      const ui::Paleta& p, std::string_view moeda) {
    std::vector<const core::LinhaStrike*> visiveis;
    // The tiny starting value keeps the division below defined when every visible exposure is
    // zero: the shade is then 0 / 1e-9 × 0.75 + 0.25 = 0.25.
    double g = 1e-9;
    for (const auto& l : linhas) {
        // Both ends are inclusive. Rows outside the range don't count towards `g` either, so a
        // bar's shade can change when the y range moves.
        if (l.strike >= y_min && l.strike <= y_max) {
            visiveis.push_back(&l);
            g = std::max({g, std::fabs(l.qor_call), std::fabs(l.qor_put)});
        }
    }
    const std::size_t casas_oi = moeda == "R$" ? 0 : 2;
    std::vector<BarraDeQor> barras;
    barras.reserve(visiveis.size());
    for (const core::LinhaStrike* l : visiveis) {
        const double call = std::fabs(l->qor_call);
        const double put = std::fabs(l->qor_put);
        // The sides are compared by magnitude, and a tie takes `p[0]`.
        const ui::Cor lado = put > call ? p[24] : p[0];
        // Maps the larger side to 0.25 to 1, so the weakest bar remains visible. With a visible
        // maximum of 200, a row whose larger side is 100 gets 0.5 × 0.75 + 0.25 = 0.625.
        const double k = std::max(call, put) / g * 0.75 + 0.25;
        std::string nome = "strike " + core::formatar_numero(l->strike, 2) + "\ncall " +
                           ui::rotulo_de_dinheiro(moeda, l->qor_call) + "   put " +
                           ui::rotulo_de_dinheiro(moeda, l->qor_put) + "\nlíquido " +
                           ui::rotulo_de_dinheiro(moeda, l->qor_total) + "\n" +
                           core::formatar_numero(l->oi_call, casas_oi) + " calls · " +
                           core::formatar_numero(l->oi_put, casas_oi) + " puts em aberto";
        barras.push_back({l->strike, ui::escalar(lado, static_cast<float>(k)), std::move(nome)});
    }
    return barras;
}

void barras_de_qor_no_grafico(ui::Grafico& g, std::span<const core::LinhaStrike> linhas, double y_min, double y_max,
                              std::pair<double, double> faixa, const ui::Paleta& p, std::string_view moeda) {
    for (const BarraDeQor& b : barras_de_qor(linhas, y_min, y_max, p, moeda)) {
        g.linha_horizontal(b.nome, b.strike, b.cor, 1.0f, ui::Traco{1.0f, 5.0f}, faixa);
    }
}

void desenhar_grafico_intradiario(ui::Grafico& g, const EntradaIntradiario& e, const ui::Paleta& p,
                                  std::optional<std::string>& balao) {
    // Imposed before the limits are read, since the grid below is computed from those limits.
    g.impor_y(e.y_min, e.y_max);
    const ui::LimitesDoGrafico& l = g.limites();
    if (e.grade_e_marcas) {
        // Dividing by the UI scale turns the height into unscaled points, so the grid's density
        // doesn't depend on the scale: 800 at scale 2 counts as 400.
        const float altura = g.area().GetHeight() / ui::estado_da_ui().escala;
        const double passo_base = passo_base_da_grade_de_precos(l.y_max - l.y_min, altura);
        for (const MarcaDaGrade& m : grade_do_eixo_x(l.y_min, l.y_max, passo_base)) {
            g.linha_horizontal({}, m.valor, ui::escalar(p[33], 0.07f), 1.0f);
        }
        for (const auto& [x, fator] : marcas_visiveis(e.marcas, l.x_min, l.x_max, e.janela_padrao)) {
            g.linha_vertical({}, x, ui::escalar(p[33], fator), 1.0f);
        }
    }
    balao = texto_da_caixa(g, e.velas);
    caixas_sem_nome(g, e.velas);
    // Without a result or its map the chart still shows grid, marks and candles; only the exposure
    // bars and level lines are left out.
    if (e.resultado && e.resultado->mapa != nullptr) {
        const core::MapaGamma& mapa = *e.resultado->mapa;
        if (e.barras_de_qor) {
            barras_de_qor_no_grafico(g, mapa.linhas, e.y_min, e.y_max, e.faixa_de_exposicao, p, e.resultado->moeda);
        }
        ui::desenhar_linha_de_nivel(g, mapa, p, e.faixa_de_exposicao, e.paredes, e.virada);
    }
}

void desenhar_grafico_renko(ui::Grafico& g, std::span<const ui::CaixaDoGrafico> tijolos, double y_min, double y_max,
                            std::optional<std::pair<double, double>> x_imposto, std::optional<std::string>& balao) {
    g.impor_y(y_min, y_max);
    // Without an imposed range the x axis is left as the chart has it.
    if (x_imposto) {
        g.impor_x(x_imposto->first, x_imposto->second);
    }
    balao = texto_da_caixa(g, tijolos);
    caixas_sem_nome(g, tijolos);
}

void desenhar_perfil_de_qor(ui::Grafico& g, std::span<const std::pair<double, double>> perfil, double spot,
                            std::optional<double> virada, ui::Cor cor_do_perfil, ui::Cor cor_da_virada,
                            ui::Cor cor_guia) {
    // The chart takes x and y as separate sequences, so the price and exposure pairs are split,
    // keeping their order.
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(perfil.size());
    ys.reserve(perfil.size());
    for (const auto& [preco, qor] : perfil) {
        xs.push_back(preco);
        ys.push_back(qor);
    }
    g.linha("QOR", xs, ys, cor_do_perfil, 2.0f);
    g.linha_horizontal("zero", 0.0, cor_guia, 1.0f);
    g.linha_vertical("preço", spot, cor_guia, 1.0f, ui::Traco{5.0f, 5.0f});
    if (virada) {
        g.linha_vertical("flip", *virada, cor_da_virada, 2.0f);
    }
}

}  // namespace qor::app::telas
