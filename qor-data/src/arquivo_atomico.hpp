#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qor::data {

// Writes `conteudo` to a temporary file beside the target, flushes it to disk, renames it
// over the target and flushes the folder, so a crash or a power cut mid-write leaves the
// old file or the new one under the target's name, never half of one. The temporary file
// is removed when anything fails. Temporaries that a killed process left beside the
// target are removed by the first successful write of that target.
std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo);

// A temporary name for one write of that target: "<alvo>-<pid>-<n>.parcial", where n
// counts the calls of this process, so two writes of one file never share a temporary.
std::filesystem::path caminho_parcial(const std::filesystem::path& alvo);

struct OpcoesGravacao {
    // The temporary file beside the target; empty means a fresh `caminho_parcial(alvo)`.
    std::filesystem::path temporario;
    // Permissions of the file written (0600 for secrets), whatever the umask.
    unsigned modo = 0644;
    // Flush the file before the rename and the folder after it, so that a power cut leaves
    // the old or the new file, never an empty one. Caches, which can be fetched again, skip it.
    bool sincronizar = true;
    bool apagar_temporario_na_falha = true;
};

// The same, with the temporary name, mode and flushing chosen by the caller.
std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo,
                                                    const OpcoesGravacao& opcoes);

// Flushes a folder's entries (a rename or a removal inside it) to the disk.
std::expected<void, std::error_code> sincronizar_pasta(const std::filesystem::path& pasta);

// Removes the temporaries of `alvo` ("<alvo>-<pid>[-<n>].parcial", and the candle cache's
// "<stem>.<pid>-<n>.parcial") whose process no longer runs; a temporary of a live process,
// this one included, is left alone.
void remover_parciais_abandonados(const std::filesystem::path& alvo);

// Reads a whole file; a missing one is `std::errc::no_such_file_or_directory`.
std::expected<std::string, std::error_code> ler_arquivo(const std::filesystem::path& caminho);

}  // namespace qor::data
