/*
 * Puts together the texts given to the user when the window fails to open, and leaves the reason
 * on disk as well.
 */
#include "aplicativo/entrada.hpp"

#include <system_error>

#include "arquivo_atomico.hpp"

namespace qor::app {

std::string detalhe_da_falha_ao_abrir(std::string_view erro_do_toolkit) {
    return "Pelo OpenGL: " + std::string(erro_do_toolkit) +
           "\n\nO QOR precisa de OpenGL 3 ou mais novo. Numa máquina sem placa de vídeo, ou numa sessão de área de "
           "trabalho remota, o Windows oferece só a versão 1.1 e a janela não nasce.";
}

std::string registrar_falha_ao_abrir(std::string_view detalhe, const std::filesystem::path& pasta) {
    const std::filesystem::path arquivo = pasta / kArquivoErroAoAbrir;
    std::error_code ec;
    // With `ec` a folder that cannot be created is reported there instead of thrown, so the
    // message below is still returned.
    std::filesystem::create_directories(pasta, ec);
    (void)data::gravar_atomico(arquivo, detalhe);
    return "O QOR não conseguiu abrir a janela.\n\n" + std::string(detalhe) + "\n\nO mesmo texto ficou em " +
           arquivo.string();
}

}  // namespace qor::app
