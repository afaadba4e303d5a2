// "futuros-qor.json": the gamma-map setup's whole state as one pretty-printed JSON object.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ajustes/arquivo_estado.hpp"
#include "futuros/registros.hpp"
#include "json/erro.hpp"

namespace qor::app::futuros {

// "futuros-qor.json" of the state folder.
std::filesystem::path caminho_do_setup();

// The file's text: two-space pretty JSON, every key always written in its fixed order, no line break at
// the end. A last map holding a number that is not finite is written null: it is optional, and a null in
// one of its required numbers would make the whole file unreadable.
std::string texto_do_setup(const Carteira& carteira);

// Strict reading of the whole text: unknown keys skipped at every level; a duplicate key, a wrong type,
// an unknown enumeration name, a missing required key or trailing data fail it. Missing keys of the
// state and of the parameters take their defaults.
data::json::Resultado<Carteira> ler_setup(std::string_view texto);

// Loads the file. Missing: the default state and no notice. Unreadable or invalid: the default state and
// a notice; the bad file is first kept aside, so the next save cannot destroy the recorded trades unseen.
EstadoLido<Carteira> carregar(const std::filesystem::path& caminho = caminho_do_setup());

// Writes the whole state through a temporary file and a rename, creating the folder, so a crash mid-write
// leaves the previous file readable. A trade or parameter holding a number that is not finite is refused
// before anything is written: it could not be read back. The error is the cause's text.
std::expected<void, std::string> gravar(const Carteira& carteira,
                                        const std::filesystem::path& caminho = caminho_do_setup());

// Whether `texto` can stand as this state file (`nome`) in an import: it reads, and holds
// nothing from a later version. The error is the text for the user.
std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto);

}  // namespace qor::app::futuros
