// The program around the application object: the real window as the frame sees it, the services it talks
// to, and the whole run from the window's opening to its closing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "aplicativo/aplicativo.hpp"
#include "ui/janela.hpp"
#include "worker/servicos.hpp"

namespace qor::app {

// The main window as one frame of the application needs it.
class JanelaReal : public JanelaDoQuadro {
public:
    explicit JanelaReal(ui::JanelaPrincipal& janela) : janela_(janela) {}
    void mudar_titulo(std::string_view titulo) override { janela_.mudar_titulo(titulo); }
    void mudar_escala(float escala) override { janela_.mudar_escala(escala); }
    ui::EstadoDaUi& estado_da_ui() override { return janela_.estado(); }
    ui::PedidosDeRepintura* repintura() override { return janela_.repintura().get(); }

private:
    ui::JanelaPrincipal& janela_;
};

// The environment variable that points every outside service (B3's three sites, the central bank, Yahoo,
// the exchanges' REST and stream hosts) at one other base address (streams at its ws:// form), for runs that must not reach the internet (the end-to-end test, the sample
// session). Unset, the real hosts are used.
inline constexpr const char* kVariavelServicos = "QOR_SERVICOS";

// The worker's services: the real hosts, or all at `base` when one is given.
ServicosWorker servicos_do_worker(const std::optional<std::string>& base);

// The application's environment for the real program in `janela`.
AmbienteDoAplicativo ambiente_do_programa(ui::JanelaPrincipal& janela);

// The whole program: opens the window, runs the frames until it is closed (the recorder's step first in
// every frame, `depois_do_quadro` after each, for the end-to-end test), or leaves the reason in
// erro-ao-abrir.txt and the error box when it cannot be opened. Another copy already running on the same
// data folder: says so in the error box and opens nothing. Returns the exit code, always 0.
int executar_qor(const ui::OpcoesDaJanela& opcoes = {},
                 const std::function<bool(Aplicativo&, ui::JanelaPrincipal&)>& depois_do_quadro = {});

}  // namespace qor::app
