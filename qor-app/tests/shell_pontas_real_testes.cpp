// The real tips setup in the application against the loopback exchange: every futures request
// the window posts is served as "qor-worker" serves it, and the exchange keeps the orders, the
// position and the trades. The scenarios follow real money: a tip that fills is protected, a
// stop the exchange refuses ends in a close, nothing of the setup rests unwatched after a
// switch-off, a restart or the app closing, and a position opened by hand is never touched.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/pontas.hpp"
#include "corretora_falsa.hpp"
#include "binance/tempo.hpp"
#include "pontas/arquivo.hpp"
#include "pontas/conta_real.hpp"
#include "pontas/modo_real.hpp"
#include "pontas/motivo.hpp"
#include "pontas/passo.hpp"
#include "fmt.hpp"
#include "pontas_suporte.hpp"
#include "sementes_do_passeio.hpp"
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

// The exchange's answer to an order whose send it does not know the outcome of (-1007).
constexpr const char* kSemDesfecho =
    "Timeout waiting for response from backend server. Send status unknown; execution status unknown.";

// The exchange's answer to a look-up of an order not in its books (yet).
const teste::RespostaFalsa kNaoAchada{400, {}, R"({"code":-2013,"msg":"Order does not exist."})", {}};

// The 10:00 candle closes with the tips at 60300 (sell) and 59700 (buy); later candles form.
const data::Candle k0955 = candle(-5, 60000, 60050, 59950, 60000);
const data::Candle k1000 = candle(0, 60000, 60300, 59700, 60000);
const data::Candle k1005 = candle(5, 60000, 60010, 59990, 60005);

class PontasReais : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        corretora.info_futuros(kInfoFuturos);
        // The trades come after every candle the tests arm on (10:05 in Brasília), within the
        // week the exchange answers a trade read for.
        corretora.hora_dos_negocios(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
        abrir();
    }

    void abrir() {
        app.reset();
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [this] { return agora_do_app(); };
        a.carregar_ajustes = [this] {
            AjustesCarregados c;
            c.ajustes.binance_ambiente = ambiente_dos_ajustes;
            c.ajustes.binance_chave = chave_dos_ajustes;
            c.ajustes.binance_segredo = segredo_dos_ajustes;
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
    // The computer's clock, as the app reads it.
    virtual system_clock::time_point agora_do_app() const { return relogio; }
    void candles(const data::Candle& anterior, const data::Candle& atual) {
        // A fill comes after the reading before it, as on the exchange's clock.
        corretora.adiantar_negocios_ate(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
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
    // The quantity our resting orders of a role cover (the stops, the targets).
    double coberto(std::string_view prefixo) const {
        double q = 0.0;
        for (const auto& [id, qtd] : corretora.abertas_com_prefixo(prefixo)) q += qtd;
        return q;
    }
    // Armed, the buy tip filled and protected: a trade of 0.24 BTC long.
    void protegida() {
        armado();
        ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_TRUE(real().operacao_aberta());
        ASSERT_TRUE(aberta("qorp-st-"));
    }
    // The real account's own exchange, with its keys, serving the app's real requests.
    void servir_a_conta_real(CorretoraFalsa& conta_real) {
        conta_real.info_futuros(kInfoFuturos);
        servicos.servico.real = conta_real.servico().real;
    }
    // The settings moved to the real account, with its keys.
    void ajustes_na_conta_real() {
        app->ajustes.binance_ambiente = Ambiente::Real;
        app->ajustes.binance_chave = "chave-da-conta-real";
        app->ajustes.binance_segredo = "segredo-da-conta-real";
    }
    // Switched off with nothing of ours left on demo's book, the settings moved to the real
    // account, and the setup switched on there.
    void religado_na_conta_real() {
        pedir_desligar();
        ate_assentar();
        ASSERT_FALSE(aberta("qorp-"));
        ajustes_na_conta_real();
        pedir_ligar();
        ate_assentar();
    }
    // Armed, the buy tip filled and protected, and every cancel of the sell tip lost: a trade of
    // 0,24 BTC long with the sell tip still resting.
    void comprada_com_a_venda_no_livro() {
        armado();
        corretora.perder_cancelamento(50);
        ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
        candles(k1000, k1005);
        ate_assentar();
        corretora.perder_cancelamento(0);
        ASSERT_TRUE(real().operacao_aberta());
        ASSERT_TRUE(aberta("qorp-pv-"));
    }
    // Three readings, after which the one trade, of 0,24, is booked closed by `motivo`.
    void tres_leituras_e_fechada(pontas::Motivo motivo) {
        for (int i = 0; i < 3; ++i) {
            candles(k1000, k1005);
            ate_assentar();
        }
        ASSERT_EQ(real().operacoes.size(), 1u);
        ASSERT_TRUE(real().operacoes[0].fim) << real().ultimo_recado;
        EXPECT_EQ(real().operacoes[0].motivo, motivo);
        EXPECT_NEAR(real().operacoes[0].aberta.quantidade, 0.24, 1e-9);
    }
    // `protegida`, "Fechar" with no answer and its close slow to reach the book (10 min); the user
    // buys 0,05 of his own, and the market runs through the stop, which sells the setup's 0,24: the
    // trade is booked by the stop, with the close still followed.
    void fechamento_a_caminho_e_stop_executado() {
        protegida();
        corretora.chegar_atrasada("/fapi/v1/order", minutes{10}, 408, -1007, kSemDesfecho);
        pedir_fechar();
        ate_assentar();
        ASSERT_EQ(real().fechamentos_sem_resposta.size(), 1u);
        corretora.negocio_a_mao(true, 0.05, 60005.0);
        candles(k1000, k1005);
        ate_assentar();
        const auto stop = aberta("qorp-st-");
        ASSERT_TRUE(stop);
        corretora.mover_mercado(stop->preco - 10.0);
        ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
        ASSERT_NO_FATAL_FAILURE(tres_leituras_e_fechada(pontas::Motivo::Stop));
    }
    // The close followed without an answer reaches the book and fills right after the next batch's
    // look-up of it answered -2013, leaving `posicao`; the reading that lists the sale is taken, and
    // nothing is sent on it.
    void fechamento_logo_depois_da_consulta(double posicao) {
        ASSERT_EQ(real().fechamentos_sem_resposta.size(), 1u);
        ASSERT_TRUE(corretora.chegar_agora(real().fechamentos_sem_resposta[0]));
        ASSERT_NEAR(corretora.quantidade_da_posicao(), posicao, 1e-9);
        corretora.responder_proximo("GET", "/fapi/v1/order", kNaoAchada);
        corretora.esquecer_pedidos();
        candles(k1000, k1005);
        ASSERT_EQ(servir(), 1);
        app->tratar_eventos_do_worker();
        EXPECT_TRUE(ordens_enviadas().empty()) << testing::PrintToString(ordens_enviadas());
    }
    // "Fechar agora a mercado" pressed on the tab.
    void pedir_fechar() {
        pontas::AcoesDaTela fechar;
        fechar.fechar_a_mercado = true;
        app->aplicar_acoes_das_pontas(true, fechar, 60005.0, data::agora_brasilia(relogio));
    }
    // "Desligar" and "Ligar" on the real instance's tab.
    void pedir_desligar() {
        pontas::AcoesDaTela desligar;
        desligar.desligar = true;
        app->aplicar_acoes_das_pontas(true, desligar, 60005.0, data::agora_brasilia(relogio));
    }
    void pedir_ligar() {
        pontas::AcoesDaTela ligar;
        ligar.ligar = true;
        app->aplicar_acoes_das_pontas(true, ligar, 60005.0, data::agora_brasilia(relogio));
    }
    // Armed, the buy tip filled, and the target of its protection unanswered (408, -1007): the
    // stop is on the book, and the target reaches it 3 s later.
    void alvo_sem_resposta() {
        armado();
        ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
        corretora.chegar_atrasada("/fapi/v1/order", milliseconds{3000}, 408, -1007, kSemDesfecho);
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_TRUE(aberta("qorp-st-"));
        ASSERT_FALSE(aberta("qorp-al-"));
        ASSERT_EQ(real().alvos_sem_resposta.size(), 1u);
    }
    // Armed, the buy tip filled, and the stop of its protection unanswered (503): the position is
    // closed at market and the trade booked; the stop reaches the book 3 s later.
    void stop_sem_resposta_e_fechada() {
        armado();
        ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
        corretora.chegar_atrasada("/fapi/v1/algoOrder", milliseconds{3000}, 503, -1001,
                                  "Internal error; unable to process your request.");
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
        ASSERT_EQ(real().operacoes.size(), 1u);
        ASSERT_TRUE(real().operacoes[0].fim);
        ASSERT_EQ(real().stops_sem_resposta.size(), 1u);
    }
    // `alvo_sem_resposta`, then the user buys 0,05 of his own and "Fechar" closes the setup's 0,24
    // while the target is still on its way.
    void alvo_sem_resposta_e_fechado() {
        alvo_sem_resposta();
        corretora.negocio_a_mao(true, 0.05, 60005.0);
        candles(k1000, k1005);
        ate_assentar();
        pedir_fechar();
        ate_assentar();
        ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
        ASSERT_EQ(real().operacoes.size(), 1u);
        ASSERT_TRUE(real().operacoes[0].fim);
    }
    // The trade of `protegida`, "Fechar" pressed, and its close unanswered (408, -1007): it
    // reaches the book 3 s later. Then the user buys `do_usuario` of his own.
    void fechamento_sem_resposta(double do_usuario = 0.05) {
        protegida();
        corretora.chegar_atrasada("/fapi/v1/order", milliseconds{3000}, 408, -1007, kSemDesfecho);
        pedir_fechar();
        ate_assentar();
        EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.24, 1e-9);
        EXPECT_EQ(real().fechamentos_sem_resposta.size(), 1u);
        corretora.negocio_a_mao(true, do_usuario, 60005.0);
        candles(k1000, k1005);
        ate_assentar();
    }
    // The tab says that the setup's target sold `quanto` BTC of the user's after the setup's part had left,
    // and the one trade, of 0,24, stays booked as `motivo` closed it.
    void alvo_vendeu_o_do_usuario(pontas::Motivo motivo, const char* quanto = "0,050") {
        EXPECT_NE(real().ultimo_recado.find(fmt::format("O alvo do setup executou depois que a parte do setup já tinha "
                                                        "saído e fechou também {} BTC que eram seus.",
                                                        quanto)),
                  std::string::npos)
            << real().ultimo_recado;
        ASSERT_EQ(real().operacoes.size(), 1u);
        EXPECT_EQ(real().operacoes[0].motivo, motivo);
        EXPECT_NEAR(real().operacoes[0].aberta.quantidade, 0.24, 1e-9);
    }
    pontas::Carteira do_arquivo() const {
        return pontas::carregar(true, dados() / "contas" / "sem-conta" / "pontas-btc-real.json").registro;
    }

    Ambiente ambiente_dos_ajustes = Ambiente::Demo;  // of the settings the window loads
    std::string chave_dos_ajustes = teste::kChaveFalsa;
    std::string segredo_dos_ajustes = teste::kSegredoFalso;
    CorretoraFalsa corretora;
    data::CacheDeFiltrosFuturos cache;
    // The clients sign, and name their orders, by the tests' clock.
    data::ServicosDeFuturos servicos{corretora.servico_no_relogio(seconds{5}, [this] { return relogio; }), &cache,
                                     [] { return steady_clock::time_point{}; }};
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

// The buy tip fills between the reading's position and its trades: the position comes flat and the
// listing holds the tip's fill. Taken as it came, the fill would close a short of the user's that
// the position implies, and the next reading would call the setup's 0,24 the user's, unprotected.
// The reading is taken again instead, and the fill is the setup's trade.
TEST_F(PontasReais, PontaQueExecutaNoMeioDaLeituraEDoSetup) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    corretora.responder_proximo("GET", "/fapi/v2/positionRisk",
                                {200,
                                 {},
                                 R"([{"symbol":"BTCUSDT","positionAmt":"0","entryPrice":"0","markPrice":"60000",)"
                                 R"("unRealizedProfit":"0","leverage":"3"}])",
                                 {}});
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    ASSERT_EQ(real().operacoes.size(), 1u) << real().ultimo_recado;
    EXPECT_EQ(real().operacoes[0].aberta.quantidade, 0.24);
    EXPECT_FALSE(real().operacoes[0].fim);
    EXPECT_EQ(real().ultimo_recado.find("não pôs"), std::string::npos) << real().ultimo_recado;
    EXPECT_EQ(real().ultimo_recado.find("que eram seus"), std::string::npos) << real().ultimo_recado;
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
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

// The stop's send has no answer: the position is closed at market and the trade booked. The stop
// reaches the book seconds later, while the settings already point at the real account and the
// user has bought by hand in demo: the account stays watched, and the stop leaves before the
// market reaches it.
TEST_F(PontasReais, StopSemRespostaQueChegaDepoisDaSaidaSaiDoLivro) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    ASSERT_NO_FATAL_FAILURE(stop_sem_resposta_e_fechada());
    EXPECT_TRUE(pontas::em_jogo(real()));

    ajustes_na_conta_real();
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    corretora.avancar_relogio(seconds{4});
    ASSERT_TRUE(aberta("qorp-st-"));
    candles(k1000, k1005);
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-st-"));
    corretora.mover_mercado(59000.0);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_TRUE(real().stops_sem_resposta.empty());
}

// The stop's send has no answer and the position is closed at market. The user then buys 0,3 of
// his own; the stop reaches the book, the batch's look-up finds it resting, and the market runs
// through it before the listing: it sells 0,24 of the user's. That reading cannot tell whose sale
// it was, and says it is looking the stop up; the next look-up finds the order the stop became, and
// the user is told what the setup's stop sold of his. Also when the reading of that look-up's batch
// fails (a 502 page on the open orders): the stop is no longer followed, and the reading after
// still reads its fills.
class StopSemRespostaDepoisDaSaida : public PontasReais, public ::testing::WithParamInterface<bool> {};

TEST_P(StopSemRespostaDepoisDaSaida, QueDisparaEDito) {
    const bool leitura_falha = GetParam();
    ASSERT_NO_FATAL_FAILURE(stop_sem_resposta_e_fechada());
    corretora.negocio_a_mao(true, 0.3, 60005.0);
    corretora.avancar_relogio(seconds{4});
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop);
    // Every signed request reads the clock first: the one after the stop's look-up moves the market.
    const std::size_t consultas = corretora.contar("GET", "/fapi/v1/algoOrder");
    const auto disparou = std::make_shared<bool>(false);
    const auto relogio_antes = servicos.servico.agora;
    servicos.servico.agora = [this, disparou, consultas, preco = stop->preco, agora = relogio_antes] {
        if (!*disparou && corretora.contar("GET", "/fapi/v1/algoOrder") > consultas) {
            *disparou = true;
            corretora.mover_mercado(preco - 10.0);
        }
        return agora();
    };
    candles(k1000, k1005);
    ate_assentar();
    servicos.servico.agora = relogio_antes;
    ASSERT_TRUE(*disparou);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.06, 1e-9);
    EXPECT_NE(real().ultimo_recado.find("conferindo na Binance se foi o stop que executou"), std::string::npos)
        << real().ultimo_recado;
    if (leitura_falha) {
        corretora.responder_proximo("GET", "/fapi/v1/openOrders",
                                    {502, {{"Content-Type", "text/html"}}, "<html><body>502 Bad Gateway</body></html>", {}});
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_TRUE(real().stops_sem_resposta.empty()) << real().relato_da_conta;
    }
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NE(real().ultimo_recado.find(
                  "O stop do setup executou depois que a parte do setup já tinha saído e fechou também 0,240 BTC que eram seus."),
              std::string::npos)
        << real().ultimo_recado;
    EXPECT_TRUE(real().stops_sem_resposta.empty());
    EXPECT_FALSE(pontas::em_jogo(real()));
    ASSERT_EQ(real().operacoes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(PontasReais, StopSemRespostaDepoisDaSaida, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "leitura_do_achado_falha" : "leitura_volta");
                         });

// A stop sent without an answer reaches the book after its trade was closed at market, and its
// cancels are lost, so it stays. The next candle's buy tip fills as much as that old stop closes,
// and the market runs through the stop before the next reading, which lists the tip's fill and a
// sale by an order the app does not know: the stop's look-up still says it is triggering. That
// reading books nothing and says it is looking the stop up; the next one books the trade as closed
// by the stop.
TEST_F(PontasReais, StopAntigoQueFechaAOperacaoNovaNaMesmaLeituraELancadoComoStop) {
    ASSERT_NO_FATAL_FAILURE(stop_sem_resposta_e_fechada());
    corretora.perder_cancelamento(50);
    corretora.disparo_em_etapas(true);
    corretora.avancar_relogio(seconds{4});
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop);
    relogio += minutes{5};
    const data::Candle k1010 = candle(10, 60005, 60300, 59700, 60000);
    candles(k1005, k1010);
    ate_assentar();
    const auto ponta = aberta("qorp-pc-");
    ASSERT_TRUE(ponta) << real().ultimo_recado;
    // The tip fills as much as the old stop closes, and what is left of it leaves the book.
    ASSERT_TRUE(corretora.executar_ordem(ponta->id_cliente, stop->quantidade));
    ASSERT_TRUE(corretora.cancelar_a_mao(ponta->id_cliente));
    corretora.mover_mercado(stop->preco - 10.0);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
    candles(k1005, k1010);
    ate_assentar();
    EXPECT_NE(real().ultimo_recado.find("conferindo na Binance se foi o stop que executou"), std::string::npos)
        << real().ultimo_recado;
    EXPECT_EQ(real().operacoes.size(), 1u);
    candles(k1005, k1010);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 2u) << real().ultimo_recado;
    EXPECT_TRUE(real().operacoes[1].fim);
    EXPECT_EQ(real().operacoes[1].motivo, pontas::Motivo::Stop) << real().ultimo_recado;
    EXPECT_NEAR(real().operacoes[1].aberta.quantidade, stop->quantidade, 1e-9);
}

// The long is protected and its cancel of the sell tip was lost. The user buys 0,006 and sells them
// back; the target fills (the stop expires with the position flat), and the old sell tip then opens
// a short. The reading cannot tell whether the buy-back was the stop's, but whoever made it the
// long ended by its target and the part left is the short's: the short gets its stop at once, and
// no stop of the long's side goes in.
TEST_F(PontasReais, VendaDoUsuarioAntesDoAlvoEDaViradaProtegeAOperacaoNova) {
    ASSERT_NO_FATAL_FAILURE(comprada_com_a_venda_no_livro());
    const auto alvo = aberta("qorp-al-");
    const auto venda = aberta("qorp-pv-");
    const auto stop_da_comprada = aberta("qorp-st-");
    ASSERT_TRUE(alvo && venda && stop_da_comprada);
    corretora.negocio_a_mao(true, 0.006, alvo->preco - 50.0);
    corretora.negocio_a_mao(false, 0.006, alvo->preco - 40.0);
    ASSERT_TRUE(corretora.executar_ordem(alvo->id_cliente));
    ASSERT_TRUE(corretora.executar_ordem(venda->id_cliente));
    ASSERT_NEAR(corretora.quantidade_da_posicao(), -0.24, 1e-9);
    ASSERT_FALSE(aberta("qorp-st-"));
    corretora.esquecer_pedidos();
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 2u) << real().ultimo_recado;
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Alvo);
    EXPECT_TRUE(real().operacoes[1].em_aberto());
    EXPECT_EQ(real().operacoes[1].aberta.lado, data::Lado::Vendido);
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(stop) << real().ultimo_recado;
    EXPECT_EQ(stop->lado, "BUY") << real().ultimo_recado;
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    for (const auto& o : corretora.ordens()) {
        const bool stop_de_venda = o.id_cliente.starts_with("qorp-st-") && o.lado == "SELL";
        EXPECT_FALSE(stop_de_venda && o.id_cliente != stop_da_comprada->id_cliente) << o.id_cliente;
    }
}

// The user buys 0,3 of his own beside the setup's 0,24; the target fills, and then the market runs
// through the stop, still on the book with the user's part in the account: it sells 0,24 of his.
// The reading that lists both cannot tell whose that sale was and looks the stop up; once the
// look-up names the order the stop became, the user is told what the setup's stop sold of his.
TEST_F(PontasReais, StopQueExecutaDepoisDoAlvoNaMesmaLeituraEDito) {
    ASSERT_NO_FATAL_FAILURE(protegida());
    const auto alvo = aberta("qorp-al-");
    const auto stop = aberta("qorp-st-");
    ASSERT_TRUE(alvo && stop);
    corretora.negocio_a_mao(true, 0.3, alvo->preco - 100.0);
    ASSERT_TRUE(corretora.executar_ordem(alvo->id_cliente));
    corretora.mover_mercado(stop->preco - 10.0);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.06, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NE(real().ultimo_recado.find(
                  "O stop do setup executou depois que a parte do setup já tinha saído e fechou também 0,240 BTC que eram seus."),
              std::string::npos)
        << real().ultimo_recado;
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Alvo);
    EXPECT_FALSE(aberta("qorp-st-"));
}

// With the pair resting, the user's own limit order at the buy tip's price fills as maker and he
// sells it back: the tip is listed on the book under its own order id, so that trade is his, and
// the setup books nothing and keeps its pair.
TEST_F(PontasReais, CompraLimiteDoUsuarioNoPrecoDaPontaListadaESua) {
    armado();
    const auto ponta = aberta("qorp-pc-");
    ASSERT_TRUE(ponta);
    corretora.negocio_a_mao(true, 0.045, ponta->preco, true);
    corretora.negocio_a_mao(false, 0.045, ponta->preco + 180.0);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_TRUE(real().operacoes.empty()) << real().ultimo_recado;
    EXPECT_TRUE(aberta("qorp-pc-"));
    EXPECT_EQ(real().ultimo_recado.find("Fechou"), std::string::npos) << real().ultimo_recado;
}

