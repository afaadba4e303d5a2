// The Pontas tab: its texts and statistics as plain functions, its clicks in headless frames, and pictures
// of it in a real window under Xvfb.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "fmt.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/janela_de_teste.hpp"
#include "gui/texto_do_quadro.hpp"
#include "pontas/estatisticas.hpp"
#include "pontas/passo.hpp"
#include "telas/pontas/tela_pontas.hpp"
#include "telas/pontas/textos_das_pontas.hpp"

namespace qor::app::pontas {
namespace {

using namespace std::chrono;

// Every time in these tests hangs on this fixed day, so texts that print a date, such as "14/12
// 10:06:03", compare exactly whatever day the tests run.
const local_days kDia{2026y / December / 14};
// Minutes count from 10:00 and may be negative: as(-15min) is 09:45, the candle named in the open
// short's text.
DataHora as(minutes m) { return kDia + 10h + m; }

// Builds a finished trade. The result comes from the caller and is not worked out from the exit
// price, which stays 100250 for both sides and every reason, so tests must not expect the two to
// agree.
Operacao fechada(minutes de, minutes ate, Lado lado, double resultado, Motivo motivo) {
    Operacao o;
    // The protective levels mirror each other around the 100000 entry: a long stops 690 below and
    // takes profit 250 above, a short stops 690 above and takes profit 250 below.
    o.aberta = {as(de), lado, 100000, 0.144, lado == Lado::Comprado ? 99310.0 : 100690.0,
                lado == Lado::Comprado ? 100250.0 : 99750.0};
    o.candle = as(de - 5min);
    o.maxima = 100120;
    o.minima = 99880;
    o.porque = "Executou a ordem da mínima do candle de 14/12 10:00 (100.000,00).";
    o.fim = as(ate);
    o.preco_saida = 100250;
    o.motivo = motivo;
    o.resultado = resultado;
    return o;
}

// A simulation with a scoreboard, an open short and a pair armed; a real instance on with tips resting.
Carteira amostra_simulada() {
    Carteira c;
    c.ligado = true;
    c.desde = as(-120min);
    // One gain, one loss and one result of exactly zero, each with a different closing reason, so
    // the scoreboard has every kind of outcome to show.
    c.operacoes = {fechada(-100min, -87min, Lado::Comprado, 30.13, Motivo::Alvo),
                   fechada(-80min, -67min, Lado::Vendido, -107.9, Motivo::Stop),
                   fechada(-60min, -46min, Lado::Comprado, 0.0, Motivo::Tempo)};
    // No end time, exit price or result is set: that is what leaves this trade open, and what
    // gives the simulator a position for its "fechar" button to close.
    Operacao aberta;
    // The levels follow the same proportions as the closed trades: 100500 plus 0.69% is 101193.45,
    // and 100500 minus 0.25% is 100248.75.
    aberta.aberta = {as(-10min), Lado::Vendido, 100500, 0.143, 101193.45, 100248.75};
    aberta.candle = as(-15min);
    aberta.maxima = 100500;
    aberta.minima = 100100;
    aberta.porque = "Executou a ordem da máxima do candle de 14/12 09:45 (100.500,00).";
    c.operacoes.push_back(aberta);
    c.candles_sem_execucao = 4;
    c.candles_ambiguos = 1;
    c.ultimo_preco = 100380;
    // The text is fixed data, kept in step with the numbers above by hand: from 100380 to
    // 100248.75 is 131.25, or 0,13% of the price.
    c.ultimo_recado = "vendido a 100.500,00, alvo em 100.248,75 (0,13% daqui), stop em 101.193,45.";
    return c;
}

// Starts switched on with tips resting. Tests that need the "ligar" button or free editing of the
// size must set ligado to false first.
Carteira amostra_real() {
    Carteira c;
    c.modo_real = true;
    c.ligado = true;
    c.setup.capital = 2500;
    // The tips sit at 100500 and 99500, the same extremes as the closed candle in candles() and
    // the same prices as the two orders in conta(), so the three fixtures tell one story.
    c.no_livro = Armadas{as(0min), 100500, 99500, 99500.0, 100500.0, ""};
    c.ultimo_recado = "Compra em 99.500,00 e venda em 100.500,00, as pontas do candle de 10:00.";
    return c;
}

// The clock reads 10:07, so the 10:00 candle is closed and the 10:05 one is still forming.
VistaDeCandles candles() {
    VistaDeCandles v;
    data::Candle f;
    f.hora = kDia + 10h;
    f.abertura = 100000;
    f.maxima = 100500;
    f.minima = 99500;
    f.fechamento = 100200;
    // The forming candle starts as a copy and changes only its time and close, so both share the
    // extremes 100500 and 99500.
    data::Candle a = f;
    a.hora = kDia + 10h + 5min;
    a.fechamento = 100380;
    v.fechado = f;
    v.em_formacao = a;
    v.agora = as(7min);
    v.fluxo_ligado = true;
    return v;
}

// An account that has been read, at 10:06:03. A default VistaDaConta stands for one that has not
// been read yet, and the tab must tell the two apart.
VistaDaConta conta() {
    VistaDaConta c;
    c.ambiente = data::Ambiente::Demo;
    c.saldo = data::SaldoFuturos{"USDT", 1234.567, 1200.5, -3.2};
    // A position record with quantity zero: it is present, yet must read as flat.
    c.posicao = data::PosicaoFuturos{"BTCUSDT", 0.0, 0, 100400, 0, 3};
    data::OrdemAberta venda;
    venda.tipo = "LIMIT";
    venda.preco = 100500;
    venda.quantidade = 0.003;
    venda.papel = data::PapelOrdem::PontaVenda;
    // Copied after type and quantity are filled in, so the two tips differ only in price and role.
    data::OrdemAberta compra = venda;
    compra.preco = 99500;
    compra.papel = data::PapelOrdem::PontaCompra;
    c.ordens = {venda, compra};
    c.peso = 1201;
    c.lida_em = as(6min) + 3s;
    return c;
}

TEST(TextosDasPontas, Linhas) {
    // Cut to the cent and not rounded: rounding would give 1234.57, more than the balance really
    // holds.
    EXPECT_EQ(saldo_ao_centavo(1234.567), 1234.56);
    EXPECT_EQ(linha_da_posicao(std::nullopt).texto, "Posição: zerada.");
    // A record with quantity 0 reads the same as no record at all, even with its other fields
    // filled in.
    EXPECT_EQ(linha_da_posicao(data::PosicaoFuturos{"BTCUSDT", 0.0, 1, 1, 1, 1}).texto, "Posição: zerada.");
    // The sign of the quantity gives the side: -0.01 is written as "vendido 0,010", without the
    // minus.
    const LinhaDaPosicao v = linha_da_posicao(data::PosicaoFuturos{"BTCUSDT", -0.01, 100000, 100100, -1.5, 3});
    EXPECT_EQ(v.texto, "Posição: vendido 0,010 BTC a 100.000,00 (-1,50 USDT).");
    EXPECT_TRUE(v.negativa);
    data::OrdemAberta stop;
    stop.tipo = "STOP_MARKET";
    // With a price of 0 the line falls back to the trigger price. Further down the trigger is 0
    // and the price 5, and the line shows the 5.
    stop.preco = 0;
    stop.preco_gatilho = 99310;
    stop.quantidade = 0.1;
    stop.papel = data::PapelOrdem::Stop;
    EXPECT_EQ(linha_da_ordem(stop), "No livro: stop STOP_MARKET a 99.310,00 (0,100 BTC).");
    // Without a role the order is named by the plain word "ordem" in place of "stop"; the
    // exchange's type is still shown.
    stop.papel.reset();
    stop.preco_gatilho = 0;
    stop.preco = 5;
    EXPECT_EQ(linha_da_ordem(stop), "No livro: ordem STOP_MARKET a 5,00 (0,100 BTC).");
    // Without costs the break-even rate follows from the ratio alone: 2.76 / (2.76 + 1) = 73.4%.
    // Costs shrink the gains and deepen the losses, which lifts it to 78.8%.
    EXPECT_EQ(linha_da_razao(pontas::Setup{}),
              "Razão de 2,76 para 1: precisa de 78,8% de acerto para empatar com os custos, e de 73,4% sem custo "
              "nenhum.");
    EXPECT_EQ(linha_da_pausa(429, 12),
              "A Binance pediu pausa (HTTP 429): o app não manda ordem nem lê a conta por mais 12 s.");
    EXPECT_EQ(linha_da_pausa(418, 120), "A Binance bloqueou o IP por excesso de pedidos (HTTP 418): o app não manda "
                                        "ordem nem lê a conta por mais 120 s.");
    // Counts read with dots between thousands.
    EXPECT_EQ(linha_da_pausa(418, 259'200), "A Binance bloqueou o IP por excesso de pedidos (HTTP 418): o app não "
                                            "manda ordem nem lê a conta por mais 259.200 s.");
    EXPECT_EQ(linha_do_peso(1430), "Peso da API neste minuto: 1.430 de 2.400.");
    EXPECT_EQ(linha_do_peso(40), "Peso da API neste minuto: 40 de 2.400.");
    // Two columns share the width after a gap of 24: (1000 - 24) / 2 = 488 and (664 - 24) / 2 =
    // 320. At 500 the half would be 238, so the minimum of 320 holds.
    EXPECT_EQ(largura_da_coluna(1000), 488.0f);
    EXPECT_EQ(largura_da_coluna(664), 320.0f);
    EXPECT_EQ(largura_da_coluna(500), 320.0f);
}

TEST(TextosDasPontas, TamanhoDaPonta) {
    Carteira c;
    const data::Candle f = *candles().fechado;
    // A price of 0 means that none has arrived, and it is answered before any sizing is tried.
    EXPECT_EQ(valor_do_tamanho(c, f, 0).dica, "Sem preço ainda.");
    const ValorDoTamanho cabe = valor_do_tamanho(c, f, 100000);
    EXPECT_EQ(cabe.estilo, ValorDoTamanho::Estilo::Forte);
    // At the exchange's lot step, with a comma: "0,144 BTC", never "0.14400000000000002 BTC".
    ASSERT_EQ(cabe.texto.size(), std::string("0,144 BTC").size()) << cabe.texto;
    EXPECT_EQ(cabe.texto.substr(1, 1), ",") << cabe.texto;
    EXPECT_TRUE(cabe.texto.ends_with(" BTC")) << cabe.texto;
    // With 10 USDT the 1% risk is 0.10, while the smallest lot loses about 0.001 × 100000 × 0.69%
    // = 0.69 at the stop. Covering it takes 0.69 / 10 = 6.9%.
    c.setup.capital = 10;
    const ValorDoTamanho risco = valor_do_tamanho(c, f, 100000);
    EXPECT_EQ(risco.texto, "não cabe: o risco não paga");
    EXPECT_EQ(risco.dica, "O lote mínimo de 0,001 BTC arrisca 0,69 USDT neste stop, e 1% de 10,00 USDT dá 0,10. "
                          "Precisa de 6,9% de risco por operação, ou de mais capital.");
    // Now the risk fits and only leverage refuses: 20% of 50 is 10 USDT, well above 0.69, but the
    // smallest lot is worth about 100 USDT and leverage of 1 allows only 50.
    c.setup.risco_pct = 20;
    c.setup.alavancagem_maxima = 1;
    c.setup.capital = 50;
    EXPECT_EQ(valor_do_tamanho(c, f, 100000).texto, "não cabe: a alavancagem não deixa");
    // With longs only, the low at 99500 is the one tip left. A price of 99510 is about 0.01% from
    // it, too close, so the candle gets no order at all.
    c.setup.lados = Lados::SoComprado;
    EXPECT_EQ(valor_do_tamanho(c, f, 99510).dica, "Nenhuma ordem neste candle: a mínima está colada no preço.");
}

TEST(EstatisticasDasPontas, Placar) {
    Carteira c;
    EXPECT_EQ(calcular_estatisticas(c).fechadas, 0u);
    // The running total goes -50, -50, 30. Its peak before the fall is the starting 0, hence the
    // drawdown of 50. The durations of 13, 13 and 14 minutes give the mean of 40 / 3.
    c.operacoes = {fechada(0min, 13min, Lado::Comprado, -50, Motivo::Stop),
                   fechada(20min, 33min, Lado::Vendido, 0, Motivo::Tempo),
                   fechada(40min, 54min, Lado::Comprado, 80, Motivo::Alvo)};
    c.operacoes.push_back(Operacao{});  // open: counted by side only
    const EstatisticasPontas e = calcular_estatisticas(c);
    EXPECT_EQ(e.fechadas, 3u);
    EXPECT_EQ(e.ganhadoras, 2u);  // exactly 0 is a win
    EXPECT_EQ(e.resultado_liquido, 30.0);
    EXPECT_EQ(e.rebaixamento, 50.0);  // a first loss falls from 0
    EXPECT_EQ(e.fator_de_lucro, 80.0 / 50.0);
    EXPECT_EQ(e.expectativa, 10.0);
    EXPECT_EQ(e.sobre_capital, 0.3);
    EXPECT_EQ(e.duracao_media, 40.0 / 3.0);
    EXPECT_EQ(qor::core::formatar_numero_enxuto(e.duracao_media, 0, 1), "13,3");
    EXPECT_EQ(e.por_motivo[0].second, 1u);
    // A reason that closed no trade keeps its place in the list with a count of 0, so positions in
    // por_motivo stay fixed.
    EXPECT_EQ(e.por_motivo[3].second, 0u);
    // Two closed longs plus the open default trade, whose side counts as long, make 3; the single
    // short makes 1.
    EXPECT_EQ(por_lado(c), (std::pair<std::uint64_t, std::uint64_t>{3, 1}));

    c.operacoes = {fechada(0min, 1min, Lado::Comprado, 5, Motivo::Alvo)};
    // Gains without a loss give an infinite profit factor, so whatever prints it must cope with
    // infinity.
    EXPECT_EQ(calcular_estatisticas(c).fator_de_lucro, std::numeric_limits<double>::infinity());
    c.operacoes = {fechada(0min, 1min, Lado::Comprado, 0, Motivo::Alvo)};
    // Neither gain nor loss would be 0 / 0; the factor is defined as 0 so that no NaN reaches the
    // screen.
    EXPECT_EQ(calcular_estatisticas(c).fator_de_lucro, 0.0);
    // Zero capital is a value the division must survive: the return on capital falls back to 0.
    c.setup.capital = 0;
    EXPECT_EQ(calcular_estatisticas(c).sobre_capital, 0.0);
    EXPECT_NEAR(acerto_para_empatar(pontas::Setup{}), 78.78787878, 1e-6);
}

// Draws the tab without a window and clicks on items by name. While the screen draws, the
// installed locator fills onde with each item's rectangle, and clicar aims at its centre. An item
// can therefore be clicked only after a frame has drawn it.
class TelaDasPontas : public ::testing::Test {
protected:
    void SetUp() override { instalar_localizador(&onde); }
    // Uninstalled before the fixture dies, since the locator was installed as a bare pointer to
    // its member onde.
    void TearDown() override { instalar_localizador(nullptr); }
    std::function<void()> desenho() {
        // Every frame overwrites acoes, so a test must check an action right after the click and
        // before drawing another frame.
        return [this] { acoes = painel_de_ajuda(sim, real, vista, candles(), candles(), conta_); };
    }
    void clicar(const std::string& item) {
        // A fatal assertion inside a helper leaves only the helper: the test goes on after the
        // failure, without the click.
        ASSERT_TRUE(onde.itens.contains(item)) << item;
        gui.clicar(onde.itens[item].GetCenter(), desenho());
    }

    teste::ImguiSemJanela gui{{1600.0f, 1000.0f}};
    LocalizadorDeItens onde;
    Carteira sim = amostra_simulada();
    Carteira real = amostra_real();
    // 0 shows the simulator, 1 the real instance and 2 both side by side. The screen writes to it
    // when a view button is clicked.
    std::uint8_t vista = 2;
    VistaDaConta conta_ = conta();
    // Index 0 holds what was asked of the simulator and index 1 what was asked of the real
    // instance.
    std::array<AcoesDaTela, 2> acoes{};
};

TEST_F(TelaDasPontas, LigarORealPedeAMarcaEApagarOPlacarAoVivoPergunta) {
    real.ligado = false;
    // Drawn twice before the first click, because ImGui settles sizes over more than one frame and
    // the recorded rectangles must match the layout that receives the click.
    gui.quadro(desenho());
    gui.quadro(desenho());
    // Without the tick "Ligar" does nothing.
    clicar("real/ligar");
    EXPECT_FALSE(acoes[1].ligar);
    clicar("real/manda_ordem");
    clicar("real/ligar");
    EXPECT_TRUE(acoes[1].ligar);
    EXPECT_EQ(acoes[0], AcoesDaTela{});  // the other column untouched
    // The tick went with the click.
    clicar("real/ligar");
    EXPECT_FALSE(acoes[1].ligar);

    // Tips resting at the exchange: clearing the scoreboard asks first.
    clicar("real/apagar_placar");
    EXPECT_FALSE(acoes[1].apagar_placar);
    // The confirmation appears in answer to the click above; this frame draws it and records its
    // button, so that the next click can find it.
    gui.quadro(desenho());
    clicar("real/confirmar_apagar");
    EXPECT_TRUE(acoes[1].apagar_placar);
    EXPECT_EQ(acoes[0], AcoesDaTela{});

    // The simulation clears at once.
    clicar("simulador/apagar_placar");
    EXPECT_TRUE(acoes[0].apagar_placar);
    EXPECT_FALSE(acoes[1].apagar_placar);
}

// The position and order lines are a reading's, with its time: before the first one the tab says the
// account was not read, never that it is flat or holds none of ours.
TEST_F(TelaDasPontas, PosicaoEOrdensSoDeUmaLeituraComSuaHora) {
    vista = 1;
    // Position and orders are empty here too, which alone would look like a flat account; the
    // missing reading is what must decide the text.
    conta_ = VistaDaConta{};
    conta_.ambiente = data::Ambiente::Demo;
    gui.quadro(desenho());
    std::string dito = teste::texto_do_quadro(gui, desenho());
    EXPECT_EQ(dito.find("Posição: zerada."), std::string::npos) << dito;
    EXPECT_EQ(dito.find("Nenhuma ordem nossa no livro"), std::string::npos) << dito;
    EXPECT_NE(dito.find("A conta ainda não foi lida"), std::string::npos) << dito;

    conta_ = conta();
    dito = teste::texto_do_quadro(gui, desenho());
    EXPECT_NE(dito.find("Na leitura de 14/12 10:06:03:"), std::string::npos) << dito;
    EXPECT_NE(dito.find("Posição: zerada."), std::string::npos) << dito;
    EXPECT_EQ(dito.find("A conta ainda não foi lida"), std::string::npos) << dito;
}

// Without tips resting, the tips line says so; it never says that none of ours rests while the trade's
// stop is listed just above it.
TEST_F(TelaDasPontas, SemPontasNoLivroNaoNegaOStopListado) {
    vista = 1;
    conta_ = conta();
    data::OrdemAberta stop;
    stop.tipo = "STOP_MARKET";
    stop.preco_gatilho = 99310;
    stop.quantidade = 0.1;
    stop.papel = data::PapelOrdem::Stop;
    // The list is not empty but holds no tip, which is the case that separates "nenhuma ponta"
    // from "nenhuma ordem". Each sentence must exclude the other.
    conta_.ordens = {stop};
    std::string dito = teste::texto_do_quadro(gui, desenho());
    EXPECT_NE(dito.find("No livro: stop STOP_MARKET a 99.310,00 (0,100 BTC)."), std::string::npos) << dito;
    EXPECT_NE(dito.find("Nenhuma ponta nossa no livro da Binance."), std::string::npos) << dito;
    EXPECT_EQ(dito.find("Nenhuma ordem nossa no livro"), std::string::npos) << dito;

    conta_.ordens.clear();
    dito = teste::texto_do_quadro(gui, desenho());
    EXPECT_NE(dito.find("Nenhuma ordem nossa no livro da Binance."), std::string::npos) << dito;
    EXPECT_EQ(dito.find("Nenhuma ponta nossa"), std::string::npos) << dito;
}

TEST_F(TelaDasPontas, VistaEBotoesDoSimulador) {
    vista = 0;
    gui.quadro(desenho());
    gui.quadro(desenho());
    // The locator is new for each test and only view 0 has been drawn, so a missing name proves
    // that the real column was not drawn.
    EXPECT_FALSE(onde.itens.contains("real/ligar"));
    clicar("simulador/fechar");
    EXPECT_TRUE(acoes[0].fechar_a_mercado);
    EXPECT_EQ(acoes[1], AcoesDaTela{});
    clicar("simulador/desligar");
    EXPECT_TRUE(acoes[0].desligar);
    // Moves the setup away from its defaults; otherwise the reset would have nothing to change and
    // the checks below would prove little.
    sim.setup.capital = 5;
    clicar("simulador/voltar_ao_padrao");
    EXPECT_TRUE(acoes[0].ajustes_mudaram);
    EXPECT_EQ(sim.setup, pontas::Setup{});
    clicar("vista/Real");
    EXPECT_EQ(vista, 1);
}

TEST_F(TelaDasPontas, NumerosDigitadosComVirgulaNasRegrasDosDoisModos) {
    // Tall enough for the whole rules panel to be in view.
    ImGui::GetIO().DisplaySize = {1600.0f, 3000.0f};
    // Switched on, the real instance would hold back larger sizes until its tick is given, and
    // typed values such as 12345,5 would not reach the setup at once.
    real.ligado = false;
    for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}}) {
        vista = v;
        Carteira& c = v == 0 ? sim : real;
        const std::string prefixo = v == 0 ? "simulador/" : "real/";
        struct Caso {
            const char* campo;
            const char* digitado;
            double* valor;
            double esperado;
        };
        pontas::Setup& s = c.setup;
        // The time limit is copied into this double after each typing, so that its row can use the
        // same double pointer as the others.
        double minutos = 0.0;
        // The rows run in order on one setup that is not reset between them, so each typed value
        // has to differ from what the field already holds. The second capital row follows 12345,5
        // for that reason.
        const Caso casos[] = {
            {"Alvo (% do preço)", "0,5", &s.alvo_pct, 0.5},
            {"Stop (% do preço)", "0,5", &s.stop_pct, 0.5},
            {"Recuo da ordem (%)", "0,5", &s.recuo_pct, 0.5},
            {"Furo para executar (%)", "0,05", &s.furo_pct, 0.05},
            {"Distância mínima da ponta (%)", "0,5", &s.distancia_minima_pct, 0.5},
            {"Tempo máximo (min, 0 desliga)", "3", &minutos, 3.0},
            {"Risco por operação (%)", "0,5", &s.risco_pct, 0.5},
            {"Capital (USDT)", "12345,5", &s.capital, 12345.5},
            {"Capital (USDT)", "2.480,25", &s.capital, 2480.25},  // as the balance line writes it
            {"Alavancagem máxima (×)", "2,5", &s.alavancagem_maxima, 2.5},
            {"Taxa de maker (%)", "0,03", &s.taxa_maker_pct, 0.03},
            {"Taxa de taker (%)", "0,06", &s.taxa_taker_pct, 0.06},
            {"Escorregada (%)", "0,5", &s.escorregada_pct, 0.5},
            {"Funding por 8 h (%)", "-0,5", &s.funding_pct, -0.5},
        };
        for (const Caso& caso : casos) {
            SCOPED_TRACE(prefixo + caso.campo);
            // Names recorded in earlier frames would otherwise stay in the map and let a field
            // that is no longer drawn pass the check below.
            onde.itens.clear();
            gui.quadro(desenho());
            gui.quadro(desenho());
            const std::string item = prefixo + caso.campo;
            ASSERT_TRUE(onde.itens.contains(item));
            gui.digitar(onde.itens[item].GetCenter(), caso.digitado, desenho());
            minutos = static_cast<double>(s.minutos_maximos);
            EXPECT_DOUBLE_EQ(*caso.valor, caso.esperado);
            EXPECT_TRUE(acoes[v].ajustes_mudaram || *caso.valor == caso.esperado);
        }
    }
}

