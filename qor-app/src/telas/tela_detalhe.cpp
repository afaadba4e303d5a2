#include "telas/tela_detalhe.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/qor_por_strike.hpp"
#include "ui/tema.hpp"

namespace qor::app::telas {

using std::chrono::year_month_day;

std::string texto_do_preco(std::string_view unidade, double spot) {
    if (unidade == "pts") {
        return core::formatar_numero(spot, 2) + " pts";
    }
    return std::string(unidade) + " " + core::formatar_numero(spot, 2);
}

std::string texto_do_vencimento(year_month_day data, std::span<const std::pair<year_month_day, double>> vencimentos) {
    double parte = 0.0;
    for (const auto& [d, f] : vencimentos) {
        if (d == data) {
            parte = f;
            break;
        }
    }
    return fmt::format("{:02}/{:02}/{:04}   {}% do OI", static_cast<unsigned>(data.day()),
                       static_cast<unsigned>(data.month()), static_cast<int>(data.year()),
                       core::formatar_numero(parte * 100.0, 2));
}

std::string texto_do_vencimento_escolhido(const CalculoDoAtivo& c) {
    if (c.vencimento == year_month_day{}) {
        return "todos os vencimentos";
    }
    return texto_do_vencimento(c.vencimento, c.vencimentos);
}

namespace {

void seletores_do_detalhe(std::span<const std::string> ativos, std::string_view atual, const CalculoDoAtivo* r,
                          std::string_view nota, RespostaDoDetalhe& resposta) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    ImGui::SetNextItemWidth(ui::pt(140.0f));
    const std::string escolhido = atual.empty() ? std::string("escolha o ativo") : std::string(atual);
    bool aberto = false;
    {
        const ui::TextoEm grande(18.0f);
        aberto = ImGui::BeginCombo("##ativo", escolhido.c_str());
    }
    if (aberto) {
        ImGui::BeginChild("lista_de_ativos",
                          {0.0f, std::min(ui::pt(320.0f), ImGui::GetTextLineHeightWithSpacing() *
                                                              static_cast<float>(std::max<std::size_t>(ativos.size(), 1)) +
                                                              ui::pt(4.0f))});
        ImGuiListClipper recorte;
        recorte.Begin(static_cast<int>(ativos.size()));
        while (recorte.Step()) {
            for (int i = recorte.DisplayStart; i < recorte.DisplayEnd; ++i) {
                const std::string& t = ativos[static_cast<std::size_t>(i)];
                ImGui::PushID(i);
                if (ImGui::Selectable(t.c_str(), t == atual)) {
                    resposta.ativo = t;
                    ImGui::CloseCurrentPopup();
                }
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
        ImGui::EndCombo();
    }
    if (r != nullptr) {
        ImGui::SameLine();
        {
            const ui::TextoEm medio(16.0f);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(texto_do_preco(r->unidade, r->spot).c_str());
        }
        ImGui::SameLine();
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(ui::pt(180.0f));
        const bool todos = r->vencimento == year_month_day{};
        if (ImGui::BeginCombo("##vencimento", texto_do_vencimento_escolhido(*r).c_str())) {
            if (ImGui::Selectable("todos os vencimentos", todos)) {
                resposta.vencimento = EscolhaVencimento::todos();
            }
            for (std::size_t i = 0; i < r->vencimentos.size(); ++i) {
                const year_month_day d = r->vencimentos[i].first;
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(texto_do_vencimento(d, r->vencimentos).c_str(), !todos && d == r->vencimento)) {
                    resposta.vencimento = EscolhaVencimento::na_data(d);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    if (!nota.empty()) {
        // Right end of the row: the data note in the warning colour, small text.
        const float w = ui::medir_texto(nota, 12.0f).x;
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - w));
        const ui::TextoEm pequeno(12.0f);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[26]));
        ImGui::TextUnformatted(nota.data(), nota.data() + nota.size());
        ImGui::PopStyleColor();
    }
}

}  // namespace

RespostaDoDetalhe tela_detalhe(std::span<const std::string> ativos, std::string_view atual,
                               const CalculoDoAtivo* resultado, std::string_view nota) {
    RespostaDoDetalhe resposta;
    seletores_do_detalhe(ativos, atual, resultado, nota, resposta);
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    ImGui::Separator();
    if (resultado == nullptr) {
        ImGui::Dummy({0.0f, ui::pt(24.0f)});
        const char* texto = "Escolha um ativo para ver o QOR.";
        const float w = ui::medir_texto(texto, 14.0f).x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - w) / 2.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(ui::estado_da_ui().paleta[34]));
        ImGui::TextUnformatted(texto);
        ImGui::PopStyleColor();
        return resposta;
    }
    if (ImGui::BeginChild("corpo_do_detalhe", {0.0f, 0.0f})) {
        grafico_qor_por_strike(*resultado);
    }
    ImGui::EndChild();
    return resposta;
}

}  // namespace qor::app::telas
