#pragma once

namespace qor::app::pontas {

// Why a trade of the tips setup ended. `Mao` is a close by hand or at switch-off.
enum class Motivo { Alvo, Stop, Tempo, Mao };

// "alvo", "stop", "tempo", "à mão".
const char* texto_do_motivo(Motivo m);

}  // namespace qor::app::pontas
