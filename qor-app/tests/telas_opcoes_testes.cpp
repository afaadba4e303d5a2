/*
 * Checks the helpers that pick, group and word the rows of an options chain, then the screen that
 * draws them. The first cases call the helpers directly on rows built by `serie`. The fixture
 * cases draw `tela_opcoes` one frame at a time without a window, find items through the names and
 * rectangles recorded in `onde`, and read the answer each frame returns. A click therefore needs
 * an earlier frame that recorded the item, and the recorder has to be installed before that frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/texto_do_quadro.hpp"
#include "telas/cadeia_de_opcoes.hpp"
#include "telas/tela_opcoes.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

// The default quotes centre on 100, so the spread comes out at a round 10%. The symbol leaves out
// the expiry, so rows of equal strike and side on different dates share it.
data::SerieCripto serie(Data v, double k, bool put, double bid = 95, double ask = 105) {
    data::SerieCripto s;
    s.simbolo = "BTC-" + std::to_string(static_cast<int>(k)) + (put ? "-P" : "-C");
    s.vencimento = v;
    s.strike = k;
    s.put = put;
    s.bid = bid;
    s.ask = ask;
    s.iv_marca = 0.53;
    s.delta = put ? -0.25 : 0.5;
    s.open_interest = 12.5;
    return s;
}

// The unit depends on the exact time left, not on the rounded figure: 47 h 59 min still prints in
// hours, as "48,0 h", while 48 h prints as 2 days. After the expiry the hours turn negative.
TEST(CadeiaDeOpcoes, PrazoAteOVencimento) {
    const Data d = 2025y / 6 / 27;
    // The helper receives only the date, so it has to place the expiry at 08:00 itself. Each case
    // below is an offset from that instant.
    const auto venc = core::DataHora{local_days{d} + 8h};
    struct Caso {
        core::DataHora agora;
        const char* texto;
    } casos[] = {
        {venc - 5h - 30min, "vence em 5,5 h"},
        {venc - 47h - 59min, "vence em 48,0 h"},
        {venc - 48h, "vence em 2 dias"},
        {venc - 60h, "vence em 2 dias"},  // 2.5 days: halves go to even
        {venc - 84h, "vence em 4 dias"},  // 3.5 days
        {venc - 12 * 24h, "vence em 12 dias"},
        {venc - 1200 * 24h, "vence em 1.200 dias"},
        {venc + 1h + 30min, "vence em -1,5 h"},
        {venc - 59s, "vence em 0,0 h"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_do_prazo(c.agora, d), c.texto);
    // A live row without an expiry date must not overflow the difference.
    for (const Data sem : {Data{}, 1y / 1 / 1, 9999y / 12 / 31}) EXPECT_EQ(texto_do_prazo(venc, sem), "");
}

TEST(CadeiaDeOpcoes, VencimentosSeletorStrikesEDinheiro) {
    const Data a = 2025y / 6 / 27, b = 2025y / 7 / 25;
    // The rows are out of order by date and by strike, and the 99000 call appears twice with
    // different bids, so sorting, removal of duplicates and first-match lookup all have something
    // to get wrong.
    const std::vector<data::SerieCripto> s{serie(b, 1, false), serie(a, 101000, true), serie(a, 99000, false),
                                           serie(a, 101000, false), serie(a, 99000, false, 1, 2)};
    EXPECT_EQ(vencimentos_da_cadeia(s), (std::vector<Data>{a, b}));
    const std::vector<Data> v{a, b};
    EXPECT_EQ(vencimento_escolhido(v, std::nullopt), a);
    EXPECT_EQ(vencimento_escolhido(v, b), b);
    // A requested date that is not in the chain falls back to the nearest expiry, just as no
    // request does. Only an empty list gives no choice.
    EXPECT_EQ(vencimento_escolhido(v, 2025y / 1 / 1), a);
    EXPECT_EQ(vencimento_escolhido({}, b), std::nullopt);
    EXPECT_EQ(texto_do_seletor(a, 84), "27/06  (84)");
    // This counts rows, not strikes: the repeated 99000 call makes four, while the table below has
    // two strikes.
    EXPECT_EQ(series_do_vencimento(s, a), 4u);
    const auto k = strikes_da_tabela(s, a);
    EXPECT_EQ(k, (std::vector<double>{99000, 101000}));
    EXPECT_EQ(strike_do_dinheiro(k, 100000), 99000);  // a tie goes to the lower strike
    EXPECT_EQ(strike_do_dinheiro(k, 0), 99000);
    EXPECT_FALSE(strike_do_dinheiro({}, 1));
    EXPECT_EQ(serie_do_lado(s, a, 99000, false)->bid, 95);  // the first in chain order
    EXPECT_EQ(serie_do_lado(s, a, 99000, true), nullptr);
}

// With the live feed down the chain read over REST has no quotes and no greeks: each missing figure is "—",
// never a zero that reads as a price or a delta; the figures a series does carry are written as before.
TEST(CadeiaDeOpcoes, ValorQueFaltaEUmTraco) {
    const Data a = 2025y / 6 / 27;
    auto sem_fluxo = serie(a, 99000, true, 0, 0);
    sem_fluxo.iv_marca = 0.0;
    sem_fluxo.delta = 0.0;
    // The volatility decides whether a zero delta is a figure or a gap: here it is 0.53, so the
    // zero is printed, while in `sem_fluxo` both are zero and both become dashes.
    auto delta_nulo = serie(a, 150000, false);
    delta_nulo.delta = 0.0;
    auto iv_invalida = serie(a, 99000, false);
    // NaN compares unequal to everything, itself included, so a check against zero alone would let
    // it through to the text.
    iv_invalida.iv_marca = std::numeric_limits<double>::quiet_NaN();
    iv_invalida.delta = 0.0;
    const auto inteira = serie(a, 99000, true);
    const struct {
        const data::SerieCripto* serie;
        const char* bid;
        const char* ask;
        const char* contratos;
        const char* volatilidade;
        const char* delta;
    } casos[] = {
        {&sem_fluxo, "—", "—", "12,50", "—", "—"},
        {&delta_nulo, "95,0", "105,0", "12,50", "53,00%", "0,000"},  // a true zero, with the volatility it came with
        {&iv_invalida, "95,0", "105,0", "12,50", "—", "—"},
        {&inteira, "95,0", "105,0", "12,50", "53,00%", "-0,250"},
        {nullptr, "—", "—", "—", "—", "—"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie ? c.serie->simbolo : "sem série");
        EXPECT_EQ(texto_de_cotacao(c.serie, true), c.bid);
        EXPECT_EQ(texto_de_cotacao(c.serie, false), c.ask);
        EXPECT_EQ(texto_de_valor(c.serie, ValorDaSerie::Contratos), c.contratos);
        EXPECT_EQ(texto_de_valor(c.serie, ValorDaSerie::Volatilidade), c.volatilidade);
        EXPECT_EQ(texto_de_valor(c.serie, ValorDaSerie::Delta), c.delta);
    }
}

// The spread is measured against the midpoint: 80 and 120 give 40 / 100 = 40%, and 100 and 103
// give 3 / 101.5, which rounds to 3%. Exactly 20% does not yet count as wide. A missing side
// leaves no spread, and crossed quotes give a negative one.
TEST(CadeiaDeOpcoes, CotacoesSpreadEFluxo) {
    const Data a = 2025y / 6 / 27;
    struct Caso {
        double bid, ask;
        const char* spread;
        bool largo;
    } casos[] = {{95, 105, "10%", false}, {100, 103, "3%", false}, {80, 120, "40%", true},
                 {90, 110, "20%", false}, {0, 105, "—", false},   {105, 95, "-10%", false}};
    for (const auto& c : casos) {
        const auto s = serie(a, 1, false, c.bid, c.ask);
        EXPECT_EQ(texto_de_spread(&s), c.spread) << c.bid;
        EXPECT_EQ(spread_largo(&s), c.largo) << c.bid;
    }
    const auto sem_bid = serie(a, 1, false, 0, 105);
    EXPECT_EQ(texto_de_cotacao(&sem_bid, true), "—");
    EXPECT_EQ(texto_de_cotacao(&sem_bid, false), "105,0");
    EXPECT_EQ(texto_de_cotacao(nullptr, true), "—");
    EXPECT_EQ(texto_de_spread(nullptr), "—");
    // A live feed wins over an error text that is still around.
    EXPECT_EQ(texto_do_fluxo(true, "x"), "ao vivo");
    EXPECT_EQ(texto_do_fluxo(false, std::nullopt), "ligando...");
    EXPECT_EQ(texto_do_fluxo(false, "o servidor encerrou"),
              "fluxo ao vivo fora do ar, tentando de novo — o servidor encerrou");
    // The endpoint ahead of the first colon and space is dropped, while the later colon inside the
    // reason itself stays.
    EXPECT_EQ(texto_do_fluxo(false, "wss://x:9/market/ws/btcusdt@optionMarkPrice: falha ao conectar: o servidor "
                                    "recusou a conexão"),
              "fluxo ao vivo fora do ar, tentando de novo — falha ao conectar: o servidor recusou a conexão");
}

class TelaOpcoes : public ::testing::Test {
protected:
    // The recorder is reached through a global pointer to a member of this fixture, so `TearDown`
    // must clear it before the fixture is destroyed.
    void SetUp() override { instalar_localizador(&onde); }
    void TearDown() override { instalar_localizador(nullptr); }
    RespostaOpcoes quadro(const RetratoDeOpcoes* r, std::optional<Data> pedido, EstadoDaSugestao s = {}) {
        RespostaOpcoes resposta;
        gui.quadro([&] { resposta = tela_opcoes(r, pedido, agora, s); });
        return resposta;
    }
    // Returns the answer of the frame that sees the button released. The first frame records where
    // the item is, and move, press and release each get a frame of their own because ImGui reads
    // the mouse once per frame. The pointer is then parked in the corner so later frames do not
    // hover the item.
    RespostaOpcoes clicar(const std::string& nome, const RetratoDeOpcoes* r, std::optional<Data> pedido,
                          EstadoDaSugestao s = {}) {
        quadro(r, pedido, s);
        const auto it = onde.itens.find(nome);
        EXPECT_NE(it, onde.itens.end()) << nome;
        // `EXPECT_NE` records the failure but carries on, so this return keeps the end iterator
        // from being dereferenced.
        if (it == onde.itens.end()) return {};
        gui.mover(it->second.GetCenter());
        quadro(r, pedido, s);
        gui.apertar();
        quadro(r, pedido, s);
        gui.soltar();
        auto resposta = quadro(r, pedido, s);
        gui.mover({5, 5});
        return resposta;
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    LocalizadorDeItens onde;
    core::DataHora agora{local_days{2025y / 6 / 20} + 12h};
};

TEST_F(TelaOpcoes, SemRetratoSoOAvisoDeLigacao) {
    const auto r = quadro(nullptr, std::nullopt);
    EXPECT_FALSE(r.vencimento || r.sugerir);
    EXPECT_TRUE(onde.itens.empty());
}

TEST_F(TelaOpcoes, EscolheOutroVencimentoEODinheiroEmAmbar) {
    const Data a = 2025y / 6 / 27, b = 2025y / 7 / 25;
    RetratoDeOpcoes r;
    r.indice = 100000;
    r.vivo = true;
    // The index of 100000 lies exactly between 99000 and 101000, so the strike at the money is
    // settled by the tie rule.
    for (double k : {90000.0, 99000.0, 101000.0, 110000.0}) {
        r.series.push_back(serie(a, k, false));
        r.series.push_back(serie(a, k, true));
    }
    r.series.push_back(serie(b, 100000, false));
    EXPECT_EQ(clicar("vencimento 25/07", &r, std::nullopt).vencimento, b);
    EXPECT_FALSE(clicar("vencimento 27/06", &r, std::nullopt).vencimento);  // already chosen
    quadro(&r, std::nullopt);
    // This proves that the colour was drawn somewhere in the frame, not on which row.
    const auto amber = ui::para_imgui(ui::cor(false)[26]);
    EXPECT_TRUE(gui.desenhou_cor(amber));
    EXPECT_TRUE(clicar("sugerir estrutura", &r, std::nullopt).sugerir);
    EstadoDaSugestao analisando;
    analisando.analisando = true;
    EXPECT_FALSE(clicar("sugerir estrutura", &r, std::nullopt, analisando).sugerir);
}

// The live feed down, the chain read over REST still holds expiries that have died: none is offered nor chosen,
// and no structure is suggested from figures that are not live.
TEST_F(TelaOpcoes, FluxoForaDoArNaoOfereceVencimentoMortoNemSugestao) {
    const Data morto = 2025y / 6 / 19, hoje = 2025y / 6 / 20, vivo = 2025y / 6 / 27;
    RetratoDeOpcoes r;
    r.indice = 100000;
    r.vivo = false;
    r.erro = "falha ao conectar";
    for (Data d : {morto, hoje, vivo}) r.series.push_back(serie(d, 100000, false));
    EXPECT_EQ(vencimentos_vivos(r.series, agora), std::vector<Data>{vivo});  // 12:00 UTC: today's died at 08:00
    // One minute before 08:00 today's expiry is still alive.
    EXPECT_EQ(vencimentos_vivos(r.series, local_days{hoje} + 7h + 59min), (std::vector<Data>{hoje, vivo}));
    // The dead date is passed as the current choice, as happens when an expiry passes while it is
    // selected. The screen has to move on to 27/06.
    quadro(&r, morto);
    EXPECT_FALSE(onde.itens.contains("vencimento 19/06"));
    EXPECT_FALSE(onde.itens.contains("vencimento 20/06"));
    EXPECT_TRUE(onde.itens.contains("vencimento 27/06"));
    const std::string mostrado = teste::texto_do_quadro(gui, [&] { tela_opcoes(&r, morto, agora, {}); });
    EXPECT_EQ(mostrado.find("vence em -"), std::string::npos) << mostrado;
    // From 12:00 on the 20th to 08:00 on the 27th is 164 h, or 6.83 days, which rounds to 7.
    EXPECT_NE(mostrado.find("vence em 7 dias"), std::string::npos) << mostrado;
    EXPECT_FALSE(clicar("sugerir estrutura", &r, std::nullopt).sugerir);
    // With the same rows, restoring the feed and clearing its error is enough to enable the
    // suggestion, so the refusal above came from the feed state and not from the chain.
    r.vivo = true;
    r.erro.reset();
    EXPECT_TRUE(clicar("sugerir estrutura", &r, std::nullopt).sugerir);
}

}  // namespace
}  // namespace qor::app::telas
