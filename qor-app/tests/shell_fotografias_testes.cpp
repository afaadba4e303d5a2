// The whole program in a real window under Xvfb, its worker replaced by the test's queues, driven through the
// window toolkit's own input entry points (pointer, button, characters, keys) and photographed: the settings
// while a long key is typed, Binance › Opções with its live feed down, and the tips tab under a notice. The
// PNGs go to fotografias/programa/ beside the test binary (and to QOR_CAPTURAS when set), to be looked at.
#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glfw.h>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "binance/tempo.hpp"
#include "pontas/conta_real.hpp"
#include "pontas/modo_real.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "ui/localizador.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// The program's frame on the test's real window.
class JanelaReal : public JanelaDoQuadro {
public:
    explicit JanelaReal(ui::JanelaPrincipal& j) : j_(j) {}
    void mudar_titulo(std::string_view t) override { j_.mudar_titulo(t); }
    void mudar_escala(float e) override { j_.mudar_escala(e); }
    ui::EstadoDaUi& estado_da_ui() override { return j_.estado(); }
    ui::PedidosDeRepintura* repintura() override { return nullptr; }

private:
    ui::JanelaPrincipal& j_;
};

class ProgramaNaJanela : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
        instalar_localizador(&onde);
        auto s = teste::SessaoDeFotografias::abrir(1280, 800, Ajustes::padrao().escala);
        ASSERT_TRUE(s) << s.error();
        sessao = std::move(*s);
        janela = std::make_unique<JanelaReal>(sessao->janela());
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = cofre;
        a.relogio = [] { return sys_days{2026y / December / 14} + hours{13}; };
        a.renko.acervo = "http://127.0.0.1:9";
        a.renko.lancar = [](const std::string&, std::function<void()>) { return true; };
        app = Aplicativo::novo(std::move(a));
    }
    void TearDown() override {
        app.reset();
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }

    GLFWwindow* glfw() { return sessao->janela().glfw(); }
    void quadro() {
        // The toolkit reads the pointer only into the focused window, and other tests' windows on the
        // same display take the focus when they open.
        glfwFocusWindow(glfw());
        sessao->janela().passo([&] { app->atualizar(*janela); }, false);
    }
    void clicar(const std::string& nome) {
        // On a loaded machine the window may need a few frames (fonts, a resize) before the item is laid out.
        auto it = onde.itens.end();
        for (int i = 0; i < 30 && it == onde.itens.end(); ++i) {
            quadro();
            it = onde.itens.find(nome);
        }
        ASSERT_NE(it, onde.itens.end()) << nome;
        const ImVec2 c = it->second.GetCenter();
        // The press and the release count only in frames where the toolkit saw the pointer on the
        // item; a frame that lost the focus to another window is tried again.
        const auto no_item = [&] {
            const ImVec2 m = ImGui::GetIO().MousePos;
            return std::abs(m.x - c.x) < 1.0f && std::abs(m.y - c.y) < 1.0f;
        };
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            glfwSetCursorPos(glfw(), c.x, c.y);
            ImGui_ImplGlfw_CursorEnterCallback(glfw(), GLFW_TRUE);
            quadro();
            if (!no_item()) continue;
            ImGui_ImplGlfw_MouseButtonCallback(glfw(), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
            quadro();
            const bool apertou = no_item();
            ImGui_ImplGlfw_MouseButtonCallback(glfw(), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
            quadro();
            if (apertou && no_item()) break;
        }
        // A number field's text takes the keyboard over the next frames.
        for (int i = 0; i < 3; ++i) quadro();
    }
    void digitar(std::string_view texto) {
        for (const char c : texto) {
            ImGui_ImplGlfw_CharCallback(glfw(), static_cast<unsigned char>(c));
            quadro();
        }
    }
    void fotografar(const std::string& nome) {
        const std::string arquivo = fmt::format("{}-{}x{}.png", nome, largura, altura);
        auto foto = sessao->fotografar([&] { app->atualizar(*janela); }, std::filesystem::path("fotografias/programa") / arquivo,
                                       app->ajustes.tema_escuro, 2, true);
        ASSERT_TRUE(foto) << foto.error();
        if (const char* pasta = std::getenv("QOR_CAPTURAS")) {
            std::error_code e;
            std::filesystem::create_directories(pasta, e);
            std::filesystem::copy_file(std::filesystem::path("fotografias/programa") / arquivo,
                                       std::filesystem::path(pasta) / arquivo,
                                       std::filesystem::copy_options::overwrite_existing, e);
        }
    }
    void tamanho(int l, int a) {
        largura = l;
        altura = a;
        ASSERT_TRUE(sessao->redimensionar(l, a));
        for (int i = 0; i < 3; ++i) quadro();
    }

    LocalizadorDeItens onde;
    std::unique_ptr<teste::SessaoDeFotografias> sessao;
    std::unique_ptr<JanelaReal> janela;
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::shared_ptr<teste::CofreDeTeste> cofre = std::make_shared<teste::CofreDeTeste>();
    std::unique_ptr<Aplicativo> app;
    int largura = 1280;
    int altura = 800;
};

