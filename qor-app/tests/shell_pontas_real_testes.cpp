// The real tips setup in the application against the loopback exchange: every futures request
// the window posts is served as "qor-worker" serves it, and the exchange keeps the orders, the
// position and the trades. The scenarios follow real money: a tip that fills is protected, a
// stop the exchange refuses ends in a close, nothing of the setup rests unwatched after a
// switch-off, a restart or the app closing, and a position opened by hand is never touched.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "corretora_falsa.hpp"
#include "binance/tempo.hpp"
#include "pontas/arquivo.hpp"
#include "pontas/modo_real.hpp"
#include "pontas_suporte.hpp"
#include "worker/contas_binance.hpp"
#include "worker_falso.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using teste::CorretoraFalsa;
constexpr auto candle = teste::candle_das_dez;

constexpr const char* kInfoFuturos = R"({"symbols":[{"symbol":"BTCUSDT","filters":[
    {"filterType":"PRICE_FILTER","tickSize":"0.10"},{"filterType":"LOT_SIZE","stepSize":"0.001","minQty":"0.001"}]}]})";

// The 10:00 candle closes with the tips at 60300 (sell) and 59700 (buy); later candles form.
const data::Candle k0955 = candle(-5, 60000, 60050, 59950, 60000);
const data::Candle k1000 = candle(0, 60000, 60300, 59700, 60000);
const data::Candle k1005 = candle(5, 60000, 60010, 59990, 60005);

class PontasReais : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        corretora.info_futuros(kInfoFuturos);
        corretora.hora_dos_negocios(1'900'000'000'000);  // after every candle of the day
        abrir();
    }

    void abrir() {
        app.reset();
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [this] { return relogio; };
        a.carregar_ajustes = [this] {
            AjustesCarregados c;
            c.ajustes.binance_ambiente = ambiente_dos_ajustes;
            c.ajustes.binance_chave = teste::kChaveFalsa;
            c.ajustes.binance_segredo = teste::kSegredoFalso;
            return c;
        };
        a.gravar_ajustes = [](const Ajustes&) -> std::expected<void, std::string> { return {}; };
        app = Aplicativo::novo(std::move(a));
    }

    pontas::Carteira& real() { return app->estado_pontas.real; }

    // Serves, as "qor-worker" would, every futures request waiting; the other requests are
    // dropped. The number of futures requests served.
    int servir() {
        int n = 0;
        while (auto p = pedidos.tentar_receber()) {
            const auto* f = std::get_if<LerContaDeFuturos>(&*p);
            if (!f) continue;
            ++n;
            feitos.push_back(f->comandos);
            teste::Coletor c;
            atender_conta_futuros(*f, c.saida, servicos);
            for (auto& r : c.drenar()) EXPECT_TRUE(retornos.enviar(std::move(r)).has_value());
        }
        return n;
    }
    // Requests and replies until the window asks nothing more: each reply is applied before
    // the next request is served, one request at a time.
    int ate_assentar() {
        int total = 0;
        for (int i = 0; i < 10; ++i) {
            const int n = servir();
            EXPECT_LE(n, 1) << "more than one account request on its way";
            app->tratar_eventos_do_worker();
            if (n == 0) break;
            total += n;
        }
        return total;
    }
    // A candle-flow reading of the real instance's interval, as the frame loop takes it.
    void candles(const data::Candle& anterior, const data::Candle& atual) {
        app->estado_pontas.candles_real = UltimosCandles{anterior, atual, real().setup.minutos};
        app->conferir_modo_real({}, false);
    }
    void ligar() {
        real().ligado = true;
        app->conferir_modo_real({{data::ComandoFuturos::Alavancagem{3}}}, false);
        ate_assentar();
    }
    // Switched on, read on 10:00 and armed on the 10:05 candle.
    void armado() {
        ligar();
        candles(k0955, k1000);
        ate_assentar();
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_TRUE(real().no_livro);
    }
    std::optional<teste::OrdemGuardada> aberta(std::string_view prefixo) const {
        for (const auto& o : corretora.ordens()) {
            if (o.aberta && o.id_cliente.starts_with(prefixo)) return o;
        }
        return std::nullopt;
    }
    // The orders sent and cancelled since the last `esquecer_pedidos`, as "MÉTODO caminho
    // qorp-xx": readings and look-ups (GET) left out.
    std::vector<std::string> ordens_enviadas() const {
        std::vector<std::string> v;
        for (const auto& p : corretora.pedidos()) {
            if (p.metodo == "GET") continue;
            std::string id;
            for (const char* chave : {"newClientOrderId", "origClientOrderId", "clientAlgoId"}) {
                if (auto valor = CorretoraFalsa::parametro(p, chave)) id = valor->substr(0, 7);
            }
            v.push_back(p.metodo + " " + p.caminho + " " + id);
        }
        return v;
    }
    pontas::Carteira do_arquivo() const {
        return pontas::carregar(true, dados() / "contas" / "sem-conta" / "pontas-btc-real.json").registro;
    }

    Ambiente ambiente_dos_ajustes = Ambiente::Demo;  // of the settings the window loads
    CorretoraFalsa corretora;
    data::CacheDeFiltrosFuturos cache;
    data::ServicosDeFuturos servicos{corretora.servico(), &cache, [] { return steady_clock::time_point{}; }};
    system_clock::time_point relogio = sys_days{2026y / December / 14} + hours{13} + minutes{7};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
    std::vector<std::vector<data::ComandoFuturos>> feitos;
};

