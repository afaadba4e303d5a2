// The Futuros tab: its texts as plain functions, the window's handling of its requests, and frames drawn
// headless with clicks on its buttons.
#include <gtest/gtest.h>

#include <limits>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "futuros/acoes.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/futuros/tela_futuros.hpp"
#include "telas/futuros/textos.hpp"

namespace qor::app::futuros {
namespace {

using namespace std::chrono;
using Parametros = futuros::Setup;  // GoogleTest's fixtures have a member of the same name

// The entry time of each sample trade, 14/12/2026 13:05; expected texts such as "14/12 13:05" and
// the durations are counted from it.
constexpr DataHora kT0 = local_days{2026y / December / 14d} + 13h + 5min;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The arguments go put then call, the order in which the walls sit on the price scale, while Mapa
// stores call before put, so the two are swapped inside. Without a fifth argument the map has no
// turning level.
Mapa mapa(double spot, double put, double call, double total, std::optional<double> virada = std::nullopt) {
    return Mapa{kT0, spot, call, put, virada, total};
}

// Makes an open trade when both optionals are empty and a closed one when either is given. The
// levels are the same for both sides, so a short here has a long's prices: good enough for texts,
// not for checking profit. The result is stored as given, not worked out from the prices.
Operacao operacao(Lado lado, Tese tese, std::optional<double> resultado, std::optional<Motivo> motivo) {
    Operacao o;
    o.aberta = Aberta{kT0, lado, tese, 100020.0, 0.121, 99200.0, 102000.0, 99800.0, true};
    o.mapa = mapa(100000, 99800, 104000, 5e6, 102000);
    o.porque = "o porquê";
    if (resultado || motivo) {
        o.fim = kT0 + 47min;
        // Equals 102,000 less 0.02 %: 102,000 × 0.9998 = 101,979.6.
        o.preco_saida = 101979.6;
        o.resultado = resultado;
        o.motivo = motivo;
    }
    return o;
}

TEST(TextosDoFuturos, GradeDoMapa) {
    // Each percentage is relative to the spot of 100,000: the call wall at 102,350 gives +2.35 %,
    // the put wall at 98,000 gives -2.00 %, and the band between them is 4,350, or 4.35 %.
    const auto p = pares_do_mapa(mapa(100000, 98000, 102350, 1234567.4, 101000));
    EXPECT_EQ(p[0], (ParDaGrade{"Spot", "100.000,00", Tom::Forte, ""}));
    EXPECT_EQ(p[1], (ParDaGrade{"Regime", "amortece — a faixa segura", Tom::Azul, ""}));
    EXPECT_EQ(p[2], (ParDaGrade{"Parede de call", "102.350 (+2,35%)", Tom::Azul, ""}));
    EXPECT_EQ(p[3], (ParDaGrade{"Parede de put", "98.000 (-2,00%)", Tom::Vermelho, ""}));
    EXPECT_EQ(p[4], (ParDaGrade{"Virada", "101.000 (+1,00%)", Tom::Normal, ""}));
    EXPECT_EQ(p[5], (ParDaGrade{"QOR total", "US$ 1,23 mi", Tom::Normal, ""}));
    EXPECT_EQ(p[6], (ParDaGrade{"Faixa entre as paredes", "4,35%", Tom::Normal, ""}));
    EXPECT_EQ(p[7], (ParDaGrade{"Spot", "dentro das paredes", Tom::Normal, ""}));

    // One map and the single pair of its grid to look at, by index; only the value and the tone
    // are compared.
    struct Caso {
        Mapa mapa;
        std::size_t par;
        std::string valor;
        Tom tom;
    };
    // The edges of each rule. A total of zero or not a number counts as amplifying, so only a
    // positive one damps. A spot exactly on either wall is inside, and 102,001 against 102,000 is
    // outside. A spot of zero gives a band of 0,00% instead of a division by zero.
    const Caso casos[] = {
        {mapa(100000, 98000, 102000, 0), 1, "amplifica — o furo acelera", Tom::Vermelho},
        {mapa(100000, 98000, 102000, kNaN), 1, "amplifica — o furo acelera", Tom::Vermelho},
        {mapa(100000, 98000, 102000, 1), 4, "— (fora da faixa varrida)", Tom::Normal},
        {mapa(98000, 98000, 102000, 1), 7, "dentro das paredes", Tom::Normal},
        {mapa(102000, 98000, 102000, 1), 7, "dentro das paredes", Tom::Normal},
        {mapa(102001, 98000, 102000, 1), 7, "fora das paredes", Tom::Normal},
        {mapa(0, 98000, 102000, 1), 6, "0,00%", Tom::Normal},
        {mapa(kNaN, 98000, 102000, 1), 0, "—", Tom::Forte},
        // The total with its unit, as Detalhe writes it.
        {mapa(100000, 98000, 102000, -784067.0), 5, "US$ -784,1 mil", Tom::Normal},
    };
    for (const Caso& c : casos) {
        const auto pares = pares_do_mapa(c.mapa);
        EXPECT_EQ(pares[c.par].valor, c.valor);
        EXPECT_EQ(pares[c.par].tom, c.tom);
    }
}

TEST(TextosDoFuturos, PlacarComSoUmaAbertaEDepoisDeFechadas) {
    Carteira c;
    c.operacoes.push_back(operacao(Lado::Vendido, Tese::Rompimento, std::nullopt, std::nullopt));
    // Runs the whole path from trades to statistics to grid and keeps only the values, so a case
    // can be compared in one line.
    auto valores = [](const Carteira& carteira) {
        std::vector<std::string> v;
        for (const ParDaGrade& p : pares_do_placar(estatisticas_das_operacoes(carteira), carteira)) v.push_back(p.valor);
        return v;
    };
    // The open trade is counted by thesis and by side but not among the closed ones, so the ratios
    // have nothing to divide by and show zero.
    EXPECT_EQ(valores(c), (std::vector<std::string>{"0", "0,0% (0/0)", "0,00", "0,00 USDT", "0,00%", "0,00 USDT",
                                                    "0,00 USDT", "0 min", "0 de faixa, 1 de rompimento",
                                                    "0 comprado, 1 vendido", "—"}));
    const auto pares = pares_do_placar(estatisticas_das_operacoes(c), c);
    // A total of exactly zero already takes the tone of a gain.
    EXPECT_EQ(pares[3].tom, Tom::Azul);
    EXPECT_EQ(pares[5].dica, "Resultado médio por operação, custos descontados.");
    EXPECT_EQ(pares[6].tom, Tom::Ambar);

    // Three target exits and one time exit, all winning: no finite profit factor.
    Carteira d;
    // Three wins of 10 and the zero below add up to 30. The zero counts as a win, hence 4 of 4,
    // and with no loss to divide by the profit factor is a dash.
    for (int i = 0; i < 3; ++i) d.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, 10.0, Motivo::Alvo));
    d.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, 0.0, Motivo::Tempo));
    const auto v = valores(d);
    EXPECT_EQ(v[0], "4");
    EXPECT_EQ(v[1], "100,0% (4/4)");
    EXPECT_EQ(v[2], "—");
    EXPECT_EQ(v[3], "30,00 USDT");
    EXPECT_EQ(v[4], "0,30%");
    EXPECT_EQ(v[7], "47 min");
    EXPECT_EQ(v[10], "3 alvo, 1 tempo");
    // One loss of 100 against gains of 30 brings the total to -70 and turns its tone red.
    d.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, -100.0, Motivo::Stop));
    const auto pd = pares_do_placar(estatisticas_das_operacoes(d), d);
    EXPECT_EQ(pd[3].valor, "-70,00 USDT");
    EXPECT_EQ(pd[3].tom, Tom::Vermelho);
}

