/*
 * Checks the QOR detail screen from plain values outwards: bar geometry and table texts first,
 * then card and selector wording, then whole frames drawn without a window. strike() fills the
 * rows of calculo(), the sample result that several tests start from, so a changed default there
 * moves the texts they expect. The frame tests share a fixture whose drawing closure reads its
 * members when called, so a test can swap the input before a frame and read the last answer after
 * it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/imgui_sem_janela.hpp"
#include "telas/qor_por_strike.hpp"
#include "telas/tela_detalhe.hpp"

namespace qor::app::telas {
namespace {

using std::chrono::year;

// The total is derived, by default 1e6 − 2e6 = −1e6. The remaining fields are the same at every
// strike, and the table test expects its texts from them: 1500 reads "1.500", 0.3 reads "30,00%".
core::LinhaStrike strike(double k, double call = 1e6, double put = -2e6) {
    core::LinhaStrike l;
    l.strike = k;
    l.qor_call = call;
    l.qor_put = put;
    l.qor_total = call + put;
    l.oi_call = 1500;
    l.oi_put = 2500;
    l.iv_media = 0.3;
    l.gamma_media = 0.0123456;
    return l;
}

CalculoDoAtivo calculo(std::size_t n = 40, double spot = 100.0) {
    CalculoDoAtivo c;
    c.ativo = "PETR4";
    c.moeda = "R$";
    c.unidade = "R$";
    c.spot = spot;
    for (std::size_t i = 0; i < n; ++i) {
        // The default 40 rows run from 60 to 138 and straddle a spot of 100. They do not follow
        // `spot`, so a distant one would leave them out of its band.
        c.mapa.linhas.push_back(strike(60.0 + static_cast<double>(i) * 2.0));
    }
    // Both ends are included: at spot 100 the 161 points go from 80 to 120 in steps of 0.25, and
    // the value changes sign at i = 80, where the price equals the spot.
    for (int i = 0; i <= 160; ++i) {
        const double preco = spot * (0.8 + 0.4 * i / 160.0);
        c.mapa.perfil.emplace_back(preco, (preco - spot) * 1e6);
    }
    // Two below the default spot, which the card test expects as "-2,00%".
    c.mapa.virada = 98.0;
    c.mapa.parede_call = 110.0;
    c.mapa.parede_put = 90.0;
    c.mapa.qor_total = 2.5e9;
    c.mapa.series_usadas = 312;
    c.mapa.series_descartadas = 28;
    c.vencimentos = {{year{2025} / 3 / 21, 0.382}, {year{2025} / 4 / 17, 0.618}};
    c.vencimento = year{2025} / 3 / 21;
    return c;
}

TEST(BarrasPorStrike, EspessuraFaixaEAltura) {
    {  // one strike: 1 % of the spot
        const std::vector<core::LinhaStrike> l{strike(100.0)};
        const auto g = geometria_das_barras(l, 100.0);
        EXPECT_DOUBLE_EQ(g.espessura, 1.0);
        // A lone strike has no neighbour to set a range, so the plot still gets 1.0 on either side
        // of it.
        EXPECT_DOUBLE_EQ(g.strike_min, 99.0);
        EXPECT_DOUBLE_EQ(g.strike_max, 101.0);
        EXPECT_EQ(g.altura, 240.0f);
    }
    {  // two strikes 0.5 apart
        const std::vector<core::LinhaStrike> l{strike(100.0), strike(100.5)};
        // With a neighbour the thickness comes from the gap and not from the spot: 0.4 is 80 % of
        // 0.5, so a bar stays narrower than the step.
        EXPECT_DOUBLE_EQ(geometria_das_barras(l, 100.0).espessura, 0.4);
    }
    {  // all exposures zero
        const std::vector<core::LinhaStrike> l{strike(100.0, 0.0, 0.0)};
        // A floor of 1e-6 keeps the axis from having zero width; the factor 1.08 applies to it as
        // well.
        EXPECT_DOUBLE_EQ(geometria_das_barras(l, 100.0).valor_max, 1.08e-6);
    }
    {  // NaN never replaces a number in the maximum
        // The NaN put makes qor_total NaN too, leaving the call as the only usable number in the
        // row.
        const std::vector<core::LinhaStrike> l{strike(100.0, 5e6, std::numeric_limits<double>::quiet_NaN())};
        // The scale is in millions, so 5e6 becomes 5.0, and 8 % of headroom takes it to 5.4.
        EXPECT_DOUBLE_EQ(geometria_das_barras(l, 100.0).valor_max, 5.0 * 1.08);
    }
    {  // 100 strikes in view: 560 points; a strike at exactly 0.8 × spot is in view
        std::vector<core::LinhaStrike> l;
        for (int i = 0; i < 100; ++i) {
            l.push_back(strike(80.0 + 0.4 * i));
        }
        const auto g = geometria_das_barras(l, 100.0);
        EXPECT_EQ(g.altura, 560.0f);
        EXPECT_EQ(g.em_vista.front()->strike, 80.0);
    }
    {  // no strike in the band: all rows
        const std::vector<core::LinhaStrike> l{strike(10.0), strike(20.0)};
        EXPECT_EQ(geometria_das_barras(l, 100.0).em_vista.size(), 2u);
    }
}

TEST(BarrasPorStrike, LegendaComCallsPutsEPreco) {
    teste::ImguiSemJanela gui;
    const CalculoDoAtivo c = calculo();
    std::vector<std::string> nomes;
    gui.quadro([&] {
        ui::OpcoesDoGrafico o;
        o.legenda = true;
        ui::Grafico g("barras", o);
        barras_por_strike(g, geometria_das_barras(c.mapa.linhas, c.spot), c.spot, ui::cor(false));
        // The chart lives only inside this closure, so the names are copied out for the comparison
        // after the frame.
        for (const auto& e : g.legenda()) nomes.push_back(e.nome);
    });
    EXPECT_EQ(nomes, (std::vector<std::string>{"calls", "puts", "preço"}));
}

TEST(TabelaQorPorStrike, PertoDoSpotEDecimaisPelaMoeda) {
    EXPECT_TRUE(perto_do_spot(99.6, 100.0));
    EXPECT_FALSE(perto_do_spot(99.5, 100.0));
    // A zero spot gives no meaningful distance, so even an equal strike is not near.
    EXPECT_FALSE(perto_do_spot(0.0, 0.0));
    // The currency chooses the decimals: the gamma 0.0123456 gets four places in R$ and six in
    // US$.
    const auto b3 = textos_da_linha_qor(strike(42.5), "R$");
    EXPECT_EQ(b3[0], "42,50");
    EXPECT_EQ(b3[1], "1.500");
    EXPECT_EQ(b3[3], "30,00%");
    EXPECT_EQ(b3[4], "0,0123");
    // rfind from position 0 matches a prefix only: the currency must come first, the amount is
    // left open.
    EXPECT_EQ(b3[5].rfind("R$", 0), 0u);
    const auto cripto = textos_da_linha_qor(strike(42.5), "US$");
    EXPECT_EQ(cripto[1], "1.500,00");
    EXPECT_EQ(cripto[4], "0,012346");
    EXPECT_EQ(cripto[5].rfind("US$", 0), 0u);
}

TEST(CartoesDoDetalhe, ValoresENotas) {
    const ui::Paleta p = ui::cor(false);
    CalculoDoAtivo c = calculo();
    // Cards are read by position: 1 is the regime, 2 the virada with its distance from the spot, 3
    // the call and put paredes.
    auto k = cartoes_do_detalhe(c, p);
    EXPECT_EQ(k[1].valor, "positivo");
    EXPECT_EQ(k[1].cor, p[4]);
    EXPECT_EQ(k[2].valor, "98,00");
    EXPECT_EQ(k[2].nota, "-2,00%");
    EXPECT_EQ(k[3].valor, "110,00 / 90,00");
    // One missing side blanks the whole pair, although the call parede is still 110.
    c.mapa.parede_put.reset();
    c.mapa.virada.reset();
    // qor_total stays at +2.5e9, so the word on card 1 follows this flag and not the sign of the
    // total.
    c.mapa.regime_negativo = true;
    k = cartoes_do_detalhe(c, p);
    EXPECT_EQ(k[3].valor, "—");
    EXPECT_EQ(k[2].valor, "—");
    EXPECT_TRUE(k[2].nota.empty());
    EXPECT_EQ(k[1].valor, "negativo");
    EXPECT_EQ(k[0].cor, p[24]);
    EXPECT_EQ(texto_das_series(c.mapa), "312 séries usadas · 28 descartadas");
    c.mapa.series_usadas = 1520;
    c.mapa.series_descartadas = 1001;
    EXPECT_EQ(texto_das_series(c.mapa), "1.520 séries usadas · 1.001 descartadas");
}

// The line in place of a map that is not there: "Calculando" only while nothing stopped it; a failure says what
// stopped it and when it is tried again, by the app or by the user.
TEST(SemMapaDoDetalhe, TextoPeloQueParouOMapa) {
    // This text has no final full stop and the Binance one below has; the expected lines end the
    // sentence with a single stop in both cases.
    const std::string b3 = "Não consegui carregar a B3: a B3 (posições em aberto) não respondeu para o pregão de "
                           "14/12/2026: sem conexão com a rede";
    const struct {
        std::string ativo;
        // Views own nothing: b3 has to outlive the table.
        std::optional<std::string_view> falha;
        std::optional<std::string_view> nova_tentativa;
        std::string texto;
    } casos[] = {
        {"", std::nullopt, std::nullopt, "Escolha um ativo para ver o QOR."},
        {"", b3, std::nullopt, "Escolha um ativo para ver o QOR."},
        {"PETR4", std::nullopt, std::nullopt, "Calculando o mapa de PETR4..."},
        {"PETR4", b3, std::nullopt,
         "Sem o mapa de PETR4. " + b3 + ". Para tentar de novo, clique em Recarregar, no Ranking."},
        {"BTC", "Não consegui as opções da Binance: limite de pedidos atingido (HTTP 429).", "às 14:03:12",
         "Sem o mapa de BTC. Não consegui as opções da Binance: limite de pedidos atingido (HTTP 429). Nova "
         "tentativa às 14:03:12."},
    };
    // The second case fixes the precedence: without a chosen asset the invitation wins even over a
    // failure.
    for (const auto& c : casos) EXPECT_EQ(texto_sem_mapa(c.ativo, c.falha, c.nova_tentativa), c.texto);
}

TEST(SeletoresDoDetalhe, Textos) {
    const CalculoDoAtivo c = calculo();
    EXPECT_EQ(texto_do_preco("R$", 38.5), "R$ 38,50");
    EXPECT_EQ(texto_do_preco("pts", 1234.5), "1.234,50 pts");
    EXPECT_EQ(texto_do_vencimento_escolhido(c), "21/03/2025   38,20% do OI");
    // 2 May is not among the expiries of calculo(), so its share reads as zero.
    EXPECT_EQ(texto_do_vencimento(year{2025} / 5 / 2, c.vencimentos), "02/05/2025   0,00% do OI");
    CalculoDoAtivo todos = c;
    todos.vencimento = {};
    EXPECT_EQ(texto_do_vencimento_escolhido(todos), "todos os vencimentos");
}

class TelaDetalhe : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1280.0f, 900.0f}};
    std::vector<std::string> ativos{"PETR4", "VALE3", "BOVA11"};
    CalculoDoAtivo c = calculo();
    RespostaDoDetalhe resposta;
    // Points at the member, so assigning a new value to c changes what is drawn without touching
    // this pointer.
    const CalculoDoAtivo* resultado = &c;
    std::string atual = "PETR4";

    // Each frame overwrites `resposta`, so a test sees the answer of the last frame only. The
    // closure holds `this` and must not outlive the fixture.
    std::function<void()> desenho() {
        return [this] { resposta = tela_detalhe(ativos, atual, resultado, "Fechamento D-1 · 12/12/2026"); };
    }
};

TEST_F(TelaDetalhe, EscolherOutroAtivoNaListaResponde) {
    gui.quadro(desenho());
    // The asset combo is the first item of the row, at the top left.
    gui.clicar({40.0f, 20.0f}, desenho());
    gui.quadro(desenho());
    ImGuiWindow* lista = nullptr;
    // ImGui adds to the names of nested windows, hence the search for a fragment. Active leaves
    // out windows that the current frame did not draw.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (w->Active && std::string_view(w->Name).find("lista_de_ativos") != std::string_view::npos) {
            lista = w;
        }
    }
    ASSERT_NE(lista, nullptr) << "the list did not open";
    const float linha = lista->DC.CursorStartPos.y;
    const float altura = ImGui::GetTextLineHeightWithSpacing();
    // One and a half line heights below the first row's top is the middle of the second row,
    // VALE3.
    gui.clicar({lista->Pos.x + 20.0f, linha + altura * 1.5f}, desenho());
    EXPECT_EQ(resposta.ativo, std::optional<std::string>("VALE3"));
}

TEST_F(TelaDetalhe, SemResultadoNaoDesenhaGraficoNemTabela) {
    resultado = nullptr;
    atual.clear();
    gui.quadro(desenho());
    gui.quadro(desenho());
    // The pool keeps tables of earlier frames too, so zero means neither frame made one.
    EXPECT_EQ(ImGui::GetCurrentContext()->Tables.GetAliveCount(), 0);
    EXPECT_FALSE(resposta.ativo.has_value());
}

TEST_F(TelaDetalhe, ComResultadoDesenhaTabelaSoDasLinhasVisiveis) {
    c = calculo(300);
    gui.quadro(desenho());
    gui.quadro(desenho());
    EXPECT_EQ(ImGui::GetCurrentContext()->Tables.GetAliveCount(), 1);
    EXPECT_FALSE(resposta.ativo || resposta.vencimento);
}

}  // namespace
}  // namespace qor::app::telas
