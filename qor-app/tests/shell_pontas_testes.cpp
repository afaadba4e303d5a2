// The tips setup in the application: both state files loaded at start, the candle flows the
// 1-second pulse follows, the simulation step on the candle replies, the tab's actions and saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "janela_sem_tela.hpp"
#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "ui/localizador.hpp"
#include "binance_futuros/conta.hpp"
#include "corretora_falsa.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "pontas/arquivo.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// Fixture that runs the real Aplicativo without a window. Its worker is replaced by two queues:
// `pedidos` receives what the application posts, `retornos` carries the replies a test invents.
// `app` is declared last, so it is destroyed first, while the queues and the `agora` its clock
// reads still exist.
class PontasNoAplicativo : public teste::AmbienteQor {
protected:
    // Called by each test rather than by SetUp, because the state files are read at start and a
    // test must be able to write them first.
    void iniciar() {
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        // Reads the member on each call, so a test that advances `agora` moves the application's
        // time without restarting it.
        a.relogio = [this] { return agora; };
        app = Aplicativo::novo(std::move(a));
    }
    std::filesystem::path arquivo(bool real) const {
        return dados() / "contas" / "sem-conta" / (real ? "pontas-btc-real.json" : "pontas-btc.json");
    }
    void quadro() { gui.quadro_livre([&] { app->atualizar(janela); }); }
    // Copies the subscription under the stream's lock, so the caller can inspect it unlocked. It
    // comes back empty when no setup wants candles.
    std::optional<EstadoFluxo::Dados> assinatura() {
        std::lock_guard l(app->fluxo->trava);
        return app->fluxo->assinatura;
    }

    // Queues one reply and handles it at once, without drawing a frame, so a test sees the state
    // right after that reply.
    void responder(Retorno r) {
        ASSERT_TRUE(retornos.enviar(std::move(r)).has_value());
        app->tratar_eventos_do_worker();
    }
    // Goes through the same loader as the tests of the start, so the checks see what was saved and
    // not what is in memory.
    pontas::Carteira no_disco(bool real) { return pontas::carregar(real, arquivo(real)).registro; }

    // 14/12/2026 13:06:00 UTC: 10:06 on the UTC−3 clock.
    system_clock::time_point agora = sys_days{2026y / December / 14} + 13h + 6min;
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

TEST(FluxoDasPontas, IntervalosDosSetupsLigados) {
    struct Caso {
        bool sim_ligado;
        std::uint32_t sim_min;
        bool real_ligado;
        std::uint32_t real_min;
        std::vector<std::uint32_t> esperado;
        bool real_com_pontas_no_livro = false;  // switched off with its tips still resting
    };
    // Equal intervals are asked for once: 5 and 5 give {5}, while 1 and 30 give {1, 30}. A setup
    // that is off adds nothing, except in the last case, where the real one still has tips in the
    // book and keeps its 30.
    const Caso casos[] = {
        {false, 5, false, 5, {}},        {true, 5, false, 1, {5}},      {false, 5, true, 30, {30}},
        {true, 1, true, 30, {1, 30}},    {true, 5, true, 5, {5}},       {false, 5, false, 30, {30}, true},
    };
    for (const Caso& c : casos) {
        pontas::Carteira s, r;
        s.ligado = c.sim_ligado;
        s.setup.minutos = c.sim_min;
        r.ligado = c.real_ligado;
        r.setup.minutos = c.real_min;
        // An empty Armadas is enough: what matters is that the optional holds a value, not the
        // prices inside it.
        if (c.real_com_pontas_no_livro) r.no_livro = pontas::Armadas{};
        EXPECT_EQ(intervalos_do_fluxo(s, r), c.esperado);
    }
}

TEST_F(PontasNoAplicativo, PartidaCarregaOsDoisArquivosEAssinaOFluxo) {
    pontas::Carteira sim;
    sim.ligado = true;
    sim.setup.minutos = 1;
    pontas::Carteira real;
    real.modo_real = true;
    real.ligado = true;
    real.setup.minutos = 30;
    ASSERT_TRUE(pontas::gravar(sim, arquivo(false)));
    ASSERT_TRUE(pontas::gravar(real, arquivo(true)));
    iniciar();
    EXPECT_TRUE(app->estado_pontas.simulado.ligado);
    EXPECT_FALSE(app->estado_pontas.simulado.modo_real);
    EXPECT_TRUE(app->estado_pontas.real.modo_real);
    EXPECT_FALSE(app->estado_pontas.real.ligado);  // real mode never comes back on by itself
    EXPECT_FALSE(app->aviso);

    // The subscription is brought up to date by the frame, not by loading. Only the simulator's 1
    // appears: the real setup's 30 is left out because it came back switched off.
    quadro();
    auto a = assinatura();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->intervalos, std::vector<std::uint32_t>{1});
    app->estado_pontas.simulado.ligado = false;
    quadro();
    EXPECT_FALSE(assinatura());
}

