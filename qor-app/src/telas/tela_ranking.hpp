// The "Ranking" tab of the B3 market: title row with the reload control, the filter row, and the ranking
// table (sortable headers, fixed 34-point rows of which only those in view are drawn, click selects, double
// click opens the detail). The screen edits the working filters in place and returns what the central panel
// must do; it never posts a request nor saves anything itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ajustes/ajustes.hpp"
#include "ui/paleta.hpp"
#include "worker/ranking.hpp"

namespace qor::app::telas {

// The view state the screen owns, kept by the caller for the run (never saved).
struct VistaDoRanking {
    std::optional<std::string> selecionado;  // ticker of the selected row
};

// The loaded session's two labels.
struct TextosDoPregao {
    std::string_view rotulo;  // hover of the source label
    std::string_view fonte;   // the small label beside the reload control
};

struct RespostaDoRanking {
    std::optional<std::string> abrir;  // double-clicked ticker: open its detail
    bool recarregar = false;           // "Recarregar" clicked
};

// One frame of the tab, drawn at the cursor over the space available.
RespostaDoRanking tela_ranking(std::span<const LinhaRanking> linhas, FiltrosRanking& filtros, VistaDoRanking& vista,
                               const TextosDoPregao& textos, bool ocupado);

// The QOR/volume bar (72 × 10 points at the cursor) with its hover explanation.
void explicacao_qor_volume(const ui::Paleta& p, double valor, double escala, bool apagada);

}  // namespace qor::app::telas
