#include "ui/grupo.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/tema.hpp"

namespace qor::app::ui {

void grupo_com_moldura(const char* id, const std::function<void()>& conteudo) {
    constexpr float kMargem = 6.0f;
    ImGui::PushID(id);
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    const ImGuiID chave = ImGui::GetID("altura");
    const float altura = memoria->GetFloat(chave, pt(120.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pt(ImVec2(kMargem, kMargem)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, pt(4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    // The height follows the content, so the frame never scrolls: the wheel goes to the window around it
    // (which ImGui only does for a child that keeps its scroll bar flag).
    if (ImGui::BeginChild("moldura", ImVec2(0.0f, altura), true, ImGuiWindowFlags_NoScrollWithMouse)) {
        conteudo();
        const float usada = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pt(kMargem);
        // Rounded up: the toolkit rounds a child's height down, and a fraction of a pixel short shows a scroll bar.
        memoria->SetFloat(chave, std::ceil(std::max(usada, pt(2.0f * kMargem))));
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
    ImGui::PopID();
}

}  // namespace qor::app::ui