TEST_F(TelaDasPontas, RealLigadoNaoArrastaEPedeAMarcaQuandoOTamanhoCresce) {
    ImGui::GetIO().DisplaySize = {1600.0f, 3000.0f};
    vista = 1;
    ASSERT_TRUE(real.ligado);
    real.setup.capital = 2500;
    // Forgets old rectangles and draws twice, so that contains() speaks of the current screen and
    // clicks use current positions. It is needed after each step that adds or removes the size
    // proposal, since that can move the fields.
    const auto olhar = [&] {
        onde.itens.clear();
        gui.quadro(desenho());
        gui.quadro(desenho());
    };
    olhar();
    const std::string capital = "real/Capital (USDT)";
    ASSERT_TRUE(onde.itens.contains(capital));
    // A drag over the capital moves nothing.
    const ImVec2 c = onde.itens[capital].GetCenter();
    gui.arrastar(c, {c.x + 60.0f, c.y}, desenho(), 6);
    EXPECT_EQ(real.setup.capital, 2500.0);
    // Leaves any editing the press may have started in the field, so the typing below begins
    // afresh. Press and release each get a frame because ImGui reads keys per frame.
    gui.tecla(ImGuiKey_Escape, true);
    gui.quadro(desenho());
    gui.tecla(ImGuiKey_Escape, false);
    gui.quadro(desenho());

    // A larger capital waits for the tick.
    olhar();
    gui.digitar(onde.itens[capital].GetCenter(), "50000", desenho());
    // The typed value is held as a proposal; the setup that sizes orders still has 2500.
    EXPECT_EQ(real.setup.capital, 2500.0);
    olhar();
    ASSERT_TRUE(onde.itens.contains("real/aplicar_tamanho"));
    clicar("real/aplicar_tamanho");  // disabled without the tick
    EXPECT_EQ(real.setup.capital, 2500.0);
    olhar();
    clicar("real/manda_ordem_tamanho");
    olhar();
    clicar("real/aplicar_tamanho");
    EXPECT_EQ(real.setup.capital, 50000.0);
    EXPECT_TRUE(acoes[1].ajustes_mudaram);
    olhar();
    EXPECT_FALSE(onde.itens.contains("real/aplicar_tamanho"));

    // A smaller size needs no tick; neither does a rule that does not size.
    gui.digitar(onde.itens[capital].GetCenter(), "5000", desenho());
    EXPECT_EQ(real.setup.capital, 5000.0);
    olhar();
    gui.digitar(onde.itens["real/Alvo (% do preço)"].GetCenter(), "0,5", desenho());
    EXPECT_EQ(real.setup.alvo_pct, 0.5);
    // A tighter stop grows the size: it waits, and "Desfazer" drops it.
    olhar();
    // For the same money at risk, the size is that money divided by the stop distance, so a
    // smaller stop means a larger order although no capital or risk field was touched.
    gui.digitar(onde.itens["real/Stop (% do preço)"].GetCenter(), "0,2", desenho());
    EXPECT_EQ(real.setup.stop_pct, pontas::Setup{}.stop_pct);
    olhar();
    clicar("real/desfazer_tamanho");
    olhar();
    EXPECT_FALSE(onde.itens.contains("real/aplicar_tamanho"));
    EXPECT_EQ(real.setup.stop_pct, pontas::Setup{}.stop_pct);
}

