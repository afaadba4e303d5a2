#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ajustes/arquivo_estado.hpp"
#include "b3/candidatos/operacao.hpp"
#include "json/erro.hpp"

namespace qor::simulador {

// "simulador.json" of the state folder.
std::filesystem::path caminho_do_simulador();

// The file's text: two-space pretty JSON, fixed key order, no line break at the end.
std::string texto_do_simulador(const Carteira& carteira);

// Strict reading of the whole text: unknown keys skipped; a duplicate key, a wrong type,
// an out-of-range count, an invalid date or trailing data fail it.
data::json::Resultado<Carteira> ler_simulador(std::string_view texto);

// Loads the file. Missing: an empty Carteira and no notice. Unreadable or invalid: an
// empty Carteira and a notice; the bad file is first kept aside, so the next save cannot
// destroy the user's history unseen.
app::EstadoLido<Carteira> carregar(const std::filesystem::path& caminho = caminho_do_simulador());

// Writes the whole Carteira through a temporary file and a rename, so a crash mid-write
// leaves the previous file readable. A number that is not finite is refused before
// anything is written: it could not be read back. The error is the cause's text.
std::expected<void, std::string> gravar(const Carteira& carteira,
                                        const std::filesystem::path& caminho = caminho_do_simulador());

// Whether `texto` can stand as this state file (`nome`) in an import: it reads, and holds
// nothing from a later version. The error is the text for the user.
std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto);

}  // namespace qor::simulador
