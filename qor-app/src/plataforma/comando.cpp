/*
 * Runs a child process to its end for its output, and tells from the environment whether a display
 * is announced.
 */
#include "plataforma/comando.hpp"

#include "plataforma/pastas.hpp"
#include "plataforma/processo.hpp"

namespace qor::app::plataforma {

std::expected<SaidaDoPrograma, std::string> executar_programa(const std::string& programa,
                                                              const std::vector<std::string>& argumentos) {
    auto filho = ProcessoFilho::iniciar(programa, argumentos,
                                        {.entrada_por_pipe = false, .saida_por_pipe = true, .saida_de_erro = {}});
    if (!filho) return std::unexpected(filho.error());
    SaidaDoPrograma r;
    // Read to the end first: waiting first could block forever on a child stuck writing to a full
    // pipe.
    r.texto = filho->ler_saida();
    // Without a status the result is −1.
    r.status = filho->esperar().value_or(-1);
    return r;
}

bool ha_tela_grafica() {
    const auto x = ler_variavel("DISPLAY");
    const auto w = ler_variavel("WAYLAND_DISPLAY");
    // A variable set but empty counts as no display.
    return (x && !x->empty()) || (w && !w->empty());
}

}  // namespace qor::app::plataforma