TEST_F(TelaDasPontas, SoOSimuladorArrastaOsNumeros) {
    ImGui::GetIO().DisplaySize = {1600.0f, 3000.0f};
    real.ligado = false;
    const auto olhar = [&] {
        onde.itens.clear();
        gui.quadro(desenho());
        gui.quadro(desenho());
    };
    struct Caso {
        std::uint8_t vista;
        // A reference, so the loop changes and checks the fixture's own wallet, the one being
        // drawn, and not a copy.
        Carteira& carteira;
        const char* item;
        bool arrasta;
    };
    const Caso casos[] = {{0, sim, "simulador/Capital (USDT)", true}, {1, real, "real/Capital (USDT)", false}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.item);
        vista = caso.vista;
        caso.carteira.setup.capital = 2500;
        olhar();
        ASSERT_TRUE(onde.itens.contains(caso.item));
        // Switched off, the real instance's capital still sizes its orders once it is switched on.
        const ImVec2 c = onde.itens[caso.item].GetCenter();
        gui.arrastar(c, {c.x + 60.0f, c.y}, desenho(), 6);
        // One comparison covers both outcomes: the capital must change in the simulator and must
        // stay at 2500 in the real instance.
        EXPECT_EQ(caso.carteira.setup.capital != 2500.0, caso.arrasta);
        // Ends any editing left by the drag, so that the next case does not start with a field
        // still active.
        gui.tecla(ImGuiKey_Escape, true);
        gui.quadro(desenho());
        gui.tecla(ImGuiKey_Escape, false);
        gui.quadro(desenho());
    }
}