// At the new candle the buy tip's send gets a 502 with a JSON body and never reaches the book.
// Minutes later the user's own limit order at that side and price fills as maker, and he sells it
// back; the app reads a minute after. The tip's look-up, after that fill, says the exchange does not
// know it: that trade is his, and the setup books nothing.
TEST_F(PontasReais, CompraLimiteDoUsuarioNoPrecoDaPontaSemRespostaESua) {
    armado();
    corretora.falhar_no_servidor("POST", "/fapi/v1/order", 502, -1001,
                                 "Internal error; unable to process your request. Please try again.", false, 2);
    const data::Candle k1010 = candle(10, 60005, 60100, 59900, 60000);
    candles(k1005, k1010);
    ate_assentar();
    corretora.esquecer_roteiros();
    ASSERT_FALSE(aberta("qorp-pc-"));
    ASSERT_EQ(real().pontas_sem_resposta.size(), 1u) << real().ultimo_recado;
    ASSERT_TRUE(real().pontas_sem_resposta[0].compra);
    EXPECT_TRUE(real().pontas_sem_resposta[0].id_cliente.starts_with("qorp-pc-"));
    EXPECT_TRUE(do_arquivo().pontas_sem_resposta == real().pontas_sem_resposta) << "the tip is looked up after a restart too";
    const double preco_da_compra = real().pontas_sem_resposta[0].preco;
    relogio += minutes{3};
    corretora.adiantar_negocios_ate(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
    corretora.negocio_a_mao(true, 0.045, preco_da_compra, true);
    corretora.negocio_a_mao(false, 0.045, preco_da_compra + 180.0);
    relogio += minutes{1};
    candles(k1005, k1010);
    ate_assentar();
    EXPECT_TRUE(real().operacoes.empty()) << real().ultimo_recado;
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_EQ(real().ultimo_recado.find("Fechou"), std::string::npos) << real().ultimo_recado;
}

// The long's cancel of the sell tip is lost; the market runs through the stop, then back up through
// the tip, which opens a short of the same size. The reading sees the long close by a sale of an
// order it does not know yet (the order the stop became): it books it "à mão", protects the short,
// and looks the stop up. Once the look-up names that order the long is booked "stop", also when
// the first look-up gets a 503 and the answer comes a batch later; the tab says what changed.
class StopQueFechaAntesDaVirada : public PontasReais, public ::testing::WithParamInterface<bool> {};

TEST_P(StopQueFechaAntesDaVirada, ELancadoComoStopQuandoAConsultaResponde) {
    const bool consulta_falha = GetParam();
    ASSERT_NO_FATAL_FAILURE(comprada_com_a_venda_no_livro());
    const auto stop = aberta("qorp-st-");
    const auto venda = aberta("qorp-pv-");
    ASSERT_TRUE(stop && venda);
    ASSERT_TRUE(corretora.disparar_stop(stop->id_cliente, stop->preco - 10.0));
    ASSERT_TRUE(corretora.executar_ordem(venda->id_cliente));
    ASSERT_NEAR(corretora.quantidade_da_posicao(), -0.24, 1e-9);
    if (consulta_falha) {
        corretora.falhar_no_servidor("GET", "/fapi/v1/algoOrder", 503, -1001, "Internal error; unable to process your request. Please try again.", false);
    }
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 2u) << real().ultimo_recado;
    EXPECT_TRUE(real().operacoes[1].em_aberto());
    EXPECT_EQ(real().operacoes[1].aberta.lado, data::Lado::Vendido);
    EXPECT_TRUE(aberta("qorp-st-")) << "the short is protected at once";
    if (consulta_falha) {
        EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Mao);
        ASSERT_EQ(real().saidas_a_conferir.size(), 1u);
        EXPECT_TRUE(do_arquivo().saidas_a_conferir == real().saidas_a_conferir);
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Stop) << real().ultimo_recado;
    EXPECT_TRUE(real().saidas_a_conferir.empty());
    EXPECT_NE(real().ultimo_recado.find("A Binance confirmou que foi o stop que fechou a operação comprada"),
              std::string::npos)
        << real().ultimo_recado;
}

INSTANTIATE_TEST_SUITE_P(PontasReais, StopQueFechaAntesDaVirada, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "consulta_falha" : "consulta_responde");
                         });

// A target sent without an answer that reaches the book after its trade ended (the user closed
// the position by hand, then switched the setup off): it is looked up until found, and the reading
// takes it off before it can sell what the user buys next.
TEST_F(PontasReais, AlvoSemRespostaQueChegaDepoisDaSaidaSaiDoLivro) {
    alvo_sem_resposta();
    corretora.negocio_a_mao(false, 0.24, 60005.0);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_TRUE(real().operacoes[0].fim);
    EXPECT_FALSE(aberta("qorp-st-"));
    pedir_desligar();
    ate_assentar();
    EXPECT_FALSE(real().ligado);
    EXPECT_TRUE(pontas::em_jogo(real()));
    EXPECT_TRUE(do_arquivo().alvos_sem_resposta == real().alvos_sem_resposta);

    corretora.avancar_relogio(seconds{4});
    ASSERT_TRUE(aberta("qorp-al-"));
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_FALSE(aberta("qorp-al-"));
    corretora.mover_mercado(62000.0);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    EXPECT_TRUE(real().alvos_sem_resposta.empty());
    EXPECT_FALSE(pontas::em_jogo(real()));
}

// The target's send has no answer; it reaches the book 3 s later, the user buys 0,05 of his own,
// and the market fills the target before any listing shows it. Its look-up finds it filled while
// its trade is open: its fill is the setup's exit, booked as the target's, and the user's 0,05 stay
// without a stop of ours.
TEST_F(PontasReais, AlvoSemRespostaQueExecutaComAOperacaoAbertaEDoSetup) {
    alvo_sem_resposta();
    corretora.avancar_relogio(seconds{4});
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    corretora.mover_mercado(62000.0);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    ASSERT_NO_FATAL_FAILURE(tres_leituras_e_fechada(pontas::Motivo::Alvo));
    EXPECT_TRUE(real().alvos_sem_resposta.empty());
    EXPECT_FALSE(aberta("qorp-st-"));
    corretora.mover_mercado(55000.0);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
}

// The user buys 0,05 of his own beside the trade, and the market runs through the stop, which
// sells the setup's 0,24, while the exchange loses every cancel of the target (answered as done,
// the order still resting). The readings that saw the part leave listed the target on the book:
// its fills are still the setup's. When the market then fills it on the user's 0,05, the tab says
// that the setup's target sold what was his, and the trade stays as the stop closed it. When the
// app's cancel of it gets through instead, the first reading with no fill that no longer lists it
// lets it go: with the setup off, nothing of it keeps the account read.
class AlvoListadoDepoisDaSaida : public PontasReais, public ::testing::WithParamInterface<bool> {};

TEST_P(AlvoListadoDepoisDaSaida, SegueDoSetupQuandoOCancelamentoSePerde) {
    const bool executa = GetParam();
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.perder_cancelamento(50);
    corretora.mover_mercado(aberta("qorp-st-")->preco - 10.0);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    ASSERT_NO_FATAL_FAILURE(tres_leituras_e_fechada(pontas::Motivo::Stop));
    const auto alvo = aberta("qorp-al-");
    ASSERT_TRUE(alvo) << "every cancel of it was lost";
    corretora.perder_cancelamento(0);
    if (!executa) {
        pedir_desligar();
        ate_assentar();
        ASSERT_FALSE(real().ligado);
        for (int i = 0; i < 2; ++i) {
            candles(k1000, k1005);
            ate_assentar();
        }
        EXPECT_FALSE(aberta("qorp-"));
        EXPECT_TRUE(real().alvos_da_operacao.empty());
        EXPECT_FALSE(pontas::em_jogo(real())) << pontas::o_que_esta_em_jogo(real());
        EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
        return;
    }
    corretora.mover_mercado(alvo->preco + 10.0);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_NO_FATAL_FAILURE(alvo_vendeu_o_do_usuario(pontas::Motivo::Stop));
    EXPECT_FALSE(aberta("qorp-"));
}
INSTANTIATE_TEST_SUITE_P(PontasReais, AlvoListadoDepoisDaSaida, ::testing::Values(true, false),
                         [](const auto& i) { return std::string(i.param ? "executa" : "cancelado"); });

// The target's send has no answer; the user buys 0,05 of his own and "Fechar" closes the setup's
// 0,24. The target then reaches the book and the market fills it at once, at its price:
// reduce-only, it sells the user's 0,05. Its look-up finds it filled after the trade ended: the tab
// says that the setup's target sold what was the user's, and the trade stays as "Fechar" closed it.
// When the first look-up after the fill does not find the target yet, the reading that shows the
// sale is held: nothing changes on the book until the answer. When a look-up finds it resting (NEW)
// before the fill, and the reading's cancels of it are lost, found resting is no end: it stays
// looked up until it is seen filled. Found resting, it is the setup's by its order id: when the
// market fills it as the app's cancel of it lands, that fill is told as the target's.
enum class AlvoQueChega { achado, consulta_ainda_nao_acha, achado_no_livro, executado_ao_cancelar };

const char* nome(AlvoQueChega caso) {
    switch (caso) {
        case AlvoQueChega::achado: return "achado";
        case AlvoQueChega::consulta_ainda_nao_acha: return "consulta_ainda_nao_acha";
        case AlvoQueChega::achado_no_livro: return "achado_no_livro";
        case AlvoQueChega::executado_ao_cancelar: return "executado_ao_cancelar";
    }
    return "";
}

void PrintTo(AlvoQueChega caso, std::ostream* os) { *os << nome(caso); }

class AlvoSemRespostaDepoisDaSaida : public PontasReais, public ::testing::WithParamInterface<AlvoQueChega> {};

TEST_P(AlvoSemRespostaDepoisDaSaida, DizQueFechouOQueEraDoUsuario) {
    const AlvoQueChega caso = GetParam();
    alvo_sem_resposta_e_fechado();

    corretora.avancar_relogio(seconds{4});
    ASSERT_TRUE(aberta("qorp-al-"));
    if (caso == AlvoQueChega::achado_no_livro) {
        corretora.perder_cancelamento(50);
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_TRUE(aberta("qorp-al-")) << "the cancel was lost";
        EXPECT_EQ(real().alvos_sem_resposta.size(), 1u) << "found resting, it is still looked up";
        corretora.perder_cancelamento(0);
    }
    if (caso == AlvoQueChega::executado_ao_cancelar) {
        // Found resting with no trade open, it is cancelled, and the market fills it as the cancel lands.
        corretora.executar_alvo_antes_de_cancelar(1);
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_FALSE(aberta("qorp-al-"));
    } else {
        ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    }
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
    if (caso == AlvoQueChega::consulta_ainda_nao_acha) {
        corretora.responder_proximo("GET", "/fapi/v1/order", kNaoAchada);
        corretora.esquecer_pedidos();
        candles(k1000, k1005);
        ate_assentar();
        EXPECT_NE(real().ultimo_recado.find("A conta mostra uma venda de 0,050 BTC que o app ainda não ligou a uma "
                                            "ordem dele, e o alvo mandado sem resposta da Binance ainda não apareceu "
                                            "na consulta depois que a operação já tinha fechado: conferindo na Binance se foi o alvo que executou. Nada muda "
                                            "no livro até a resposta."),
                  std::string::npos)
            << real().ultimo_recado;
        EXPECT_TRUE(ordens_enviadas().empty()) << testing::PrintToString(ordens_enviadas());
        EXPECT_EQ(real().alvos_sem_resposta.size(), 1u);
    }
    for (int i = 0; i < 3; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    ASSERT_NO_FATAL_FAILURE(alvo_vendeu_o_do_usuario(pontas::Motivo::Mao));
    EXPECT_TRUE(real().alvos_sem_resposta.empty());
    EXPECT_FALSE(aberta("qorp-al-"));
    EXPECT_FALSE(pontas::em_jogo(real()));
}
INSTANTIATE_TEST_SUITE_P(PontasReais, AlvoSemRespostaDepoisDaSaida,
                         ::testing::Values(AlvoQueChega::achado, AlvoQueChega::consulta_ainda_nao_acha,
                                           AlvoQueChega::achado_no_livro, AlvoQueChega::executado_ao_cancelar),
                         [](const auto& i) { return std::string(nome(i.param)); });

// The target's send has no answer; the user buys 0,3 of his own, "Fechar" closes the setup's 0,24
// and the setup is switched off. The target then reaches the book and fills whole on the user's
// part. The batch whose look-up finds it filled has its reading fail (a 502 page on the listing):
// off or not, the account is read until a reading reads that fill, and the tab tells the user what
// the target sold of his.
TEST_F(PontasReais, AlvoAchadoExecutadoComOSetupDesligadoSegueLidoAteDizer) {
    alvo_sem_resposta();
    corretora.negocio_a_mao(true, 0.3, 60005.0);
    candles(k1000, k1005);
    ate_assentar();
    pedir_fechar();
    ate_assentar();
    pedir_desligar();
    ate_assentar();
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.3, 1e-9);
    ASSERT_FALSE(real().ligado);
    ASSERT_EQ(real().alvos_sem_resposta.size(), 1u);
    corretora.avancar_relogio(seconds{4});
    ASSERT_TRUE(aberta("qorp-al-"));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.06, 1e-9);
    corretora.responder_proximo("GET", "/fapi/v1/openOrders",
                                {502, {{"Content-Type", "text/html"}}, "<html><body>502 Bad Gateway</body></html>", {}});
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().alvos_sem_resposta.empty()) << "found filled: " << real().relato_da_conta;
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    ASSERT_NO_FATAL_FAILURE(alvo_vendeu_o_do_usuario(pontas::Motivo::Mao, "0,240"));
    EXPECT_FALSE(pontas::em_jogo(real()));
}

// As above, but the settings are switched to the real account before the target reaches the book:
// the setup goes off and goes on reading demo while the target is on its way there. The reading
// that first shows the target's fill tells the user what it sold of his, and once the target is
// found filled nothing of the setup's is left to read in demo, and nothing goes to the real account.
// Cut to the user's 0,05, the target rests until its cancel; when the user bought more, it fills
// whole, and the look-up that finds it filled comes back with the very reading that shows its fill.
struct AlvoDepoisDaTroca {
    const char* nome;
    double compra_a_mais;  // bought by hand after "Fechar", before the switch
    const char* vendido;   // what of the user's the target sold, as the tab says it
};

void PrintTo(const AlvoDepoisDaTroca& caso, std::ostream* os) { *os << caso.nome; }

class AlvoSemRespostaDepoisDaTroca : public PontasReais, public ::testing::WithParamInterface<AlvoDepoisDaTroca> {};

TEST_P(AlvoSemRespostaDepoisDaTroca, ExecutaEDito) {
    const AlvoDepoisDaTroca& caso = GetParam();
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    alvo_sem_resposta_e_fechado();
    if (caso.compra_a_mais > 0.0) corretora.negocio_a_mao(true, caso.compra_a_mais, 60005.0);

    ajustes_na_conta_real();
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_FALSE(real().ligado);
    ASSERT_TRUE(pontas::em_jogo(real()));
    corretora.avancar_relogio(seconds{4});
    ASSERT_TRUE(aberta("qorp-al-"));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    ASSERT_NEAR(corretora.quantidade_da_posicao(), std::max(0.0, 0.05 + caso.compra_a_mais - 0.24), 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NE(real().ultimo_recado.find(fmt::format(
                  "O alvo do setup executou depois que a parte do setup já tinha saído e fechou também {} BTC que eram seus.",
                  caso.vendido)),
              std::string::npos)
        << real().ultimo_recado;
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_FALSE(pontas::em_jogo(real()));
    EXPECT_FALSE(aberta("qorp-"));
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Mao);
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PontasReais, AlvoSemRespostaDepoisDaTroca,
                         ::testing::Values(AlvoDepoisDaTroca{"cortado_na_posicao", 0.0, "0,050"},
                                           AlvoDepoisDaTroca{"inteiro", 0.25, "0,240"}),
                         [](const auto& info) { return std::string(info.param.nome); });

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
    pedir_desligar();
    EXPECT_EQ(real().relato_da_conta, "");
    EXPECT_FALSE(real().ligado);
}

// A reading that fails (a 503 with its JSON body) says so in red; the next reading that comes back
// ends it, while the message of commands that failed stays until other commands run.
TEST_F(PontasReais, LeituraQueVoltaApagaAFalhaAnterior) {
    armado();
    corretora.falhar_no_servidor("GET", "/fapi/v2/positionRisk", 503, -1001,
                                 "Internal error; unable to process your request.", false);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NE(real().relato_da_conta.find("Não consegui ler a conta de futuros"), std::string::npos)
        << real().relato_da_conta;
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_EQ(real().relato_da_conta, "");

    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(aberta("qorp-st-"));
    corretora.recusar_proximo("POST", "/fapi/v1/order", -4131,
                              "The counterparty's best price does not meet the PERCENT_PRICE filter limit.");
    pedir_fechar();
    ate_assentar();
    const std::string recusa = real().relato_da_conta;
    EXPECT_NE(recusa.find("recusado"), std::string::npos) << recusa;
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_EQ(real().relato_da_conta, recusa);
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
    servir_a_conta_real(conta_real);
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
    servir_a_conta_real(conta_real);
    armado();
    app->ajustes.binance_ambiente = Ambiente::Real;
    pedir_desligar();
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
}

// The settings hold one key pair: moved to the real account with its own keys, the tips still
// resting in demo are cancelled with the keys demo took, never refused for the other account's.
TEST_F(PontasReais, CancelarNoAmbienteQueFicouUsaAsChavesDele) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    armado();
    ajustes_na_conta_real();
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
    servir_a_conta_real(conta_real);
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
    EXPECT_NE(real().ultimo_recado.find("uma operação aberta na conta demo"), std::string::npos)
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
// (which would leave the position bare for a request, or for good if the new stop failed). A
// target sent without an answer may still reach the book: none other goes in until its look-up
// finds it or, two minutes on, still does not, which the tab says.
struct AlvoQueNaoEntrou {
    const char* nome;
    std::function<void(CorretoraFalsa&)> recusar;  // the next target only
    bool entrou = false;  // the exchange did place it, though its reply was lost or an error
    milliseconds total{5000};  // the whole-request time-out of the client
    bool sem_resposta = false;  // its outcome was not known: the app waits for it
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
    if (caso.sem_resposta && !caso.entrou) {
        candles(k1000, k1005);
        ate_assentar();
        EXPECT_EQ(ordens_enviadas(), std::vector<std::string>{"POST /fapi/v1/order qorp-al"});
        EXPECT_NE(real().ultimo_recado.find("espero ele aparecer no livro antes de pôr outro"), std::string::npos)
            << real().ultimo_recado;
        relogio += minutes{3};
    }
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
                         },
                         false, milliseconds{5000}, true},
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
                         false, milliseconds{800}, true},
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


// A protection the exchange refused a moment ago waits for the next reading, and the tab says what
// of the setup's part stays without a stop until then; the next reading puts the stop back.
struct ProtecaoQueEspera {
    const char* nome;
    enum class Recusa {
        // The stop is cancelled by hand. Putting the protection back, the target's cancel is
        // answered but lost, the new stop is refused (-2021) and so is the close at market that
        // would stand for it (-4131). The reading after that batch holds the protection back and
        // cancels only the target.
        OStop,
        // As above, but the cancel before the stop fails too: its listing of the open orders meets
        // a 502 page. The reading after the batch holds back the cancel and all after it.
        OCancelamentoAntes,
        // A tip filled in part gets a stop of its size; the rest fills before the tip's cancel
        // lands, and the stop for what it added is refused, with the close that would stand for it.
        // The stop on the book covers only the first fill.
        OStopDoQueCresceu,
    } recusa;
    const char* sem_stop;                 // the part the tab names as bare
    std::vector<std::string> no_lote;     // what the batch after the held reading sends
};

class ProtecaoRecusada : public PontasReais, public ::testing::WithParamInterface<ProtecaoQueEspera> {
protected:
    void recusar_stop_e_fechamento() {
        corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
        corretora.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                  "The counterparty's best price does not meet the PERCENT_PRICE filter limit.");
    }
    void ler_e_tratar() {
        ASSERT_EQ(servir(), 1);
        app->tratar_eventos_do_worker();
    }
};

TEST_P(ProtecaoRecusada, EsperaAProximaLeituraDizendoOQueFicaSemStop) {
    using R = ProtecaoQueEspera::Recusa;
    const ProtecaoQueEspera& caso = GetParam();
    const double posicao = 0.24;
    if (caso.recusa == R::OStopDoQueCresceu) {
        armado();
        ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente, 0.1));
        corretora.executar_antes_de_cancelar();
        candles(k1000, k1005);
        // The reading that sees the first fill, then the batch that protects it and cancels the
        // tips (the rest of the tip fills meanwhile) with the reading after it.
        ler_e_tratar();
        ler_e_tratar();
        ASSERT_NEAR(coberto("qorp-st-"), 0.1, 1e-9);
        ASSERT_NEAR(corretora.quantidade_da_posicao(), posicao, 1e-9);
    } else {
        protegida();
        ASSERT_TRUE(corretora.cancelar_a_mao(aberta("qorp-st-")->id_cliente));
        corretora.perder_cancelamento();
        candles(k1000, k1005);
        ler_e_tratar();
        if (caso.recusa == R::OCancelamentoAntes) {
            corretora.responder_proximo("GET", "/fapi/v1/openOrders",
                                        {502, {{"Content-Type", "text/html"}},
                                         "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad "
                                         "Gateway</h1></center></body></html>"});
        }
    }
    // The batch that puts the protection back, refused, and the reading after it.
    recusar_stop_e_fechamento();
    corretora.esquecer_pedidos();
    ler_e_tratar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), posicao, 1e-9);
    EXPECT_NE(real().ultimo_recado.find(fmt::format("Um pedido que a Binance acabou de recusar segura esta proteção até "
                                                    "a próxima leitura da conta: até lá, {} BTC do setup ficam sem stop.",
                                                    caso.sem_stop)),
              std::string::npos)
        << real().ultimo_recado << " | " << real().relato_da_conta;
    corretora.esquecer_pedidos();
    if (!caso.no_lote.empty()) ler_e_tratar();
    EXPECT_EQ(ordens_enviadas(), caso.no_lote);
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NEAR(coberto("qorp-st-"), posicao, 1e-9);
    EXPECT_NEAR(coberto("qorp-al-"), posicao, 1e-9);
    EXPECT_EQ(real().ultimo_recado.find("sem stop"), std::string::npos) << real().ultimo_recado;
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, ProtecaoRecusada,
    ::testing::Values(ProtecaoQueEspera{"o_stop", ProtecaoQueEspera::Recusa::OStop, "0,240",
                                        {"DELETE /fapi/v1/order qorp-al"}},
                      ProtecaoQueEspera{"o_cancelamento_antes", ProtecaoQueEspera::Recusa::OCancelamentoAntes, "0,240", {}},
                      ProtecaoQueEspera{"o_stop_do_que_cresceu", ProtecaoQueEspera::Recusa::OStopDoQueCresceu, "0,140", {}}),
    [](const ::testing::TestParamInfo<ProtecaoQueEspera>& i) { return std::string(i.param.nome); });

// The rest of a partly filled tip fills before its cancel lands: it is the setup's own, the
// trade grows by it and the whole of it gets a stop, never left as "the user's".
TEST_F(PontasReais, RestoDaPontaQueExecutouAntesDoCancelamentoEProtegido) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente, 0.1));
    corretora.executar_antes_de_cancelar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_EQ(corretora.quantidade_da_posicao(), 0.24);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_NEAR(real().operacoes[0].aberta.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-al-"), 0.24, 1e-9);
    EXPECT_NE(real().ultimo_recado.find("os dois no livro"), std::string::npos) << real().ultimo_recado;
}

// A tip that fills on top of a position the user opened by hand between two readings: the setup's
// 0.24 is booked and protected for its own quantity, the other tip leaves the book, the user's 0.05
// is never touched.
TEST_F(PontasReais, PontaQueExecutaSobrePosicaoAMaoEDoSetup) {
    armado();
    corretora.negocio_a_mao(true, 0.05, 60020.0);
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u);
    const pontas::Aberta& a = real().operacoes[0].aberta;
    EXPECT_NEAR(a.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(a.preco, 59700.0, 1e-6);  // the tip's own price, not the account's average
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-al-"), 0.24, 1e-9);
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.29, 1e-9);
    EXPECT_NE(real().ultimo_recado.find("0,050 BTC além dos 0,240 do setup são seus"), std::string::npos)
        << real().ultimo_recado;
}

