// The Renko tab of the Binance market: the settings row (height, reversal, days, "Montar",
// "Parar"), the status row and the chart of the perpetual's bricks, the forming one included.
#pragma once

#include <filesystem>

#include "renko/estado.hpp"
#include "telas/renko/regras_do_renko.hpp"
#include "ui/paleta.hpp"
#include "ui/repintura.hpp"

namespace qor::app::telas::renko {

// One frame. Starts the first build on the first frame, applies the build's messages, follows
// the live tape and asks for a repaint after 0.5 s while a build runs or the tape is live.
// `vistas` keeps the chart's view of each brick height between frames; `pasta` holds the
// archives and the renko caches; `sobe` and `desce` colour the bricks.
void tela(app::renko::EstadoRenko& estado, VistasDoRenko& vistas, const std::filesystem::path& pasta, ui::Cor sobe,
          ui::Cor desce, ui::PedidosDeRepintura* repintura);

}  // namespace qor::app::telas::renko
