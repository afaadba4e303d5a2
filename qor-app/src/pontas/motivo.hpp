#pragma once

namespace qor::app::pontas {

// Why an operation of the tips setup ended.
enum class MotivoSaida { Alvo, Stop, Tempo, AMao };

}  // namespace qor::app::pontas
