#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/erro.hpp"

namespace qor::app {

// A file that exists but gives no text: why, and its bytes when they could be read.
struct FalhaLeitura {
    std::string erro;
    std::optional<std::string> bytes;
};

// The whole text of a file the user's data lives in: none when the file is missing; a
// failure when it exists but cannot be read or is not UTF-8.
std::expected<std::optional<std::string>, FalhaLeitura> ler_texto_guardado(const std::filesystem::path& caminho);

// Keeps `conteudo` beside `caminho` under "<name><sufixo>", or "<name><sufixo>-2", "-3"…
// when that name is taken, so an earlier copy is never replaced; a copy already holding
// the same content is reused. Gives the copy's path or the cause's text.
std::expected<std::filesystem::path, std::string> guardar_copia(const std::filesystem::path& caminho,
                                                                std::string_view sufixo, std::string_view conteudo);

// Keeps a copy of a file that failed to read beside it, before anything overwrites it:
// "<name>.ilegivel", or "<name>.ilegivel-2", "-3"… so an earlier kept copy is never
// replaced (a copy with the same content is reused). A file whose bytes could not be read
// at all (`conteudo` null) is moved to that name instead. Gives the notice for the user,
// which names the file, the fault and the copy; `consequencia` says what was used instead.
std::string guardar_ilegivel(const std::filesystem::path& caminho, const std::string* conteudo,
                             std::string_view erro, std::string_view consequencia);

// Before a save replaces `caminho`, whose file does not read: keeps it aside as a load does (its
// bytes `conteudo` copied, or the file moved when they could not be read at all; a copy already kept
// is reused), since the load may have failed to and the save would then destroy the only copy. What
// is no file (a folder) is left for the rename to refuse. The error says why the save must not go on.
std::expected<void, std::string> guardar_antes_de_substituir(const std::filesystem::path& caminho,
                                                             const std::string* conteudo);

// The file at `caminho` as a save is about to replace it: kept aside first when it is there and
// `le_bem` refuses its text (or its bytes cannot be read). The error says why the save must not go on.
template <class F>
std::expected<void, std::string> proteger_antes_de_gravar(const std::filesystem::path& caminho, F&& le_bem) {
    auto atual = ler_texto_guardado(caminho);
    if (!atual) {
        const auto& f = atual.error();
        return guardar_antes_de_substituir(caminho, f.bytes ? &*f.bytes : nullptr);
    }
    if (!*atual || le_bem(std::string_view(**atual))) return {};
    return guardar_antes_de_substituir(caminho, &**atual);
}

// A state file as its owner loads it: the record, and a notice when the file was there
// but could not be read (its copy kept aside, the owner starting from `vazio`).
template <class T>
struct EstadoLido {
    T registro;
    std::optional<std::string> aviso;
};

// `ler` turns the whole text into the record (a `json::Resultado<T>`).
template <class T, class F>
EstadoLido<T> carregar_arquivo_de_estado(const std::filesystem::path& caminho, F&& ler, T vazio) {
    auto texto = ler_texto_guardado(caminho);
    if (!texto) {
        const auto& f = texto.error();
        return {std::move(vazio), guardar_ilegivel(caminho, f.bytes ? &*f.bytes : nullptr, f.erro, "começou vazio")};
    }
    if (!*texto) return {std::move(vazio), std::nullopt};
    data::json::Resultado<T> r = ler(std::string_view(**texto));
    if (!r) return {std::move(vazio), guardar_ilegivel(caminho, &**texto, r.error().texto(), "começou vazio")};
    return {std::move(*r), std::nullopt};
}

// A state file holding `membro`, a member this version does not know, was written by a later
// version of the program. The texts: why an import refuses it, the notice when it is loaded
// and why a save does not write over it.
std::string texto_de_versao_mais_nova(std::string_view nome, std::string_view membro);
std::string aviso_de_versao_mais_nova(std::string_view nome, std::string_view membro);
std::string recusa_de_versao_mais_nova(std::string_view nome, std::string_view membro);

// Writes a state file whole through a temporary file, creating its folder first. The
// error is the cause's text.
std::expected<void, std::string> gravar_arquivo_de_estado(const std::filesystem::path& caminho, std::string_view texto);

}  // namespace qor::app
