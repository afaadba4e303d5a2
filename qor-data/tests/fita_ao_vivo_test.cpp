#include "fita/ao_vivo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "websocket_falso.hpp"

namespace qor::data::fita {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using json::DataHora;

const DataHora kHora = local_days{2024y / April / 30} + 21h;  // 1 May 2024 00:00 UTC at UTC−3

TEST(FitaAoVivo, MensagensDoFluxo) {
    const std::optional<std::pair<double, DataHora>> negocio = std::pair{65.5, kHora};
    const struct {
        const char* texto;
        std::optional<std::pair<double, DataHora>> esperado;
    } casos[] = {
        {R"({"e":"aggTrade","p":"65.5","q":"0.1","T":1714521600000,"m":true})", negocio},
        {R"({"stream":"btcusdt@aggTrade","data":{"e":"aggTrade","p":"65.5","q":"0.1","T":1714521600000,"m":true}})",
         negocio},
        {R"({"e":"aggTrade","p":"65.5","T":1714521600000})", negocio},
        {R"({"e":"trade","p":"65.5","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":65.5,"T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"x","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5"})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5","T":"1714521600000"})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5","T":1.7145216e12})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5","T":1714521600000.5})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5","T":18446744073709551615})", std::nullopt},
        {R"({"data":[1],"e":"aggTrade","p":"65.5","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"0","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"-3","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"inf","T":1714521600000})", std::nullopt},
        // One number, the whole text: a comma is no decimal point and no separator.
        {R"({"e":"aggTrade","p":"91000,5","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"1,2,3","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5,","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","p":"65.5 ","T":1714521600000})", std::nullopt},
        // Another symbol's trade is not Bitcoin's, whatever its price.
        {R"({"e":"aggTrade","s":"BTCUSDT","p":"65.5","T":1714521600000})", negocio},
        {R"({"e":"aggTrade","s":"ETHUSDT","p":"65.5","T":1714521600000})", std::nullopt},
        {R"({"data":{"e":"aggTrade","s":"ETHUSDT","p":"65.5","T":1714521600000}})", std::nullopt},
        {R"({"e":"aggTrade","s":"btcusdt","p":"65.5","T":1714521600000})", std::nullopt},
        {R"({"e":"aggTrade","s":null,"p":"65.5","T":1714521600000})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"não é json", std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ler_mensagem(c.texto), c.esperado) << c.texto;
    }
    EXPECT_EQ(endereco_do_fluxo("wss://f", true), "wss://f/market/ws/btcusdt@aggTrade");
    EXPECT_EQ(endereco_do_fluxo("wss://s:9443", false), "wss://s:9443/ws/btcusdt@aggTrade");
}

TEST(FitaAoVivo, TijoloEmFormacao) {
    Renko r = Renko::novo(10, 2);
    EXPECT_FALSE(tijolo_em_formacao(r));
    r.adicionar_preco(25, kHora);
    r.adicionar_preco(17, kHora + 1s);
    auto t = tijolo_em_formacao(r);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->abre, 20);
    EXPECT_EQ(t->fecha, 17);
    EXPECT_FALSE(t->subiu);
    EXPECT_EQ(t->baixo, 17);
    EXPECT_EQ(t->alto, 25);
    EXPECT_EQ(t->fim, kHora + 1s);
    r.adicionar_preco(20, kHora + 2s);
    EXPECT_TRUE(tijolo_em_formacao(r)->subiu);
}

// A tape over the fake stream, on a thread the test joins; no real wait between connections and a
// clock that jumps ahead on every look, so silence is seen after a few read slices.
struct FitaDeTeste {
    teste::WebSocketFalso servidor;
    std::thread thread;
    std::atomic<std::int64_t> segundos{0};
    std::atomic<bool> relogio_corre{false};
    std::optional<FitaAoVivo> fita;

