// The followed Bitcoin structures in the application: the list loaded at start and on a switch of
// crypto exchange, a new analysis followed at the live prices, and settlement at expiry with each
// exchange's own prices, asked of the loopback fakes through the worker's handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ajustes/pastas.hpp"
#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "ui/localizador.hpp"
#include "binance_falsa.hpp"
#include "deribit_falsa.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "simulador_btc/carteira.hpp"
#include "worker/cripto.hpp"
#include "worker_falso.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
namespace sb = simulador_btc;

const sb::Data kVenc = 2026y / December / 11d;
const std::string kC = "BTC-261211-100000-C";
const std::string kP = "BTC-261211-90000-P";

sb::Acompanhada seguida(sb::Data venc, std::string nome, nanoseconds depois = 0ns) {
    sb::Acompanhada a;
    a.registrada = local_days{2026y / December / 1d} + 10h + depois;
    a.vencimento = venc;
    a.nome = std::move(nome);
    a.spot = 95000;
    a.caixa = -1000;
    a.pernas = {{kC, 100000, true, true, 1, 1000}};
    return a;
}

// Always "chooses" the same file to import.
class DialogoDeImportacao : public plataforma::DialogosDeArquivo {
public:
    explicit DialogoDeImportacao(std::filesystem::path p) : p_(std::move(p)) {}
    std::expected<std::optional<std::filesystem::path>, std::string> escolher_para_gravar(
        std::string_view, std::string_view, const plataforma::FiltroDeArquivo&) override {
        return std::optional<std::filesystem::path>{};
    }
    std::expected<std::optional<std::filesystem::path>, std::string> escolher_para_abrir(
        std::string_view, const plataforma::FiltroDeArquivo&) override {
        return p_;
    }

private:
    std::filesystem::path p_;
};

class SimuladorBtcNoAplicativo : public teste::AmbienteQor {
protected:
    void TearDown() override {
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }
    void iniciar() {
        AmbienteDoAplicativo a;
        a.dialogos = std::make_shared<DialogoDeImportacao>(pasta_ / "pacote.json");
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [this] { return agora; };
        app = Aplicativo::novo(std::move(a));
        postados();
    }
    void quadro() {
        gui.quadro_livre([&] { app->atualizar(janela); });
    }
    std::vector<Pedido> postados() {
        std::vector<Pedido> v;
        while (auto p = pedidos.tentar_receber()) v.push_back(std::move(*p));
        return v;
    }
    std::vector<BuscarLiquidacoes> pedidos_de_liquidacao() {
        std::vector<BuscarLiquidacoes> v;
        for (auto& p : postados()) {
            if (auto* l = std::get_if<BuscarLiquidacoes>(&p)) v.push_back(*l);
        }
        return v;
    }
    void responder(Retorno r) { ASSERT_TRUE(retornos.enviar(std::move(r)).has_value()); }
    // The request served by the worker's own handler against the exchanges' fakes, its reply fed back.
    void atender(const BuscarLiquidacoes& p, const data::ServicosCripto& servicos) {
        EstadoCriptoDoTrabalho estado;
        teste::Coletor coletor;
        ServicosWorker s;
        s.cripto = servicos;
        atender_cripto(p, estado, coletor.saida.servindo(p), s);  // as the worker thread serves it
        for (auto& r : coletor.drenar()) responder(std::move(r));
    }
    void gravar_arquivo(bool deribit, std::vector<sb::Acompanhada> estruturas) {
        sb::Carteira c;
        c.deribit = deribit;
        c.estruturas = std::move(estruturas);
        ASSERT_TRUE(sb::gravar(c, pasta_de_estado()));
    }
    sb::Carteira no_arquivo(bool deribit) { return sb::carregar(deribit, pasta_de_estado()).registro; }
    // Clicks "Importar" on the settings' account tab; the dialog chooses pacote.json.
    void importar() {
        LocalizadorDeItens onde;
        instalar_localizador(&onde);
        app->aba = Aba::Ajustes;
        app->aba_dos_ajustes = AbaAjustes::Conta;
        quadro();
        auto it = onde.itens.find("Importar");
        ASSERT_NE(it, onde.itens.end());
        gui.clicar_com(it->second.GetCenter(), [&] { quadro(); });
        instalar_localizador(nullptr);
        // The dialog answers on its own thread; the frame after its answer carries the import out.
        const auto limite = steady_clock::now() + 60s;
        while (app->dialogo_de_arquivo.aberto() && steady_clock::now() < limite) {
            std::this_thread::sleep_for(1ms);
            quadro();
        }
        ASSERT_FALSE(app->dialogo_de_arquivo.aberto());
    }
    void publicar_analise(std::vector<data::EstruturaSugerida> e) {
        gravar_estado_analise_cripto(*app->ia.analise_cripto, ia::Pronta{std::move(e)});
        ++app->ia.analise_cripto->contador;  // as the job does once the slot holds its result
    }

