#pragma once

namespace qor::app::futuros {

// Why an operation of the gamma-map setup ended.
enum class MotivoSaida { Alvo, Stop, ParedeMudou, RegimeVirou, Tempo, AMao };

}  // namespace qor::app::futuros