TEST(TextosDoFuturos, CelulasDasOperacoes) {
    // An open trade is timed against the clock passed in, in whole minutes cut towards zero: 120.5
    // gives 120, and in the last check of this test -2.5 gives -2, where rounding down would give
    // -3.
    const auto aberta = celulas_da_operacao(operacao(Lado::Comprado, Tese::Faixa, std::nullopt, std::nullopt), kT0 + 2h + 30s);
    const std::array<CelulaDaOperacao, 8> esperado_aberta = {{
        {"14/12 13:05", Tom::Normal, "o porquê"},
        {"comprado", Tom::Azul, ""},
        {"faixa", Tom::Normal, "Mapa na abertura: paredes 99.800 e 104.000, virada 102.000, QOR 5.000.000."},
        {"100.020,00", Tom::Normal, ""},
        {"—", Tom::Normal, ""},
        {"de pé", Tom::Fraco, ""},
        {"120", Tom::Normal, ""},
        {"—", Tom::Fraco, ""},
    }};
    EXPECT_EQ(aberta, esperado_aberta);

    Operacao sem_virada = operacao(Lado::Vendido, Tese::Rompimento, 0.0, Motivo::ParedeMudou);
    sem_virada.mapa.virada.reset();
    // The clock is ten hours past the entry, yet the duration below is 47 minutes: a closed trade
    // is timed to its own end.
    const auto fechada = celulas_da_operacao(sem_virada, kT0 + 10h);
    EXPECT_EQ(fechada[1], (CelulaDaOperacao{"vendido", Tom::Vermelho, ""}));
    EXPECT_EQ(fechada[2].dica, "Mapa na abertura: paredes 99.800 e 104.000, virada —, QOR 5.000.000.");
    EXPECT_EQ(fechada[4].texto, "101.979,60");
    EXPECT_EQ(fechada[5], (CelulaDaOperacao{"parede mudou", Tom::Ambar, ""}));
    EXPECT_EQ(fechada[6].texto, "47");
    // The amount at risk is the distance from entry to stop times the size: (100,020 - 99,200) ×
    // 0.121 = 99.22. A result of zero takes the tone of a gain here too.
    EXPECT_EQ(fechada[7], (CelulaDaOperacao{"0,00", Tom::Azul, "Arriscou 99,22 USDT."}));
    EXPECT_EQ(celulas_da_operacao(operacao(Lado::Comprado, Tese::Faixa, -3.0, Motivo::Stop), kT0)[5],
              (CelulaDaOperacao{"stop", Tom::Vermelho, ""}));
    EXPECT_EQ(celulas_da_operacao(operacao(Lado::Comprado, Tese::Faixa, 3.0, Motivo::Alvo), kT0)[5],
              (CelulaDaOperacao{"alvo", Tom::Azul, ""}));
    // A clock behind the entry counts negative minutes, as written.
    EXPECT_EQ(celulas_da_operacao(operacao(Lado::Comprado, Tese::Faixa, std::nullopt, std::nullopt), kT0 - 150s)[6].texto,
              "-2");
}