// The setup's part leaves by its stop while the user's own 0.05 stays: the trade is booked
// closed by its stop, nothing is put back over the user's part, and switching off leaves it.
TEST_F(PontasReais, DepoisQueAParteDoSetupSaiNadaMexeNaDoUsuario) {
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(corretora.disparar_stop(aberta("qorp-st-")->id_cliente, 59288.0));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    const pontas::Operacao& o = real().operacoes[0];
    ASSERT_TRUE(o.fim);
    EXPECT_EQ(o.motivo, pontas::Motivo::Stop);
    EXPECT_EQ(o.preco_saida, 59288.0);
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_FALSE(aberta("qorp-al-"));
    pedir_desligar();
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    EXPECT_FALSE(aberta("qorp-"));
}

// "Fechar agora a mercado" whose close is refused (the price band, or a rate limit whose pause
// then holds every request): the close went first, so the stop is still on the book, and the
// user hears it, and of the target beside it. With a part of the user's in the account the target
// leaves before the close, and only the stop stays.
struct FechamentoRecusado {
    const char* nome;
    std::function<void(CorretoraFalsa&)> recusar;
    bool com_parte_do_usuario = false;
};
void PrintTo(const FechamentoRecusado& caso, std::ostream* os) { *os << caso.nome; }
class FecharRecusado : public PontasReais, public ::testing::WithParamInterface<FechamentoRecusado> {};

TEST_P(FecharRecusado, MantemOStopEAvisa) {
    const bool com_parte_do_usuario = GetParam().com_parte_do_usuario;
    protegida();
    if (com_parte_do_usuario) {
        corretora.negocio_a_mao(true, 0.05, 60005.0);
        candles(k1000, k1005);
        ate_assentar();
    }
    const auto stop = aberta("qorp-st-");
    GetParam().recusar(corretora);
    pedir_fechar();
    ASSERT_EQ(servir(), 1);
    const auto de_pe = aberta("qorp-st-");
    ASSERT_TRUE(de_pe);
    EXPECT_EQ(de_pe->id_cliente, stop->id_cliente);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), com_parte_do_usuario ? 0.29 : 0.24, 1e-9);
    EXPECT_EQ(aberta("qorp-al-").has_value(), !com_parte_do_usuario);
    app->tratar_eventos_do_worker();
    ASSERT_TRUE(app->aviso);
    EXPECT_NE(app->aviso->find(com_parte_do_usuario
                                   ? "). O stop continua no livro da Binance e a posição segue protegida."
                                   : "). O stop e o alvo do setup continuam no livro da Binance e a posição segue protegida."),
              std::string::npos)
        << *app->aviso;
    // The tab no longer says the close is on its way, even while a pause holds the next reading.
    EXPECT_EQ(real().ultimo_recado.find("Fechando a mercado"), std::string::npos) << real().ultimo_recado;
    EXPECT_FALSE(real().motivo_pedido);  // the exit is labelled by whatever closes it
    ate_assentar();
    EXPECT_TRUE(aberta("qorp-st-"));
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, FecharRecusado,
    ::testing::Values(FechamentoRecusado{"faixa_de_preco_4131",
                                         [](CorretoraFalsa& c) {
                                             c.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                                               "The counterparty's best price does not meet the "
                                                               "PERCENT_PRICE filter limit.");
                                         }},
                      FechamentoRecusado{"limite_429_com_retry_after",
                                         [](CorretoraFalsa& c) { c.limitar("POST", "/fapi/v1/order", 429, 30); }},
                      FechamentoRecusado{"faixa_de_preco_com_parte_do_usuario",
                                         [](CorretoraFalsa& c) {
                                             c.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                                               "The counterparty's best price does not meet the "
                                                               "PERCENT_PRICE filter limit.");
                                         },
                                         true}),
    [](const ::testing::TestParamInfo<FechamentoRecusado>& i) { return std::string(i.param.nome); });

// A time exit whose close was refused is asked again on the next reading while still past its
// time, and the exit is labelled by what closed it: the time, or the stop that came first.
TEST_F(PontasReais, SaidaPeloTempoRecusadaEPedidaDeNovo) {
    for (bool stop_antes : {false, true}) {
        SCOPED_TRACE(stop_antes ? "o stop disparou antes" : "o tempo fechou");
        if (stop_antes) {
            pedidos = {};
            app.reset();
            std::filesystem::remove(dados() / "contas" / "sem-conta" / "pontas-btc-real.json");
            corretora.posicao_futuros(0.0);
            abrir();
        }
        real().setup.minutos_maximos = 1;
        protegida();
        const auto stop = aberta("qorp-st-");
        relogio += minutes{2};
        corretora.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                  "The counterparty's best price does not meet the PERCENT_PRICE filter limit.");
        candles(k1000, k1005);
        ate_assentar();
        ASSERT_TRUE(aberta("qorp-st-"));
        EXPECT_EQ(corretora.quantidade_da_posicao(), 0.24);
        if (stop_antes) {
            ASSERT_TRUE(corretora.disparar_stop(stop->id_cliente, 59288.0));
        }
        candles(k1000, k1005);
        ate_assentar();
        EXPECT_EQ(corretora.quantidade_da_posicao(), 0.0);
        const pontas::Operacao& o = real().operacoes.back();
        ASSERT_TRUE(o.fim);
        EXPECT_EQ(o.motivo, stop_antes ? pontas::Motivo::Stop : pontas::Motivo::Tempo);
        EXPECT_FALSE(aberta("qorp-"));
    }
}

// The cancel of the other tip fails in the batch that protects a position just opened: the stop
// still goes in that same handling, not at the next candle.
TEST_F(PontasReais, CancelamentoQueFalhaNaoSeguraOStop) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    corretora.falhar_no_servidor("DELETE", "/fapi/v1/order", 503, -1001,
                                 "Internal error; unable to process your request. Please try again.", false);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-al-"), 0.24, 1e-9);
}

// At the switch the cancel in the old environment fails (the exchange is down there): the tips
// are still read and cancelled there with the keys that environment took, the tab says so, and
// nothing reaches the new account.
TEST_F(PontasReais, TrocaDeAmbienteComCancelamentoQueFalhaSegueCancelandoLa) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    armado();
    ajustes_na_conta_real();
    corretora.falhar_no_servidor("GET", "/fapi/v1/openOrders", 503, -1001, "Internal error.", false);
    corretora.falhar_no_servidor("GET", "/fapi/v2/positionRisk", 503, -1001, "Internal error.", false);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(aberta("qorp-pc-"));
    ASSERT_TRUE(real().no_livro);
    const auto aviso = aviso_de_outro_ambiente(real(), Ambiente::Real, true);
    ASSERT_TRUE(aviso);
    EXPECT_NE(aviso->find("na conta demo"), std::string::npos) << *aviso;
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_FALSE(real().no_livro);
    EXPECT_FALSE(aviso_de_outro_ambiente(real(), Ambiente::Real, true));
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
}

// The trade in demo ends by its target after the settings moved to real, with the user's own 0.05
// left in demo, and the cancel of its leftover stop fails: demo is still read and the stop
// cancelled there, instead of resting over the user's part to sell it when it triggers.
TEST_F(PontasReais, SaidaNoOutroAmbienteCancelaOQueSobrouLa) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    ajustes_na_conta_real();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    corretora.falhar_no_servidor("DELETE", "/fapi/v1/algoOrder", 503, -1001, "Internal error.", false);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacoes.back().fim) << real().ultimo_recado;
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_FALSE(aberta("qorp-")) << real().relato_da_conta;
    EXPECT_TRUE(real().ordens_no_livro.empty());
    EXPECT_FALSE(aviso_de_outro_ambiente(real(), Ambiente::Real, true));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
}

// Order ids are each account's own. The tips placed in demo are no tips in the real account: the
// user's own buy there, whose order id is the id one of them had in demo, is not the fill of the
// buy tip resting in the real account.
TEST_F(PontasReais, IdsDasPontasDeOutroAmbienteNaoValemNesteAqui) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    const data::Candle k1010 = candle(10, 60005, 60300, 59700, 60000);
    const data::Candle k1015 = candle(15, 60000, 60010, 59990, 60000);
    armado();
    candles(k1005, k1010);  // the 10:05 tips go, the 10:10 buy comes: three ids in demo
    ate_assentar();
    ASSERT_EQ(real().pontas_enviadas.size(), 3u) << real().ultimo_recado;
    ASSERT_NO_FATAL_FAILURE(religado_na_conta_real());
    relogio += minutes{9};  // 10:16 in Brasília: the 10:15 candle is forming
    conta_real.hora_dos_negocios(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
    candles(k1010, k1015);
    ate_assentar();
    ASSERT_TRUE(real().no_livro) << real().ultimo_recado;
    conta_real.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1010, k1015);
    ate_assentar();
    EXPECT_TRUE(real().operacoes.empty()) << real().ultimo_recado;
    EXPECT_NE(real().ultimo_recado.find("o app não pôs esta posição"), std::string::npos) << real().ultimo_recado;
    EXPECT_TRUE(conta_real.abertas_com_prefixo("qorp-st-").empty());
    EXPECT_NEAR(conta_real.quantidade_da_posicao(), 0.05, 1e-9);
}

// Each account has its own clock and trade ids. Demo's clock runs 1.5 s ahead of the computer's,
// and a trade there ends by its target; the user moves to the real account, whose clock is the
// computer's, and switches the setup on again. The buy tip fills there at once: the moment the setup
// was last known flat in demo says nothing of the real account, and the fill is the setup's, booked
// and protected there.
TEST_F(PontasReais, MarcoDeOutroAmbienteNaoEscondeAExecucaoNesteAqui) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    const data::Candle k1010 = candle(10, 60005, 60300, 59700, 60000);
    corretora.defasar_relogio(milliseconds{1500});
    protegida();
    relogio += minutes{4};  // 10:11 in Brasília: the 10:10 candle is forming
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    candles(k1005, k1010);
    ate_assentar();
    ASSERT_TRUE(real().operacoes.back().fim) << real().ultimo_recado;
    ASSERT_NO_FATAL_FAILURE(religado_na_conta_real());
    conta_real.hora_dos_negocios(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
    candles(k1005, k1010);
    ate_assentar();
    ASSERT_TRUE(real().no_livro) << real().ultimo_recado;
    ASSERT_FALSE(conta_real.abertas_com_prefixo("qorp-pc-").empty());
    const auto [ponta, lote] = conta_real.abertas_com_prefixo("qorp-pc-").front();
    ASSERT_TRUE(conta_real.executar_ordem(ponta));
    candles(k1005, k1010);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta()) << real().ultimo_recado;
    EXPECT_NEAR(real().operacao_aberta()->aberta.quantidade, lote, 1e-9);
    EXPECT_EQ(real().ultimo_recado.find("o app não pôs"), std::string::npos) << real().ultimo_recado;
    ASSERT_EQ(conta_real.abertas_com_prefixo("qorp-st-").size(), 1u) << real().ultimo_recado;
    EXPECT_NEAR(conta_real.abertas_com_prefixo("qorp-st-").front().second, lote, 1e-9);
}

// Restarted with the settings on the other account and its keys, the tips resting in demo are
// never cancelled with the real account's key: the user is told and asked for demo's keys.
TEST_F(PontasReais, ReiniciadoComAChaveDeOutroAmbienteNaoAssinaEPede) {
    CorretoraFalsa conta_real("chave-da-conta-real", "segredo-da-conta-real");
    servir_a_conta_real(conta_real);
    armado();
    pedidos = {};
    app.reset();
    corretora.esquecer_pedidos();
    ambiente_dos_ajustes = Ambiente::Real;
    chave_dos_ajustes = "chave-da-conta-real";
    segredo_dos_ajustes = "segredo-da-conta-real";
    abrir();
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_EQ(corretora.pedidos().size(), 0u);
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    EXPECT_EQ(conta_real.pedidos().size(), 0u);
    EXPECT_NE(real().ultimo_recado.find("o app não assina pedido de demo com ela"), std::string::npos)
        << real().ultimo_recado;
    ASSERT_TRUE(aviso_de_outro_ambiente(real(), Ambiente::Real, false));
    // Back on demo with demo's keys, the tips go.
    app->ajustes.binance_ambiente = Ambiente::Demo;
    app->ajustes.binance_chave = teste::kChaveFalsa;
    app->ajustes.binance_segredo = teste::kSegredoFalso;
    app->conferir_modo_real({{data::ComandoFuturos::CancelarPontas{}}}, true);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
}


// Switched on while the exchange answers neither the candles nor the symbol's limits: the
// account is still asked for, the limits are asked again after 10 s (not on every reading),
// and the tab says what the instance waits for.
TEST_F(PontasReais, LigadoSemCandlesNemLimitesDizOQueEspera) {
    corretora.info_futuros(R"({"symbols":[]})");
    real().ligado = true;
    real().ambiente = Ambiente::Demo;
    auto sem_candles = [&] {
        ASSERT_TRUE(retornos.enviar(UltimosCandles{std::nullopt, std::nullopt, real().setup.minutos,
                                                   "a Binance não respondeu (HTTP 503)"})
                        .has_value());
        app->tratar_eventos_do_worker();
    };
    sem_candles();
    EXPECT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/exchangeInfo"), 1u);
    ASSERT_TRUE(app->contas.limites_de_novo_ate);
    const auto espera = o_que_o_real_espera(
        ceil<seconds>(*app->contas.limites_de_novo_ate - steady_clock::now()), app->estado_pontas.sem_candles_real);
    ASSERT_EQ(espera.size(), 2u);
    EXPECT_EQ(espera[0], "sem os limites da Binance: tento de novo em 10 s");
    EXPECT_EQ(espera[1], "sem candles: o fluxo do BTCUSDT perpétuo falhou: a Binance não respondeu (HTTP 503)");
    // The next readings within the 10 s do not ask for the limits again.
    sem_candles();
    EXPECT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/exchangeInfo"), 1u);
    EXPECT_NE(real().relato_da_conta.find("tento de novo em"), std::string::npos) << real().relato_da_conta;
    // Candles back: nothing more is said of them.
    ASSERT_TRUE(retornos.enviar(UltimosCandles{k0955, k1000, real().setup.minutos}).has_value());
    app->tratar_eventos_do_worker();
    EXPECT_FALSE(app->estado_pontas.sem_candles_real);
}

// A re-arm whose cancel meets the old tip filling, the batch's reading lost, then a restart: the
// old tip's fill is at another price than the tips now on the book, and only its order id says it
// is the setup's. The ids are kept with the stored state, so the restarted app books and protects
// the 0.24 instead of calling it the user's.
TEST_F(PontasReais, PontaQueExecutouNoCancelamentoAntesDeReiniciarContinuaDoSetup) {
    armado();
    ASSERT_TRUE(aberta("qorp-pc-"));
    corretora.executar_antes_de_cancelar();
    const data::Candle k1010 = candle(10, 60005, 60020, 59995, 60010);
    relogio += minutes{4};  // 10:11 in Brasília: the 10:10 candle is forming
    corretora.adiantar_negocios_ate(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
    candles(k1005, k1010);
    ASSERT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();  // the new candle: the old tips are cancelled and new ones armed
    corretora.falhar_no_servidor("GET", "/fapi/v2/positionRisk", 503, -1001,
                                 "Internal error; unable to process your request.", false);
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.24, 1e-9);
    ASSERT_TRUE(real().no_livro);
    EXPECT_NE(real().no_livro->compra, 59700.0);

    pedidos = {};
    app.reset();
    abrir();
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u) << real().ultimo_recado;
    EXPECT_NEAR(real().operacoes[0].aberta.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(real().operacoes[0].aberta.preco, 59700.0, 1e-6);
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    EXPECT_FALSE(aberta("qorp-pc-"));
}

// The user buys and sells his own 0.05 by hand while the setup's 0.24 is open: the sale is not
// the trade's exit. The trade keeps its 0.24 and its stop, and when the stop fills the exit is
// booked at the stop's own price, tied to it by the order the stop became.
TEST_F(PontasReais, VendaAMaoDuranteAOperacaoNaoESaida) {
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.negocio_a_mao(false, 0.05, 60020.0);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta());
    EXPECT_EQ(real().ultimo_recado.find("são seus"), std::string::npos) << real().ultimo_recado;
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    ASSERT_TRUE(corretora.disparar_stop(aberta("qorp-st-")->id_cliente, 59288.0));
    candles(k1000, k1005);
    ate_assentar();
    const pontas::Operacao& o = real().operacoes.back();
    ASSERT_TRUE(o.fim);
    EXPECT_EQ(o.motivo, pontas::Motivo::Stop);
    EXPECT_EQ(o.preco_saida, 59288.0);
    EXPECT_NEAR(*o.taxas, 0.24 * 59700.0 * 0.0002 + 0.24 * 59288.0 * 0.0005, 1e-6);  // the hand trades' are not its
}

// "Fechar agora a mercado" with the user's own 0.05 in the account, and the target filling just as
// its cancel lands: the target leaves before the close, so its fill stops the run and the close
// never takes the user's part.
TEST_F(PontasReais, AlvoQueExecutaNoCancelamentoNaoLevaAParteDoUsuario) {
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.executar_alvo_antes_de_cancelar();
    pedir_fechar();
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    const pontas::Operacao& o = real().operacoes.back();
    ASSERT_TRUE(o.fim);
    EXPECT_NEAR(*o.preco_saida, 59700.0 * 1.0025, 0.1);  // the target's own fill
    EXPECT_FALSE(aberta("qorp-"));
}

// Both tips fill between two readings. Whole, the account is flat again: the round trip is booked
// as one trade. The sell in part: the trade holds the buy's 0.24 with the sell's 0.10 among its
// exits, so a close takes the 0.14 left and the account ends flat.
TEST_F(PontasReais, AsDuasPontasEntreDuasLeituras) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pv-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u) << real().ultimo_recado;
    const pontas::Operacao& ida = real().operacoes[0];
    ASSERT_TRUE(ida.fim);
    EXPECT_EQ(ida.aberta.lado, data::Lado::Comprado);
    EXPECT_NEAR(ida.aberta.quantidade, 0.24, 1e-9);
    EXPECT_EQ(ida.preco_saida, 60300.0);
    EXPECT_NEAR(*ida.resultado, 600.0 * 0.24 - 0.24 * (59700.0 + 60300.0) * 0.0002, 1e-6);

    const data::Candle k1010 = candle(10, 60005, 60300, 59700, 60000);
    const data::Candle k1015 = candle(15, 60000, 60010, 59990, 60000);
    candles(k1005, k1010);
    ate_assentar();
    candles(k1010, k1015);
    ate_assentar();
    ASSERT_TRUE(aberta("qorp-pc-"));
    relogio += minutes{9};  // 10:16 in Brasília: the 10:15 candle is forming
    corretora.adiantar_negocios_ate(std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch()).count()));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pv-")->id_cliente, 0.1));
    candles(k1010, k1015);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 2u) << real().ultimo_recado;
    EXPECT_NEAR(real().operacoes[1].aberta.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.14, 1e-9);
    pedir_fechar();
    ate_assentar();
    candles(k1010, k1015);
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
    EXPECT_TRUE(real().operacoes[1].fim);
    EXPECT_FALSE(aberta("qorp-"));
}

// The user buys by hand while both tips rest: the sell tip would, filled, sell the user's own
// long (one account, one net position), and the buy tip would add the setup's part to it. Both
// leave the book, the tab says why, and no tip is armed while the user's position stands; once
// the user closes it, the next candle arms again.
TEST_F(PontasReais, PontaContraAPosicaoAMaoSaiDoLivro) {
    armado();
    corretora.negocio_a_mao(true, 0.005, 60020.0);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pv-"));
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_NE(real().ultimo_recado.find("o app não pôs esta posição"), std::string::npos) << real().ultimo_recado;
    EXPECT_NE(real().ultimo_recado.find("O setup não arma pontas enquanto houver posição sua na conta."),
              std::string::npos)
        << real().ultimo_recado;
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.005, 1e-9);
    const data::Candle k1010 = candle(10, 60005, 60300, 59700, 60000);
    const data::Candle k1015 = candle(15, 60000, 60300, 59700, 60000);
    candles(k1005, k1010);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-"));
    corretora.negocio_a_mao(false, 0.005, 60010.0);
    candles(k1010, k1015);
    ate_assentar();
    EXPECT_TRUE(aberta("qorp-pc-")) << real().ultimo_recado;
}

// ---- whose part of the one net position is whose, against the exchange's own forms ----

// The stop triggers while the user holds 0.05 of his own. Its fill comes under the id of the order
// the stop became, which only a look-up of the stop gives (`actualOrderId`, a text, "" until the
// trigger is done). The target leaves with the first look-up; the stop is looked up until it ends,
// never again after, and the exit is booked "stop" with the user's 0.05 left alone; "Fechar agora
// a mercado" then sends nothing.
TEST_F(PontasReais, StopDisparadoEConferidoAteOFimELancado) {
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.disparo_em_etapas(true);
    ASSERT_TRUE(corretora.disparar_stop(aberta("qorp-st-")->id_cliente, 59288.0));
    corretora.esquecer_pedidos();
    // The reading that shows the exit; the look-up goes with the target taken off, before the
    // exchange even says the stop filled.
    candles(k1000, k1005);
    ASSERT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    ASSERT_EQ(servir(), 1);
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/algoOrder"), 1u);
    EXPECT_FALSE(aberta("qorp-al-"));
    app->tratar_eventos_do_worker();
    for (int i = 0; i < 6; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    const pontas::Operacao& o = real().operacoes.back();
    ASSERT_TRUE(o.fim) << real().ultimo_recado;
    EXPECT_EQ(o.motivo, pontas::Motivo::Stop);
    EXPECT_NEAR(o.aberta.quantidade, 0.24, 1e-9);
    EXPECT_EQ(o.preco_saida, 59288.0);
    EXPECT_LE(corretora.contar("GET", "/fapi/v1/algoOrder"), 3u);  // TRIGGERING, TRIGGERED, then it is known
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    EXPECT_FALSE(aberta("qorp-"));
    corretora.esquecer_pedidos();
    pedir_fechar();
    ate_assentar();
    EXPECT_TRUE(ordens_enviadas().empty());
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
}

// The exchange's clock runs 1.5 s ahead of the computer's (inside the receive window): the buy
// tip's fill is stamped after the computer's "now", and the reading still finds it. The 0.24 is
// the setup's at once and gets its stop in that reading, never called the user's.
TEST_F(PontasReais, RelogioAtrasadoAindaAchaAExecucaoDaPonta) {
    corretora.defasar_relogio(milliseconds{1500});
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta()) << real().ultimo_recado;
    EXPECT_NEAR(real().operacao_aberta()->aberta.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    EXPECT_EQ(real().ultimo_recado.find("o app não pôs"), std::string::npos) << real().ultimo_recado;
}

// The buy tip's send is answered 408 -1007 ("execution status unknown"), its look-ups -2013, and
// it reaches the book 2.6 s later, where the market fills it before any listing shows it. It was
// the setup's all along: the tab says "sem resposta", never "recusado"; the fill is booked and
// protected; "Desligar" closes it as the setup's trade.
// "Fechar" gets no answer (408, -1007) and its close reaches the book 3 s later. Meanwhile the
// user buys 0,05 of his own and asks "Fechar" again: nothing is sent (a second close would sell
// his 0,05 once the first filled), the stop stays, and the tab says why. The late close is then
// looked up, booked as the trade's exit, and the user's 0,05 stay.
TEST_F(PontasReais, FechamentoSemRespostaNaoMandaOutro) {
    fechamento_sem_resposta();
    const std::size_t pedidos_antes = corretora.pedidos().size();
    pedir_fechar();
    EXPECT_NE(real().ultimo_recado.find("ficou sem resposta da Binance e ainda pode chegar ao livro"), std::string::npos)
        << real().ultimo_recado;
    ate_assentar();
    for (std::size_t i = pedidos_antes; i < corretora.pedidos().size(); ++i) {
        EXPECT_NE(corretora.pedidos()[i].metodo, "POST") << corretora.pedidos()[i].caminho;
    }
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    EXPECT_FALSE(aberta("qorp-al-"));
    corretora.avancar_relogio(seconds{4});
    corretora.mover_mercado(60005.0);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacoes.back().fim) << real().ultimo_recado;
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_TRUE(real().fechamentos_sem_resposta.empty());
}

