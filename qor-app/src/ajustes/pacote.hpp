#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajustes.hpp"

namespace qor::app {

inline constexpr const char* kSufixoAntesDaImportacao = ".antes-da-importacao";

// The dialog texts of the export and the import.
inline constexpr const char* kTituloExportar = "Exportar do QOR";
inline constexpr const char* kNomeExportado = "qor-exportado.json";
inline constexpr const char* kFiltroExportado = "Exportado do QOR";
inline constexpr const char* kTituloImportar = "Importar para o QOR";

// Writes the settings (key and secret emptied) and every readable state file into one
// JSON package at `caminho`. Gives the number of state files in it, or the error text.
std::expected<std::size_t, std::string> exportar_pacote(const Ajustes& ajustes, const std::filesystem::path& caminho);

struct Importado {
    Ajustes ajustes;                     // the merged settings, for the caller to put in place and save
    std::vector<std::string> arquivos;  // the names of the state files written, to be read again
    // The AI secrets dropped because the package moved their address to another server.
    std::vector<std::string> segredos_apagados;
};

// How an import checks one state file of a package before anything is replaced: with the
// reader of the file's owner (the name says which). The error is the text for the user.
using VerificarEstado = std::function<std::expected<void, std::string>(std::string_view nome, std::string_view texto)>;
using VerificadoresDeEstado = std::map<std::string, VerificarEstado, std::less<>>;

// Reads a package (first non-blank character "{") or a bare settings file of ours. Every
// state file of a package is checked first with its owner's reader from `verificadores`
// (a name without one is refused): one that does not read refuses the whole import before
// anything is written. The state files are then all written to temporary files and put in
// place only when every one was written; each file replaced, and config.toml, is first kept
// under its name plus ".antes-da-importacao" (numbered when that name is taken, so no
// earlier copy is lost). Touches neither the settings in use nor the content of config.toml.
std::expected<Importado, std::string> importar_pacote(const std::filesystem::path& caminho, const Ajustes& ajustes,
                                                      const VerificadoresDeEstado& verificadores);

// The result texts the settings window shows.
std::string mensagem_exportacao(const std::expected<std::size_t, std::string>& r, const std::filesystem::path& caminho);
std::string mensagem_importacao(const std::expected<Importado, std::string>& r, const std::filesystem::path& caminho);

}  // namespace qor::app
