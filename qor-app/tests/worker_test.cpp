#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "arquivo_atomico.hpp"
#include "caches/candles.hpp"
#include "grafico_yahoo_falso.hpp"
#include "pasta_temporaria.hpp"
#include "worker/atender_b3.hpp"
#include "worker/cripto.hpp"
#include "worker/pulsos.hpp"
#include "worker/worker.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::resumo;

TEST(Mensagens, NumerosDosPedidos) {
    const std::pair<Pedido, std::uint32_t> casos[] = {
        {DadosParaIa{}, 0},        {CarregarPregao{}, 2},      {CarregarCripto{}, 3},    {CalcularRanking{}, 4},
        {ListarAtivos{}, 5},       {BuscarCandlesDoAtivo{}, 7}, {CalcularAtivo{}, 8},     {BuscarCandles{}, 9},
        {LerFluxoDeCandles{}, 10}, {LerRetratoDeOpcoes{}, 11}, {MontarListaDoDia{}, 12}, {BuscarLiquidacoes{}, 13},
        {LerContaDeOpcoes{}, 14},  {LerContaDeFuturos{}, 15},  {AcompanharPlanos{}, 16}, {ConferirFechamentos{}, 17},
        {ConferirOrdemDeOpcao{}, 18},
    };
    for (const auto& [p, n] : casos) {
        EXPECT_EQ(tipo_do_pedido(p), n);
        EXPECT_EQ(pedido_leve(p), n == 9 || n == 10 || n == 11) << n;
    }
    EXPECT_EQ(tipo_do_retorno(Erro{}), 18u);
    EXPECT_EQ(tipo_do_retorno(CandlesDoAtivo{}), 16u);
    EXPECT_EQ(tipo_do_retorno(OrdemDeOpcaoConferida{}), 19u);
}

TEST(Roteamento, LevesParaLeveOsDemaisParaTrabalhoEFechaAmbasNoFim) {
    auto [ped_tx, ped_rx] = Canal<Pedido>::criar();
    auto [trab_tx, trab_rx] = Canal<Pedido>::criar();
    auto [leve_tx, leve_rx] = Canal<Pedido>::criar();
    const std::vector<Pedido> pedidos{CarregarPregao{},        BuscarCandles{{}, "PETR4", 5}, CalcularAtivo{{}, "BTC", {}},
                                      LerFluxoDeCandles{{}, 1}, CalcularRanking{},            LerRetratoDeOpcoes{true},
                                      LerContaDeFuturos{}};
    for (const auto& p : pedidos) ASSERT_TRUE(ped_tx.enviar(p));
    ped_tx = {};  // every sender gone: the router drains and ends
    std::thread fila(rotear_pedidos, std::move(ped_rx), std::move(trab_tx), std::move(leve_tx));
    fila.join();

    std::vector<std::uint32_t> trabalho, leve;
    while (auto p = trab_rx.receber()) trabalho.push_back(tipo_do_pedido(*p));
    while (auto p = leve_rx.receber()) leve.push_back(tipo_do_pedido(*p));
    EXPECT_EQ(trabalho, (std::vector<std::uint32_t>{2, 8, 4, 15}));
    EXPECT_EQ(leve, (std::vector<std::uint32_t>{9, 10, 11}));
}

TEST(Roteamento, EncaminhamentoQueFalhaEncerraAFila) {
    auto [ped_tx, ped_rx] = Canal<Pedido>::criar();
    auto [trab_tx, trab_rx] = Canal<Pedido>::criar();
    auto [leve_tx, leve_rx] = Canal<Pedido>::criar();
    trab_rx = {};  // "qor-worker" is gone
    ASSERT_TRUE(ped_tx.enviar(CalcularRanking{}));
    std::thread fila(rotear_pedidos, std::move(ped_rx), std::move(trab_tx), std::move(leve_tx));
    fila.join();  // ends although `pedidos` still has a sender
    EXPECT_FALSE(leve_rx.receber());
    EXPECT_FALSE(ped_tx.enviar(CalcularRanking{}));  // and a later post fails
}

