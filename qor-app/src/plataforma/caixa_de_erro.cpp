#include "plataforma/caixa_de_erro.hpp"

#include <cstdio>
#include <string>

namespace qor::app::plataforma {

void mostrar_caixa_de_erro(std::string_view titulo, std::string_view mensagem, const ExecutarPrograma& executar) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(titulo.size()), titulo.data(),
                 static_cast<int>(mensagem.size()), mensagem.data());
    std::fflush(stderr);
    if (!ha_tela_grafica() || !executar) return;
    // --no-markup: the message is shown as it is, whatever characters the reason holds.
    (void)executar("zenity", {"--error", "--no-markup", "--title=" + std::string(titulo), "--text=" + std::string(mensagem)});
}

}  // namespace qor::app::plataforma
