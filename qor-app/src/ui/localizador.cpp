/*
 * Records item rectangles into whichever locator is installed; the pointer does not own it, so
 * install null before destroying the locator.
 */
#include "ui/localizador.hpp"

namespace qor::app {

namespace {
LocalizadorDeItens* g_localizador = nullptr;
}

void instalar_localizador(LocalizadorDeItens* localizador) {
    g_localizador = localizador;
}

void marcar_item(std::string_view nome) {
    if (g_localizador == nullptr) return;
    g_localizador->itens.insert_or_assign(std::string(nome), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

}  // namespace qor::app
