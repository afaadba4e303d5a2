// The tips setup in the application: both state files loaded at start, the candle flows the
// 1-second pulse follows, the simulation step on the candle replies, the tab's actions and saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "pontas/arquivo.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

class JanelaDasPontas : public JanelaDoQuadro {
public:
    explicit JanelaDasPontas(teste::ImguiSemJanela& gui) : gui_(gui) {}
    void mudar_titulo(std::string_view) override {}
    void mudar_escala(float) override {}
    ui::EstadoDaUi& estado_da_ui() override { return gui_.estado(); }
    ui::PedidosDeRepintura* repintura() override { return nullptr; }

private:
    teste::ImguiSemJanela& gui_;
};

class PontasNoAplicativo : public teste::AmbienteQor {
protected:
    void iniciar() {
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        app = Aplicativo::novo(std::move(a));
    }
    std::filesystem::path arquivo(bool real) const {
        return dados() / "contas" / "sem-conta" / (real ? "pontas-btc-real.json" : "pontas-btc.json");
    }
    void quadro() { gui.quadro_livre([&] { app->atualizar(janela); }); }
    std::optional<EstadoFluxo::Dados> assinatura() {
        std::lock_guard l(app->fluxo->trava);
        return app->fluxo->assinatura;
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    JanelaDasPontas janela{gui};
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
    };
    const Caso casos[] = {
        {false, 5, false, 5, {}},        {true, 5, false, 1, {5}},      {false, 5, true, 30, {30}},
        {true, 1, true, 30, {1, 30}},    {true, 5, true, 5, {5}},
    };
    for (const Caso& c : casos) {
        pontas::Carteira s, r;
        s.ligado = c.sim_ligado;
        s.setup.minutos = c.sim_min;
        r.ligado = c.real_ligado;
        r.setup.minutos = c.real_min;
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
    ASSERT_TRUE(app->aviso);
    EXPECT_NE(app->aviso->find("pontas-btc-real.json"), std::string::npos);
    EXPECT_EQ(conteudo(arquivo(true).string() + ".ilegivel"), "{\"ligado\": 1}");
    EXPECT_TRUE(app->estado_pontas.real.modo_real);

    // A folder in the file's place: the save fails and names the instance.
    std::filesystem::create_directories(arquivo(false) / "x");
    app->gravar_pontas_com_aviso(false);
    ASSERT_TRUE(app->aviso);
    EXPECT_TRUE(app->aviso->starts_with("Não consegui gravar o setup das pontas (simulador): ")) << *app->aviso;
}

}  // namespace
}  // namespace qor::app
