#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace qor::app::plataforma {

// What a finished program left: its exit status and what it wrote to standard output.
struct SaidaDoPrograma {
    int status = 0;
    std::string texto;
};

// Runs `programa` (looked up on the search path) with an argument list, never through a shell, waits
// for it to end and gives its output. Standard input and standard error are the null device. Fails
// with a text when the program cannot be started.
std::expected<SaidaDoPrograma, std::string> executar_programa(const std::string& programa,
                                                              const std::vector<std::string>& argumentos);

using ExecutarPrograma = std::function<std::expected<SaidaDoPrograma, std::string>(
    const std::string& programa, const std::vector<std::string>& argumentos)>;

// Whether a graphical display is announced to this process (X11 or Wayland).
bool ha_tela_grafica();

}  // namespace qor::app::plataforma
