#pragma once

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
    };
    Tipo tipo = Tipo::Invalido;
    std::string descricao;  // the ZIP reader's own description
};

// The whole content of an archive's first entry (in the order of its central directory),
// decompressed. The archive is read from memory.
std::expected<std::string, FalhaZip> ler_primeira_entrada_zip(std::string_view arquivo);

}  // namespace qor::data
