#include "ui/conferencia.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "ui/tema.hpp"

namespace qor::app::ui {
namespace {

// ImGui rounds text widths up to whole pixels; half a pixel past an edge is not a cut.
constexpr float kFolga = 0.5f;

ConferenciaDeLayout* conferencia() {
    if (ImGui::GetCurrentContext() == nullptr) return nullptr;
    return estado_da_ui().conferencia;
}

std::string faixa(float a, float b) {
    return fmt::format("{:.1f}…{:.1f}", a, b);
}

// A column of a table that scrolls sideways and lies partly out of view: what it cuts is scrolled away, by
// design, not cut by the column's width.
bool coluna_fora_de_vista(const ImGuiTable* t, const ImGuiTableColumn& coluna) {
    if (!(t->Flags & ImGuiTableFlags_ScrollX)) return false;
    return coluna.ClipRect.Max.x < coluna.MaxX - kFolga || coluna.ClipRect.Min.x > coluna.MinX + kFolga;
}

}  // namespace

void instalar_conferencia(ConferenciaDeLayout* c) {
    estado_da_ui().conferencia = c;
}

void conferir_texto(const ImRect& r, std::string_view texto) {
    ConferenciaDeLayout* c = conferencia();
    const ImGuiTable* t = ImGui::GetCurrentTable();
    if (c == nullptr || t == nullptr || t->CurrentColumn < 0 || r.Min.x >= r.Max.x) return;
    // Only the table's own cells: a tooltip or popup opened from a cell is another window.
    if (ImGui::GetCurrentWindow() != t->InnerWindow) return;
    const ImGuiTableColumn& coluna = t->Columns[t->CurrentColumn];
    if (coluna_fora_de_vista(t, coluna)) return;
    const ImRect& espaco = coluna.ClipRect;
    if (r.Min.x < espaco.Min.x - kFolga || r.Max.x > espaco.Max.x + kFolga) {
        c->problemas.push_back(fmt::format("texto \"{}\" em {} cortado pela coluna {} ({})", texto,
                                           faixa(r.Min.x, r.Max.x), t->CurrentColumn,
                                           faixa(espaco.Min.x, espaco.Max.x)));
    }
}

void conferir_ultimo_texto(std::string_view texto) {
    if (conferencia() == nullptr) return;
    conferir_texto(ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), texto);
}

void conferir_colunas(const ImGuiTable* t, const char* id) {
    ConferenciaDeLayout* c = conferencia();
    if (c == nullptr || t == nullptr) return;
    for (int i = 0; i < t->ColumnsCount; ++i) {
        const ImGuiTableColumn& coluna = t->Columns[i];
        if (!coluna.IsEnabled || coluna_fora_de_vista(t, coluna)) continue;
        // Where the column's items ended, from ImGui's own record of each cell.
        const float fim = std::max({coluna.ContentMaxXFrozen, coluna.ContentMaxXUnfrozen, coluna.ContentMaxXHeadersUsed});
        if (fim > coluna.ClipRect.Max.x + kFolga) {
            c->problemas.push_back(fmt::format("tabela {}: a coluna {} vai até {:.1f}, mas se vê até {:.1f}", id, i, fim,
                                               coluna.ClipRect.Max.x));
        }
    }
}

void conferir_combo(std::string_view previa, float largura) {
    ConferenciaDeLayout* c = conferencia();
    if (c == nullptr) return;
    // The closed combo writes its text from the frame's padding up to its arrow button.
    const float texto = ImGui::CalcTextSize(previa.data(), previa.data() + previa.size()).x;
    const float espaco = largura - ImGui::GetFrameHeight() - ImGui::GetStyle().FramePadding.x;
    if (texto >= espaco) {
        c->problemas.push_back(
            fmt::format("combo \"{}\" corta o texto: {:.1f} px num espaço de {:.1f}", previa, texto, espaco));
    }
}

void marcar_na_fila(std::string_view fila, std::string_view nome) {
    if (conferencia() == nullptr) return;
    marcar_na_fila(fila, nome, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

void marcar_na_fila(std::string_view fila, std::string_view nome, const ImRect& r) {
    ConferenciaDeLayout* c = conferencia();
    if (c == nullptr) return;
    if (c->quadro != ImGui::GetFrameCount()) {
        c->quadro = ImGui::GetFrameCount();
        c->itens.clear();
    }
    for (const auto& outro : c->itens) {
        if (outro.fila != fila) continue;
        const float x = std::min(r.Max.x, outro.retangulo.Max.x) - std::max(r.Min.x, outro.retangulo.Min.x);
        const float y = std::min(r.Max.y, outro.retangulo.Max.y) - std::max(r.Min.y, outro.retangulo.Min.y);
        if (x > kFolga && y > kFolga) {
            c->problemas.push_back(fmt::format("{}: \"{}\" ({}) sobre \"{}\" ({})", fila, nome, faixa(r.Min.x, r.Max.x),
                                               outro.nome, faixa(outro.retangulo.Min.x, outro.retangulo.Max.x)));
        }
    }
    const ImRect& visivel = ImGui::GetCurrentWindow()->ClipRect;
    if (r.Max.x > visivel.Max.x + kFolga || r.Min.x < visivel.Min.x - kFolga) {
        c->problemas.push_back(fmt::format("{}: \"{}\" ({}) passa da borda ({})", fila, nome, faixa(r.Min.x, r.Max.x),
                                           faixa(visivel.Min.x, visivel.Max.x)));
    }
    c->itens.push_back({std::string(fila), std::string(nome), r});
}

}  // namespace qor::app::ui