    void iniciar(Renko r) {
        OpcoesFita o;
        o.base_fluxo = servidor.endereco();
        o.ritmo = {20ms, 30s, 3s};
        o.relogio.dormir = [](milliseconds) {};
        o.relogio.agora = [this] {
            if (relogio_corre) segundos += 10;
            return steady_clock::time_point{seconds{segundos.load()}};
        };
        fita = fita::iniciar(std::move(r), true, o, [this](const std::string& nome, std::function<void()> corpo) {
            EXPECT_EQ(nome, "binance-fita");
            thread = std::thread(std::move(corpo));
            return true;
        });
        ASSERT_TRUE(fita);
    }

    template <class F>
    bool esperar(F condicao) {
        for (int i = 0; i < 2000; ++i) {
            if (condicao()) return true;
            std::this_thread::sleep_for(5ms);  // polling the thread's state, not timing behaviour
        }
        return false;
    }

    ~FitaDeTeste() {
        fita.reset();
        if (thread.joinable()) thread.join();
    }
};

const char* negocio(double preco, int segundo) {
    static thread_local std::string s;
    s = "{\"e\":\"aggTrade\",\"p\":\"" + std::to_string(preco) + "\",\"q\":\"0.1\",\"T\":" +
        std::to_string(1714521600000LL + segundo * 1000LL) + ",\"m\":false}";
    return s.c_str();
}

TEST(FitaAoVivo, NegociosChegamASerieEContamMesmoDepoisDeReconectar) {
    FitaDeTeste t;
    t.iniciar(Renko::novo(10, 2));
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    EXPECT_EQ(t.servidor.caminhos().at(0), "/market/ws/btcusdt@aggTrade");
    t.servidor.empurrar(negocio(25, 0));
    t.servidor.empurrar(negocio(0, 1));  // a broken quote never reaches the series
    t.servidor.empurrar(negocio(31, 2));
    t.servidor.empurrar(R"({"e":"trade"})");
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().negocios == 2; }));
    EXPECT_TRUE(t.fita->situacao().vivo);
    EXPECT_EQ(t.fita->quantos_tijolos(), 1u);
    EXPECT_EQ(t.fita->copiar_tijolos().at(0).fecha, 30.0);
    EXPECT_EQ(t.fita->tijolo_em_formacao()->fecha, 31.0);

    // The server drops the connection: not live, the error kept, connected again, count goes on.
    t.servidor.derrubar();
    ASSERT_TRUE(t.servidor.esperar_conexoes(2));
    t.servidor.empurrar(negocio(41, 3));
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().negocios == 3; }));
    EXPECT_TRUE(t.fita->situacao().vivo);
    EXPECT_EQ(t.fita->quantos_tijolos(), 2u);
    EXPECT_FALSE(t.fita->situacao().erro);
}

// A broken print on the stream (1e300, 1e-300) is counted and dropped, never built.
TEST(FitaAoVivo, PrecoImplausivelContadoENaoConstruido) {
    FitaDeTeste t;
    t.iniciar(Renko::novo(60, 2));
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    t.servidor.empurrar(R"({"e":"aggTrade","p":"91000","T":1714521600000})");
    t.servidor.empurrar(R"({"e":"aggTrade","p":"1e300","T":1714521601000})");
    t.servidor.empurrar(R"({"e":"aggTrade","p":"1e-300","T":1714521602000})");
    t.servidor.empurrar(R"({"e":"aggTrade","p":"91070","T":1714521603000})");
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().negocios == 2; }));
    EXPECT_EQ(t.fita->situacao().descartados, 2u);
    EXPECT_EQ(t.fita->quantos_tijolos(), 1u);
    EXPECT_EQ(t.fita->tijolo_em_formacao()->fecha, 91070.0);
}

TEST(FitaAoVivo, ServidorQueEncerraDeixaOErroEReconecta) {
    FitaDeTeste t;
    t.servidor.recusar(true);
    t.iniciar(Renko::novo(10, 2));
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().erro.has_value(); }));
    EXPECT_FALSE(t.fita->situacao().vivo);
    t.servidor.recusar(false);
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    t.servidor.empurrar(negocio(25, 0));
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().vivo; }));
    EXPECT_FALSE(t.fita->situacao().erro);
}

