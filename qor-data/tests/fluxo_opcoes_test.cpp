#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "binance/fluxo_opcoes.hpp"
#include "binance_falsa.hpp"
#include "threads_do_teste.hpp"
#include "websocket_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;

TEST(LeitorDeMarcas, ObjetoOuListaIndiceDoPrimeiroQueTemECamposQueNaoSaoTexto) {
    LeitorDeMarcas l;
    ASSERT_TRUE(l.ler(R"({"e":"markPrice","E":1,"s":"BTC-250627-100000-C","mp":"1200.5","bo":"1190","ao":"1210",
        "bq":"2.5","aq":"3","vo":"0.55","b":"0.54","a":"0.56","d":"0.5","g":"0.00001","t":"-50","v":"30","i":"104000"})"));
    ASSERT_EQ(l.linhas().size(), 1u);
    const SerieCripto& s = l.linhas()[0];
    EXPECT_EQ(s.simbolo, "BTC-250627-100000-C");
    EXPECT_EQ(s.strike, 100000.0);
    EXPECT_EQ(s.marca, 1200.5);
    EXPECT_EQ(s.qtd_bid, 2.5);
    EXPECT_EQ(s.theta, -50.0);
    EXPECT_EQ(s.vencimento, 2025y / 6 / 27);
    EXPECT_EQ(l.indice(), 104000.0);

    ASSERT_TRUE(l.ler(R"([{"s":"lixo","i":"1"},{"s":"BTC-250627-1-P","mp":12,"bo":""},{"s":"BTC-250627-2-P","i":"7"},
        {"s":"BTC-250627-3-P","i":"9"},5,[1,{"a":[]}]])"));
    ASSERT_EQ(l.linhas().size(), 3u);
    EXPECT_EQ(l.linhas()[0].marca, 0.0);  // a JSON number is not a text
    EXPECT_EQ(l.linhas()[0].bid, 0.0);
    EXPECT_TRUE(l.linhas()[0].put);
    EXPECT_EQ(l.indice(), 7.0);  // the first usable element that carried one

    ASSERT_TRUE(l.ler(R"([{"s":"BTC-250627-1-P"}])"));
    EXPECT_FALSE(l.indice());
    for (const char* ruim : {"", "[", R"([{"s":"BTC-250627-1-P"})", R"({"s":"a\q"})", "[1,]", "{} x", "01", "[\"\x01\"]"}) {
        EXPECT_FALSE(l.ler(ruim)) << ruim;
        EXPECT_TRUE(l.linhas().empty());
    }
}

// The stream was opened for Bitcoin's options: a series of another underlying is not one of its
// rows, and its index price (Ether's) is not Bitcoin's.
TEST(LeitorDeMarcas, SerieDeOutroAtivoFicaDeFora) {
    LeitorDeMarcas l;
    ASSERT_TRUE(l.ler(R"([{"s":"ETH-250627-3500-C","mp":"3500","i":"3100"},{"s":"BTC-250627-100000-C","mp":"1200"}])"));
    ASSERT_EQ(l.linhas().size(), 1u);
    EXPECT_EQ(l.linhas()[0].simbolo, "BTC-250627-100000-C");
    EXPECT_FALSE(l.indice());
    ASSERT_TRUE(l.ler(R"({"s":"ETH-250627-3500-C","mp":"3500","i":"3100"})"));
    EXPECT_TRUE(l.linhas().empty());
    EXPECT_FALSE(l.indice());
}

TEST(LeitorDeMarcas, AtualizacaoGuardaOOpenInterestESerieNovaComecaEmZero) {
    SeriesDoFluxo series;
    LeitorDeMarcas l;
    ASSERT_TRUE(l.ler(R"([{"s":"BTC-250627-1-C","mp":"1"}])"));
    aplicar_marcas(series, l.linhas());
    series.begin()->second.open_interest = 12.5;
    ASSERT_TRUE(l.ler(R"([{"s":"BTC-250627-1-C","mp":"2"},{"s":"BTC-250701-1-C","mp":"3"}])"));
    aplicar_marcas(series, l.linhas());
    EXPECT_EQ(series.at("BTC-250627-1-C").marca, 2.0);
    EXPECT_EQ(series.at("BTC-250627-1-C").open_interest, 12.5);
    EXPECT_EQ(series.at("BTC-250701-1-C").open_interest, 0.0);
    EXPECT_EQ(chaves_de_vencimento(series), (std::vector<std::string>{"250627", "250701"}));
}

