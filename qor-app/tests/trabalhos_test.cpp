/*
 * Checks the state behind a batch of ticker analyses, together with the helpers that trim candles
 * and format lists. In the batch tests one thread plays both sides: it queues items, takes each
 * with `proximo`, and reports back through `concluir` or `falhar`. The per-ticker situation, the
 * waiting queue and the finished results are read separately, since cancelling or swapping the
 * list affects them differently. The remaining tests compare small hand-made inputs with exact
 * outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "futuros/motivo.hpp"
#include "pontas/motivo.hpp"
#include "worker/listas.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

ItemDaFila item(std::string t) { return ItemDaFila{std::move(t), {}}; }

// The text is fixed, so two calls with the same ticker compare equal; the map check on "C" relies
// on that.
data::AnaliseIa pronta(std::string t) {
    data::AnaliseIa a;
    a.ticker = std::move(t);
    a.analise = "ok";
    return a;
}

TEST(FilaDeTrabalhos, ProximoDoLoteEColetaDaFila) {
    std::deque<ItemDaFila> fila{item("PETR4"), item("VALE3")};
    EXPECT_EQ(proximo_item_do_lote(fila), std::optional<std::string>("PETR4"));
    // PETR4 has already been popped, so only VALE3 is left to collect, and collecting empties the
    // queue.
    EXPECT_EQ(coletar_itens_da_fila(fila).size(), 1u);
    EXPECT_TRUE(fila.empty());
    EXPECT_FALSE(proximo_item_do_lote(fila).has_value());
}

TEST(EstadoTrabalhos, CancelarNoTerceiroDeCincoDeixaOTerceiroTerminar) {
    EstadoTrabalhos e;
    const std::vector<std::string> tickers{"A", "B", "C", "D", "E"};
    e.trocar_lista(tickers);
    EXPECT_TRUE(e.enfileirar(item("A")));  // the first item starts the thread
    for (const char* t : {"B", "C", "D", "E"}) EXPECT_FALSE(e.enfileirar(item(t)));
    for (const char* t : {"A", "B"}) {
        ASSERT_EQ(e.proximo()->ticker, t);
        e.concluir(t, pronta(t));
    }
    ASSERT_EQ(e.proximo()->ticker, "C");
    // Draining reaches only what still waits: D and E become "cancelado", while C, already taken
    // by `proximo`, can still finish.
    e.drenar_fila();
    EXPECT_TRUE(e.trabalho_pendente());  // C is still being analysed
    e.concluir("C", pronta("C"));
    EXPECT_FALSE(e.proximo());
    EXPECT_FALSE(e.trabalho_pendente());
    EXPECT_FALSE(e.enfileirar(item("F")));  // a cancelled batch takes nothing more

    const auto m = e.copiar_mapa();
    EXPECT_EQ(m.at("C"), (SituacaoItem{Concluida{pronta("C")}}));
    EXPECT_EQ(m.at("D"), (SituacaoItem{Mensagem{"cancelado"}}));
    EXPECT_EQ(m.at("E"), (SituacaoItem{Mensagem{"cancelado"}}));
    // A, B and C finished; the cancelled D and E yield no result. Taking the results also clears
    // them, so a second call gets none.
    EXPECT_EQ(e.tomar_resultado().size(), 3u);
    EXPECT_TRUE(e.tomar_resultado().empty());
}

TEST(EstadoTrabalhos, TrocarListaDuranteOLoteLimpaCancelarEMantemAFila) {
    EstadoTrabalhos e;
    e.trocar_lista({"A", "B"});
    e.enfileirar(item("A"));
    e.enfileirar(item("B"));
    ASSERT_EQ(e.proximo()->ticker, "A");
    // The repeated "X" collapses into one map key, and A and B leave the map, yet B keeps its
    // place in the queue and comes out before X.
    e.trocar_lista({"X", "X"});
    EXPECT_EQ(e.copiar_mapa(), (std::map<std::string, SituacaoItem>{{"X", NaFila{}}}));
    EXPECT_FALSE(e.enfileirar(item("X")));  // still running: no second thread
    EXPECT_EQ(e.proximo()->ticker, "B");
    // A failure is recorded even though the new list no longer holds B, so its key returns to the
    // map.
    e.falhar("B", "sem prompt");
    EXPECT_EQ(e.copiar_mapa().at("B"), (SituacaoItem{Mensagem{"sem prompt"}}));
}

data::BarraDiaria barra(unsigned d, double a, double h, double l, double f) {
    return {a, h, l, f, 2024y / March / day{d}};
}

data::Candle candle(double a, double h, double l, double f) { return {a, h, l, f, 0.0, 0, 0, {}}; }

TEST(CandlesDaAnalise, CortarEAgregar) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<data::BarraDiaria> diario{barra(1, 1, 2, 0.5, 1.5), barra(2, 2, 3, 1, 2.5), barra(3, 3, 4, 2, 3.5)};
    const std::vector<data::Candle> intra{candle(10, 12, nan, 11), candle(11, nan, 9, 10.5), candle(10.5, 13, 9.5, 12)};

    auto r = agregar_candle_aberto(diario, 2024y / March / 3d, intra);
    ASSERT_EQ(r.size(), 3u);
    // The March 3 bar is replaced, not appended. It takes the first open (10), the highest high
    // (13), the lowest low (9) and the last close (12), skipping the NaNs.
    EXPECT_EQ(r[2], (data::BarraDiaria{10, 13, 9, 12, 2024y / March / 3d}));

    EXPECT_EQ(cortar_diario(diario, 2024y / March / 2d, false, intra).size(), 2u);
    // With the flag set and no intraday candles, the cut day's own bar goes too, leaving only
    // March 1.
    EXPECT_EQ(cortar_diario(diario, 2024y / March / 2d, true, {}), (std::vector<data::BarraDiaria>{diario[0]}));
    EXPECT_EQ(texto_erro("PETR4", data::ErroDados{data::ErroDados::SemTaxa{}}),
              "diário de PETR4: " + data::ErroDados{data::ErroDados::SemTaxa{}}.texto());
}

TEST(Listas, ResumosPulamContagemZero) {
    using P = pontas::Motivo;
    using F = futuros::Motivo;
    EXPECT_EQ(pontas::resumo_por_motivo({{P::Alvo, 3}, {P::Stop, 0}, {P::Mao, 1}}),
              (std::vector<std::string>{"alvo: 3", "à mão: 1"}));
    EXPECT_TRUE(pontas::resumo_por_motivo({{P::Tempo, 0}}).empty());
    EXPECT_EQ(futuros::resumo_por_motivo_futuros({{F::ParedeMudou, 2}, {F::RegimeVirou, 0}, {F::Tempo, 12}}),
              (std::vector<std::string>{"2 parede mudou", "12 tempo"}));
}

TEST(Listas, CandlesDesdeOPlano) {
    const year_month_day dia = 2024y / March / 15;
    std::vector<data::Candle> cs;
    for (auto h : {13h, 14h, 15h}) {
        data::Candle c;
        c.hora = local_days{dia} + h;
        cs.push_back(c);
    }
    // The start is inclusive: 14h and 15h count, 13h doesn't. A start on the previous day lets all
    // three through.
    EXPECT_EQ(candles_desde(cs, local_days{dia} + 14h, dia).size(), 2u);
    EXPECT_EQ(candles_desde(cs, local_days{dia} - days{1} + 14h, dia).size(), 3u);
    EXPECT_EQ(nomes_das_linhas({{"PETRD400"}, {"PETRP380"}}), (std::vector<std::string>{"PETRD400", "PETRP380"}));
}

}  // namespace
}  // namespace qor::app
