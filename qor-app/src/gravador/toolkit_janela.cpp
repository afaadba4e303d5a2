/*
 * Reads scale and pointer from ImGui's IO state, which needs a current ImGui context, and takes
 * screenshots from the main window.
 */
#include "gravador/toolkit_janela.hpp"

#include <imgui.h>

namespace qor::app::gravador {

float ToolkitDaJanela::pixels_por_ponto() const { return ImGui::GetIO().DisplayFramebufferScale.x; }

std::optional<std::pair<float, float>> ToolkitDaJanela::ponteiro() const {
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMousePosValid(&io.MousePos)) return std::nullopt;
    return std::pair{io.MousePos.x, io.MousePos.y};
}

std::vector<ImagemCompartilhada> ToolkitDaJanela::capturas_entregues() {
    std::vector<ImagemCompartilhada> imagens;
    // Yields at most one image per call, moved out of the window's result.
    if (auto c = janela_.tomar_captura()) imagens.push_back(std::make_shared<const ui::Imagem>(std::move(*c)));
    return imagens;
}

}  // namespace qor::app::gravador
