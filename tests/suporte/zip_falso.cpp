/*
 * Builds ZIP archives in memory with libzip and patches header fields directly in the bytes to
 * make faulty variants. The patching functions work on their own copy of the archive, locate the
 * first entry through cabecalhos and change the same field in both headers. The local offset is 2
 * lower than the central one each time, because the central header has an extra two-byte version
 * field near its start.
 */
#include "zip_falso.hpp"

#include <zip.h>

#include <cstring>
#include <ctime>
#include <stdexcept>

namespace qor::teste {

namespace {

// Little-endian, as ZIP stores its numbers: bytes 50 4B 05 06 give 0x06054b50. Without the
// unsigned cast, a byte above 0x7F could be sign-extended over the others.
std::uint32_t ler32(const std::string& z, std::size_t p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(z[p + std::size_t(i)]);
    }
    return v;
}

std::uint16_t ler16(const std::string& z, std::size_t p) {
    return std::uint16_t(static_cast<unsigned char>(z[p]) | (static_cast<unsigned char>(z[p + 1]) << 8));
}

void escrever16(std::string& z, std::size_t p, std::uint16_t v) {
    z[p] = char(v & 0xFF);
    z[p + 1] = char(v >> 8);
}

void escrever32(std::string& z, std::size_t p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        z[p + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }
}

// Offsets of the first entry's central and local headers.
std::pair<std::size_t, std::size_t> cabecalhos(const std::string& z) {
    if (z.size() < 22) {
        throw std::invalid_argument("não é um ZIP");
    }
    // The end record is 22 bytes plus an optional comment, so the search starts at the last place
    // it fits and walks back.
    std::size_t fim = z.size() - 22;
    while (ler32(z, fim) != 0x06054b50) {
        if (fim == 0) {
            throw std::invalid_argument("ZIP sem diretório central");
        }
        --fim;
    }
    const std::size_t central = ler32(z, fim + 16);
    // An archive from zip_vazio is rejected here: its offset is 0, where the end record's own
    // signature stands.
    if (ler32(z, central) != 0x02014b50) {
        throw std::invalid_argument("ZIP sem entradas");
    }
    const std::size_t local = ler32(z, central + 42);
    return {central, local};
}

}  // namespace

std::string montar_zip(const std::vector<EntradaZip>& entradas) {
    // libzip writes no archive when there are no entries, so that case is built by hand.
    if (entradas.empty()) {
        return zip_vazio();
    }
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    if (!fonte) {
        throw std::runtime_error("libzip: fonte");
    }
    // zip_close releases the reference the archive took over; this extra one keeps the written
    // bytes readable afterwards.
    zip_source_keep(fonte);
    zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    if (!z) {
        zip_source_free(fonte);
        throw std::runtime_error("libzip: abrir");
    }
    for (const auto& e : entradas) {
        // The bytes are not copied: libzip reads them during zip_close, so entradas must stay
        // alive until then.
        zip_source_t* dados = zip_source_buffer(z, e.conteudo.data(), e.conteudo.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.nome.c_str(), dados, ZIP_FL_ENC_UTF_8);
        // Only a successful add takes ownership of dados.
        if (i < 0) {
            zip_source_free(dados);
            zip_discard(z);
            zip_source_free(fonte);
            throw std::runtime_error("libzip: adicionar");
        }
        zip_set_file_compression(z, zip_uint64_t(i), e.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // A fixed time stamp, so the same entries always give the same bytes.
        zip_file_set_mtime(z, zip_uint64_t(i), time_t{1710460800}, 0);
    }
    // Compression and writing happen here; a failed close leaves the archive open, hence the
    // discard.
    if (zip_close(z) != 0) {
        zip_discard(z);
        zip_source_free(fonte);
        throw std::runtime_error("libzip: fechar");
    }
    std::string r;
    if (zip_source_open(fonte) == 0) {
        char bloco[1 << 16];
        zip_int64_t n;
        while ((n = zip_source_read(fonte, bloco, sizeof bloco)) > 0) {
            r.append(bloco, std::size_t(n));
        }
        zip_source_close(fonte);
    }
    zip_source_free(fonte);
    zip_error_fini(&erro);
    return r;
}

std::string zip_vazio() {
    std::string r(22, '\0');
    escrever32(r, 0, 0x06054b50);
    return r;
}

std::string zip_com_metodo(std::string zip, std::uint16_t metodo) {
    const auto [central, local] = cabecalhos(zip);
    escrever16(zip, central + 10, metodo);
    escrever16(zip, local + 8, metodo);
    return zip;
}

std::string zip_cifrado(std::string zip) {
    const auto [central, local] = cabecalhos(zip);
    // The OR keeps the other flags, so 0x0800 becomes 0x0801; the entry's data is not encrypted.
    escrever16(zip, central + 8, std::uint16_t(ler16(zip, central + 8) | 1));
    escrever16(zip, local + 6, std::uint16_t(ler16(zip, local + 6) | 1));
    return zip;
}

std::string zip_com_crc_errado(std::string zip) {
    const auto [central, local] = cabecalhos(zip);
    // Unsigned addition wraps, so even 0xFFFFFFFF changes, to 0.
    const std::uint32_t crc = ler32(zip, central + 16) + 1;
    escrever32(zip, central + 16, crc);
    escrever32(zip, local + 14, crc);
    return zip;
}

std::string zip_com_tamanho_declarado(std::string zip, std::uint32_t tamanho) {
    const auto [central, local] = cabecalhos(zip);
    // The compressed size is left alone, so the entry's data can still be delimited.
    escrever32(zip, central + 24, tamanho);
    escrever32(zip, local + 22, tamanho);
    return zip;
}

}  // namespace qor::teste
