/*
 * Draws a placeholder tab from top to bottom: title, the given lines, then a fixed notice in its
 * own colour.
 */
#include "telas/aba_em_construcao.hpp"

#include <imgui.h>

#include "ui/tema.hpp"

namespace qor::app::telas {

void aba_em_construcao(std::string_view titulo, const std::vector<std::string>& linhas) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    {
        const ui::TextoEm fonte(20.0f, true);
        // A string_view need not end in a zero byte, so the end is passed explicitly.
        ImGui::TextUnformatted(titulo.data(), titulo.data() + titulo.size());
    }
    ImGui::Dummy({0.0f, ui::pt(6.0f)});
    {
        const ui::TextoEm fonte(14.0f);
        for (const auto& l : linhas) ImGui::TextUnformatted(l.c_str());
    }
    ImGui::Dummy({0.0f, ui::pt(6.0f)});
    const ui::TextoEm fonte(14.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[34]));
    ImGui::TextUnformatted(kAbaAindaVazia);
    ImGui::PopStyleColor();
}

}  // namespace qor::app::telas