TEST_F(TelaDasPontas, PropostaDeTamanhoNaoDesfazOutraRegraMudadaDepois) {
    ImGui::GetIO().DisplaySize = {1600.0f, 3000.0f};
    vista = 1;
    ASSERT_TRUE(real.ligado);
    const auto olhar = [&] {
        onde.itens.clear();
        gui.quadro(desenho());
        gui.quadro(desenho());
    };
    // Another rule changed while a larger capital waits for its tick: the tick must never bring back the
    // value that rule had when the capital was typed.
    struct Caso {
        const char* nome;
        std::function<void()> mudar;
        std::function<bool(const pontas::Setup&)> ficou;
    };
    // Three ways for a rule to change: typed in a field, chosen with a button, or written straight
    // into the wallet without passing through the screen. The last one touches the very field the
    // proposal is about.
    const Caso casos[] = {
        {"alvo digitado", [&] { gui.digitar(onde.itens["real/Alvo (% do preço)"].GetCenter(), "0,5", desenho()); },
         [](const pontas::Setup& s) { return s.alvo_pct == 0.5; }},
        {"tempo gráfico", [&] { clicar("real/1 min"); }, [](const pontas::Setup& s) { return s.minutos == 1; }},
        {"capital da conta", [&] { real.setup.capital = 2000; },
         [](const pontas::Setup& s) { return s.capital == 2000; }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from the same rules, so a value left by the previous case cannot make
        // ficou true by itself.
        real.setup = pontas::Setup{};
        real.setup.capital = 2500;
        olhar();
        gui.digitar(onde.itens["real/Capital (USDT)"].GetCenter(), "50000", desenho());
        olhar();
        ASSERT_TRUE(onde.itens.contains("real/aplicar_tamanho"));
        caso.mudar();
        // Confirms that the change took effect before the tick is tried; without this, the later
        // check could not tell a change undone from one never made.
        ASSERT_TRUE(caso.ficou(real.setup));
        olhar();
        // The change may either leave the proposal standing or drop it, and both are accepted. If
        // it stands, it is applied, and the other rule must survive that. In the capital case the
        // final value must still be 2000, so the old 50000 may not win.
        if (onde.itens.contains("real/manda_ordem_tamanho")) {
            clicar("real/manda_ordem_tamanho");
            olhar();
            clicar("real/aplicar_tamanho");
        }
        EXPECT_TRUE(caso.ficou(real.setup));
        olhar();
        EXPECT_FALSE(onde.itens.contains("real/aplicar_tamanho"));
    }
}

// A notice opening at the bottom of the window shortens the tab: the last line, in view before, stays in view
// (scrolled to the end) instead of slipping under the notice.
TEST(PontasComAviso, UltimaLinhaFicaAVistaQuandoATelaEncurta) {
    teste::ImguiSemJanela gui{{1280.0f, 1400.0f}};
    Carteira sim = amostra_simulada();
    Carteira real = amostra_real();
    std::uint8_t vista = 0;
    // Captured by reference in desenhar, so changing it shortens the window from the next frame
    // on.
    float altura = 1400.0f;
    const auto desenhar = [&] {
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize({1280.0f, altura});
        ImGui::Begin("##painel_central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        painel_de_ajuda(sim, real, vista, candles(), candles(), conta());
        ImGui::End();
    };
    // Searches by part of the name because ImGui builds a child window's full name from its
    // parent's name and an id. Returns null when the region has not been drawn.
    const auto regiao = [] {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (std::string_view(w->Name).find("instancias_pontas") != std::string_view::npos) return w;
        }
        return static_cast<ImGuiWindow*>(nullptr);
    };
    // Several frames, because ImGui takes the scroll range from content measured in an earlier
    // frame; a single one would read a stale ScrollMax.
    for (int i = 0; i < 4; ++i) gui.quadro_livre(desenhar);
    ASSERT_NE(regiao(), nullptr);
    ASSERT_EQ(regiao()->ScrollMax.y, 0.0f) << "the whole tab should fit before the notice";
    altura = 700.0f;  // the notice opened
    for (int i = 0; i < 4; ++i) gui.quadro_livre(desenhar);
    ImGuiWindow* w = regiao();
    // Needed for the next check to mean anything: with no scroll range, a position of 0 would pass
    // as being at the end.
    EXPECT_GT(w->ScrollMax.y, 0.0f);
    EXPECT_GE(w->Scroll.y, w->ScrollMax.y - 1.0f);
}

TEST(FotografiaDasPontas, OsDoisLadoALado) {
    // Pictures need a real display, so without one the test is reported as skipped and not as
    // failed.
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Carteira sim = amostra_simulada();
    Carteira real = amostra_real();
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    std::uint8_t vista = 0;
    // Captures by reference, so each picture shows the view set just before it.
    auto desenhar = [&] { painel_de_ajuda(sim, real, vista, candles(), candles(), conta()); };
    ASSERT_TRUE(teste::fotografar(foto, desenhar, "tela-pontas.png"));
    vista = 2;
    ASSERT_TRUE(teste::fotografar(foto, desenhar, "tela-pontas-os-dois.png"));
    foto.largura = 1600;
    foto.altura = 1000;
    foto.tema_escuro = false;
    ASSERT_TRUE(teste::fotografar(foto, desenhar, "tela-pontas-os-dois-grande.png"));
    vista = 1;
    ASSERT_TRUE(teste::fotografar(foto, desenhar, "tela-pontas-real-grande.png"));
}

}  // namespace
}  // namespace qor::app::pontas
