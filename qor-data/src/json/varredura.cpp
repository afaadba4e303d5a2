/*
 * Checks JSON grammar by moving one cursor through the text, without converting or copying
 * anything. Each function starts at the cursor, leaves it just past what it accepted and returns
 * false at the first fault, with no way back to an earlier position. Strings and numbers come out
 * as views into the text, while nested objects and lists are walked recursively and come out as
 * one view of the whole span.
 */
#include "json/varredura.hpp"

#include <cstring>

namespace qor::data::json {

namespace {
// Bounds the recursion of `pular`, and so the stack it uses. A scalar counts as a level too:
// starting from depth 1, 126 nested lists around a number pass, while 127 around it put the number
// at depth 128 and fail.
constexpr int kProfundidadeMaxima = 127;

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool digito(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool Varredura::texto(Bruto& b) {
    if (p_ == fim_ || *p_ != '"') return false;
    const char* inicio = ++p_;
    b.tipo = Bruto::Tipo::Texto;
    b.escapado = false;
    while (p_ < fim_) {
        // Where `char` is signed, the bytes of accented letters would be negative and fail the
        // control character test below; the cast prevents that.
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            b.texto = std::string_view(inicio, static_cast<std::size_t>(p_ - inicio));
            ++p_;
            return true;
        }
        if (c < 0x20) return false;
        if (c == '\\') {
            b.escapado = true;
            if (++p_ == fim_) return false;
            const char e = *p_;
            if (e == 'u') {
                // The cursor is on the `u`, so five bytes must remain: the letter and four hex
                // digits. The length is tested first, which keeps the digit tests inside the text.
                if (fim_ - p_ < 5 || !hex(p_[1]) || !hex(p_[2]) || !hex(p_[3]) || !hex(p_[4])) return false;
                p_ += 5;
                continue;
            }
            // `strchr` also matches the terminating zero of its list, so a zero byte after the
            // backslash needs its own test.
            if (!std::strchr("\"\\/bfnrt", e) || e == '\0') return false;
        }
        // Steps over a plain character or the second one of a short escape, which is why `\"` does
        // not end the string.
        ++p_;
    }
    return false;
}

bool Varredura::numero(Bruto& b) {
    const char* inicio = p_;
    if (p_ < fim_ && *p_ == '-') ++p_;
    if (p_ == fim_) return false;
    // A leading zero stands alone: for `01` this accepts `0`, and the caller then fails on finding
    // `1` where it wants a separator or the end.
    if (*p_ == '0') {
        ++p_;
    } else if (digito(*p_)) {
        while (p_ < fim_ && digito(*p_)) ++p_;
    } else {
        return false;
    }
    if (p_ < fim_ && *p_ == '.') {
        ++p_;
        if (p_ == fim_ || !digito(*p_)) return false;
        while (p_ < fim_ && digito(*p_)) ++p_;
    }
    if (p_ < fim_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < fim_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == fim_ || !digito(*p_)) return false;
        while (p_ < fim_ && digito(*p_)) ++p_;
    }
    b.tipo = Bruto::Tipo::Numero;
    b.texto = std::string_view(inicio, static_cast<std::size_t>(p_ - inicio));
    return true;
}

// Expects the cursor on the value's first character, so callers skip whitespace beforehand.
bool Varredura::escalar_ou_composto(Bruto& b) {
    if (p_ == fim_) return false;
    switch (*p_) {
        case '"': return texto(b);
        case '{':
        case '[': {
            // Kept because `pular` moves the cursor to just past the closing bracket, and the view
            // needs both ends.
            const char* inicio = p_;
            if (!pular(1)) return false;
            b.tipo = Bruto::Tipo::Composto;
            b.texto = std::string_view(inicio, static_cast<std::size_t>(p_ - inicio));
            return true;
        }
        default: break;
    }
    for (const char* palavra : {"true", "false", "null"}) {
        const auto n = std::strlen(palavra);
        // The length test comes first so that the comparison stays inside a text cut short, such
        // as `tru`.
        if (static_cast<std::size_t>(fim_ - p_) >= n && std::memcmp(p_, palavra, n) == 0) {
            b.tipo = Bruto::Tipo::Literal;
            b.texto = std::string_view(p_, n);
            p_ += n;
            return true;
        }
    }
    return numero(b);
}

bool Varredura::pular(int profundidade) {
    if (profundidade > kProfundidadeMaxima) return false;
    espacos();
    if (p_ == fim_) return false;
    const char abre = *p_;
    if (abre != '{' && abre != '[') {
        // Brackets were ruled out above, so this call cannot reach the branch that starts the
        // depth again at 1.
        Bruto b;
        return escalar_ou_composto(b);
    }
    const char fecha = abre == '{' ? '}' : ']';
    ++p_;
    espacos();
    // The empty container is handled before the loop, so after a comma the loop demands another
    // element and `[1,]` fails.
    if (p_ < fim_ && *p_ == fecha) {
        ++p_;
        return true;
    }
    while (true) {
        espacos();
        if (abre == '{') {
            Bruto chave;
            if (!texto(chave)) return false;
            espacos();
            if (p_ == fim_ || *p_ != ':') return false;
            ++p_;
        }
        if (!pular(profundidade + 1)) return false;
        espacos();
        if (p_ == fim_) return false;
        if (*p_ == ',') {
            ++p_;
            continue;
        }
        if (*p_ == fecha) {
            ++p_;
            return true;
        }
        return false;
    }
}

}  // namespace qor::data::json