// A key of 40 characters typed into the AI's key field of Ajustes › Ordens: the field keeps the keyboard,
// nothing reloads, and the whole key is stored.
TEST_F(ProgramaNaJanela, AjustesDigitandoUmaChaveDe40Caracteres) {
    const std::string chave = "sk-iafalsa-0123456789abcdefghijklmnopqrs";
    for (const auto& [l, a] : {std::pair{1280, 800}, std::pair{1024, 700}}) {
        tamanho(l, a);
        app->ajustes.ia_chave.clear();
        clicar("aba Ajustes");
        clicar("aba Ordens");
        clicar("ia_chave");
        digitar(chave);
        EXPECT_EQ(app->ajustes.ia_chave, chave);
        EXPECT_NE(ImGui::GetActiveID(), 0u) << "the key field lost the keyboard";
        fotografar("ajustes-digitando-chave-de-40");
        // A typed value outside a field's range, refused beside the field (in view at 1280 × 800).
        if (l < 1280) continue;
        clicar("contratos Binance");
        digitar("1.234,5");
        ImGui_ImplGlfw_KeyCallback(glfw(), GLFW_KEY_ENTER, 0, GLFW_PRESS, 0);
        quadro();
        ImGui_ImplGlfw_KeyCallback(glfw(), GLFW_KEY_ENTER, 0, GLFW_RELEASE, 0);
        quadro();
        EXPECT_EQ(app->ajustes.contratos_por_perna, 0.01);
        fotografar("ajustes-contratos-fora-da-faixa");
        EXPECT_EQ(cofre->outros["ia_chave"], chave);
    }
}

// Binance › Opções with the live feed down: the chain read over REST still holds a dead expiry.
TEST_F(ProgramaNaJanela, OpcoesDaBinanceComOFluxoForaDoAr) {
    for (const auto& [l, a] : {std::pair{1280, 800}, std::pair{1024, 700}}) {
        tamanho(l, a);
        clicar("mercado Binance");
        RetratoDeOpcoes cadeia = teste::amostra_do_retrato_btc();
        auto morta = cadeia.series.front();
        morta.vencimento = 2026y / 12 / 11;
        morta.simbolo = "BTC-261211-100000-C";
        cadeia.series.insert(cadeia.series.begin(), morta);
        ResumoDaFonte resumo;
        resumo.ativos = {"BTC"};
        resumo.rotulo = "14/12/2026 13:00";
        ASSERT_TRUE(retornos.enviar(CriptoCarregada{resumo, cadeia.series, 98765.43}).has_value());
        ASSERT_TRUE(retornos
                        .enviar(RetratoDeOpcoes{{},
                                                "falha ao conectar: o servidor recusou a conexão; nova tentativa "
                                                "em 5 s",
                                                98765.43, false})
                        .has_value());
        clicar("aba Opções");
        quadro();
        EXPECT_FALSE(onde.itens.contains("vencimento 11/12"));
        fotografar("binance-opcoes-fluxo-fora-do-ar");
        clicar("mercado B3");
    }
}

