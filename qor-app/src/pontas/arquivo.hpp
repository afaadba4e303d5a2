#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ajustes/arquivo_estado.hpp"
#include "json/erro.hpp"
#include "pontas/carteira.hpp"

namespace qor::app::pontas {

// "pontas-btc-real.json" for the real instance, else "pontas-btc.json", in the state folder.
std::filesystem::path caminho_das_pontas(bool modo_real);

// The file's text: two-space pretty JSON, the keys in fixed order, no final line break.
// Only the stored fields are written.
std::string texto_das_pontas(const Carteira& carteira);

// Strict reading of the whole text into the stored fields (the in-memory ones empty):
// unknown keys skipped; a duplicate key, a missing required key, a wrong type, an unknown
// enumeration name or trailing data fail it.
data::json::Resultado<Carteira> ler_pontas(std::string_view texto);

// Loads one instance and marks its mode. Missing file: the defaults, no notice. Unreadable
// or invalid: the defaults and a notice, the bad file first kept aside so the next save
// cannot wipe the history unseen. A real instance saved switched on comes back switched
// off, its switch-on time and its resting tips forgotten, with a message that says so in
// its own `ultimo_recado`; nothing is sent to the exchange.
EstadoLido<Carteira> carregar(bool modo_real);
EstadoLido<Carteira> carregar(bool modo_real, const std::filesystem::path& caminho);

// Writes the instance to its mode's file through a temporary file and a rename, so a crash
// mid-write leaves the previous file whole. A number that is not finite is refused before
// anything is written: it could not be read back. The error is the cause's text.
std::expected<void, std::string> gravar(const Carteira& carteira);

// Whether `texto` can stand as this state file (`nome`) in an import: it reads, and holds
// nothing from a later version. The error is the text for the user.
std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto);
std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho);

}  // namespace qor::app::pontas
