// The plan's levels and triggers tables: each cell's text, colour and hover text, the best and worst value of a
// trigger's legs at expiry, and both tables drawn headless.
#include <gtest/gtest.h>

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/analise/tabelas_do_plano.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Shared by the touch hours, the firing hour and the entry date, so the 10/12/2026 expected in the
// hover text comes from here.
constexpr ia::Data qui{2026y, December, 10d};
const ui::Paleta P = ui::cor(true);

// Builds a PETR option leg with the same reference price and trade count each time; those two
// constants are what the hover texts show as "0,90" and "1.234 negócios".
ia::PernaGravada perna(double strike, bool call, bool comprada, double quantidade = 100) {
    ia::PernaGravada l;
    // The strike times ten is cut to an integer, so strike 39.5 as a call gives PETRL395 and 41
    // gives PETRL410; a put gets X instead of L.
    l.simbolo = "PETR" + std::string(call ? "L" : "X") + std::to_string(static_cast<int>(strike * 10));
    l.strike = strike;
    l.call = call;
    l.comprada = comprada;
    l.quantidade = quantidade;
    l.referencia = 0.9;
    l.negocios = 1234;
    return l;
}

// Makes a trigger that has fired and entered, with one price of 1.0 per leg so that prices and
// legs match in number. The cash is signed from the holder's side: -57 means 57 paid at entry, +90
// means 90 received.
ia::GatilhoGravado entrado(std::vector<ia::PernaGravada> pernas, double caixa) {
    ia::GatilhoGravado g;
    g.pernas = std::move(pernas);
    data::Disparado d;
    d.disparou = true;
    // The size is read from g.pernas because the parameter has already been moved from.
    d.entrada = data::Entrada{qui, std::vector<double>(g.pernas.size(), 1.0), caixa};
    g.disparo = d;
    return g;
}

// Walks one point through its states in sequence. Later checks rely on what earlier steps left in
// p, so the blocks cannot be reordered freely.
TEST(TabelaDePontos, CelulasTocouReacaoEDepois) {
    ia::PontoGravado p;
    p.esperado = "segurar";
    EXPECT_EQ(celula_tocou(p, false, P), (CelulaDoPlano{"—", std::nullopt, true, false, "ainda não conferido"}));
    EXPECT_EQ(celula_reacao(p, P), (CelulaDoPlano{"—", std::nullopt, true, false, ""}));
    EXPECT_FALSE(palavra_do_depois(p, P));

    // An empty touch record means checked but not touched. The flag then decides the wording: "em
    // curso" while the session is still open, "não" once it has ended.
    p.toque = data::Tocado{};
    EXPECT_EQ(celula_tocou(p, true, P).texto, "em curso");
    EXPECT_EQ(celula_tocou(p, true, P).dica, "O pregão deste ponto ainda não fechou: até aqui o preço não chegou nele.");
    EXPECT_EQ(celula_tocou(p, false, P), (CelulaDoPlano{"não", std::nullopt, true, false, ""}));

    p.toque->tocado = true;
    p.toque->hora = local_days{qui} + 14h + 45min;
    EXPECT_EQ(celula_tocou(p, false, P), (CelulaDoPlano{"14:45", P[1], false, false, ""}));
    // Touched with no hour recorded leaves the text empty, unlike the dash used before any check.
    p.toque->hora.reset();
    EXPECT_EQ(celula_tocou(p, false, P).texto, "");
    EXPECT_EQ(celula_reacao(p, P).texto, "—");  // touched without any reaction

    // Each case gives the reactions after 30 and 60 minutes, either of which may be absent, and
    // the text, palette index and hover text they must produce.
    struct Caso {
        std::optional<double> r30, r60;
        const char* texto;
        std::size_t cor;
        const char* dica;
    };
    // The 60-minute reaction wins when present: 0.01 then -0.02 shows "-2,00%", while 0.0125 alone
    // falls back to the 30-minute figure. Zero has no sign and takes the same colour as a gain.
    // The hover text lists both, with a dash for the absent one.
    const Caso casos[] = {{0.0125, std::nullopt, "+1,25%", 1, "30 min: +1,25%\n60 min: —"},
                          {0.01, -0.02, "-2,00%", 24, "30 min: +1,00%\n60 min: -2,00%"},
                          {std::nullopt, 0.0, "0,00%", 1, "30 min: —\n60 min: 0,00%"}};
    for (const Caso& c : casos) {
        p.toque->reacao_30 = c.r30;
        p.toque->reacao_60 = c.r60;
        EXPECT_EQ(celula_reacao(p, P), (CelulaDoPlano{c.texto, P[c.cor], false, false, c.dica}));
    }

    // Touched and not broken through is enough for "respeitou"; setting rompeu below changes both
    // word and colour.
    EXPECT_EQ(palavra_do_depois(p, P)->texto, "respeitou");
    EXPECT_EQ(palavra_do_depois(p, P)->cor, P[1]);
    p.toque->rompeu = true;
    EXPECT_EQ(palavra_do_depois(p, P)->texto, "rompeu");
    EXPECT_EQ(palavra_do_depois(p, P)->cor, P[26]);
    // Opened beyond wins whatever else, touched or not.
    p.toque->tocado = false;
    // rompeu is still true from the step above, so this also proves that opening beyond outranks a
    // break.
    p.toque->abriu_alem = true;
    EXPECT_EQ(palavra_do_depois(p, P)->texto, "abriu além");
    EXPECT_EQ(palavra_do_depois(p, P)->cor, P[34]);
    EXPECT_FALSE(palavra_do_depois(p, P)->dica.empty());
}

