/*
 * Draws the cells that the tables share, in immediate mode at the current ImGui cursor, keeping no
 * state of its own. Clicks go back through reference parameters that are written only when
 * something happens, so the caller resets them and acts on them. Hover texts are built by separate
 * functions that need no window.
 */
#include "telas/celulas.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/analise/pecas.hpp"
#include "ui/tema.hpp"
#include "ui/textos.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {

void celula_de_cabecalho(std::string_view titulo) {
    ui::rotulo(titulo, 12.0f, false, ui::estado_da_ui().paleta[34]);
}

void celula_de_cabecalho_setup(std::string_view titulo) {
    ui::rotulo(titulo, ui::TAMANHO_DO_CORPO, true, ui::estado_da_ui().paleta[33]);
}

std::string dica_de_desmarcar(std::size_t marcados) {
    if (marcados == 0) {
        return "Nenhum ativo marcado.";
    }
    // The plural "s" is added for any count but one: "1 marcado", "3 marcados".
    return fmt::format("Desmarcar todos ({} marcado{})", marcados, marcados == 1 ? "" : "s");
}

void celula_de_cabecalho_ativo(std::size_t marcados, const ui::Paleta& p, bool& desmarcar_todos) {
    ImGui::PushStyleColor(ImGuiCol_CheckMark, ui::para_imgui(p[34]));
    bool marcado = false;  // always fresh: the box only ever acts, it never holds a value
    const bool algum = marcados > 0;
    if (!algum) {
        ImGui::BeginDisabled();
    }
    // The mixed flag makes the box look indeterminate although its value is false. It must be
    // popped right after the checkbox, or later items would inherit it.
    ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, algum);
    const bool clicou = ImGui::Checkbox("##desmarcar_todos", &marcado);
    ImGui::PopItemFlag();
    // ImGui reports no hover on disabled items by default; the flag lets the "Nenhum ativo
    // marcado." text appear.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ui::dica(dica_de_desmarcar(marcados));
    }
    if (!algum) {
        ImGui::EndDisabled();
    }
    ImGui::PopStyleColor();
    if (clicou && algum) {
        desmarcar_todos = true;
    }
}

void celula_de_cabecalho_ultima_analise(std::string_view titulo, std::uint8_t coluna, std::uint8_t atual,
                                        bool crescente, std::optional<std::uint8_t>& clicada) {
    if (analise::setas_de_ordenacao(titulo, coluna, atual, crescente)) clicada = coluna;
}

void moldura_da_celula(float altura_da_linha, bool selecionada, ui::Cor fundo_da_selecao, bool listrada,
                       ui::Cor fundo_da_listra, ui::Cor separador) {
    ImGuiTable* tabela = ImGui::GetCurrentTable();
    // Outside a table there is no cell to measure, so nothing is painted and the cursor does not
    // move.
    if (tabela == nullptr) {
        return;
    }
    ImRect r = ImGui::TableGetCellBgRect(tabela, tabela->CurrentColumn);
    // A row's final height is unknown while its cells are still being laid out, so the bottom edge
    // comes from the given height instead.
    r.Max.y = r.Min.y + ui::pt(altura_da_linha);
    // Widening by half a pixel on each side makes the fills of neighbouring cells meet without a
    // gap.
    r.Min.x -= 0.5f;
    r.Max.x += 0.5f;
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    if (selecionada) {
        pintor->AddRectFilled(r.Min, r.Max, ui::para_imgui(fundo_da_selecao));
    } else if (listrada) {
        pintor->AddRectFilled(r.Min, r.Max, ui::para_imgui(fundo_da_listra));
    }
    pintor->AddLine({r.Min.x - 0.5f, r.Max.y - 0.5f}, {r.Max.x + 0.5f, r.Max.y - 0.5f}, ui::para_imgui(separador),
                    ui::pt(1.0f));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ui::pt(10.0f));
}

void rotulo_de_celula(bool enfase, std::string_view texto, std::optional<ui::Cor> cor) {
    ui::rotulo(texto, ui::TAMANHO_DO_CORPO, enfase, cor.value_or(ui::estado_da_ui().paleta[33]));
}

std::string dica_de_qor_por_volume(double valor) {
    return core::formatar_numero(valor * 100.0, 6) + "%";
}

void rotulo_qor_por_volume(bool iliquido, ui::Cor cor_apagada, double valor, ui::Cor cor) {
    const std::string texto = ui::percentual_com_sinal(valor);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const ImVec2 medida = ui::medir_texto(texto, 14.0f);
    const ImVec2 fim{inicio.x + ui::pt(66.0f), inicio.y + medida.y};
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // Text wider than the 66-point box starts left of it, so the clip cuts its leading characters
    // and protects the neighbouring column.
    pintor->PushClipRect(inicio, fim, true);
    // Against the box's right edge, so the percentages of every row line up on their last digit.
    ui::escrever(pintor, {fim.x - medida.x, inicio.y}, iliquido ? cor_apagada : cor, texto, 14.0f);
    pintor->PopClipRect();
    // Drawing through the draw list does not advance the layout. The Dummy reserves the box and is
    // the item that the hover test below refers to.
    ImGui::Dummy({fim.x - inicio.x, fim.y - inicio.y});
    if (ImGui::IsItemHovered()) {
        ui::dica(dica_de_qor_por_volume(valor));
    }
}

}  // namespace qor::app::telas
