/*
 * Checks the rules of the analysis tab's asset list and selection, again through plain functions.
 * Analyses are first condensed into one summary per ticker; filtering, ordering and the default
 * choice then read those summaries together with the tab's state. The shown rows are pointers into
 * the asset list, so that list has to outlive them, and they must be computed again after the
 * filter or order changes. The last tests cover clicks that change the state, and the texts and
 * conditions of the analyse button.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gui/amostras_das_telas.hpp"
#include "telas/analise/regras_da_aba.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;

// Sets just ticker and volume, in the order given; tests that do not choose an order get
// descending volume, which is why their lists are written that way.
ListaDeAtivos lista(std::initializer_list<std::pair<const char*, double>> ativos) {
    ListaDeAtivos l;
    l.pregao = 2026y / December / 11d;
    for (auto [t, v] : ativos) {
        LinhaAtivo a;
        a.ticker = t;
        a.volume = v;
        l.ativos.push_back(a);
    }
    return l;
}

// Turns the pointers into names, so a failure prints tickers and the order is compared as well.
std::vector<std::string> tickers(const std::vector<const LinhaAtivo*>& v) {
    std::vector<std::string> r;
    for (const auto* a : v) r.push_back(a->ticker);
    return r;
}

ia::Acompanhada analise(const char* ticker, ia::DataHora registrada) {
    ia::Acompanhada a;
    a.ticker = ticker;
    a.registrada = registrada;
    return a;
}

// Looks at whether triggers exist, not at whether they fired, so that two analyses of the same
// instant get different statuses and the test can tell which one was kept.
SituacaoAnalise pela_ordem_de_gatilhos(const ia::Acompanhada& a) {
    return a.gatilhos.empty() ? SituacaoAnalise::SemGatilho : SituacaoAnalise::GatilhoDisparado;
}

// The date and status come from one analysis, the newest, while the flags gather over all analyses
// of the ticker: the fired trigger belongs to one an hour older and still sets `disparado`.
TEST(AbaDaAnalise, ResumoFicaComAMaisNovaEEmEmpateComAPrimeira) {
    const auto t = local_days{2026y / December / 11d} + 16h;
    std::vector<ia::Acompanhada> v{analise("PETR4", t), analise("PETR4", t), analise("PETR4", t - 1h),
                                   analise("VALE3", t)};
    v[1].gatilhos.emplace_back();  // same instant as the first: the first one's status stays
    v[2].gatilhos.emplace_back();
    v[2].gatilhos[0].disparo = data::Disparado{};
    v[2].gatilhos[0].disparo->disparou = true;
    const Resumos r = resumir_analises(v, pela_ordem_de_gatilhos);
    ASSERT_EQ(r.size(), 2u);
    const ResumoDoAtivo& petr = r.at("PETR4");
    EXPECT_EQ(petr.ultima, t);
    EXPECT_EQ(petr.situacao, SituacaoAnalise::SemGatilho);
    EXPECT_TRUE(petr.analisado && petr.com_gatilho && petr.disparado);
    EXPECT_FALSE(r.at("VALE3").com_gatilho);
    // Without a status function the field stays empty instead of taking a default status.
    EXPECT_FALSE(resumir_analises(v).at("PETR4").situacao.has_value());
}

// The search matches any part of the ticker, so "va" finds BOVA11 as well as VALE3, and a search
// of blanks alone filters nothing. Non-breaking spaces, two bytes each in UTF-8, are trimmed like
// ordinary ones.
TEST(AbaDaAnalise, BuscaIgnoraEspacosEMaiusculas) {
    struct Caso {
        const char* busca;
        std::vector<std::string> esperado;
    } casos[] = {{"   ", {"PETR4", "VALE3", "BOVA11"}}, {" va ", {"VALE3", "BOVA11"}}, {"petr", {"PETR4"}},
                 {"X", {}}, {"\xC2\xA0petr4\xC2\xA0", {"PETR4"}}};  // a ticker pasted from a web page
    const ListaDeAtivos l = lista({{"PETR4", 3.0}, {"VALE3", 2.0}, {"BOVA11", 1.0}});
    for (const Caso& c : casos) {
        EstadoAbaAnalise e;
        e.busca = c.busca;
        EXPECT_EQ(tickers(ativos_mostrados(l, e, {})), c.esperado) << c.busca;
    }
}

// Each filter narrows the one before: ABEV3 has no analysis in the sample, ITUB4 has one without a
// trigger, and VALE3 has a trigger that did not fire.
TEST(AbaDaAnalise, FiltrosPeloResumo) {
    const ia::Carteira c = teste::amostra_de_analises();
    const Resumos r = resumir_analises(c.analises);
    const ListaDeAtivos l = lista({{"ABEV3", 9.0}, {"ITUB4", 8.0}, {"PETR4", 7.0}, {"VALE3", 6.0}});
    struct Caso {
        FiltroAnalises filtro;
        std::vector<std::string> esperado;
    } casos[] = {{FiltroAnalises::Todos, {"ABEV3", "ITUB4", "PETR4", "VALE3"}},
                 {FiltroAnalises::Analisados, {"ITUB4", "PETR4", "VALE3"}},
                 {FiltroAnalises::ComGatilho, {"PETR4", "VALE3"}},
                 {FiltroAnalises::Disparados, {"PETR4"}}};
    for (const Caso& k : casos) {
        EstadoAbaAnalise e;
        e.filtro = k.filtro;
        EXPECT_EQ(tickers(ativos_mostrados(l, e, r)), k.esperado) << static_cast<int>(k.filtro);
    }
}

// The default choice comes from the rows on screen, so an empty list leaves nothing chosen even
// though PETR4 has an analysis. Once the filter shows it again, the same call picks it.
TEST(AbaDaAnalise, DisparadosSemNenhumDisparoNaoEscolheNada) {
    const std::vector<ia::Acompanhada> v{analise("PETR4", local_days{2026y / December / 11d} + 16h)};
    const Resumos r = resumir_analises(v);
    EstadoAbaAnalise e;
    e.filtro = FiltroAnalises::Disparados;
    const ListaDeAtivos l = lista({{"PETR4", 1.0}});
    const auto mostrados = ativos_mostrados(l, e, r);
    EXPECT_TRUE(mostrados.empty());
    escolher_padrao(e, mostrados, r);
    EXPECT_FALSE(e.escolhido.has_value());
    e.filtro = FiltroAnalises::Todos;
    escolher_padrao(e, ativos_mostrados(l, e, r), r);
    EXPECT_EQ(e.escolhido, "PETR4");
}

// By last analysis, DDDD3 and EEEE3 tie and come out in ticker order although the list has EEEE3
// first. AAAA3 and BBBB3 have no analysis and stay last in both directions, so reversing the whole
// result would be wrong.
TEST(AbaDaAnalise, OrdensEstaveisComSemAnaliseSempreNoFim) {
    const auto t = local_days{2026y / December / 11d} + 16h;
    const std::vector<ia::Acompanhada> v{analise("CCCC3", t - 2h), analise("DDDD3", t), analise("EEEE3", t)};
    const Resumos r = resumir_analises(v);
    const ListaDeAtivos l = lista({{"BBBB3", 5.0}, {"EEEE3", 5.0}, {"DDDD3", 9.0}, {"AAAA3", 1.0}, {"CCCC3", 2.0}});
    struct Caso {
        OrdemAnalises ordem;
        bool crescente;
        std::vector<std::string> esperado;
    } casos[] = {
        {OrdemAnalises::PorAtivo, true, {"AAAA3", "BBBB3", "CCCC3", "DDDD3", "EEEE3"}},
        {OrdemAnalises::PorAtivo, false, {"EEEE3", "DDDD3", "CCCC3", "BBBB3", "AAAA3"}},
        // Equal volumes in ascending ticker order, whatever the direction.
        {OrdemAnalises::PorVolume, false, {"DDDD3", "BBBB3", "EEEE3", "CCCC3", "AAAA3"}},
        {OrdemAnalises::PorVolume, true, {"AAAA3", "CCCC3", "BBBB3", "EEEE3", "DDDD3"}},
        {OrdemAnalises::PorUltimaAnalise, false, {"DDDD3", "EEEE3", "CCCC3", "AAAA3", "BBBB3"}},
        {OrdemAnalises::PorUltimaAnalise, true, {"CCCC3", "DDDD3", "EEEE3", "AAAA3", "BBBB3"}},
    };
    for (const Caso& c : casos) {
        EstadoAbaAnalise e;
        e.ordem = c.ordem;
        e.crescente = c.crescente;
        EXPECT_EQ(tickers(ativos_mostrados(l, e, r)), c.esperado)
            << static_cast<int>(c.ordem) << " " << c.crescente;
    }
}

// A new key brings its own starting direction, ascending for the ticker and descending for the
// last analysis; a second click on the same key reverses it.
TEST(AbaDaAnalise, CliqueNoCabecalhoEComOutraChaveOuInverte) {
    EstadoAbaAnalise e;  // by volume, descending
    aplicar_clique_de_ordem(e, OrdemAnalises::PorAtivo);
    EXPECT_EQ(e.ordem, OrdemAnalises::PorAtivo);
    EXPECT_TRUE(e.crescente);
    aplicar_clique_de_ordem(e, OrdemAnalises::PorAtivo);
    EXPECT_FALSE(e.crescente);
    aplicar_clique_de_ordem(e, OrdemAnalises::PorUltimaAnalise);
    EXPECT_EQ(e.ordem, OrdemAnalises::PorUltimaAnalise);
    EXPECT_FALSE(e.crescente);
}

// Clicking the asset already chosen must not lose the place in its history, but a position kept
// for another asset could point past the end of a shorter history.
TEST(AbaDaAnalise, CliqueNumAtivoVoltaOHistoricoSoQuandoMuda) {
    EstadoAbaAnalise e;
    e.escolhido = "PETR4";
    e.posicao_no_historico = 2;
    aplicar_clique_no_ativo(e, "PETR4");
    EXPECT_EQ(e.posicao_no_historico, 2u);
    aplicar_clique_no_ativo(e, "VALE3");
    EXPECT_EQ(e.escolhido, "VALE3");
    EXPECT_EQ(e.posicao_no_historico, 0u);
}

TEST(AbaDaAnalise, TextosDaSelecaoEDoBotao) {
    EXPECT_EQ(contagem_de_ativos(0, 0), "0 disponíveis");
    EXPECT_EQ(contagem_de_ativos(3, 24), "3 de 24");
    EXPECT_EQ(resumo_da_selecao(0), "Nenhum ativo selecionado");
    EXPECT_EQ(resumo_da_selecao(1), "1 ativo selecionado");
    EXPECT_EQ(resumo_da_selecao(2), "2 ativos selecionados");
    EXPECT_EQ(dica_de_cancelar(1), "Tira da fila 1 ativo. O que já está na IA termina.");
    // The number is what leaves the queue; an item already being analysed is not part of it.
    EXPECT_EQ(dica_de_cancelar(4), "Tira da fila 4 ativos. O que já está na IA termina.");

    EstadoAbaAnalise e;
    const ia::Data pregao = 2026y / December / 11d;
    EXPECT_EQ(texto_do_botao_analisar(e, pregao, false), "Analisar agora");
    EXPECT_FALSE(pode_analisar(e.marcados.size(), false, false));
    // Distinct names are needed, since the marked tickers are a set and repeats would not raise
    // the count.
    for (int i = 0; i < 50; ++i) e.marcados.insert("A" + std::to_string(i));
    EXPECT_EQ(texto_do_botao_analisar(e, pregao, false), "Analisar agora (50)");
    EXPECT_TRUE(pode_analisar(e.marcados.size(), false, false));
    // Either flag alone blocks the button, even with 50 assets marked.
    EXPECT_FALSE(pode_analisar(e.marcados.size(), true, false));
    EXPECT_FALSE(pode_analisar(e.marcados.size(), false, true));
    // The schedule takes its day from the session passed in and pads hour and minute to two
    // digits, so 9 and 5 read 09:05.
    e.usar_horario = true;
    e.hora = 9;
    e.minuto = 5;
    EXPECT_EQ(texto_do_botao_analisar(e, pregao, false), "Analisar em 11/12 09:05 (50)");
    // A run in progress replaces the whole text, including schedule and count.
    EXPECT_EQ(texto_do_botao_analisar(e, pregao, true), "Analisando…");

    const std::map<std::string, SituacaoItem> m{{"A", NaFila{}}, {"B", Analisando{}}, {"C", NaFila{}},
                                                {"D", Mensagem{"cancelado"}}};
    // Only A and C are waiting; the one being analysed and the one that ended with a message are
    // left out.
    EXPECT_EQ(quantos_na_fila(m), 2u);
}

}  // namespace
}  // namespace qor::app::telas::analise
