/*
 * Draws the gamma exposure of one calculated asset from top to bottom: cards, series count, bars
 * by strike, profile and table. Plain functions first choose the rows, ranges and texts, and the
 * drawing functions hand them to the chart and table widgets. The charts work in millions, while
 * cards and table format the undivided amounts. The bar geometry holds pointers into the
 * calculation's rows instead of copies, so those rows must stay alive and unmoved while it is
 * used.
 */
#include "telas/qor_por_strike.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <imgui.h>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/celulas.hpp"
#include "telas/desenho_do_grafico.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "ui/grafico.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"
#include "ui/textos.hpp"

namespace qor::app::telas {
namespace {

constexpr double MILHAO = 1'000'000.0;

bool moeda_b3(std::string_view moeda) {
    return moeda == "R$";
}

}  // namespace

std::vector<const core::LinhaStrike*> linhas_na_faixa(std::span<const core::LinhaStrike> linhas, double lo,
                                                      double hi) {
    std::vector<const core::LinhaStrike*> r;
    // The input order is kept, and geometria_das_barras depends on it. The pointers refer to the
    // caller's rows, so they dangle if that storage goes away or is reallocated.
    for (const core::LinhaStrike& l : linhas) {
        if (l.strike >= lo && l.strike <= hi) {
            r.push_back(&l);
        }
    }
    return r;
}

GeometriaDasBarras geometria_das_barras(std::span<const core::LinhaStrike> linhas, double spot) {
    GeometriaDasBarras g;
    g.em_vista = linhas_na_faixa(linhas, 0.8 * spot, 1.2 * spot);
    // With a spot of 100 the view is 80 to 120. If no strike falls there, every row is shown
    // rather than an empty chart.
    if (g.em_vista.empty()) {
        for (const core::LinhaStrike& l : linhas) {
            g.em_vista.push_back(&l);
        }
    }
    // Still empty means there were no rows at all; returning here keeps front() and back() below
    // from being called on an empty vector.
    if (g.em_vista.empty()) {
        return g;
    }
    // Finds the narrowest gap between neighbouring strikes, which assumes ascending order. Gaps up
    // to 1e-9 are skipped, so a repeated strike cannot bring the bar thickness down to zero.
    double menor = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < g.em_vista.size(); ++i) {
        const double d = g.em_vista[i]->strike - g.em_vista[i - 1]->strike;
        if (d > 1e-9) {
            menor = std::min(menor, d);
        }
    }
    // Taking 80% of the narrowest gap keeps neighbouring bars apart: strikes 100, 105 and 115 give
    // a gap of 5 and a thickness of 4. A single strike has no gap, so 1% of the spot is used.
    g.espessura = std::isfinite(menor) ? menor * 0.8 : 0.01 * spot;
    double maior = 0.0;
    for (const core::LinhaStrike* l : g.em_vista) {
        for (const double v : {l->qor_call, l->qor_put}) {
            const double a = std::fabs(v) / MILHAO;
            if (std::isfinite(a) && a > maior) {  // a NaN never replaces a number
                maior = a;
            }
        }
    }
    // Leaves 8% of room beyond the longest bar, so 50 million gives an axis to 54. The 1e-6 floor
    // keeps the axis from having zero width when every exposure is zero.
    g.valor_max = std::max(maior, 1e-6) * 1.08;
    // First and last are the extremes only because the rows ascend. A whole thickness is added at
    // each end, which leaves room for the outer bars: 100 and 115 with thickness 4 give 96 to 119.
    g.strike_min = g.em_vista.front()->strike - g.espessura;
    g.strike_max = g.em_vista.back()->strike + g.espessura;
    // Sixteen points per row: 20 rows give 320. Up to 15 rows the height stays at 240, and from 35
    // rows on at 560.
    g.altura = std::clamp(16.0f * static_cast<float>(g.em_vista.size()), 240.0f, 560.0f);
    return g;
}

bool perto_do_spot(double strike, double spot) {
    // With a spot of 5000 the band is 25 wide on each side: 4976 is near, 4975 is not.
    return std::fabs(strike - spot) < 0.005 * spot;
}