TEST_F(PontasNoAplicativo, ArquivoIlegivelNaPartidaFicaGuardadoEAvisa) {
    escrever(arquivo(true), "{\"ligado\": 1}");
    iniciar();
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 1u);
    EXPECT_NE(app->avisos_dos_arquivos[0].find("pontas-btc-real.json"), std::string::npos);
    EXPECT_EQ(conteudo(arquivo(true).string() + ".ilegivel"), "{\"ligado\": 1}");
    // The mode comes from which file was asked for, so it holds even when nothing could be read
    // from that file.
    EXPECT_TRUE(app->estado_pontas.real.modo_real);

    // A folder in the file's place: the save fails and names the instance.
    std::filesystem::create_directories(arquivo(false) / "x");
    app->gravar_pontas_com_aviso(false);
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 2u);  // the unreadable file's, then the failed save's
    EXPECT_TRUE(app->avisos_dos_arquivos[1].starts_with("Não consegui gravar o setup das pontas (simulador): "));
}

// Builds a candle from its offset to 10:00 on the UTC−3 clock: 5min starts at 10:05 and -5min at
// 09:55. The prices go in the order open, high, low, close.
data::Candle vela(minutes desde_10h, double abertura, double maxima, double minima, double fechamento) {
    data::Candle c;
    c.hora = local_days{2026y / December / 14} + 10h + desde_10h;
    c.abertura = abertura;
    c.maxima = maxima;
    c.minima = minima;
    c.fechamento = fechamento;
    return c;
}

TEST_F(PontasNoAplicativo, CandlesDoFluxoMovemOSimuladorEGravamSoQuandoAbreOuFecha) {
    pontas::Carteira sim;
    sim.ligado = true;
    ASSERT_TRUE(pontas::gravar(sim, arquivo(false)));
    iniciar();
    const std::string gravado = conteudo(arquivo(false));

    // With no closed candle in the reply the step is not taken: the setup only gets its waiting
    // message and no pair is kept for the tab.
    responder(UltimosCandles{std::nullopt, vela(5min, 1, 1, 1, 1), 5});
    EXPECT_EQ(app->estado_pontas.simulado.ultimo_recado, "Esperando o fluxo de candles juntar um candle fechado.");
    EXPECT_FALSE(app->estado_pontas.candles_simulado);

    const data::Candle fechado = vela(0min, 100000, 100500, 99500, 100000);
    // Here the 10:00 candle is still the current one. In the next reply it is the closed one, and
    // the tips are armed from it. That reply's range, 99990 to 100010, stays well inside 99500 to
    // 100500, so nothing fills yet.
    responder(UltimosCandles{vela(-5min, 1, 1, 1, 1), fechado, 5});  // first reading
    responder(UltimosCandles{fechado, vela(5min, 100000, 100010, 99990, 100000), 5});  // arms
    EXPECT_TRUE(app->estado_pontas.simulado.armadas);
    // The setup reads 5-minute candles, so a 1-minute reply must leave the kept pair as it was.
    responder(UltimosCandles{fechado, vela(5min, 100000, 100010, 99990, 100000), 1});  // another interval
    EXPECT_EQ(conteudo(arquivo(false)), gravado);  // nothing opened or closed: not saved
    ASSERT_TRUE(app->estado_pontas.candles_simulado);
    EXPECT_EQ(app->estado_pontas.candles_simulado->minutos, 5u);

    // The low of 99400 passes the buy tip at 99500, the low of the closed candle. The trade opens
    // at the tip's price, not at the low.
    responder(UltimosCandles{fechado, vela(5min, 100000, 100010, 99400, 99600), 5});  // the buy tip fills
    const pontas::Carteira lido = no_disco(false);
    ASSERT_EQ(lido.operacoes.size(), 1u);
    EXPECT_EQ(lido.operacoes[0].aberta.preco, 99500.0);
    // Stamped on the UTC−3 clock.
    EXPECT_EQ(lido.operacoes[0].aberta.quando, local_days{2026y / December / 14} + 10h + 6min);
    // The kept pair follows the newest reply, so its current candle closes at 99600.
    EXPECT_EQ(app->estado_pontas.candles_simulado->atual->fechamento, 99600.0);
}