TEST_F(PontasReais, PontaExecutadaEProtegidaEAsaidaPeloStopLancada) {
    armado();
    // Both tips rest with one quantity; the leverage was set to the setup's 3.
    const auto compra = aberta("qorp-pc-");
    ASSERT_TRUE(compra);
    ASSERT_TRUE(aberta("qorp-pv-"));
    EXPECT_EQ(compra->preco, 59700.0);
    EXPECT_EQ(compra->quantidade, 0.24);
    EXPECT_EQ(corretora.contar("POST", "/fapi/v1/leverage"), 1u);

    // The market trades through the buy tip: the next reading takes the fill as the setup's
    // own, cancels the sell tip and puts the target and the stop on the book.
    ASSERT_TRUE(corretora.executar_ordem(compra->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_EQ(real().operacoes[0].aberta.lado, data::Lado::Comprado);
    EXPECT_EQ(real().operacoes[0].aberta.quantidade, 0.24);
    EXPECT_FALSE(aberta("qorp-pv-"));
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop);
    ASSERT_TRUE(aberta("qorp-al-"));
    EXPECT_NE(real().ultimo_recado.find("os dois no livro"), std::string::npos);
    EXPECT_EQ(do_arquivo().operacoes.size(), 1u);  // saved after every step

    // The stop triggers at the exchange: the first reading that shows the account flat books
    // the exit from the trades and cancels the target left over.
    ASSERT_TRUE(corretora.disparar_stop(stop->id_cliente, 59288.0));
    candles(k1000, k1005);
    ate_assentar();
    const pontas::Operacao& o = real().operacoes[0];
    ASSERT_TRUE(o.fim);
    EXPECT_EQ(o.motivo, pontas::Motivo::Stop);
    EXPECT_EQ(o.preco_saida, 59288.0);
    EXPECT_TRUE(o.apurado);
    EXPECT_LT(*o.resultado, -98.0);  // (59288 − 59700) × 0.24 less both fees
    EXPECT_FALSE(aberta("qorp-al-"));
    EXPECT_EQ(do_arquivo().operacoes[0].motivo, pontas::Motivo::Stop);
}

TEST_F(PontasReais, UmPedidoPorVezEFecharNoMeioNaoSePerde) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(aberta("qorp-st-"));
    // A reading is on its way when the user closes at market: the close waits for it instead
    // of being dropped, and goes out right after its reply.
    candles(k1000, k1005);
    candles(k1000, k1005);  // a second candle reply while the first is unanswered asks nothing
    auto comandos = real().fechar_a_mao(60005.0, data::agora_brasilia(relogio));
    app->conferir_modo_real(std::move(comandos), false);
    EXPECT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    ate_assentar();
    EXPECT_EQ(corretora.quantidade_da_posicao(), 0.0);
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_FALSE(aberta("qorp-al-"));
    ASSERT_TRUE(real().operacoes[0].fim);
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Mao);
}

TEST_F(PontasReais, DesligarCancelaAsPontas) {
    armado();
    app->conferir_modo_real(real().desligar(60005.0, data::agora_brasilia(relogio)), false);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_EQ(corretora.canceladas().size(), 2u);
    EXPECT_FALSE(real().no_livro);
    EXPECT_FALSE(real().ligado);
}