    system_clock::time_point agora = sys_days{2026y / December / 14d} + 12h;
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

TEST_F(SimuladorBtcNoAplicativo, ListaDaBinanceNaPartidaEDaDeribitNaTroca) {
    gravar_arquivo(false, {seguida(2027y / January / 29d, "Binance")});
    gravar_arquivo(true, {seguida(2027y / January / 29d, "Deribit")});
    iniciar();
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Binance");
    EXPECT_FALSE(app->estruturas_btc.carteira.deribit);

    // A change in memory goes to Binance's file when the user moves to Deribit, whose list comes in.
    app->estruturas_btc.carteira.estruturas.push_back(seguida(2027y / January / 29d, "Nova", 1s));
    app->aplicar_mercado(Mercado::Deribit);
    EXPECT_EQ(no_arquivo(false).estruturas.size(), 2u);
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Deribit");
    EXPECT_TRUE(app->estruturas_btc.carteira.deribit);

    // B3 keeps the list of the last crypto exchange; coming back to it keeps the list in memory.
    app->aplicar_mercado(Mercado::B3);
    EXPECT_TRUE(app->estruturas_btc.carteira.deribit);
    app->aplicar_mercado(Mercado::Deribit);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Deribit");
    app->aplicar_mercado(Mercado::Binance);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas.size(), 2u);
    EXPECT_FALSE(app->estruturas_btc.carteira.deribit);
}

// A switch of exchange whose save fails must not load the other file over the only copy of the
// list (an attached run included): the list stays, the user is told, and the save is tried again.
TEST_F(SimuladorBtcNoAplicativo, TrocaSemConseguirGravarGuardaAListaNaMemoria) {
    gravar_arquivo(true, {seguida(2027y / January / 29d, "Deribit")});
    iniciar();
    app->estruturas_btc.carteira.estruturas.push_back(seguida(2027y / January / 29d, "Enviada à Binance"));
    const auto arquivo = sb::caminho_da_carteira(false, pasta_de_estado());
    std::filesystem::remove(arquivo);
    std::filesystem::create_directories(arquivo / "no-lugar-do-arquivo");

    app->aplicar_mercado(Mercado::Deribit);
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Enviada à Binance");
    EXPECT_FALSE(app->estruturas_btc.carteira.deribit);
    quadro();
    ASSERT_TRUE(app->aviso);
    EXPECT_NE(app->aviso->find("Não consegui gravar o simulador da Binance"), std::string::npos) << *app->aviso;
    EXPECT_NE(app->aviso->find("continua na memória e não abri a da Deribit"), std::string::npos) << *app->aviso;
    agora += 6s;
    quadro();  // tried again, and failed again: nothing changes either
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Enviada à Binance");
    EXPECT_FALSE(app->estruturas_btc.carteira.deribit);

    std::filesystem::remove_all(arquivo);
    agora += 6s;
    quadro();
    ASSERT_EQ(no_arquivo(false).estruturas.size(), 1u);
    EXPECT_EQ(no_arquivo(false).estruturas[0].nome, "Enviada à Binance");
    EXPECT_TRUE(app->estruturas_btc.carteira.deribit);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Deribit");
}

TEST_F(SimuladorBtcNoAplicativo, ImportacaoRecarregaAListaDaCorretoraMostrada) {
    gravar_arquivo(true, {seguida(2027y / January / 29d, "Antes")});
    iniciar();
    app->aplicar_mercado(Mercado::Deribit);
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Antes");
    sb::Carteira nova;
    nova.estruturas = {seguida(2027y / January / 29d, "Importada"), seguida(2027y / January / 29d, "Outra", 1s)};
    escrever(pasta_ / "pacote.json", R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {"simulador-btc-deribit.json": )" +
                                         sb::texto_da_carteira(nova) + "}}");
    importar();
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 2u) << app->resultado_exportacao;
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Importada");
    EXPECT_TRUE(app->estruturas_btc.carteira.deribit);
}

