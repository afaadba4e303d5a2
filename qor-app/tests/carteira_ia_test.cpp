/*
 * Covers the life of an AI analysis after it is made: recorded in a Carteira, saved to and read
 * from simulador-ia.json, then checked, priced and settled. Later steps find an analysis by ticker
 * and instant, and a trigger by that key plus its index, so a reply can still land after the list
 * has changed. The selection functions show the order of the work: a plan is checked once its
 * outcome is due, a fired trigger then needs entry prices, and an entry needs a settlement after
 * expiry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analise/carteira_ia.hpp"
#include "arquivo_atomico.hpp"
#include "pasta_temporaria.hpp"
#include "worker/listas.hpp"

namespace qor::app::ia {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr Data d5{2025y, March, 5d};  // Wednesday
constexpr Data d6{2025y, March, 6d};
constexpr Data venc{2025y, March, 21d};

// The offset counts from local midnight, so 14h + 5min is 14:05 on the wall clock of that day.
DataHora as(Data d, nanoseconds h) { return local_days{d} + h; }

// Builds one analysis with one price point and one two-leg trigger. The proximo flag goes to both,
// which makes the whole plan either a same-day or a next-session one.
data::AnaliseIa analise(std::string ticker, DataHora instante, bool proximo = false) {
    data::AnaliseIa a;
    a.ticker = std::move(ticker);
    a.instante = instante;
    a.modelo = "m";
    a.prompt_versao = "v";
    // The quotes, the accented letters and the line break make the file tests go through JSON
    // escaping.
    a.analise = "texto com \"aspas\" e acentuação\n";
    a.spot = 31;
    a.fechamento = 30.5;
    a.pregao = year_month_day{2025y, March, 4d};
    a.pontos = {{31.5, "resistência", "p", "e", proximo}};
    data::PernaSugerida compra;
    compra.simbolo = "PETRC315";
    compra.strike = 31.5;
    compra.bid = 0.8;
    compra.ask = 0.9;
    compra.iv = 0.31;
    compra.vencimento = venc;
    compra.quantidade = 1;
    // The sold leg starts as a copy, so it shares the expiry, the quantity and the implied
    // volatility; only what differs is set below.
    data::PernaSugerida venda = compra;
    venda.simbolo = "PETRC330";
    venda.strike = 33;
    venda.bid = 0.3;
    venda.ask = 0.35;
    venda.vendida = true;
    a.gatilhos = {{"trava", 32, true, "fechar acima", 30, "porque", {compra, venda}, proximo}};
    a.negocios = {{"PETRC315", 12}};
    return a;
}

// The return value tells whether that ticker already had an analysis in the same minute. 14:05:10
// and 14:05:50 share one, so four calls leave three records; another ticker or the next minute
// makes a new one.
TEST(CarteiraIa, RegistrarUmaVezPorAtivoEMinuto) {
    Carteira c;
    EXPECT_FALSE(c.registrar(analise("PETR4", as(d5, 14h + 5min + 10s))));
    EXPECT_TRUE(c.registrar(analise("PETR4", as(d5, 14h + 5min + 50s))));
    EXPECT_FALSE(c.registrar(analise("VALE3", as(d5, 14h + 5min + 10s))));
    EXPECT_FALSE(c.registrar(analise("PETR4", as(d5, 14h + 6min + 5s))));
    ASSERT_EQ(c.analises.size(), 3u);
    const auto& g = c.analises[0].gatilhos[0];
    ASSERT_EQ(g.pernas.size(), 2u);
    // A bought leg takes the ask, 0.9, as its reference, and the 12 trades are matched to it by
    // option symbol from the analysis' own list.
    EXPECT_EQ(g.pernas[0], (PernaGravada{"PETRC315", 31.5, true, true, 1, 0.9, 12, 0.31, 0, venc}));
    EXPECT_EQ(g.pernas[1].referencia, 0.3);  // a sold leg's reference is its bid
    EXPECT_FALSE(g.pernas[1].comprada);
    EXPECT_EQ(nomes_dos_registros(c.analises), (std::vector<std::string>{"PETR4", "VALE3", "PETR4"}));
}

TEST(CarteiraIa, ArquivoIdaEVoltaEFormatoFixo) {
    teste::PastaTemporaria pasta;
    Carteira vazia;
    ASSERT_TRUE(gravar_simulador_ia(pasta.caminho() / "estado", vazia));
    // The save also creates the missing folder. The text is compared whole, so the indentation and
    // the absent final line break are part of the format.
    EXPECT_EQ(*data::ler_arquivo(pasta / "estado/simulador-ia.json"), "{\n  \"analises\": []\n}");

    Carteira c;
    c.registrar(analise("PETR4", as(d5, 14h + 5min + 500ms)));
    // The empty optional here is what must appear as an explicit null for reacao_60, not as a
    // missing key.
    c.analises[0].pontos[0].toque = Tocado{true, as(d5, 15h), 0.01, std::nullopt, false, true};
    c.analises[0].gatilhos[0].disparo =
        Disparado{true, as(d5, 15h), 32.1, false, false, Entrada{d5, {0.9, 0.3}, -0.6}, Liquidacao{venc, 33, 0.9}};
    c.analises[0].conferido_ate = d5;
    ASSERT_TRUE(gravar_simulador_ia(pasta.caminho(), c));
    const auto texto = *data::ler_arquivo(pasta / "simulador-ia.json");
    EXPECT_NE(texto.find("\"registrada\": \"2025-03-05T14:05:00.500\""), std::string::npos);
    // A whole number keeps its decimal part: 31 is written as 31.0.
    EXPECT_NE(texto.find("\"spot\": 31.0,"), std::string::npos);
    EXPECT_NE(texto.find("\"reacao_60\": null,"), std::string::npos);
    EXPECT_NE(texto.find("acentuação\\n"), std::string::npos);
    // Key order is fixed too; these two comparisons fail if a field moves within the record.
    EXPECT_LT(texto.find("\"registrada\""), texto.find("\"retrospectiva\""));
    EXPECT_LT(texto.find("\"proximo_pregao\""), texto.find("\"conferido_ate\""));

    auto lido = ler_simulador_ia(pasta.caminho());
    EXPECT_FALSE(lido.aviso);
    EXPECT_EQ(lido.registro, c);
}

TEST(CarteiraIa, ChavesAusentesTomamOPadraoOuRecusamOArquivo) {
    // Left without its closing brace so that each case can append further keys before closing the
    // object.
    const std::string minimo =
        R"({"registrada":"2025-03-05T14:05:00","pregao":"2025-03-04","ticker":"PETR4","modelo":"m","analise":"a","spot":31)";
    // Leading blanks and an unknown key are both accepted.
    auto um = ler_texto_do_simulador_ia(R"( {"analises":[)" + minimo + R"(,"extra":1}]} )");
    ASSERT_TRUE(um) << um.error().texto();
    const auto& a = um->analises.at(0);
    EXPECT_EQ(a.spot, 31.0);
    EXPECT_FALSE(a.retrospectiva);
    EXPECT_TRUE(a.pontos.empty());
    EXPECT_FALSE(a.conferido_ate);
    EXPECT_TRUE(ler_texto_do_simulador_ia("{}")->analises.empty());

    // Also left open, inside the point's object, so the cases can add a toque to it.
    const std::string ponto = R"(,"pontos":[{"proximo":false,"preco":1,"tipo":"","porque":"","esperado":"")";
    struct Caso {
        std::string texto;
        bool aceito;
    } casos[] = {
        {R"({"analises":[)" + minimo + ponto + R"(,"toque":{"tocado":true,"rompeu":false}}]}]})", true},
        {R"({"analises":[)" + minimo + ponto + R"(,"toque":{"tocado":true}}]}]})", false},  // rompeu missing
        {R"({"analises":[{"registrada":"2025-03-05T14:05:00","pregao":"2025-03-04","modelo":"m","analise":"a","spot":1}]})",
         false},  // no ticker
        {R"({"analises":[)" + minimo + R"(,"ticker":"X"}]})", false},  // a key twice
        {"\xEF\xBB\xBF{\"analises\":[]}", false},
        {R"({"analises":[]} x)", false},
        {R"({"analises":[)" + minimo +
             R"(,"gatilhos":[{"proximo":false,"acima":true,"nivel":1,"confirmacao":"","nome":"","porque":"","pernas":[{"simbolo":"s","strike":1,"call":true,"comprada":true,"quantidade":1,"referencia":1,"negocios":-1,"vencimento":"2025-03-21"}]}]}]})",
         false},  // a negative count
    };
    // The refused texts fail as a whole: a missing required key, a repeated key, a byte order
    // mark, text after the end or a negative count gives an error, not a partly filled Carteira.
    for (const auto& c : casos) EXPECT_EQ(ler_texto_do_simulador_ia(c.texto).has_value(), c.aceito) << c.texto;
}

TEST(CarteiraIa, ArquivoIlegivelFicaGuardadoComAviso) {
    teste::PastaTemporaria pasta;
    {
        std::ofstream f(pasta / "simulador-ia.json");
        f << R"({"analises":[{"ticker":)";  // cut short by a crash of an older version
    }
    auto lido = ler_simulador_ia(pasta.caminho());
    EXPECT_TRUE(lido.registro.analises.empty());
    ASSERT_TRUE(lido.aviso);
    EXPECT_NE(lido.aviso->find("simulador-ia.json"), std::string::npos);
    // The unreadable content is kept under a second name, so starting again from an empty Carteira
    // does not lose it.
    EXPECT_TRUE(std::filesystem::exists(pasta / "simulador-ia.json.ilegivel"));

    // A crash in the middle of a save leaves the last good file and a stray temporary beside it.
    Carteira c;
    c.registrar(analise("PETR4", as(d5, 11h)));
    ASSERT_TRUE(gravar_simulador_ia(pasta.caminho(), c));
    {
        std::ofstream f(data::caminho_parcial(pasta / "simulador-ia.json"));
        f << R"({"analises":[{"registrada":"2025-03-05T11:00)";  // cut short
    }
    auto depois = ler_simulador_ia(pasta.caminho());
    EXPECT_FALSE(depois.aviso);
    EXPECT_EQ(depois.registro, c);
    ASSERT_TRUE(gravar_simulador_ia(pasta.caminho(), c));  // the next save writes over the stray temporary

    // A save never leaves a half-written file under the target's name.
    std::filesystem::remove(pasta / "simulador-ia.json");
    std::filesystem::create_directory(pasta / "simulador-ia.json");  // the target cannot be replaced
    auto r = gravar_simulador_ia(pasta.caminho(), Carteira{});
    EXPECT_FALSE(r);
    // The failed save has to remove its own temporary as well as report the error.
    EXPECT_FALSE(std::filesystem::exists(data::caminho_parcial(pasta / "simulador-ia.json")));
}

TEST(CarteiraIa, ConferenciaPorIdentidadeEntradaELiquidacao) {
    Carteira c;
    c.registrar(analise("PETR4", as(d5, 11h)));
    c.registrar(analise("VALE3", as(d5, 11h)));
    const ChaveAnalise vale{"VALE3", as(d5, 11h)};

    // The reply names VALE3; even with PETR4 removed in between it lands on VALE3.
    PlanoConferido p{vale, {Tocado{true, as(d5, 12h), {}, {}, true, false}},
                     {Disparado{true, as(d5, 12h), 32.5, false, false, {}, {}}}, d5};
    c.analises.erase(c.analises.begin());
    EXPECT_TRUE(c.aplicar_conferencia(p));
    // PETR4 was erased above, so its reply finds no match and returns false without touching
    // VALE3.
    EXPECT_FALSE(c.aplicar_conferencia(PlanoConferido{{"PETR4", as(d5, 11h)}, {}, {}, d5}));
    ASSERT_EQ(c.analises.size(), 1u);
    EXPECT_TRUE(c.analises[0].pontos[0].toque->tocado);
    EXPECT_EQ(c.analises[0].conferido_ate, d5);

    const ChaveGatilho g{vale, 0};
    EXPECT_FALSE(c.registrar_entrada(g, d5, {0.9}));       // one price for two legs
    EXPECT_FALSE(c.registrar_entrada(g, d5, {0.9, 0.0}));  // a zero price
    EXPECT_FALSE(c.registrar_entrada({vale, 3}, d5, {0.9, 0.3}));
    EXPECT_TRUE(c.registrar_entrada(g, d5, {0.9, 0.3}));
    // This reference sees the settlement that liquidar adds below, because it is written into the
    // same object. After the next aplicar_conferencia the test reads through c again.
    const auto& disparo = *c.analises[0].gatilhos[0].disparo;
    // Cash at entry is what the sold leg brings less what the bought one costs: 0.3 − 0.9 = −0.6.
    EXPECT_DOUBLE_EQ(disparo.entrada->caixa, -0.6);

    // Settled at 33: bought call 31.5 worth 1.5, sold call 33 worth 0 → −0.6 + 1.5.
    EXPECT_EQ(c.liquidar({{g, venc, 33.0}, {g, venc, 34.0}, {{vale, 9}, venc, 33.0}}), 1u);
    EXPECT_DOUBLE_EQ(disparo.liquidacao->resultado, 0.9);
    EXPECT_EQ(disparo.liquidacao->data, venc);

    // A new check replaces the outcome but keeps the entry and the settlement.
    p.gatilhos[0].preco = 32.7;
    // An empty date in the plan is copied as well, so it clears the one stored before.
    p.conferido_ate.reset();
    c.aplicar_conferencia(p);
    EXPECT_EQ(c.analises[0].gatilhos[0].disparo->preco, 32.7);
    EXPECT_TRUE(c.analises[0].gatilhos[0].disparo->entrada);
    EXPECT_TRUE(c.analises[0].gatilhos[0].disparo->liquidacao);
    EXPECT_FALSE(c.analises[0].conferido_ate);
}

TEST(CarteiraIa, SelecoesDoAcompanhamento) {
    Carteira c;
    c.registrar(analise("PETR4", as(d5, 11h)));               // same-day plan
    c.registrar(analise("VALE3", as(d5, 19h), true));          // next-session plan
    c.analises[1].proximo_pregao = Data{2025y, April, 18d};    // Good Friday: judged the next Monday
    c.registrar(analise("ITUB4", as(Data{2025y, March, 7d}, 11h)));  // made after "today"

    // The cut is on the day the analysis was made: ITUB4, from 7 March, is left out, while VALE3
    // stays although its session is in April. That session is moved past the holiday on the 18th,
    // the weekend and the holiday on the 21st, to the 22nd.
    auto planos = analises_a_conferir(c, d6);
    ASSERT_EQ(planos.size(), 2u);
    EXPECT_EQ(planos[0].sessao, d5);
    EXPECT_EQ(planos[0].pontos[0].sessao, d5);
    EXPECT_EQ(planos[1].sessao, (Data{2025y, April, 22d}));  // Monday 21/04 is Tiradentes
    EXPECT_EQ(planos[1].gatilhos[0].sessao, planos[1].sessao);

    // Checked up to its own session, the PETR4 plan is done and drops out.
    c.analises[0].conferido_ate = d5;
    EXPECT_EQ(analises_a_conferir(c, d6).size(), 1u);

    auto& g = c.analises[0].gatilhos[0];
    g.disparo = Disparado{true, as(d5, 12h), 32.5, false, false, {}, {}};
    EXPECT_TRUE(entradas_pendentes(c, d5).empty());  // fired today: priced tomorrow
    auto e = entradas_pendentes(c, d6);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].opcoes, (std::vector<std::string>{"PETRC315", "PETRC330"}));
    EXPECT_EQ(e[0].chave, (ChaveGatilho{{"PETR4", as(d5, 11h)}, 0}));

    g.disparo->entrada = Entrada{d5, {0.9, 0.3}, -0.6};
    // On the expiry day itself nothing is due yet; the settlement is asked for from a later day
    // on.
    EXPECT_TRUE(liquidacoes_pendentes(c, venc).empty());
    auto l = liquidacoes_pendentes(c, Data{2025y, March, 24d});
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].vencimento, venc);
    EXPECT_EQ(l[0].ticker, "PETR4");
}

}  // namespace
}  // namespace qor::app::ia
