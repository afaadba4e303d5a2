#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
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
    Ajustes ajustes;          // the merged settings, for the caller to put in place and save
    std::size_t arquivos = 0;  // state files written
    // The AI secrets dropped because the package moved their address to another server.
    std::vector<std::string> segredos_apagados;
};

// Reads a package (first non-blank character "{") or a bare settings file. The state
// files of a package are all written to temporary files first and put in place only when
// every one was written; each file replaced is first kept under its name plus
// ".antes-da-importacao" (numbered when that name is taken, so no earlier copy is lost).
// Touches neither the settings in use nor config.toml.
std::expected<Importado, std::string> importar_pacote(const std::filesystem::path& caminho, const Ajustes& ajustes);

// The result texts the settings window shows.
std::string mensagem_exportacao(const std::expected<std::size_t, std::string>& r, const std::filesystem::path& caminho);
std::string mensagem_importacao(const std::expected<Importado, std::string>& r, const std::filesystem::path& caminho);

}  // namespace qor::app
