/*
 * Brings in one B3 file of a day, from the cache folder when the copy there passes the first-bytes
 * check and over HTTP otherwise. `baixar_arquivo` drives the rest: it tries the disk, then the
 * network, sorts failures into kinds, and stores a body only after `checagem` and, when given,
 * `aceitar` took it. The `do_cache` flag of its result tells the caller which path the bytes took,
 * and so whether `aceitar` has already been offered them.
 */
#include "b3/downloads.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include "arquivo_atomico.hpp"
#include "datas.hpp"
#include "http/cliente.hpp"

namespace qor::data {

using namespace std::chrono;

bool parece_zip(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K'; }

bool parece_json(std::string_view bytes) {
    for (const char c : bytes) {
        // The cast matters: where char is signed, the byte 0xEF would be negative and match none
        // of the cases below.
        switch (static_cast<unsigned char>(c)) {
            case '\t': case '\n': case '\f': case '\r': case ' ': case 0xEF: case 0xBB: case 0xBF:
                continue;
            default:
                return c == '{';
        }
    }
    // Reached when the input is empty or holds nothing but skipped bytes.
    return false;
}

std::string nome_no_cache(year_month_day dia, std::string_view tipo) {
    return texto_data_compacta(dia) + "-" + std::string(tipo);
}

// The date goes day first here, so 5 January 2024 gives COTAHIST_D05012024.ZIP, while the cache
// name of the same day starts with 20240105.
std::string url_cotahist(const ServicosB3& servicos, year_month_day dia) {
    return fmt::format("{}/InstDados/SerHist/COTAHIST_D{:02}{:02}{:04}.ZIP", servicos.historico, unsigned(dia.day()),
                       unsigned(dia.month()), int(dia.year()));
}

std::string url_posicoes(const ServicosB3& servicos, year_month_day dia) {
    return fmt::format("{}/json/{}/Posicoes/Empresa/SI_C_OPCPOSABEMP.json", servicos.site, texto_data_compacta(dia));
}

std::expected<std::optional<std::string>, std::error_code> ler_arquivo_se_existir(const std::filesystem::path& caminho) {
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0) {
        return std::optional<std::string>{};  // no information about it: treated as absent
    }
    auto lido = ler_arquivo(caminho);
    if (!lido) {
        return std::unexpected(lido.error());
    }
    return std::optional<std::string>{std::move(*lido)};
}

std::expected<void, ErroDados> gravar_no_cache(const std::filesystem::path& pasta, std::string_view nome,
                                               std::string_view conteudo) {
    std::error_code ec;
    // A folder that already exists leaves `ec` clear, so repeated calls go through.
    std::filesystem::create_directories(pasta, ec);
    if (ec) {
        return std::unexpected(ErroDados::io(pasta.string(), ec));
    }
    const auto caminho = pasta / nome;
    OpcoesGravacao opcoes;
    opcoes.sincronizar = false;  // everything in the cache can be fetched again
    if (auto r = gravar_atomico(caminho, conteudo, opcoes); !r) {
        return std::unexpected(ErroDados::io(caminho.string(), r.error()));
    }
    return {};
}

std::expected<Baixado, ErroDados> baixar_arquivo(const std::string& url, const std::optional<std::filesystem::path>& cache,
                                                 std::string_view nome, Checagem checagem, year_month_day dia,
                                                 const ServicosB3& servicos, const Aceitar& aceitar) {
    if (cache) {
        const auto caminho = *cache / nome;
        auto lido = ler_arquivo_se_existir(caminho);
        // A cached file that exists but cannot be read ends the call; only an absent or refused
        // one leads to the download.
        if (!lido) {
            return std::unexpected(ErroDados::io(caminho.string(), lido.error()));
        }
        if (*lido) {
            // `aceitar` is not run on a cached copy. `baixar_e_ler` sees `do_cache` set and reads
            // the bytes itself.
            if (checagem(**lido)) {
                return Baixado{std::move(**lido), true};
            }
            std::error_code ignorado;
            std::filesystem::remove(caminho, ignorado);
        }
    }

    auto cliente = http::Cliente::criar({kAgenteB3, servicos.download_conexao, servicos.download_total, {}});
    if (!cliente) {
        return std::unexpected(ErroDados::busca("(cliente http)", cliente.error()));
    }
    auto resposta = cliente->get(url);
    if (!resposta) {
        return std::unexpected(ErroDados::busca(url, resposta.error().descricao));
    }
    // Tested before the general status check, which would otherwise report a day without a file as
    // a failed fetch.
    if (resposta->status == 404) {
        return std::unexpected(ErroDados::sem_dados(dia));
    }
    if (!resposta->sucesso()) {
        return std::unexpected(ErroDados::busca(url, http::texto_status(resposta->status)));
    }
    if (!checagem(resposta->corpo)) {
        return std::unexpected(ErroDados::SemDados{dia, true});
    }
    // A refused body still comes back as a success, but uncached, so that `baixar_e_ler` can
    // return the error its reader stored.
    if (aceitar && !aceitar(resposta->corpo)) {
        return Baixado{std::move(resposta->corpo), false};  // the caller has the reading's failure
    }
    if (cache) {
        // The cache only spares a later download: a folder that cannot be written must not
        // make a good file unusable, so a failure here is dropped.
        (void)gravar_no_cache(*cache, nome, resposta->corpo);
    }
    return Baixado{std::move(resposta->corpo), false};
}

}  // namespace qor::data
