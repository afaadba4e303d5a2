/*
 * Tests how the worker turns the option levels of one session and the intraday bars of a later day
 * into a list of signals, and how it later closes those operations at prices from B3's day files.
 * The first tests call the steps directly with hand-made assets and bars. The fixture then sends
 * whole requests to loopback servers. There, progress and answers land in the collector, while a
 * refusal comes back as the text returned by the call. The close tests give each scenario its own
 * cache folder, so a file fetched in one cannot answer another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "b3/downloads.hpp"
#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"
#include "grafico_yahoo_falso.hpp"
#include "pasta_temporaria.hpp"
#include "sessao_sintetica.hpp"
#include "worker/atender_b3.hpp"
#include "worker/lista_do_dia.hpp"
#include "worker/lista_e_fechamentos.hpp"
#include "worker_suporte.hpp"
#include "zip_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using simulador::Criterio;
using simulador::Operacao;
using teste::resumo;

constexpr year_month_day kNiveis = 2024y / March / 15;  // Friday: the levels' session
constexpr year_month_day kSinal = 2024y / March / 18;   // Monday: the list's day
constexpr year_month_day kVencimento = 2024y / April / 19;

// Local date and time from a day and a time of day; hours such as `17h` convert to minutes without
// loss.
DataHora as(year_month_day d, minutes m) { return local_days{d} + m; }

// Twelve earlier days of one bar each, alternating 40.0 and 40.4 (a mean move near 1 %), then the
// signal day's bars.
data::JanelaYahoo janela(std::vector<data::BarraJanela> do_sinal) {
    data::JanelaYahoo j;
    sys_days d = sys_days{kNiveis};
    // Walks back from Friday 15/03. A weekend day undoes the increment of `i` but still moves `d`,
    // so the loop ends with twelve weekdays, the oldest being 29/02, and the alternation is not
    // broken by the gap.
    for (int i = 0; i < 12; ++i, d -= days{1}) {
        if (weekday{d} == Saturday || weekday{d} == Sunday) {
            --i;
            continue;
        }
        const double f = i % 2 == 0 ? 40.0 : 40.4;
        // Minute 1075 is 17:55. Opening and closing prices are equal, so the movement is entirely
        // between days.
        j[year_month_day{d}] = {{f, f, 1075}};
    }
    // Written last; an empty vector leaves the signal day present but with no bars, which one of
    // the refusals below uses.
    j[kSinal] = std::move(do_sinal);
    return j;
}

// Premium 1.0 and 100 trades are fixed, so legs differ only in symbol, side and strike.
simulador::Perna perna(std::string s, bool call, double k) { return {std::move(s), call, k, kVencimento, 1.0, 100}; }

// An asset whose positive regime puts the call wall at 41: a price near 41 fires C1.
AtivoDaLista ativo(std::string ticker) {
    AtivoDaLista a;
    a.ticker = std::move(ticker);
    a.niveis = {std::nullopt, 41.0, 30.0, 1e6};
    // Puts on both sides of the wall as well as on it, so the choice of P41 for a signal at 41 is
    // a real one.
    a.candidatas = {perna("P40", false, 40), perna("P41", false, 41), perna("P42", false, 42)};
    return a;
}

TEST(ListaDoDia, BarraDoPrecoEAteAsDezesseisEVinteECinco) {
    struct Caso {
        const char* nome;
        std::vector<data::BarraJanela> barras;
        bool com_sinal;
        std::uint32_t hora_sinal;
    };
    // Minutes count from midnight: 985 is 16 × 60 + 25, that is 16:25. In the first row the bar of
    // 990 closes at 45 but is ignored, and the price is the 41 of minute 985. In the second, 986
    // is one minute too late, so the bar of 10:00 decides with 40.5 and fires nothing.
    const std::vector<Caso> casos = {
        {"barra das 16:25 conta", {{40.0, 40.5, 600}, {40.5, 41.0, 985}, {41.0, 45.0, 990}}, true, 985},
        {"barra das 16:26 não", {{40.0, 40.5, 600}, {40.5, 45.0, 986}}, false, 600},
        {"sem barra até 16:25", {{40.0, 41.0, 986}}, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ResultadoDaLista r =
            classificar_lista({ativo("PETR4")}, {janela(c.barras)}, kSinal, kNiveis, as(kSinal, 17h));
        EXPECT_EQ(r.operacoes.size(), c.com_sinal ? 1u : 0u);
        EXPECT_EQ(r.hora_sinal, c.hora_sinal);
        // A signal time of zero stands for no bar in time; such an asset is still analysed, and
        // also counted as lacking candles.
        EXPECT_EQ(r.sem_candles, c.hora_sinal == 0 ? 1u : 0u);
        EXPECT_EQ(r.analisados, 1u);
    }
    const auto r = classificar_lista({ativo("PETR4")}, {janela({{40.0, 40.5, 600}, {40.5, 41.0, 985}})}, kSinal,
                                     kNiveis, as(kSinal, 17h));
    ASSERT_EQ(r.operacoes.size(), 1u);
    const Operacao& o = r.operacoes[0];
    EXPECT_EQ(o.data, kSinal);
    EXPECT_EQ(o.criterio, Criterio::C1);
    EXPECT_EQ(o.preco_sinal, 41.0);
    EXPECT_EQ(o.nivel, 41.0);
    ASSERT_EQ(o.pernas.size(), 1u);
    // The leg is the put whose strike equals the level of 41, not a neighbour at 40 or 42.
    EXPECT_EQ(o.pernas[0].simbolo, "P41");
    EXPECT_TRUE(o.aberta());
    // The two numbers before the request time are the assets analysed and those without candles: 1
    // and 0.
    EXPECT_EQ(r.info(), (simulador::InfoLista{kSinal, kNiveis, 985, false, 1, 0, as(kSinal, 17h)}));
}

TEST(ListaDoDia, SemJanelaOuHistoricoCurtoContaSemCandles) {
    data::JanelaYahoo curta;
    // The bar of the signal day is a good one that would reach the wall; only the earlier days are
    // missing.
    curta[kSinal] = {{40.0, 41.0, 985}};
    // Assets and windows are paired by position: AAAA3 has no window, BBBB4 the short one and
    // CCCC3 a full one.
    const auto r = classificar_lista({ativo("AAAA3"), ativo("BBBB4"), ativo("CCCC3")},
                                     {std::nullopt, curta, janela({{40.0, 41.0, 985}})}, kSinal, kNiveis,
                                     as(kSinal, 17h));
    EXPECT_EQ(r.analisados, 3u);
    // Being left out does not stop the others: two assets are counted and the third still gives
    // its signal.
    EXPECT_EQ(r.sem_candles, 2u);
    ASSERT_EQ(r.operacoes.size(), 1u);
    EXPECT_EQ(r.operacoes[0].ticker, "CCCC3");
}

TEST(ListaDoDia, Parcial) {
    struct Caso {
        const char* nome;
        std::uint32_t minuto_da_barra;
        DataHora pedido;
        bool parcial;
    };
    // A list is final only when it has the bar of 16:25 and was asked for at 16:30 of the signal
    // day or later. The third row, at 9:00 of the next day, shows that the date counts and not
    // just the time. In the last one the bar is of minute 980, 16:20, so the list stays partial
    // even at 18:00.
    const std::vector<Caso> casos = {
        {"16:25 pedida às 16:30 do dia", 985, as(kSinal, 16h + 30min), false},
        {"16:25 pedida às 16:29 do dia", 985, as(kSinal, 16h + 29min), true},
        {"16:25 pedida no dia seguinte cedo", 985, as(2024y / March / 19, 9h), false},
        {"última barra antes de 16:25", 980, as(kSinal, 18h), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = classificar_lista({ativo("PETR4")}, {janela({{40.0, 41.0, c.minuto_da_barra}})}, kSinal,
                                         kNiveis, c.pedido);
        EXPECT_EQ(r.parcial, c.parcial);
    }
}

TEST(ListaDoDia, OrdemPorRegraEDepoisPorBytesDoTicker) {
    std::vector<Operacao> ops(6);
    // Two entries share both rule and ticker, to show what happens to equal keys.
    const std::pair<Criterio, const char*> chaves[] = {{Criterio::C4, "AAAA3"}, {Criterio::C1, "abcd3"},
                                                        {Criterio::C1, "ABCD3"}, {Criterio::C1, "ABC"},
                                                        {Criterio::C2, "ZZZZ3"}, {Criterio::C1, "ABCD3"}};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        ops[i].criterio = chaves[i].first;
        ops[i].ticker = chaves[i].second;
        // The signal price holds the original position, so the result shows where each entry came
        // from.
        ops[i].preco_sinal = static_cast<double>(i);
    }
    ordenar_operacoes(ops);
    std::vector<std::pair<std::string, double>> r;
    for (const Operacao& o : ops) r.emplace_back(o.ticker, o.preco_sinal);
    // The rule comes first, then the bytes of the ticker: ABC goes before ABCD3 as its prefix, and
    // abcd3 after both because lower-case letters have higher codes. The equal pair keeps its
    // original order, 2 before 5.
    EXPECT_EQ(r, (std::vector<std::pair<std::string, double>>{
                     {"ABC", 3}, {"ABCD3", 2}, {"ABCD3", 5}, {"abcd3", 1}, {"ZZZZ3", 4}, {"AAAA3", 0}}));
}

TEST(ListaDoDia, DiaDoSinalEOUltimoComBarrasDepoisDosNiveis) {
    data::JanelaYahoo a;
    a[2024y / March / 14] = {{1, 1, 600}};
    a[2024y / March / 18] = {{1, 1, 600}};
    data::JanelaYahoo b;
    b[2024y / March / 19] = {{1, 1, 600}};
    // A day that is present but has no bars must not count, even though it is the latest key.
    b[2024y / March / 20] = {};
    // The day is searched across all windows and the missing one is skipped: the first ends on the
    // 18th and the second has bars on the 19th.
    EXPECT_EQ(dia_do_sinal({a, std::nullopt, b}, kNiveis, 2024y / March / 20), 2024y / March / 19);
    EXPECT_EQ(dia_do_sinal({a}, kNiveis, 2024y / March / 18), kSinal);
    // The last bars are of the levels' own day, and a signal needs a later one.
    EXPECT_EQ(dia_do_sinal({a}, 2024y / March / 18, 2024y / March / 20), std::nullopt);
}

TEST(ListaDoDia, FiltroDeLiquidezENiveis) {
    // Each asset fails or passes for one reason. The fifth value is the number of strikes, each
    // giving a call and a put, so 20 means 40 series and 14 means 28.
    std::vector<teste::AtivoSintetico> ativos(4);
    ativos[0] = {"PETR", "PETR4", 40.0, 100'000'000.0, 20, 2000.0, 50};  // exactly R$ 100 million passes
    ativos[1] = {"VALE", "VALE3", 60.0, 99'999'999.0, 20, 2000.0, 50};
    ativos[2] = {"ITUB", "ITUB4", 30.0, 2e8, 14, 2000.0, 50};  // 28 series: too few for the levels
    ativos[3] = {"BBAS", "BBAS3", 25.0, 3e8, 20, 100.0, 50};   // open interest too low for any leg
    const auto pregao = teste::sessao_sintetica(kNiveis, ativos, {kVencimento});
    const auto r = niveis_da_lista(pregao);
    std::vector<std::string> tickers;
    for (const AtivoDaLista& a : r) tickers.push_back(a.ticker);
    // The result comes in ticker order, not in the order of the session, so BBAS3 is first below.
    EXPECT_EQ(tickers, (std::vector<std::string>{"BBAS3", "PETR4"}));
    // The lack of usable legs does not remove the asset: it stays in the list with its levels and
    // no candidates.
    EXPECT_TRUE(r[0].candidatas.empty());
    const AtivoDaLista& petr = r[1];
    // All 20 strikes on both sides qualify as legs.
    EXPECT_EQ(petr.candidatas.size(), 40u);
    EXPECT_TRUE(std::isfinite(petr.niveis.qor_total));
    ASSERT_FALSE(petr.candidatas.empty());
    EXPECT_EQ(petr.candidatas[0].negocios, 50u);
    EXPECT_GT(petr.candidatas[0].preco_ref, 0.0);
}

TEST(ListaDoDia, PernaCandidataPedePremio) {
    core::SerieOpcao s;
    s.simbolo = "PETRA400";
    s.strike = 40.0;
    s.vencimento = kVencimento;
    s.preco = 1.25;
    // A fresh series is a call, since `put` was not set, and the premium becomes the reference
    // price of the leg.
    EXPECT_EQ(perna_candidata(s, 7), (simulador::Perna{"PETRA400", true, 40.0, kVencimento, 1.25, 7}));
    s.put = true;
    EXPECT_FALSE(perna_candidata(s, 7)->call);
    // A premium of zero is treated like a missing one: neither can give a leg.
    s.preco = 0.0;
    EXPECT_FALSE(perna_candidata(s, 7));
    s.preco.reset();
    EXPECT_FALSE(perna_candidata(s, 7));
}

// ---- the two requests against loopback B3 and Yahoo ----

class PedidosDaLista : public ::testing::Test {
protected:
    teste::B3Falsa b3;
    teste::ServidorFalso yahoo;
    teste::PastaTemporaria pasta;
    teste::Coletor coletor;
    // Null until a test loads a session. The list requests need it; the tests of closes leave it
    // null and take their prices from the day files.
    std::shared_ptr<const data::Pregao> pregao;
    ServicosWorker servicos;

    // Sends B3 and Yahoo traffic to the loopback servers. The pause hook does nothing, so a test
    // never waits between attempts.
    void SetUp() override {
        servicos.b3 = b3.servicos();
        servicos.yahoo.base = yahoo.endereco();
        servicos.yahoo.pausar = [](milliseconds) {};
    }
    // Returns nothing when the request was served, with its messages in `coletor`, and the text of
    // the failure otherwise.
    std::optional<std::string> atender(Pedido p) { return atender_b3(std::move(p), pregao, coletor.saida, servicos); }

    // Serves a window as Yahoo's chart reply for the ticker, one point per bar, with the minute of
    // the market day turned into Unix time. A day without bars leaves no trace in the reply.
    void servir_janela(const std::string& ticker, const data::JanelaYahoo& j) {
        std::vector<teste::PontoGrafico> pontos;
        for (const auto& [dia, barras] : j) {
            for (const data::BarraJanela& b : barras) {
                teste::PontoGrafico p;
                p.t = teste::unix_mercado(dia, minutes{b.minuto});
                p.a = fmt::format("{}", b.abertura);
                p.f = fmt::format("{}", b.fechamento);
                pontos.push_back(p);
            }
        }
        yahoo.responder("GET", "/v8/finance/chart/" + ticker + ".SA", {200, {}, teste::resposta_grafico(pontos), {}});
    }
    // An open C2 signal on PETR4 of `dia`, one call leg.
    static Operacao operacao_de(year_month_day dia) {
        Operacao a;
        a.data = dia;
        a.ticker = "PETR4";
        a.criterio = Criterio::C2;
        a.preco_sinal = 40.0;
        a.pernas = {{"PETRA400", true, 40.0, kVencimento, 0.9, 100}};
        return a;
    }
    // Publishes the day file with each line stamped with `dia`, so the same lines can be used for
    // several days. Publishing a day again replaces what the server answers for it.
    void publicar(year_month_day dia, std::vector<teste::LinhaCotahist> linhas) {
        std::vector<std::string> textos;
        for (auto& l : linhas) textos.push_back(l.data(dia));
        b3.publicar_cotahist(dia, teste::montar_zip({{"COTAHIST.TXT", teste::arquivo_cotahist(textos)}}));
    }
};

TEST_F(PedidosDaLista, ListaDoDiaDaSessaoAteAResposta) {
    std::vector<teste::AtivoSintetico> ativos(2);
    ativos[0] = {"BBAS", "BBAS3", 25.0, 3e8, 20, 2000.0, 50};
    ativos[1] = {"PETR", "PETR4", 40.0, 5e8, 20, 2000.0, 50, 20000.0};
    pregao = std::make_shared<const data::Pregao>(teste::sessao_sintetica(kNiveis, ativos, {kVencimento}));
    // The same function that the request uses gives the wall, so the bars can be placed exactly on
    // it instead of on a number copied by hand.
    const auto niveis = niveis_da_lista(*pregao);
    ASSERT_EQ(niveis.size(), 2u);
    // Heavy puts below the spot and calls above it: a positive regime with the walls apart. PETR4 ends the
    // day on its call wall: C1.
    const simulador::Niveis& n = niveis[1].niveis;
    ASSERT_GT(n.qor_total, 0.0);
    ASSERT_TRUE(n.parede_call && n.parede_put);
    // With the walls apart, a price on the call wall is not on the put wall too, and the rule that
    // fires is not ambiguous.
    ASSERT_NE(*n.parede_call, *n.parede_put);
    const std::optional<double> nivel = n.parede_call;
    // The bar of 16:30 closes at 99, far from the wall. The signal price checked below proves that
    // it was left out.
    servir_janela("PETR4", janela({{*nivel, *nivel, 600}, {*nivel, *nivel, 985}, {*nivel, 99.0, 990}}));
    // One asset without candles does not fail the list; it appears as the 1 after the 2 analysed
    // in the information below.
    yahoo.responder("GET", "/v8/finance/chart/BBAS3.SA", {500, {}, "", {}});

    EXPECT_EQ(atender(MontarListaDoDia{as(kSinal, 16h + 31min)}), std::nullopt);
    const auto rs = coletor.drenar();
    EXPECT_EQ(resumo(rs), (std::vector<std::string>{"P:Calculando os níveis do mercado...", "P:Baixando candles... 1/2",
                                                    "P:Baixando candles... 2/2", "R10"}));
    const ResultadoDaLista& r = std::get<ListaDoDia>(rs.back()).resultado;
    EXPECT_EQ(r.info(), (simulador::InfoLista{kSinal, kNiveis, 985, false, 2, 1, as(kSinal, 16h + 31min)}));
    ASSERT_EQ(r.operacoes.size(), 1u);
    EXPECT_EQ(r.operacoes[0].ticker, "PETR4");
    EXPECT_EQ(r.operacoes[0].criterio, Criterio::C1);
    EXPECT_EQ(r.operacoes[0].nivel, *nivel);
    EXPECT_EQ(r.operacoes[0].preco_sinal, *nivel);
    ASSERT_EQ(r.operacoes[0].pernas.size(), 1u);
    // C1 at the call wall takes a put, here from the session's own series rather than from
    // hand-made legs.
    EXPECT_FALSE(r.operacoes[0].pernas[0].call);
}

TEST_F(PedidosDaLista, ListaRecusadaComSeusTextos) {
    std::vector<teste::AtivoSintetico> ativos(1);
    ativos[0] = {"PETR", "PETR4", 40.0, 5e8, 20, 2000.0, 50};
    pregao = std::make_shared<const data::Pregao>(teste::sessao_sintetica(kNiveis, ativos, {kVencimento}));
    // Asked on the day of the levels themselves, so there is no later day to look for signals in.
    EXPECT_EQ(atender(MontarListaDoDia{as(kNiveis, 17h)}),
              "Os níveis são do pregão de 15/03/2024, que não é anterior a hoje.");
    // Here the failing asset is the only one, so nothing is left to list and the request fails; in
    // the previous test the other asset kept it alive.
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA", {500, {}, "", {}});
    const auto falhou = atender(MontarListaDoDia{as(kSinal, 17h)});
    ASSERT_TRUE(falhou);
    EXPECT_TRUE(falhou->starts_with("Os candles não chegaram: ")) << *falhou;
    // The reply is valid and has twelve days of history, but they end on the levels' own Friday.
    servir_janela("PETR4", janela({}));
    EXPECT_EQ(atender(MontarListaDoDia{as(kSinal, 17h)}), "Ainda não há candles depois do pregão de 15/03/2024.");

    // From here on each refusal comes from the session alone; one million is well under the
    // minimum of 100 million.
    ativos[0].volume = 1e6;
    pregao = std::make_shared<const data::Pregao>(teste::sessao_sintetica(kNiveis, ativos, {kVencimento}));
    EXPECT_EQ(atender(MontarListaDoDia{as(kSinal, 17h)}),
              "Nenhum ativo passou no filtro de liquidez: nenhum negociou R$ 100 milhões ou mais no pregão de "
              "15/03/2024.");
    // Traded enough, but too few series for a map whose levels count.
    ativos[0].volume = 5e8;
    // Five strikes on two sides, below the 30 series that the message mentions.
    ativos[0].strikes = 5;  // ten series
    pregao = std::make_shared<const data::Pregao>(teste::sessao_sintetica(kNiveis, ativos, {kVencimento}));
    EXPECT_EQ(atender(MontarListaDoDia{as(kSinal, 17h)}),
              "Nenhum ativo passou no filtro de liquidez: dos que negociaram R$ 100 milhões ou mais no pregão de "
              "15/03/2024, nenhum teve 30 séries de opção no mapa do vencimento de maior contrato em aberto.");
}

// Four operations in one request, one for each outcome: closed at real prices, ended for an
// unpublished signal day, left waiting, and left untouched.
TEST_F(PedidosDaLista, FechamentosFechamAsAbertasDoSinalAoProximoPregao) {
    const year_month_day sexta = kNiveis;
    const year_month_day segunda = kSinal;
    publicar(sexta, {teste::LinhaCotahist::opcao("PETRA400", false, 40.0, 0.84, kVencimento),
                     teste::LinhaCotahist::acao("PETR4", 40.0)});
    publicar(segunda, {teste::LinhaCotahist::opcao("PETRA400", false, 40.0, 1.02, kVencimento),
                       teste::LinhaCotahist::acao("PETR4", 40.8)});
    const Operacao a = operacao_de(sexta);
    Operacao sem_pregao = a;  // a signal on a day B3 never published, long ago
    // No file is published for this date, and it is old enough for the absence to be final.
    sem_pregao.data = 2024y / March / 1;
    Operacao de_hoje = a;  // a signal of today waits
    // The same date as the one passed to the request as today.
    de_hoje.data = 2024y / March / 20;
    Operacao ja_fechada = a;
    ja_fechada.ticker = "VALE3";
    // Carries a reason of its own, so a rewritten state would show.
    ja_fechada.estado = simulador::SemNegocio{"x"};

    EXPECT_EQ(atender(ConferirFechamentos{{a, sem_pregao, de_hoje, ja_fechada}, pasta / "cache", 2024y / March / 20}),
              std::nullopt);
    const auto rs = coletor.drenar();
    EXPECT_EQ(resumo(rs), (std::vector<std::string>{"P:Conferindo os fechamentos na B3...", "R17"}));
    const auto& ops = std::get<FechamentosConferidos>(rs.back()).operacoes;
    ASSERT_EQ(ops.size(), 4u);
    // The entry is 0.84, the premium in the file of the signal day, not the 0.9 stored in the leg.
    // The exit is 1.02 on Monday, and the asset moved from 40.0 to 40.8, a return of 2%.
    const simulador::Estado fechada = simulador::Fechada{0.84, false, 1.02, segunda, 40.8 / 40.0 - 1.0};
    EXPECT_EQ(ops[0].estado, fechada);
    EXPECT_EQ(ops[1].estado, simulador::Estado{simulador::SemNegocio{"a B3 não publicou o pregão de 01/03"}});
    EXPECT_TRUE(ops[2].aberta());
    EXPECT_EQ(ops[3].estado, ja_fechada.estado);
    // Each day is fetched once, whatever the number of operations that need it.
    EXPECT_EQ(b3.servidor.contar("GET", teste::B3Falsa::caminho_cotahist(sexta)), 1u);
}

TEST_F(PedidosDaLista, SaidaAindaNaoPublicadaFicaAbertaEFalhaDeLeituraAbandona) {
    // Only the signal day exists. Its next weekday, the 18th, has no file when the request is made
    // on the 19th, so the absence may just be a delay and the operation stays open.
    publicar(kNiveis, {teste::LinhaCotahist::acao("PETR4", 40.0)});
    Operacao a;
    a.data = kNiveis;
    a.ticker = "PETR4";
    a.pernas = {{"PETRA400", true, 40.0, kVencimento, 0.9, 100}};
    EXPECT_EQ(atender(ConferirFechamentos{{a}, pasta / "cache", 2024y / March / 19}), std::nullopt);
    const auto rs = coletor.drenar();
    EXPECT_TRUE(std::get<FechamentosConferidos>(rs.back()).operacoes[0].aberta());

    // Status 500 says nothing about whether the day exists, unlike the missing file of the same
    // date in the previous test, which ended the operation.
    b3.servidor.responder("GET", teste::B3Falsa::caminho_cotahist(2024y / March / 1), {500, {}, "", {}});
    a.data = 2024y / March / 1;
    // A different cache folder, so this request starts with nothing from the one above.
    const auto erro = atender(ConferirFechamentos{{a}, pasta / "outro", 2024y / March / 19});
    ASSERT_TRUE(erro);
    EXPECT_TRUE(erro->starts_with("Não consegui os fechamentos de 01/03/2024: ")) << *erro;
    // Progress was reported but no answer followed, so the window never receives a half-checked
    // list.
    EXPECT_EQ(resumo(coletor.drenar()), (std::vector<std::string>{"P:Conferindo os fechamentos na B3..."}));
}

// Only a clean "not found" proves a day unpublished. A page that is not the file (a proxy,
// a captive portal, a maintenance page, an empty body) is a fetch failure: nothing closes,
// and the next attempt asks again.
TEST_F(PedidosDaLista, RespostaQueNaoEOArquivoNaoFechaNada) {
    const year_month_day antigo = 2024y / March / 1;
    const year_month_day saida = 2024y / March / 4;
    const teste::RespostaFalsa paginas[] = {
        {200, {{"Content-Type", "text/html"}}, "<html><body>Acesso restrito pela rede</body></html>", {}},
        {200, {}, "", {}},
    };
    // Numbers the cache folders, one for each request, so a file kept by one step cannot hide the
    // bad reply of the next.
    int n = 0;
    for (const auto& pagina : paginas) {
        Operacao a;
        a.data = antigo;
        a.ticker = "PETR4";
        a.pernas = {{"PETRA400", true, 40.0, kVencimento, 0.9, 100}};
        // The signal day answered with the page: the operation is not closed as unpublished.
        b3.servidor.responder("GET", teste::B3Falsa::caminho_cotahist(antigo), pagina);
        auto erro = atender(ConferirFechamentos{{a}, pasta / std::to_string(n++), 2024y / March / 20});
        ASSERT_TRUE(erro) << pagina.corpo;
        EXPECT_TRUE(erro->starts_with("Não consegui os fechamentos de 01/03/2024: ")) << *erro;
        EXPECT_EQ(resumo(coletor.drenar()), (std::vector<std::string>{"P:Conferindo os fechamentos na B3..."}));

        // The signal published, the exit day answered with the page: not skipped as unpublished.
        publicar(antigo, {teste::LinhaCotahist::opcao("PETRA400", false, 40.0, 0.84, kVencimento),
                          teste::LinhaCotahist::acao("PETR4", 40.0)});
        // Monday 04/03 is the first weekday after the signal. If its page were taken for an
        // unpublished day, the search for the exit would move on to a later date.
        b3.servidor.responder("GET", teste::B3Falsa::caminho_cotahist(saida), pagina);
        erro = atender(ConferirFechamentos{{a}, pasta / std::to_string(n++), 2024y / March / 20});
        ASSERT_TRUE(erro) << pagina.corpo;
        EXPECT_TRUE(erro->starts_with("Não consegui os fechamentos de 04/03/2024: ")) << *erro;
        EXPECT_EQ(resumo(coletor.drenar()), (std::vector<std::string>{"P:Conferindo os fechamentos na B3..."}));
        // Takes the signal day down again after `publicar` put a good file there.
        b3.servidor.responder("GET", teste::B3Falsa::caminho_cotahist(antigo), {404, {}, "", {}});
    }
}

// A day file that holds no quote (an error message zipped, the file cut to its header and trailer)
// is not a session where nothing traded: the exit day's closes fail, no operation ends on it, and
// nothing of it is kept in the cache.
TEST_F(PedidosDaLista, ArquivoDoDiaSemCotacaoNaoFechaNada) {
    const year_month_day sinal = 2024y / March / 15;
    const year_month_day saida = 2024y / March / 18;
    // Both are valid zips, so unpacking succeeds and the content has to be judged: one holds no
    // quotation file at all, the other a well-formed file with no quotes.
    const std::string zips[] = {
        teste::montar_zip({{"erro.json", R"({"erro":"arquivo indisponível"})"}}),
        teste::montar_zip({{"COTAHIST_D18032024.TXT", teste::arquivo_cotahist({})}}),
    };
    int n = 0;
    for (const auto& zip : zips) {
        publicar(sinal, {teste::LinhaCotahist::opcao("PETRA400", false, 40.0, 0.84, kVencimento),
                         teste::LinhaCotahist::acao("PETR4", 40.0)});
        b3.publicar_cotahist(saida, zip);
        Operacao a;
        a.data = sinal;
        a.ticker = "PETR4";
        a.pernas = {{"PETRA400", true, 40.0, kVencimento, 0.9, 100}};
        // Kept in a variable because the same folder is inspected after the request.
        const auto cache = pasta / std::to_string(n++);
        const auto erro = atender(ConferirFechamentos{{a}, cache, 2024y / March / 20});
        ASSERT_TRUE(erro) << "the operation was closed on an empty day";
        EXPECT_TRUE(erro->starts_with("Não consegui os fechamentos de 18/03/2024: ")) << *erro;
        EXPECT_EQ(resumo(coletor.drenar()), (std::vector<std::string>{"P:Conferindo os fechamentos na B3..."}));
        // A stored copy would answer the next attempt, and the day could never be read correctly
        // from that folder.
        EXPECT_FALSE(std::filesystem::exists(cache / data::nome_no_cache(saida, data::kCotahistZip)));
    }
}

// A day file that is not that whole day (cut, lines missing, the previous session's file served for this
// day, a line cut inside) closes no operation: the user reads what is wrong with the day's file, nothing
// of it is kept, and once B3 serves the whole day the operation closes at that day's prices.
TEST_F(PedidosDaLista, ArquivoQueNaoEODiaInteiroNaoFechaNada) {
    const year_month_day sinal = 2024y / March / 15;
    const year_month_day saida = 2024y / March / 18;
    // The operation needs only the PETRA400 and PETR4 lines; VALE3 is a quote it does not use.
    const std::vector<teste::LinhaCotahist> do_dia = {teste::LinhaCotahist::opcao("PETRA400", false, 40.0, 1.02, kVencimento),
                                                      teste::LinhaCotahist::acao("PETR4", 40.8),
                                                      teste::LinhaCotahist::acao("VALE3", 60.0)};
    int n = 0;
    // Each case brings a damaged text for the exit day, made from the same lines, and the exact
    // defect that the user must read.
    for (const auto& c : teste::dias_que_nao_sao_inteiros(saida, sinal, do_dia)) {
        SCOPED_TRACE(c.nome);
        publicar(sinal, {teste::LinhaCotahist::opcao("PETRA400", false, 40.0, 0.84, kVencimento),
                         teste::LinhaCotahist::acao("PETR4", 40.0)});
        b3.publicar_cotahist(saida, teste::montar_zip({{"COTAHIST_D18032024.TXT", c.texto}}));
        const Operacao a = operacao_de(sinal);
        const auto cache = pasta / std::to_string(n++);
        // Both attempts use the same folder, so the second would behave differently if the first
        // had stored anything.
        for (int vez = 0; vez < 2; ++vez) {  // "Conferir" again: nothing kept, asked again
            const auto erro = atender(ConferirFechamentos{{a}, cache, 2024y / March / 20});
            ASSERT_TRUE(erro) << "the operation was closed on a day file that is not the whole day";
            EXPECT_EQ(*erro, "Não consegui os fechamentos de 18/03/2024: COTAHIST: formato inesperado — " + c.defeito);
            EXPECT_EQ(resumo(coletor.drenar()), (std::vector<std::string>{"P:Conferindo os fechamentos na B3..."}));
            EXPECT_FALSE(std::filesystem::exists(cache / data::nome_no_cache(saida, data::kCotahistZip)));
        }
        // The server now has the whole day, and the request goes to the same cache folder that saw
        // the damaged file twice. Closing here shows that the failures left nothing behind.
        publicar(saida, do_dia);
        EXPECT_EQ(atender(ConferirFechamentos{{a}, cache, 2024y / March / 20}), std::nullopt);
        const auto rs = coletor.drenar();
        const auto& ops = std::get<FechamentosConferidos>(rs.back()).operacoes;
        ASSERT_EQ(ops.size(), 1u);
        // Entry 0.84 and exit 1.02 come from the two day files, with the asset's return of 2% from
        // 40.0 to 40.8.
        EXPECT_EQ(ops[0].estado, (simulador::Estado{simulador::Fechada{0.84, false, 1.02, saida, 40.8 / 40.0 - 1.0}}));
    }
}

}  // namespace
}  // namespace qor::app
