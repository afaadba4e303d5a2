// The crypto markets in the application frame, driven headless with the worker replaced by the test's own
// queues: the chain kept fresh, the live snapshot on the option tabs, their replies and the six crypto tabs.
#include <gtest/gtest.h>

#include "ambiente_qor.hpp"
#include "worker_falso.hpp"
#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

class CriptoNoAplicativo : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [] { return sys_days{2024y / March / 18} + hours{12}; };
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
    void responder(Retorno r) { ASSERT_TRUE(retornos.enviar(std::move(r)).has_value()); }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui, true};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

RetratoDeOpcoes retrato_de(double indice) {
    RetratoDeOpcoes r;
    r.indice = indice;
    r.vivo = true;
    data::SerieCripto s;
    s.simbolo = "BTC-301227-100000-C";
    s.strike = 100000;
    s.vencimento = 2030y / 12 / 27;
    r.series.push_back(s);
    return r;
}

TEST_F(CriptoNoAplicativo, RetratoNaAbaDeOpcoesACadaNoveDecimosEEsquecidoNaTroca) {
    app->aplicar_mercado(Mercado::Binance);
    ASSERT_EQ(postados().size(), 1u);  // the chain
    app->aba = Aba::Opcoes;
    quadro();
    auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    const auto* r = std::get_if<LerRetratoDeOpcoes>(&v[0]);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->deribit);
    // The next one waits 0.9 s (the rule is checked apart, with a fixed clock).
    app->cripto.ultimo_retrato = steady_clock::now();
    quadro();
    EXPECT_TRUE(postados().empty());

    responder(retrato_de(104000));
    quadro();
    ASSERT_TRUE(app->cripto.retrato);
    EXPECT_EQ(app->cripto.retrato->indice, 104000);

    // Another market: the rows of the old one are gone, its first snapshot asked at once.
    app->aplicar_mercado(Mercado::Deribit);
    EXPECT_FALSE(app->cripto.retrato);
    EXPECT_EQ(app->aba, Aba::Opcoes);
    quadro();
    v = postados();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(std::get<CarregarCripto>(v[0]).deribit);
    EXPECT_TRUE(std::get<LerRetratoDeOpcoes>(v[1]).deribit);

    // A snapshot that arrives after the user went back to B3 is dropped.
    app->aplicar_mercado(Mercado::B3);
    responder(retrato_de(1));
    quadro();
    EXPECT_FALSE(app->cripto.retrato);
}

TEST_F(CriptoNoAplicativo, CadeiaRenovadaAposUmMinutoSoSemPedidoCorrendo) {
    app->aplicar_mercado(Mercado::Binance);
    postados();
    app->ultima_cadeia = steady_clock::now() - seconds{61};
    quadro();  // the status line still reads the chain's text: a request runs
    EXPECT_TRUE(postados().empty());
    app->status.reset();
    quadro();
    const auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FALSE(std::get<CarregarCripto>(v[0]).deribit);
    quadro();
    EXPECT_TRUE(postados().empty());

    EXPECT_TRUE(cadeia_vencida(std::nullopt, steady_clock::now()));
    const auto t = steady_clock::now();
    EXPECT_FALSE(cadeia_vencida(t, t + seconds{59} + milliseconds{999}));
    EXPECT_TRUE(cadeia_vencida(t, t + seconds{60}));
    EXPECT_FALSE(cadeia_vencida(t, t - seconds{1}));
    EXPECT_FALSE(retrato_vencido(t, t + milliseconds{899}));
    EXPECT_TRUE(retrato_vencido(t, t + milliseconds{900}));
}

TEST_F(CriptoNoAplicativo, CadaAbaCriptoDesenhaSemPedirNadaForaDoRetrato) {
    app->aplicar_mercado(Mercado::Binance);
    responder(Liquidacoes{{{2025y / 6 / 27, 107000.0}}});
    quadro();
    ASSERT_TRUE(app->cripto.liquidacoes);
    EXPECT_EQ(app->cripto.liquidacoes->at(2025y / 6 / 27), 107000.0);
    responder(retrato_de(104000));
    for (const Aba a : {Aba::Opcoes, Aba::Simulador, Aba::Posicoes, Aba::Futuros, Aba::Pontas, Aba::Renko}) {
        app->aba = a;
        quadro();
        quadro();
    }
    for (const auto& p : postados()) {
        const auto t = tipo_do_pedido(p);
        EXPECT_TRUE(t == 3 || t == 11) << t;
    }
}

}  // namespace
}  // namespace qor::app