TEST(TextosDoFuturos, VistoHaMedindoDesdeEMarcacao) {
    const Mapa m = mapa(100000, 98000, 102000, 1);
    // 61.9 seconds are cut to 61, and the next line shows a map dated after the clock counting as
    // 0 and never as a negative age.
    EXPECT_EQ(texto_visto_ha(m, kT0 + 61s + 900ms), "visto há 61 s");
    EXPECT_EQ(texto_visto_ha(m, kT0 - 5s), "visto há 0 s");
    EXPECT_EQ(texto_medindo_desde(local_days{2026y / March / 2d} + 9h + 7min + 59s), "medindo desde 02/03/2026 09:07");

    Carteira c;
    // Marking to market needs both an open trade and a stored map; with either missing there is no
    // value, not a zero.
    EXPECT_FALSE(marcacao_a_mercado(c, kT0));
    c.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, std::nullopt, std::nullopt));
    EXPECT_FALSE(marcacao_a_mercado(c, kT0));  // no stored map
    c.ultimo_mapa = mapa(101000, 98000, 104000, 1);
    // A long is valued at what selling now would bring, the spot less 0.02 % of slippage: 101,000
    // × 0.9998 = 100,979.8. The expected figure goes through the same resultado function with the
    // same clock, so costs that depend on time are in both.
    EXPECT_DOUBLE_EQ(*marcacao_a_mercado(c, kT0 + 16h),
                     resultado(c.operacoes[0].aberta, 101000 * 0.9998, kT0 + 16h, c.setup));
}

