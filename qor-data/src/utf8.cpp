/*
 * Checks, trims and cuts UTF-8 text byte by byte. `sequencia` is the base of it: the loops advance
 * by the length it returns, and `ponto` may decode only where that length was not 0. Trimming and
 * mark removal return views into the caller's bytes, while `cortar_texto` returns a copy.
 */
#include "utf8.hpp"

#include <fmt/format.h>

namespace qor::data {

namespace {

// Length of the valid sequence at `i`, or 0.
std::size_t sequencia(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // `i` must be below `s.size()`: the first byte is read unchecked, and past the end this
    // subtraction would wrap around.
    const std::size_t resta = s.size() - i;
    auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII. The remaining
    // length is tested before `cont` reads the next byte.
    if (c >= 0xC2 && c <= 0xDF) {
        return resta >= 2 && cont(i + 1) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (resta < 3 || !cont(i + 1) || !cont(i + 2)) {
            return 0;
        }
        const unsigned char c1 = b(i + 1);
        // E0 80 80 would be an overlong U+0000, and ED A0 80 would be the surrogate U+D800.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) {
            return 0;  // overlong form or surrogate
        }
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (resta < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) {
            return 0;
        }
        const unsigned char c1 = b(i + 1);
        // F4 90 80 80 would be U+110000, just past the last code point.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) {
            return 0;  // overlong form or above U+10FFFF
        }
        return 4;
    }
    return 0;
}

// Code point of the valid sequence of length n at `i`.
char32_t ponto(std::string_view s, std::size_t i, std::size_t n) {
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(s[k])); };
    switch (n) {
        case 1: return b(i);
        // C2 A0 gives (0x02 << 6) | 0x20 = 0xA0, the no-break space.
        case 2: return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
        case 3: return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        default:
            return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    }
}

bool espaco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t sequencia_utf8(std::string_view s, std::size_t i) { return sequencia(s, i); }

std::optional<FalhaUtf8> falha_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = sequencia(bytes, i);
        if (n == 0) {
            return FalhaUtf8{i, fmt::format("sequência UTF-8 inválida no byte {}", i)};
        }
        i += n;
    }
    return std::nullopt;
}

std::string_view aparar(std::string_view texto) {
    // Leading: step forward over whole characters.
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t n = sequencia(texto, i);
        // The length is tested first, since `ponto` treats 0 as four bytes and could read past the
        // end.
        if (n == 0 || !espaco(ponto(texto, i, n))) {
            break;
        }
        i += n;
    }
    texto.remove_prefix(i);
    // Trailing: find the start of the last character by skipping continuation bytes.
    while (!texto.empty()) {
        std::size_t inicio = texto.size() - 1;
        while (inicio > 0 && (static_cast<unsigned char>(texto[inicio]) & 0xC0) == 0x80) {
            --inicio;
        }
        const std::size_t n = sequencia(texto, inicio);
        // The sequence must reach exactly to the end. After "a" and a stray 0x80, `inicio` stops
        // at "a" with n = 1 but two bytes left, so trimming ends there.
        if (n != texto.size() - inicio || !espaco(ponto(texto, inicio, n))) {
            break;
        }
        texto.remove_suffix(n);
    }
    return texto;
}

std::string_view sem_marca_de_ordem(std::string_view texto) {
    while (texto.starts_with("\xEF\xBB\xBF")) {
        texto.remove_prefix(3);
    }
    return texto;
}

}  // namespace qor::data

namespace qor::data {

std::string cortar_texto(std::string_view texto, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t copiados = 0; copiados < n && i < texto.size(); ++copiados) {
        const std::size_t k = sequencia(texto, i);
        // A bad byte advances by one, so the loop always moves on, and a valid length never passes
        // the end.
        i += k == 0 ? 1 : k;
    }
    return std::string(texto.substr(0, i));
}

}  // namespace qor::data