// Requests served by the "qor-worker" loop: the crypto kinds answer in place, the rest
// through the B3 handler.
TEST(LacoTrabalho, CriptoNoLugarODemaisNoAtendenteB3) {
    teste::PortaFechada fechada;
    ServicosWorker servicos;
    servicos.cripto = data::ServicosCripto::todos_em(fechada.endereco());
    struct Caso {
        Pedido pedido;
        std::vector<std::string> respostas;  // each reply begins so
    } casos[] = {
        {CalcularAtivo{{}, "BTC", {}}, {"E:Carregue a Binance antes de calcular."}},
        {CalcularAtivo{{}, "btc", {}}, {"E:Carregue um pregão antes de calcular."}},
        {CalcularAtivo{{}, "BTC ", {}}, {"E:Carregue um pregão antes de calcular."}},
        {CarregarCripto{true}, {"E:Não consegui carregar a Deribit: a Deribit não respondeu: o servidor recusou a conexão"}},
        {CarregarCripto{false}, {"E:Não consegui carregar a Binance: a Binance (opções) não respondeu: o servidor recusou a conexão"}},
        {BuscarLiquidacoes{}, {"E:Não consegui os preços de liquidação: a Binance (opções) não respondeu: o servidor recusou a conexão"}},
        {LerContaDeOpcoes{}, {"E:recusado (0): o ambiente está em papel: nenhuma ordem sai do app"}},
        {LerContaDeFuturos{}, {"F:Modo real: recusado (0): o ambiente está em papel: nenhuma ordem de futuro sai do app"}},
        {CalcularRanking{}, {"E:Carregue um pregão antes do ranking."}},
    };
    for (auto& c : casos) {
        teste::Coletor coletor;
        auto [tx, rx] = Canal<Pedido>::criar();
        ASSERT_TRUE(tx.enviar(c.pedido));
        tx = {};
        laco_trabalho(std::move(rx), coletor.saida, servicos);
        const auto rs = coletor.drenar();
        const auto r = resumo(rs);
        ASSERT_EQ(r.size(), c.respostas.size()) << tipo_do_pedido(c.pedido);
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_TRUE(r[i].starts_with(c.respostas[i])) << r[i];
            // Every failure names the request it answers, so that the window applies it to that one only.
            if (const auto* erro = std::get_if<Erro>(&rs[i])) {
                EXPECT_EQ(erro->de, origem_do_pedido(c.pedido)) << r[i];
            }
        }
        EXPECT_EQ(coletor.janela->pedidos(), 1u);
    }
}

// A window whose repaint holds "qor-worker" until the test lets it go, so the test can
// post while a long request is in the middle of its work.
class JanelaQuePrende : public teste::JanelaContada {
public:
    void repintar() const override {
        teste::JanelaContada::repintar();
        char nome[32] = {};
        pthread_getname_np(pthread_self(), nome, sizeof nome);
        if (std::string_view(nome) != "qor-worker") return;
        std::unique_lock l(m_);
        preso_ = true;
        cv_.notify_all();
        cv_.wait(l, [&] { return solto_; });
    }
    void esperar_preso() const {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return preso_; });
    }
    void soltar() const {
        std::lock_guard l(m_);
        solto_ = true;
        cv_.notify_all();
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    mutable bool preso_ = false;
    mutable bool solto_ = false;
};

TEST(Worker, PedidoLeveRespondidoEnquantoOTrabalhoEstaOcupadoEFimLimpo) {
    auto janela = std::make_shared<JanelaQuePrende>();
    teste::PastaTemporaria pasta;
    teste::PortaFechada fechada;
    ServicosWorker servicos;
    servicos.selic.endereco = fechada.endereco();
    servicos.b3.historico = servicos.b3.site = servicos.b3.arquivos = fechada.endereco();
    servicos.cripto = data::ServicosCripto::todos_em(fechada.endereco());
    auto [pedidos, retornos] = iniciar_worker(janela, servicos);

    Ajustes a = Ajustes::padrao();
    a.cache = pasta / "cache";
    ASSERT_TRUE(pedidos.enviar(CarregarPregao{a, teste::kDia}));
    janela->esperar_preso();  // "qor-worker" is inside the session load
    ASSERT_TRUE(pedidos.enviar(LerFluxoDeCandles{pasta / "cache", 5}));
    auto r = retornos.receber();  // the load's first progress text
    ASSERT_TRUE(r);
    EXPECT_EQ(resumo({*r}), std::vector<std::string>{std::string("P:") + kBuscandoSelic});
    r = retornos.receber();  // answered by "qor-leve" while the load waits
    ASSERT_TRUE(r);
    ASSERT_TRUE(std::holds_alternative<UltimosCandles>(*r));
    EXPECT_EQ(std::get<UltimosCandles>(*r).minutos, 5u);
    janela->soltar();

    pedidos = {};  // the window closes: every thread ends and the reply queue closes
    std::vector<Retorno> resto;
    while (auto x = retornos.receber()) resto.push_back(std::move(*x));
    ASSERT_FALSE(resto.empty());
    EXPECT_TRUE(resumo(resto).back().starts_with("E:Não consegui a taxa Selic (")) << resumo(resto).back();

    const auto threads = janela->threads();
    EXPECT_EQ(std::count(threads.begin(), threads.end(), "qor-leve"), 1);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), "qor-worker"), static_cast<long>(threads.size()) - 1);
}

