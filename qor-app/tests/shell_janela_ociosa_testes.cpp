// An idle window sleeps: the whole application drawn by a frame loop that waits as the real one does (events
// and wake-ups queued, deadlines on a simulated clock, one vertical sync per frame), on every tab of every
// market with nothing arriving, counting the frames of a few simulated seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include <imgui.h>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "ui/localizador.hpp"
#include "ui/repintura.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using Relogio = ui::PedidosDeRepintura::Relogio;

// The frame loop of the window with GLFW's queue replaced by a count of the empty events posted, and time
// that moves only when the loop waits or a frame waits for the vertical sync.
class LacoSimulado {
public:
    LacoSimulado()
        : repintura(std::make_shared<ui::PedidosDeRepintura>([this] { ++eventos_; }, [this] { return agora_; })) {}

    // Frames drawn in `duracao` of simulated time, stopping early past `limite` frames.
    int rodar(Relogio::duration duracao, const std::function<void(float)>& quadro, int limite = 400) {
        const Relogio::time_point fim = agora_ + duracao;
        Relogio::time_point anterior = agora_;
        int quadros = 0;
        while (quadros < limite) {
            const bool extra = extras_ > 0;
            if (extra) --extras_;
            const ui::EsperaDoLaco e = ui::espera_do_laco(repintura->proximo(), agora_, extra);
            // Only a wait that ends before its deadline may have ended on input; a deadline that fell due brought
            // none, and the loop draws no extra frame for it.
            bool talvez_entrada = e.modo != ui::EsperaDoLaco::Modo::Nenhuma;
            if (e.modo == ui::EsperaDoLaco::Modo::AtePrazo && eventos_ == 0) {
                agora_ = std::max(agora_, e.ate);
                talvez_entrada = false;
            } else if (e.modo == ui::EsperaDoLaco::Modo::SemPrazo && eventos_ == 0) {
                agora_ = fim;  // asleep until input that never comes
            }
            eventos_ = 0;  // polled, or the wait ended on them
            if (!extra) {
                if (talvez_entrada) extras_ = 1;
                assentamento_.acordou(talvez_entrada);
            }
            if (agora_ >= fim) break;
            repintura->atendidos_ate(agora_);
            quadro(std::max(1e-4f, duration<float>(agora_ - anterior).count()));
            ultima_marca = ui::marca_do_desenho(ImGui::GetDrawData());
            if (assentamento_.outro_quadro(ultima_marca)) extras_ = std::max(extras_, 1);
            ++quadros;
            anterior = agora_;
            agora_ += microseconds{16'667};  // the swap waits for the vertical sync
        }
        return quadros;
    }
    Relogio::duration decorrido() const { return agora_ - inicio_; }
    // An input event in GLFW's queue: the next wait ends on it.
    void evento() { ++eventos_; }

    std::shared_ptr<ui::PedidosDeRepintura> repintura;
    std::uint64_t ultima_marca = 0;  // the picture of the last frame drawn

private:
    ui::Assentamento assentamento_;
    Relogio::time_point inicio_ = Relogio::time_point{} + hours{1};
    Relogio::time_point agora_ = inicio_;
    int eventos_ = 0;
    int extras_ = 2;
};

class JanelaDoLaco : public JanelaDoQuadro {
public:
    JanelaDoLaco(teste::ImguiSemJanela& gui, ui::PedidosDeRepintura& r) : gui_(gui), r_(r) {}
    void mudar_titulo(std::string_view) override {}
    void mudar_escala(float) override {}
    ui::EstadoDaUi& estado_da_ui() override { return gui_.estado(); }
    ui::PedidosDeRepintura* repintura() override { return &r_; }

private:
    teste::ImguiSemJanela& gui_;
    ui::PedidosDeRepintura& r_;
};

class JanelaOciosa : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        instalar_localizador(&onde);
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.repintura = laco.repintura;
        // A Monday before the day's list window; the application's clock follows the simulated one.
        a.relogio = [this] { return sys_days{2024y / March / 18} + hours{11} + duration_cast<system_clock::duration>(laco.decorrido()); };
        a.renko.acervo = "http://127.0.0.1:9";
        a.renko.lancar = [](const std::string&, std::function<void()>) { return true; };
        a.ia.lancar = [](const std::string&, std::function<void()>) { return true; };
        a.ia.esperar = [](seconds) {};
        app = Aplicativo::novo(std::move(a));
        ResumoDaFonte s;
        s.ativos = {"PETR4", "VALE3"};
        s.rotulo = "Pregão de 15/03/2024";
        s.data = 2024y / March / 15;
        ASSERT_TRUE(retornos.enviar(PregaoCarregado{s}).has_value());
        ASSERT_TRUE(retornos.enviar(RankingPronto{{LinhaRanking{}}}).has_value());
    }
    // Frames of `segundos` simulated seconds of the window left alone on what it shows now.
    int quadros_parado(int segundos) {
        return laco.rodar(seconds{segundos}, [&](float dt) {
            ImGui::SetCurrentContext(gui.contexto());
            ImGui::GetIO().DeltaTime = dt;
            gui.quadro_livre([&] { app->atualizar(janela); });
            // Nothing is running: no request waits for an answer that would keep the busy spinner turning.
            app->status.reset();
        });
    }

    // Input that reaches the window: it wakes the loop as GLFW's events do.
    void entrada(const std::function<void()>& o_que) {
        o_que();
        laco.evento();
        (void)quadros_parado(1);
    }

    LacoSimulado laco;
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    JanelaDoLaco janela{gui, *laco.repintura};
    void TearDown() override {
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }

    LocalizadorDeItens onde;
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