TEST(FitaAoVivo, ConexaoCaladaEDadaPorMortaEAbertaDeNovo) {
    FitaDeTeste t;
    t.iniciar(Renko::novo(10, 2));
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    t.servidor.empurrar(negocio(25, 0));
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().vivo; }));
    t.relogio_corre = true;  // from now on every look at the clock is 10 s later: silence
    ASSERT_TRUE(t.servidor.esperar_conexoes(2));
    t.relogio_corre = false;
    t.servidor.empurrar(negocio(26, 1));
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().vivo; }));
}

// Live means trades arriving, not an open socket: a connection that brings nothing, or only
// pings, never shows the tape live, and is given up for dead after the silence limit.
TEST(FitaAoVivo, ConexaoSemNegociosNuncaFicaAoVivo) {
    for (const std::size_t pings : {std::size_t{0}, std::size_t{50}}) {
        SCOPED_TRACE(pings);
        FitaDeTeste t;
        t.servidor.pingar_ao_conectar(pings);
        t.relogio_corre = true;  // every look at the clock is 10 s later
        bool viu_vivo = false;
        t.iniciar(Renko::novo(10, 2));
        ASSERT_TRUE(t.esperar([&] {
            viu_vivo = viu_vivo || t.fita->situacao().vivo;
            return t.servidor.conexoes() >= 2;
        }));
        EXPECT_FALSE(viu_vivo);
        EXPECT_EQ(t.fita->situacao().negocios, 0u);
    }
}

// A trade of another symbol that comes first does not become the series' first price: Ether's
// 3 100 would have made every later Bitcoin price look implausible and be dropped.
TEST(FitaAoVivo, NegocioDeOutroSimboloNaoEntraNaSerie) {
    FitaDeTeste t;
    t.iniciar(Renko::novo(10, 2));
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    t.servidor.empurrar(R"({"e":"aggTrade","s":"ETHUSDT","p":"3100","T":1714521600000})");
    t.servidor.empurrar(R"({"e":"aggTrade","s":"BTCUSDT","p":"60500","T":1714521601000})");
    t.servidor.empurrar(R"({"e":"aggTrade","s":"BTCUSDT","p":"60530","T":1714521602000})");
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().negocios == 2; }));
    EXPECT_EQ(t.fita->situacao().descartados, 0u);
    EXPECT_EQ(t.fita->quantos_tijolos(), 3u);
    EXPECT_EQ(t.fita->tijolo_em_formacao()->fecha, 60530.0);
}

// Trade times that go backwards (an old replay, a time of zero) are dropped and counted: no
// brick is dated before the one it follows.
TEST(FitaAoVivo, NegocioMaisVelhoQueOUltimoEDescartado) {
    FitaDeTeste t;
    t.iniciar(Renko::novo(10, 2));
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    t.servidor.empurrar(negocio(60500, 10));
    t.servidor.empurrar(negocio(60530, 10));  // the same time is fine
    t.servidor.empurrar(R"({"e":"aggTrade","p":"60560","T":1577836800000})");  // 2020
    t.servidor.empurrar(R"({"e":"aggTrade","p":"60590","T":0})");              // 1969 at UTC−3
    t.servidor.empurrar(negocio(60535, 11));
    ASSERT_TRUE(t.esperar([&] { return t.fita->situacao().negocios + t.fita->situacao().descartados == 5; }));
    EXPECT_EQ(t.fita->situacao().descartados, 2u);
    const auto tijolos = t.fita->copiar_tijolos();
    ASSERT_EQ(tijolos.size(), 3u);
    for (const Tijolo& b : tijolos) EXPECT_EQ(b.fim, kHora + 10s);
    EXPECT_EQ(t.fita->tijolo_em_formacao()->fim, kHora + 11s);
}

TEST(FitaAoVivo, SoltarOPunhoParaAFitaSemReconectar) {
    FitaDeTeste t;
    t.iniciar(Renko::novo(10, 2));
    ASSERT_TRUE(t.servidor.esperar_conexoes(1));
    t.fita.reset();
    t.thread.join();
    EXPECT_TRUE(t.servidor.esperar_abertas(0));
    EXPECT_EQ(t.servidor.conexoes(), 1u);
}

}  // namespace
}  // namespace qor::data::fita