TEST_F(PontasReais, ReiniciadoAindaConheceAsPontasEProtegeOQueExecutou) {
    armado();
    const auto venda = aberta("qorp-pv-");
    ASSERT_TRUE(venda);
    // The app goes down with the tips resting; meanwhile the sell tip fills.
    pedidos = {};
    app.reset();
    ASSERT_TRUE(corretora.executar_ordem(venda->id_cliente));

    abrir();
    // Back switched off, still knowing its tips: the one left is cancelled and the fill that
    // came meanwhile is taken as its own and protected at once.
    EXPECT_FALSE(real().ligado);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_EQ(real().operacoes[0].aberta.lado, data::Lado::Vendido);
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop);
    EXPECT_NEAR(stop->preco, 60300.0 * 1.0069, 0.1);
    EXPECT_TRUE(aberta("qorp-al-"));
    EXPECT_FALSE(real().ligado);
}

TEST_F(PontasReais, StopRecusadoFechaAPosicaoEAvisa) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
    candles(k1000, k1005);
    ate_assentar();
    // The stop did not go in: the position was closed at market rather than left unprotected,
    // the user hears it in the notice, and the exit is booked.
    EXPECT_EQ(corretora.quantidade_da_posicao(), 0.0);
    ASSERT_TRUE(app->aviso);
    EXPECT_NE(app->aviso->find("o stop não entrou"), std::string::npos) << *app->aviso;
    EXPECT_NE(app->aviso->find("fechei a posição a mercado"), std::string::npos);
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_TRUE(real().operacoes[0].fim);
    EXPECT_FALSE(aberta("qorp-al-"));
    EXPECT_FALSE(aberta("qorp-st-"));
}

TEST_F(PontasReais, PosicaoAbertaAMaoNuncaEDoSetup) {
    armado();
    // Someone buys by hand on the same account while the tips rest.
    corretora.posicao_futuros(0.05, 60020.0, 60020.0);
    corretora.esquecer_pedidos();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_TRUE(real().operacoes.empty());
    EXPECT_NE(real().ultimo_recado.find("o app não pôs esta posição"), std::string::npos);
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_FALSE(aberta("qorp-al-"));
    EXPECT_EQ(corretora.contar("POST", "/fapi/v1/order"), 0u);
    EXPECT_EQ(corretora.quantidade_da_posicao(), 0.05);
}

TEST_F(PontasReais, AoFecharOAppAsPontasSaemDoLivro) {
    armado();
    std::atomic<bool> parar{false};
    std::thread worker([&] {
        while (!parar) {
            if (auto p = pedidos.receber_ate(steady_clock::now() + milliseconds{20})) {
                if (const auto* f = std::get_if<LerContaDeFuturos>(&*p)) {
                    teste::Coletor c;
                    atender_conta_futuros(*f, c.saida, servicos);
                    for (auto& r : c.drenar()) (void)retornos.enviar(std::move(r));
                }
            }
        }
    });
    app->encerrar_modo_real(seconds{20});
    parar = true;
    worker.join();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_FALSE(real().no_livro);
    EXPECT_FALSE(do_arquivo().no_livro);
}

TEST_F(PontasReais, AcoesDaTelaMandamSoPeloModoReal) {
    const DataHora agora = data::agora_brasilia(relogio);
    const struct {
        double alavancagem_maxima;
        std::uint32_t vezes;
    } casos[] = {{3.0, 3}, {2.5, 3}, {0.4, 1}};
    for (const auto& c : casos) {
        real().ligado = false;
        real().setup.alavancagem_maxima = c.alavancagem_maxima;
        pontas::AcoesDaTela ligar;
        ligar.ligar = true;
        app->aplicar_acoes_das_pontas(true, ligar, 60000.0, agora);
        EXPECT_TRUE(real().ligado);
        EXPECT_EQ(real().desde, agora);
        EXPECT_EQ(servir(), 1);
        ASSERT_EQ(feitos.back().size(), 1u);
        EXPECT_EQ(std::get<data::ComandoFuturos::Alavancagem>(feitos.back()[0].valor).vezes, c.vezes);
        app->tratar_eventos_do_worker();
        ate_assentar();
    }
    // Saved switched on (a load would bring it back switched off, on purpose).
    EXPECT_NE(conteudo(dados() / "contas" / "sem-conta" / "pontas-btc-real.json").find("\"ligado\": true"),
              std::string::npos);

    // "Perguntar à conta": the account line is emptied and a reading goes out, forced.
    real().relato_da_conta = "velho";
    pontas::AcoesDaTela perguntar;
    perguntar.perguntar_a_conta = true;
    app->aplicar_acoes_das_pontas(true, perguntar, 60000.0, agora);
    EXPECT_EQ(servir(), 1);
    EXPECT_TRUE(feitos.back().empty());
    EXPECT_EQ(real().relato_da_conta, "");
    app->tratar_eventos_do_worker();

    // The simulation's actions never reach the exchange.
    pontas::AcoesDaTela tudo;
    tudo.ligar = tudo.desligar = tudo.fechar_a_mercado = true;
    app->aplicar_acoes_das_pontas(false, tudo, 60000.0, agora);
    EXPECT_EQ(servir(), 0);
}

