#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace qor::data {

// Why the first entry of an archive could not be had.
struct FalhaZip {
    enum class Tipo {
        Invalido,     // the archive's directory cannot be read
        Vazio,        // no entry at all
        NaoSuportado, // encrypted entry or unknown compression method
        Leitura,      // the entry's data is damaged (bad compressed stream, checksum mismatch...)
        Grande,       // the entry unpacks to more than the caller's limit
    };
    Tipo tipo = Tipo::Invalido;
    std::string descricao;  // the ZIP reader's own description
};

// The whole content of an archive's first entry (in the order of its central directory),
// decompressed. The archive is read from memory. A few kilobytes can unpack to gigabytes,
// so the entry may hold at most `limite` bytes: a larger stated size is refused before
// unpacking, and the unpacking stops as soon as it passes the limit whatever the archive says.
std::expected<std::string, FalhaZip> ler_primeira_entrada_zip(std::string_view arquivo, std::size_t limite);

}  // namespace qor::data