TEST(AcoesDoFuturos, LigarDesligarApagarEFecharAMao) {
    // A portfolio switched on an hour before the entry, with one long open; only the slippage
    // varies between cases.
    const auto longa = [](double escorregada) {
        Carteira c;
        c.setup.escorregada_pct = escorregada;
        c.ligado = true;
        c.desde = kT0 - 1h;
        c.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, std::nullopt, std::nullopt));
        return c;
    };
    // Counts the writes that aplicar_acoes asks for, so the test can tell how often a request
    // saves the portfolio.
    int gravacoes = 0;
    const auto gravar = [&] { ++gravacoes; };

    // Off with a stored spot of 200 and 0.5 % of slippage: closed at 199, by hand.
    Carteira c = longa(0.5);
    c.ultimo_mapa = mapa(200, 150, 250, 1);
    // No spot comes from the application, so the price is the stored map's: 200 × (1 - 0.005) =
    // 199. Switching off and closing the trade together save once.
    aplicar_acoes(c, {.desligar = true}, std::nullopt, kT0 + 1h, gravar);
    EXPECT_FALSE(c.ligado);
    EXPECT_EQ(c.operacoes[0].motivo, Motivo::Mao);
    EXPECT_DOUBLE_EQ(*c.operacoes[0].preco_saida, 199.0);
    EXPECT_EQ(c.operacoes[0].fim, kT0 + 1h);
    EXPECT_EQ(c.ultimo_recado, "Fechou por à mão.");
    EXPECT_EQ(gravacoes, 1);

    // No price at all: the setup goes off and the trade stays open.
    c = longa(0.5);
    aplicar_acoes(c, {.desligar = true}, std::nullopt, kT0, gravar);
    // The request to switch off is honoured even though the trade cannot be priced. The same
    // portfolio is used next, which shows that closing by hand also works with the setup off.
    EXPECT_FALSE(c.ligado);
    EXPECT_NE(c.aberta(), nullptr);
    // A map in the application but none stored: its spot, slipped, both ways.
    aplicar_acoes(c, {.fechar_a_mao = true}, 100000.0, kT0, gravar);
    // Closing a long sells, so slippage lowers the price: 100,000 × 0.995 = 99,500.
    EXPECT_DOUBLE_EQ(*c.operacoes[0].preco_saida, 99500.0);
    c = longa(0.02);
    c.operacoes[0].aberta.lado = Lado::Vendido;
    aplicar_acoes(c, {.fechar_a_mao = true}, 100000.0, kT0, gravar);
    // Closing a short buys back, so slippage raises the price: 100,000 × 1.0002 = 100,020. Closing
    // by hand leaves the setup on, as the next line checks.
    EXPECT_DOUBLE_EQ(*c.operacoes[0].preco_saida, 100020.0);
    EXPECT_TRUE(c.ligado);
    // A stored map with a spot that is not a number gives no price (never a NaN exit).
    c = longa(0.02);
    // The stored map comes before the application's spot, and its bad spot is not replaced by the
    // valid 100,000 passed below.
    c.ultimo_mapa = mapa(kNaN, 98000, 102000, 1);
    aplicar_acoes(c, {.fechar_a_mao = true}, 100000.0, kT0, gravar);
    EXPECT_NE(c.aberta(), nullptr);

    // Switching on again keeps the first `desde`; clearing forgets trades, `desde` and the message.
    c = longa(0.02);
    c.ligado = false;
    // Reset so that the check below counts one write for switching on and two for the combined
    // request, one for each of its flags: three in all.
    gravacoes = 0;
    aplicar_acoes(c, {.ligar = true}, std::nullopt, kT0 + 5h, gravar);
    EXPECT_EQ(c.desde, kT0 - 1h);
    aplicar_acoes(c, {.apagar_placar = true, .ajustes_mudaram = true}, std::nullopt, kT0, gravar);
    EXPECT_TRUE(c.operacoes.empty());
    EXPECT_FALSE(c.desde);
    EXPECT_TRUE(c.ultimo_recado.empty());
    EXPECT_EQ(gravacoes, 3);
    // With the start time cleared, switching on records a new one, unlike the call above that
    // found one already set.
    aplicar_acoes(c, {.ligar = true}, std::nullopt, kT0 + 6h, gravar);
    EXPECT_EQ(c.desde, kT0 + 6h);
}

// ---- frames ----

