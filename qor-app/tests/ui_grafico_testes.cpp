/*
 * Runs a plot with no window open and checks the limits, body rectangle and hovered item it
 * reports after simulated mouse input. The closure from desenho() draws one frame from the
 * fixture's current options and items, then copies those results out for the assertions to read.
 * Tests that aim the pointer draw a frame first, because corpo is an empty rectangle until then
 * and all their pixel positions are derived from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/imgui_sem_janela.hpp"
#include "ui/grafico.hpp"
#include "ui/widgets.hpp"

namespace qor::app::ui {
namespace {

// A 400 × 300 plot with no axis labels, so its body is the frame less 4 points on every side.
class GraficoSemJanela : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui;
    OpcoesDoGrafico opcoes;
    LimitesDoGrafico vistos;
    ImRect corpo;
    std::string item;
    // Left empty, the plot is drawn with no items, which is enough for the tests on limits.
    std::function<void(Grafico&)> itens;

    GraficoSemJanela() {
        opcoes.tamanho = {400.0f, 300.0f};
        opcoes.iniciais = {0.0, 100.0, 0.0, 10.0};
    }

    std::function<void()> desenho() {
        // Captures this rather than copies, so a change to opcoes or itens between two frames
        // shows in the next one.
        return [this] {
            Grafico g("grafico", opcoes);
            if (itens) {
                itens(g);
            }
            vistos = g.limites();
            corpo = g.area();
            // Asked after itens has run, so the answer can take in what was drawn in this same
            // frame.
            item = g.item_sob_o_ponteiro();
        };
    }
};

TEST_F(GraficoSemJanela, ArrastarDeslocaOsLimitesELembraDeles) {
    gui.quadro(desenho());
    // The body is 392 × 292, so one x unit is 3.92 pixels and one y unit is 29.2.
    const double px_por_x = corpo.GetWidth() / 100.0;
    const double px_por_y = corpo.GetHeight() / 10.0;
    const ImVec2 c = corpo.GetCenter();
    // Dragging 100 pixels left moves the x limits up by 100 / 3.92 ≈ 25.5, to about 25.5 … 125.5.
    // Screen y grows downwards, so dragging 30 pixels down raises the y limits by 30 / 29.2 ≈
    // 1.03.
    gui.arrastar(c, {c.x - 100.0f, c.y + 30.0f}, desenho());
    EXPECT_NEAR(vistos.x_min, 100.0 / px_por_x, 1e-3);
    EXPECT_NEAR(vistos.x_max, 100.0 + 100.0 / px_por_x, 1e-3);
    EXPECT_NEAR(vistos.y_min, 30.0 / px_por_y, 1e-3);
    // Without input the next frame keeps the panned limits.
    const LimitesDoGrafico depois = vistos;
    gui.mover({1000, 700});
    gui.quadro(desenho());
    EXPECT_DOUBLE_EQ(vistos.x_min, depois.x_min);
    EXPECT_DOUBLE_EQ(vistos.y_max, depois.y_max);
}

TEST_F(GraficoSemJanela, EixoImpostoNaoSaiDoLugarComArraste) {
    opcoes.y_imposto = FaixaDoGrafico{5.0, 6.0};
    gui.quadro(desenho());
    const ImVec2 c = corpo.GetCenter();
    // The drag goes both ways on purpose: the 80 pixels of y must be ignored, while 50 pixels to
    // the right take x_min to about -50 / 3.92 ≈ -12.8.
    gui.arrastar(c, {c.x + 50.0f, c.y - 80.0f}, desenho());
    EXPECT_DOUBLE_EQ(vistos.y_min, 5.0);
    EXPECT_DOUBLE_EQ(vistos.y_max, 6.0);
    EXPECT_LT(vistos.x_min, 0.0);
}

TEST_F(GraficoSemJanela, RodaAmpliaEmTornoDoPonteiroSoEmX) {
    gui.quadro(desenho());
    // A quarter of the way across, where x is 25. At the centre, a zoom that ignored the pointer
    // and kept the middle fixed would pass unnoticed.
    const ImVec2 p{corpo.Min.x + corpo.GetWidth() * 0.25f, corpo.GetCenter().y};
    gui.mover(p);
    gui.quadro(desenho());
    const double x_no_ponteiro = vistos.x_min + (p.x - corpo.Min.x) / corpo.GetWidth() * (vistos.x_max - vistos.x_min);
    gui.rolar(1.0f);
    gui.quadro(desenho());
    // The zoom is exponential in the scrolled distance, so one notch divides the span by fator and
    // the opposite notch multiplies it back.
    const double fator = std::exp(PONTOS_POR_DENTE_DA_RODA * 0.004);
    EXPECT_NEAR(vistos.x_max - vistos.x_min, 100.0 / fator, 1e-6);
    // Same pixel, new limits: the value under the pointer must not have moved.
    const double depois = vistos.x_min + (p.x - corpo.Min.x) / corpo.GetWidth() * (vistos.x_max - vistos.x_min);
    EXPECT_NEAR(depois, x_no_ponteiro, 1e-6);
    EXPECT_DOUBLE_EQ(vistos.y_min, 0.0);
    EXPECT_DOUBLE_EQ(vistos.y_max, 10.0);
    // Rolling back restores the span.
    gui.rolar(-1.0f);
    gui.quadro(desenho());
    EXPECT_NEAR(vistos.x_max - vistos.x_min, 100.0, 1e-6);
}

TEST_F(GraficoSemJanela, LimitesInvalidosViramUmaFaixaPadrao) {
    // The NaN spoils the x range, which falls back to 0 … 1. The y range 5 … 5 has no span.
    opcoes.iniciais = {std::nan(""), 1.0, 5.0, 5.0};
    gui.quadro(desenho());
    EXPECT_DOUBLE_EQ(vistos.x_min, 0.0);
    EXPECT_DOUBLE_EQ(vistos.x_max, 1.0);
    // A tiny or infinite span still draws (the grid loop is bounded) and keeps its limits.
    opcoes.iniciais = {0.0, 1e-300, -1e300, 1e300};
    // The plot keeps its limits from frame to frame, so the new iniciais take effect only once
    // that stored state is dropped.
    GraficoSemJanela::gui.estado().graficos.clear();
    gui.quadro(desenho());
    EXPECT_DOUBLE_EQ(vistos.x_max, 1e-300);
}

TEST_F(GraficoSemJanela, RotuloDoPonteiroRecebeOItemNomeado) {
    std::string pedido_nome;
    PontoDoGrafico pedido_ponto;
    // Records what the plot passes in. The captured locals are references, so they must outlive
    // the last frame drawn here.
    opcoes.rotulo_do_ponteiro = [&](std::string_view nome, PontoDoGrafico p) {
        pedido_nome = std::string(nome);
        pedido_ponto = p;
        return std::string("rótulo");
    };
    const std::vector<BarraHorizontal> barras = {{2.0, 0.0, 50.0, 1.0, "strike 2"}, {6.0, 0.0, 20.0, 1.0, "strike 6"}};
    itens = [&](Grafico& g) {
        g.barras_horizontais(barras, {200, 0, 0, 255});
        g.linha_horizontal("virada", 8.0, {0, 0, 200, 255}, 2.0f, Traco{5.0f, 5.0f});
    };
    gui.quadro(desenho());
    // Turns plot values into screen points, flipping y because it grows upwards in the plot. It
    // holds only while the limits are still 0 … 100 and 0 … 10: (10, 6.1) lands 39.2 pixels right
    // of the left edge and about 178.1 above the bottom.
    const auto tela = [&](double x, double y) {
        return ImVec2(corpo.Min.x + static_cast<float>(x / 100.0 * corpo.GetWidth()),
                      corpo.Max.y - static_cast<float>(y / 10.0 * corpo.GetHeight()));
    };
    // Slightly off the bar's centre line at 6, so the hit has to come from its thickness.
    gui.mover(tela(10.0, 6.1));
    gui.quadro(desenho());
    EXPECT_EQ(item, "strike 6");
    EXPECT_EQ(pedido_nome, "strike 6");
    EXPECT_NEAR(pedido_ponto.x, 10.0, 0.5);
    gui.mover(tela(30.0, 6.0));  // beyond the bar's end
    gui.quadro(desenho());
    EXPECT_EQ(item, "");
    // Past the end of both bars, so only the horizontal line can answer.
    gui.mover(tela(70.0, 8.0));
    gui.quadro(desenho());
    EXPECT_EQ(item, "virada");
}

TEST_F(GraficoSemJanela, LinhasDeNivelComNomesETracoQuandoAsParedesCoincidem) {
    core::MapaGamma mapa;
    mapa.parede_call = 5.0;
    mapa.parede_put = 5.0;
    mapa.virada = 3.0;
    const Paleta p = cor(false);
    int vertices_iguais = 0;
    int vertices_diferentes = 0;
    std::vector<std::string> nomes;
    // Draws one frame and stores in saida how many vertices the level lines alone added, by taking
    // the buffer size before and after. A dashed line is many short pieces, so it costs more
    // vertices than a solid one.
    const auto contar = [&](int& saida) {
        itens = [&](Grafico& g) {
            ImDrawList* d = ImGui::GetWindowDrawList();
            const int antes = d->VtxBuffer.Size;
            desenhar_linha_de_nivel(g, mapa, p, std::nullopt, true, false);
            saida = d->VtxBuffer.Size - antes;
        };
        gui.quadro(desenho());
    };
    contar(vertices_iguais);
    // Apart from the call wall, the put wall no longer needs dashes to stay visible.
    mapa.parede_put = 4.0;
    contar(vertices_diferentes);
    // The right side is twice vertices_diferentes, so a few extra vertices would not be enough to
    // pass.
    EXPECT_GT(vertices_iguais, 4 * vertices_diferentes / 2);  // the put wall broke into dashes
    opcoes.legenda = true;
    itens = [&](Grafico& g) { desenhar_linha_de_nivel(g, mapa, p, FaixaDoGrafico{10.0, 20.0}, true, true); };
    // Fractions of the body equal plot values here: 15% across is x = 15, inside 10 … 20, and 30%
    // up is y = 3, the level of virada.
    gui.mover({corpo.Min.x + corpo.GetWidth() * 0.15f, corpo.Max.y - corpo.GetHeight() * 0.3f});
    gui.quadro(desenho());
    EXPECT_EQ(item, "virada (flip) 3,00");
    gui.mover({corpo.Min.x + corpo.GetWidth() * 0.15f, corpo.Max.y - corpo.GetHeight() * 0.5f});
    gui.quadro(desenho());
    EXPECT_EQ(item, "parede (wall) call 5,00");
    // Outside the x range the line is not there.
    gui.mover({corpo.Min.x + corpo.GetWidth() * 0.5f, corpo.Max.y - corpo.GetHeight() * 0.5f});
    gui.quadro(desenho());
    EXPECT_EQ(item, "");
}

TEST_F(GraficoSemJanela, MarcasUsamOsFormatadoresDeCadaEixo) {
    std::vector<double> pedidos_x;
    std::vector<double> pedidos_y;
    opcoes.rotulo_x = [&](double v) {
        pedidos_x.push_back(v);
        return std::string("x");
    };
    opcoes.rotulo_y = [&](double v) {
        pedidos_y.push_back(v);
        return std::string("y");
    };
    gui.quadro(desenho());
    // Without these checks the loop below would pass on an empty list.
    ASSERT_FALSE(pedidos_x.empty());
    ASSERT_FALSE(pedidos_y.empty());
    for (const double v : pedidos_x) {
        EXPECT_GE(v, vistos.x_min);
        EXPECT_LE(v, vistos.x_max);
    }
    // The value labels take room on the left: the body starts further right.
    EXPECT_GT(corpo.Min.x, 12.0f + 4.0f);
}

}  // namespace
}  // namespace qor::app::ui