TEST(WorkerDeathTest, ThreadQueNaoSobeParaOProgramaComSeuTexto) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<const char*, const char*> casos[] = {
        {"qor-fila", "subir a thread da fila"},
        {"qor-worker", "subir a thread de trabalho"},
        {"qor-leve", "subir a thread dos candles"},
    };
    for (const auto& [nome, texto] : casos) {
        ServicosWorker s;
        s.lancar = [falha = std::string(nome)](const std::string& n, std::function<void()> corpo) {
            return n != falha && lancar_thread_nomeada(n, std::move(corpo));
        };
        EXPECT_DEATH(iniciar_worker(std::make_shared<teste::JanelaContada>(), s), texto);
    }
}

// ---- candles of the chart on "qor-leve" ----

data::MapaCandles candles_de(year_month_day dia, std::initializer_list<int> minutos) {
    data::MapaCandles m;
    for (const int mi : minutos) {
        data::Candle c;
        c.abertura = c.maxima = c.minima = c.fechamento = 10.0 + mi;
        c.volume = 100;
        c.hora = local_days{dia} + 10h + std::chrono::minutes{mi};
        m[dia].push_back(c);
    }
    return m;
}

class CandlesLeves : public ::testing::Test {
protected:
    teste::ServidorFalso yahoo;
    teste::PastaTemporaria pasta;
    teste::Coletor coletor;
    ServicosWorker servicos;
    void SetUp() override {
        servicos.yahoo.base = yahoo.endereco();
        servicos.yahoo.total = 5s;
        servicos.yahoo.pausar = [](milliseconds) {};
        servicos.yahoo.agora = [] { return sys_days{teste::kDia} + 20h; };
    }
    void atender(BuscarCandles p) { atender_leve(Pedido{std::move(p)}, coletor.saida, servicos); }
};

TEST_F(CandlesLeves, CacheDepoisOsFrescos) {
    std::filesystem::create_directories(pasta / "cache");
    data::gravar_cache_candles(*data::caminho_cache_candles(pasta / "cache", "PETR4", 5),
                               candles_de(teste::kDia, {0}));
    const auto t0 = teste::unix_mercado(teste::kDia, 10h);
    const auto t1 = teste::unix_mercado(teste::kDia, 10h + 5min);
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA",
                    {200, {}, teste::resposta_grafico({{t0, "10", "10", "10", "10", "100"},
                                                       {t1, "15", "15", "15", "15", "100"}})});
    atender({pasta / "cache", "PETR4", 5});
    const auto rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), (std::vector<std::string>{"R7", "R7"}));
    EXPECT_EQ(std::get<Candles>(rs[0]).candles.size(), 1u);
    // Each says which it is: the window takes a stale-chart notice away only with fresh bars.
    EXPECT_TRUE(std::get<Candles>(rs[0]).guardados);
    const auto& frescos = std::get<Candles>(rs[1]);
    EXPECT_FALSE(frescos.guardados);
    EXPECT_EQ(frescos.ativo, "PETR4");
    EXPECT_EQ(frescos.minutos, 5u);
    ASSERT_EQ(frescos.candles.size(), 2u);
    EXPECT_EQ(frescos.candles[1].fechamento, 15.0);
    EXPECT_EQ(coletor.janela->pedidos(), 2u);
}

