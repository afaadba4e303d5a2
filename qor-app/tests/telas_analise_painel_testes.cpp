/*
 * Checks the rules behind the analysis panel by calling plain functions, with no window drawn:
 * which analysis comes first, the change shown beside the price, panel heights and column widths,
 * and the Portuguese texts for levels, triggers and sessions. Plans come either from the small
 * helper below or from the shared sample portfolio, and tests change local copies, so they do not
 * depend on one another. Several tests rely on the sample's order, where index 3 is the newest
 * PETR4 plan. Dates centre on Friday 11/12/2026, whose next session is Monday 14/12.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gui/amostras_das_telas.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/regras_do_painel.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;

// Registered at 19:00 on the day of its own session, with no levels or triggers, so a test adds
// just the parts it judges.
ia::Acompanhada analise(double spot, double fechamento) {
    ia::Acompanhada a;
    a.ticker = "PETR4";
    a.registrada = local_days{2026y / December / 11d} + 19h;
    a.pregao = 2026y / December / 11d;
    a.spot = spot;
    a.fechamento = fechamento;
    return a;
}

// The result holds pointers into the portfolio's own list, so it must be taken after the
// push_back, which may move the elements.
TEST(PainelDaAnalise, MaisNovasPrimeiroComEmpateNaOrdemDoArquivo) {
    ia::Carteira c = teste::amostra_de_analises();
    c.analises.push_back(c.analises[3]);  // same instant as the newest PETR4
    c.analises.back().modelo = "segunda";
    const auto v = analises_mais_novas_primeiro(c.analises, "PETR4");
    ASSERT_EQ(v.size(), 4u);
    // On equal instants the one earlier in the list wins, so the copy appended at the end comes
    // second.
    EXPECT_EQ(v[0], &c.analises[3]);
    EXPECT_EQ(v[1]->modelo, "segunda");
    EXPECT_EQ(v[3], &c.analises[0]);  // the oldest, retrospective
    // The position counts from the newest at 0 while the printed number counts from the oldest at
    // 1: position 3 of 4 prints as 4 − 3 = 1.
    EXPECT_EQ(linha_da_analise(4, 3, *v[3]), "Análise 1 de 4 · Cadeia de opções de 09/12/2026 · Fechamento: R$ 37,70");
    EXPECT_EQ(texto_do_item_do_historico(*v[3], SituacaoAnalise::SemEntrada), "09/12/2026 14:00 ↩ · Sem entrada");
}

// Two sources are tried in order: the close stored with the plan, then the list's previous close,
// which counts just when the list is of the plan's own session. `base` tells which day's close was
// used.
TEST(PainelDaAnalise, VariacaoDoFechamentoOuDaLista) {
    ListaDeAtivos l;
    l.pregao = 2026y / December / 11d;
    l.pregao_anterior = 2026y / December / 10d;
    LinhaAtivo petr;
    petr.ticker = "PETR4";
    petr.anterior = 40.0;
    l.ativos = {petr};
    // Its own close, when it lies at least 0.005 away.
    auto v = variacao_da_analise(analise(38.5, 38.0), &l);
    // 38.5 against 38.0 differs by 0.5, so the plan's own close is the base and the change is
    // about +1.3%.
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->fracao, 38.5 / 38.0 - 1.0, 1e-12);
    EXPECT_EQ(v->base, (2026y / December / 11d));
    // The close is the price itself: the list's previous close of that session.
    v = variacao_da_analise(analise(38.0, 38.004), &l);
    ASSERT_TRUE(v);
    // 38.004 lies 0.004 from the price, under the 0.005 limit, so the base becomes the list's 40.0
    // and the change is −5%.
    EXPECT_NEAR(v->fracao, 38.0 / 40.0 - 1.0, 1e-12);
    EXPECT_EQ(v->base, (2026y / December / 10d));
    // A list of another session, no list, no close, no price: nothing.
    ListaDeAtivos outra = l;
    outra.pregao = 2026y / December / 14d;
    EXPECT_FALSE(variacao_da_analise(analise(38.0, 38.004), &outra));
    EXPECT_FALSE(variacao_da_analise(analise(38.0, 38.004), nullptr));
    // A missing close is not replaced by the list's, even though the list has a previous close for
    // PETR4.
    EXPECT_FALSE(variacao_da_analise(analise(38.0, 0.0), &l));
    EXPECT_FALSE(variacao_da_analise(analise(0.0, 38.0), &l));
    // Exactly zero reads without a sign, in green (≥ 0).
    v = variacao_da_analise(analise(40.0, 40.0), &l);
    ASSERT_TRUE(v);
    EXPECT_EQ(percentual_da_analise(v->fracao), "0,00%");
}

// Expected heights are in the order altura, minima, maxima, redimensionavel. Maximised takes f
// less 4 and minimised at most 52, both kept within what f allows and neither resizable. In the
// tall-plan row 600 − 500 − 4 = 96 falls below the floor of 200, so the three heights meet at 200
// while the panel still counts as resizable.
TEST(PainelDaAnalise, AlturasDoPainelInferior) {
    struct Caso {
        float f, l;
        bool maximizado, minimizado;
        AlturaDoPainel esperado;
    } casos[] = {
        {600.0f, 240.0f, true, false, {596.0f, 596.0f, 596.0f, false}},
        {600.0f, 240.0f, false, true, {52.0f, 52.0f, 52.0f, false}},
        {30.0f, 240.0f, false, true, {30.0f, 30.0f, 30.0f, false}},
        {-20.0f, 240.0f, true, false, {0.0f, 0.0f, 0.0f, false}},  // a window too small never fails
        // d = min(max(336, 240), max(356, 200)) = 336; from min(200, 336) to max(356, 200, 336).
        {600.0f, 240.0f, false, false, {336.0f, 200.0f, 356.0f, true}},
        // A tall plan: the panel keeps at least min(f, 200).
        {600.0f, 500.0f, false, false, {200.0f, 200.0f, 200.0f, true}},
    };
    for (const Caso& c : casos) {
        const AlturaDoPainel h = altura_do_painel_inferior(c.f, c.l, c.maximizado, c.minimizado);
        EXPECT_FLOAT_EQ(h.altura, c.esperado.altura) << c.f << " " << c.l;
        EXPECT_FLOAT_EQ(h.minima, c.esperado.minima) << c.f << " " << c.l;
        EXPECT_FLOAT_EQ(h.maxima, c.esperado.maxima) << c.f << " " << c.l;
        EXPECT_EQ(h.redimensionavel, c.esperado.redimensionavel);
    }
    // The widths add up to the pane less 4: 192 + 2 × 303 = 798.
    const LargurasDeReferencia l = larguras_de_referencia(802.0f);
    EXPECT_FLOAT_EQ(l.primeira, 192.0f);
    EXPECT_FLOAT_EQ(l.outras, 303.0f);
    // A narrow pane: the first column keeps the width of its price, the others share the rest.
    const LargurasDeReferencia estreita = larguras_de_referencia(402.0f, 120.4f);
    // The price needs 120.4, more than the 96 the column would get in this pane, and is rounded up
    // to 121 so the text fits. The others get (402 − 4 − 121) / 2 = 138.5, cut to 138.
    EXPECT_FLOAT_EQ(estreita.primeira, 121.0f);
    EXPECT_FLOAT_EQ(estreita.outras, 138.0f);
    // A price narrower than the column's usual width does not shrink it.
    EXPECT_FLOAT_EQ(larguras_de_referencia(402.0f, 50.0f).primeira, 96.0f);
}

// Both sides list the level nearest to the price first, so the upper side ascends and the lower
// side descends.
TEST(PainelDaAnalise, LadosDoBlocoDeReferencia) {
    const ia::Carteira c = teste::amostra_de_analises();
    const ia::Acompanhada& a = c.analises[3];
    const NiveisSeparados s = separar_niveis(a);
    EXPECT_EQ(precos_do_lado(s.acima), "R$ 39,30  ·  R$ 40,20  ·  R$ 41,00");
    EXPECT_EQ(precos_do_lado(s.abaixo), "R$ 37,20  ·  R$ 36,50");
    EXPECT_EQ(precos_do_lado({}), "—");
    EXPECT_EQ(detalhe_do_lado(a, {}), "O plano não trouxe nenhum nível deste lado do preço.");
    EXPECT_EQ(detalhe_do_lado(a, s.abaixo),
              "R$ 37,20 — suporte: defesa pela parede de puts\nR$ 36,50 — suporte: alvo da perda de 37,20");
    // Levels of both sessions name their session.
    ia::Acompanhada mista = a;
    // Point 4 is the support at 36,50. Moving it alone to the next session makes the plan mixed,
    // and then the untouched 37,20 also has to show its date.
    mista.pontos[4].proximo = true;
    EXPECT_EQ(detalhe_do_lado(mista, separar_niveis(mista).abaixo),
              "R$ 37,20 — suporte (11/12): defesa pela parede de puts\nR$ 36,50 — suporte (14/12): alvo da perda de 37,20");
    EXPECT_EQ(rotulo_das_ressalvas(Ressalvas{}).texto, "Ressalvas");
    // The count covers plain notes too, but the warning flag needs an entry in the first list.
    const RotuloDasRessalvas so_notas = rotulo_das_ressalvas(Ressalvas{{}, {"a", "b"}});
    EXPECT_EQ(so_notas.texto, "Ressalvas (2)");
    EXPECT_FALSE(so_notas.aviso);
    EXPECT_TRUE(rotulo_das_ressalvas(Ressalvas{{"!"}, {}}).aviso);
}

// Flags are added to the same record without clearing the earlier ones, so each expectation also
// proves precedence: settled beats fired, fired beats invalidated, and invalidated beats already
// on that side at the opening.
TEST(EntradasDoLado, SituacaoDoGatilho) {
    ia::Acompanhada a = analise(30.0, 30.0);
    ia::GatilhoGravado g;
    a.gatilhos = {g};
    const auto texto = [&](const ia::GatilhoGravado& x) { return std::string(situacao_do_gatilho(a, x).texto); };
    EXPECT_EQ(texto(g), "Aguardando confirmação");
    a.conferido_ate = 2026y / December / 10d;  // before the plan's session
    EXPECT_EQ(texto(g), "Aguardando confirmação");
    // With no outcome recorded, a check that reaches the plan's own session is enough to close the
    // trigger without entry; the day before is not.
    a.conferido_ate = 2026y / December / 11d;
    EXPECT_EQ(texto(g), "Sem entrada");
    a.conferido_ate.reset();
    g.disparo = data::Disparado{};
    g.disparo->ja_estava = true;
    EXPECT_EQ(texto(g), "Sem entrada");
    g.disparo->invalidado = true;
    EXPECT_EQ(texto(g), "Invalidado");
    g.disparo->disparou = true;
    EXPECT_EQ(texto(g), "Gatilho disparado");
    g.disparo->liquidacao = data::Liquidacao{};
    EXPECT_EQ(texto(g), "Liquidado");
    EXPECT_EQ(situacao_do_gatilho(a, g).cor, papel::destaque);
}

TEST(EntradasDoLado, FrasesEPernas) {
    const ia::Carteira c = teste::amostra_de_analises();
    const ia::Acompanhada& a = c.analises[3];
    EXPECT_EQ(frase_de_entrada(a, a.gatilhos[0]),
              "Entrada condicionada ao fechamento acima de 39,30. Cancelar se fechar abaixo de 38,00 antes do gatilho.");
    // Works on a copy, so the sample's trigger keeps its legs for the checks further down.
    ia::GatilhoGravado sem_pernas = a.gatilhos[1];
    sem_pernas.pernas.clear();
    EXPECT_EQ(frase_de_entrada(a, sem_pernas),
              "Entrada condicionada ao fechamento abaixo de 37,20. Não há estrutura gravada para montar.");
    EXPECT_EQ(estrutura_do_gatilho(sem_pernas), "—");
    // The hint uses the trigger's stored name and reason, so it still has content when there are
    // no legs to list.
    EXPECT_EQ(dica_da_estrutura(sem_pernas), "Put seca\nPerda da parede de puts.");
    EXPECT_EQ(estrutura_do_gatilho(a.gatilhos[0]), "PETRL393 + PETRL410");
    EXPECT_EQ(rotulos_pernas(a.gatilhos[0].pernas),
              (std::vector<std::string>{"Comprar 100 PETRL393 (call) de R$ 39,30", "Vender 100 PETRL410 (call) de R$ 41,00"}));
    EXPECT_EQ(textos_precos(a.gatilhos[0].pernas), (std::vector<std::string>{"R$ 39,30", "R$ 41,00"}));

    // A plan mixing both sessions marks each sentence; all of one session marks none.
    ia::Acompanhada mista = a;
    mista.gatilhos[1].proximo = true;
    // The suffix starts with a space because it is meant to be joined to the end of a sentence.
    EXPECT_EQ(sufixo_de_sessao(mista, mista.gatilhos[0]), " no que resta do pregão de 11/12");
    EXPECT_EQ(sufixo_de_sessao(mista, mista.gatilhos[1]), " no pregão de 14/12");
    EXPECT_EQ(sufixo_de_sessao(a, a.gatilhos[1]), "");
    // The card lists the rest of the analysed session first.
    mista.gatilhos[1].acima = true;
    // Puts a next-session trigger at the front on purpose: stored order alone would show it first,
    // and the card must move it behind the one for 11/12.
    mista.gatilhos.insert(mista.gatilhos.begin(), mista.gatilhos[1]);
    const auto cartao = gatilhos_do_cartao(mista, true);
    ASSERT_EQ(cartao.size(), 3u);
    EXPECT_FALSE(cartao[0]->proximo);
    EXPECT_TRUE(cartao[2]->proximo);
}

// The three points cover touched, checked but untouched, and never checked; just the first counts
// as touched. In the same way, a trigger with an outcome record counts as fired only if its flag
// says so.
TEST(AnaliseCompleta, ResumoCenariosESessaoAberta) {
    ia::Acompanhada a = analise(30.0, 30.0);
    a.pontos.resize(3);
    a.pontos[0].toque = data::Tocado{};
    a.pontos[0].toque->tocado = true;
    a.pontos[1].toque = data::Tocado{};
    a.gatilhos.resize(2);
    a.gatilhos[0].acima = true;
    a.gatilhos[0].disparo = data::Disparado{};
    a.gatilhos[1].disparo = data::Disparado{};
    a.gatilhos[1].disparo->disparou = true;  // a low trigger
    EXPECT_EQ(resumo_da_analise(a), "3 pontos (1 tocados) · 2 gatilhos (1 disparados)");
    EXPECT_FALSE(lado_disparou(a, true));
    EXPECT_TRUE(lado_disparou(a, false));

    const ia::Data sessao = 2026y / December / 11d;
    struct Caso {
        ia::DataHora agora;
        bool aberta;
    } casos[] = {{local_days{sessao} + 17h + 59min + 59s, true},
                 {local_days{sessao} + 18h, false},
                 {local_days{2026y / December / 12d} + 9h, false},
                 {local_days{2026y / December / 10d} + 20h, true}};
    // A session closes at 18:00 sharp, and one still to come counts as open, as the evening of
    // 10/12 shows.
    for (const Caso& c : casos) EXPECT_EQ(sessao_ainda_aberta(sessao, c.agora), c.aberta);
}

}  // namespace
}  // namespace qor::app::telas::analise
