// The export and import file dialogs beside a window that goes on: the frames keep applying what the
// worker delivers while the user chooses, the window takes no input meanwhile (nothing is replayed after),
// one dialog at a time, and a window closed with a dialog open closes that dialog too.
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "ui/localizador.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// A dialog the test answers: it waits, on the thread that called it, until the test hands it a choice.
// Called on the window's own thread it answers "cancelled" at once and says so, since there it would freeze
// the window (and this test) until the user chose.
class DialogoQueEspera : public plataforma::DialogosDeArquivo {
public:
    explicit DialogoQueEspera(std::thread::id janela) : janela_(janela) {}
    plataforma::EscolhaDeArquivo escolher_para_gravar(std::string_view, std::string_view,
                                                      const plataforma::FiltroDeArquivo&) override {
        return esperar();
    }
    plataforma::EscolhaDeArquivo escolher_para_abrir(std::string_view, const plataforma::FiltroDeArquivo&) override {
        return esperar();
    }
    void interromper() override { responder(std::nullopt); }
    void responder(std::optional<std::filesystem::path> p) {
        std::lock_guard l(m_);
        resposta_ = std::move(p);
        respondido_ = true;
        cv_.notify_all();
    }
    int chamadas() {
        std::lock_guard l(m_);
        return chamadas_;
    }
    bool na_thread_da_janela() {
        std::lock_guard l(m_);
        return na_janela_;
    }

private:
    plataforma::EscolhaDeArquivo esperar() {
        std::unique_lock l(m_);
        ++chamadas_;
        if (std::this_thread::get_id() == janela_) {
            na_janela_ = true;
            return std::optional<std::filesystem::path>{};
        }
        cv_.wait(l, [&] { return respondido_; });
        respondido_ = false;
        return resposta_;
    }
    std::thread::id janela_;
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<std::filesystem::path> resposta_;
    bool respondido_ = false;
    int chamadas_ = 0;
    bool na_janela_ = false;
};

class DialogosDeArquivo : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        instalar_localizador(&onde);
        AmbienteDoAplicativo a;
        a.dialogos = dialogo;
        a.repintura = repintura;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [] { return sys_days{2024y / March / 18} + hours{12}; };
        app = Aplicativo::novo(std::move(a));
        app->aba = Aba::Ajustes;
        app->aba_dos_ajustes = AbaAjustes::Conta;
        quadro();
    }
    void TearDown() override {
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }
    void quadro() {
        gui.quadro_livre([&] { app->atualizar(janela); });
    }
    void clicar(const std::string& nome) {
        quadro();
        auto it = onde.itens.find(nome);
        ASSERT_NE(it, onde.itens.end()) << nome;
        gui.clicar_com(it->second.GetCenter(), [&] { quadro(); });
        gui.mover({5.0f, 795.0f});
        quadro();
    }
    // The dialog's thread starts at its own pace: waits until it has asked the dialog `n` times in all.
    void ate_as_chamadas(int n) {
        const auto limite = steady_clock::now() + 60s;
        while (dialogo->chamadas() < n && steady_clock::now() < limite) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(dialogo->chamadas(), n);
    }
    // Frames until the dialog's answer is taken (its thread answers at its own pace).
    void ate_a_resposta() {
        const auto limite = steady_clock::now() + 60s;
        while (app->dialogo_de_arquivo.aberto() && steady_clock::now() < limite) {
            std::this_thread::sleep_for(1ms);
            quadro();
        }
        ASSERT_FALSE(app->dialogo_de_arquivo.aberto());
    }

    std::shared_ptr<DialogoQueEspera> dialogo = std::make_shared<DialogoQueEspera>(std::this_thread::get_id());
    std::shared_ptr<ui::PedidosDeRepintura> repintura = std::make_shared<ui::PedidosDeRepintura>();
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    LocalizadorDeItens onde;
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