// With the service failing, the cached bars are all the chart has: it gets them once, and then
// the failure, so that the bars never pass for a fresh reading.
TEST_F(CandlesLeves, CacheComOServicoEmFalhaDizQueNaoAtualizou) {
    const auto t0 = teste::unix_mercado(teste::kDia, 10h);
    struct Caso {
        const char* nome;
        teste::RespostaFalsa resposta;
        const char* causa;
    } casos[] = {
        {"503 com erro em JSON", {503, {{"Content-Type", "application/json"}}, R"({"finance":{"result":null,"error":{"code":"Service Unavailable"}}})", {}},
         "HTTP 503"},
        {"429", {429, {{"Retry-After", "30"}}, "Too Many Requests", {}}, "HTTP 429"},
        {"página HTML com 200", {200, {{"Content-Type", "text/html"}}, "<html><body>Wi-Fi do hotel</body></html>", {}},
         "formato inesperado"},
        {"200 vazio", {200, {}, "", {}}, "formato inesperado"},
        {"JSON cortado", {200, {}, teste::resposta_grafico({{t0, "10", "10", "10", "10", "100"}}).substr(0, 40), {}},
         "formato inesperado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        servicos.yahoo.pausas = std::make_shared<data::PausasDaBinance>();  // each case's own service
        teste::PastaTemporaria aqui;
        std::filesystem::create_directories(aqui / "cache");
        data::gravar_cache_candles(*data::caminho_cache_candles(aqui / "cache", "PETR4", 5), candles_de(teste::kDia, {0}));
        yahoo.responder("GET", "/v8/finance/chart/PETR4.SA", c.resposta);
        for (const bool do_pulso : {false, true}) {
            BuscarCandles p{aqui / "cache", "PETR4", 5};
            if (do_pulso) p.do_pulso = std::make_shared<const FichaDoPulso>();
            atender(std::move(p));
            const auto rs = coletor.drenar();
            ASSERT_EQ(rs.size(), 2u) << resumo(rs)[0];
            EXPECT_EQ(std::get<Candles>(rs[0]).candles.size(), 1u);
            const auto* erro = std::get_if<Erro>(&rs[1]);
            ASSERT_TRUE(erro) << resumo(rs)[1];
            EXPECT_TRUE(erro->texto.starts_with("O gráfico de PETR4 não foi atualizado e mostra os candles guardados: "))
                << erro->texto;
            EXPECT_NE(erro->texto.find(c.causa), std::string::npos) << erro->texto;
            // The chart's own line, whoever asked: it must not cancel a pending load or list.
            EXPECT_EQ(erro->de.value().de_fundo, DeFundo::Grafico);
        }
    }
}

// The pulse keeps away from a refusing or failing chart service: after a 429 it waits the
// Retry-After, after other failures in a row a wait that doubles, and the chart's line says when
// the next attempt goes; a good reply ends the back-off.
TEST_F(CandlesLeves, PulsoRespeitaORetryAfterERecuaNasFalhas) {
    sys_seconds agora = sys_days{teste::kDia} + 20h;
    servicos.yahoo.agora = [&agora] { return agora; };
    std::filesystem::create_directories(pasta / "cache");
    data::gravar_cache_candles(*data::caminho_cache_candles(pasta / "cache", "PETR4", 5), candles_de(teste::kDia, {0}));
    EstadoCriptoLeve estado;
    const auto pulso = [&] {
        atender_leve(Pedido{BuscarCandles{pasta / "cache", "PETR4", 5, std::make_shared<const FichaDoPulso>()}}, estado,
                     coletor.saida, servicos);
        return coletor.drenar();
    };
    const auto linha = [](const std::vector<Retorno>& rs) {
        return rs.empty() || !std::holds_alternative<Erro>(rs.back()) ? std::string() : std::get<Erro>(rs.back()).texto;
    };
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA", {429, {{"Retry-After", "30"}}, "Too Many Requests", {}});
    auto rs = pulso();
    EXPECT_TRUE(linha(rs).ends_with("; nova tentativa em 30 s")) << linha(rs);
    EXPECT_EQ(yahoo.total_de_pedidos(), 1u);
    agora += 29s;
    EXPECT_TRUE(pulso().empty());
    EXPECT_EQ(yahoo.total_de_pedidos(), 1u);

    agora += 2s;
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA", {503, {}, "fora", {}});
    rs = pulso();
    EXPECT_EQ(yahoo.total_de_pedidos(), 2u);
    EXPECT_TRUE(linha(rs).ends_with("; nova tentativa em 10 s")) << linha(rs);
    agora += 9s;
    EXPECT_TRUE(pulso().empty());
    agora += 2s;
    rs = pulso();
    EXPECT_EQ(yahoo.total_de_pedidos(), 3u);
    EXPECT_TRUE(linha(rs).ends_with("; nova tentativa em 20 s")) << linha(rs);

    agora += 21s;
    const auto t0 = teste::unix_mercado(teste::kDia, 10h);
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA",
                    {200, {}, teste::resposta_grafico({{t0, "10", "10", "10", "10", "100"}})});
    rs = pulso();
    EXPECT_EQ(linha(rs), "");
    agora += 1s;
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA", {503, {}, "fora", {}});
    rs = pulso();  // the good reply ended the back-off: the next pulse asks, and waits 5 s after
    EXPECT_EQ(yahoo.total_de_pedidos(), 5u);
    EXPECT_TRUE(linha(rs).ends_with("; nova tentativa em 5 s")) << linha(rs);
}

