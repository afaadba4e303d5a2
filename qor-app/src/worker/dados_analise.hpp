#pragma once

#include "openai_b3/texto_mercado.hpp"

namespace qor::app {

// The data of one B3 asset gathered by the worker for an AI analysis at an instant: the
// same record the market text and the analysis read.
using DadosAnaliseB3 = data::MercadoAnaliseB3;

}  // namespace qor::app