TEST_F(SimuladorBtcNoAplicativo, ImportacaoSoRecarregaOsArquivosQueOPacoteTrouxe) {
    gravar_arquivo(false, {seguida(2027y / January / 29d, "NoArquivo")});
    iniciar();
    // A change that lives only in memory (its save failed) must survive an import that did not
    // bring this file.
    app->estruturas_btc.carteira.estruturas.push_back(seguida(2027y / January / 29d, "SoNaMemoria", 1s));
    escrever(pasta_ / "pacote.json", R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {}})");
    importar();
    EXPECT_EQ(app->resultado_exportacao, "Ajustes lidos de " + (pasta_ / "pacote.json").string() + ".");
    EXPECT_TRUE(app->ajustes.tema_escuro);
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 2u);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[1].nome, "SoNaMemoria");
}

TEST_F(SimuladorBtcNoAplicativo, ArquivoIlegivelNaPartidaFicaGuardadoComAviso) {
    escrever(pasta_de_estado() / "simulador-btc.json", "{\"estruturas\": [}");
    iniciar();
    EXPECT_TRUE(app->estruturas_btc.carteira.estruturas.empty());
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 1u);
    EXPECT_NE(app->avisos_dos_arquivos[0].find("simulador-btc.json"), std::string::npos);
    EXPECT_EQ(conteudo(pasta_de_estado() / "simulador-btc.json.ilegivel"), "{\"estruturas\": [}");
}

// The notice that a file was kept aside and its list started empty is the only word the user gets of
// it: the requests that clear the notice line (the B3 session, the Deribit chain asked on the switch)
// leave it, each file keeps its own line, and it goes when the user closes it.
TEST_F(SimuladorBtcNoAplicativo, AvisoDeArquivoIlegivelFicaAteOUsuarioFechar) {
    const std::vector<std::string> ilegiveis = {"simulador-ia.json", "simulador-btc.json",
                                                "simulador-btc-deribit.json", "futuros-qor.json"};
    for (const auto& nome : ilegiveis) escrever(pasta_de_estado() / nome, "{\"estruturas\": [}");
    escrever(config(), "min_oi = ");
    iniciar();
    ResumoDaFonte s;
    s.ativos = {"PETR4"};
    s.data = 2026y / December / 11d;
    responder(PregaoCarregado{s});
    quadro();
    app->aplicar_mercado(Mercado::Deribit);  // asks the Deribit chain, which clears the notice line
    quadro();
    const auto nomeado = [&](const std::string& nome) {
        return std::count_if(app->avisos_dos_arquivos.begin(), app->avisos_dos_arquivos.end(), [&](const std::string& a) {
                   return a.starts_with(nome + " está ilegível");
               }) == 1;
    };
    for (const auto& nome : ilegiveis) EXPECT_TRUE(nomeado(nome)) << nome;
    EXPECT_TRUE(nomeado("config.toml"));
    EXPECT_EQ(app->avisos_dos_arquivos.size(), ilegiveis.size() + 1);

    LocalizadorDeItens onde;
    instalar_localizador(&onde);
    quadro();
    for (const auto& a : app->avisos_dos_arquivos) EXPECT_TRUE(onde.itens.contains(a)) << a;
    auto entendi = onde.itens.find("Entendi");
    ASSERT_NE(entendi, onde.itens.end());
    gui.clicar_com(entendi->second.GetCenter(), [&] { quadro(); });
    EXPECT_TRUE(app->avisos_dos_arquivos.empty());
    // Back on Binance the list read at start is not read again: nothing new to say.
    app->aplicar_mercado(Mercado::Binance);
    quadro();
    EXPECT_TRUE(app->avisos_dos_arquivos.empty());
}

