#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qor::data {

// Writes `conteudo` to "<alvo>-<pid>.parcial" beside the target, flushes it to disk and
// renames it over the target, so a crash mid-write never leaves a half-written file under
// the target's name. The partial file is removed when anything fails.
std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo);

// The temporary name used by `gravar_atomico` for that target in this process.
std::filesystem::path caminho_parcial(const std::filesystem::path& alvo);

struct OpcoesGravacao {
    // The temporary file beside the target; empty means `caminho_parcial(alvo)`.
    std::filesystem::path temporario;
    // Permissions of the file written (0600 for secrets), whatever the umask.
    unsigned modo = 0644;
    // Flush to the disk before the rename, so that a power cut leaves the old or the new
    // file, never an empty one. Caches, which can be fetched again, skip it.
    bool sincronizar = true;
    bool apagar_temporario_na_falha = true;
};

// The same, with the temporary name, mode and flushing chosen by the caller.
std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo,
                                                    const OpcoesGravacao& opcoes);

// Reads a whole file; a missing one is `std::errc::no_such_file_or_directory`.
std::expected<std::string, std::error_code> ler_arquivo(const std::filesystem::path& caminho);

}  // namespace qor::data