// "Fechar" gets no answer and its close reaches the book later; meanwhile the user bought 0,05
// of his own and then sold 0,06, past what he held. The close its look-up finds is the trade's
// exit, never one of its stops: the trade is booked closed, and nothing is left to look up.
TEST_F(PontasReais, FechamentoSemRespostaAchadoNaoViraStop) {
    fechamento_sem_resposta();
    corretora.negocio_a_mao(false, 0.06, 60005.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.avancar_relogio(seconds{4});
    corretora.mover_mercado(60005.0);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
    for (int i = 0; i < 3; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    ASSERT_TRUE(real().operacoes.back().fim) << real().ultimo_recado;
    EXPECT_TRUE(real().stops_da_operacao.empty());
    EXPECT_EQ(real().ultimo_recado.find("conferindo"), std::string::npos) << real().ultimo_recado;
    EXPECT_TRUE(real().fechamentos_sem_resposta.empty());
}

// "Fechar" gets no answer, and the user buys 0,05 of his own. The close reaches the book and fills
// just after the next batch's look-up of it answered -2013, before the batch's reading: the reading
// lists a sale of 0,24 by an order the app does not know. Read as the user's, it would leave 0,05 of
// "the setup's" and put a stop on the user's 0,05. Nothing is decided on it: the tab says it is
// looking up the close, and what the standing stop covers meanwhile; the next reading finds the
// close filled, the trade is booked closed, and the user's 0,05 stay with no order of ours.
// With the stop cancelled by hand on the exchange's site before, the held reading says instead that
// the part it still reads as the setup's has no stop. With 0,3 of the user's, the sale read as his
// leaves the setup's 0,24 whole and the stop covers it; read as the close's, nothing of the setup's
// is left, and the held reading says that the stop then closes what is all the user's.
struct FechamentoQueChegaNaConsulta {
    const char* nome;
    bool stop_cancelado_a_mao;
    double do_usuario;
    const char* coberto_ate_a_resposta;  // what the held reading ends with
};
class FechamentoLogoDepoisDaConsulta : public PontasReais,
                                       public ::testing::WithParamInterface<FechamentoQueChegaNaConsulta> {};

TEST_P(FechamentoLogoDepoisDaConsulta, NadaMudaAteAResposta) {
    const FechamentoQueChegaNaConsulta& c = GetParam();
    const bool stop_cancelado_a_mao = c.stop_cancelado_a_mao;
    fechamento_sem_resposta(c.do_usuario);
    if (stop_cancelado_a_mao) {
        ASSERT_TRUE(corretora.cancelar_a_mao(aberta("qorp-st-")->id_cliente));
    }
    // With the stop gone from the book, the batch that follows the held reading looks it up along
    // with the close.
    ASSERT_NO_FATAL_FAILURE(fechamento_logo_depois_da_consulta(c.do_usuario));
    EXPECT_NE(real().ultimo_recado.find("A conta mostra uma venda de 0,240 BTC que o app ainda não ligou a uma ordem "
                                        "dele, e o fechamento a mercado mandado sem resposta da Binance ainda não "
                                        "apareceu na consulta: conferindo na Binance se foi o fechamento a mercado que "
                                        "executou. Nada muda no livro até a resposta."),
              std::string::npos)
        << real().ultimo_recado;
    EXPECT_TRUE(real().ultimo_recado.ends_with(c.coberto_ate_a_resposta)) << real().ultimo_recado;
    EXPECT_NEAR(coberto("qorp-st-"), stop_cancelado_a_mao ? 0.0 : 0.24, 1e-9);
    ate_assentar();
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    for (const auto& o : ordens_enviadas()) EXPECT_FALSE(o.starts_with("POST")) << o;
    ASSERT_EQ(real().operacoes.size(), 1u);
    ASSERT_TRUE(real().operacoes[0].fim) << real().ultimo_recado;
    EXPECT_NEAR(real().operacoes[0].aberta.quantidade, 0.24, 1e-9);
    EXPECT_NE(real().ultimo_recado.find(fmt::format("comprado {} BTC", core::formatar_numero(c.do_usuario, 3))),
              std::string::npos)
        << real().ultimo_recado;
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), c.do_usuario, 1e-9);
    EXPECT_TRUE(real().fechamentos_sem_resposta.empty());
}

INSTANTIATE_TEST_SUITE_P(
    PontasReais, FechamentoLogoDepoisDaConsulta,
    ::testing::Values(
        FechamentoQueChegaNaConsulta{"stop_no_livro", false, 0.05,
                                     " Até a resposta, o stop no livro fecha 0,240 BTC, mais que os 0,050 BTC do setup."},
        FechamentoQueChegaNaConsulta{"stop_cancelado_a_mao", true, 0.05,
                                     " Até a resposta, 0,050 BTC do setup ficam sem stop."},
        FechamentoQueChegaNaConsulta{"usuario_com_mais_que_o_setup", false, 0.3,
                                     " Até a resposta, o stop no livro fecha 0,240 BTC: se foi o fechamento a mercado "
                                     "que executou, nada disso é do setup."}),
    [](const auto& i) { return std::string(i.param.nome); });

// The first protection of a trade with 0,05 of the user's beside it: the stop is refused (-2021),
// and the close at market that follows gets no answer and reaches the book right after the send's
// own look-ups found nothing: the reading of that very batch lists a sale of 0,24 by an order the
// app does not know. Read as the user's, it would leave 0,05 of "the setup's" and put a stop on
// what is the user's. Nothing goes to the book until the next look-up finds the close, and the
// trade is booked closed with the user's 0,05 left alone.
TEST_F(PontasReais, FechamentoQueChegaLogoDepoisDoEnvioNaoProtegeAParteDoUsuario) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
    corretora.chegar_atrasada("/fapi/v1/order", milliseconds{60000}, 503, -1001,
                              "Internal error; unable to process your request.", "qorp-st-", true);
    // The send's first look-up is answered before the close's arrival is settled, and its second
    // misses it: the close arrives right after that one.
    corretora.responder_proximo("GET", "/fapi/v1/order", kNaoAchada);
    corretora.esquecer_pedidos();
    candles(k1000, k1005);
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    const auto stops = std::ranges::count(ordens_enviadas(), std::string("POST /fapi/v1/algoOrder qorp-st"));
    EXPECT_EQ(stops, 1) << "só o stop recusado: " << testing::PrintToString(ordens_enviadas());
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_TRUE(real().operacoes[0].fim) << real().ultimo_recado;
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_FALSE(aberta("qorp-al-"));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
}

// "Fechar" gets no answer and its close is slow to reach the book; the user buys 0,05 of his own,
// and the market runs through the stop, which sells the setup's 0,24. The reading lists that sale
// by an order the app does not know: the close's, or the order the stop became. The stop, gone from
// the book, is looked up with the close: it triggered, and the trade is booked as the stop's at
// once, without waiting the minutes the close's look-up may take, with the user's 0,05 left alone.
TEST_F(PontasReais, StopQueExecutaDuranteAConsultaDoFechamentoEConferidoJunto) {
    ASSERT_NO_FATAL_FAILURE(fechamento_a_caminho_e_stop_executado());
    EXPECT_FALSE(aberta("qorp-st-"));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
}

// Then, with the trade booked, the close reaches the book right after a look-up of it answered
// -2013 and sells the user's 0,05 before the listing. That reading cannot tell whose sale it was,
// and says it is looking the close up instead of taking it as the user's; the next look-up finds
// the close filled, and the user is told what it sold of his.
TEST_F(PontasReais, FechamentoQueChegaDepoisDaSaidaNaConsultaEDito) {
    ASSERT_NO_FATAL_FAILURE(fechamento_a_caminho_e_stop_executado());
    ASSERT_NO_FATAL_FAILURE(fechamento_logo_depois_da_consulta(0.0));
    EXPECT_NE(real().ultimo_recado.find("A conta mostra uma venda de 0,050 BTC que o app ainda não ligou a uma ordem "
                                        "dele, e o fechamento a mercado mandado sem resposta da Binance ainda não "
                                        "apareceu na consulta depois que a operação já tinha fechado: conferindo na "
                                        "Binance se foi o fechamento a mercado que executou. Nada muda no livro até a "
                                        "resposta."),
              std::string::npos)
        << real().ultimo_recado;
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NE(real().ultimo_recado.find("O fechamento a mercado que ficou sem resposta da Binance chegou ao livro "
                                        "depois que a parte do setup já tinha saído e fechou também 0,050 BTC que eram "
                                        "seus."),
              std::string::npos)
        << real().ultimo_recado;
    EXPECT_TRUE(real().fechamentos_sem_resposta.empty());
    ASSERT_EQ(real().operacoes.size(), 1u);
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Stop);
}

// A round trip of the user's (bought and sold back) came before the setup's stop went in. The user
// then cancels the stop on the exchange's site: the stop sold nothing, and that old sale is none of
// its. The next reading puts the stop back whole, with no look-up.
TEST_F(PontasReais, StopCanceladoAMaoNaoEConferidoPorUmaVendaDeAntesDele) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    corretora.negocio_a_mao(false, 0.05, 60005.0);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta());
    ASSERT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    ASSERT_TRUE(corretora.cancelar_a_mao(aberta("qorp-st-")->id_cliente));
    corretora.esquecer_pedidos();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_EQ(corretora.contar("GET", "/fapi/v1/algoOrder"), 0u);
    EXPECT_EQ(real().ultimo_recado.find("conferindo"), std::string::npos) << real().ultimo_recado;
    // One stop, of the whole part.
    EXPECT_EQ(corretora.contar("POST", "/fapi/v1/algoOrder"), 1u) << testing::PrintToString(ordens_enviadas());
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
}

// The batch that protects a fill places the target and the stop, and its reading fails (the
// exchange asks for a pause). The app closes before another reading: the orders it placed were
// kept, so the target that fills meanwhile is booked as the trade's exit, never as the user's.
TEST_F(PontasReais, SaidasDeUmLoteSemLeituraSobrevivemAoReinicio) {
    armado();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ASSERT_EQ(servir(), 1);  // the reading that shows the fill
    app->tratar_eventos_do_worker();
    corretora.limitar("GET", "/fapi/v1/userTrades", 418, 30);
    ate_assentar();  // the protection goes, its reading is refused
    ASSERT_TRUE(aberta("qorp-al-"));
    ASSERT_TRUE(aberta("qorp-st-"));
    abrir();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    // The pause the 418 asked for (Retry-After 30) runs out before the next reading.
    relogio += seconds{31};
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    ASSERT_EQ(real().operacoes.size(), 1u);
    ASSERT_TRUE(real().operacoes[0].fim) << real().ultimo_recado;
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Alvo);
}

// The target's send has no answer, and the user buys 0,05 of his own. The target reaches the book
// and fills just after a look-up of it answered -2013: the reading is held, and "Fechar" pressed
// then must not go by the position that reading showed (0,05, all the user's, if the fill was the
// target's): nothing is sold. The next look-up finds the target filled, the trade is booked by it,
// and the user's 0,05 stay.
TEST_F(PontasReais, FecharDuranteAConsultaDoAlvoNaoVendeOQueEDoUsuario) {
    alvo_sem_resposta();
    corretora.negocio_a_mao(true, 0.05, 60005.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.avancar_relogio(seconds{4});
    ASSERT_TRUE(aberta("qorp-al-"));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    corretora.responder_proximo("GET", "/fapi/v1/order", kNaoAchada);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_NE(real().ultimo_recado.find("conferindo na Binance se foi o alvo que executou"), std::string::npos)
        << real().ultimo_recado;
    pedir_fechar();
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    ASSERT_EQ(real().operacoes.size(), 1u);
    ASSERT_TRUE(real().operacoes[0].fim) << real().ultimo_recado;
    EXPECT_EQ(real().operacoes[0].motivo, pontas::Motivo::Alvo);
    EXPECT_FALSE(aberta("qorp-st-"));
}

// The buy tip's send has no answer; the sell tip beside it is answered (taken, or refused by the
// price band): the buy is still followed, whatever became of the sell.
struct VendaAoLadoDaPontaSemResposta {
    const char* nome;
    bool recusada;
};
class PontaSemResposta : public PontasReais, public ::testing::WithParamInterface<VendaAoLadoDaPontaSemResposta> {};

TEST_P(PontaSemResposta, QueChegaDepoisEDoSetup) {
    ligar();
    candles(k0955, k1000);
    ate_assentar();
    corretora.chegar_atrasada("/fapi/v1/order", milliseconds{2600}, 408, -1007, kSemDesfecho);
    if (GetParam().recusada) {
        corretora.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                  "The counterparty's best price does not meet the PERCENT_PRICE filter limit.");
    }
    candles(k1000, k1005);
    ate_assentar();
    const std::string dito = real().ultimo_recado + " | " + real().relato_da_conta + " | " + app->aviso.value_or("");
    EXPECT_EQ(dito.find("recusado (-1007)"), std::string::npos) << dito;
    EXPECT_NE(dito.find("sem resposta"), std::string::npos) << dito;
    if (GetParam().recusada) {
        EXPECT_NE(dito.find("-4131"), std::string::npos) << dito;
    }
    EXPECT_FALSE(aberta("qorp-pc-"));
    corretora.avancar_relogio(seconds{3});
    corretora.mover_mercado(59700.0);
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.24, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta()) << real().ultimo_recado;
    EXPECT_NEAR(real().operacao_aberta()->aberta.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9);
    pedir_desligar();
    ate_assentar();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
    ASSERT_TRUE(real().operacoes.back().fim);
    EXPECT_FALSE(aberta("qorp-"));
}
INSTANTIATE_TEST_SUITE_P(PontasReais, PontaSemResposta,
                         ::testing::Values(VendaAoLadoDaPontaSemResposta{"venda_no_livro", false},
                                           VendaAoLadoDaPontaSemResposta{"venda_recusada", true}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The buy tip's send has no answer and the user switches the setup off before it reaches the book:
// the sell tip leaves, and nothing else of the setup's is anywhere. The buy then lands, and its
// look-up finds it resting in a batch whose reading fails. The account is still read, fills and
// all, until a listing no longer shows it: when the market fills it, the 0,24 is the setup's
// trade and gets its stop, switched off or not.
TEST_F(PontasReais, PontaAchadaPelaConsultaSegueLidaSemMaisNadaEmJogo) {
    ligar();
    candles(k0955, k1000);
    ate_assentar();
    corretora.chegar_atrasada("/fapi/v1/order", seconds{30}, 408, -1007, kSemDesfecho, "qorp-pc-");
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().pontas_sem_resposta.size(), 1u) << real().ultimo_recado;
    const double preco = real().pontas_sem_resposta[0].preco;
    pedir_desligar();
    ate_assentar();
    ASSERT_FALSE(aberta("qorp-pv-"));
    corretora.avancar_relogio(seconds{31});
    ASSERT_TRUE(aberta("qorp-pc-"));
    corretora.falhar_no_servidor("GET", "/fapi/v2/positionRisk", 503, -1001,
                                 "Internal error; unable to process your request. Please try again.", false);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().pontas_sem_resposta.empty()) << "the look-up found it";
    corretora.mover_mercado(preco - 50.0);
    ASSERT_NEAR(corretora.quantidade_da_posicao(), 0.24, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta()) << real().ultimo_recado;
    EXPECT_NEAR(real().operacao_aberta()->aberta.quantidade, 0.24, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.24, 1e-9) << real().ultimo_recado;
}

// The user holds 0,30 of his own beside the setup's protected 0,24 when the stop triggers; the sale
// is read before its look-up says whose it was. "Fechar agora a mercado" asked meanwhile goes by the
// split known before the sale, with the position it was read with: the account no longer holds
// that position, so no close goes, and the user's 0,30 stay whole.
TEST_F(PontasReais, FecharDuranteAConsultaDoStopNaoVendeOQueEDoUsuario) {
    protegida();
    corretora.negocio_a_mao(true, 0.30, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.disparo_em_etapas(true);
    ASSERT_TRUE(corretora.disparar_stop(aberta("qorp-st-")->id_cliente, 59288.0));
    candles(k1000, k1005);
    ASSERT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    ASSERT_NE(real().ultimo_recado.find("conferindo na Binance se foi o stop que executou"), std::string::npos)
        << real().ultimo_recado;
    pedir_fechar();
    ate_assentar();
    for (int i = 0; i < 4; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.30, 1e-9);
    ASSERT_TRUE(real().operacoes.back().fim) << real().ultimo_recado;
    EXPECT_EQ(real().operacoes.back().motivo, pontas::Motivo::Stop);
    EXPECT_FALSE(aberta("qorp-"));
}

// The user sells 0,10 of the setup's 0,24 by hand as the trade reaches its time limit, and every
// close at market is refused: the stop that stays on the book is one of the 0,14 left, never the
// 0,24 one, which would sell what the user buys back. The time exit waits for it.
TEST_F(PontasReais, SaidaPeloTempoSoComOsStopsDaParte) {
    real().setup.minutos_maximos = 1;
    protegida();
    corretora.negocio_a_mao(false, 0.10, 60010.0);
    relogio += minutes{2};
    corretora.esquecer_pedidos();
    for (int i = 0; i < 3; ++i) {
        corretora.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                  "The counterparty's best price does not meet the PERCENT_PRICE filter limit.");
    }
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.14, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.14, 1e-9) << real().ultimo_recado;
    EXPECT_NEAR(coberto("qorp-al-"), 0.0, 1e-9);
    EXPECT_GE(corretora.contar("POST", "/fapi/v1/order"), 1u) << "the time exit was asked";
}

// The user is short 0.038 by hand and the buy tip fills 0.24 before any reading: 0.038 of the fill
// closes the user's short (the race before the tip's cancel) and the setup's part is the 0.202
// left. The trade is 0.202 and stays so, its stop and target cover 0.202, and the tab tells of
// the race. The user then buys 0.05 by hand: the stop that triggers sells the setup's 0.202 only.
TEST_F(PontasReais, PontaQueFechaAVendaAMaoSoDaAoSetupORestante) {
    armado();
    corretora.negocio_a_mao(false, 0.038, 60010.0);
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacao_aberta()) << real().ultimo_recado;
    EXPECT_NEAR(real().operacao_aberta()->aberta.quantidade, 0.202, 1e-9);
    EXPECT_NE(real().ultimo_recado.find("fechou também 0,038 BTC que eram seus"), std::string::npos)
        << real().ultimo_recado;
    EXPECT_NEAR(coberto("qorp-st-"), 0.202, 1e-9);
    EXPECT_NEAR(coberto("qorp-al-"), 0.202, 1e-9);
    for (int i = 0; i < 3; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_NEAR(real().operacao_aberta()->aberta.quantidade, 0.202, 1e-9);
    corretora.negocio_a_mao(true, 0.05, 60020.0);
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NEAR(coberto("qorp-st-"), 0.202, 1e-9);
    ASSERT_TRUE(corretora.disparar_stop(aberta("qorp-st-")->id_cliente, 59288.0));
    for (int i = 0; i < 3; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
    const pontas::Operacao& o = real().operacoes.back();
    ASSERT_TRUE(o.fim) << real().ultimo_recado;
    EXPECT_EQ(o.motivo, pontas::Motivo::Stop);
    EXPECT_NEAR(o.aberta.quantidade, 0.202, 1e-9);
}

// The user sells the whole position by hand, the setup's 0.24 and his own 0.05: the trade leaves
// "à mão" at the user's price, never "stop", and the setup's stop and target leave the book.
TEST_F(PontasReais, VendaAMaoDeTudoELancadaAMao) {
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    corretora.negocio_a_mao(false, 0.29, 60020.0);
    for (int i = 0; i < 2; ++i) {
        candles(k1000, k1005);
        ate_assentar();
    }
    const pontas::Operacao& o = real().operacoes.back();
    ASSERT_TRUE(o.fim) << real().ultimo_recado;
    EXPECT_EQ(o.motivo, pontas::Motivo::Mao);
    EXPECT_EQ(o.preco_saida, 60020.0);
    EXPECT_NE(real().ultimo_recado.find("Fechou por à mão"), std::string::npos) << real().ultimo_recado;
    EXPECT_FALSE(aberta("qorp-"));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.0, 1e-9);
}

// At the new candle the cancel of the old tips fails (a 502 with its JSON body), so the new pair
// is never sent: the tips counted as on the book are only those the exchange holds.
TEST_F(PontasReais, ParQueNaoSaiuNaoContaComoNoLivro) {
    armado();
    corretora.falhar_no_servidor("DELETE", "/fapi/v1/order", 502, -1001,
                                 "Internal error; unable to process your request. Please try again.", false, 2);
    const data::Candle fechado = candle(5, 60000, 60200, 59800, 60005);
    const data::Candle k1010 = candle(10, 60005, 60100, 59900, 60000);
    candles(fechado, k1010);
    ate_assentar();
    const auto preco = [](const std::optional<teste::OrdemGuardada>& o) {
        return o ? std::optional<double>(o->preco) : std::nullopt;
    };
    const std::optional<pontas::Armadas>& livro = real().no_livro;
    EXPECT_TRUE(!livro || !livro->compra || livro->compra == preco(aberta("qorp-pc-")));
    EXPECT_TRUE(!livro || !livro->venda || livro->venda == preco(aberta("qorp-pv-")));
    // The old tips, no longer counted as resting, leave the book at the next reading.
    candles(fechado, k1010);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-p"));
}

// A sell tip fills in part and its cancel keeps failing; the trade it opened ends by its target,
// and then the rest of the tip fills. That rest is the setup's own (its order id is known) and
// gets its stop, though the setup no longer counts the tip as resting.
TEST_F(PontasReais, RestoDaPontaAntigaDepoisDaSaidaEProtegido) {
    armado();
    corretora.falhar_no_servidor("DELETE", "/fapi/v1/order", 502, -1001,
                                 "Internal error; unable to process your request. Please try again.", false, 100);
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pv-")->id_cliente, 0.1));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u) << real().ultimo_recado;
    ASSERT_TRUE(aberta("qorp-al-"));
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente));
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_TRUE(real().operacoes[0].fim) << real().ultimo_recado;
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pv-")->id_cliente));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), -0.14, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 2u) << real().ultimo_recado;
    EXPECT_NEAR(real().operacoes[1].aberta.quantidade, 0.14, 1e-9);
    EXPECT_EQ(real().operacoes[1].aberta.lado, data::Lado::Vendido);
    EXPECT_NEAR(coberto("qorp-st-"), 0.14, 1e-9);
}