TEST_F(SimuladorBtcNoAplicativo, AnaliseNovaEntraNoSimuladorPeloLivroAoVivo) {
    iniciar();
    app->aplicar_mercado(Mercado::Binance);
    data::EstruturaSugerida boa;
    boa.estrutura = "Compra de call";
    boa.vencimento = kVenc;
    data::PernaSugerida c;
    c.simbolo = kC;
    c.strike = 100000;
    boa.pernas = {c};
    data::EstruturaSugerida ruim = boa;
    ruim.estrutura = "Venda de put";
    ruim.pernas[0].simbolo = kP;
    ruim.pernas[0].put = true;
    ruim.pernas[0].vendida = true;

    // No live snapshot yet: the suggestions are dropped.
    publicar_analise({boa});
    quadro();
    EXPECT_TRUE(app->estruturas_btc.carteira.estruturas.empty());
    EXPECT_EQ(app->estruturas_btc.sugeridas.size(), 1u);

    RetratoDeOpcoes r;
    r.indice = 95500;
    r.vivo = true;
    data::SerieCripto linha;
    linha.vencimento = kVenc;
    linha.simbolo = kC;
    linha.bid = 1200;
    linha.ask = 1250;
    r.series = {linha};
    linha.simbolo = kP;
    linha.bid = 0;
    r.series.push_back(linha);
    app->aba = Aba::Simulador;
    responder(r);
    publicar_analise({boa, ruim});
    quadro();
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
    const sb::Acompanhada& a = app->estruturas_btc.carteira.estruturas[0];
    EXPECT_EQ(a.caixa, -1250);
    EXPECT_EQ(a.spot, 95500);
    EXPECT_EQ(a.registrada, sb::DataHora{duration_cast<nanoseconds>(agora.time_since_epoch())});
    EXPECT_EQ(no_arquivo(false), app->estruturas_btc.carteira);
    ASSERT_TRUE(app->aviso);
    EXPECT_EQ(*app->aviso, "Fora do simulador, por falta dos dois lados do livro: Venda de put (" + kP + ").");
    // The same result is taken once.
    quadro();
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
}

TEST_F(SimuladorBtcNoAplicativo, AnaliseDeOutraCorretoraNaoEntraNestaLista) {
    iniciar();
    app->aplicar_mercado(Mercado::Binance);
    app->estruturas_btc.mercado_da_analise = Mercado::Deribit;
    RetratoDeOpcoes r;
    r.indice = 95500;
    responder(r);
    data::EstruturaSugerida s;
    s.estrutura = "X";
    s.vencimento = kVenc;
    data::PernaSugerida p;
    p.simbolo = "BTC-11DEC26-100000-C";
    p.bid = 1;
    p.ask = 2;
    s.pernas = {p};
    publicar_analise({s});
    quadro();
    EXPECT_TRUE(app->estruturas_btc.carteira.estruturas.empty());
    ASSERT_TRUE(app->aviso);
    EXPECT_EQ(*app->aviso, "A análise era da Deribit; as estruturas não entraram no simulador da Binance.");
}

TEST_F(SimuladorBtcNoAplicativo, BinanceLiquidaNoVencimentoMesmoForaDaJanelaDoHistorico) {
    // One expiry in the latest window, one long gone from it.
    const sb::Data antigo = 2023y / August / 1d;
    gravar_arquivo(false, {seguida(kVenc, "Recente"), seguida(antigo, "Antiga", 1s), seguida(2027y / March / 26d, "Aberta", 2s)});
    iniciar();
    teste::BinanceFalsa b;
    std::vector<std::pair<std::int64_t, double>> linhas;
    for (int i = 0; i < 1300; ++i) {
        const sys_days d = sys_days{antigo} + days{i};
        linhas.push_back({duration_cast<milliseconds>((d + 8h).time_since_epoch()).count(), 30000.0 + i});
    }
    linhas.push_back({duration_cast<milliseconds>((sys_days{kVenc} + 8h).time_since_epoch()).count(), 103000.0});
    b.exercicios(linhas);

    quadro();  // on B3 no exchange is read: the list waits for its market
    EXPECT_TRUE(pedidos_de_liquidacao().empty());
    app->aplicar_mercado(Mercado::Binance);
    postados();
    quadro();
    auto v = pedidos_de_liquidacao();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FALSE(v[0].deribit);
    EXPECT_EQ(v[0].vencimentos, (std::vector<sb::Data>{antigo, kVenc}));
    quadro();
    EXPECT_TRUE(pedidos_de_liquidacao().empty());  // 300 s between requests

    atender(v[0], b.servicos());
    quadro();
    const auto& e = app->estruturas_btc.carteira.estruturas;
    ASSERT_TRUE(e[0].liquidacao && e[1].liquidacao);
    EXPECT_EQ(e[0].liquidacao->preco, 103000.0);
    EXPECT_DOUBLE_EQ(e[0].liquidacao->resultado, -1000 + 3000);
    EXPECT_EQ(e[1].liquidacao->preco, 30000.0);
    EXPECT_DOUBLE_EQ(e[1].liquidacao->resultado, -1000);
    EXPECT_FALSE(e[2].liquidacao);
    EXPECT_EQ(no_arquivo(false), app->estruturas_btc.carteira);

    // Nothing awaits settlement any more: no request, whatever the time.
    app->estruturas_btc.ultima_liquidacao.reset();
    quadro();
    EXPECT_TRUE(pedidos_de_liquidacao().empty());
}

