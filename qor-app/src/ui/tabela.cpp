/*
 * Wraps the life of an ImGui table in an object: the constructor opens it and declares the
 * columns, the destructor closes it. In between, the caller draws the header, optionally scrolls
 * to a row, then draws the body. Every step checks `aberta_`, so a table that did not open draws
 * nothing. Sizes in the layout are points and pass through `pt` before reaching ImGui.
 */
#include "ui/tabela.hpp"

#include "ui/conferencia.hpp"

namespace qor::app::ui {

// The column span and the id are kept without copying, so the caller's storage must outlive this
// object.
Tabela::Tabela(const char* id, std::span<const ColunaDaTabela> colunas, const LayoutDaTabela& layout)
    : layout_(layout), colunas_(colunas), id_(id) {
    if (colunas.empty() || colunas.size() > 64) {
        return;  // ImGui tables hold 1 to 64 columns
    }
    ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
    if (layout.listras) {
        flags |= ImGuiTableFlags_RowBg;
    }
    if (layout.linhas_entre_linhas) {
        flags |= ImGuiTableFlags_BordersInnerH;
    }
    const float altura = layout.altura > 0.0f ? pt(layout.altura) : ImGui::GetContentRegionAvail().y;
    const float largura = layout.largura > 0.0f ? pt(layout.largura) : 0.0f;
    float largura_interna = 0.0f;
    if (layout.rolagem_horizontal) {
        float necessaria = 0.0f;
        for (const ColunaDaTabela& c : colunas) {
            necessaria += pt(c.largura > 0.0f ? c.largura : c.minima) + 2.0f * pt(layout.margem_da_celula);
        }
        const float disponivel = largura > 0.0f ? largura : ImGui::GetContentRegionAvail().x;
        // Three 200-point columns with 4-point margins need 624 pixels when a point is one pixel:
        // a 500-pixel table scrolls over 624, an 800-pixel one keeps 800.
        largura_interna = std::max(disponivel, necessaria);
        flags |= ImGuiTableFlags_ScrollX;
    }
    // The rows' height is theirs alone: no vertical cell padding on top of it.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(layout.margem_da_celula), 0.0f));
    // ImGui reads a zero or negative height as relative to the space left, so at least one pixel
    // is passed.
    aberta_ = ImGui::BeginTable(id, static_cast<int>(colunas.size()), flags, ImVec2(largura, std::max(altura, 1.0f)),
                                largura_interna);
    if (!aberta_) {
        // The destructor pops the padding only for an open table, so it is undone here.
        ImGui::PopStyleVar();
        return;
    }
    tabela_ = ImGui::GetCurrentTable();
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const ColunaDaTabela& c : colunas) {
        if (c.largura > 0.0f) {
            ImGui::TableSetupColumn(c.titulo, ImGuiTableColumnFlags_WidthFixed, pt(c.largura));
        } else {
            ImGui::TableSetupColumn(c.titulo, ImGuiTableColumnFlags_WidthStretch, 1.0f);
        }
    }
}

Tabela::~Tabela() {
    if (aberta_) {
        ImGui::EndTable();
        ImGui::PopStyleVar();
        // `EndTable` has already changed the current table, hence the pointer saved at opening.
        conferir_colunas(tabela_, id_);
    }
}

void Tabela::mostrar_linha(std::size_t i) {
    if (!aberta_ || tabela_ == nullptr || tabela_->InnerWindow == nullptr) {
        return;
    }
    // Rows sit under the frozen header row, each of the same height.
    ImGuiWindow* corpo = tabela_->InnerWindow;
    const float altura = pt(layout_.altura_da_linha);
    const float cabecalho = pt(layout_.altura_do_cabecalho);
    const float topo = static_cast<float>(i) * altura;
    const float visivel = corpo->InnerRect.GetHeight() - cabecalho;
    if (topo < corpo->Scroll.y) {
        ImGui::SetScrollY(corpo, topo);
    } else if (topo + altura > corpo->Scroll.y + visivel) {
        // Scrolls just enough to show the row's bottom edge. With 20-pixel rows and 200 visible
        // pixels, row 15 spans 300 to 320, so the scroll becomes 120. A row already in view leaves
        // the scroll alone.
        ImGui::SetScrollY(corpo, topo + altura - visivel);
    }
}

void Tabela::cabecalho(const std::function<void(std::size_t)>& celula) {
    if (!aberta_) {
        return;
    }
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, pt(layout_.altura_do_cabecalho));
    for (std::size_t i = 0; i < colunas_.size(); ++i) {
        // False means the column is not visible, so its header cell need not be drawn.
        if (!ImGui::TableSetColumnIndex(static_cast<int>(i))) {
            continue;
        }
        if (celula) {
            celula(i);
        } else {
            centrar_na_linha(layout_.altura_do_cabecalho, ImGui::GetTextLineHeight());
            ImGui::TextUnformatted(colunas_[i].titulo);
        }
    }
}

void centrar_na_linha(float altura_da_linha, float altura_do_conteudo) {
    const float folga = (pt(altura_da_linha) - altura_do_conteudo) / 2.0f;
    // Content taller than the row stays at the top instead of moving up into the row above.
    if (folga > 0.0f) {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + folga);
    }
}

std::string titulo_com_seta(std::string_view titulo, bool coluna_de_ordem, bool crescente) {
    std::string texto(titulo);
    if (coluna_de_ordem) {
        texto += crescente ? " ⏶" : " ⏷";
    }
    return texto;
}

}  // namespace qor::app::ui