// At the new candle the buy tip's send gets a 503 and no look-up answers: its outcome is unknown,
// though it rests at the exchange under a client id whose order id the app never learnt. Filled,
// it is still the setup's own and gets its stop.
TEST_F(PontasReais, PontaSemDesfechoConhecidoQueExecutaEProtegida) {
    armado();
    const std::string erro = "Internal error; unable to process your request. Please try again.";
    corretora.falhar_no_servidor("POST", "/fapi/v1/order", 503, -1001, erro, true);
    corretora.falhar_no_servidor("GET", "/fapi/v1/order", 503, -1001, erro, false, 100);
    const data::Candle k1010 = candle(10, 60005, 60100, 59900, 60000);
    candles(k1005, k1010);
    ate_assentar();
    corretora.esquecer_roteiros();
    const auto compra = aberta("qorp-pc-");
    ASSERT_TRUE(compra);
    // It fills during the 10:10 candle it was armed on.
    corretora.adiantar_negocios_ate(
        std::uint64_t(duration_cast<milliseconds>(relogio.time_since_epoch() + minutes{6}).count()));
    ASSERT_TRUE(corretora.executar_ordem(compra->id_cliente));
    candles(k1005, k1010);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 1u) << real().ultimo_recado;
    EXPECT_EQ(real().operacoes[0].aberta.lado, data::Lado::Comprado);
    EXPECT_NEAR(coberto("qorp-st-"), real().operacoes[0].aberta.quantidade, 1e-9);
}

// The target fills in part while the user holds 0.05 of his own beside the setup's 0.24: the
// stop of 0.24 would now take 0.01 of the user's. A stop of the 0.23 left goes in, and only then
// the old one leaves; triggered, it leaves the user's 0.05 where they are.
TEST_F(PontasReais, AlvoQueExecutaEmParteTrocaOStopPelaParteQueFica) {
    protegida();
    corretora.negocio_a_mao(true, 0.05, 60010.0);
    candles(k1000, k1005);
    ate_assentar();
    const auto velho = aberta("qorp-st-");
    ASSERT_TRUE(velho);
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-al-")->id_cliente, 0.01));
    corretora.esquecer_pedidos();
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_NEAR(coberto("qorp-st-"), 0.23, 1e-9) << real().ultimo_recado;
    EXPECT_FALSE(corretora.ordem(velho->id_cliente)->aberta);
    const std::vector<std::string> enviadas = ordens_enviadas();
    const auto novo = std::ranges::find(enviadas, "POST /fapi/v1/algoOrder qorp-st");
    const auto saiu = std::ranges::find(enviadas, "DELETE /fapi/v1/algoOrder qorp-st");
    ASSERT_NE(novo, enviadas.end());
    ASSERT_NE(saiu, enviadas.end());
    EXPECT_LT(novo, saiu) << "the old stop left before the new one stood";
    ASSERT_TRUE(corretora.disparar_stop(aberta("qorp-st-")->id_cliente, 59288.0));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), 0.05, 1e-9);
}

// A long of 0.1 from part of the buy tip; the tips' cancels fail, and the sell tip then fills
// whole (0.24): 0.1 of it closes the long, and the 0.14 short left is the setup's own. The long is
// booked closed at the sell tip's price, the short is a new trade with a buying stop of 0.14, and
// the long's selling stop and target and the buy tip's rest leave the book.
TEST_F(PontasReais, PontaDoOutroLadoQuePassaDaSaidaAbreAOperacaoNova) {
    armado();
    const double venda = aberta("qorp-pv-")->preco;
    corretora.falhar_no_servidor("DELETE", "/fapi/v1/order", 502, -1001,
                                 "Internal error; unable to process your request. Please try again.", false, 2);
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pc-")->id_cliente, 0.1));
    candles(k1000, k1005);
    ASSERT_EQ(servir(), 1);
    app->tratar_eventos_do_worker();
    ASSERT_TRUE(real().operacao_aberta()) << real().ultimo_recado;
    ASSERT_TRUE(aberta("qorp-pv-"));
    corretora.esquecer_roteiros();
    ASSERT_TRUE(corretora.executar_ordem(aberta("qorp-pv-")->id_cliente));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), -0.14, 1e-9);
    candles(k1000, k1005);
    ate_assentar();
    ASSERT_EQ(real().operacoes.size(), 2u) << real().ultimo_recado;
    EXPECT_TRUE(real().operacoes[0].fim);
    EXPECT_EQ(real().operacoes[0].preco_saida, venda);
    EXPECT_EQ(real().operacoes[1].aberta.lado, data::Lado::Vendido);
    EXPECT_NEAR(real().operacoes[1].aberta.quantidade, 0.14, 1e-9);
    EXPECT_NEAR(coberto("qorp-st-"), 0.14, 1e-9) << real().ultimo_recado;
    for (const auto& o : corretora.ordens()) {
        if (o.aberta && (o.id_cliente.starts_with("qorp-st-") || o.id_cliente.starts_with("qorp-al-"))) {
            EXPECT_EQ(o.lado, "BUY") << o.id_cliente;
        }
    }
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_NEAR(corretora.quantidade_da_posicao(), -0.14, 1e-9);
}

// The test run's seeds, nine of a thousand steps, in three parts that ctest walks side by side;
// others are walked with QOR_PASSEIO_SEMENTES (and scripts/passeio.sh), all in the first part.
std::vector<std::uint64_t> sementes_do_passeio(int parte) {
    const std::vector<std::uint64_t> todas = {2, 4, 7, 8, 9, 10, 13, 16, 21};
    if (auto pedidas = teste::sementes_pedidas()) {
        if (parte > 0) return {};
        return std::move(*pedidas);
    }
    return std::vector<std::uint64_t>(todas.begin() + 3 * parte, todas.begin() + 3 * parte + 3);
}

// ---- a seeded random walk of the exchange and the user against the real instance ----
//
// The adversary's walk: the user plays every hand move (buying, selling, going short, selling or
// adding during a trade, closing by hand or past zero, cancelling an order of the setup's), the
// exchange stamps fills on its own clock (up to 2 s off the computer's), lets orders without an
// answer reach the book late (now and then trading them at once, before any listing shows them),
// moves the price through the resting orders, answers 5xx with and without a JSON body,
// time-outs, 429/418 with Retry-After, refusals (-2021, -4131, -4016) and loses cancels; the user
// switches environments and restarts the app. The walk keeps its own ledger of whose part of the
// one net position is whose and checks the app against it after every batch. A failure prints the
// seed and the steps.
// QOR_PASSEIO_SEMENTES (a number of new random seeds, or a comma list) and QOR_PASSEIO_PASSOS
// pick a longer walk.
class PasseioDasPontas : public PontasReais {
protected:
    void preparar() {
        conta_real.info_futuros(kInfoFuturos);
        servicos.servico = corretora.servico_no_relogio(milliseconds{400}, [this] { return relogio; });
        servicos.servico.real = conta_real.endereco();
        // The real account's exchange keeps its clock by the walk's too.
        (void)conta_real.servico_no_relogio(milliseconds{400}, [this] { return relogio; });
        // Every signed request reads the clock first: the moment between two requests of one batch,
        // where a stop lifted while the setup's part is live would be seen.
        servicos.servico.agora = [this, agora = servicos.servico.agora] {
            observar_entre_pedidos();
            acontecer_no_meio();
            return agora();
        };
    }
    // One computer: the app reads the clock its requests are signed by, which the clients' waits
    // (a Retry-After, a pause) move on with the exchange's.
    system_clock::time_point agora_do_app() const override {
        return system_clock::time_point(milliseconds(corretora.agora_na_corretora_ms() - desvio_ms));
    }
    static std::uint64_t ms(system_clock::time_point t) {
        return std::uint64_t(duration_cast<milliseconds>(t.time_since_epoch()).count());
    }
    CorretoraFalsa& fake_de(Ambiente a) { return a == Ambiente::Real ? conta_real : corretora; }
    void chaves_de(Ambiente a) {
        app->ajustes.binance_ambiente = a;
        app->ajustes.binance_chave = a == Ambiente::Real ? "chave-da-conta-real" : teste::kChaveFalsa;
        app->ajustes.binance_segredo = a == Ambiente::Real ? "segredo-da-conta-real" : teste::kSegredoFalso;
    }
    const pontas::Carteira& r() { return app->estado_pontas.real; }