// The B3 ranking on a weekday before the list window asks for a repaint in 30 s on every frame: it wakes
// the window twice a minute, not once per vertical sync.
TEST_F(JanelaOciosa, RankingDaB3DormeEntreOsPrazos) {
    (void)quadros_parado(1);  // the session arrives and is drawn
    const int quadros = quadros_parado(60);
    EXPECT_LE(quadros, 6) << "quadros em 60 s parados";
}

// Every tab of every market, left alone for 10 simulated seconds: at most the frames of the quickest timer a
// tab keeps (the live renko's 0.5 s, two frames each), never one per vertical sync (600).
TEST_F(JanelaOciosa, CadaAbaDeCadaMercadoDormeQuandoNadaAcontece) {
    (void)quadros_parado(1);
    for (const Mercado m : {Mercado::B3, Mercado::Binance, Mercado::Deribit}) {
        if (app->mercado != m) app->aplicar_mercado(m);
        for (const EntradaDoMenu& e : entradas_do_menu(m)) {
            app->aba = e.aba;
            (void)quadros_parado(1);  // the tab's first frames and the requests it posts
            const int quadros = quadros_parado(10);
            std::cout << nome_do_mercado(m) << " › " << e.rotulo << ": " << quadros << " quadros em 10 s\n";
            EXPECT_LE(quadros, 45) << nome_do_mercado(m) << " › " << e.rotulo;
            while (pedidos.tentar_receber()) {
            }
        }
    }
}

// A click on a menu tab with the pointer kept still: the window falls asleep on the settled picture of the new
// tab (the tab highlighted, its tables measured, the notice panel at its height), the very frame one more
// frame would draw.
TEST_F(JanelaOciosa, CliqueNumaAbaDormeNoQuadroAssentado) {
    (void)quadros_parado(1);
    for (const char* aba : {"aba Candidatos", "aba Detalhe", "aba Ajustes", "aba Ranking"}) {
        ASSERT_TRUE(onde.itens.contains(aba)) << aba;
        const ImVec2 c = onde.itens[aba].GetCenter();
        entrada([&] { gui.mover(c); });
        entrada([&] { gui.apertar(); });
        entrada([&] { gui.soltar(); });
        const std::uint64_t dormiu = laco.ultima_marca;
        ImGui::SetCurrentContext(gui.contexto());
        gui.quadro_livre([&] { app->atualizar(janela); });
        EXPECT_EQ(ui::marca_do_desenho(ImGui::GetDrawData()), dormiu) << aba;
    }
}

}  // namespace
}  // namespace qor::app