TEST_F(CandlesLeves, SemCacheESemServicoSoErro) {
    yahoo.responder("GET", "/v8/finance/chart/VALE3.SA", {503, {}, "fora"});
    atender({pasta / "cache", "VALE3", 5});
    const auto rs = resumo(coletor.drenar());
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_TRUE(rs[0].starts_with("E:")) << rs[0];
    EXPECT_NE(rs[0].find("HTTP 503"), std::string::npos) << rs[0];
}

TEST_F(CandlesLeves, TickerQueNaoEDeBolsaNaoViraCaminhoNemEndereco) {
    atender({pasta / "cache", "../../etc/x", 5});
    const auto rs = resumo(coletor.drenar());
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_TRUE(rs[0].starts_with("E:"));
    EXPECT_EQ(yahoo.total_de_pedidos(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));
}

// The chart's bars, asked by the tab or by its pulse: their failure is the chart's own line either way.
TEST_F(CandlesLeves, FalhaDosCandlesEDoGraficoQuemQuerQuePeca) {
    yahoo.responder("GET", "/v8/finance/chart/VALE3.SA", {503, {}, "fora"});
    for (const bool do_pulso : {false, true}) {
        BuscarCandles p{pasta / "cache", "VALE3", 5};
        if (do_pulso) p.do_pulso = std::make_shared<const FichaDoPulso>();
        atender(std::move(p));
        const auto rs = coletor.drenar();
        ASSERT_EQ(rs.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<Erro>(rs[0]));
        EXPECT_EQ(std::get<Erro>(rs[0]).de.value().de_fundo, DeFundo::Grafico);
    }
}

TEST_F(CandlesLeves, CacheVazioNosAjustesNaoLeNemGravaNaPastaAtual) {
    const auto t0 = teste::unix_mercado(teste::kDia, 10h);
    yahoo.responder("GET", "/v8/finance/chart/PETR4.SA",
                    {200, {}, teste::resposta_grafico({{t0, "10", "10", "10", "10", "100"}})});
    const auto antes = std::filesystem::current_path();
    std::filesystem::current_path(pasta.caminho());
    // A cache of the working folder that must not be read.
    data::gravar_cache_candles("candles-PETR4-5m-v2.json", candles_de(teste::kDia, {30, 35, 40}));
    const std::string guardado = *data::ler_arquivo("candles-PETR4-5m-v2.json");
    atender({"", "PETR4", 5});
    const auto rs = coletor.drenar();
    std::filesystem::current_path(antes);
    ASSERT_EQ(resumo(rs), std::vector<std::string>{"R7"});
    EXPECT_EQ(std::get<Candles>(rs[0]).candles.size(), 1u);
    EXPECT_EQ(*data::ler_arquivo(pasta / "candles-PETR4-5m-v2.json"), guardado);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.caminho()), {}), 1);
}