std::array<std::string, 8> textos_da_linha_qor(const core::LinhaStrike& l, std::string_view moeda) {
    // Reais get whole open-interest counts and four gamma decimals; other currencies get two and
    // six. The order of the texts below must match TITULOS and the column indexes coloured in
    // tabela_qor_por_strike.
    const bool b3 = moeda_b3(moeda);
    return {core::formatar_numero(l.strike, 2),
            core::formatar_numero(l.oi_call, b3 ? 0 : 2),
            core::formatar_numero(l.oi_put, b3 ? 0 : 2),
            core::formatar_numero(l.iv_media * 100.0, 2) + "%",
            core::formatar_numero(l.gamma_media, b3 ? 4 : 6),
            ui::rotulo_de_dinheiro(moeda, l.qor_call),
            ui::rotulo_de_dinheiro(moeda, l.qor_put),
            ui::rotulo_de_dinheiro(moeda, l.qor_total)};
}

std::array<CartaoDoDetalhe, 4> cartoes_do_detalhe(const CalculoDoAtivo& c, const ui::Paleta& p) {
    const core::MapaGamma& m = c.mapa;
    // Only the first two cards carry the regime colour; the others leave it unset and
    // conteudo_do_cartao falls back to p[33].
    const ui::Cor regime = m.regime_negativo ? p[24] : p[4];
    std::array<CartaoDoDetalhe, 4> r;
    r[0] = {"QOR total por 1%", ui::rotulo_de_dinheiro(c.moeda, m.qor_total), "", regime};
    r[1] = {"Regime", m.regime_negativo ? "negativo" : "positivo", "", regime};
    r[2].titulo = "Virada (flip)";
    if (m.virada) {
        r[2].valor = core::formatar_numero(*m.virada, 2);
        // The note is the signed distance from the spot: a flip at 4900 with the spot at 5000 is
        // −2%.
        r[2].nota = core::formatar_numero((*m.virada - c.spot) / c.spot * 100.0, 2) + "%";
    } else {
        r[2].valor = "—";
    }
    r[3].titulo = "Paredes (wall) call / put";
    // Both walls are needed; with just one of them the card shows the dash.
    r[3].valor = (m.parede_call && m.parede_put)
                     ? core::formatar_numero(*m.parede_call, 2) + " / " + core::formatar_numero(*m.parede_put, 2)
                     : "—";
    return r;
}

std::string texto_das_series(const core::MapaGamma& m) {
    return fmt::format("{} séries usadas · {} descartadas", core::formatar_numero(double(m.series_usadas), 0),
                       core::formatar_numero(double(m.series_descartadas), 0));
}

namespace {

// Card content: caption, large value, note (or a blank line of the same height), centred horizontally.
void conteudo_do_cartao(const CartaoDoDetalhe& c, const ui::Paleta& p, float largura) {
    const auto centrado = [&](std::string_view t, float tamanho, bool negrito, ui::Cor cor) {
        // A value wider than its card (two six-digit walls beside the open menu) is drawn smaller, never cut.
        if (const float natural = ui::medir_texto(t, tamanho, negrito).x; natural > largura && natural > 0.0f) {
            // Scales the font by the overflow: a text 200 wide at size 22 in a space of 150 is
            // drawn at 16.5. The size does not go below 10.
            tamanho = std::max(10.0f, tamanho * largura / natural);
        }
        // Measured again because the size may have changed; the old width would put a shrunken
        // text off centre.
        const float w = ui::medir_texto(t, tamanho, negrito).x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (largura - w) / 2.0f));
        ui::rotulo(t, tamanho, negrito, cor);
    };
    // centrado moves the cursor relative to where it stands, so each line has to start again from
    // this x.
    const float x0 = ImGui::GetCursorPosX();
    centrado(c.titulo, 12.0f, false, p[34]);
    ImGui::SetCursorPosX(x0);
    centrado(c.valor, 22.0f, true, c.cor.value_or(p[33]));
    ImGui::SetCursorPosX(x0);
    if (c.nota.empty()) {
        ImGui::Dummy({0.0f, ui::medir_texto("0", 12.0f).y});
    } else {
        centrado(c.nota, 12.0f, false, p[34]);
    }
}