TEST_F(PontasNoAplicativo, AcoesDaTelaAplicadasEGravadas) {
    iniciar();
    // The same instant as `agora`, already on the UTC−3 clock, since the actions are stamped with
    // the time handed to them.
    const DataHora agora_br = local_days{2026y / December / 14} + 10h + 6min;
    pontas::AcoesDaTela ligar;
    ligar.ligar = true;
    ligar.capital_da_conta = 1234.56;
    app->aplicar_acoes_das_pontas(false, ligar, 0, agora_br);
    pontas::Carteira lido = no_disco(false);
    EXPECT_TRUE(lido.ligado);
    EXPECT_EQ(lido.desde, agora_br);
    EXPECT_EQ(lido.setup.capital, 1234.56);

    // Parameters edited: the reading starts over and the kept pair is dropped.
    const data::Candle fechado = vela(0min, 100000, 100500, 99500, 100000);
    // Two replies are needed to arm the tips, which gives the edit below something to drop.
    responder(UltimosCandles{vela(-5min, 1, 1, 1, 1), fechado, 5});
    responder(UltimosCandles{fechado, vela(5min, 100000, 100010, 99990, 100000), 5});
    ASSERT_TRUE(app->estado_pontas.simulado.armadas);
    pontas::AcoesDaTela editou;
    editou.ajustes_mudaram = true;
    app->aplicar_acoes_das_pontas(false, editou, 0, agora_br);
    EXPECT_FALSE(app->estado_pontas.simulado.armadas);
    EXPECT_FALSE(app->estado_pontas.simulado.candle_lido);
    EXPECT_FALSE(app->estado_pontas.candles_simulado);

    // An empty record changes nothing and writes nothing.
    std::filesystem::remove(arquivo(false));
    // The file was removed first, so its absence afterwards proves that no save happened.
    app->aplicar_acoes_das_pontas(false, pontas::AcoesDaTela{}, 0, agora_br);
    EXPECT_FALSE(std::filesystem::exists(arquivo(false)));

    // Switching off with a price closes an open trade by hand and saves.
    pontas::Operacao o;
    // The trade is put straight into memory. The closing price used below, 100100, lies between
    // its 99310 and 100250, so neither level explains the exit and the reason must be the manual
    // one.
    o.aberta = {agora_br - 10min, pontas::Lado::Comprado, 100000, 0.1, 99310, 100250};
    o.porque = "x";
    app->estado_pontas.simulado.operacoes.push_back(o);
    pontas::AcoesDaTela desligar;
    desligar.desligar = true;
    app->aplicar_acoes_das_pontas(false, desligar, 100100, agora_br);
    lido = no_disco(false);
    EXPECT_FALSE(lido.ligado);
    ASSERT_EQ(lido.operacoes.size(), 1u);
    EXPECT_EQ(lido.operacoes[0].motivo, pontas::Motivo::Mao);
}

TEST_F(PontasNoAplicativo, AbaDesenhadaComOsDoisSetups) {
    iniciar();
    app->aplicar_mercado(Mercado::Binance);
    app->aba = Aba::Pontas;
    app->estado_pontas.vista = 2;
    // The second frame draws the tab again over the state the first one left.
    quadro();
    quadro();
    EXPECT_FALSE(app->aviso);
}

// The account panel of the real instance says what the exchange counts and asks: the minute's
// request weight of the last futures reply, and a 429/418 pause of the signed requests.
TEST_F(PontasNoAplicativo, ContaRealMostraOPesoEAPausaDaBinance) {
    teste::CorretoraFalsa corretora;
    corretora.peso("1430");
    auto cliente = data::ClienteFuturos::novo(data::Ambiente::Demo, teste::kChaveFalsa, teste::kSegredoFalso,
                                              corretora.servico());
    ASSERT_TRUE(cliente);
    // The weight is known only after a reply has carried it, so one balance request is made before
    // the application starts. The application never receives this client.
    ASSERT_TRUE(data::consultar_saldo_futuros(*cliente));
    // The pause runs 12 seconds from `agora`, until 13:06:12. The clock is later moved 13 seconds,
    // to 13:06:13, just past its end.
    data::pausas_da_binance()->registrar("http://pausa-das-pontas.invalid", 429, seconds{12}, agora);
    iniciar();
    app->aplicar_mercado(Mercado::Binance);
    app->aba = Aba::Pontas;
    app->estado_pontas.vista = 1;
    LocalizadorDeItens onde;
    // The locator keeps a pointer to the local `onde`, so it is uninstalled after the frames,
    // before `onde` goes out of scope.
    instalar_localizador(&onde);
    quadro();
    quadro();
    instalar_localizador(nullptr);
    EXPECT_TRUE(onde.itens.contains("real/peso_da_api"));
    EXPECT_TRUE(onde.itens.contains("real/pausa_da_binance"));
    // Once the pause is over the line goes.
    agora += seconds{13};
    instalar_localizador(&onde);
    // Entries from the earlier frames would still be there and hide that the pause line is gone.
    onde.itens.clear();
    quadro();
    instalar_localizador(nullptr);
    EXPECT_FALSE(onde.itens.contains("real/pausa_da_binance"));
}

}  // namespace
}  // namespace qor::app
