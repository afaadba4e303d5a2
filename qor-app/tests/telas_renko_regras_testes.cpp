/*
 * Pins the Renko chart's drawing rules with literal inputs and no window or shared state. Bricks
 * sit at x = their index, so a window is a pair of x values and a brick list is enough to test
 * with. The checks go from the opening window and how it follows new bricks, through the price
 * range and the slice of bricks to draw, to the texts shown. Expected numbers are written out, so
 * a changed constant or rounding fails here.
 */
#include "telas/renko/regras_do_renko.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qor::app::telas::renko {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using data::Tijolo;

// Day, month, hour, minute and second all differ, so a label that swaps two of them fails.
const data::json::DataHora kFim = local_days{2024y / March / 5} + 14h + 3min + 9s;

// High and low come from open and close, so these bricks have no wicks and a price range can be
// worked out from the pairs alone.
std::vector<Tijolo> tijolos_de(std::initializer_list<std::pair<double, double>> abre_fecha) {
    std::vector<Tijolo> v;
    for (auto [a, f] : abre_fecha) v.push_back({a, std::max(a, f), std::min(a, f), f, f > a, kFim, false});
    return v;
}

TEST(RenkoRegras, JanelaInicialMostraOsUltimos140) {
    // One brick of margin on each side: 1000 bricks give 1000 - 140 - 1 = 859 to 1000 + 1 = 1001.
    // With 140 or fewer the left edge stays at -1.
    EXPECT_EQ(janela_inicial(0), Faixa(-1, 1));
    EXPECT_EQ(janela_inicial(140), Faixa(-1, 141));
    EXPECT_EQ(janela_inicial(1000), Faixa(859, 1001));
}

TEST(RenkoRegras, SegueSoQuemOlhaOFim) {
    // A view follows when its right edge reaches the last brick it knew, index 99 of 100. It then
    // shifts by the number of new bricks, keeping its width: 50…101 plus 3 gives 53…104. An edge
    // at 98.5 stays put, and impor is true just when the range moved.
    const struct {
        const char* nome;
        VistaDoRenko vista;
        std::size_t n;
        JanelaDoQuadro esperado;
    } casos[] = {
        {"sem memória", {}, 10, {{-1, 11}, false}},
        {"no fim, chegam 3", {Faixa{50, 101}, 100, 0, {}}, 103, {{53, 104}, true}},
        {"na borda do último", {Faixa{20, 99}, 100, 0, {}}, 101, {{21, 100}, true}},
        {"voltou no tempo", {Faixa{20, 98.5}, 100, 0, {}}, 101, {{20, 98.5}, false}},
        {"nada de novo", {Faixa{50, 101}, 100, 0, {}}, 100, {{50, 101}, false}},
    };
    for (const auto& c : casos) {
        const auto q = janela_do_quadro(c.vista, c.n);
        EXPECT_EQ(q.janela, c.esperado.janela) << c.nome;
        EXPECT_EQ(q.impor, c.esperado.impor) << c.nome;
    }
}

TEST(RenkoRegras, FaixaVerticalDosTijolosVisiveis) {
    const auto t = tijolos_de({{100, 110}, {110, 120}, {120, 130}, {130, 140}});
    // Visible: x 2 and 3 → 120 … 140; half height max(0.55 × 20, 2 × 10) = 20.
    auto f = faixa_vertical(t, {1.5, 3.2}, 10, 0);
    EXPECT_DOUBLE_EQ(f.centro, 130);
    EXPECT_DOUBLE_EQ(f.minimo, 110);
    EXPECT_DOUBLE_EQ(f.maximo, 150);
    // None visible: all bricks; the offset moves the range, not the centre.
    f = faixa_vertical(t, {10, 20}, 10, 5);
    // All four bricks span 100…140, so the centre is 120 and the half height is max(0.55 × 40, 2 ×
    // 10) = 22.
    EXPECT_DOUBLE_EQ(f.centro, 120);
    EXPECT_DOUBLE_EQ(f.minimo, 120 - 22 + 5);
    EXPECT_DOUBLE_EQ(f.maximo, 120 + 22 + 5);
    // A flat market still gets four heights.
    f = faixa_vertical(tijolos_de({{100, 110}}), {-1, 2}, 10, 0);
    EXPECT_DOUBLE_EQ(f.maximo - f.minimo, 40);
}

using Indices = std::pair<std::size_t, std::size_t>;

TEST(RenkoRegras, SoOsTijolosPertoDaJanelaViramCaixas) {
    // Sixty extra bricks are kept to the left, 859 - 60 = 799, and the end is clipped to the
    // count. A window past the data gives the empty pair (0, 0).
    EXPECT_EQ(tijolos_desenhados(1000, {859, 1001}), Indices(799, 1000));
    EXPECT_EQ(tijolos_desenhados(10, {-1, 11}), Indices(0, 10));
    EXPECT_EQ(tijolos_desenhados(10, {200, 300}), Indices(0, 0));
}

TEST(RenkoRegras, RotuloDoTijolo) {
    Tijolo t{60000, 60061.25, 59990, 60060, true, kFim, false};
    // 60061.25 is exact in binary, so 60.061,2 pins a tie rounding to the even digit.
    EXPECT_EQ(rotulo_do_tijolo(t, false), "05/03 14:03:09\nabe 60.000,0  fec 60.060,0\nmáx 60.061,2  mín 59.990,0");
    t.aproximado = true;
    EXPECT_EQ(rotulo_do_tijolo(t, false),
              "de candle, aproximado\n05/03 14:03:09\nabe 60.000,0  fec 60.060,0\nmáx 60.061,2  mín 59.990,0");
    // aproximado is still true here: a forming brick's heading replaces the approximate one.
    EXPECT_EQ(rotulo_do_tijolo(t, true),
              "em formação\n05/03 14:03:09\nabe 60.000,0  fec 60.060,0\nmáx 60.061,2  mín 59.990,0");
}

TEST(RenkoRegras, TextosDaMontagem) {
    EXPECT_EQ(texto_montando(0, std::nullopt), "Montando — baixando o primeiro dia");
    EXPECT_EQ(texto_montando(0, 2024y / March / 5), "Montando — 05/03");
    EXPECT_EQ(texto_montando(1234, 2024y / March / 5), "1.234 tijolos até 05/03 — completando");
    // Counts read with dots between thousands, as every figure of the program.
    struct Caso {
        std::string obtido;
        const char* esperado;
    };
    const Caso casos[] = {
        {texto_de_tijolos(1), "1 tijolo"},
        {texto_de_tijolos(3130), "3.130 tijolos"},
        {texto_de_tijolos(2'000'000), "2.000.000 tijolos"},
        {texto_de_negocios(1), "1 negócio"},
        {texto_de_negocios(1'234'567), "1.234.567 negócios"},
        {texto_descartados(1), "1 preço descartado"},
        {texto_descartados(12'345), "12.345 preços descartados"},
    };
    for (const Caso& c : casos) EXPECT_EQ(c.obtido, c.esperado);
    auto t = tijolos_de({{1, 2}, {2, 3}, {3, 4}});
    t[1].aproximado = t[2].aproximado = true;
    EXPECT_EQ(tijolos_de_candle(t), 2u);
}

}  // namespace
}  // namespace qor::app::telas::renko
