// The card of one side of a plan: every trigger of that side with the structure to build, its status, its
// levels, the strikes and expiry of its legs and the sentence that tells when the entry happens.
#pragma once

#include <span>
#include <string_view>

#include "analise/carteira_ia.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

// Draws the card `largura` pixels wide (0: the width left) and returns its own content height (pixels);
// below a content shorter than `nivelar` (pixels; 0 when stacked) it leaves space, so two cards end level.
float mostrar_em_bloco(const ia::Acompanhada& a, bool acima, std::string_view titulo, ui::Cor cor, float nivelar,
                       const ui::Paleta& p, float largura = 0.0f);

// One block of the plan: the card of one side under its title, in its colour.
struct BlocoDoPlano {
    std::string_view titulo;
    bool acima = true;
    ui::Cor cor;
};

// The plan's blocks in list order, each a card of `mostrar_em_bloco`. With `largura` > 0 (pixels) they stand
// side by side, `espaco` points apart across, each that wide and levelled to `nivelar` pixels; with 0 they
// stand one under the other, the width left wide, `espaco` points apart. Returns the tallest card's own
// height (pixels). An empty list draws nothing.
float blocos_do_plano(const ia::Acompanhada& a, std::span<const BlocoDoPlano> blocos, float espaco, float largura,
                      float nivelar, const ui::Paleta& p);

}  // namespace qor::app::telas::analise