// The tips tab with a notice up: its last line stays above the notice.
TEST_F(ProgramaNaJanela, PontasComUmAvisoEmbaixo) {
    for (const auto& [l, a] : {std::pair{1280, 800}, std::pair{1024, 700}}) {
        tamanho(l, a);
        clicar("mercado Binance");
        clicar("aba Pontas");
        // Nothing running yet (no notice): the tab as it fits the window; then a notice opens under it.
        app->status.reset();
        for (int i = 0; i < 3; ++i) quadro();
        app->aviso = "Não consegui carregar a Binance: a Binance pediu pausa (HTTP 429) e o app não manda nada a ela "
                     "por mais 120 s";
        for (int i = 0; i < 3; ++i) quadro();
        fotografar("binance-pontas-com-aviso");
        app->aviso.reset();
        clicar("mercado B3");
    }
}

// The real instance's tab after "Fechar agora a mercado" was refused: the line under the book says
// that the close did not go and that the stop and the target stay, where it said the close was on
// its way; the notice at the bottom says the same.
TEST_F(ProgramaNaJanela, PontasRealComOFechamentoRecusado) {
    pontas::Carteira& real = app->estado_pontas.real;
    const DataHora agora = data::agora_brasilia(sys_days{2026y / December / 14} + hours{13});
    app->ajustes.binance_ambiente = Ambiente::Demo;
    app->ajustes.binance_chave = "chave-de-demo";
    app->ajustes.binance_segredo = "segredo-de-demo";
    real.ligado = true;
    real.ambiente = Ambiente::Demo;
    pontas::Operacao op;
    op.aberta = {agora - minutes{20}, data::Lado::Comprado, 60010.0, 0.24, 59410.0, 60610.0};
    op.apurado = true;
    op.candle = agora - minutes{25};
    real.operacoes.push_back(op);
    data::Candle anterior;
    anterior.abertura = 60050.0;
    anterior.maxima = 60300.0;
    anterior.minima = 59950.0;
    anterior.fechamento = 60100.0;
    anterior.hora = std::chrono::floor<std::chrono::seconds>(agora - minutes{10});
    data::Candle atual = anterior;
    atual.hora += minutes{5};
    atual.fechamento = 60080.0;
    app->estado_pontas.candles_real = UltimosCandles{anterior, atual, real.setup.minutos};
    SituacaoDeFuturos lida;
    lida.ambiente = Ambiente::Demo;
    lida.conta.posicao = {"BTCUSDT", 0.24, 60010.0, 60080.0, 16.8, 3.0};
    lida.conta.saldo_usdt = data::SaldoFuturos{"USDT", 12000.0, 11519.0, 16.8};
    lida.conta.ordens = {{"qorp-st-1797400000001", "STOP_MARKET", 0, 0.0, 59410.0, 0.24, true, true, data::PapelOrdem::Stop},
                         {"qorp-al-1797400000002", "LIMIT", 41, 60610.0, 0.0, 0.24, true, false, data::PapelOrdem::Alvo}};
    app->contas.situacao_futuros = lida;
    app->contas.futuros_lidos_em = sys_days{2026y / December / 14} + hours{13} - seconds{4};
    real.ordens_no_livro = {"qorp-st-1797400000001", "qorp-al-1797400000002"};
    real.ultimo_recado = pontas::kFechandoAMercado;
    const auto aviso = pontas::anotar_resultados(
        real, {{"fechar a mercado", {}, "recusado (-2022): a Binance recusou o pedido (ReduceOnly Order is rejected.)"}});
    ASSERT_TRUE(aviso);
    ASSERT_TRUE(real.ultimo_recado.starts_with("O fechamento a mercado não saiu")) << real.ultimo_recado;
    app->estado_pontas.vista = 1;
    for (const auto& [l, a] : {std::pair{1280, 800}, std::pair{1680, 1050}}) {
        tamanho(l, a);
        clicar("mercado Binance");
        clicar("aba Pontas");
        app->status.reset();
        app->aviso = *aviso;
        for (int i = 0; i < 3; ++i) quadro();
        fotografar("binance-pontas-real-fechamento-recusado");
        app->aviso.reset();
        clicar("mercado B3");
    }
}

}  // namespace
}  // namespace qor::app
