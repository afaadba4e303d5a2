// The option feeds through the whole road: the window's market switch, the real worker threads and the
// loopback exchanges. Leaving Binance for Deribit lets the Binance stream go; closing the window stops the
// Deribit poller and every feed thread (the test joins them all, so one left running hangs it until ctest's
// time limit fails it).
#include <gtest/gtest.h>

#include "janela_sem_tela.hpp"
#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/programa.hpp"
#include "binance_falsa.hpp"
#include "deribit_falsa.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/texto_do_quadro.hpp"
#include "servidor_falso.hpp"
#include "telas/tela_opcoes.hpp"
#include "threads_do_teste.hpp"
#include "websocket_falso.hpp"
#include "worker/worker.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

class FluxosNaTrocaDeMercado : public teste::AmbienteQor {};

// The application on the real worker threads, with the given services, in a headless window.
struct AppNaRede {
    explicit AppNaRede(ServicosWorker servicos) {
        AmbienteDoAplicativo a;
        a.iniciar_worker = [servicos](std::shared_ptr<const ContextoJanela> j) { return iniciar_worker(std::move(j), servicos); };
        a.iniciar_pulsos = [](const Canal<Pedido>::Remetente&, std::shared_ptr<AssinaturaCandles>, std::shared_ptr<EstadoFluxo>) {};
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        app = Aplicativo::novo(std::move(a));
    }
    // Frames until the snapshot shown satisfies `pronto` (the options tab asks one every 0.9 s).
    template <class F>
    bool ate_o_retrato(F pronto) {
        return teste::ate([&] {
            app->cripto.ultimo_retrato.reset();
            gui.quadro_livre([&] { app->atualizar(janela); });
            return app->cripto.retrato && pronto(*app->cripto.retrato);
        });
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    std::unique_ptr<Aplicativo> app;
};

TEST_F(FluxosNaTrocaDeMercado, BinanceParaDeribitSoltaOFluxoEFecharOAppParaTodos) {
    // The exchanges outlive the threads, which outlive the window.
    teste::WebSocketFalso ws;
    ws.ao_conectar({R"([{"s":"BTC-301227-100000-C","mp":"5000","i":"100000"}])"});
    teste::BinanceFalsa binance;
    teste::DeribitFalsa deribit;
    deribit.indice(100000.0);
    deribit.livro({{"BTC-27DEC30-100000-C"}, {"BTC-27DEC30-100000-P"}});
    teste::PortaFechada b3;  // the start's B3 session must not leave the machine
    teste::ThreadsDoTeste threads;

    ServicosWorker servicos = servicos_do_worker(b3.endereco());
    servicos.cripto = binance.servicos(ws.endereco());
    servicos.cripto.deribit = deribit.servicos().deribit;
    servicos.lancar = threads.lancar();
    AppNaRede rede(servicos);
    auto& app = rede.app;
    const auto ate_o_retrato = [&](auto pronto) { return rede.ate_o_retrato(pronto); };

    app->aplicar_mercado(Mercado::Binance);
    app->aba = Aba::Opcoes;
    ASSERT_TRUE(ate_o_retrato([](const RetratoDeOpcoes& r) { return r.vivo && r.series.size() == 1; }));
    ASSERT_EQ(ws.abertas(), 1u);

    app->aplicar_mercado(Mercado::Deribit);
    EXPECT_EQ(app->aba, Aba::Opcoes);
    ASSERT_TRUE(ate_o_retrato([](const RetratoDeOpcoes& r) { return r.series.size() == 2; }));
    EXPECT_TRUE(ws.esperar_abertas(0)) << "the Binance stream still runs on Deribit";
    EXPECT_EQ(ws.conexoes(), 1u);

    // Closing the window closes the queues: the light thread stops the Deribit poller on its way out and
    // every thread ends, or the joins of `threads` at the end of this test never return.
    app.reset();
}

// An Ether option that comes on Bitcoin's marks stream, ahead of the Bitcoin one and carrying
// Ether's index, is no row of the Opções tab nor its index, before and after the stream reconnects.
TEST_F(FluxosNaTrocaDeMercado, OpcaoDeOutroAtivoNoFluxoNaoApareceNaAbaOpcoes) {
    teste::WebSocketFalso ws;
    ws.ao_conectar({R"([{"s":"ETH-301227-3500-C","mp":"3500","i":"3100"},)"
                    R"({"s":"BTC-301227-100000-C","mp":"5000","i":"100000"}])"});
    teste::BinanceFalsa binance;
    teste::PortaFechada b3;
    teste::ThreadsDoTeste threads;

    ServicosWorker servicos = servicos_do_worker(b3.endereco());
    servicos.cripto = binance.servicos(ws.endereco());
    servicos.lancar = threads.lancar();
    AppNaRede rede(servicos);
    auto& app = rede.app;

    app->aplicar_mercado(Mercado::Binance);
    app->aba = Aba::Opcoes;
    for (int conexao = 1; conexao <= 2; ++conexao) {
        SCOPED_TRACE(conexao);
        ASSERT_TRUE(rede.ate_o_retrato([&](const RetratoDeOpcoes& r) {
            return r.vivo && !r.series.empty() && ws.conexoes() >= std::size_t(conexao);
        }));
        const RetratoDeOpcoes& r = *app->cripto.retrato;
        ASSERT_EQ(r.series.size(), 1u);
        EXPECT_EQ(r.series[0].simbolo, "BTC-301227-100000-C");
        EXPECT_EQ(r.indice, 100000.0);
        // The tab as the window draws it from the snapshot it holds.
        const std::string mostrado = teste::texto_do_quadro(rede.gui, [&] {
            telas::tela_opcoes(&r, std::nullopt, core::DataHora{std::chrono::local_days{2026y / 12 / 15} + 12h}, {});
        });
        EXPECT_NE(mostrado.find("100.000"), std::string::npos) << mostrado;
        EXPECT_EQ(mostrado.find("3.500"), std::string::npos) << mostrado;
        EXPECT_EQ(mostrado.find("3.100"), std::string::npos) << mostrado;
        ws.encerrar();
    }
    app.reset();
}

}  // namespace
}  // namespace qor::app
