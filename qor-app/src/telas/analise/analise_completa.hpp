// Two sub-tabs of the analysis pane that show one followed analysis as text: the full analysis (summary,
// scenarios, text and the plan's levels and triggers by session) and its caveats. They change nothing.
#pragma once

#include "analise/carteira_ia.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

// `agora` (local) decides whether each session of the plan has closed.
void mostrar_analise_completa(const ia::Acompanhada& a, const ui::Paleta& p, ia::DataHora agora);
void mostrar_ressalvas(const ia::Acompanhada& a, const ui::Paleta& p);

}  // namespace qor::app::telas::analise
