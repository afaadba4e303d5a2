/*
 * Checks the Portuguese market text built by montar_texto_mercado_b3, the realized volatility, and
 * the two functions that pick strikes and work out IV and delta for one expiry. The text tests all
 * start from mercado(), which returns a fresh MercadoAnaliseB3 at each call, so a test can change
 * or empty fields without touching the others. One test compares the whole text for an open
 * session, and the rest look for fragments that must appear or vanish as the instant or the data
 * change. The numeric tests build their own bars and series and work out the expected figures
 * beside the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "openai_b3/texto_mercado.hpp"
#include "openai_b3/volatilidade_realizada.hpp"
#include "precificacao.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::core::SerieOpcao;

namespace {

constexpr year_month_day segunda{2026y, December, 14d};
constexpr year_month_day sexta{2026y, December, 11d};
constexpr year_month_day sabado{2026y, December, 12d};

// Nanosecond resolution is needed by the closing-time cases, which place an instant at 18h + 1ns;
// a coarser type could not tell it from 18h.
local_time<nanoseconds> as(year_month_day d, nanoseconds h) { return local_days{d} + h; }

// The whole bar derives from its close: c = 36 gives open 35.50, high 37 and low 35. The range
// line of the summary therefore runs from the lowest close minus 1 to the highest close plus 1.
BarraDiaria barra(year_month_day d, double c) { return {c - 0.5, c + 1, c - 1, c, d}; }

Candle candle(year_month_day d, minutes h, double a, double mx, double mn, double f) {
    Candle c;
    c.abertura = a;
    c.maxima = mx;
    c.minima = mn;
    c.fechamento = f;
    c.hora = local_seconds{local_days{d} + h};
    return c;
}

// A small fixed session: PETR4 on Monday 14/12/2026 at 14:30, Friday's files.
MercadoAnaliseB3 mercado() {
    MercadoAnaliseB3 m;
    m.ticker = "PETR4";
    // A Monday with data_pregao on the Friday before: the instant and the session of the files
    // differ, so the expected text has to say which date each figure belongs to.
    m.instante = as(segunda, 14h + 30min);
    m.preco_agora = 38.5;
    m.preco_ao_vivo = true;
    m.data_pregao = sexta;
    m.fechamento = 38.0;
    m.volume_financeiro = 1234567890.0;
    m.taxa = 0.1;
    m.vencimento = year_month_day{2026y, December, 18d};
    // The put wall is left unset on purpose of the expected text, where its line shows a dash
    // while the flip and the call wall show numbers.
    m.virada = 37.25;
    m.parede_call = 40.0;
    m.qor_total = -2500000.0;
    m.series_usadas = 10;
    m.series_descartadas = 2;
    m.regime_negativo = true;
    m.qor_perto = {{38.0, 1500.0}, {39.0, -250000.0}};
    // Six bars are the fewest that give a 5-session change: 38.5 / 36 - 1 = 6.94%. The last bar
    // carries the date of instante, which is what brings in the line about today's bar still
    // forming.
    m.diario = {barra(year_month_day{2026y, December, 7d}, 36),  barra(year_month_day{2026y, December, 8d}, 37),
                barra(year_month_day{2026y, December, 9d}, 36.5), barra(year_month_day{2026y, December, 10d}, 37.5),
                barra(sexta, 38),                                  barra(segunda, 38.5)};
    m.data_intradiario = segunda;
    m.intradiario = {candle(segunda, 10h + 0min, 38.1, 38.4, 38.0, 38.3),
                     candle(segunda, 10h + 15min, 38.3, 38.6, 38.2, 38.5)};
    m.oi_vencimentos = {{m.vencimento, 0.75}, {year_month_day{2027y, January, 15d}, 0.25}};
    // Trades are matched to the chain by symbol: PETRX385 shows 12, PETRX380 has no entry and
    // shows 0, and OUTRA, which is not in the chain, adds no row.
    m.negocios = {{"PETRX385", 12}, {"OUTRA", 3}};
    LinhaCadeia call{"PETRX385", 38.5, 1000, 0.3, 0.5123, 1.2, 1.2, m.vencimento, false};
    // An IV of 0 stands for no IV. The row then shows a dash for IV and also for delta, although a
    // delta of 0.4 is set here.
    LinhaCadeia put{"PETRX380", 38.0, 500, 0.0, 0.4, 0.8, 0.8, m.vencimento, true};
    m.cadeia = {call, put};
    return m;
}

bool contem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

}  // namespace

TEST(TextoMercadoB3, TextoCompletoDeUmPregaoAberto) {
    // The comparison is exact, so any change to wording, spacing, section order or number format
    // has to be made here too. Some figures are derived: 38.5 / 38 - 1 gives +1,32%, the 14th to
    // the 18th gives 4 calendar days, and the 38.00 strike lies 38 / 38.5 - 1 = -1,30% from the
    // price now.
    const std::string esperado =
        "ATIVO PETR4 — ANÁLISE PARA AGORA: 14/12/2026 14:30 (horário de Brasília)\n"
        "Preço do ativo agora: 38,50 (Yahoo, atrasado alguns minutos)\n"
        "Fechamento no pregão de 11/12/2026: 38,00 (+1,32% desde então)\n"
        "Volume do ativo no pregão de 11/12: R$ 1,23 bi\n"
        "Taxa livre de risco: 10,00% ao ano (contínua)\n"
        "Vencimento detalhado: 18/12/2026 (4 dias de calendário a partir de hoje)\n"
        "HORIZONTE: este plano é SÓ para o que resta do pregão de hoje, 14/12/2026 (segunda-feira), que está em curso "
        "e fecha às 18h. TODO item leva \"quando\":\"hoje\". NÃO use \"quando\":\"proximo\" e não diga o que fazer no "
        "pregão seguinte — o plano dele é outra análise, pedida depois do fechamento. Nível que só vai valer amanhã "
        "não entra aqui, nem nos pontos, nem nos gatilhos, nem nos cenários.\n"
        "\n"
        "RESUMO DO MOVIMENTO (diário ajustado)\n"
        "variação em 5 pregões: 6,94%\n"
        "faixa do período: 35,00 a 39,50\n"
        "\n"
        "PREGÃO DIÁRIO, 6 pregões, preço ajustado (data | abertura | máxima | mínima | fechamento)\n"
        "A última linha é a de HOJE, EM FORMAÇÃO: o \"fechamento\" dela é o preço de agora.\n"
        "07/12/26 | 35,50 | 37,00 | 35,00 | 36,00\n"
        "08/12/26 | 36,50 | 38,00 | 36,00 | 37,00\n"
        "09/12/26 | 36,00 | 37,50 | 35,50 | 36,50\n"
        "10/12/26 | 37,00 | 38,50 | 36,50 | 37,50\n"
        "11/12/26 | 37,50 | 39,00 | 37,00 | 38,00\n"
        "14/12/26 | 38,00 | 39,50 | 37,50 | 38,50\n"
        "\n"
        "PREGÃO DE HOJE, 14/12/2026, ATÉ AGORA EM BARRAS DE 15 MINUTOS, preço como o Yahoo publica, sem ajuste (hora | "
        "abertura | máxima | mínima | fechamento)\n"
        "A última barra é a que já tinha saído nesse instante. O mercado à vista da B3 negocia das 10h às 17h55 "
        "(leilão de fechamento depois).\n"
        "10:00 | 38,10 | 38,40 | 38,00 | 38,30\n"
        "10:15 | 38,30 | 38,60 | 38,20 | 38,50\n"
        "\n"
        "QOR DO VENCIMENTO (dado de APOIO, não escolhe o lado)\n"
        "calculado com a posição em aberto do pregão de 11/12/2026 — a B3 só publica no dia seguinte — e o preço de "
        "agora\n"
        "total: R$ -2,50 mi\n"
        "regime: negativo (dealer amplifica o movimento)\n"
        "virada (flip): 37,25\n"
        "parede de call: 40,00\n"
        "parede de put: —\n"
        "séries na conta: 10 (descartadas: 2)\n"
        "QOR por strike em volta do spot (strike | QOR)\n"
        "38,00 | R$ 1,5 mil\n"
        "39,00 | R$ -250,0 mil\n"
        "\n"
        "POSIÇÃO EM ABERTO POR VENCIMENTO (só o detalhado pode receber perna)\n"
        "18/12/2026 | 75,00% do OI | detalhado abaixo\n"
        "15/01/2027 | 25,00% do OI\n"
        "\n"
        "CADEIA DO VENCIMENTO DETALHADO — o prêmio é o FECHAMENTO do pregão de 11/12/2026, não o livro e não o preço "
        "de agora\n"
        "A IV saiu desse par coerente (prêmio e fechamento do ativo naquele pregão); o delta foi refeito com o preço de "
        "agora e o prazo de hoje. A distância do strike é do preço de agora.\n"
        "(símbolo | tipo | strike | dist. do preço de agora | OI | negócios | prêmio no fechamento | IV | delta)\n"
        "PETRX385 | call | 38,50 | 0,00% | 1.000 | 12 | 1,20 | 30,00% | 0,512\n"
        "PETRX380 | put | 38,00 | -1,30% | 500 | 0 | 0,80 | — | —\n";
    EXPECT_EQ(montar_texto_mercado_b3(mercado()), esperado);
}

TEST(TextoMercadoB3, HorizonteENotaDoPreco) {
    // The session counts as open up to and including 18:00:00 and as closed one nanosecond later,
    // when the plan moves to the next trading day. Before the opening the plan is for the same
    // day, and on a Saturday it is for Monday. Every fragment listed for a case must be in its
    // text.
    const struct {
        const char* nome;
        local_time<nanoseconds> instante;
        bool ao_vivo;
        std::vector<std::string> trechos;
    } casos[] = {
        {"18:00:00 ainda está aberto", as(segunda, 18h), true,
         {"que está em curso e fecha às 18h. TODO item leva \"quando\":\"hoje\"."}},
        {"um segundo depois fechou", as(segunda, 18h + 1s), true,
         {"este plano é para o pregão de 15/12/2026 (terça-feira) inteiro",
          "\"proximo_pregao\". O pregão de hoje, 14/12, já fechou: o que ele fez é contexto para este plano, não "
          "plano.\n"}},
        {"um nanossegundo depois também", as(segunda, 18h + 1ns), true, {"O pregão de hoje, 14/12, já fechou"}},
        {"antes da abertura planeja hoje", as(segunda, 9h + 30min), false,
         {"este plano é para o pregão de 14/12/2026 (segunda-feira) inteiro",
          " O pregão de hoje ainda não abriu: é ele que você está planejando.\n",
          "Preço do ativo agora: 38,50 — ATENÇÃO: não houve negócio do ativo nesse dia até esse instante; este é o \n"
          "             fechamento do pregão anterior\n"}},
        {"sábado", as(sabado, 11h), false,
         {"este plano é para o pregão de 14/12/2026 (segunda-feira) inteiro",
          " ATENÇÃO: hoje é sábado, 12/12/2026, e a B3 não abriu — não escreva sobre o que o ativo fez ou deixou de "
          "fazer hoje: o último pregão foi o de 11/12/2026.\n",
          "Preço do ativo agora: 38,50 — este é o fechamento do último pregão; hoje a B3 não abriu\n",
          "ATENÇÃO: a tabela termina em 14/12/2026 e hoje é 12/12/2026. Não há barra de hoje no diário.\n",
          "\nPREGÃO DE 14/12/2026 EM BARRAS DE 15 MINUTOS", "ATENÇÃO: não são as barras do dia da análise",
          "(6 dias de calendário"}},
    };
    for (const auto& c : casos) {
        // Only the instant and the live-price flag change; the bars keep ending on Monday the
        // 14th. That is why the Saturday case expects the warnings that neither table belongs to
        // the day of the analysis.
        auto m = mercado();
        m.instante = c.instante;
        m.preco_ao_vivo = c.ao_vivo;
        const auto texto = montar_texto_mercado_b3(m);
        for (const auto& t : c.trechos) EXPECT_TRUE(contem(texto, t)) << c.nome << ": " << t << "\n" << texto;
    }
}

TEST(TextoMercadoB3, SecoesQueMudamComOsDados) {
    auto m = mercado();
    m.retrospectiva = true;
    // With a close of 0 there is nothing to divide by: the close still prints as 0,00, but the
    // change since then becomes a dash.
    m.fechamento = 0;
    // A price of 0 has the same effect on the chain, where the distance of each strike turns into
    // a dash while the strike itself is kept.
    m.preco_agora = 0;
    // An empty list removes its section along with the heading, so the QOR block ends at the
    // series count and the chain follows directly.
    m.qor_perto.clear();
    m.oi_vencimentos.clear();
    auto texto = montar_texto_mercado_b3(m);
    EXPECT_TRUE(contem(texto, "ATIVO PETR4 — ANÁLISE RETROSPECTIVA, PARA O INSTANTE: 14/12/2026 14:30"));
    EXPECT_TRUE(contem(texto, "(horário de Brasília)\nEste instante já passou. TODO dado deste pedido foi cortado"));
    EXPECT_TRUE(contem(texto, "Fechamento no pregão de 11/12/2026: 0,00 (— desde então)\n"));
    EXPECT_TRUE(contem(texto, "\nPREGÃO DE 14/12/2026, ATÉ AS 14:30 EM BARRAS DE 15 MINUTOS"));
    EXPECT_TRUE(contem(texto, "séries na conta: 10 (descartadas: 2)\n\nCADEIA DO VENCIMENTO"));
    EXPECT_FALSE(contem(texto, "QOR por strike"));
    EXPECT_FALSE(contem(texto, "POSIÇÃO EM ABERTO POR VENCIMENTO"));
    EXPECT_TRUE(contem(texto, "PETRX385 | call | 38,50 | — | 1.000"));

    m = mercado();
    // Chosen so the change comes out at a known negative value: 38.5 / 0.992 is about 38.81, and
    // 38.5 over that is 0.992, or -0,80%.
    m.fechamento = 38.5 / (1 - 0.008);
    m.intradiario.clear();
    texto = montar_texto_mercado_b3(m);
    EXPECT_TRUE(contem(texto, "(-0,80% desde então)"));
    EXPECT_TRUE(contem(texto, "\nPREGÃO EM BARRAS DE 15 MINUTOS: não disponível neste pedido.\n\nQOR DO VENCIMENTO"));
    // The intraday section needs both the bars and their date. The step before had the date
    // without bars, this one has bars without the date, and both must read as not available.
    m.intradiario = mercado().intradiario;
    m.data_intradiario.reset();
    EXPECT_TRUE(contem(montar_texto_mercado_b3(m), "BARRAS DE 15 MINUTOS: não disponível"));
    // Bars from another day are still shown, but the heading carries their own date and drops the
    // wording about today.
    m.data_intradiario = sexta;
    texto = montar_texto_mercado_b3(m);
    EXPECT_TRUE(contem(texto, "\nPREGÃO DE 11/12/2026 EM BARRAS DE 15 MINUTOS, preço como o Yahoo publica"));

    // Without daily bars the summary keeps its heading with no lines below it, and the table
    // announces 0 sessions; nothing may be computed from a first or last bar.
    m.diario.clear();
    texto = montar_texto_mercado_b3(m);
    EXPECT_TRUE(contem(texto, "RESUMO DO MOVIMENTO (diário ajustado)\n\nPREGÃO DIÁRIO, 0 pregões, preço ajustado "
                              "(data | abertura | máxima | mínima | fechamento)\n\nPREGÃO DE 11/12"));
}

TEST(TextoMercadoB3, JanelasDoResumoDoMovimento) {
    // Replaces the daily table with n bars on consecutive days, closes cycling through 30, 31 and
    // 32, so that only the number of bars decides which windows appear.
    auto com_barras = [](std::size_t n) {
        auto m = mercado();
        m.diario.clear();
        auto d = sys_days{year_month_day{2026y, January, 1d}};
        for (std::size_t i = 0; i < n; ++i) m.diario.push_back(barra(d + days{i}, 30.0 + (i % 3)));
        return montar_texto_mercado_b3(m);
    };
    // A change over N sessions compares two closes N apart and so needs N + 1 bars: 20 bars are
    // enough for 5 sessions but not for 21.
    auto t20 = com_barras(20);
    EXPECT_TRUE(contem(t20, "variação em 5 pregões"));
    EXPECT_FALSE(contem(t20, "variação em 21 pregões"));
    EXPECT_FALSE(contem(t20, "volatilidade realizada"));
    // 22 closes give exactly 21 returns, the smallest count that brings in both 21-session lines,
    // while the 63-session volatility stays out.
    auto t22 = com_barras(22);
    EXPECT_TRUE(contem(t22, "variação em 21 pregões"));
    EXPECT_TRUE(contem(t22, "volatilidade realizada de 21 pregões: "));
    EXPECT_FALSE(contem(t22, "volatilidade realizada de 63 pregões"));
    EXPECT_TRUE(contem(com_barras(253), "variação em 252 pregões"));
}

TEST(VolatilidadeRealizada, JanelaEFechamentosInvalidos) {
    std::vector<BarraDiaria> b;
    // Even positions close at 100 and odd ones at 101. The shared date does not matter here, since
    // the window is taken by position.
    for (int i = 0; i < 21; ++i) b.push_back(barra(sexta, 100.0 * (i % 2 ? 1.01 : 1.0)));
    EXPECT_FALSE(volatilidade_realizada(b, 21).has_value());  // 21 bars: one short
    b.push_back(barra(sexta, 101.0));  // closes 100, 101, … , 100, 101
    const auto v = volatilidade_realizada(b, 21);
    ASSERT_TRUE(v.has_value());
    // returns alternate ±ln(1.01): mean ~0, sample deviation ln(1.01)·√(21/20)
    const double r = std::log(1.01);
    const double media = r / 21.0;  // 11 ups and 10 downs
    // Sample variance, dividing by 21 - 1 = 20; the square root is then scaled by √252 to a yearly
    // figure. The code must use the same divisor, or the 1e-12 tolerance fails.
    const double var = (11 * (r - media) * (r - media) + 10 * (-r - media) * (-r - media)) / 20.0;
    EXPECT_NEAR(*v, std::sqrt(var) * std::sqrt(252.0), 1e-12);
    // A window of 1 holds a single return, for which the sample deviation would divide by zero, so
    // no value is returned.
    EXPECT_FALSE(volatilidade_realizada(b, 1).has_value());
    // Position 17 of 22 lies inside the window. A zero close has no usable logarithm, and the
    // whole result is withheld instead of skipping that bar.
    b[b.size() - 5].fechamento = 0;
    EXPECT_FALSE(volatilidade_realizada(b, 21).has_value());
    EXPECT_EQ(retornos_log_diarios({100, 110, 121}).size(), 2u);
}

TEST(CadeiaDoVencimento, StrikesPertoEIvDelta) {
    const year_month_day venc{2026y, December, 18d};
    // Defaults describe a series that passes the filters, so each call below spells out only what
    // sets it apart. The expiry is written out again because a default argument cannot use the
    // local venc.
    auto serie = [&](const char* s, double k, bool put, std::optional<double> preco, double oi = 100,
                     year_month_day v = year_month_day{2026y, December, 18d}) {
        SerieOpcao x;
        x.simbolo = s;
        x.strike = k;
        x.put = put;
        x.preco = preco;
        x.oi = oi;
        x.multiplicador = 1;
        x.vencimento = v;
        return x;
    };
    const double t = 7.0 / 365;
    // The premium is priced from a volatility of 0.35, with spot 100 and 7 days left, so the IV
    // found from it later has a known answer.
    const double premio = *qor::core::calcular_preco({100, 105, 0.1, 0, 0.35, t}, false);
    const std::vector<SerieOpcao> series = {
        serie("A115", 115, false, 0.2),
        serie("A11501", 115.01, false, 0.2),
        serie("A105", 105, false, premio),
        serie("A105P", 105, true, 0.01),  // below the put's intrinsic value
        serie("SEMOI", 100, false, 1.0, 0),
        serie("SEMPRECO", 100, false, std::nullopt),
        serie("OUTRO", 100, false, 1.0, 100, year_month_day{2027y, January, 15d}),
        serie("A85", 85, true, 0.05),
    };
    // The band is 15% either side of the spot, limits included: with spot 100, 115 and 85 stay and
    // 115.01 goes. Series without open interest, without a price or of another expiry are dropped.
    // Series order is kept, and 105 comes twice, once for the call and once for the put.
    EXPECT_EQ(strikes_perto_do_spot(series, venc, 100.0), (std::vector<double>{115, 105, 105, 85}));
    EXPECT_TRUE(strikes_perto_do_spot(series, venc, 0.0).empty());

    // Two moments meet in this call: the IV comes from spot 100 and 7 days, the moment of the
    // premium, and the delta from spot 102 and 4 days. The 1e-10 added to 105 checks that strikes
    // are matched with a tolerance, not by exact equality.
    const auto linhas = iv_e_delta_das_series(series, venc, {105.0 + 1e-10, 85.0}, 100.0, 0.1, t, 102.0, 4.0 / 365);
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0].simbolo, "A105");
    EXPECT_NEAR(linhas[0].iv, 0.35, 1e-8);
    // Pricing the delta with the old spot or the old term would miss this value, so the check
    // holds the two pairs of inputs apart.
    EXPECT_NEAR(linhas[0].delta, *qor::core::calcular_delta({102, 105, 0.1, 0, linhas[0].iv, 4.0 / 365}, false), 1e-12);
    EXPECT_EQ(linhas[0].bid, premio);
    EXPECT_EQ(linhas[0].ask, premio);
    EXPECT_EQ(linhas[1].simbolo, "A105P");
    // A premium of 0.01 on a 105 put with spot at 100 admits no volatility. The row is kept with
    // IV and delta at 0, the value the market text shows as a dash.
    EXPECT_EQ(linhas[1].iv, 0.0);
    EXPECT_EQ(linhas[1].delta, 0.0);
    EXPECT_TRUE(linhas[1].put);
    EXPECT_EQ(linhas[2].simbolo, "A85");
}
