#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::teste {

struct EntradaZip {
    std::string nome;
    std::string conteudo;
    bool comprimir = true;  // deflate; false stores it
};

// A ZIP archive in memory with the entries in this order (written by libzip). The same
// entries always give the same bytes.
std::string montar_zip(const std::vector<EntradaZip>& entradas);
// A well-formed archive with no entry.
std::string zip_vazio();

// Damaged copies of an archive, each touching its first entry in both its local header and
// the central directory.
std::string zip_com_metodo(std::string zip, std::uint16_t metodo);  // compression method
std::string zip_cifrado(std::string zip);                            // "encrypted" flag set
std::string zip_com_crc_errado(std::string zip);                     // checksum off by one
std::string zip_com_tamanho_declarado(std::string zip, std::uint32_t tamanho);  // unpacked size

}  // namespace qor::teste