// The red "Não andou" of a reading that failed while the instance was on goes when it is switched off.
TEST_F(PontasReais, DesligarApagaAFalhaDaLeituraAnterior) {
    armado();
    real().relato_da_conta = "12:00:00 — ler a conta: a Binance não respondeu";
    pontas::AcoesDaTela desligar;
    desligar.desligar = true;
    app->aplicar_acoes_das_pontas(true, desligar, 60005.0, data::agora_brasilia(relogio));
    EXPECT_EQ(real().relato_da_conta, "");
    EXPECT_FALSE(real().ligado);
}

TEST_F(PontasReais, PapelESemChaveNaoMandamNada) {
    app->ajustes.binance_ambiente = Ambiente::Papel;
    real().ligado = true;
    app->conferir_modo_real({{data::ComandoFuturos::CancelarTudo{}}}, true);
    EXPECT_EQ(servir(), 0);
    EXPECT_EQ(real().ultimo_recado,
              "O ambiente da Binance está em papel nos Ajustes: o modo real não manda ordem nenhuma. Escolha Demo ou "
              "Real lá.");
    app->ajustes.binance_ambiente = Ambiente::Real;
    app->ajustes.binance_segredo.clear();
    app->conferir_modo_real({}, true);
    EXPECT_EQ(servir(), 0);
    EXPECT_EQ(real().ultimo_recado, "Falta a chave da API da Binance nos Ajustes para o modo real.");
    EXPECT_EQ(corretora.pedidos().size(), 0u);
}

// The demo account is this fake and the real account another one: a change of environment in
// the settings switches the instance off, cancels its tips where they rest, and no order ever
// reaches the account the consent was not given for.
TEST_F(PontasReais, MudarOAmbienteNuncaMandaOrdemParaAOutraConta) {
    CorretoraFalsa conta_real;
    conta_real.info_futuros(kInfoFuturos);
    servicos.servico.real = conta_real.servico().real;
    armado();
    EXPECT_EQ(real().ambiente, Ambiente::Demo);

    app->ajustes.binance_ambiente = Ambiente::Real;
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_FALSE(real().ligado);
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_FALSE(real().no_livro);
    EXPECT_NE(real().ultimo_recado.find("mudou de demo para real"), std::string::npos) << real().ultimo_recado;
    // A new candle and a look at the account: nothing is armed anywhere.
    candles(k1005, candle(10, 60005, 60400, 59600, 60000));
    ate_assentar();
    EXPECT_EQ(corretora.contar("POST", "/fapi/v1/order"), 2u);  // the two tips of before
    for (const char* caminho : {"/fapi/v1/order", "/fapi/v1/algoOrder", "/fapi/v1/leverage"}) {
        EXPECT_EQ(conta_real.contar("POST", caminho), 0u) << caminho;
        EXPECT_EQ(conta_real.contar("DELETE", caminho), 0u) << caminho;
    }

    // A reading of the other environment never drives the instance: the demo account now
    // shows a position, and the reading of it, arriving late, books nothing.
    pontas::AcoesDaTela ligar;
    ligar.ligar = true;
    app->aplicar_acoes_das_pontas(true, ligar, 60000.0, data::agora_brasilia(relogio));
    ate_assentar();
    EXPECT_EQ(real().ambiente, Ambiente::Real);
    EXPECT_EQ(conta_real.contar("POST", "/fapi/v1/leverage"), 1u);
    data::ContaFuturos de_demo;
    de_demo.posicao = {"BTCUSDT", 0.24, 59700, 59700, 0, 3};
    ASSERT_TRUE(retornos.enviar(SituacaoDeFuturos{{}, de_demo, Ambiente::Demo}).has_value());
    app->tratar_eventos_do_worker();
    EXPECT_TRUE(real().operacoes.empty());
    EXPECT_NE(real().relato_da_conta.find("A leitura de demo ficou de fora"), std::string::npos)
        << real().relato_da_conta;
}

