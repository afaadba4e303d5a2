// What an import needs of the program's state files: the reader that checks each one.
#pragma once

#include "ajustes/pacote.hpp"

namespace qor::app {

// Each state file's name with its owner's check, for `importar_pacote`.
VerificadoresDeEstado verificadores_de_estado();

}  // namespace qor::app
