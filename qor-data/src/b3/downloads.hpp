#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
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

// One B3 file of a day: from the day cache when a cached copy passes `checagem`, otherwise
// downloaded, checked and kept in the cache. A 404 or a body failing the check is
// `SemDados` for `dia` (the second marked as a reply without the file). Failing to keep a good download in the cache does not fail the call.
std::expected<Baixado, ErroDados> baixar_arquivo(const std::string& url, const std::optional<std::filesystem::path>& cache,
                                                 std::string_view nome, Checagem checagem,
                                                 std::chrono::year_month_day dia, const ServicosB3& servicos);

// `baixar_arquivo` followed by `ler` on the bytes. When the bytes came from the cache and
// `ler` refuses them (a file cut short still passes the first-bytes check), the cached file
// is removed and the file is downloaded and read once more.
template <class Ler>
auto baixar_e_ler(const std::string& url, const std::optional<std::filesystem::path>& cache, std::string_view nome,
                  Checagem checagem, std::chrono::year_month_day dia, const ServicosB3& servicos, Ler&& ler)
    -> decltype(ler(std::string{})) {
    auto baixado = baixar_arquivo(url, cache, nome, checagem, dia, servicos);
    if (!baixado) {
        return std::unexpected(std::move(baixado.error()));
    }
    const bool do_cache = baixado->do_cache;
    auto lido = ler(std::move(baixado->bytes));
    if (lido || !do_cache) {
        return lido;
    }
    std::error_code ignorado;
    std::filesystem::remove(*cache / nome, ignorado);
    baixado = baixar_arquivo(url, cache, nome, checagem, dia, servicos);
    if (!baixado) {
        return std::unexpected(std::move(baixado.error()));
    }
    return ler(std::move(baixado->bytes));
}

// Reads a whole file; nothing when its information cannot be had (no such file).
std::expected<std::optional<std::string>, std::error_code> ler_arquivo_se_existir(const std::filesystem::path& caminho);

// Creates the cache folder and writes a file into it atomically; the error names the path.
std::expected<void, ErroDados> gravar_no_cache(const std::filesystem::path& pasta, std::string_view nome,
                                               std::string_view conteudo);

}  // namespace qor::data
