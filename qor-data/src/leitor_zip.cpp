/*
 * Unpacks the first entry of a ZIP archive with libzip, either from memory into a string or from a
 * file in blocks. Both paths open the archive, check the entry's directory record, open the entry
 * and run the same block loop, stopping at the first step that fails. Failures from the library
 * are turned into a kind, a Portuguese text and the library's own words before the error object
 * that holds them is released. The archive and entry handles are owned by smart pointers, with the
 * entry declared after the archive so that it is closed first.
 */
#include "leitor_zip.hpp"
#include "textos_de_falha.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qor::data {

namespace {

// `zip_discard` closes the archive without writing anything back, and releases the source it was
// opened from.
struct FechaArquivo {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FechaEntrada {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

using Zip = std::unique_ptr<zip_t, FechaArquivo>;
using Entrada = std::unique_ptr<zip_file_t, FechaEntrada>;

// What a libzip error says of the archive, in Portuguese.
const char* texto_do_codigo(int codigo) {
    // The texts are literals, so the returned pointer stays valid for the whole run. Codes not
    // listed share the general text at the end.
    switch (codigo) {
        case ZIP_ER_NOZIP: return "não é um arquivo ZIP inteiro";  // libzip cannot tell a cut one from another file
        case ZIP_ER_INCONS:
        case ZIP_ER_SEEK: return "o ZIP está danificado ou incompleto";
        case ZIP_ER_EOF: return "o ZIP acaba antes da hora: está incompleto";
        case ZIP_ER_READ: return "erro de leitura do arquivo";
        case ZIP_ER_CRC: return "o conteúdo não confere com a soma de verificação do ZIP: arquivo danificado";
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA: return "os dados comprimidos do ZIP estão danificados";
        case ZIP_ER_COMPNOTSUPP: return "o ZIP usa um método de compressão que o app não lê";
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD: return "o ZIP está protegido por senha";
        case ZIP_ER_MULTIDISK: return "ZIP dividido em vários volumes não é aceito";
        case ZIP_ER_MEMORY: return "memória insuficiente";
        case ZIP_ER_OPEN: return "o arquivo não pôde ser aberto";
        default: return "o ZIP não pôde ser lido";
    }
}

// A failure of kind `tipo` told by libzip's `erro`: the user's text and the library's words.
FalhaZip falha(FalhaZip::Tipo tipo, zip_error_t* erro) {
    // The string belongs to `erro`, so it is copied into the result here; callers must call this
    // before `zip_error_fini`.
    const char* t = zip_error_strerror(erro);
    return FalhaZip{tipo, texto_do_codigo(zip_error_code_zip(erro)), t ? std::string(t) : std::string()};
}

// Opens the archive read from `fonte` (taken over, also on failure).
std::expected<Zip, FalhaZip> abrir(zip_source_t* fonte) {
    zip_error_t erro;
    zip_error_init(&erro);
    // On success the archive owns `fonte`. On failure it does not, so the branch below has to free
    // it, or the source and what it holds would leak.
    Zip zip(zip_open_from_source(fonte, ZIP_RDONLY, &erro));
    if (!zip) {
        zip_source_free(fonte);
        auto f = falha(FalhaZip::Tipo::Invalido, &erro);
        zip_error_fini(&erro);
        return std::unexpected(std::move(f));
    }
    zip_error_fini(&erro);
    return zip;
}

// The archive held in `arquivo` (which must outlive it), opened.
std::expected<Zip, FalhaZip> abrir_na_memoria(std::string_view arquivo) {
    zip_error_t erro;
    if (arquivo.empty()) {
        // libzip takes no bytes at all for an empty archive; here it is no archive.
        zip_error_init_with_code(&erro, ZIP_ER_NOZIP);
        auto f = falha(FalhaZip::Tipo::Invalido, &erro);
        zip_error_fini(&erro);
        return std::unexpected(std::move(f));
    }
    zip_error_init(&erro);
    // The 0 tells libzip not to free the bytes, which remain the caller's; it reads them in place.
    zip_source_t* fonte = zip_source_buffer_create(arquivo.data(), arquivo.size(), 0, &erro);
    if (!fonte) {
        auto f = falha(FalhaZip::Tipo::Invalido, &erro);
        zip_error_fini(&erro);
        return std::unexpected(std::move(f));
    }
    zip_error_fini(&erro);
    return abrir(fonte);
}

// The first entry's directory record, refused when it cannot be read as plain deflated data.
std::expected<zip_stat_t, FalhaZip> conferir_primeira(zip_t* zip) {
    // Tested before asking for entry 0, so that an empty archive gets the kind `Vazio` and not a
    // library error about a bad index.
    if (zip_get_num_entries(zip, 0) <= 0) {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Vazio, "o ZIP não tem nenhum arquivo dentro", "sem entradas"});
    }
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(zip, 0, 0, &info) != 0) {
        return std::unexpected(falha(FalhaZip::Tipo::Invalido, zip_get_error(zip)));
    }
    // A folder has no content: an archive that starts with one does not hold what it should.
    if ((info.valid & ZIP_STAT_NAME) && info.name != nullptr) {
        const std::string_view nome(info.name);
        if (!nome.empty() && nome.back() == '/') {
            return std::unexpected(
                FalhaZip{FalhaZip::Tipo::Invalido, "a primeira entrada é uma pasta, não um arquivo", std::string(nome)});
        }
    }
    // A field of the record means something only when its bit in `valid` is set. Refusing
    // encryption here gives the kind `NaoSuportado`; left to `abrir_primeira`, the same archive
    // would come out as `Leitura`.
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::NaoSuportado, "o ZIP está protegido por senha",
                                        "unsupported Zip archive: Password required to decrypt file"});
    }
    // The 0 asks whether the method can be unpacked, not whether it can be used for packing.
    if ((info.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(info.comp_method, 0)) {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::NaoSuportado, texto_do_codigo(ZIP_ER_COMPNOTSUPP),
                                        "unsupported Zip archive: Compression method not supported"});
    }
    // The copied record still holds a name pointer owned by the archive, so the name must not be
    // used after the archive is closed.
    return info;
}