using Threads = teste::ThreadsDoTeste;
using teste::ate;

// Threads the test joins, reads cut short and waits that take no time.
OpcoesDoFluxoOpcoes opcoes_de_teste(Threads& threads) {
    OpcoesDoFluxoOpcoes o;
    o.lancar = threads.lancar();
    o.ritmo.fatia = 10ms;
    o.relogio.dormir = [](milliseconds) { std::this_thread::sleep_for(1ms); };
    return o;
}

TEST(FluxoOpcoes, RecebeMarcasJuntaOpenInterestReconectaDepoisDoFechamentoEPara) {
    teste::WebSocketFalso ws;
    ws.ao_conectar({R"([{"s":"BTC-250627-100000-C","mp":"1200","i":"104000"}])"});
    teste::BinanceFalsa b;
    b.open_interest("250627", teste::lista_open_interest({{"BTC-250627-100000-C", "12.5"}}));
    Threads threads;
    OpcoesDoFluxoOpcoes o = opcoes_de_teste(threads);
    auto fluxo = iniciar_fluxo_opcoes(b.servicos(ws.endereco()), o);

    ASSERT_TRUE(ate([&] {
        const auto r = fluxo->retrato();
        return r.vivo && r.linhas.size() == 1 && r.linhas[0].open_interest == 12.5;
    }));
    EXPECT_EQ(fluxo->retrato().indice, 104000.0);
    EXPECT_EQ(ws.caminhos().at(0), "/market/ws/btcusdt@optionMarkPrice");

    ws.encerrar();
    ASSERT_TRUE(ws.esperar_conexoes(2));  // after the wait, a new connection
    ws.empurrar(R"({"s":"BTC-250627-100000-C","mp":"1300"})");
    ASSERT_TRUE(ate([&] { return fluxo->retrato().linhas.at(0).marca == 1300.0; }));
    EXPECT_EQ(fluxo->retrato().linhas.at(0).open_interest, 12.5);

    fluxo.reset();
    ASSERT_TRUE(ws.esperar_abertas(0));
}

// Messages that do not read (a page, an error object, rows without a symbol) leave the last good
// rows frozen: the feed says at once that it is not live, and a readable message brings it back.
TEST(FluxoOpcoes, MensagensIlegiveisNaoDeixamOFluxoAoVivo) {
    teste::WebSocketFalso ws;
    ws.ao_conectar({R"([{"s":"BTC-250627-100000-C","mp":"1200","i":"104000"}])"});
    teste::BinanceFalsa b;
    Threads threads;
    OpcoesDoFluxoOpcoes o = opcoes_de_teste(threads);
    auto fluxo = iniciar_fluxo_opcoes(b.servicos(ws.endereco()), o);
    ASSERT_TRUE(ate([&] { return fluxo->retrato().vivo && fluxo->retrato().linhas.size() == 1; }));

    double marca = 1200.0;
    for (const char* ilegivel : {"<html>manutenção</html>", R"({"code":-1121,"msg":"Invalid symbol."})",
                                 R"([{"mp":"1250"}])"}) {
        SCOPED_TRACE(ilegivel);
        ws.empurrar(ilegivel);
        ASSERT_TRUE(ate([&] { return !fluxo->retrato().vivo; }));
        const auto r = fluxo->retrato();
        EXPECT_EQ(r.erro, "a Binance manda marcas que não consigo ler");
        EXPECT_EQ(r.linhas.at(0).marca, marca);  // the last good one, frozen
        marca += 100.0;
        ws.empurrar(fmt::format(R"({{"s":"BTC-250627-100000-C","mp":"{}"}})", marca));
        ASSERT_TRUE(ate([&] { return fluxo->retrato().vivo; }));
        EXPECT_FALSE(fluxo->retrato().erro);
        EXPECT_EQ(fluxo->retrato().linhas.at(0).marca, marca);
    }
}