void cabecalho_do_detalhe(const CalculoDoAtivo& c, const ui::Paleta& p) {
    const std::array<CartaoDoDetalhe, 4> cartoes = cartoes_do_detalhe(c, p);
    const float margem = ui::pt(6.0f);
    const float espaco = ImGui::GetStyle().ItemSpacing.x;
    const float largura = (ImGui::GetContentRegionAvail().x - 3.0f * espaco) / 4.0f;
    // The height is worked out before any text is drawn, because the background goes in first. It
    // counts two small lines, one large line and the margins, so a change to the lines in
    // conteudo_do_cartao must be made here too.
    const float altura = 2.0f * margem + 2.0f * ui::medir_texto("0", 12.0f).y + ui::medir_texto("0", 22.0f, true).y;
    const ImVec2 inicio = ImGui::GetCursorPos();
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < cartoes.size(); ++i) {
        const ImVec2 pos{inicio.x + static_cast<float>(i) * (largura + espaco), inicio.y};
        ImGui::SetCursorPos(pos);
        // The draw list takes screen coordinates, while the cursor positions around it are
        // relative to the window.
        const ImVec2 tela = ImGui::GetCursorScreenPos();
        pintor->AddRectFilled(tela, {tela.x + largura, tela.y + altura}, ui::para_imgui(p[31]), ui::pt(8.0f));
        ImGui::SetCursorPos({pos.x + margem, pos.y + margem});
        ImGui::BeginGroup();
        // Vertical spacing is zeroed because the card height above leaves no room for gaps between
        // the lines.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {espaco, 0.0f});
        conteudo_do_cartao(cartoes[i], p, largura - 2.0f * margem);
        ImGui::PopStyleVar();
        ImGui::EndGroup();
    }
    // Each card moved the cursor on its own, so it is set below the row here. The empty item makes
    // ImGui count that position in the content size.
    ImGui::SetCursorPos({inicio.x, inicio.y + altura});
    ImGui::Dummy({0.0f, 0.0f});
}

void desenhar_barras(const GeometriaDasBarras& g, double spot, const ui::Paleta& p) {
    ui::OpcoesDoGrafico o;
    o.tamanho = {0.0f, g.altura};
    // The range is symmetric, so zero stays in the middle and the sign of an exposure decides the
    // side its bar grows to.
    o.x_imposto = ui::FaixaDoGrafico{-g.valor_max, g.valor_max};
    o.y_imposto = ui::FaixaDoGrafico{g.strike_min, g.strike_max};
    o.arrastar = false;
    o.zoom_por_ponto_da_roda = 0.0;
    const int casas = casas_das_marcas(2.0 * g.valor_max, ImGui::GetContentRegionAvail().x, ui::pt(90.0f));
    o.rotulo_x = [casas](double v) { return core::formatar_numero(v, static_cast<std::size_t>(casas)); };
    o.rotulo_y = formatar_valor_do_eixo;
    o.legenda = true;
    ui::Grafico grafico("barras", o);
    barras_por_strike(grafico, g, spot, p);
}

void perfil(const CalculoDoAtivo& c, const ui::Paleta& p) {
    std::vector<std::pair<double, double>> pontos;
    pontos.reserve(c.mapa.perfil.size());
    // Both limits start at 0, so the zero level is always in view: values from 2 to 10 million
    // give 0 to 10, then −0.8 to 10.8 with the margin. Values that are not finite do not affect
    // the range.
    double y_min = 0.0;
    double y_max = 0.0;
    for (const auto& [preco, qor] : c.mapa.perfil) {
        pontos.emplace_back(preco, qor / MILHAO);
        if (std::isfinite(qor)) {
            y_min = std::min(y_min, qor / MILHAO);
            y_max = std::max(y_max, qor / MILHAO);
        }
    }
    ui::OpcoesDoGrafico o;
    o.tamanho = {0.0f, 220.0f};
    // The x range is imposed only when it has a positive width, which a single point or repeated
    // prices would not give.
    if (pontos.size() >= 2 && pontos.back().first > pontos.front().first) {
        o.x_imposto = ui::FaixaDoGrafico{pontos.front().first, pontos.back().first};
    }
    // The floor keeps the y range open when the whole profile is zero.
    const double folga = std::max((y_max - y_min) * 0.08, 1e-6);
    o.y_imposto = ui::FaixaDoGrafico{y_min - folga, y_max + folga};
    o.arrastar = false;
    o.zoom_por_ponto_da_roda = 0.0;
    o.rotulo_x = formatar_valor_do_eixo;
    const int casas = casas_das_marcas(y_max - y_min + 2.0 * folga, ui::pt(220.0f), ui::pt(50.0f));
    o.rotulo_y = [casas](double v) { return core::formatar_numero(v, static_cast<std::size_t>(casas)); };
    ui::Grafico grafico("perfil", o);
    desenhar_perfil_de_qor(grafico, pontos, c.spot, c.mapa.virada, p[0], p[26], p[27]);
}