TEST_F(DialogosDeArquivo, JanelaSegueDesenhandoSemEntradaEnquantoOUsuarioEscolhe) {
    const std::filesystem::path pacote = pasta_ / "pacote.json";
    escrever(pacote, R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {}})");
    const auto menu_b3 = onde.itens.find("aba Ranking");
    ASSERT_NE(menu_b3, onde.itens.end());
    const ImVec2 ranking = menu_b3->second.GetCenter();

    clicar("Importar");
    EXPECT_FALSE(dialogo->na_thread_da_janela()) << "a janela de arquivos parou o laço de quadros";
    ASSERT_TRUE(app->dialogo_de_arquivo.aberto());
    ate_as_chamadas(1);

    // The frames go on: what the worker delivers meanwhile is applied (the setups read and protect the same way).
    ASSERT_TRUE(retornos.enviar(Erro{"a Binance não respondeu"}).has_value());
    quadro();
    EXPECT_EQ(app->aviso, std::optional<std::string>("a Binance não respondeu"));

    // Clicks on the window meanwhile go nowhere, and are not replayed once the dialog closes.
    clicar("Importar");
    gui.clicar_com(ranking, [&] { quadro(); });
    EXPECT_EQ(dialogo->chamadas(), 1);
    EXPECT_EQ(app->aba, Aba::Ajustes);

    repintura->atendidos_ate(ui::PedidosDeRepintura::Relogio::now() + 1h);
    ASSERT_FALSE(repintura->proximo());
    dialogo->responder(pacote);
    ate_a_resposta();
    EXPECT_TRUE(repintura->proximo().has_value()) << "a resposta do diálogo não acordou a janela";
    EXPECT_EQ(app->resultado_exportacao, "Ajustes lidos de " + pacote.string() + ".");
    EXPECT_TRUE(app->ajustes.tema_escuro);
    for (int i = 0; i < 3; ++i) quadro();
    EXPECT_FALSE(app->dialogo_de_arquivo.aberto()) << "um clique de antes abriu outro diálogo";
    EXPECT_EQ(dialogo->chamadas(), 1);
    EXPECT_EQ(app->aba, Aba::Ajustes);

    // Once answered, the window takes input again: the next click opens a new dialog.
    clicar("Exportar");
    ate_as_chamadas(2);
    dialogo->responder(std::nullopt);  // cancelled: nothing changes
    ate_a_resposta();
    EXPECT_EQ(app->resultado_exportacao, "Ajustes lidos de " + pacote.string() + ".");
}

TEST_F(DialogosDeArquivo, JanelaFechadaComODialogoAbertoFechaODialogo) {
    clicar("Exportar");
    ASSERT_TRUE(app->dialogo_de_arquivo.aberto());
    ate_as_chamadas(1);
    app.reset();  // returns only once the dialog's thread has ended
    EXPECT_EQ(dialogo->chamadas(), 1);
}

// The real dialog program is closed when the window goes away with it open (a stand-in "zenity" that would
// wait a minute for the user).
TEST(DialogosZenity, InterromperFechaOProgramaAberto) {
    teste::PastaTemporaria pasta;
    const std::filesystem::path programa = pasta / "zenity";
    {
        std::ofstream f(programa);
        // Written aside and renamed, so the file never shows up empty to the loop below.
        f << "#!/bin/sh\necho $$ > \"" << (pasta / "pid.tmp").string() << "\"\nmv \"" << (pasta / "pid.tmp").string()
          << "\" \"" << (pasta / "pid").string() << "\"\nexec sleep 60\n";
    }
    ::chmod(programa.c_str(), 0755);
    const char* path = std::getenv("PATH");
    const std::string antes = path ? path : "";
    ::setenv("PATH", (pasta.caminho().string() + ":" + antes).c_str(), 1);
    // The dialog is only tried where a display is announced.
    const bool sem_display = std::getenv("DISPLAY") == nullptr;
    if (sem_display) ::setenv("DISPLAY", ":99", 1);

    auto zenity = std::make_shared<plataforma::DialogosZenity>();
    std::optional<plataforma::DialogoSemBloqueio> d;
    d.emplace();
    ASSERT_TRUE(d->abrir(zenity, {plataforma::PedidoDeArquivo::Tipo::Abrir, "Importar para o QOR", {}, {"Exportado do QOR", {"json"}}},
                         {}));
    EXPECT_FALSE(d->abrir(zenity, {}, {}));  // one at a time
    const auto limite = steady_clock::now() + 60s;
    while (!std::filesystem::exists(pasta / "pid") && steady_clock::now() < limite) std::this_thread::sleep_for(1ms);
    d.reset();  // closes the program and waits for the dialog's thread

    ::setenv("PATH", antes.c_str(), 1);
    if (sem_display) ::unsetenv("DISPLAY");
    std::ifstream f(pasta / "pid");
    int pid = 0;
    ASSERT_TRUE(f >> pid);
    EXPECT_NE(::kill(pid, 0), 0) << "o programa do diálogo ficou aberto";
}

}  // namespace
}  // namespace qor::app
