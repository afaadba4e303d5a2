#pragma once

#include "gravador/gravador.hpp"
#include "ui/janela.hpp"

namespace qor::app::gravador {

// The recorder's view of the main window: the screenshot asked for in one frame is the
// image delivered in the next.
class ToolkitDaJanela : public Toolkit {
public:
    explicit ToolkitDaJanela(ui::JanelaPrincipal& janela) : janela_(janela) {}

    float pixels_por_ponto() const override;
    std::optional<std::pair<float, float>> ponteiro() const override;
    std::vector<ImagemCompartilhada> capturas_entregues() override;
    void pedir_captura() override { janela_.pedir_captura(); }
    void repintar_depois(std::chrono::milliseconds d) override { janela_.repintura()->repintar_depois(d); }

private:
    ui::JanelaPrincipal& janela_;
};

}  // namespace qor::app::gravador
