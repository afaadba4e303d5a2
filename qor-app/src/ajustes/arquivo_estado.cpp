/*
 * Reads the files that keep the user's data, puts aside what cannot be read and writes new content
 * in their place. A read ends as text, as nothing when the file is missing, or as a failure that
 * carries the bytes if they were obtained. Those bytes decide how the old file is kept: with them
 * a copy is made, without them the file itself is renamed. Loads turn the outcome into a notice,
 * while saves stop if nothing could be kept. The functions share no state, so what was kept
 * earlier is found again only by looking at the names on disk.
 */
#include "ajustes/arquivo_estado.hpp"

#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "utf8.hpp"
#include "textos_de_falha.hpp"

namespace qor::app {

namespace fs = std::filesystem;

std::expected<std::optional<std::string>, FalhaLeitura> ler_texto_guardado(const fs::path& caminho) {
    auto texto = data::ler_arquivo(caminho);
    if (!texto) {
        // A missing file is a success with an empty value, so a first run starts from defaults
        // without a notice.
        if (texto.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
        return std::unexpected(FalhaLeitura{data::texto_do_sistema(texto.error()), std::nullopt});
    }
    // The bytes travel with the failure, so the caller can copy them without reading the file
    // again.
    if (auto f = data::falha_utf8(*texto)) return std::unexpected(FalhaLeitura{f->descricao, std::move(*texto)});
    return std::optional<std::string>{std::move(*texto)};
}

std::expected<fs::path, std::string> guardar_copia(const fs::path& caminho, std::string_view sufixo,
                                                   std::string_view conteudo) {
    // For config.toml and ".ilegivel", n = 1 tries config.toml.ilegivel and n = 2 tries
    // config.toml.ilegivel-2. The search gives up when the name for n = 1000 is also taken by
    // other content.
    for (int n = 1;; ++n) {
        fs::path copia = caminho;
        copia += n == 1 ? std::string(sufixo) : fmt::format("{}-{}", sufixo, n);
        std::error_code ec;
        // The link itself is examined, not its target, so a dangling link counts as taken. So does
        // a name whose status cannot be determined.
        if (fs::symlink_status(copia, ec).type() != fs::file_type::not_found) {
            auto antigo = data::ler_arquivo(copia);
            // Loading the same broken file again ends here instead of adding another copy.
            if (antigo && *antigo == conteudo) return copia;
            if (n >= 1000) return std::unexpected("cópias demais ao lado de " + caminho.filename().string());
            continue;
        }
        data::OpcoesGravacao o;
        o.modo = 0600;  // the copy may hold what the user keeps private
        if (auto r = data::gravar_atomico(copia, conteudo, o); !r) {
            return std::unexpected(data::texto_do_sistema(r.error()));
        }
        return copia;
    }
}

namespace {

// Moves a file that cannot even be read (permissions) out of the way under the first free
// "<name><sufixo>[-n]": its bytes are not ours to copy, but the next save must not
// replace it.
std::expected<fs::path, std::string> por_de_lado(const fs::path& caminho, std::string_view sufixo) {
    for (int n = 1; n <= 1000; ++n) {
        fs::path destino = caminho;
        destino += n == 1 ? std::string(sufixo) : fmt::format("{}-{}", sufixo, n);
        std::error_code ec;
        if (fs::symlink_status(destino, ec).type() != fs::file_type::not_found) continue;
        // The new name stays in the same folder, and renaming does not need permission to read the
        // file.
        fs::rename(caminho, destino, ec);
        if (ec) return std::unexpected(data::texto_do_sistema(ec));
        return destino;
    }
    return std::unexpected("cópias demais ao lado de " + caminho.filename().string());
}

}  // namespace

// A failure to keep the file becomes part of the notice, so loading goes on either way.
std::string guardar_ilegivel(const fs::path& caminho, const std::string* conteudo, std::string_view erro,
                             std::string_view consequencia) {
    const std::string nome = caminho.filename().string();
    if (conteudo == nullptr) {
        auto guardado = por_de_lado(caminho, ".ilegivel");
        if (!guardado) {
            return fmt::format("{} está ilegível ({}) e {}; não consegui guardá-lo à parte: {}.", nome, erro,
                               consequencia, guardado.error());
        }
        return fmt::format("{} está ilegível ({}) e {}; ele foi guardado à parte como {}.", nome, erro, consequencia,
                           guardado->filename().string());
    }
    auto copia = guardar_copia(caminho, ".ilegivel", *conteudo);
    if (!copia) {
        return fmt::format("{} está ilegível ({}) e {}; não consegui guardar uma cópia dele: {}.", nome, erro,
                           consequencia, copia.error());
    }
    return fmt::format("{} está ilegível ({}) e {}; uma cópia dele está em {}.", nome, erro, consequencia,
                       copia->filename().string());
}

std::expected<void, std::string> guardar_antes_de_substituir(const fs::path& caminho, const std::string* conteudo) {
    // A folder or other odd thing under the name: the rename cannot replace it, and says so.
    std::error_code ec;
    if (conteudo == nullptr && fs::symlink_status(caminho, ec).type() != fs::file_type::regular) return {};
    // If the load already kept these bytes, the same copy is found and the save proceeds.
    auto guardado =
        conteudo != nullptr ? guardar_copia(caminho, ".ilegivel", *conteudo) : por_de_lado(caminho, ".ilegivel");
    if (guardado) return {};
    return std::unexpected(fmt::format(
        "{} está ilegível e não consegui guardar uma cópia dele antes de gravar por cima ({}); ele ficou como estava",
        caminho.filename().string(), guardado.error()));
}

// Has no final full stop because the two texts below continue the sentence.
std::string texto_de_versao_mais_nova(std::string_view nome, std::string_view membro) {
    return fmt::format("{} foi gravado por uma versão mais nova do QOR (traz \"{}\", que esta versão não conhece)",
                       nome, membro);
}

std::string aviso_de_versao_mais_nova(std::string_view nome, std::string_view membro) {
    return fmt::format("{}: ele foi lido, mas esta versão não vai regravá-lo, para não perder o que a outra guardou. "
                       "Use a versão mais nova para mexer nele.",
                       texto_de_versao_mais_nova(nome, membro));
}

std::string recusa_de_versao_mais_nova(std::string_view nome, std::string_view membro) {
    return fmt::format("{}; esta versão não o substitui, para não perder o que a outra guardou",
                       texto_de_versao_mais_nova(nome, membro));
}

// Does not look at what it replaces: callers run `proteger_antes_de_gravar` first, as
// `ArquivoDeEstado::gravar` does.
std::expected<void, std::string> gravar_arquivo_de_estado(const fs::path& caminho, std::string_view texto) {
    std::error_code ec;
    fs::create_directories(caminho.parent_path(), ec);
    // An existing folder sets no error, so `ec` is tested and not the returned bool.
    if (ec) return std::unexpected(data::texto_do_sistema(ec));
    auto r = data::gravar_atomico(caminho, texto);
    if (!r) return std::unexpected(data::texto_do_sistema(r.error()));
    return {};
}

}  // namespace qor::app