std::expected<Entrada, FalhaZip> abrir_primeira(zip_t* zip) {
    // With flags 0 the entry is read decompressed, and libzip compares the checksum when the
    // reading reaches the end.
    Entrada entrada(zip_fopen_index(zip, 0, 0));
    if (!entrada) {
        return std::unexpected(falha(FalhaZip::Tipo::Leitura, zip_get_error(zip)));
    }
    return entrada;
}

// Reads the entry in blocks of `buffer` until its end or until `bloco` says stop.
std::expected<void, FalhaZip> ler_em_blocos(zip_file_t* entrada, std::span<char> buffer,
                                            const std::function<bool(std::string_view)>& bloco) {
    for (;;) {
        // A read may give fewer bytes than the buffer holds, so the view passed on is cut to `n`.
        // Zero means the end of the entry, or a buffer of size zero.
        const zip_int64_t n = zip_fread(entrada, buffer.data(), buffer.size());
        if (n < 0) {
            return std::unexpected(falha(FalhaZip::Tipo::Leitura, zip_file_get_error(entrada)));
        }
        if (n == 0) return {};
        // Stopping here counts as success, and the checksum at the end of the entry is then not
        // reached. A caller that must tell a stop from a full read has to note it itself.
        if (!bloco(std::string_view(buffer.data(), std::size_t(n)))) return {};
    }
}

}  // namespace

std::expected<std::string, FalhaZip> ler_primeira_entrada_zip(std::string_view arquivo, std::size_t limite) {
    auto zip = abrir_na_memoria(arquivo);
    if (!zip) return std::unexpected(zip.error());
    auto info = conferir_primeira(zip->get());
    if (!info) return std::unexpected(info.error());
    const auto grande = [] {
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Grande, "conteúdo grande demais", "conteúdo grande demais"});
    };
    // The comparison is strict, so an entry of exactly `limite` bytes is accepted.
    if ((info->valid & ZIP_STAT_SIZE) && info->size > limite) {
        return grande();
    }
    auto entrada = abrir_primeira(zip->get());
    if (!entrada) return std::unexpected(entrada.error());
    std::string conteudo;
    if (info->valid & ZIP_STAT_SIZE) {
        // The stated size is only a hint (it comes from the archive itself).
        conteudo.reserve(std::min<std::size_t>(std::size_t(info->size), std::size_t{1} << 26));
    }
    char bloco[1 << 16];
    bool passou = false;
    auto lido = ler_em_blocos(entrada->get(), bloco, [&](std::string_view b) {
        // `conteudo` never exceeds `limite`, so the subtraction cannot wrap around, as adding the
        // two sizes might. With a limit of 100000 and full blocks of 65536, the first fits and
        // leaves 34464, so the second is refused before it is appended.
        if (b.size() > limite - conteudo.size()) {
            passou = true;
            return false;
        }
        conteudo.append(b);
        return true;
    });
    if (!lido) return std::unexpected(lido.error());
    // The block loop reports a stop as success, so without this flag a truncated content would be
    // returned as if whole.
    if (passou) return grande();
    return conteudo;
}

namespace {

// The archive file at `caminho`, opened.
std::expected<Zip, FalhaZip> abrir_arquivo(const std::filesystem::path& caminho) {
    std::FILE* arquivo = std::fopen(caminho.c_str(), "rb");
    if (!arquivo) {
        // Saved at once, since later library calls may change `errno`.
        const int numero = errno;
        return std::unexpected(FalhaZip{FalhaZip::Tipo::Arquivo, texto_do_sistema(numero), std::strerror(numero)});
    }
    zip_error_t erro;
    zip_error_init(&erro);
    // Start 0 and length -1 take the file from its beginning to its end. Once the source exists it
    // owns `arquivo` and closes it; if creation fails, the file is still ours to close.
    zip_source_t* fonte = zip_source_filep_create(arquivo, 0, -1, &erro);
    if (!fonte) {
        std::fclose(arquivo);
        auto f = falha(FalhaZip::Tipo::Invalido, &erro);
        zip_error_fini(&erro);
        return std::unexpected(std::move(f));
    }
    zip_error_fini(&erro);
    return abrir(fonte);
}

}  // namespace

std::expected<void, FalhaZip> ler_primeira_entrada_zip_em_blocos(const std::filesystem::path& caminho,
                                                                  std::span<char> buffer,
                                                                  const std::function<bool(std::string_view)>& bloco) {
    auto zip = abrir_arquivo(caminho);
    if (!zip) return std::unexpected(zip.error());
    auto info = conferir_primeira(zip->get());
    if (!info) return std::unexpected(info.error());
    auto entrada = abrir_primeira(zip->get());
    if (!entrada) return std::unexpected(entrada.error());
    // The result is built before the handles are destroyed, so an error read from the entry is
    // already copied when the entry closes.
    return ler_em_blocos(entrada->get(), buffer, bloco);
}

std::expected<void, FalhaZip> conferir_diretorio_zip(const std::filesystem::path& caminho) {
    // The entry opened and not one byte of it read.
    char nada[1];
    // A span of size 0 makes the first read return 0, which ends the loop with success before the
    // callback is ever called. The array just supplies a valid pointer.
    return ler_primeira_entrada_zip_em_blocos(caminho, std::span<char>(nada, 0), [](std::string_view) { return false; });
}

}  // namespace qor::data