    // ---- the walk's own ledger of whose part is whose, kept apart from the app's ----
    // One account holds one net position P = S + U: the setup's part S and the user's U, never of
    // opposite signs, folded over the account's fills in the exchange's time order from an empty
    // account. A fill of an order of the setup (its client id) is the setup's, any other the user's.
    // A fill on P's side, or with P = 0, adds to its owner's part; one against P reduces its owner's
    // part first, then the other's, and any rest opens its owner's part on the other side.
    // Quantities in lots of 0.001 BTC, so that no rounding ever decides a part.
    static std::int64_t lotes(double btc) { return std::llround(btc * 1000.0); }
    static double btc(std::int64_t l) { return double(l) / 1000.0; }
    // One trade of the setup, from S leaving zero to S back at zero.
    struct Negocio {
        data::Lado lado = data::Lado::Comprado;
        std::int64_t entrou = 0;  // lots the setup's own fills put in
        double custo = 0.0;       // their price × quantity
        double valor_saida = 0.0;  // the price × quantity of what left
        double taxas = 0.0;        // the fees of every fill that moved S
        bool puro = true;         // the user held nothing of the account while it lived
        bool fechado = false;
        std::string motivo;  // of the fill that closed it: "alvo", "stop", "mercado", "ponta" or "à mão"
        std::uint64_t inicio_ms = 0;
        double entrada() const { return entrou > 0 ? custo / btc(entrou) : 0.0; }
        // Once closed, what the exits brought in less what the entries cost, and the fees: entries
        // and exits may interleave.
        double resultado() const {
            return (lado == data::Lado::Comprado ? 1.0 : -1.0) * (valor_saida - custo) - taxas;
        }
    };
    // A fill of the setup's that took from the user's part.
    struct Invasao {
        std::size_t indice = 0;  // of the fill, in the exchange's order
        std::string texto;
        // An entry tip, in the race before its cancel lands, or a close at market sent without an
        // answer that reached the book after the part had left: the exchange's race, told.
        bool ponta = false;
        std::int64_t lotes = 0;
        std::string id_cliente;  // of the order that filled
        std::string motivo;      // of that order, as `motivo_da_ordem` names it
        std::int64_t negocio = 0;  // the fill's trade id
    };
    struct Razao {
        std::int64_t S = 0;
        std::int64_t U = 0;
        std::vector<Negocio> negocios;
        std::vector<Invasao> invasoes;
    };
    static std::string motivo_da_ordem(const CorretoraFalsa::Execucao& x) {
        if (x.id_cliente.starts_with("qorp-al-")) return "alvo";
        if (x.id_cliente.starts_with("qorp-st-")) return x.de_stop ? "stop" : "mercado";
        if (x.id_cliente.starts_with("qorp-")) return "ponta";
        return "à mão";
    }
    // The fills of one account, read again only when it has new ones.
    const std::vector<CorretoraFalsa::Execucao>& execucoes_de(const CorretoraFalsa& f) {
        auto& [n, xs] = execucoes_lidas[&f];
        if (n != f.quantas_execucoes() || xs.size() != n) {
            xs = f.execucoes();
            n = xs.size();
        }
        return xs;
    }
    std::map<const CorretoraFalsa*, std::pair<std::size_t, std::vector<CorretoraFalsa::Execucao>>> execucoes_lidas;
    Razao razao(const CorretoraFalsa& f, std::size_t ate = std::numeric_limits<std::size_t>::max()) {
        return razao_de(execucoes_de(f), ate);
    }
    // The ledger over the first `ate` fills of an account (all of them by default).
    static Razao razao_de(std::vector<CorretoraFalsa::Execucao> xs, std::size_t ate) {
        if (xs.size() > ate) xs.resize(ate);
        std::stable_sort(xs.begin(), xs.end(), [](const auto& a, const auto& b) {
            return std::tie(a.hora_ms, a.id) < std::tie(b.hora_ms, b.id);
        });
        Razao r;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const auto& x = xs[i];
            const std::int64_t d = x.compra ? 1 : -1;
            const std::int64_t q = lotes(x.quantidade);
            const double taxa_por_lote = q > 0 ? x.comissao / double(q) : 0.0;
            const bool do_setup = x.id_cliente.starts_with("qorp-");
            auto cresce = [&](std::int64_t n) {
                if (n <= 0) return;
                if (r.S == 0) {
                    r.negocios.push_back({});
                    r.negocios.back().lado = d > 0 ? data::Lado::Comprado : data::Lado::Vendido;
                    r.negocios.back().inicio_ms = x.hora_ms;
                }
                Negocio& t = r.negocios.back();
                t.entrou += n;
                t.custo += btc(n) * x.preco;
                t.taxas += taxa_por_lote * double(n);
                r.S += d * n;
            };
            auto reduz = [&](std::int64_t n, const std::string& motivo) {
                if (n <= 0) return;
                Negocio& t = r.negocios.back();
                t.valor_saida += x.preco * btc(n);
                t.taxas += taxa_por_lote * double(n);
                t.motivo = motivo;
                r.S += d * n;
                if (r.S == 0) t.fechado = true;
            };
            const std::int64_t P = r.S + r.U;
            if (P == 0 || (P > 0) == (d > 0)) {
                if (do_setup) cresce(q);
                else r.U += d * q;
            } else if (do_setup) {
                const std::int64_t a = std::min(q, std::abs(r.S));
                reduz(a, motivo_da_ordem(x));
                const std::int64_t b = std::min(q - a, std::abs(r.U));
                if (b > 0) {
                    r.U += d * b;
                    r.invasoes.push_back({i,
                                          fmt::format("{} {} {} BTC com o setup em {} e o usuário em {}", x.id_cliente,
                                                      x.compra ? "comprou" : "vendeu", x.quantidade, btc(r.S),
                                                      btc(r.U - d * b)),
                                          motivo_da_ordem(x) == "ponta" || motivo_da_ordem(x) == "mercado", b,
                                          x.id_cliente, motivo_da_ordem(x), x.id});
                }
                cresce(q - a - b);
            } else {
                const std::int64_t a = std::min(q, std::abs(r.U));
                r.U += d * a;
                const std::int64_t b = std::min(q - a, std::abs(r.S));
                reduz(b, "à mão");
                r.U += d * (q - a - b);
            }
            if (r.S != 0 && r.U != 0) r.negocios.back().puro = false;
        }
        return r;
    }

    // The setup's exits resting in one account, in lots: on the side that closes S, and on the other.
    struct Saidas {
        std::int64_t stops = 0;
        std::int64_t alvos = 0;
        std::int64_t contrarias = 0;
        std::int64_t stops_contrarios = 0;  // the stops among `contrarias`
        std::size_t n_stops = 0;
    };
    static Saidas saidas(const CorretoraFalsa& f, std::int64_t S) {
        Saidas s;
        for (const auto& o : f.ordens()) {
            if (!o.aberta || o.simbolo != "BTCUSDT") continue;
            const bool stop = o.id_cliente.starts_with("qorp-st-");
            if (!stop && !o.id_cliente.starts_with("qorp-al-")) continue;
            const std::int64_t resta = lotes(o.quantidade - o.executada);
            const bool fecha = S != 0 && (o.lado == "SELL") == (S > 0);
            if (!fecha) {
                s.contrarias += resta;
                if (stop) s.stops_contrarios += resta;
            } else if (stop) {
                s.stops += resta;
            } else {
                s.alvos += resta;
            }
            if (stop) ++s.n_stops;
        }
        return s;
    }

    // Invariant 3, between any two requests: no stop of the setup leaves the book while its part is
    // live and the stops left fall short of it (a stop goes only after the one that replaces it).
    void observar_entre_pedidos() {
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            const CorretoraFalsa& f = fake_de(a);
            const std::size_t n = f.quantas_execucoes();
            auto stops = f.abertas_com_prefixo("qorp-st-");
            auto& antes = entre_pedidos[a];
            if (antes && antes->execucoes == n && stops.size() < antes->stops.size()) {
                const std::int64_t S = razao(f).S;
                const auto fecham = [&](const std::vector<std::pair<std::string, double>>& v) {
                    std::int64_t l = 0;
                    for (const auto& [id, q] : v) {
                        const auto o = f.ordem(id);
                        if (o && (o->lado == "SELL") == (S > 0)) l += lotes(q);
                    }
                    return l;
                };
                if (S != 0 && fecham(antes->stops) >= std::abs(S) && fecham(stops) < std::abs(S)) {
                    falhas.push_back(fmt::format("um stop saiu do livro em {} com {} BTC do setup vivos e só {} BTC de stop",
                                                 texto_ambiente(a), btc(S), btc(fecham(stops))));
                }
            }
            antes = Vista{n, std::move(stops)};
        }
    }
    struct Vista {
        std::size_t execucoes = 0;
        std::vector<std::pair<std::string, double>> stops;
    };
    std::map<Ambiente, std::optional<Vista>> entre_pedidos;

    // ---- what the market does between two requests of one reading ----
    // A move drawn for the next reading of one account, made right after its next position request:
    // the listing after it shows fills the position did not. If no reading comes in the step,
    // nothing happens.
    struct NoMeio {
        Ambiente ambiente = Ambiente::Demo;
        std::size_t posicoes = 0;           // position requests there when it was drawn
        std::function<std::string()> acao;  // what it does; its line of the log
    };
    std::optional<NoMeio> no_meio;
    std::size_t posicoes_lidas(Ambiente a) { return fake_de(a).contar("GET", "/fapi/v2/positionRisk"); }
    void no_meio_da_leitura(Ambiente a, std::function<std::string()> acao) {
        no_meio = NoMeio{a, posicoes_lidas(a), std::move(acao)};
    }
    void acontecer_no_meio() {
        if (!no_meio || posicoes_lidas(no_meio->ambiente) <= no_meio->posicoes) return;
        const auto acao = std::move(no_meio->acao);
        no_meio.reset();
        lotes_do_passo += " {no meio da leitura: " + acao() + "}";
    }
    // A refusal drawn for the next batch of this step that carries commands, scripted right
    // before it is served: the listing its cancels need fails, or the reading after its commands
    // is refused. `e_reinicia`: the app is then closed and opened again, and the market trades a
    // target of ours before the next reading: only what the app kept of the batch says it is ours.
    struct NoLote {
        std::function<std::string(CorretoraFalsa&)> acao;
        bool e_reinicia = false;
    };
    std::optional<NoLote> no_lote;
    std::optional<Ambiente> reiniciar_depois_do_lote;  // the account of the batch whose reading was refused
    // The draws of these refusals, apart from the walk's own: a seed's other events stay as they were.
    std::mt19937_64 sorteio_do_lote;

    // ---- what the app was told by the exchange, and what it must have done about it ----
    // A reading the app acted on: the account, how many fills it held, how many cancels the
    // exchange had lost and how many late orders had reached the book by then.
    struct Leitura {
        Ambiente ambiente = Ambiente::Demo;
        std::size_t execucoes = 0;
        std::size_t perdidos = 0;
        std::size_t chegadas = 0;  // orders that reached the book late, before the batch
        std::size_t chegadas_depois = 0;  // and after it
        std::vector<std::string> ditos;   // what the app said once it had taken the reading
        std::vector<std::string> falhas;  // of it, the failures of the commands it had sent
        // The app said that nothing changes on the book until a look-up answers whose fill the
        // reading shows: the batch decided on it sends no order and no cancel there.
        bool segura = false;
    };
    // What the app showed in this step: the tab's line, and the failures of the last batch (the
    // account line, "command: error" each, and a notice). While a reading is judged, what the app
    // said on taking it counts too.
    std::vector<std::string> falhas_ditas() {
        std::vector<std::string> v = {r().relato_da_conta};
        if (app->aviso && app->aviso != aviso_do_passo) v.push_back(*app->aviso);
        v.insert(v.end(), falhas_da_leitura.begin(), falhas_da_leitura.end());
        return v;
    }
    std::vector<std::string> recados() {
        std::vector<std::string> v = falhas_ditas();
        v.push_back(r().ultimo_recado);
        v.insert(v.end(), ditos_da_leitura.begin(), ditos_da_leitura.end());
        return v;
    }
    std::vector<std::string> ditos_da_leitura;
    std::vector<std::string> falhas_da_leitura;
    // Whether a failure the app told in this step names this quantity of BTC, in the app's or the
    // label's writing: the command that was to protect it, and why it did not.
    // Or the tab's line says that much of the setup's part is bare while it waits for an answer.
    bool falha_nomeia(std::int64_t l) {
        const std::string ponto = fmt::format("{}", btc(l));
        std::string virgula = ponto;
        std::replace(virgula.begin(), virgula.end(), '.', ',');
        const auto formas = {ponto, virgula, fmt::format("{:.3f}", btc(l)), core::formatar_numero(btc(l), 3),
                             core::formatar_numero_enxuto(btc(l), 0, 3)};
        for (const auto& t : falhas_ditas()) {
            for (const auto& forma : formas) {
                if (t.find(forma + " BTC") != std::string::npos) return true;
            }
        }
        for (const auto& t : recados()) {
            for (const auto& forma : formas) {
                if (t.find(forma + " BTC do setup ficam sem stop") != std::string::npos) return true;
            }
        }
        return false;
    }
    // Whether a failure the app told in this step says that an order of ours stays on the book:
    // the exchange refused its cancel, or refused the smaller stop that was to replace it.
    bool falha_diz_que_ficou() {
        return std::ranges::any_of(falhas_ditas(), [](const std::string& t) {
            return t.find("segue no livro") != std::string::npos ||
                   t.find("o stop que estava no livro continua") != std::string::npos ||
                   t.find("O stop e o alvo do setup continuam no livro") != std::string::npos;
        });
    }
    // Invariants 1 and 4 once the app acted on a reading (sent the batch it decided on it, or
    // nothing): the setup's exits on the closing side are |S| (targets at most |S|; none on the
    // other side, none when S is 0), unless the exchange moved since (a fill, a lost cancel) or a
    // notice of this step names the part; and a fill of the setup's that took the user's part was
    // a tip's race, told as such.
    void cumprida(const Leitura& l) {
        const CorretoraFalsa& f = fake_de(l.ambiente);
        ditos_da_leitura = l.ditos;
        falhas_da_leitura = l.falhas;
        struct Esquecer {
            std::vector<std::string>& v;
            std::vector<std::string>& w;
            ~Esquecer() {
                v.clear();
                w.clear();
            }
        } esquecer{ditos_da_leitura, falhas_da_leitura};
        // Invariant 4 looks at the fills this reading held, by what the app said on taking it
        // (whatever the exchange did after it). An order that reached the book while the batch
        // was served may have come after the batch's look-up of it, and a reading on which the
        // app says it is looking up whether its stop filled does not know yet whose fill is whose:
        // their fills are judged at the next reading, which knows it. What the app told at the
        // readings put off is told all the same: the race it said there counts when judged.
        auto& julgadas = invasoes_julgadas[l.ambiente];
        auto textos = recados();
        const bool adiada = l.chegadas_depois != l.chegadas || std::ranges::any_of(textos, [this](const std::string& t) {
            return diz_que_confere(t);
        });
        auto& ditos_antes = ditos_adiados[l.ambiente];
        if (adiada) {
            ditos_antes.insert(ditos_antes.end(), textos.begin(), textos.end());
        } else {
            textos.insert(textos.end(), ditos_antes.begin(), ditos_antes.end());
            ditos_antes.clear();
        }
        for (const auto& inv : razao(f, l.execucoes).invasoes) {
            if (adiada) break;
            if (inv.indice < julgadas) continue;
            // An exit sent without an answer that reached the book after the part had left races
            // the exchange, and is told as what it was: a target's, a stop's or a close's.
            // So is an exit that the setup's part became smaller than after the last reading
            // before its fill (`corrida_da_saida`).
            // An exit the app said stays on the book (the exchange refused its cancel), at the last
            // reading judged before the fill, filled before it could try again: told beforehand.
            // So is an exit whose cancel the exchange lost (answered as done, the order still
            // resting): the app took it for gone, and tells the race when the fill shows. So is a
            // target the market filled just as the app's cancel of it landed.
            const bool alvo = inv.id_cliente.starts_with("qorp-al-");
            const bool saida_atrasada =
                (alvo || inv.id_cliente.starts_with("qorp-st-")) &&
                (f.chegou_atrasada(inv.id_cliente) || f.perdeu_cancelamento_de(inv.id_cliente) ||
                 f.executou_antes_do_cancelamento(inv.id_cliente));
            const char* dita = alvo                    ? "O alvo do setup executou"
                               : inv.motivo == "mercado" ? "O fechamento a mercado que ficou sem resposta da Binance chegou"
                                                         : "O stop do setup executou";
            const bool corrida = !inv.ponta && !saida_atrasada && corrida_da_saida(f, l.ambiente, inv);
            const bool contada = ((inv.ponta || saida_atrasada || corrida) &&
                                  std::ranges::any_of(textos, [&](const std::string& t) {
                                     return t.find("que eram seus") != std::string::npos &&
                                            (!(saida_atrasada || corrida) || t.find(dita) != std::string::npos);
                                 })) ||
                                 ficaram_no_livro[l.ambiente].contains(inv.id_cliente);
            if (!contada) falhas.push_back("uma ordem do setup reduziu a parte do usuário: " + inv.texto);
        }
        // What the app said stays on the book excuses the fills judged here, and no later ones.
        auto& ficaram = ficaram_no_livro[l.ambiente];
        if (!adiada) {
            julgadas = std::max(julgadas, l.execucoes);
            ficaram.clear();
        }
        // A stop the app said, while it looks up whose a fill was, closes more than what may be the
        // setup's, may fill on what is the user's before the answer: told beforehand, as long as
        // what it named is what stands.
        {
            const auto stops = f.abertas_com_prefixo("qorp-st-");
            double de_pe = 0.0;
            for (const auto& [id, q] : stops) de_pe += q;
            const std::string fecha = "Até a resposta, o stop no livro fecha " + core::formatar_numero(de_pe, 3) + " BTC";
            if (std::ranges::any_of(textos, [&](const std::string& t) { return t.find(fecha) != std::string::npos; })) {
                for (const auto& [id, q] : stops) ficaram.insert(id);
            }
        }
        // The exits are judged against the fills the reading held, and the book the app knew of.
        // An order of ours that reached the book late while the batch was served, or after it,
        // and rests there now may have come after the listing: the app did not see it. One that
        // landed and ended (a close at market fills as it lands) changed only the fills. A reading
        // on which the app holds the book as it was until a look-up answers whose fill it shows is
        // not known to be right or wrong yet: what the batch after it sent is checked instead.
        const std::size_t n = f.quantas_execucoes();
        if (n != l.execucoes || f.cancelamentos_perdidos() != l.perdidos || l.segura) return;
        for (const auto& id : f.chegadas_desde(l.chegadas)) {
            if (const auto o = f.ordem(id); o && o->aberta) return;
        }
        const Razao rz = razao(f);
        const Saidas s = saidas(f, rz.S);
        const std::int64_t parte = std::abs(rz.S);
        const bool certo = std::abs(s.stops - parte) <= 0 && s.alvos <= parte && s.contrarias == 0;
        // Told: a failed command names the part it left bare (the stop refused, a pause), and exits
        // beyond the part stay only where the exchange refused their cancel. What the tab's line
        // says of it excuses nothing.
        const bool nua = s.stops < parte;
        // While the app looks up whether a stop of its filled, it keeps the standing stop and says
        // by how much it closes more than the part: if the old one filled, the part is smaller
        // than its ledger says, and taken off, that stop would leave the part bare if it did not.
        // When the user held a part as that fill came, the app cannot tell whose sale it was: it
        // says what the standing stop closes, and what of it is the setup's if its stop sold
        // (nothing, once no part of the setup's is left).
        const auto q = [](std::int64_t l) { return core::formatar_numero(btc(l), 3); };
        const std::int64_t de_pe = parte > 0 ? s.stops : s.stops_contrarios;
        const bool so_stops = parte > 0 || s.contrarias == s.stops_contrarios;
        const bool stop_a_mais_dito =
            de_pe > parte && so_stops && std::ranges::any_of(recados(), [&](const std::string& t) {
                const std::string fecha = fmt::format("o stop no livro fecha {} BTC", q(de_pe));
                const std::string se_foi =
                    parte > 0 ? fmt::format(": se foi o stop que executou, só {} BTC são do setup", q(parte))
                              : std::string(": se foi o stop que executou, nada disso é do setup");
                if (t.find(fecha) == std::string::npos) return false;
                return (parte > 0 && t.find(fmt::format(", mais que os {} BTC do setup", q(parte))) != std::string::npos) ||
                       t.find(se_foi) != std::string::npos;
            });
        const bool sobra = (s.stops > parte && !stop_a_mais_dito) || s.alvos > parte ||
                           (s.contrarias > 0 && !(parte == 0 && stop_a_mais_dito));
        const bool ficou = sobra && falha_diz_que_ficou();
        const bool dito = (!nua || falha_nomeia(parte - s.stops) || falha_nomeia(parte)) && (!sobra || ficou);
        if (ficou) {
            for (const char* prefixo : {"qorp-st-", "qorp-al-"}) {
                for (const auto& [id, q] : f.abertas_com_prefixo(prefixo)) ficaram.insert(id);
            }
        }
        if (!certo && !dito) {
            falhas.push_back(fmt::format(
                "em {} a parte do setup é {} BTC e as saídas dele são {} BTC de stop, {} BTC de alvo e {} BTC do outro "
                "lado, e nenhum aviso diz quanto ficou sem stop ({} | {})",
                texto_ambiente(l.ambiente), btc(rz.S), btc(s.stops), btc(s.alvos), btc(s.contrarias),
                r().ultimo_recado, r().relato_da_conta));
        }
    }
    std::map<Ambiente, std::size_t> invasoes_julgadas;
    std::map<Ambiente, std::vector<std::size_t>> leituras_em;  // the fills each reading held, in order
    // An exit of ours, no bigger than the setup's part at the last reading before its fill, that
    // filled on the user's part: what made it bigger than the part (the other exit's fill, or a
    // trade of the user's against the trade) came after that reading, and no reading of the app's
    // came between to take it off. The exchange's race, told as the exit's.
    bool corrida_da_saida(const CorretoraFalsa& f, Ambiente a, const Invasao& inv) {
        if (!inv.id_cliente.starts_with("qorp-al-") && !inv.id_cliente.starts_with("qorp-st-")) return false;
        if (inv.motivo == "mercado") return false;
        const auto& xs = execucoes_de(f);
        const auto onde = std::ranges::find_if(xs, [&](const auto& x) { return x.id == inv.negocio; });
        if (onde == xs.end()) return false;
        const std::size_t i = std::size_t(onde - xs.begin());
        std::optional<std::size_t> antes;
        for (const std::size_t n : leituras_em[a]) {
            if (n <= i) antes = std::max(antes.value_or(0), n);
        }
        const auto o = f.ordem(inv.id_cliente);
        if (!antes || !o) return false;
        double ja = 0.0;
        for (std::size_t k = 0; k < *antes; ++k) {
            if (xs[k].id_cliente == inv.id_cliente) ja += xs[k].quantidade;
        }
        return lotes(o->quantidade - ja) <= std::abs(razao(f, *antes).S);
    }
    std::map<Ambiente, std::vector<std::string>> ditos_adiados;  // at the readings not judged since
    // Whether a text of the app says it is looking up whether its stop, close or target filled. Once the walk
    // settles, the look-up has had its answers and no longer waits for anything.
    bool diz_que_confere(const std::string& t) const {
        return !assentando && t.find("conferindo na Binance se foi o ") != std::string::npos;
    }
    bool assentando = false;
    // The exits of ours resting where the app said it could not take them off (the exchange
    // refused a cancel, the settings hold no key there), since the last reading judged there.
    std::map<Ambiente, std::set<std::string>> ficaram_no_livro;

    // Invariant 5: the scoreboard's trades are the walk's own, as far as the app has read each
    // account: side, quantity, entry, and once closed the reason and, for a trade the user held
    // nothing beside, the result; while switched on, every trade it read is on the scoreboard.
    void conferir_placar() {
        struct DoRazao {
            Negocio n;
            Ambiente a;
        };
        std::vector<DoRazao> ls;
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            for (auto& n : razao(fake_de(a), lido_ligado[a]).negocios) ls.push_back({n, a});
        }
        std::stable_sort(ls.begin(), ls.end(), [](const auto& x, const auto& y) { return x.n.inicio_ms < y.n.inicio_ms; });
        const auto& ops = r().operacoes;
        auto falha = [&](std::size_t i, const std::string& o_que) {
            falhas.push_back(fmt::format("placar, operação {}: {}", i + 1, o_que));
        };
        for (std::size_t i = 0; i < std::min(ops.size(), ls.size()); ++i) {
            const auto& op = ops[i];
            const Negocio& n = ls[i].n;
            if (op.aberta.lado != n.lado) return falha(i, "o lado não é o do razão");
            // A tip that filled more while the app looks up whether its stop filled grows the trade
            // at the reading after the answer, as the exit is booked then.
            const bool conferindo =
                i + 1 == ops.size() && (diz_que_confere(r().ultimo_recado) || conferindo_ao_ler[ls[i].a]);
            if (conferindo && !op.fim) continue;
            if (lotes(op.aberta.quantidade) != n.entrou) {
                return falha(i, fmt::format("{} BTC no placar e {} BTC do setup no razão", op.aberta.quantidade,
                                            btc(n.entrou)));
            }
            if (std::abs(op.aberta.preco - n.entrada()) > 0.05) {
                return falha(i, fmt::format("entrada {} no placar e {} no razão", op.aberta.preco, n.entrada()));
            }
            if (op.fim && !n.fechado) return falha(i, fmt::format("fechada no placar e a parte do setup segue aberta"));
            if (!op.fim || !n.fechado) continue;
            const std::string motivo = op.motivo ? pontas::texto_do_motivo(*op.motivo) : "";
            // A trade booked "à mão" whose stop the app is still looking up is booked "stop" once
            // the exchange says the stop closed it.
            const bool stop_a_conferir =
                !assentando && motivo == "à mão" && n.motivo == "stop" &&
                std::ranges::any_of(r().saidas_a_conferir, [&](const auto& s) { return s.inicio_ms == op.inicio_ms; });
            const bool motivo_certo = n.motivo == "ponta" || motivo == n.motivo || stop_a_conferir ||
                                      (n.motivo == "mercado" && (motivo == "à mão" || motivo == "tempo" || motivo == "stop"));
            if (!motivo_certo) return falha(i, fmt::format("fechou por {} no placar e por {} no razão", motivo, n.motivo));
            if (n.puro && op.resultado && std::abs(*op.resultado - n.resultado()) > 0.01) {
                return falha(i, fmt::format("resultado {:.4f} no placar e {:.4f} no razão", *op.resultado, n.resultado()));
            }
        }
        if (ops.size() > ls.size()) {
            return falha(ls.size(), fmt::format("no placar e não no razão (lidas {}/{} em demo, {}/{} em real)",
                                                lido_ligado[Ambiente::Demo], corretora.quantas_execucoes(),
                                                lido_ligado[Ambiente::Real], conta_real.quantas_execucoes()));
        }
        if (!r().ligado) return;
        // While the tab says it is looking up whether the stop filled, or said so at the last
        // reading of that account that came back, the exit waits for the answer and a reading
        // after it (a pause, or readings that fail, may come between).
        // A trade that opened and ended in a reading held for such a look-up is booked with its exit.
        for (std::size_t i = 0; i < ls.size(); ++i) {
            const bool conferindo = diz_que_confere(r().ultimo_recado) || conferindo_ao_ler[ls[i].a];
            if (i >= ops.size()) {
                if (conferindo && i + 1 == ls.size()) return;
                return falha(i, "no razão e não no placar");
            }
            if (ls[i].n.fechado && !ops[i].fim && !(conferindo && i + 1 == ops.size())) {
                return falha(i, "a parte do setup saiu e o placar a tem aberta");
            }
        }
    }
    std::map<Ambiente, std::size_t> lido_ligado;  // fills of each account the app last read
    std::map<Ambiente, bool> conferindo_ao_ler;   // and whether it then said it was looking up its stop

    // Serves the app's requests one at a time, as "qor-worker" would, checking each batch: where
    // it went (invariant 2, from the exchanges' own books), and after the app acted on each reading,
    // invariants 1, 4 and 5.
    void assentar() {
        std::optional<Leitura> pendente;
        // A reading is judged once the batch decided on it was served. The app that answers every
        // reading with another batch, one step long, goes round in circles: the exchange changes
        // nothing between them, and each asks the same again.
        constexpr int kLotesPorPasso = 40;
        bool servido = false;
        for (int i = 0; i < kLotesPorPasso; ++i) {
            std::optional<LerContaDeFuturos> f;
            while (auto p = pedidos.tentar_receber()) {
                if (auto* x = std::get_if<LerContaDeFuturos>(&*p)) {
                    f = *x;
                    break;
                }
            }
            if (!f) {
                servido = true;
                break;
            }
            conferir_destino(*f, pendente ? std::optional(pendente->ambiente) : decisao_da_acao);
            conferir_trocas(*f);
            if (no_lote && !f->comandos.empty() &&
                std::ranges::any_of(f->comandos, [](const data::ComandoFuturos& c) { return !c.consulta(); })) {
                lotes_do_passo += " {" + no_lote->acao(fake_de(f->ambiente)) + "}";
                if (no_lote->e_reinicia) reiniciar_depois_do_lote = f->ambiente;
                no_lote.reset();
            }
            std::string lote = fmt::format(" [{}:", texto_ambiente(f->ambiente));
            for (const auto& c : f->comandos) lote += " " + data::rotulo_comando_futuros(c) + ";";
            lotes_do_passo += lote + " ler]";
            decisao_da_acao.reset();
            const std::size_t enviadas[2] = {enviadas_em(corretora), enviadas_em(conta_real)};
            const std::size_t invalidas[2] = {corretora.assinaturas_invalidas(), conta_real.assinaturas_invalidas()};
            // An order that reaches the book while the batch is served may come before or after
            // its listing: the count from before the batch makes such a reading one not judged.
            const std::size_t chegadas_antes = fake_de(f->ambiente).ordens_chegadas();
            // The fills the app read are those its listing showed: one that reached the book at a
            // request after it (the balance) is in the next reading.
            const std::size_t listagens_antes = fake_de(f->ambiente).listagem_de_negocios().vezes;
            // A target on its way to the book is one of the setup's exits (invariant 1): another
            // sent meanwhile makes them more than the setup's part once the first lands.
            const auto alvos_a_caminho = fake_de(f->ambiente).ordens_a_caminho("qorp-al-");
            const std::size_t ja_pedidos = alvos_a_caminho.empty() ? 0 : fake_de(f->ambiente).pedidos().size();
            conferir_fechamentos(*f);
            teste::Coletor c;
            atender_conta_futuros(*f, c.saida, servicos);
            if (!alvos_a_caminho.empty()) {
                const auto feitos = fake_de(f->ambiente).pedidos();
                for (std::size_t k = ja_pedidos; k < feitos.size(); ++k) {
                    const auto id = CorretoraFalsa::parametro(feitos[k], "newClientOrderId");
                    if (feitos[k].metodo != "POST" || !id || !id->starts_with("qorp-al-")) continue;
                    falhas.push_back(fmt::format("o alvo {} foi mandado com o alvo {} ainda a caminho do livro", *id,
                                                 alvos_a_caminho.front()));
                }
            }
            bool leu = false;
            lidas_no_passo.insert(f->ambiente);
            for (auto& x : c.drenar()) {
                if (std::holds_alternative<SituacaoDeFuturos>(x)) leu = true;
                conferir_recusas_de_troca(x, f->ambiente);
                EXPECT_TRUE(retornos.enviar(std::move(x)).has_value());
            }
            for (int k = 0; k < 2; ++k) {
                const Ambiente a = k == 0 ? Ambiente::Demo : Ambiente::Real;
                if (enviadas_em(fake_de(a)) != enviadas[k] && a != destino_permitido) {
                    falhas.push_back(fmt::format("um pedido chegou a {} e a decisão foi tomada em {}", texto_ambiente(a),
                                                 texto_ambiente(destino_permitido)));
                }
                // Each account's requests go signed with its own keys, never with the other's.
                if (fake_de(a).assinaturas_invalidas() != invalidas[k]) {
                    falhas.push_back(fmt::format("um pedido chegou a {} assinado com a chave de outra conta",
                                                 texto_ambiente(a)));
                }
            }
            if (pendente && pendente->segura && pendente->ambiente == f->ambiente &&
                enviadas_em(fake_de(f->ambiente)) != enviadas[f->ambiente == Ambiente::Demo ? 0 : 1]) {
                falhas.push_back(fmt::format("o app disse que nada muda no livro até a resposta e o lote seguinte mandou "
                                             "ordens ou cancelamentos em {}:{}",
                                             texto_ambiente(f->ambiente), lote));
            }
            app->tratar_eventos_do_worker();
            // What the app said after each batch, for a failure that needs it: QOR_PASSEIO_LOG_LOTES.
            if (std::getenv("QOR_PASSEIO_LOG_LOTES")) {
                lotes_do_passo += fmt::format(" ⇒ {} | {} | {}", r().ultimo_recado, r().relato_da_conta, situacao_das_contas());
            }
            if (pendente) cumprida(*pendente);
            pendente.reset();
            if (leu) {
                CorretoraFalsa& lida = fake_de(f->ambiente);
                const CorretoraFalsa::Listagem listagem = lida.listagem_de_negocios();
                const std::size_t listadas =
                    listagem.vezes != listagens_antes ? listagem.execucoes : lida.quantas_execucoes();
                pendente = Leitura{f->ambiente,    listadas,
                                   lida.cancelamentos_perdidos(), chegadas_antes,
                                   lida.ordens_chegadas(),        recados(),
                                   falhas_ditas()};
                pendente->segura = std::ranges::any_of(pendente->ditos, [](const std::string& t) {
                    return t.find("Nada muda no livro até a resposta.") != std::string::npos;
                });
                lido_ligado[f->ambiente] = pendente->execucoes;
                leituras_em[f->ambiente].push_back(pendente->execucoes);
                stop_na_leitura[f->ambiente] = !lida.abertas_com_prefixo("qorp-st-").empty();
                conferindo_ao_ler[f->ambiente] = std::ranges::any_of(pendente->ditos, [this](const std::string& t) {
                    return diz_que_confere(t);
                });
            }
        }
        if (!servido) {
            falhas.push_back(fmt::format("o app seguiu mandando lotes: {} num passo, o último{}", kLotesPorPasso,
                                         lotes_do_passo.substr(lotes_do_passo.rfind(" ["))));
        }
        if (pendente && servido) cumprida(*pendente);
        conferir_placar();
    }
    // An account the app no longer reads holds nothing of the setup's: no part of it, and no order
    // of ours resting or on its way to the book, that nobody would watch. Only where the app says
    // what of the setup it keeps there, or that it could not take an exit off, is it told; once the
    // walk settles, with the settings back on the instance's account, nothing is.
    void conferir_contas_sem_leitura() {
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            if (lidas_no_passo.contains(a) || (!assentando && diz_o_que_tem_sem_chave(a))) continue;
            CorretoraFalsa& f = fake_de(a);
            const std::int64_t S = razao(f).S;
            auto abertas = f.abertas_com_prefixo("qorp-");
            std::erase_if(abertas, [&](const auto& o) { return !assentando && ficaram_no_livro[a].contains(o.first); });
            const auto a_caminho = f.ordens_a_caminho("qorp-");
            if (S != 0 || !abertas.empty() || !a_caminho.empty()) {
                falhas.push_back(fmt::format("a conta {} ficou sem leitura com {} BTC do setup, {} ordens nossas no livro "
                                             "e {} a caminho dele",
                                             texto_ambiente(a), btc(S), abertas.size(), a_caminho.size()));
            }
        }
    }
    std::set<Ambiente> lidas_no_passo;  // the accounts the app asked to read in this step

    // Invariant 4 at the decision, whatever the exchange does next: a close at market goes only
    // while the account holds the position it was decided on, and reduces it by its quantity, so
    // that quantity is never more than the setup's part at the last reading of that account.
    void conferir_fechamentos(const LerContaDeFuturos& f) {
        const CorretoraFalsa& fake = fake_de(f.ambiente);
        const auto& leituras = leituras_em[f.ambiente];
        if (leituras.empty()) return;
        const std::int64_t parte = std::abs(razao(fake, leituras.back()).S);
        for (const auto& c : f.comandos) {
            const auto* x = std::get_if<data::ComandoFuturos::FecharAMercado>(&c.valor);
            if (!x || !x->se_a_posicao_for || std::isnan(*x->se_a_posicao_for)) continue;
            if (lotes(std::abs(fake.quantidade_da_posicao() - *x->se_a_posicao_for)) != 0) continue;
            if (lotes(std::abs(x->quantidade)) > parte) {
                falhas.push_back(fmt::format("um fechamento a mercado de {} BTC foi mandado em {} com {} BTC do setup na "
                                             "última leitura: ele fecha o que é do usuário",
                                             std::abs(x->quantidade), texto_ambiente(f.ambiente), btc(parte)));
            }
        }
    }

    static std::size_t enviadas_em(const CorretoraFalsa& f) {
        std::size_t n = 0;
        for (const auto& p : f.pedidos()) n += p.metodo != "GET";
        return n;
    }
    // Where the orders and cancels of a batch may go: the account of the reading they were decided
    // on, or the one a click of the user was about. Armed tips go only with the setup on there.
    void conferir_destino(const LerContaDeFuturos& f, std::optional<Ambiente> decidida) {
        destino_permitido = decidida.value_or(f.ambiente);
        for (const auto& c : f.comandos) {
            const bool abre = std::holds_alternative<data::ComandoFuturos::ArmarPontas>(c.valor);
            // The setup arms nothing while the account holds a part of the user's.
            if (const std::int64_t U = abre ? razao(fake_de(f.ambiente)).U : 0; U != 0) {
                falhas.push_back(fmt::format("pontas armadas em {} com {} BTC do usuário na conta", texto_ambiente(f.ambiente),
                                             btc(U)));
            }
            if (abre && !(r().ligado && r().ambiente == f.ambiente && app->ajustes.binance_ambiente == f.ambiente)) {
                falhas.push_back(fmt::format("pontas armadas em {} com o setup {} em {} e os Ajustes em {}",
                                             texto_ambiente(f.ambiente), r().ligado ? "ligado" : "desligado",
                                             r().ambiente ? texto_ambiente(*r().ambiente) : "nenhum",
                                             texto_ambiente(app->ajustes.binance_ambiente)));
            }
        }
    }
    std::optional<Ambiente> decisao_da_acao;
    Ambiente destino_permitido = Ambiente::Demo;

    // A stop the app calls a replacement ("trocar o stop por um de…"), and the refusal that says
    // "o stop que estava no livro continua", speak of a stop of ours on the book: one stood at the
    // reading the batch was decided on, or stands now. Otherwise the user is told his part is
    // protected where nothing protects it.
    bool stop_de_pe(Ambiente a) {
        return stop_na_leitura[a] || !fake_de(a).abertas_com_prefixo("qorp-st-").empty();
    }
    void conferir_trocas(const LerContaDeFuturos& f) {
        for (const auto& c : f.comandos) {
            const std::string rotulo = data::rotulo_comando_futuros(c);
            if (rotulo.starts_with("trocar o stop") && !stop_de_pe(f.ambiente)) {
                falhas.push_back(fmt::format("o lote em {} manda \"{}\" sem stop nosso no livro", texto_ambiente(f.ambiente),
                                             rotulo));
            }
        }
    }
    void conferir_recusas_de_troca(const Retorno& x, Ambiente a) {
        const std::vector<data::ResultadoComando>* rs = nullptr;
        if (const auto* s = std::get_if<SituacaoDeFuturos>(&x)) rs = &s->resultados;
        if (const auto* s = std::get_if<RecadoDeFuturos>(&x)) rs = &s->resultados;
        if (!rs) return;
        for (const auto& r : *rs) {
            if (r.erro && r.erro->find("o stop que estava no livro continua") != std::string::npos && !stop_de_pe(a)) {
                falhas.push_back(fmt::format("\"{}: {}\" em {} sem stop nosso no livro", r.rotulo, *r.erro, texto_ambiente(a)));
            }
        }
    }
    std::map<Ambiente, bool> stop_na_leitura;  // whether a stop of ours was listed at the last reading

    // ---- the market ----
    // The price walks to `para` through every price between, in both accounts: the setup's resting
    // orders it reaches fill or trigger there, as the exchange moves them.
    void mover_preco(double para) {
        const double passo = para > preco ? 25.0 : -25.0;
        while (std::abs(para - preco) > 1e-9) {
            preco = std::abs(para - preco) < 25.0 ? para : preco + passo;
            corretora.mover_mercado(preco);
            conta_real.mover_mercado(preco);
        }
    }

    // One event of the exchange, the market, the user or the app, drawn from `g`; its line of the log.
    // `de_fora`: one that follows another before the next reading, so none of the app's own actions
    // (a click, a restart), whose batch would still be waiting to go.
    std::string evento(std::mt19937_64& g, bool de_fora = false) {
        auto sorte = [&](int n) { return int(g() % std::uint64_t(n)); };
        const Ambiente onde = r().ambiente.value_or(app->ajustes.binance_ambiente);
        CorretoraFalsa& f = fake_de(onde);
        auto alguma = [&](std::string_view prefixo) -> std::optional<std::pair<std::string, double>> {
            auto v = f.abertas_com_prefixo(prefixo);
            if (v.empty()) return std::nullopt;
            return v[g() % v.size()];
        };
        const std::vector<std::string> caminhos = {"POST /fapi/v1/order", "POST /fapi/v1/algoOrder", "DELETE /fapi/v1/order",
                                                   "DELETE /fapi/v1/algoOrder", "GET /fapi/v2/positionRisk",
                                                   "GET /fapi/v1/openOrders", "GET /fapi/v1/userTrades"};
        auto caminho = [&] {
            const std::string& c = caminhos[g() % caminhos.size()];
            const auto e = c.find(' ');
            return std::pair{c.substr(0, e), c.substr(e + 1)};
        };
        // With a trade of the setup's open, the user now and then asks it closed ("Fechar agora a
        // mercado", or "Desligar"), so that every walk does it while a stop stands; more often while
        // he holds a part of his own beside it, which the close must leave.
        bool parte_dele_ao_lado = false;
        if (r().operacao_aberta()) {
            const Razao rz = razao(f);
            parte_dele_ao_lado = rz.U != 0 && rz.S != 0;
        }
        if (!de_fora && r().operacao_aberta() && r().ligado && sorte(parte_dele_ao_lado ? 3 : 10) == 0) {
            pontas::AcoesDaTela acoes;
            const bool fechar = sorte(2) == 0;
            (fechar ? acoes.fechar_a_mercado : acoes.desligar) = true;
            decisao_da_acao = r().ambiente.value_or(app->ajustes.binance_ambiente);
            app->aplicar_acoes_das_pontas(true, acoes, preco, data::agora_brasilia(agora_do_app()));
            return fechar ? "Fechar agora a mercado, com a operação aberta" : "Desligar, com a operação aberta";
        }
        // With a trade of the setup's open, the user now and then adds to it by more than the setup's
        // whole part, and the market then runs through the setup's stop before the next reading:
        // read as anybody's sale, the stop's fill fits in the user's part, and only its look-up
        // tells whose it was. Only from a price between the stop and the target: at the exchange a
        // target the market had passed would have filled when it was placed.
        if (const pontas::Operacao* op = r().operacao_aberta(); op && sorte(12) == 0) {
            const double stop = op->aberta.stop;
            const double alvo = op->aberta.alvo;
            const std::int64_t S = razao(f).S;
            if (S != 0 && (S > 0 ? stop < preco && preco < alvo : alvo < preco && preco < stop)) {
                const double mais = btc(std::abs(S)) + 0.001 * double(1 + sorte(20));
                f.negocio_a_mao(S > 0, mais, preco);
                mover_preco(S > 0 ? stop - 5.0 : stop + 5.0);
                return fmt::format("o usuário aumentou a operação em {} à mão, mais que a parte do setup, e o preço foi "
                                   "ao stop ({})",
                                   mais, stop);
            }
        }
        // A user who finds the setup off (after a restart, say) switches it on again soon, and one
        // whose settings point at the other account puts them back: the walk spends its steps
        // with the setup at work.
        if (!de_fora && !r().ligado && sorte(8) == 0) {
            pontas::AcoesDaTela ligar;
            ligar.ligar = true;
            decisao_da_acao = app->ajustes.binance_ambiente;
            app->aplicar_acoes_das_pontas(true, ligar, preco, data::agora_brasilia(agora_do_app()));
            return "Ligar de novo";
        }
        if (r().ambiente && *r().ambiente != app->ajustes.binance_ambiente && sorte(8) == 0) {
            chaves_de(*r().ambiente);
            return fmt::format("Ajustes de volta para {}", texto_ambiente(*r().ambiente));
        }
        // An order of ours sent without an answer reaches the book now, and a tip or a target the
        // market trades at once, before any listing shows it resting: only its look-up can say
        // whose its fill is.
        if (const auto a_caminho = f.ordens_a_caminho("qorp-"); !a_caminho.empty() && sorte(5) == 0) {
            const std::string id = a_caminho[g() % a_caminho.size()];
            f.chegar_agora(id);
            if (!f.executar_ordem(id)) return id + " chegou ao livro";
            return id + " chegou ao livro e executou na hora";
        }
        // While an order of ours sent without an answer is still on its way, the user does what
        // makes its late arrival hurt: he switches the settings to the other account, trades a part
        // of his own on the side of the setup's trade, or closes the trade; or, with a target of
        // ours on its way, he buys a part of his own smaller than the setup's and the market runs
        // through the stop: the target lands after the trade ended, on what is his.
        if (!f.ordens_a_caminho("qorp-").empty() && sorte(4) == 0) {
            const pontas::Operacao* op = r().operacao_aberta();
            switch (sorte(4)) {
                case 0: {
                    const Ambiente outro = app->ajustes.binance_ambiente == Ambiente::Demo ? Ambiente::Real : Ambiente::Demo;
                    chaves_de(outro);
                    return fmt::format("Ajustes para {}, com uma ordem nossa a caminho do livro", texto_ambiente(outro));
                }
                case 1: {
                    if (!op) break;
                    const double q = 0.001 * double(1 + sorte(60));
                    f.negocio_a_mao(op->aberta.lado == data::Lado::Comprado, q, preco);
                    return fmt::format("o usuário aumentou a operação em {} à mão, com uma ordem nossa a caminho do livro", q);
                }
                case 2: {
                    const std::int64_t S = razao(f).S;
                    if (!op || f.ordens_a_caminho("qorp-al-").empty() || std::abs(S) < 2) break;
                    const double stop = op->aberta.stop;
                    if (!(S > 0 ? stop < preco : preco < stop)) break;
                    const double q = btc(1 + sorte(int(std::abs(S)) - 1));
                    f.negocio_a_mao(S > 0, q, preco);
                    mover_preco(S > 0 ? stop - 5.0 : stop + 5.0);
                    return fmt::format("o usuário aumentou a operação em {} à mão, com um alvo nosso a caminho do livro, e o "
                                       "preço foi ao stop ({})",
                                       q, stop);
                }
                default: {
                    if (de_fora || !op || !r().ligado) break;
                    pontas::AcoesDaTela acoes;
                    acoes.fechar_a_mercado = true;
                    decisao_da_acao = r().ambiente.value_or(app->ajustes.binance_ambiente);
                    app->aplicar_acoes_das_pontas(true, acoes, preco, data::agora_brasilia(agora_do_app()));
                    return "Fechar agora a mercado, com uma ordem nossa a caminho do livro";
                }
            }
        }
        const int x = sorte(100);
        if (x < 18) {
            // A new candle: the price walks to its close through whatever rests on the way, and
            // the next one opens there.
            const double base = preco;
            const double alvo = std::clamp(preco + double(sorte(601)) - 300.0, 55000.0, 65000.0);
            const double extremo = sorte(2) ? std::max(base, alvo) + double(sorte(200)) : std::min(base, alvo) - double(sorte(200));
            mover_preco(extremo);
            mover_preco(alvo);
            anterior = atual;
            anterior.abertura = base;
            anterior.maxima = std::max({base, alvo, extremo});
            anterior.minima = std::min({base, alvo, extremo});
            anterior.fechamento = alvo;
            atual.hora += minutes{5};
            atual.abertura = atual.fechamento = alvo;
            atual.maxima = alvo + 5.0;
            atual.minima = alvo - 5.0;
            // Now and then, a minute into the new candle and before the app reads it, the user buys
            // at the price where the setup's new pair will rest and sells back at the market (or
            // sells there and buys back): the pair is armed from its send on, and that round trip,
            // which the app's reading of the candle did not list, is none of its fills. Half the
            // time his first leg is a limit order of his that rested there and filled as maker, as
            // the pair's tip would.
            if (!r().operacao_aberta() && r().ligado && razao(f).U == 0 && sorte(4) == 0) {
                const pontas::Armadas a = pontas::armar(r().setup, anterior, atual.abertura);
                if (a.compra || a.venda) {
                    relogio += minutes{5} - seconds{60};
                    const bool compra = a.compra && (!a.venda || sorte(2) == 0);
                    const double p = compra ? *a.compra : *a.venda;
                    const double q = 0.001 * double(1 + sorte(60));
                    const bool maker = sorteio_do_lote() % 2 == 0;
                    f.negocio_a_mao(compra, q, p, maker);
                    f.negocio_a_mao(!compra, q, preco);
                    relogio += seconds{60};
                    return fmt::format("candle novo a {}; um minuto nele o usuário {} {} a {}, onde vai a ponta{}, e "
                                       "desfez a {}",
                                       alvo, compra ? "comprou" : "vendeu", q, p,
                                       maker ? " (ordem limite dele, executada no livro)" : "", preco);
                }
            }
            relogio += minutes{5};
            return fmt::format("candle novo a {}", alvo);
        }
        if (x < 24) {
            // Now, or between the position and the listing of the next reading: what the price
            // reaches there fills or triggers while the app reads the account.
            const double para = std::clamp(preco + double(sorte(241)) - 120.0, 55000.0, 65000.0);
            if (sorte(3) == 0) {
                no_meio_da_leitura(onde, [this, para] {
                    mover_preco(para);
                    return fmt::format("o preço foi a {}", para);
                });
                return fmt::format("o preço vai a {} no meio da próxima leitura", para);
            }
            mover_preco(para);
            return fmt::format("o preço foi a {}", para);
        }
        if (x < 32) {
            // The market trades part (or all) of a resting tip.
            auto p = alguma(sorte(2) ? "qorp-pc-" : "qorp-pv-");
            if (!p) return "leitura";
            const bool parte = sorte(3) == 0;
            const std::optional<double> q =
                parte ? std::optional<double>(0.001 * double(1 + sorte(std::max(1, int(std::lround(p->second * 1000))))))
                      : std::nullopt;
            const std::string id = p->first;
            // A quarter of the time between the position and the listing of the next reading.
            if (sorte(4) == 0) {
                no_meio_da_leitura(onde, [&f, id, q] {
                    return fmt::format("{} {}", f.executar_ordem(id, q) ? "executou" : "não executou", id);
                });
                return fmt::format("executa {} {} no meio da próxima leitura", id, parte ? "em parte" : "inteira");
            }
            f.executar_ordem(id, q);
            return fmt::format("executou {} {}", id, parte ? "em parte" : "inteira");
        }
        if (x < 35) {
            auto p = alguma("qorp-al-");
            if (!p) return "leitura";
            f.executar_ordem(p->first, sorte(2) ? std::nullopt : std::optional<double>(0.001));
            return "executou o alvo " + p->first;
        }
        if (x < 40) {
            auto [m, c] = caminho();
            const bool executar = m != "GET" && sorte(2);
            f.falhar_no_servidor(m, c, 500 + sorte(4), -1001, "Internal error; unable to process your request.", executar);
            return fmt::format("5xx com JSON em {} {}{}", m, c, executar ? " (executada)" : "");
        }
        if (x < 43) {
            // A third of the time at the next batch that changes the book: the listing its cancels
            // need fails, or the reading after it is refused (a 418 with its pause) and the app
            // closes and opens again before the next reading, while the market trades an exit of
            // ours.
            if (sorteio_do_lote() % 3 == 0 && !no_lote) {
                if (sorteio_do_lote() % 2 == 0) {
                    no_lote = NoLote{[](CorretoraFalsa& f) {
                        f.responder_proximo("GET", "/fapi/v1/openOrders",
                                            {502, {{"Content-Type", "text/html"}}, "<html><body>502 Bad Gateway</body></html>", {}});
                        return std::string("a listagem do lote falha (5xx sem JSON)");
                    }};
                    return "a listagem do próximo lote falha";
                }
                no_lote = NoLote{[this](CorretoraFalsa& f) {
                                     f.limitar("GET", "/fapi/v1/userTrades", 418, 30);
                                     pausa_longa = true;
                                     return std::string("a leitura depois do lote é recusada (418)");
                                 },
                                 true};
                return "a leitura depois do próximo lote é recusada, e o app reinicia";
            }
            auto [m, c] = caminho();
            f.responder_proximo(m, c, {502, {{"Content-Type", "text/html"}}, "<html><body>502 Bad Gateway</body></html>", {}});
            return fmt::format("5xx sem JSON em {} {}", m, c);
        }
        if (x < 45) {
            const char* c = sorte(2) ? "/fapi/v1/order" : "/fapi/v1/algoOrder";
            if (sorte(2)) {
                f.aceitar_sem_responder("POST", c, milliseconds{700});
                return fmt::format("tempo esgotado em POST {} (ela entra)", c);
            }
            // A quarter of the time much later, up to a minute: the app follows such an order for two.
            const auto atraso = milliseconds{sorte(4) == 0 ? 5000 + sorte(55000) : 500 + sorte(5000)};
            // On the orders' path, a third of the time for the next target alone, a third for the
            // next close at market alone: the orders sent before it pass.
            const int qual = std::string_view(c) == "/fapi/v1/order" ? sorte(3) : 0;
            const std::string so = qual == 1 ? "qorp-al-" : qual == 2 ? "qorp-st-" : "";
            // A third of the time sooner, right after the app's first look-up of it found nothing,
            // before the listing of that batch.
            const bool na_consulta = sorte(3) == 0;
            if (sorte(2)) {
                f.chegar_atrasada(c, atraso, 503, -1001, "Internal error; unable to process your request.", so, na_consulta);
            } else {
                f.chegar_atrasada(c, atraso, 408, -1007, kSemDesfecho, so, na_consulta);
            }
            return fmt::format("POST {}{} sem desfecho, chega ao livro {} ms depois{}", c,
                               qual == 1 ? " do próximo alvo" : qual == 2 ? " do próximo fechamento" : "", atraso.count(),
                               na_consulta ? " ou logo depois da primeira consulta" : "");
        }
        if (x < 48) {
            auto [m, c] = caminho();
            const bool longa = sorte(3) == 0;
            f.limitar(m, c, sorte(2) ? 429 : 418, longa ? 30 : 2);
            if (longa) pausa_longa = true;
            return fmt::format("limite {} {} Retry-After {}", m, c, longa ? 30 : 2);
        }
        if (x < 53) {
            switch (sorte(3)) {
                case 0:
                    f.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
                    return "-2021 no próximo stop";
                case 1:
                    f.recusar_proximo("POST", "/fapi/v1/order", -4131,
                                      "The counterparty's best price does not meet the PERCENT_PRICE filter limit.");
                    return "-4131 na próxima ordem";
                default:
                    f.recusar_proximo("POST", "/fapi/v1/order", -4016, "Limit price can't be higher than 60100.00.");
                    return "-4016 na próxima ordem";
            }
        }
        if (x < 56) {
            // One to three in a row: the cancel the app sends again at the next reading may be lost too.
            const std::size_t quantos = 1 + sorteio_do_lote() % 3;
            f.perder_cancelamento(quantos);
            return quantos == 1 ? std::string("o próximo cancelamento se perde")
                                : fmt::format("os próximos {} cancelamentos se perdem", quantos);
        }
        if (x < 59) {
            f.executar_antes_de_cancelar();
            return "a próxima ordem cancelada executa antes";
        }
        if (x < 69) {
            // The user trades by hand, whatever the setup holds: buys, sells (past zero, going
            // short), adds to the setup's trade or sells against it, or closes the account flat.
            // Now and then as much as the setup's whole part, or more: a user who holds more
            // than the setup beside it.
            const double q = 0.001 * double(1 + sorte(sorte(4) == 0 ? 300 : 60));
            const auto aberta = r().operacao_aberta();
            const bool lado_da_operacao = aberta && aberta->aberta.lado == data::Lado::Comprado;
            // A position of the user's keeps the setup from arming: he closes it as often as he opens one.
            int jogada = sorte(6);
            if (jogada == 5) jogada = 2;
            switch (jogada) {
                case 0:
                    f.negocio_a_mao(true, q, preco);
                    return fmt::format("o usuário comprou {} à mão", q);
                case 1:
                    f.negocio_a_mao(false, q, preco);
                    return fmt::format("o usuário vendeu {} à mão", q);
                case 2: {
                    const double p = f.quantidade_da_posicao();
                    if (std::abs(p) < 0.0005) return "leitura";
                    // Now and then past zero: the account turns to the other side.
                    const double alem = sorte(3) == 0 ? q : 0.0;
                    f.negocio_a_mao(p < 0.0, std::abs(p) + alem, preco);
                    if (alem > 0.0) return fmt::format("o usuário virou a conta à mão ({} e mais {})", p, alem);
                    return fmt::format("o usuário zerou a conta à mão ({})", p);
                }
                case 3:
                    if (!aberta) return "leitura";
                    f.negocio_a_mao(lado_da_operacao, q, preco);
                    return fmt::format("o usuário aumentou a operação em {} à mão", q);
                default:
                    if (!aberta) return "leitura";
                    f.negocio_a_mao(!lado_da_operacao, q, preco);
                    return fmt::format("o usuário fez {} contra a operação à mão", q);
            }
        }
        if (de_fora && x >= 72 && x < 79) return "leitura";
        if (x < 72) {
            const Ambiente outro = app->ajustes.binance_ambiente == Ambiente::Demo ? Ambiente::Real : Ambiente::Demo;
            chaves_de(outro);
            return fmt::format("Ajustes para {}", texto_ambiente(outro));
        }
        if (x < 74) {
            reiniciar();
            return "reiniciou o app";
        }
        if (x < 79) {
            pontas::AcoesDaTela acoes;
            // "Ligar" as often as the other two together, so that the setup is on most of the walk.
            const int qual = std::max(0, sorte(4) - 1);
            if (qual == 0) acoes.ligar = true;
            if (qual == 1) acoes.desligar = true;
            if (qual == 2) acoes.fechar_a_mercado = true;
            decisao_da_acao = qual == 0 ? app->ajustes.binance_ambiente : r().ambiente.value_or(app->ajustes.binance_ambiente);
            app->aplicar_acoes_das_pontas(true, acoes, preco, data::agora_brasilia(agora_do_app()));
            return qual == 0 ? "Ligar" : qual == 1 ? "Desligar" : "Fechar agora a mercado";
        }
        if (x < 82) {
            // The user cancels an order of the setup's on the exchange's site: a stop, a target or
            // a tip leaves the book with no request of the app's.
            auto p = alguma(sorte(3) ? "qorp-st-" : "qorp-");
            if (!p || !f.cancelar_a_mao(p->first)) return "leitura";
            // Not the app's doing: what the book held between its requests starts again from here.
            entre_pedidos[onde].reset();
            // Now and then he takes the trade over: the stop he cancelled is followed by a trade
            // that turns the whole account past zero, before the app reads it. Where the trade had
            // two stops (its tip filled in parts) and a part of his own stood beside it, the app
            // cannot tell whose that sale was, and what the stop left standing closes is not the
            // setup's either way. Drawn apart from the walk's own events.
            const double posicao = f.quantidade_da_posicao();
            if (r().operacao_aberta() && p->first.starts_with("qorp-st-") && std::abs(posicao) >= 0.0005 &&
                sorteio_do_lote() % 3 == 0) {
                const double alem = 0.001 * double(1 + sorteio_do_lote() % 20);
                f.negocio_a_mao(posicao < 0.0, std::abs(posicao) + alem, preco);
                return fmt::format("o usuário cancelou {} à mão e virou a conta ({} e mais {})", p->first, posicao, alem);
            }
            return "o usuário cancelou " + p->first + " à mão";
        }
        relogio += seconds{1};
        return "leitura";
    }

    // The app closed and opened again, with the settings it had.
    void reiniciar() {
        const Ambiente a = app->ajustes.binance_ambiente;
        pedidos = {};
        app.reset();
        ambiente_dos_ajustes = a;
        chave_dos_ajustes = a == Ambiente::Real ? "chave-da-conta-real" : teste::kChaveFalsa;
        segredo_dos_ajustes = a == Ambiente::Real ? "segredo-da-conta-real" : teste::kSegredoFalso;
        abrir();
    }

    // The setup's part and our resting orders in each account, for the log of a failed walk.
    std::string situacao_das_contas() {
        std::string t;
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            CorretoraFalsa& f = fake_de(a);
            const Razao rz = razao(f);
            t += fmt::format("{}: posição {}, setup {}, usuário {}, ordens", texto_ambiente(a), f.quantidade_da_posicao(),
                             btc(rz.S), btc(rz.U));
            for (const auto& [id, q] : f.abertas_com_prefixo("qorp-")) t += fmt::format(" {}({})", id.substr(0, 7), q);
            // The fills since the last line, as the exchange recorded them.
            const auto& xs = execucoes_de(f);
            std::size_t& lidas = execucoes_no_log[a];
            for (std::size_t k = lidas; k < xs.size(); ++k) {
                const auto& x = xs[k];
                t += fmt::format("{} {} {} {} a {} ({})", k == lidas ? ", executou" : ",", x.id_cliente,
                                 x.compra ? "comprou" : "vendeu", x.quantidade, x.preco, x.hora_ms);
            }
            lidas = xs.size();
            t += "; ";
        }
        return t;
    }
    std::map<Ambiente, std::size_t> execucoes_no_log;

    // One reading of the real instance, as after a candle-flow reply, and every batch it leads to.
    void ler(bool forcado = false) {
        lidas_no_passo.clear();
        app->estado_pontas.candles_real = UltimosCandles{anterior, atual, r().setup.minutos};
        app->conferir_modo_real({}, forcado);
        assentar();
        anotar_o_que_fica();
    }
    // Exits of ours the app says, once the step is over, it cannot take off the book: the
    // exchange refused their cancel, or the settings hold no key for their account. Until the
    // next reading judged there, their fills are the exchange's doing, told beforehand.
    void anotar_o_que_fica() {
        auto ficam = [this](Ambiente a) {
            for (const char* prefixo : {"qorp-st-", "qorp-al-"}) {
                for (const auto& [id, q] : fake_de(a).abertas_com_prefixo(prefixo)) ficaram_no_livro[a].insert(id);
            }
        };
        if (r().ambiente && falha_diz_que_ficou()) ficam(*r().ambiente);
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            if (diz_o_que_tem_sem_chave(a)) ficam(a);
        }
    }
    // Whether the tab says what of the setup it keeps in this account, whose keys the settings no
    // longer hold. Only that: "Nada foi enviado… não guardou nenhuma ordem" with exits of ours
    // resting there would be a text that says what is not so.
    bool diz_o_que_tem_sem_chave(Ambiente a) {
        const std::string sem_chave = fmt::format(" na conta {} da Binance, e a chave nos Ajustes é a da conta", texto_ambiente(a));
        const std::string& t = r().ultimo_recado;
        const auto tem = t.find("O setup tem ");
        return tem != std::string::npos && t.find(sem_chave, tem) != std::string::npos;
    }

    // With a target of ours on its way to the book, or resting there, and the setup's part open, the
    // user now and then buys a part of his own smaller than the setup's and the market runs through
    // the stop; half the time the exchange then loses the cancels of what lands or rests: the target
    // outlives its trade, beside what is his. A quarter of the time, with the target resting, the
    // market fills it just as the app's cancel of it arrives, which may be once the trade is booked
    // closed. Drawn apart from the walk's own moves.
    std::string alvo_e_stop(CorretoraFalsa& f) {
        const pontas::Operacao* op = r().operacao_aberta();
        if (!op) return "";
        const bool a_caminho = !f.ordens_a_caminho("qorp-al-").empty();
        if (!a_caminho && f.abertas_com_prefixo("qorp-al-").empty()) return "";
        if (sorteio_do_lote() % (a_caminho ? 2 : 4) != 0) return "";
        const std::int64_t S = razao(f).S;
        const double stop = op->aberta.stop;
        if (std::abs(S) < 2 || !(S > 0 ? stop < preco : preco < stop)) return "";
        const double q = btc(1 + std::int64_t(sorteio_do_lote() % std::uint64_t(std::abs(S) - 1)));
        f.negocio_a_mao(S > 0, q, preco);
        mover_preco(S > 0 ? stop - 5.0 : stop + 5.0);
        std::string t = fmt::format(" · o usuário aumentou a operação em {} à mão, com um alvo nosso {}, e o preço foi ao "
                                    "stop ({})",
                                    q, a_caminho ? "a caminho do livro" : "no livro", stop);
        if (sorteio_do_lote() % 2 == 0) {
            const std::size_t quantos = 1 + sorteio_do_lote() % 3;
            f.perder_cancelamento(quantos);
            t += fmt::format(", e os próximos {} cancelamentos se perdem", quantos);
        } else if (!a_caminho && sorteio_do_lote() % 2 == 0) {
            // The market comes back to the target just as the app's cancel of it arrives.
            f.executar_alvo_antes_de_cancelar(1);
            t += ", e o alvo executa quando o cancelamento dele chegar";
        }
        return t;
    }
    // A target of ours rests on the book with no trade open: it reached the book after its trade
    // ended. The exchange now and then loses the cancels the app sends it, and the market trades it
    // a step or more later, on whatever the user holds by then: found resting, it is no end of it.
    // One still on its way now and then lands now, and the cancels that meet it are lost (its
    // look-up finds it resting), or the market fills it on what the user holds as the first of
    // them arrives. Drawn apart from the walk's own moves, so that a seed where no
    // target is left plays as before.
    std::string alvo_que_ficou(CorretoraFalsa& f) {
        if (r().operacao_aberta()) return "";
        if (const auto a_caminho = f.ordens_a_caminho("qorp-al-"); !a_caminho.empty() && sorteio_do_lote() % 2 == 0) {
            const std::string id = a_caminho[sorteio_do_lote() % a_caminho.size()];
            f.chegar_agora(id);
            if (sorteio_do_lote() % 2 == 0) {
                f.executar_alvo_antes_de_cancelar(1);
                return fmt::format(" · {} chegou ao livro sem operação, e o mercado o executa quando o cancelamento dele "
                                   "chegar",
                                   id);
            }
            const std::size_t quantos = 1 + sorteio_do_lote() % 3;
            f.perder_cancelamento(quantos);
            return fmt::format(" · {} chegou ao livro sem operação, e os próximos {} cancelamentos se perdem", id, quantos);
        }
        const auto alvos = f.abertas_com_prefixo("qorp-al-");
        if (alvos.empty() || sorteio_do_lote() % 3 != 0) return "";
        const std::string id = alvos[sorteio_do_lote() % alvos.size()].first;
        if (sorteio_do_lote() % 2 == 0) {
            const std::size_t quantos = 1 + sorteio_do_lote() % 3;
            f.perder_cancelamento(quantos);
            return fmt::format(" · {} segue no livro sem operação, e os próximos {} cancelamentos se perdem", id, quantos);
        }
        return fmt::format(" · {} {} no livro sem operação", id, f.executar_ordem(id) ? "executou" : "não executou");
    }
    // With the pair resting and nothing open, the market now and then trades a small part of a tip,
    // and the exchange loses the cancels of the pair that the reading sends once it protects that
    // part: the trade is open with its tip still resting for the rest. Drawn apart from the walk's
    // own moves.
    std::string ponta_que_fica_em_parte(CorretoraFalsa& f) {
        if (r().operacao_aberta() || !r().ligado || razao(f).U != 0) return "";
        const auto pontas = f.abertas_com_prefixo("qorp-p");
        if (pontas.empty() || sorteio_do_lote() % 20 != 0) return "";
        const auto& [id, q] = pontas[sorteio_do_lote() % pontas.size()];
        const std::int64_t lotes = std::llround(q * 1000.0);
        if (lotes < 2) return "";
        const double parte = btc(1 + std::int64_t(sorteio_do_lote() % std::uint64_t(std::min<std::int64_t>(20, lotes - 1))));
        f.executar_ordem(id, parte);
        f.perder_cancelamento(2);
        return fmt::format(" · {} executou {} e os próximos 2 cancelamentos se perdem", id, parte);
    }
    // The setup's trade is open while its tip still rests for the rest of it, so its stop closes less
    // than the part will once the tip fills. The user now and then buys more than the stop closes
    // beside it, the market runs through the tip and the stop, and he sells by hand against the
    // trade before the app reads the account: of the closing fills, no more than the stop's quantity
    // can be the stop's. Drawn apart from the walk's own moves.
    std::string stop_menor_que_a_parte(CorretoraFalsa& f) {
        const pontas::Operacao* op = r().operacao_aberta();
        if (!op) return "";
        const auto stops = f.abertas_com_prefixo("qorp-st-");
        const bool comprado = op->aberta.lado == data::Lado::Comprado;
        if (stops.empty() || f.abertas_com_prefixo(comprado ? "qorp-pc-" : "qorp-pv-").empty() || sorteio_do_lote() % 2 != 0) {
            return "";
        }
        const double stop = op->aberta.stop;
        if (!(comprado ? stop < preco : preco < stop)) return "";
        double fecham = 0.0;
        for (const auto& [id, q] : stops) fecham += q;
        const double dele = fecham + btc(1 + std::int64_t(sorteio_do_lote() % 60));
        const double contra = btc(1 + std::int64_t(sorteio_do_lote() % 60));
        f.negocio_a_mao(comprado, dele, preco);
        mover_preco(comprado ? stop - 5.0 : stop + 5.0);
        f.negocio_a_mao(!comprado, contra, preco);
        return fmt::format(" · com a ponta ainda no livro, o usuário aumentou a operação em {} à mão, o preço foi ao stop "
                           "({}) e ele fez {} contra a operação",
                           dele, stop, contra);
    }

    // Runs one walk; the failure's text with its seed and steps.
    std::optional<std::string> passear(std::uint64_t semente, int passos) {
        std::mt19937_64 g(semente);
        sorteio_do_lote.seed(semente ^ 0x9e3779b97f4a7c15ULL);
        no_lote.reset();
        reiniciar_depois_do_lote.reset();
        // The exchange's clock runs ahead of the computer's (or behind it) by up to 2 s, and stamps
        // the fills; a stop may trigger in stages, and its look-up may leave out what it executed.
        // A computer more than 1 s ahead of the exchange has every signed request refused (-1021),
        // and the walk would only see that: one seed in sixteen.
        desvio_ms = g() % 16 == 0 ? -1001 - std::int64_t(g() % 1000) : std::int64_t(g() % 3001) - 1000;
        const bool etapas = g() % 2 == 0;
        const bool sem_executada = g() % 2 == 0;
        // One seed in three has the setup close a trade at market once it has lasted 5, 10 or 15
        // minutes (a candle or more of the walk's), drawn apart from the walk's own moves.
        std::mt19937_64 h(semente ^ 0x5bd1e995ULL);
        const std::int64_t tempo_maximo = h() % 3 == 0 ? 5 * std::int64_t(1 + h() % 3) : 0;
        for (CorretoraFalsa* f : {&corretora, &conta_real}) {
            f->defasar_relogio(milliseconds{desvio_ms});
            f->disparo_em_etapas(etapas);
            f->algo_sem_executada(sem_executada);
        }
        std::vector<std::string>& log = passos_dados;
        log.clear();
        log.push_back(fmt::format("o relógio da corretora está {} ms à frente do computador{}{}{}", desvio_ms,
                                  etapas ? ", stops disparam em etapas" : "",
                                  sem_executada ? ", consulta do stop sem executedQty" : "",
                                  tempo_maximo > 0 ? fmt::format(", tempo máximo de {} min", tempo_maximo) : ""));
        chaves_de(Ambiente::Demo);
        app->estado_pontas.real.setup.minutos_maximos = tempo_maximo;
        pontas::AcoesDaTela ligar;
        ligar.ligar = true;
        decisao_da_acao = Ambiente::Demo;
        app->aplicar_acoes_das_pontas(true, ligar, preco, data::agora_brasilia(agora_do_app()));
        assentar();
        for (int i = 0; i < passos; ++i) {
            if (pausa_longa) {
                corretora.avancar_relogio(seconds{31});
                conta_real.avancar_relogio(seconds{31});
                pausa_longa = false;
            }
            aviso_do_passo = app->aviso;
            // Now and then more happens before the app reads the account again: the user cancels
            // a stop on the exchange's site and sells, the market runs, the next order is refused.
            std::string linha = evento(g);
            // Each takes the user, or the market, a moment: the exchange stamps its fills apart.
            for (int mais = 0; mais < 2 && !no_meio && g() % 4 == 0; ++mais) {
                relogio += milliseconds{200 + std::int64_t(g() % 800)};
                linha += " · " + evento(g, true);
            }
            CorretoraFalsa& aqui = fake_de(r().ambiente.value_or(app->ajustes.binance_ambiente));
            linha += alvo_e_stop(aqui);
            linha += alvo_que_ficou(aqui);
            linha += stop_menor_que_a_parte(aqui);
            linha += ponta_que_fica_em_parte(aqui);
            log.push_back(std::move(linha));
            ler();
            if (const auto onde = std::exchange(reiniciar_depois_do_lote, std::nullopt)) {
                reiniciar();
                CorretoraFalsa& f = fake_de(*onde);
                std::string fez = "; reiniciou o app";
                const auto saidas = f.abertas_com_prefixo("qorp-al-");
                if (!saidas.empty()) {
                    const std::string id = saidas[sorteio_do_lote() % saidas.size()].first;
                    f.executar_ordem(id);
                    fez += ", e executou " + id;
                }
                log.back() += fez;
            }
            conferir_contas_sem_leitura();
            log.back() += fmt::format("  → {} | conta {} | {} | desde {} | lotes{}", r().ultimo_recado, r().relato_da_conta,
                                      situacao_das_contas(), r().negocios_desde_ms, lotes_do_passo);
            lotes_do_passo.clear();
            no_meio.reset();
            no_lote.reset();
            if (!falhas.empty()) return fmt::format("semente {} passo {}: {}\n{}", semente, i, falhas.front(), ultimos_passos());
        }
        return std::nullopt;
    }

    CorretoraFalsa conta_real{"chave-da-conta-real", "segredo-da-conta-real"};
    double preco = 60000.0;
    data::Candle anterior = k1000;
    data::Candle atual = k1005;
    std::int64_t desvio_ms = 0;
    std::optional<std::string> aviso_do_passo;
    std::vector<std::string> falhas;
    bool pausa_longa = false;
    std::vector<std::string> passos_dados;  // the walk's log, one line per step
    std::string lotes_do_passo;             // the batches served in the step, for its line

    // The last steps of the walk, for a failure found after it.
    std::string ultimos_passos() const {
        std::string t;
        const bool tudo = std::getenv("QOR_PASSEIO_LOG_INTEIRO") != nullptr;
        const std::size_t de = !tudo && passos_dados.size() > 40 ? passos_dados.size() - 40 : 0;
        // The first line is the seed's set-up: each other one is numbered by its step, as a failure names it.
        for (std::size_t k = de; k < passos_dados.size(); ++k) {
            t += k == 0 ? fmt::format("  início {}\n", passos_dados[k]) : fmt::format("  {:>5} {}\n", k - 1, passos_dados[k]);
        }
        return t;
    }
};