// Flags are added one after another without clearing the earlier ones, so each new flag has to
// beat those already set. The resulting precedence is fired, invalidated, already beyond, and then
// "em curso" or "não" by the session flag.
TEST(TabelaDeGatilhos, DisparoNaOrdemDasRegras) {
    ia::GatilhoGravado g;
    EXPECT_EQ(celula_disparo(g, true, P), (CelulaDoPlano{"—", std::nullopt, true, false, "ainda não conferido"}));
    EXPECT_EQ(celula_entrada(g).texto, "—");
    EXPECT_EQ(celula_resultado(g, P), CelulaDoPlano{});
    g.disparo = data::Disparado{};
    EXPECT_EQ(celula_disparo(g, true, P).texto, "em curso");
    EXPECT_EQ(celula_disparo(g, false, P), (CelulaDoPlano{"não", std::nullopt, true, false, ""}));
    g.disparo->ja_estava = true;
    EXPECT_EQ(celula_disparo(g, true, P).texto, "já estava");
    g.disparo->invalidado = true;
    EXPECT_EQ(celula_disparo(g, true, P), (CelulaDoPlano{"invalidou", P[24], false, false,
                                                         "o preço de invalidação veio antes do gatilho"}));
    // Fired comes first, even when invalidated or already beyond.
    g.disparo->disparou = true;
    // Fired with neither hour nor price: the hour part is empty and the price is a dash, which is
    // why the text starts with a space.
    EXPECT_EQ(celula_disparo(g, true, P), (CelulaDoPlano{" a —", P[1], false, false, ""}));
    g.disparo->hora = local_days{qui} + 15h + 30min;
    g.disparo->preco = 39.55;
    EXPECT_EQ(celula_disparo(g, true, P).texto, "15:30 a 39,55");
    // Fired without an entry: empty result.
    EXPECT_EQ(celula_resultado(g, P), CelulaDoPlano{});
}

TEST(TabelaDeGatilhos, EntradaEResultado) {
    // Zero cash is printed with a plus sign, as the first expectation shows.
    auto g = entrado({perna(39.5, true, true), perna(41.0, true, false)}, 0.0);
    // These replace the 1.0 placeholders. They also explain the cash set below: (0.95 - 0.38) ×
    // 100 = 57 paid for the spread.
    g.disparo->entrada->precos = {0.95, 0.38};
    EXPECT_EQ(celula_entrada(g), (CelulaDoPlano{"+0,00", std::nullopt, false, false,
                                                "Fechamento das pernas em 10/12/2026: 0,95 / 0,38"}));
    g.disparo->entrada->caixa = -57.0;
    EXPECT_EQ(celula_entrada(g).texto, "-57,00");
    EXPECT_EQ(celula_resultado(g, P), (CelulaDoPlano{"aberta", std::nullopt, true, false, ""}));
    // At 40.20 the 39.50 call is worth 0.70 × 100 = 70 and the sold 41 call nothing, so 70 - 57 =
    // 13. The best case is (41 - 39.50) × 100 - 57 = 93, and the worst is losing the 57 paid.
    g.disparo->liquidacao = data::Liquidacao{year{2026} / 12 / 18, 40.2, 13.0};
    EXPECT_EQ(celula_resultado(g, P),
              (CelulaDoPlano{"13,00", P[1], false, false,
                             "Ativo a 40,20 em 18/12/2026.\nganho máximo 93,00 · perda máxima 57,00"}));
    g.disparo->liquidacao->resultado = -57.0;
    EXPECT_EQ(celula_resultado(g, P).cor, P[24]);
    // A result that is not a number must take the loss colour, never the gain one.
    g.disparo->liquidacao->resultado = NAN;
    EXPECT_EQ(celula_resultado(g, P).cor, P[24]);
    // Entry prices that do not match the legs: no hover figures.
    g.disparo->entrada->precos = {0.95};
    EXPECT_EQ(celula_resultado(g, P).dica, "");
}