// Switched off by hand right after the settings changed, before any reading saw the change:
// the cancels still go to the environment the tips rest in.
TEST_F(PontasReais, DesligarDepoisDeMudarOAmbienteCancelaOndeAsPontasEstao) {
    CorretoraFalsa conta_real;
    servicos.servico.real = conta_real.servico().real;
    armado();
    app->ajustes.binance_ambiente = Ambiente::Real;
    pontas::AcoesDaTela desligar;
    desligar.desligar = true;
    app->aplicar_acoes_das_pontas(true, desligar, 60005.0, data::agora_brasilia(relogio));
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
}

// The settings hold one key pair: moved to the real account with its own keys, the tips still
// resting in demo are cancelled with the keys demo took, never refused for the other account's.
TEST_F(PontasReais, CancelarNoAmbienteQueFicouUsaAsChavesDele) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servicos.servico.real = conta_real.servico().real;
    armado();
    app->ajustes.binance_ambiente = Ambiente::Real;
    app->ajustes.binance_chave = "chave-da-conta-real";
    app->ajustes.binance_segredo = "segredo-da-conta-real";
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_FALSE(real().no_livro);
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
}

// An open trade is handled only under the environment it was opened in: restarted with the
// settings on the other one, the instance reads and sends nothing, and says why.
TEST_F(PontasReais, OperacaoAbertaSoNoAmbienteEmQueAbriu) {
    CorretoraFalsa conta_real;
    servicos.servico.real = conta_real.servico().real;
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta());
    EXPECT_EQ(do_arquivo().ambiente, Ambiente::Demo);

    pedidos = {};
    app.reset();
    ambiente_dos_ajustes = Ambiente::Real;
    abrir();
    app->conferir_modo_real({}, true);
    candles(k1000, k1005);
    EXPECT_EQ(servir(), 0);
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
    EXPECT_NE(real().ultimo_recado.find("uma operação aberta no ambiente demo"), std::string::npos)
        << real().ultimo_recado;
    // Switching on under the other environment is refused while the trade is open.
    pontas::AcoesDaTela ligar;
    ligar.ligar = true;
    app->aplicar_acoes_das_pontas(true, ligar, 60000.0, data::agora_brasilia(relogio));
    EXPECT_FALSE(real().ligado);
    EXPECT_EQ(servir(), 0);
}

// The target refused while the stop went in: the readings that follow put the target back
// alone, whatever form the refusal took, and never cancel the standing stop to place it again
// (which would leave the position bare for a request, or for good if the new stop failed).
struct AlvoQueNaoEntrou {
    const char* nome;
    std::function<void(CorretoraFalsa&)> recusar;  // the next target only
    bool entrou = false;  // the exchange did place it, though its reply was lost or an error
    milliseconds total{5000};  // the whole-request time-out of the client
};

void PrintTo(const AlvoQueNaoEntrou& caso, std::ostream* os) { *os << caso.nome; }

class AlvoRecusado : public PontasReais, public ::testing::WithParamInterface<AlvoQueNaoEntrou> {};