class TelaFuturos : public ::testing::Test {
protected:
    // The locator is reached through a pointer to a member of this fixture, so TearDown has to
    // take it away before the members are destroyed.
    void SetUp() override { instalar_localizador(&onde); }
    void TearDown() override { instalar_localizador(nullptr); }
    // Draws the tab and adds its requests to acoes. A click spans several frames and a button
    // reports it in one of them, so the flags are joined with OR; plain assignment would let the
    // next frame erase them. The requests are not applied to the portfolio, so pressing a button
    // here does not switch the setup on or off.
    std::function<void()> desenho() {
        return [this] {
            const AcoesDoFuturos a = cabecalho(carteira, kT0 + 30s, cadeia);
            acoes.ligar |= a.ligar;
            acoes.desligar |= a.desligar;
            acoes.apagar_placar |= a.apagar_placar;
            acoes.fechar_a_mao |= a.fechar_a_mao;
            acoes.ajustes_mudaram |= a.ajustes_mudaram;
        };
    }
    // Two frames: the framed groups take their height from the frame before.
    void olhar() {
        // Forgets what earlier frames located. Without it, a button that has gone would still be
        // found, and the checks that something is absent would mean nothing.
        onde.itens.clear();
        gui.quadro(desenho());
        gui.quadro(desenho());
    }
    // Looks first, so that the position clicked is that of the current layout. A fatal check
    // inside a helper only leaves the helper: the test goes on to its own checks.
    void clicar(const char* item) {
        olhar();
        ASSERT_TRUE(onde.itens.contains(item)) << item;
        gui.clicar(onde.itens[item].GetCenter(), desenho());
    }
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    LocalizadorDeItens onde;
    Carteira carteira;
    // Whether an option chain is arriving. With no map yet, it decides which of two explanations
    // the tab gives.
    bool cadeia = false;
    // Gathers requests across frames and clicks until a test resets it.
    AcoesDoFuturos acoes;
};

TEST_F(TelaFuturos, SemMapaDizPorQueEPedeLigar) {
    olhar();
    EXPECT_TRUE(onde.itens.contains("Sem cadeia de opções chegando: o setup não tem mapa para ler."));
    EXPECT_TRUE(onde.itens.contains("Sem posição agora."));
    EXPECT_FALSE(onde.itens.contains("Apagar placar"));
    EXPECT_FALSE(onde.itens.contains("Fechar à mão"));
    EXPECT_FALSE(onde.itens.contains("Desligar"));
    cadeia = true;
    olhar();
    EXPECT_TRUE(onde.itens.contains("Esperando o primeiro cálculo do QOR do BTC."));
    clicar("Ligar");
    EXPECT_TRUE(acoes.ligar);
    EXPECT_FALSE(acoes.desligar);
}

// The button to close by hand needs both an open trade and a stored map. The first look has the
// trade alone, and the map is added after it.
TEST_F(TelaFuturos, PosicaoAbertaMostraFecharAMaoSoComMapa) {
    carteira.ligado = true;
    carteira.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, std::nullopt, std::nullopt));
    olhar();
    EXPECT_FALSE(onde.itens.contains("Fechar à mão"));
    EXPECT_FALSE(onde.itens.contains("Sem posição agora."));
    carteira.ultimo_mapa = mapa(100500, 99800, 104000, 5e6, 102000);
    clicar("Fechar à mão");
    EXPECT_TRUE(acoes.fechar_a_mao);
    clicar("Apagar placar");
    EXPECT_TRUE(acoes.apagar_placar);
    clicar("Desligar");
    EXPECT_TRUE(acoes.desligar);
    // The flags have gathered over all three clicks, so this also shows that none of them asked to
    // switch on.
    EXPECT_FALSE(acoes.ligar);
    EXPECT_FALSE(acoes.ajustes_mudaram);
    // The buttons sit at the right end of their row, inside the group, the one to switch off last.
    EXPECT_LT(onde.itens["Apagar placar"].Max.x, onde.itens["Desligar"].Min.x);
    EXPECT_LE(onde.itens["Desligar"].Max.x, 1280.0f);
}

