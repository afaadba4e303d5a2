#pragma once

#include <string_view>

#include "plataforma/comando.hpp"

namespace qor::app::plataforma {

// The system's error box for when we have no window to speak through: the message always goes to the
// error output; where a display is announced and zenity is installed it is also shown in an error
// dialog, and this waits until the user closes it. A headless run never waits.
void mostrar_caixa_de_erro(std::string_view titulo, std::string_view mensagem,
                           const ExecutarPrograma& executar = executar_programa);

}  // namespace qor::app::plataforma