// A handler that throws: the request gets its error and the thread serves the next one.
TEST_F(CandlesLeves, ExcecaoNoAtendimentoViraErroDoPedidoEOLacoSegue) {
    std::filesystem::create_directories(pasta / "cache");
    for (const char* ativo : {"PETR4", "VALE3"}) {
        data::gravar_cache_candles(*data::caminho_cache_candles(pasta / "cache", ativo, 15),
                                   candles_de(teste::kDia, {0}));
    }
    servicos.yahoo.agora = []() -> system_clock::time_point { throw std::runtime_error("relógio quebrado"); };
    const std::string falha = "E:Falha inesperada ao atender o pedido: relógio quebrado";

    // "qor-leve": the pulse's request fails in the background; the flow read after it is answered.
    {
        auto [tx, rx] = Canal<Pedido>::criar();
        ASSERT_TRUE(tx.enviar(BuscarCandles{pasta / "cache", "PETR4", 15, std::make_shared<const FichaDoPulso>()}));
        ASSERT_TRUE(tx.enviar(LerFluxoDeCandles{pasta / "cache", 5}));
        tx = {};
        laco_leve(std::move(rx), coletor.saida, servicos);
        const auto rs = coletor.drenar();
        EXPECT_EQ(resumo(rs), (std::vector<std::string>{"R7", falha, "R8"}));
        ASSERT_EQ(rs.size(), 3u);
        EXPECT_EQ(std::get<Erro>(rs[1]).de.value().de_fundo, DeFundo::Grafico);
    }
    // "qor-worker": the same for the detail's candles, then the ranking is refused as usual.
    {
        auto [tx, rx] = Canal<Pedido>::criar();
        ASSERT_TRUE(tx.enviar(BuscarCandlesDoAtivo{pasta / "cache", "VALE3", true}));
        ASSERT_TRUE(tx.enviar(CalcularRanking{}));
        tx = {};
        laco_trabalho(std::move(rx), coletor.saida, servicos);
        const auto rs = coletor.drenar();
        EXPECT_EQ(resumo(rs), (std::vector<std::string>{falha, "E:Carregue um pregão antes do ranking."}));
        ASSERT_EQ(rs.size(), 2u);
        EXPECT_EQ(std::get<Erro>(rs[0]).de.value().de_fundo, DeFundo::Nao);
    }
}

// The window's timed readings are background requests; what the user asks for is not.
TEST(PedidosDeFundo, SoAsLeiturasCronometradas) {
    const std::pair<Pedido, DeFundo> casos[] = {
        {BuscarCandles{"", "PETR4", 5, std::make_shared<const FichaDoPulso>()}, DeFundo::Grafico},
        {BuscarCandles{"", "PETR4", 5}, DeFundo::Grafico},  // the chart tab's own request
        {LerRetratoDeOpcoes{true}, DeFundo::Retrato},
        {BuscarLiquidacoes{false, {}}, DeFundo::Liquidacoes},
        {LerContaDeOpcoes{"k", "s", Ambiente::Real, true}, DeFundo::Conta},
        {LerContaDeOpcoes{"k", "s", Ambiente::Real}, DeFundo::Nao},  // the settings' connection test
        {CarregarCripto{false}, DeFundo::Nao},
        {LerContaDeFuturos{}, DeFundo::Nao},
    };
    for (const auto& [pedido, esperado] : casos) EXPECT_EQ(fundo_do_pedido(pedido), esperado) << tipo_do_pedido(pedido);
}

// The barrier's answer to a futures-account request that threw is the message reply, the one that frees
// the real tips setup's next request; any other request's is an error of the same background kind.
TEST(BarreiraDoWorker, RespostaDeCadaPedidoQueFalha) {
    const Retorno futuros = falha_inesperada(true, "sem memória");
    ASSERT_TRUE(std::holds_alternative<RecadoDeFuturos>(futuros));
    EXPECT_EQ(std::get<RecadoDeFuturos>(futuros).texto, "Falha inesperada ao atender o pedido: sem memória");
    const Retorno conta = falha_inesperada(false, "x");
    ASSERT_TRUE(std::holds_alternative<Erro>(conta));
    // Sent by the outlet serving a timed account reading, it is that reading's.
    teste::Coletor coletor;
    coletor.saida.servindo(LerContaDeOpcoes{"k", "s", Ambiente::Real, true}).enviar(conta);
    const auto rs = coletor.drenar();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(std::get<Erro>(rs[0]).de.value().de_fundo, DeFundo::Conta);
}

// ---- pulses ----

// Drives a pulse cycle by cycle: each wait runs `antes` for that cycle; after the last
// cycle the request queue's receiver is dropped so the next post fails and the pulse ends.
struct Ciclos {
    std::shared_ptr<Canal<Pedido>::Receptor> rx;
    std::vector<std::function<void()>> antes;
    std::vector<std::vector<std::uint32_t>> postados;  // kinds seen at the start of each wait
    std::vector<milliseconds> esperas;
    std::size_t i = 0;
    void operator()(milliseconds d) {
        esperas.push_back(d);
        std::vector<std::uint32_t> vistos;
        while (auto p = rx->tentar_receber()) {
            vistos.push_back(tipo_do_pedido(*p));
            if (auto* f = std::get_if<LerFluxoDeCandles>(&*p)) vistos.back() = 1000 + f->minutos;
        }
        if (i > 0) postados.push_back(vistos);
        if (i < antes.size()) {
            antes[i++]();
        } else {
            *rx = {};
        }
    }
};

