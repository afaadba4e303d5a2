// Where the named controls of the last frames were drawn, so that tests driving frames headless can click
// on them. Nothing is recorded (one pointer test per mark) unless a test installs a locator.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace qor::app {

struct LocalizadorDeItens {
    std::map<std::string, ImRect, std::less<>> itens;
};

void instalar_localizador(LocalizadorDeItens* localizador);
// Records the rectangle of the last item drawn under `nome`.
void marcar_item(std::string_view nome);

}  // namespace qor::app