TEST_P(AlvoRecusado, VoltaSozinhoESemTocarNoStop) {
    const AlvoQueNaoEntrou& caso = GetParam();
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    corretora.recusar_proximo("POST", "/fapi/v1/order", -4016, "Limit price can't be higher than 60100.00.");
    // The reading that sees the fill, then the batch that protects it: the other tip goes, the
    // target is refused, the stop stands.
    candles(k1000, k1005);
    ASSERT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    ASSERT_EQ(servir(), 1);
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop);
    ASSERT_FALSE(aberta("qorp-al-"));
    corretora.esquecer_pedidos();
    caso.recusar(corretora);
    servicos.servico.total = caso.total;
    app->tratar_eventos_do_worker();
    ate_assentar();
    servicos.servico.total = seconds{5};
    // The next candle readings until the target is on the book, and one more after it.
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    const std::vector<std::string> so_o_alvo(caso.entrou ? 1 : 2, "POST /fapi/v1/order qorp-al");
    EXPECT_EQ(ordens_enviadas(), so_o_alvo);
    const auto de_pe = aberta("qorp-st-");
    ASSERT_TRUE(de_pe);
    EXPECT_EQ(de_pe->id_cliente, stop->id_cliente);
    EXPECT_TRUE(aberta("qorp-al-"));
    EXPECT_EQ(corretora.quantidade_da_posicao(), 0.24);
    EXPECT_NE(real().ultimo_recado.find("os dois no livro"), std::string::npos) << real().ultimo_recado;
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, AlvoRecusado,
    ::testing::Values(
        AlvoQueNaoEntrou{"recusa_2021",
                         [](CorretoraFalsa& c) {
                             c.recusar_proximo("POST", "/fapi/v1/order", -2021, "Order would immediately trigger.");
                         }},
        AlvoQueNaoEntrou{"erro_500_com_json",
                         [](CorretoraFalsa& c) {
                             c.falhar_no_servidor("POST", "/fapi/v1/order", 500, -1001,
                                                  "Internal error; unable to process your request. Please try again.",
                                                  false);
                         }},
        AlvoQueNaoEntrou{"erro_503_mas_entrou",
                         [](CorretoraFalsa& c) {
                             c.falhar_no_servidor("POST", "/fapi/v1/order", 503, -1001,
                                                  "Internal error; unable to process your request. Please try again.",
                                                  true);
                         },
                         true},
        AlvoQueNaoEntrou{"limite_429_com_retry_after",
                         [](CorretoraFalsa& c) { c.limitar("POST", "/fapi/v1/order", 429, 2); }},
        AlvoQueNaoEntrou{"banido_418", [](CorretoraFalsa& c) { c.limitar("POST", "/fapi/v1/order", 418, 3); }},
        AlvoQueNaoEntrou{"pagina_html_200",
                         [](CorretoraFalsa& c) { c.responder_proximo("POST", "/fapi/v1/order", teste::pagina_html_200()); }},
        AlvoQueNaoEntrou{"corpo_vazio_200",
                         [](CorretoraFalsa& c) { c.responder_proximo("POST", "/fapi/v1/order", teste::corpo_vazio_200()); }},
        AlvoQueNaoEntrou{"tempo_esgotado",
                         [](CorretoraFalsa& c) {
                             c.responder_proximo("POST", "/fapi/v1/order", {200, {}, "{}", seconds{3}});
                         },
                         false, milliseconds{800}},
        AlvoQueNaoEntrou{"tempo_esgotado_mas_entrou",
                         [](CorretoraFalsa& c) { c.aceitar_sem_responder("POST", "/fapi/v1/order", seconds{3}); }, true,
                         milliseconds{800}}),
    [](const ::testing::TestParamInfo<AlvoQueNaoEntrou>& i) { return std::string(i.param.nome); });

// Without its stop the position gets the whole protection again, as before: the target left
// standing is cancelled and both go back, the stop included.
TEST_F(PontasReais, SemStopAProtecaoVoltaInteira) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop);
    ASSERT_TRUE(aberta("qorp-al-"));
    // The stop is cancelled by hand on the exchange's site.
    auto cliente = data::ClienteFuturos::novo(data::Ambiente::Demo, teste::kChaveFalsa, teste::kSegredoFalso,
                                              corretora.servico());
    ASSERT_TRUE(cliente);
    ASSERT_TRUE(data::cancelar_ordem_algo(*cliente, stop->id_cliente));
    corretora.esquecer_pedidos();
    candles(k1000, k1005);
    ate_assentar();
    // The stop goes back first.
    EXPECT_EQ(ordens_enviadas(), (std::vector<std::string>{"DELETE /fapi/v1/order qorp-al", "POST /fapi/v1/algoOrder qorp-st",
                                                            "POST /fapi/v1/order qorp-al"}));
    EXPECT_TRUE(aberta("qorp-st-"));
    EXPECT_TRUE(aberta("qorp-al-"));
}

}  // namespace
}  // namespace qor::app