// An empty optional stands for an unlimited side, and the loss is expressed as a positive amount.
TEST(TabelaDeGatilhos, GanhoEPerdaMaximosDasPernas) {
    struct Caso {
        const char* nome;
        std::vector<ia::PernaGravada> pernas;
        double caixa;
        std::optional<double> ganho, perda;
    };
    // A bought call paid with 90 can lose 90 and has no ceiling; a sold one is the mirror image.
    // The put spread gives (38 - 36) × 100 - 40 = 160 at best and loses 40 at worst. With no legs
    // the result is the cash alone, so a certain gain of 12 reads as a loss of -12.
    const Caso casos[] = {
        {"call comprada: sem teto", {perna(40, true, true)}, -90.0, std::nullopt, 90.0},
        {"call vendida: sem piso", {perna(40, true, false)}, 90.0, 90.0, std::nullopt},
        {"trava de alta", {perna(39.5, true, true), perna(41, true, false)}, -57.0, 93.0, 57.0},
        {"só puts", {perna(38, false, true), perna(36, false, false)}, -40.0, 160.0, 40.0},
        {"sem pernas", {}, 12.0, 12.0, -12.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = resultado_das_pernas_do_gatilho(entrado(c.pernas, c.caixa));
        ASSERT_TRUE(r);
        // Whether a side is limited is compared apart from its value, so an unlimited side cannot
        // pass as some large number.
        EXPECT_EQ(r->first.has_value(), c.ganho.has_value());
        EXPECT_EQ(r->second.has_value(), c.perda.has_value());
        if (c.ganho) {
            EXPECT_NEAR(*r->first, *c.ganho, 1e-9);
        }
        if (c.perda) {
            EXPECT_NEAR(*r->second, *c.perda, 1e-9);
        }
    }
    ia::GatilhoGravado sem_entrada;
    sem_entrada.disparo = data::Disparado{};
    EXPECT_FALSE(resultado_das_pernas_do_gatilho(sem_entrada));
    // Two prices for a single leg: the counts differ, so no result is given.
    auto g = entrado({perna(40, true, true)}, -90.0);
    g.disparo->entrada->precos.push_back(1.0);
    EXPECT_FALSE(resultado_das_pernas_do_gatilho(g));
}

TEST(TabelaDeGatilhos, OQueMontarETextosDasPernas) {
    ia::GatilhoGravado g;
    g.nome = "Trava";
    // Without legs the hover text still holds the name and its line break, and the cell itself is
    // empty.
    EXPECT_EQ(celula_o_que_montar(g), (CelulaDoPlano{"", std::nullopt, false, false, "Trava\n"}));
    g.pernas = {perna(39.5, true, true), perna(41.0, true, false, 200)};
    const auto c = celula_o_que_montar(g);
    EXPECT_EQ(c.texto, "PETRL395 + PETRL410");
    EXPECT_EQ(c.dica,
              "Trava\ncomprar 100 call strike 39,50 (referência 0,90, 1.234 negócios)\nvender 200 call strike 41,00 "
              "(referência 0,90, 1.234 negócios)");
    // A quantity of 1500 must come out with a thousands separator, here on a sold put.
    EXPECT_EQ(textos_pernas_gatilho(std::vector{perna(36, false, false, 1500)}),
              std::vector<std::string>{"vender 1.500 put strike 36,00 (referência 0,90, 1.234 negócios)"});
}

// Both tables of the sample analysis drawn headless: one row edge per level, every trigger row in view.
TEST(TabelasDoPlano, DesenhadasComBordasDasLinhas) {
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    const ia::Carteira c = teste::amostra_de_analises();
    // The index depends on the order of the sample analyses; adding one before it would change
    // what is drawn.
    const ia::Acompanhada& a = c.analises[3];  // the newest of PETR4
    // The tables receive pointers into the sample, so c has to outlive the drawing.
    std::vector<const ia::PontoGravado*> pontos;
    for (const auto& p : a.pontos) pontos.push_back(&p);
    std::vector<const ia::GatilhoGravado*> gatilhos;
    for (const auto& g : a.gatilhos) gatilhos.push_back(&g);
    std::vector<float> bordas;
    gui.quadro([&] {
        // Emptied at the start of each drawing, so the count checked below belongs to a single
        // pass.
        bordas.clear();
        tabela_pontos_da_analise(pontos, P, false, "pontos_false", bordas);
        tabela_gatilhos_da_analise(gatilhos, false, P, false, "gatilhos_false");
    });
    ASSERT_EQ(bordas.size(), pontos.size());
    // Neighbouring edges must be one row height of 22 apart, with half a pixel of tolerance for
    // rounding.
    for (std::size_t i = 1; i < bordas.size(); ++i) EXPECT_NEAR(bordas[i] - bordas[i - 1], 22.0f, 0.5f);
    // The triggers table is exactly as tall as its rows: nothing to scroll.
    ImGuiWindow* janela = ImGui::FindWindowByName("teste");
    ASSERT_NE(janela, nullptr);
    // The table is looked up through the window's own id, since ImGui hashes the table's name with
    // that of the window it was drawn in.
    ImGuiTable* t = ImGui::TableFindByID(janela->GetID("gatilhos_false"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->InnerWindow->ScrollMax.y, 0.0f);
    // The first column must keep a width of at least 300 when the others compete for space.
    EXPECT_GE(t->Columns[0].WidthGiven, 300.0f);
}

}  // namespace
}  // namespace qor::app::telas::analise
