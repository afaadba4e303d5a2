#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qor::data {

// Writes `conteudo` to "<alvo>-<pid>.parcial" beside the target, flushes it to disk and
// renames it over the target, so a crash mid-write never leaves a half-written file under
// the target's name. The partial file is removed when anything fails.
std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo);

// The temporary name used by `gravar_atomico` for that target in this process.
std::filesystem::path caminho_parcial(const std::filesystem::path& alvo);

}  // namespace qor::data
