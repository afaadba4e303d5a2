// Every text one headless frame wrote (ImGui's own text log), for tests that read what a screen says.
#pragma once

#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/imgui_sem_janela.hpp"

namespace qor::teste {

// One frame of `gui` drawing `desenhar` (inside the driver's window, or in its own with `janela_propria`),
// and the texts it wrote. A hover text shown in that frame ends the log (ImGui stops logging when a top
// window ends): move the pointer off what shows one first.
inline std::string texto_do_quadro(ImguiSemJanela& gui, const std::function<void()>& desenhar,
                                   bool janela_propria = false) {
    std::string mostrado;
    const auto com_registro = [&] {
        ImGui::LogToBuffer();
        desenhar();
        mostrado = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    };
    if (janela_propria) {
        gui.quadro_livre(com_registro);
    } else {
        gui.quadro(com_registro);
    }
    return mostrado;
}

}  // namespace qor::teste
