// The layout check: off in the program, switched on by the layout tests to catch what a picture shows at a
// glance and a frame test does not: a text of a table cell that does not fit its column, a closed combo box
// that cuts its own text, and items of one row of a screen that overlap or run past the window's edge.
// The drawing helpers call these checks; each costs one pointer test while no check is installed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace qor::app::ui {

struct ConferenciaDeLayout {
    std::vector<std::string> problemas;  // one line per fault seen, in drawing order

    // The items of each row marked in the current frame (see `marcar_na_fila`).
    struct ItemDaFila {
        std::string fila;
        std::string nome;
        ImRect retangulo;
    };
    int quadro = -1;
    std::vector<ItemDaFila> itens;
};

// Hangs `conferencia` on the current context's UI state; nullptr switches the check off.
void instalar_conferencia(ConferenciaDeLayout* conferencia);

// A text drawn at `retangulo` (pixels): inside a table cell it must lie across its column.
void conferir_texto(const ImRect& retangulo, std::string_view texto);
// The text of the last item (a text item just drawn).
void conferir_ultimo_texto(std::string_view texto);
// A table just ended: no column's content may run past its column.
void conferir_colunas(const ImGuiTable* tabela, const char* id);
// A closed combo box `largura` pixels wide at the current font, showing `previa`.
void conferir_combo(std::string_view previa, float largura);
// The last item belongs to the row `fila`: it must not overlap the row's other items of this frame nor run
// past the window's visible edge.
void marcar_na_fila(std::string_view fila, std::string_view nome);
// The same for an item at `retangulo` (pixels), such as a combo box, whose rectangle its popup hides.
void marcar_na_fila(std::string_view fila, std::string_view nome, const ImRect& retangulo);

}  // namespace qor::app::ui
