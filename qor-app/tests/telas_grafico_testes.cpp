/*
 * Checks the intraday chart at two levels: the functions that place bars, choose the vertical
 * range, build labels, marks and warnings, then the whole screen drawn without a window. Candles
 * built by one helper feed the function tests directly. The screen tests pass them through a
 * fixture whose view state outlives each frame, while the response is overwritten by every draw. A
 * test there draws a frame before it sends the mouse, then reads the response or the stored
 * window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include <imgui.h>

#include "gui/imgui_sem_janela.hpp"
#include "telas/coletores.hpp"
#include "telas/grafico_intradiario.hpp"
#include "telas/tela_grafico.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

// The high and low sit 0.2 beyond the body, so the defaults 10.0 and 10.5 give 10.7 and 9.8. The
// label test spells out those figures and the fixed volume, so changing either here breaks its
// expected text.
data::Candle vela(year_month_day dia, int h, int m, double abre = 10.0, double fecha = 10.5) {
    data::Candle c;
    c.hora = local_days{dia} + hours{h} + minutes{m};
    c.abertura = abre;
    c.fechamento = fecha;
    c.maxima = std::max(abre, fecha) + 0.2;
    c.minima = std::min(abre, fecha) - 0.2;
    c.volume = 12345;
    return c;
}

// Consecutive days: the 24-hour gap below counts on exactly one midnight between them.
constexpr year_month_day D1 = year{2026} / 12 / 10;
constexpr year_month_day D2 = year{2026} / 12 / 11;

TEST(PosicoesDasBarras, DiaNovoNaB3SomaQuatroELacunaEmFracaoDoIntervalo) {
    const std::vector<data::Candle> v{vela(D1, 17, 50), vela(D1, 17, 55), vela(D2, 10, 0), vela(D2, 10, 12),
                                      vela(D2, 10, 15)};
    // At 5 minutes per slot, 10:00 to 10:12 is 12 / 5 = 2.4 slots, hence 5.0 to 7.4. The 3 minutes
    // up to 10:15 would be 0.6, yet the bar moves a full slot, so bars never sit closer than 1
    // here.
    EXPECT_EQ(posicoes_das_barras(v, 5, false), (std::vector<double>{0.0, 1.0, 5.0, 7.4, 8.4}));
    // 24 hours: the day change is only a time gap (16 h 5 min = 193 slots of 5 minutes).
    EXPECT_DOUBLE_EQ(posicoes_das_barras(v, 5, true)[2], 1.0 + 193.0);
    EXPECT_EQ(primeira_barra_mostrada(v, 5, false), 2u);
}

TEST(PosicoesDasBarras, VinteEQuatroHorasMostraOUltimoDia) {
    std::vector<data::Candle> v;
    for (int i = 0; i < 3000; ++i) {
        data::Candle c = vela(D1, 0, 0);
        c.hora += minutes{i};
        v.push_back(c);
    }
    // The last day means the last 1440 minutes, not the calendar day: 3000 - 1440 = 1560, whereas
    // the last midnight falls at bar 2880.
    EXPECT_EQ(primeira_barra_mostrada(v, 1, true), 1560u);
}

TEST(FaixaVertical, JanelaPlanaEJanelaVazia) {
    std::vector<data::Candle> v{vela(D1, 10, 0, 100.0, 100.0)};
    // Overrides the helper's 0.2 wicks so the range has no height; the result must still open 1.5
    // on either side of 100.
    v[0].maxima = v[0].minima = 100.0;
    const std::vector<double> x{0.0};
    const FaixaVertical f = faixa_vertical(v, x, {-2.0, 4.0}, 0, 0.0);
    EXPECT_DOUBLE_EQ(f.minimo, 98.5);
    EXPECT_DOUBLE_EQ(f.maximo, 101.5);
    // No candle inside the window: the last day's extremes, plus the offset.
    const FaixaVertical g = faixa_vertical(v, x, {50.0, 60.0}, 0, 2.0);
    EXPECT_DOUBLE_EQ(g.minimo, 100.5);
}

TEST(RotulosDoGrafico, CaixasSoPertoDaJanelaECoresPelaDirecao) {
    std::vector<data::Candle> v;
    std::vector<double> x;
    for (int i = 0; i < 100; ++i) {
        // Even bars close where they opened and odd bars fall, so bar 10, the first box, takes the
        // rising colour and bar 11 the falling one.
        v.push_back(vela(D1, 10, 0, 10.0, i % 2 == 0 ? 10.0 : 9.0));
        x.push_back(i);
    }
    const ui::Paleta p = ui::cor(true);
    const auto caixas = rotulos_do_grafico(v, x, {40.0, 50.0}, p, "papéis");
    // Boxes reach 30 units past each end of the 40 to 50 window, both ends included: 80 - 10 + 1 =
    // 71.
    ASSERT_EQ(caixas.size(), 71u);  // 10 … 80
    EXPECT_EQ(caixas.front().x, 10.0);
    EXPECT_EQ(caixas.front().contorno, p[0]);  // open = close: rising colour
    EXPECT_EQ(caixas[1].contorno, p[24]);
    EXPECT_EQ(rotulo_de_candle(vela(D1, 9, 5, 10.0, 10.5), "papéis"),
              "10/12 09:05\nabe 10,00  máx 10,70\nmín 9,80  fec 10,50\n12.345 papéis");
}

TEST(MarcasDeHora, InicioDeDiaEHorasCheias) {
    const std::vector<data::Candle> v{vela(D1, 16, 30), vela(D1, 17, 0), vela(D1, 17, 30), vela(D2, 10, 0)};
    const std::vector<double> x{0, 1, 2, 6};
    const auto m = marcas_de_hora(v, x);
    // 16:30 is marked only because it opens the series, 17:30 gets nothing, and 10:00 of the
    // second day is both a new day and a full hour but yields a single mark.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_TRUE(m[0].virada_do_dia);
    EXPECT_FALSE(m[1].virada_do_dia);
    EXPECT_EQ(m[1].x, 1.0);
    EXPECT_TRUE(m[2].virada_do_dia);
}

TEST(GradeDoEixo, PassoDoXELimiteDeMarcas) {
    struct Caso {
        double base, passo;
    };
    // The first two bases give a step ten times their size; zero and NaN have no usable multiple
    // and must fall back to 1.
    for (const Caso c : {Caso{1.0, 10.0}, Caso{0.1, 1.0}, Caso{0.0, 1.0},
                         Caso{std::numeric_limits<double>::quiet_NaN(), 1.0}}) {
        const auto m = grade_do_eixo_x(0.0, 100.0, c.base);
        ASSERT_FALSE(m.empty());
        EXPECT_DOUBLE_EQ(m.front().passo, c.passo) << c.base;
    }
    const auto m = grade_do_eixo_x(3.0, 37.0, 1.0);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].valor, 10.0);
    EXPECT_EQ(m[2].valor, 30.0);
    // A tiny step over a huge or non-finite range ends at once or at the mark limit.
    EXPECT_LE(grade_do_eixo_x(-1e300, 1e300, 1e-300).size(), ui::MAXIMO_DE_MARCAS);
    // Near 1e17 neighbouring doubles are 16 apart, so adding a small step leaves the value
    // unchanged; a loop waiting for it to pass the end would not finish.
    EXPECT_TRUE(grade_do_eixo_x(1e17, 1e17 + 1e6, 1e-3).size() <= ui::MAXIMO_DE_MARCAS);
    EXPECT_TRUE(grade_do_eixo_x(0.0, std::numeric_limits<double>::infinity(), 1.0).empty());
}

TEST(AvisoForaDoGrafico, SoNiveisForaEComChaveLigada) {
    const std::vector<std::pair<std::string, std::optional<double>>> paredes{{"parede (wall) call", 120.0},
                                                                              {"parede (wall) put", 95.0}};
    // Only 120 lies outside 90 to 110, so the hint names the call wall and leaves out the put wall
    // at 95.
    const auto a = aviso_fora_do_grafico(true, "Paredes (wall)", paredes, 90.0, 110.0);
    EXPECT_EQ(a.rotulo, "Paredes (wall) *");
    EXPECT_EQ(a.dica, "Fora do alcance do gráfico: parede (wall) call 120,00. Dê zoom para fora (roda do mouse) ou "
                      "arraste o gráfico para vê-la.");
    // Both walls are outside 100 to 101, but with the switch off neither the asterisk nor the hint
    // may appear.
    const auto b = aviso_fora_do_grafico(false, "Paredes (wall)", paredes, 100.0, 101.0);
    EXPECT_EQ(b.rotulo, "Paredes (wall)");
    EXPECT_TRUE(b.dica.empty());
    // A level equal to an end, or absent, is not out.
    const std::vector<std::pair<std::string, std::optional<double>>> limite{{"a", 90.0}, {"b", std::nullopt}};
    EXPECT_TRUE(rotulos_fora_da_faixa(limite, 90.0, 110.0, true).empty());
    EXPECT_EQ(dica_dos_strikes(D2, D2), "QOR do pregão 11/12/2026");
    EXPECT_EQ(dica_dos_strikes(D1, D2), "QOR do pregão 10/12/2026; o último candle é de 11/12/2026");
}

// The screens' own collectors (the shared ones are tested in qor-data, the worker's queue with the worker).
TEST(ColetoresDasTelas, StrikesDoVencimentoEOperacoesDaLista) {
    std::vector<data::SerieCripto> s(3);
    s[0].vencimento = s[1].vencimento = D1;
    s[2].vencimento = D2;
    s[0].strike = s[1].strike = 100.0;
    s[1].put = true;
    // A call and a put at the same strike both count: duplicates are kept.
    EXPECT_EQ(strikes_do_vencimento(s, D1), (std::vector<double>{100.0, 100.0}));
    std::vector<simulador::Operacao> ops(3);
    ops[1].data = D1;
    // Comparing addresses shows that the result points into the caller's vector, which must
    // therefore outlive it and not reallocate.
    EXPECT_EQ(operacoes_da_lista(ops, D1), (std::vector<const simulador::Operacao*>{&ops[1]}));
}

class TelaGrafico : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1000.0f, 700.0f}};
    std::vector<data::Candle> velas;
    VistaDoGrafico vista;
    RespostaDoGrafico resposta;
    std::uint32_t intervalo = 5;

    void SetUp() override {
        for (int i = 0; i < 80; ++i) {
            // Twelve bars an hour from 10:00 to 16:35 with no gap, so bar i sits at position i and
            // the last one at 79.
            velas.push_back(vela(D2, 10 + i / 12, (i % 12) * 5, 10.0 + 0.01 * i, 10.05 + 0.01 * i));
        }
    }
    std::function<void()> desenho(const SerieDeCandles* serie) {
        // Captures the raw series pointer, so the series must live as long as the frames drawn
        // with it. The interval passed in stays 5: a choice shows up only in the response.
        return [this, serie] { resposta = tela_grafico("PETR4", intervalo, serie, nullptr, D2, false, vista); };
    }
};

TEST_F(TelaGrafico, EscolherIntervaloResponde) {
    gui.quadro(desenho(nullptr));
    // "1 min" right after the ticker and the separator on the top row.
    const float x = ImGui::CalcTextSize("PETR4").x;  // at 14 points; the ticker is 18: the entry starts after it
    bool respondeu = false;
    // The entry's exact place depends on font widths, so clicks sweep right in steps of 10 until
    // one returns interval 1.
    for (float dx = 20.0f; dx < 160.0f && !respondeu; dx += 10.0f) {
        gui.clicar({8.0f + x * 18.0f / 14.0f + dx, 14.0f}, desenho(nullptr));
        respondeu = resposta.intervalo == std::optional<std::uint32_t>(1u);
    }
    EXPECT_TRUE(respondeu);
}

TEST_F(TelaGrafico, ArrastarGuardaAJanelaParaOProximoQuadro) {
    const SerieDeCandles serie{"PETR4", 5, velas};
    gui.quadro(desenho(&serie));
    gui.quadro(desenho(&serie));
    const auto chave = std::make_pair(std::string("PETR4"), 5u);
    ASSERT_TRUE(vista.janelas.contains(chave));
    // A copy, not a reference: the drag changes the stored window, and a reference would compare
    // it with itself.
    const auto antes = vista.janelas[chave].janela_x;
    EXPECT_DOUBLE_EQ(antes.first, -2.0);
    // The initial window leaves 2 slots before the first bar and 4 after the last, at 79.
    EXPECT_DOUBLE_EQ(antes.second, 79.0 + 4.0);
    gui.arrastar({500.0f, 300.0f}, {700.0f, 300.0f}, desenho(&serie));
    gui.quadro(desenho(&serie));
    const auto depois = vista.janelas[chave].janela_x;
    EXPECT_LT(depois.first, antes.first);  // dragged right: earlier bars come into view
    // The width must hold, which tells a pan from a zoom.
    EXPECT_NEAR(depois.second - depois.first, antes.second - antes.first, 1e-9);
}

TEST_F(TelaGrafico, SerieVaziaNaoDesenhaGrafico) {
    const SerieDeCandles serie{"PETR4", 5, {}};
    gui.quadro(desenho(&serie));
    // With no bars there is no range to derive, so no window may be stored under this ticker and
    // interval.
    EXPECT_TRUE(vista.janelas.empty());
}

}  // namespace
}  // namespace qor::app::telas