// The tab shows why the feed is down, never the stream's raw address (that goes to the diagnostic output).
TEST(FluxoOpcoes, ConexaoQueFalhaPublicaOMotivoSemOEndereco) {
    teste::PortaFechada fechada;
    teste::BinanceFalsa b;
    Threads threads;
    OpcoesDoFluxoOpcoes o;
    o.lancar = threads.lancar();
    o.relogio.dormir = [](milliseconds) { std::this_thread::sleep_for(1ms); };
    const std::string ws = "ws://" + fechada.endereco().substr(7);
    auto fluxo = iniciar_fluxo_opcoes(b.servicos(ws), o);
    ASSERT_TRUE(ate([&] { return fluxo->retrato().erro.has_value(); }));
    const auto r = fluxo->retrato();
    EXPECT_FALSE(r.vivo);
    EXPECT_TRUE(r.erro->starts_with("falha ao conectar: o servidor recusou a conexão")) << *r.erro;
    EXPECT_EQ(r.erro->find("ws://"), std::string::npos) << *r.erro;
    EXPECT_EQ(b.servidor().total_de_pedidos(), 0u);  // no expiry known: no open-interest request
}

}  // namespace
}  // namespace qor::data

namespace qor::data {
namespace {

// Live means marks arriving, not an open socket: a connection that brings nothing, or only pings,
// never shows the feed live (nor a frozen index as live), and is given up for dead after the
// silence limit. An Ether option on the stream never becomes a row, across reconnections too.
TEST(FluxoOpcoes, ConexaoSemMarcasNuncaFicaAoVivo) {
    for (const std::size_t pings : {std::size_t{0}, std::size_t{50}}) {
        SCOPED_TRACE(pings);
        teste::WebSocketFalso ws;
        ws.pingar_ao_conectar(pings);
        teste::BinanceFalsa b;
        Threads threads;
        OpcoesDoFluxoOpcoes o = opcoes_de_teste(threads);
        o.relogio.agora = teste::relogio_que_anda(10s);
        auto fluxo = iniciar_fluxo_opcoes(b.servicos(ws.endereco()), o);
        bool viu_vivo = false;
        ASSERT_TRUE(ate([&] {
            viu_vivo = viu_vivo || fluxo->retrato().vivo;
            return ws.conexoes() >= 2;
        }));
        EXPECT_FALSE(viu_vivo);
        EXPECT_TRUE(fluxo->retrato().linhas.empty());
    }
}

TEST(FluxoOpcoes, OpcaoDeOutroAtivoNaoViraLinhaNemDepoisDeReconectar) {
    teste::WebSocketFalso ws;
    ws.ao_conectar({R"([{"s":"ETH-250627-3500-C","mp":"3500","i":"3100"},{"s":"BTC-250627-100000-C","mp":"1200","i":"104000"}])"});
    teste::BinanceFalsa b;
    Threads threads;
    OpcoesDoFluxoOpcoes o = opcoes_de_teste(threads);
    auto fluxo = iniciar_fluxo_opcoes(b.servicos(ws.endereco()), o);
    ASSERT_TRUE(ate([&] { return fluxo->retrato().vivo; }));
    ws.encerrar();
    ASSERT_TRUE(ws.esperar_conexoes(2));
    ws.empurrar(R"({"s":"BTC-250627-100000-C","mp":"1300"})");
    ASSERT_TRUE(ate([&] { return fluxo->retrato().linhas.at(0).marca == 1300.0; }));
    const auto r = fluxo->retrato();
    ASSERT_EQ(r.linhas.size(), 1u);
    EXPECT_EQ(r.linhas[0].simbolo, "BTC-250627-100000-C");
    EXPECT_EQ(r.indice, 104000.0);
}

}  // namespace
}  // namespace qor::data