TEST_F(TelaFuturos, AlvoEVoltarAoPadraoMudamOsParametros) {
    clicar("o meio da faixa");
    EXPECT_EQ(carteira.setup.alvo, Alvo::MeioDaFaixa);
    EXPECT_TRUE(acoes.ajustes_mudaram);
    // Cleared because the flags only accumulate; the true left by the first click would hide that
    // the second one changes nothing.
    acoes = {};
    clicar("o meio da faixa");  // the current one: nothing changes
    EXPECT_FALSE(acoes.ajustes_mudaram);

    carteira.ligado = true;
    // Two settings are moved away from their defaults so that the reset has something to undo. The
    // recorded trade has to survive it, as the last check shows.
    carteira.setup.capital = 50;
    carteira.setup.faixa = false;
    carteira.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, 12.5, Motivo::Alvo));
    clicar("Voltar ao padrão");
    EXPECT_EQ(carteira.setup, Parametros{});
    EXPECT_TRUE(acoes.ajustes_mudaram);
    EXPECT_EQ(carteira.operacoes[0].resultado, 12.5);
}

TEST_F(TelaFuturos, NumerosDigitadosComVirgulaEmCadaCampo) {
    // Tall enough for the whole settings panel to be in view.
    ImGui::GetIO().DisplaySize = {1280.0f, 2000.0f};
    Parametros& s = carteira.setup;
    // Each case fills exactly one of the two pointers, for a decimal or a whole-number setting,
    // and leaves the other null; the reading below relies on that.
    struct Caso {
        const char* campo;
        const char* digitado;
        double* real;
        std::uint64_t* inteiro;
        double esperado;
    };
    const Caso casos[] = {
        {"gatilho_pct", "0,5", &s.gatilho_pct, nullptr, 0.5},
        {"furo_pct", "0,5", &s.furo_pct, nullptr, 0.5},
        {"stop_pct", "0,5", &s.stop_pct, nullptr, 0.5},
        {"alvo_r", "0,5", &s.alvo_r, nullptr, 0.5},
        {"faixa_minima_pct", "0,5", &s.faixa_minima_pct, nullptr, 0.5},
        {"tolerancia_parede_pct", "0,5", &s.tolerancia_parede_pct, nullptr, 0.5},
        {"minutos_maximos", "3", nullptr, &s.minutos_maximos, 3},
        {"espera_minutos", "15", nullptr, &s.espera_minutos, 15},
        {"risco_pct", "0,5", &s.risco_pct, nullptr, 0.5},
        {"capital", "12345,5", &s.capital, nullptr, 12345.5},
        {"alavancagem_maxima", "2,5", &s.alavancagem_maxima, nullptr, 2.5},
        {"taxa_pct", "0,07", &s.taxa_pct, nullptr, 0.07},
        {"escorregada_pct", "0,5", &s.escorregada_pct, nullptr, 0.5},
        {"funding_pct", "-0,5", &s.funding_pct, nullptr, -0.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        // Looks again before each field, so its position comes from the layout as it stands after
        // the edit before it.
        olhar();
        ASSERT_TRUE(onde.itens.contains(c.campo));
        // Reset for each field, so that each edit has to report the change by itself.
        acoes = {};
        gui.digitar(onde.itens[c.campo].GetCenter(), c.digitado, desenho());
        const double lido = c.real ? *c.real : static_cast<double>(*c.inteiro);
        EXPECT_DOUBLE_EQ(lido, c.esperado);
        EXPECT_TRUE(acoes.ajustes_mudaram);
    }
}

TEST_F(TelaFuturos, VinteOperacoesRolamNaAlturaDeQuinzeLinhas) {
    for (int i = 0; i < 20; ++i) carteira.operacoes.push_back(operacao(Lado::Comprado, Tese::Faixa, i, Motivo::Alvo));
    carteira.ultimo_mapa = mapa(100000, 99800, 104000, 5e6);
    olhar();
    // The table's size is not in ImGui's public interface, so the test reads the context's
    // internal pool of tables.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiTable* tabela = nullptr;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        const ImGuiTable* t = g.Tables.TryGetMapData(i);
        // Keeps the table drawn in the latest frame with eight columns, the number of cells
        // celulas_da_operacao returns for a trade; tables with another column count are passed
        // over.
        if (t != nullptr && t->LastFrameActive == g.FrameCount && t->ColumnsCount == 8) tabela = t;
    }
    ASSERT_NE(tabela, nullptr);
    // 330 is fifteen times 22 pixels. Twenty rows of that height would need 440, so the outer
    // height shows that the table scrolls and does not grow with its rows.
    EXPECT_FLOAT_EQ(tabela->OuterRect.GetHeight(), 330.0f);
}

}  // namespace
}  // namespace qor::app::futuros