class PasseioDasPontasEmPartes : public PasseioDasPontas, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Passeio, PasseioDasPontasEmPartes, ::testing::Values(0, 1, 2));

TEST_P(PasseioDasPontasEmPartes, CadaPassoMantemAsInvariantes) {
    const std::vector<std::uint64_t> sementes = sementes_do_passeio(GetParam());
    if (sementes.empty()) GTEST_SKIP() << "as sementes pedidas são andadas na primeira parte";
    const int passos = int(teste::passos_pedidos().value_or(1000));
    const system_clock::time_point inicio = relogio;
    std::unique_ptr<data::CacheDeFiltrosFuturos> limites;
    for (std::uint64_t semente : sementes) {
        SCOPED_TRACE(fmt::format("semente {}", semente));
        // Each seed plays as it does alone: the walk's clock, price and candles back at their start,
        // the symbol's limits read anew, and the fakes' own clocks moved on past the time the seeds
        // before took (and any pause they left), so that theirs never run backwards.
        const auto andou = duration_cast<milliseconds>(relogio - inicio);
        relogio = inicio;
        preco = 60000.0;
        anterior = k1000;
        atual = k1005;
        pausa_longa = false;
        if (andou.count() > 0) {
            corretora.avancar_relogio(andou + seconds{31});
            conta_real.avancar_relogio(andou + seconds{31});
        }
        limites = std::make_unique<data::CacheDeFiltrosFuturos>();
        servicos.cache = limites.get();
        pedidos = {};
        app.reset();
        std::filesystem::remove_all(dados() / "contas");
        // Each seed starts on empty accounts of an exchange that behaves: nothing a walk left open
        // or scripted waits for the next.
        corretora.zerar_conta();
        conta_real.zerar_conta();
        corretora.preco_de_marca(preco);
        conta_real.preco_de_marca(preco);
        falhas.clear();
        entre_pedidos.clear();
        no_meio.reset();
        stop_na_leitura.clear();
        execucoes_lidas.clear();
        invasoes_julgadas.clear();
        leituras_em.clear();
        ditos_adiados.clear();
        ficaram_no_livro.clear();
        lido_ligado.clear();
        conferindo_ao_ler.clear();
        execucoes_no_log.clear();
        abrir();
        preparar();
        const auto erro = passear(semente, passos);
        ASSERT_FALSE(erro) << *erro;
        // Settling: the exchange calm again, the settings back where the instance's orders are, the
        // setup on, read a few times; then every invariant holds and the scoreboard has every trade.
        corretora.avancar_relogio(seconds{31});
        conta_real.avancar_relogio(seconds{31});
        if (r().ambiente) chaves_de(*r().ambiente);
        if (!r().ligado) {
            pontas::AcoesDaTela ligar;
            ligar.ligar = true;
            decisao_da_acao = app->ajustes.binance_ambiente;
            app->aplicar_acoes_das_pontas(true, ligar, preco, data::agora_brasilia(agora_do_app()));
            assentar();
        }
        assentando = true;
        for (int i = 0; i < 8; ++i) {
            relogio += seconds{1};
            ler(true);
        }
        conferir_contas_sem_leitura();
        assentando = false;
        ASSERT_TRUE(falhas.empty()) << "semente " << semente << " ao assentar: " << falhas.front() << "\n"
                                    << ultimos_passos() << "  fim: " << r().ultimo_recado << " | " << situacao_das_contas();
        // Switched off, it closes and cancels what is its own; once nothing of the setup's is left
        // in either account (no part, no order of ours resting or on its way) and the readings go
        // through, nothing of it is in play, and the app stops reading the account: an exit of an
        // ended trade is not kept for ever.
        {
            pontas::AcoesDaTela desligar;
            desligar.desligar = true;
            decisao_da_acao = app->ajustes.binance_ambiente;
            app->aplicar_acoes_das_pontas(true, desligar, preco, data::agora_brasilia(agora_do_app()));
            assentar();
            assentando = true;
            for (int i = 0; i < 8; ++i) {
                relogio += seconds{31};
                ler(true);
            }
            assentando = false;
            bool resta = false;
            for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
                CorretoraFalsa& f = fake_de(a);
                resta = resta || razao(f).S != 0 || !f.abertas_com_prefixo("qorp-").empty() ||
                        !f.ordens_a_caminho("qorp-").empty();
            }
            ASSERT_TRUE(falhas.empty()) << "semente " << semente << " ao desligar: " << falhas.front() << "\n"
                                        << ultimos_passos() << "  fim: " << r().ultimo_recado << " | "
                                        << situacao_das_contas();
            // An app whose last reading failed (a seed whose computer runs more than 1 s ahead of
            // the exchange never reads) cannot know that what it keeps in play is gone.
            if (!resta && !r().relato_da_conta.starts_with("Não consegui ler")) {
                EXPECT_FALSE(pontas::em_jogo(r()))
                    << "semente " << semente << ": desligado, sem nada do setup na Binance, o app segue lendo a conta por "
                    << pontas::o_que_esta_em_jogo(r()) << " | " << r().ultimo_recado << " | " << r().relato_da_conta
                    << " | " << situacao_das_contas();
            }
        }
        // What the walk went through, so that a walk that never traded is seen for what it is.
        std::size_t negocios = 0;
        std::size_t execucoes = 0;
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            negocios += razao(fake_de(a)).negocios.size();
            execucoes += fake_de(a).quantas_execucoes();
        }
        std::cout << fmt::format("passeio: semente {}, {} passos, {} execuções, {} operações do setup no razão, {} no placar\n",
                                 semente, passos, execucoes, negocios, r().operacoes.size());
    }
}

