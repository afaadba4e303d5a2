#pragma once

#include <string>

#include "erro_dados.hpp"

namespace qor::data {

// The short label of a market source: its mode, date and time joined by " · ", for
// example "Fechamento D-1 · 15/03/2024 · 18:00".
std::string rotulo_da_fonte(const CarimboFonte& carimbo);

}  // namespace qor::data