TEST_F(SimuladorBtcNoAplicativo, DeribitLiquidaComOsPrecosDaDeribit) {
    gravar_arquivo(true, {seguida(kVenc, "Deribit")});
    iniciar();
    app->aplicar_mercado(Mercado::Deribit);
    postados();
    teste::BinanceFalsa b;
    b.exercicios({{duration_cast<milliseconds>((sys_days{kVenc} + 8h).time_since_epoch()).count(), 999999.0}});
    teste::DeribitFalsa d;
    d.entregas({{"2026-12-11", 101500.0}});
    auto servicos = b.servicos();
    servicos.deribit = d.servicos().deribit;

    quadro();
    auto v = pedidos_de_liquidacao();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0].deribit);

    // A Binance reply asked before the switch settles nothing in Deribit's list.
    responder(Liquidacoes{{{kVenc, 999999.0}}, false, {}});
    quadro();
    EXPECT_FALSE(app->estruturas_btc.carteira.estruturas[0].liquidacao);

    atender(v[0], servicos);
    quadro();
    const auto& a = app->estruturas_btc.carteira.estruturas[0];
    ASSERT_TRUE(a.liquidacao);
    EXPECT_EQ(a.liquidacao->preco, 101500.0);
    EXPECT_DOUBLE_EQ(a.liquidacao->resultado, -1000 + 1500);
    EXPECT_EQ(b.servidor().contar("GET", "/eapi/v1/exerciseHistory"), 0u);
    EXPECT_EQ(no_arquivo(true), app->estruturas_btc.carteira);
}

TEST_F(SimuladorBtcNoAplicativo, VencimentoSemPrecoNaCorretoraParaDePedirComAviso) {
    const sb::Data recente = 2026y / December / 13d;  // yesterday: the price may still come
    const sb::Data velho = 2026y / December / 1d;
    gravar_arquivo(false, {seguida(recente, "Ontem"), seguida(velho, "Velha", 1s)});
    iniciar();
    teste::BinanceFalsa b;
    b.exercicios({});
    app->aplicar_mercado(Mercado::Binance);
    postados();

    quadro();
    auto v = pedidos_de_liquidacao();
    ASSERT_EQ(v.size(), 1u);
    atender(v[0], b.servicos());
    quadro();
    ASSERT_TRUE(app->aviso);
    EXPECT_EQ(*app->aviso,
              "A Binance não tem preço de liquidação para 01/12/2026: as estruturas desse vencimento ficam sem liquidar.");
    EXPECT_FALSE(app->estruturas_btc.carteira.estruturas[1].liquidacao);

    // 300 s later only yesterday's expiry is asked for.
    app->estruturas_btc.ultima_liquidacao = steady_clock::now() - 300s;
    quadro();
    v = pedidos_de_liquidacao();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].vencimentos, std::vector<sb::Data>{recente});

    // A failed request (the exchange's documented 5xx) leaves every structure as it was; being a timed
    // reading, its text goes to the simulator tab's line, not to the notice nor the busy line.
    teste::BinanceFalsa fora;
    fora.historico_exercicio(
        R"({"code":-1001,"msg":"Internal error; unable to process your request. Please try again."})", 500);
    app->aviso.reset();
    app->status = "Calculando BTC...";
    atender(v[0], fora.servicos());
    quadro();
    EXPECT_FALSE(app->estruturas_btc.carteira.estruturas[0].liquidacao);
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_EQ(app->status, "Calculando BTC...");
    const auto linhas = app->falhas_de_fundo.da_aba(Aba::Simulador);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_TRUE(linhas[0].starts_with("Não consegui os preços de liquidação: ")) << linhas[0];
}

TEST_F(SimuladorBtcNoAplicativo, VencimentoDeHojeSoAPartirDasOitoUtc) {
    gravar_arquivo(false, {seguida(2026y / December / 14d, "Hoje")});
    agora = sys_days{2026y / December / 14d} + 7h + 59min + 59s;
    iniciar();
    app->aplicar_mercado(Mercado::Binance);
    postados();
    quadro();
    EXPECT_TRUE(pedidos_de_liquidacao().empty());
    agora += 1s;
    quadro();
    EXPECT_EQ(pedidos_de_liquidacao().size(), 1u);
}

}  // namespace
}  // namespace qor::app
