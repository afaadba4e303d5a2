// The gamma-map setup in the application: the Bitcoin maps it is fed on the Binance market, its state file
// loaded at start and saved after each change, and what a restart finds.
#include <gtest/gtest.h>

#include <limits>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "futuros/arquivo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

constexpr auto kAgora = sys_days{2026y / December / 14} + hours{13};

class FuturosNoAplicativo : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        abrir();
    }
    void abrir() {
        app.reset();
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [this] { return agora; };
        app = Aplicativo::novo(std::move(a));
    }
    std::filesystem::path arquivo() const { return dados() / "contas" / "sem-conta" / "futuros-qor.json"; }
    void quadro() {
        gui.quadro_livre([&] { app->atualizar(janela); });
    }
    // The Bitcoin map of the chain, as the worker answers it.
    void mapa_do_btc(double spot, std::optional<double> put, std::optional<double> call, double total) {
        CalculoDoAtivo c;
        c.ativo = "BTC";
        c.spot = spot;
        c.mapa.parede_put = put;
        c.mapa.parede_call = call;
        c.mapa.virada = 102000.0;
        c.mapa.qor_total = total;
        ASSERT_TRUE(retornos.enviar(AtivoCalculado{std::move(c)}).has_value());
        quadro();
    }

    system_clock::time_point agora = kAgora;
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

TEST_F(FuturosNoAplicativo, MapaDoBtcNaBinanceAbreGravaEVoltaNoReinicio) {
    app->aplicar_mercado(Mercado::Binance);
    mapa_do_btc(100000, 99800, 104000, 5e6);
    EXPECT_EQ(app->setup_futuros.ultimo_recado, "Setup desligado.");
    ASSERT_TRUE(app->setup_futuros.ultimo_mapa);
    EXPECT_EQ(app->setup_futuros.ultimo_mapa->quando, futuros::DataHora{kAgora.time_since_epoch()});
    EXPECT_FALSE(std::filesystem::exists(arquivo()));  // nothing changed worth a save

    app->setup_futuros.ligado = true;
    agora += minutes{1};
    mapa_do_btc(100000, 99800, 104000, 5e6);
    ASSERT_EQ(app->setup_futuros.operacoes.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(arquivo()));

    // The maps stop coming with a put wall, and the spot falls through the stop: the trade is closed anyway.
    agora += minutes{1};
    mapa_do_btc(99300, std::nullopt, 104000, 5e6);
    EXPECT_EQ(app->setup_futuros.ultimo_recado, "Sem parede de call e de put no cálculo: o setup não tem mapa.");
    EXPECT_FALSE(app->setup_futuros.operacoes[0].fim);
    mapa_do_btc(98000, std::nullopt, 104000, 5e6);
    EXPECT_EQ(app->setup_futuros.operacoes[0].motivo, futuros::Motivo::Stop);

    // A map whose spot is not a number is kept in memory; the next save still writes a readable file.
    mapa_do_btc(std::numeric_limits<double>::quiet_NaN(), 99800, 104000, 5e6);
    app->gravar_futuros_com_aviso();
    EXPECT_FALSE(app->aviso);

    const futuros::Carteira antes = app->setup_futuros;
    abrir();
    EXPECT_EQ(app->setup_futuros.operacoes, antes.operacoes);
    EXPECT_TRUE(app->setup_futuros.ligado);
    EXPECT_FALSE(app->setup_futuros.ultimo_mapa);
    EXPECT_FALSE(app->aviso);
}

TEST_F(FuturosNoAplicativo, ForaDaBinanceOSetupNaoEAlimentado) {
    app->setup_futuros.ligado = true;
    app->aplicar_mercado(Mercado::Deribit);
    mapa_do_btc(100000, 99800, 104000, 5e6);
    EXPECT_FALSE(app->setup_futuros.ultimo_mapa);
    EXPECT_TRUE(app->setup_futuros.operacoes.empty());
    EXPECT_FALSE(std::filesystem::exists(arquivo()));
}

TEST_F(FuturosNoAplicativo, ArquivoIlegivelFicaAParteComAvisoNaAbertura) {
    escrever(arquivo(), "{\"ligado\": tru");
    abrir();
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 1u);
    EXPECT_NE(app->avisos_dos_arquivos[0].find("futuros-qor.json"), std::string::npos);
    EXPECT_EQ(conteudo(arquivo().string() + ".ilegivel"), "{\"ligado\": tru");
    EXPECT_EQ(app->setup_futuros, futuros::Carteira{});
}

TEST_F(FuturosNoAplicativo, AbaFuturosDesenhaComOSetupEFalhaDeGravacaoViraAviso) {
    app->aplicar_mercado(Mercado::Binance);
    app->aba = Aba::Futuros;
    quadro();
    quadro();
    // A folder where the file should be: the save fails and says so, the state in memory stays.
    std::filesystem::create_directories(arquivo());
    app->setup_futuros.ligado = true;
    mapa_do_btc(100000, 99800, 104000, 5e6);
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 1u);
    EXPECT_TRUE(app->avisos_dos_arquivos[0].starts_with("Não consegui gravar o setup de futuros: "));
    EXPECT_EQ(app->setup_futuros.operacoes.size(), 1u);
}

}  // namespace
}  // namespace qor::app
