#include <gtest/gtest.h>

#include "ia_falsa.hpp"
#include "openai/analise_btc.hpp"
#include "openai_b3/analise_b3.hpp"
#include "precificacao.hpp"

using namespace qor::data;
using namespace std::chrono;
using namespace std::chrono_literals;
using qor::core::SerieOpcao;
using qor::teste::ChatFalso;

namespace {

constexpr year_month_day pregao{2025y, December, 12d};
constexpr year_month_day hoje{2025y, December, 15d};
constexpr year_month_day venc{2025y, December, 19d};

SerieOpcao serie(std::string s, double k, bool put, std::optional<double> preco = 1.0, double oi = 100,
                 year_month_day v = venc) {
    SerieOpcao o;
    o.simbolo = std::move(s);
    o.strike = k;
    o.put = put;
    o.preco = preco;
    o.oi = oi;
    o.vencimento = v;
    o.multiplicador = 1;
    return o;
}

std::vector<double> strikes(const std::vector<LinhaCadeiaIa>& l) {
    std::vector<double> r;
    for (const auto& x : l) r.push_back(x.strike);
    return r;
}

TEST(MontarCadeiaDetalhada, FaixaDe15PorCentoDozeStrikesEOrdem) {
    // Price now 100: 115 is in (15 % inclusive), 115.01 is out; no OI, no premium or
    // another expiry is out.
    std::vector<SerieOpcao> s{serie("A115", 115, false),         serie("B11501", 115.01, false),
                              serie("C100", 100, true),          serie("D100", 100, false),
                              serie("E90", 90, false, 0.0),      serie("F95", 95, false, std::nullopt),
                              serie("G95", 95, true, 1.0, 0),    serie("H105", 105, false, 1.0, 100, hoje)};
    auto l = montar_cadeia_detalhada(s, 100, 100, 0.1, pregao, hoje, venc);
    EXPECT_EQ(strikes(l), (std::vector<double>{100, 100, 115}));
    EXPECT_FALSE(l[0].put);  // the call before the put at one strike
    EXPECT_TRUE(l[1].put);

    // 14 distinct strikes, calls listed before puts: the 12 nearest stay, each once.
    std::vector<SerieOpcao> muitos;
    for (int i = 1; i <= 7; ++i) {
        muitos.push_back(serie("C" + std::to_string(100 + i), 100 + i, false));
        muitos.push_back(serie("C" + std::to_string(100 - i), 100 - i, false));
    }
    for (int i = 1; i <= 7; ++i) {
        muitos.push_back(serie("P" + std::to_string(100 + i), 100 + i, true));
        muitos.push_back(serie("P" + std::to_string(100 - i), 100 - i, true));
    }
    auto m = montar_cadeia_detalhada(muitos, 100, 100, 0.1, pregao, hoje, venc);
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(m.front().strike, 94);
    EXPECT_EQ(m.back().strike, 106);
}

TEST(MontarCadeiaDetalhada, PremioAbaixoDoIntrinsecoEPrazoMinimo) {
    // A call at 80 worth 1 with the asset at 100 is below intrinsic: no volatility, no delta.
    auto l = montar_cadeia_detalhada({serie("X", 90, false, 1.0)}, 100, 100, 0.1, pregao, hoje, venc);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].iv, 0.0);
    EXPECT_EQ(l[0].delta, 0.0);
    // Expiring on the session day: the term is one day, not zero.
    const double premio = *qor::core::calcular_preco({100, 100, 0.1, 0, 0.4, 1.0 / 365}, false);
    auto mesmo = montar_cadeia_detalhada({serie("Y", 100, false, premio, 100, pregao)}, 100, 100, 0.1, pregao, pregao,
                                         pregao);
    ASSERT_EQ(mesmo.size(), 1u);
    EXPECT_NEAR(mesmo[0].iv, 0.4, 1e-6);
}

MercadoParaAnalise mercado() {
    MercadoParaAnalise m;
    m.ticker = "PETR4";
    m.instante = local_days{hoje} + 12h;
    m.preco_agora = 100;
    m.fechamento = 99;
    m.data_pregao = pregao;
    m.vencimento = venc;
    m.cadeia = {{"PETRL100", 100, 10, 0.3, 0.5, 2, 2, venc, false}};
    return m;
}

