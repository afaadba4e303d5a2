#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "b3/servicos.hpp"
#include "erro_dados.hpp"

namespace qor::data {

// Content checks applied to cached files before use and to downloads before they are kept.
bool parece_zip(std::string_view bytes);   // at least 2 bytes, starting "PK"
bool parece_json(std::string_view bytes);  // first byte past blanks and byte-order-mark bytes is "{"

using Checagem = bool (*)(std::string_view);

// Kind names of the day cache.
inline constexpr std::string_view kCotahistZip = "cotahist.zip";
inline constexpr std::string_view kPosicoesJson = "posicoes.json";
inline constexpr std::string_view kBdiJson = "bdi.json";

// The cache file name of a day's kind: "20240105-cotahist.zip".
std::string nome_no_cache(std::chrono::year_month_day dia, std::string_view tipo);

// Addresses of a day's files.
std::string url_cotahist(const ServicosB3& servicos, std::chrono::year_month_day dia);
std::string url_posicoes(const ServicosB3& servicos, std::chrono::year_month_day dia);

// A file's bytes and whether they came from the day cache (rather than from B3 just now).
struct Baixado {
    std::string bytes;
    bool do_cache = false;
};

// Whether a downloaded body is whole and what was asked for (read through, not only its first bytes).
using Aceitar = std::function<bool(const std::string&)>;

// One B3 file of a day: from the day cache when a cached copy passes `checagem`, otherwise
// downloaded and checked. A 404 or a body failing the check is `SemDados` for `dia` (the second
// marked as a reply without the file). A download is kept in the cache only once `aceitar` (when
// given) took it: a cut archive or an error page zipped must not stand in for the day on the next
// load. Failing to keep a good download in the cache does not fail the call.
std::expected<Baixado, ErroDados> baixar_arquivo(const std::string& url, const std::optional<std::filesystem::path>& cache,
                                                 std::string_view nome, Checagem checagem,
                                                 std::chrono::year_month_day dia, const ServicosB3& servicos,
                                                 const Aceitar& aceitar = {});

// `baixar_arquivo` followed by `ler` on the bytes; a download is cached only when `ler` took it.
// When the bytes came from the cache and `ler` refuses them (a file cut short still passes the
// first-bytes check), the cached file is removed and the file is downloaded and read once more.
template <class Ler>
auto baixar_e_ler(const std::string& url, const std::optional<std::filesystem::path>& cache, std::string_view nome,
                  Checagem checagem, std::chrono::year_month_day dia, const ServicosB3& servicos, Ler&& ler)
    -> decltype(ler(std::string{})) {
    using Lido = decltype(ler(std::string{}));
    std::optional<Lido> lido;
    const Aceitar aceitar = [&](const std::string& bytes) {
        lido.emplace(ler(bytes));
        return lido->has_value();
    };
    auto baixado = baixar_arquivo(url, cache, nome, checagem, dia, servicos, aceitar);
    if (!baixado) {
        return std::unexpected(std::move(baixado.error()));
    }
    if (!baixado->do_cache && lido) {
        return std::move(*lido);
    }
    auto do_cache = ler(std::move(baixado->bytes));
    if (do_cache) {
        return do_cache;
    }
    std::error_code ignorado;
    std::filesystem::remove(*cache / nome, ignorado);
    lido.reset();
    baixado = baixar_arquivo(url, cache, nome, checagem, dia, servicos, aceitar);
    if (!baixado) {
        return std::unexpected(std::move(baixado.error()));
    }
    if (baixado->do_cache || !lido) {
        return ler(std::move(baixado->bytes));
    }
    return std::move(*lido);
}

// Reads a whole file; nothing when its information cannot be had (no such file).
std::expected<std::optional<std::string>, std::error_code> ler_arquivo_se_existir(const std::filesystem::path& caminho);

// Creates the cache folder and writes a file into it atomically; the error names the path.
std::expected<void, ErroDados> gravar_no_cache(const std::filesystem::path& pasta, std::string_view nome,
                                               std::string_view conteudo);

}  // namespace qor::data