// ---- What the tab says is so: texts of the real instance against the loopback exchange ----

// Switched off while the exchange does not answer the symbol's limits: nothing leaves, and the tab
// says so instead of "Desligando: cancelando…" for as long as it stays; the tips go at the first
// reading that works, as it says.
struct DesligarQueNaoChega {
    const char* nome;
    bool sem_limites;  // the symbol's limits cannot be read; otherwise the computer's clock is 1,5 s
                       // ahead of the exchange's, and every signed request is refused (-1021)
    const char* dito;
};
class DesligarSemResposta : public PontasReais, public ::testing::WithParamInterface<DesligarQueNaoChega> {};

TEST_P(DesligarSemResposta, DizQueNadaSaiuEOQueFicaPendente) {
    const DesligarQueNaoChega& c = GetParam();
    armado();
    data::CacheDeFiltrosFuturos sem_limites;
    if (c.sem_limites) {
        servicos.cache = &sem_limites;
        corretora.info_futuros(R"({"symbols":[]})");
    } else {
        corretora.defasar_relogio(milliseconds{-1500});
    }
    pontas::AcoesDaTela desligar;
    desligar.desligar = true;
    app->aplicar_acoes_das_pontas(true, desligar, 60005.0, data::agora_brasilia(agora_do_app()));
    ate_assentar();
    EXPECT_TRUE(aberta("qorp-pc-"));
    EXPECT_EQ(real().ultimo_recado.find("Desligando"), std::string::npos) << real().ultimo_recado;
    EXPECT_NE(real().ultimo_recado.find(c.dito), std::string::npos) << real().ultimo_recado;
    EXPECT_NE(real().ultimo_recado.find("o app segue tentando"), std::string::npos) << real().ultimo_recado;
    // The exchange answers again: the next reading cancels the tips.
    corretora.info_futuros(kInfoFuturos);
    servicos.cache = &cache;
    corretora.defasar_relogio(milliseconds{0});
    candles(k1000, k1005);
    ate_assentar();
    EXPECT_FALSE(aberta("qorp-pc-"));
    EXPECT_FALSE(aberta("qorp-pv-"));
}

INSTANTIATE_TEST_SUITE_P(Falhas, DesligarSemResposta,
                         ::testing::Values(DesligarQueNaoChega{"sem_limites", true,
                                                               "nada foi enviado à Binance: sem os limites do BTCUSDT"},
                                           DesligarQueNaoChega{"relogio_adiantado", false,
                                                               "a Binance não fez o que foi pedido"}),
                         [](const auto& i) { return std::string(i.param.nome); });

// Restarted with nothing of the setup stored anywhere and the settings on the other account: a
// switch-off never says that the setup has orders resting in the account it last acted in.
TEST_F(PontasReais, ReiniciadoSemNadaGuardadoNaoDizQueHaOrdensNoLivro) {
    real().ambiente = Ambiente::Demo;
    pontas::gravar(real());
    pedidos = {};
    app.reset();
    ambiente_dos_ajustes = Ambiente::Real;
    chave_dos_ajustes = "chave-da-conta-real";
    segredo_dos_ajustes = "segredo-da-conta-real";
    abrir();
    ate_assentar();
    ASSERT_EQ(real().ambiente, Ambiente::Demo);
    pontas::AcoesDaTela desligar;
    desligar.desligar = true;
    app->aplicar_acoes_das_pontas(true, desligar, 60005.0, data::agora_brasilia(agora_do_app()));
    ate_assentar();
    EXPECT_EQ(real().ultimo_recado.find("ordens no livro"), std::string::npos) << real().ultimo_recado;
    EXPECT_EQ(real().ultimo_recado.find("Ponha nos Ajustes"), std::string::npos) << real().ultimo_recado;
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
    EXPECT_FALSE(aviso_de_outro_ambiente(real(), Ambiente::Real, false));
}

}  // namespace
}  // namespace qor::app
