// What the program does when its window cannot be opened.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qor::app {

inline constexpr const char* kArquivoErroAoAbrir = "erro-ao-abrir.txt";

// The reason as the user reads it: the toolkit's own text after "Pelo OpenGL: ", then what QOR needs.
std::string detalhe_da_falha_ao_abrir(std::string_view erro_do_toolkit);

// Leaves `detalhe` in erro-ao-abrir.txt of `pasta` (creating the folder; failures are ignored, the box
// still names the path) and gives the message of the error box.
std::string registrar_falha_ao_abrir(std::string_view detalhe, const std::filesystem::path& pasta);

}  // namespace qor::app
