// The card of one side of a plan: every trigger of that side with the structure to build, its status, its
// levels, the strikes and expiry of its legs and the sentence that tells when the entry happens.
#pragma once

#include <string_view>

#include "analise/carteira_ia.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

// Draws the card `largura` pixels wide (0: the width left) and returns its own content height (pixels);
// below a content shorter than `nivelar` (pixels; 0 when stacked) it leaves space, so two cards end level.
float mostrar_em_bloco(const ia::Acompanhada& a, bool acima, std::string_view titulo, ui::Cor cor, float nivelar,
                       const ui::Paleta& p, float largura = 0.0f);

}  // namespace qor::app::telas::analise
