#pragma once

#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"

namespace qor::teste {

// The window of a headless frame: ImGui's state from the test's driver, titles and zoom ignored, and delayed
// repaints kept (or none asked for, when `com_repintura` is false).
class JanelaSemTela : public app::JanelaDoQuadro {
public:
    explicit JanelaSemTela(ImguiSemJanela& gui, bool com_repintura = false) : gui_(gui), com_repintura_(com_repintura) {}
    void mudar_titulo(std::string_view) override {}
    void mudar_escala(float) override {}
    app::ui::EstadoDaUi& estado_da_ui() override { return gui_.estado(); }
    app::ui::PedidosDeRepintura* repintura() override { return com_repintura_ ? &repintura_ : nullptr; }

private:
    ImguiSemJanela& gui_;
    bool com_repintura_;
    app::ui::PedidosDeRepintura repintura_;
};

}  // namespace qor::teste
