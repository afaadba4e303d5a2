// The system's own icons, drawn as vector shapes in a 16 × 16 unit box (no image files).
#pragma once

#include <cstdint>

#include <imgui.h>

#include "ui/paleta.hpp"

namespace qor::app::ui {

inline constexpr std::uint8_t QUANTIDADE_DE_ICONES = 27;
inline constexpr std::uint8_t SEM_ICONE = 255;

// The icon's unit box: side 16u, u = min(w, h) / 16 but at least 0.1, centred on the rectangle.
struct CaixaDoIcone {
    ImVec2 canto;  // top-left of the 16u × 16u box
    float u = 0.1f;
};
CaixaDoIcone caixa_do_icone(ImVec2 min, ImVec2 max);

// Paints icon `icone` (0 … 26; any other number paints nothing) into [min, max] in colour `c`.
void desenhar_icone(ImDrawList* pintor, ImVec2 min, ImVec2 max, std::uint8_t icone, Cor c);

}  // namespace qor::app::ui
