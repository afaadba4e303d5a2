#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qor::data {

// Where and why a byte sequence is not valid UTF-8.
struct FalhaUtf8 {
    std::size_t posicao = 0;  // byte offset of the first bad sequence
    std::string descricao;    // "sequência UTF-8 inválida no byte 12"
};

// Length of the valid UTF-8 sequence starting at s[i] (1 for ASCII), or 0 when the bytes
// there are no valid sequence.
std::size_t sequencia_utf8(std::string_view s, std::size_t i);

// Nothing when the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
std::optional<FalhaUtf8> falha_utf8(std::string_view bytes);
inline bool utf8_valido(std::string_view bytes) { return !falha_utf8(bytes); }

// Removes leading and trailing white space (the Unicode White_Space characters) from
// valid UTF-8 text.
std::string_view aparar(std::string_view texto);

// The text with every leading byte-order mark (U+FEFF) removed.
std::string_view sem_marca_de_ordem(std::string_view texto);

}  // namespace qor::data

namespace qor::data {

// The first `n` characters of a text (characters, not bytes: a multi-byte character is
// never cut). A byte that starts no valid sequence counts as one character. No marker is added.
std::string cortar_texto(std::string_view texto, std::size_t n);

}  // namespace qor::data