void tabela_qor_por_strike(const CalculoDoAtivo& c, const ui::Paleta& p) {
    static constexpr std::array<const char*, 8> TITULOS{"Strike",       "Calls em aberto", "Puts em aberto",
                                                        "Volatilidade", "Gamma",           "QOR call",
                                                        "QOR put",      "QOR líq."};
    ui::LayoutDaTabela layout;
    // Equal shares of what is left once the cells' padding and the scroll bar are taken; where that would
    // squeeze a column under 64 points, 64 points each and the table scrolls sideways.
    constexpr float MINIMO = 64.0f;
    // Pixels are divided by ui::pt(1.0f) to get points, the unit of the cell margin and of MINIMO.
    // The eight columns fit when at least 512 points remain.
    const float resto = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ScrollbarSize) / ui::pt(1.0f) -
                        8.0f * 2.0f * layout.margem_da_celula;
    const bool cabe = resto / 8.0f >= MINIMO;
    std::array<ui::ColunaDaTabela, 8> colunas{};
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        colunas[i] = {TITULOS[i], cabe ? 0.0f : MINIMO};
    }
    layout.rolagem_horizontal = !cabe;
    layout.altura_do_cabecalho = 20.0f;
    layout.altura_da_linha = 20.0f;
    layout.listras = true;
    const std::size_t n = c.mapa.linhas.size();
    // One header plus n rows of 20 points and 4 to spare: 10 rows take 224. From 17 rows on the
    // cap of 360 applies and the rest is reached by scrolling.
    layout.altura = std::min(360.0f, 20.0f * static_cast<float>(n + 1) + 4.0f);
    ui::Tabela tabela("tabela_qor_por_strike", colunas, layout);
    if (!tabela) {
        return;
    }
    tabela.cabecalho([&](std::size_t i) { celula_de_cabecalho(TITULOS[i]); });
    tabela.corpo(n, [&](std::size_t i) {
        const core::LinhaStrike& l = c.mapa.linhas[i];
        const bool perto = perto_do_spot(l.strike, c.spot);
        const std::array<std::string, 8> textos = textos_da_linha_qor(l, c.moeda);
        for (std::size_t k = 0; k < textos.size(); ++k) {
            ImGui::TableNextColumn();
            std::optional<ui::Cor> cor;
            // The indexes follow the order of textos_da_linha_qor: 5 is the call side, 6 the put
            // side and 7 the net, coloured by its sign with zero counted as positive.
            if (k == 5) {
                cor = p[1];
            } else if (k == 6) {
                cor = p[24];
            } else if (k == 7) {
                cor = l.qor_total >= 0.0 ? p[1] : p[24];
            }
            rotulo_de_celula(perto, textos[k], cor);
        }
    });
}

}  // namespace

void barras_por_strike(ui::Grafico& grafico, const GeometriaDasBarras& g, double spot, const ui::Paleta& p) {
    std::vector<ui::BarraHorizontal> calls;
    std::vector<ui::BarraHorizontal> puts;
    calls.reserve(g.em_vista.size());
    puts.reserve(g.em_vista.size());
    for (const core::LinhaStrike* l : g.em_vista) {
        std::string nome = "strike " + core::formatar_numero(l->strike, 2);
        // The calls copy the name and the puts then take it by move; in the opposite order the
        // call bars would be left without their name.
        calls.push_back({l->strike, 0.0, l->qor_call / MILHAO, g.espessura, nome});
        puts.push_back({l->strike, 0.0, l->qor_put / MILHAO, g.espessura, std::move(nome)});
    }
    grafico.barras_horizontais(calls, p[0], "calls");
    grafico.barras_horizontais(puts, p[24], "puts");
    grafico.linha_horizontal("preço", spot, p[27], 1.5f, ui::Traco{5.0f, 5.0f});
}

void grafico_qor_por_strike(const CalculoDoAtivo& c) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    cabecalho_do_detalhe(c, p);
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    ui::rotulo(texto_das_series(c.mapa), 14.0f, false, p[34]);
    ImGui::Dummy({0.0f, ui::pt(8.0f)});
    ui::rotulo("QOR por strike, em milhões", 14.0f, true, p[33]);
    // Without rows the geometry keeps its zero-width ranges, so the bar chart is skipped; the
    // profile and the table are still drawn.
    if (!c.mapa.linhas.empty()) {
        desenhar_barras(geometria_das_barras(c.mapa.linhas, c.spot), c.spot, p);
    }
    ImGui::Dummy({0.0f, ui::pt(12.0f)});
    ui::rotulo("Perfil", 14.0f, true, p[33]);
    perfil(c, p);
    ImGui::Dummy({0.0f, ui::pt(12.0f)});
    tabela_qor_por_strike(c, p);
}

}  // namespace qor::app::telas
