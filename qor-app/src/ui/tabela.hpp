// The table helper: a header row and a body of fixed-height rows over ImGui tables. Columns are laid out once
// from fixed widths (or stretched), the header stays in place while the body scrolls, and only the rows in view
// are drawn (ImGuiListClipper), so a table of thousands of rows costs its visible rows.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/tema.hpp"

namespace qor::app::ui {

struct ColunaDaTabela {
    const char* titulo = "";
    float largura = 0.0f;  // points; 0 stretches the column over the width left
    float minima = 0.0f;   // points; the least width of a stretched column of a table that scrolls sideways
};

struct LayoutDaTabela {
    float altura_do_cabecalho = 20.0f;  // points
    float altura_da_linha = 20.0f;      // points
    float altura = 0.0f;                // points; 0 takes the height available
    float margem_da_celula = 4.0f;      // points, left and right inside each cell
    bool listras = false;
    bool linhas_entre_linhas = false;
    // Columns wider than the table scroll sideways instead of being cut; a stretched column then keeps its
    // `minima`.
    bool rolagem_horizontal = false;
    float largura = 0.0f;  // points; 0 takes the width available
};

class Tabela {
public:
    Tabela(const char* id, std::span<const ColunaDaTabela> colunas, const LayoutDaTabela& layout = {});
    ~Tabela();
    Tabela(const Tabela&) = delete;
    Tabela& operator=(const Tabela&) = delete;

    // False while the table is clipped away entirely: draw nothing then.
    explicit operator bool() const { return aberta_; }

    // The header row: `celula(i)` draws column i's header cell; without one, each title as plain text.
    void cabecalho(const std::function<void(std::size_t coluna)>& celula = {});

    // The body: `linha(i)` fills row i, cell after cell (`ImGui::TableNextColumn()` before each), for the rows
    // in view only.
    template <class F>
    void corpo(std::size_t quantidade, F&& linha) {
        if (!aberta_) {
            return;
        }
        const float altura = pt(layout_.altura_da_linha);
        ImGuiListClipper recorte;
        recorte.Begin(static_cast<int>(std::min<std::size_t>(quantidade, INT_MAX)), altura);
        while (recorte.Step()) {
            for (int i = recorte.DisplayStart; i < recorte.DisplayEnd; ++i) {
                ImGui::TableNextRow(ImGuiTableRowFlags_None, altura);
                linha(static_cast<std::size_t>(i));
            }
        }
    }

    // Scrolls the body so that row `i` is in view (call before `corpo`).
    void mostrar_linha(std::size_t i);

    const LayoutDaTabela& layout() const { return layout_; }

private:
    LayoutDaTabela layout_;
    std::span<const ColunaDaTabela> colunas_;
    const char* id_ = "";
    ImGuiTable* tabela_ = nullptr;
    bool aberta_ = false;
};

// Moves the cursor down so that content `altura_do_conteudo` pixels tall sits in the middle of a row
// `altura_da_linha` points tall (call first thing in a cell).
void centrar_na_linha(float altura_da_linha, float altura_do_conteudo);

// A sortable column's title: " ⏷" after it when it is the sort column in descending order, " ⏶" in
// ascending order, nothing on the other columns.
std::string titulo_com_seta(std::string_view titulo, bool coluna_de_ordem, bool crescente);

}  // namespace qor::app::ui
