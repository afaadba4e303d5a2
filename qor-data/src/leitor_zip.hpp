#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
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
        Arquivo,      // the archive file itself cannot be opened (the system's description)
    };
    Tipo tipo = Tipo::Invalido;
    std::string descricao;  // what is wrong with the archive, in Portuguese, for the user
    std::string detalhe;    // the ZIP library's own words (English), for the diagnostic output
};

// The whole content of an archive's first entry (in the order of its central directory),
// decompressed. A first entry that is a folder is refused as `Invalido`. The archive is read from memory. A few kilobytes can unpack to gigabytes,
// so the entry may hold at most `limite` bytes: a larger stated size is refused before
// unpacking, and the unpacking stops as soon as it passes the limit whatever the archive says.
std::expected<std::string, FalhaZip> ler_primeira_entrada_zip(std::string_view arquivo, std::size_t limite);

// Streams the decompressed first entry of the archive file at `caminho` through `buffer`,
// handing each filled block to `bloco` (whose view lives until it returns; false stops the
// reading there, with success). The archive is never unpacked to disk nor held whole in
// memory, so no size limit applies; the entry's checksum is checked at its end, so a damaged
// entry fails after its last good block.
std::expected<void, FalhaZip> ler_primeira_entrada_zip_em_blocos(const std::filesystem::path& caminho,
                                                                  std::span<char> buffer,
                                                                  const std::function<bool(std::string_view)>& bloco);

// Checks, without unpacking anything, that the archive file at `caminho` has a readable
// directory whose first entry is a file that can be opened (a known method, not encrypted).
// Damage inside the compressed data shows only when the entry is read.
std::expected<void, FalhaZip> conferir_diretorio_zip(const std::filesystem::path& caminho);

}  // namespace qor::data