TEST(Pulsos, CincoSegundosPostaSoComAssinatura) {
    auto [tx, rx] = Canal<Pedido>::criar();
    auto assinatura = std::make_shared<AssinaturaCandles>();
    auto assinar = [&](std::optional<AssinaturaCandles::Dados> d) {
        return [&, d] {
            std::lock_guard l(assinatura->trava);
            assinatura->assinatura = d;
        };
    };
    auto ciclos = std::make_shared<Ciclos>();
    ciclos->rx = std::make_shared<Canal<Pedido>::Receptor>(std::move(rx));
    ciclos->antes = {assinar(std::nullopt), assinar(AssinaturaCandles::Dados{"c", "PETR4", 15}),
                     assinar(std::nullopt), assinar(AssinaturaCandles::Dados{"c", "VALE3", 5})};
    pulso_cinco_segundos(tx, assinatura, [ciclos](milliseconds d) { (*ciclos)(d); });
    EXPECT_EQ(ciclos->postados, (std::vector<std::vector<std::uint32_t>>{{}, {9}, {}, {9}}));
    EXPECT_EQ(ciclos->esperas.front(), 5000ms);
}

TEST(Pulsos, CincoSegundosNaoPostaOutroEnquantoOUltimoNaoFoiAtendido) {
    auto [tx, rx0] = Canal<Pedido>::criar();
    auto rx = std::make_shared<Canal<Pedido>::Receptor>(std::move(rx0));
    auto assinatura = std::make_shared<AssinaturaCandles>();
    assinatura->assinatura = AssinaturaCandles::Dados{"c", "PETR4", 15};
    std::vector<Pedido> sem_resposta;  // requests "qor-leve" has not finished yet
    std::vector<std::size_t> postados;
    int ciclo = 0;
    const auto dormir = [&](milliseconds) {
        std::size_t n = 0;
        while (auto p = rx->tentar_receber()) {
            EXPECT_NE(std::get<BuscarCandles>(*p).do_pulso, nullptr);
            sem_resposta.push_back(std::move(*p));
            ++n;
        }
        if (ciclo > 0) postados.push_back(n);
        switch (ciclo++) {
        case 3:
            sem_resposta.clear();  // answered
            break;
        case 5: {
            std::lock_guard l(assinatura->trava);
            assinatura->assinatura->minutos = 5;  // another subscription while one is on its way
            break;
        }
        case 6:
            // Served, so that the pulse posts once more and finds the queue gone.
            ASSERT_EQ(sem_resposta.size(), 2u);
            EXPECT_EQ(std::get<BuscarCandles>(sem_resposta[1]).minutos, 5u);
            sem_resposta.clear();
            *rx = {};
            break;
        default:
            break;
        }
    };
    pulso_cinco_segundos(tx, assinatura, dormir);
    EXPECT_EQ(postados, (std::vector<std::size_t>{1, 0, 0, 1, 0, 1}));
}

TEST(Pulsos, SegundoPostaUmPorIntervalo) {
    auto [tx, rx] = Canal<Pedido>::criar();
    auto fluxo = std::make_shared<EstadoFluxo>();
    auto assinar = [&](std::optional<EstadoFluxo::Dados> d) {
        return [&, d] {
            std::lock_guard l(fluxo->trava);
            fluxo->assinatura = d;
        };
    };
    auto ciclos = std::make_shared<Ciclos>();
    ciclos->rx = std::make_shared<Canal<Pedido>::Receptor>(std::move(rx));
    ciclos->antes = {assinar(EstadoFluxo::Dados{"c", {1, 5}}), assinar(std::nullopt),
                     assinar(EstadoFluxo::Dados{"c", {5}})};
    pulso_segundo(tx, fluxo, [ciclos](milliseconds d) { (*ciclos)(d); });
    EXPECT_EQ(ciclos->postados, (std::vector<std::vector<std::uint32_t>>{{1001, 1005}, {}, {1005}}));
    EXPECT_EQ(ciclos->esperas.front(), 1000ms);
}

}  // namespace
}  // namespace qor::app