TEST(AnalisarAtivoB3, RecusasAntesDoPedidoECaminhoCompleto) {
    ChatFalso f;
    const ServicoChat s{f.endereco(), 2000ms, 5000ms};
    MercadoParaAnalise vazio = mercado();
    vazio.cadeia.clear();
    EXPECT_EQ(analisar_ativo_b3({"k", "", "", ""}, vazio, s).error().texto(),
              "a IA: formato inesperado — PETR4: nenhuma série com posição em aberto e preço no vencimento de 19/12/2025");
    EXPECT_EQ(analisar_ativo_b3({"k", "", "", ""}, mercado(), s).error(), ErroDados{ErroDados::SemPrompt{}});
    EXPECT_EQ(f.chamadas(), 0u);

    f.responder(ChatFalso::resposta(R"({"analise":"plano","pontos":[{"quando":"hoje","preco":101}]})"));
    auto a = analisar_ativo_b3({"k", "", "siga", ""}, mercado(), s);
    ASSERT_TRUE(a) << a.error().texto();
    EXPECT_EQ(a->modelo, "gpt-6.1-sol");
    EXPECT_EQ(a->prompt_versao, "servidor");
    EXPECT_EQ(a->pontos.size(), 1u);
    EXPECT_NE(f.servidor.pedidos().at(0).corpo.find("ATIVO PETR4"), std::string::npos);
}

DadosAnaliseBtc btc() {
    DadosAnaliseBtc d;
    d.spot = 100000;
    d.taxa = 0.05;
    const year_month_day v1{2025y, December, 19d}, v2{2025y, December, 26d};
    ResumoVencimentoIa r1;
    r1.vencimento = v1;
    r1.horas = 20.5;
    r1.iv = 0.55;
    r1.oi = 1234.5;
    r1.qor_total = 0.0;
    r1.virada = 100000;
    r1.parede_call = 110000;
    r1.spread_medio = 0.02;
    r1.series = 1;
    ResumoVencimentoIa r2;
    r2.vencimento = v2;
    r2.series = 2;
    d.vencimentos = {r1, r2};
    d.cadeia = {{"BTC-19DEC25-100000-C", 100000, 10, 0.5, 0.51, 100, 110, v1, false},
                {"BTC-26DEC25-90000-P", 90000, 5, 0.6, -0.2, 0, 0, v2, true}};
    return d;
}

TEST(AnaliseBtc, TextoDoMercado) {
    DadosAnaliseBtc d = btc();
    auto t = montar_texto_mercado_btc(d);
    EXPECT_NE(t.find("BTC à vista: 100.000,00 US$\nTaxa livre de risco: 5,00% ao ano\n"
                     "Volatilidade realizada e movimento recente: sem candles suficientes\n\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("19/12/2025 | 20,5 h | IV 55,00% | OI 1.234,5 | QOR 0 US$ (positivo — movimento amortecido) | "
                     "virada 100.000 (spot 0,00% acima) | parede call 110.000 | parede put — | spread médio 2,00% | 1 série\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("26/12/2025 | 0,0 h | IV — | OI 0,0 | QOR — US$ | virada — | parede call — | parede put — | "
                     "spread médio — | 2 séries\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\n-- 19/12/2025 --\nBTC-19DEC25-100000-C | call | 100.000 | 10,00 | 50,00% | 0,510 | 100,0 | 110,0 | 9,5%\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\n-- 26/12/2025 --\nBTC-26DEC25-90000-P | put | 90.000 | 5,00 | 60,00% | -0,200 | 0,0 | 0,0 | —\n"),
              std::string::npos)
        << t;

    EstatisticasCandles e;
    e.intervalo = 5;
    e.candles = 400;
    e.vol_7d = 0.40;
    d.estatisticas = e;
    t = montar_texto_mercado_btc(d);
    EXPECT_NE(t.find("IV 55,00% (prêmio de 15,00 pontos sobre a realizada de 7 d)"), std::string::npos) << t;
    EXPECT_NE(t.find("(candles de 5 min, 400 barras): 24 h — | 7 d 40,00% | 30 d —\n"), std::string::npos) << t;
}

TEST(AnaliseBtc, SugestoesContraOServicoFalso) {
    ChatFalso f;
    const ServicoChat s{f.endereco(), 2000ms, 5000ms};
    DadosAnaliseBtc vazio = btc();
    vazio.cadeia.clear();
    EXPECT_EQ(sugerir_estruturas_btc({"k", "", "", ""}, vazio, s).error().texto(),
              "a IA: formato inesperado — nenhuma série negociável na cadeia");
    EXPECT_EQ(sugerir_estruturas_btc({"k", "", "", ""}, btc(), s).error(), ErroDados{ErroDados::SemPrompt{}});
    f.responder(ChatFalso::resposta(
        R"({"estruturas":[{"estrutura":"compra de call","pernas":[{"simbolo":"BTC-19DEC25-100000-C","acao":"buy"}]}]})"));
    auto r = sugerir_estruturas_btc({"k", "m", "siga", "v"}, btc(), s);
    ASSERT_TRUE(r) << r.error().texto();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0].pernas[0].ask, 110);
    EXPECT_EQ(f.chamadas(), 1u);
}

}  // namespace
