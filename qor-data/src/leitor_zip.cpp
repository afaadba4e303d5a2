#include "leitor_zip.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace qor::data {

namespace {

struct FechaArquivo {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FechaEntrada {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string texto_do_erro(zip_error_t* erro) {
    const char* t = zip_error_strerror(erro);
    return t ? std::string(t) : std::string("erro desconhecido");
}

}  // namespace

std::expected<std::string, FalhaZip> ler_primeira_entrada_zip(std::string_view arquivo, std::size_t limite) {
    zip_error_t erro;
    if (arquivo.empty()) {
        // libzip takes no bytes at all for an empty archive; here it is no archive.
        zip_error_init_with_code(&erro, ZIP_ER_NOZIP);
        auto d = texto_do_erro(&erro);
        zip_error_fini(&erro);
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Invalido, std::move(d)});
    }
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(arquivo.data(), arquivo.size(), 0, &erro);
    if (!fonte) {
        auto d = texto_do_erro(&erro);
        zip_error_fini(&erro);
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Invalido, std::move(d)});
    }
    std::unique_ptr<zip_t, FechaArquivo> zip(zip_open_from_source(fonte, ZIP_RDONLY, &erro));
    if (!zip) {
        zip_source_free(fonte);
        auto d = texto_do_erro(&erro);
        zip_error_fini(&erro);
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Invalido, std::move(d)});
    }
    zip_error_fini(&erro);

    if (zip_get_num_entries(zip.get(), 0) <= 0) {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Vazio, "sem entradas"});
    }
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(zip.get(), 0, 0, &info) != 0) {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Invalido, texto_do_erro(zip_get_error(zip.get()))});
    }
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        return std::unexpected(
            FalhaZip{FalhaZip::Tipo::NaoSuportado, "unsupported Zip archive: Password required to decrypt file"});
    }
    if ((info.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(info.comp_method, 0)) {
        return std::unexpected(
            FalhaZip{FalhaZip::Tipo::NaoSuportado, "unsupported Zip archive: Compression method not supported"});
    }

    const auto grande = [] { return std::unexpected(FalhaZip{FalhaZip::Tipo::Grande, "conteúdo grande demais"}); };
    if ((info.valid & ZIP_STAT_SIZE) && info.size > limite) {
        return grande();
    }

    std::unique_ptr<zip_file_t, FechaEntrada> entrada(zip_fopen_index(zip.get(), 0, 0));
    if (!entrada) {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Leitura, texto_do_erro(zip_get_error(zip.get()))});
    }
    std::string conteudo;
    if (info.valid & ZIP_STAT_SIZE) {
        // The stated size is only a hint (it comes from the archive itself).
        conteudo.reserve(std::min<std::size_t>(std::size_t(info.size), std::size_t{1} << 26));
    }
    char bloco[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(entrada.get(), bloco, sizeof bloco);
        if (n < 0) {
            return std::unexpected(FalhaZip{FalhaZip::Tipo::Leitura, texto_do_erro(zip_file_get_error(entrada.get()))});
        }
        if (n == 0) {
            break;
        }
        if (std::size_t(n) > limite - conteudo.size()) {
            return grande();
        }
        conteudo.append(bloco, std::size_t(n));
    }
    return conteudo;
}

}  // namespace qor::data
