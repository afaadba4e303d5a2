/*
 * Parses one JSON text in a single forward pass over a view, which must stay valid as long as the
 * reader is used. The typed readers ask espiar for the kind of the next value, turn a wrong kind
 * into an error, and then run a scanner that expects to stand on the first byte of its token. A
 * stack of open containers tells proxima_chave and proximo_elemento whether a comma is due, and
 * its size bounds the nesting. Errors carry line and column; the position is not rewound, so
 * reading cannot resume after one.
 */
#include "json/leitor.hpp"

#include "utf8.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>


namespace qor::data::json {

namespace {

// Checked in entrar before the push: 127 containers may be open at once, and the 128th is refused.
constexpr std::size_t kProfundidadeMaxima = 127;

bool espaco(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Takes an int so that the end marker -1 counts as a non-digit.
bool digito(int c) { return c >= '0' && c <= '9'; }

int hex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes one code point in one to four bytes. The caller has ruled out surrogates, and its pair
// formula cannot exceed 0x10FFFF, so four bytes suffice. Example: 0xE9 takes the second branch,
// 0xC0 | 3 and 0x80 | 0x29, giving C3 A9.
void anexar_utf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

Leitor::Leitor(std::string_view texto) : t_(texto) {}

// Finds line and column by rescanning from the start, a cost paid only on failure. The column is
// the number of bytes between the line start and indice, so it names the last byte read, counted
// from 1. For "{", a line feed, a space and "x" with indice 4, the line is 2 and the column 2.
// Right after a line feed the column is 0.
ErroJson Leitor::erro_apos(std::size_t indice, std::string descricao) const {
    ErroJson e{std::move(descricao), 1, 0};
    std::size_t inicio_linha = 0;
    for (std::size_t k = 0; k < indice && k < t_.size(); ++k) {
        if (t_[k] == '\n') {
            ++e.linha;
            inicio_linha = k + 1;
        }
    }
    e.coluna = indice - inicio_linha;
    return e;
}

// For a fault in the byte at indice itself: stepping one past it makes the column name that byte.
// The cap keeps the index inside the text.
ErroJson Leitor::erro_no_byte(std::size_t indice, std::string descricao) const {
    return erro_apos(std::min(indice + 1, t_.size()), std::move(descricao));
}

ErroJson Leitor::erro(std::string descricao) const { return erro_apos(pos_, std::move(descricao)); }

int Leitor::espiar_byte() {
    while (pos_ < t_.size() && espaco(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    // The cast keeps byte 0xFF apart from the end marker -1, which a signed char would confuse.
    return pos_ < t_.size() ? static_cast<unsigned char>(t_[pos_]) : -1;
}

// Skips whitespace but leaves pos_ on the first byte of the value, where the scanners need it. The
// kind is judged from that byte alone, so "nope" counts as Nulo here and fails later in palavra.
Resultado<Leitor::Tipo> Leitor::espiar() {
    const int c = espiar_byte();
    switch (c) {
        case -1: return std::unexpected(erro_apos(pos_, "EOF while parsing a value"));
        case 'n': return Tipo::Nulo;
        case 't':
        case 'f': return Tipo::Booleano;
        case '"': return Tipo::Texto;
        case '[': return Tipo::Lista;
        case '{': return Tipo::Objeto;
        default:
            if (c == '-' || digito(c)) return Tipo::Numero;
            return std::unexpected(erro_no_byte(pos_, "expected value"));
    }
}

// Matches only the letters of w. In "nullx" the word passes, and the "x" is refused by the next
// call that expects a separator or the end.
Resultado<void> Leitor::palavra(std::string_view w) {
    // The first letter has been seen by espiar.
    for (std::size_t k = 0; k < w.size(); ++k) {
        if (pos_ >= t_.size()) return std::unexpected(erro_apos(pos_, "EOF while parsing a value"));
        if (t_[pos_] != w[k]) return std::unexpected(erro_no_byte(pos_, "expected ident"));
        ++pos_;
    }
    return {};
}

// Checks the JSON number grammar and notes sign and form, without computing a value. It must stand
// on the "-" or first digit, since it skips no whitespace.
Resultado<Leitor::Numero> Leitor::ler_token_numero() {
    Numero n;
    const std::size_t inicio = pos_;
    const auto byte = [&]() -> int { return pos_ < t_.size() ? static_cast<unsigned char>(t_[pos_]) : -1; };
    // Tells a text that ends inside the number from one with a wrong byte in it.
    const auto faltou = [&]() -> ErroJson {
        if (pos_ >= t_.size()) return erro_apos(pos_, "EOF while parsing a value");
        return erro_no_byte(pos_, "invalid number");
    };
    if (byte() == '-') {
        n.negativo = true;
        ++pos_;
    }
    if (byte() == '0') {
        ++pos_;
        // A leading zero must stand alone before the point or exponent: "0" and "0.5" pass, "01"
        // does not.
        if (digito(byte())) return std::unexpected(erro_no_byte(pos_, "invalid number"));
    } else if (digito(byte())) {
        while (digito(byte())) ++pos_;
    } else {
        return std::unexpected(faltou());
    }
    if (byte() == '.') {
        n.inteiro = false;
        ++pos_;
        // At least one digit must follow the point. std::from_chars would take "1." as it is, so
        // the rule has to be enforced here.
        if (!digito(byte())) return std::unexpected(faltou());
        while (digito(byte())) ++pos_;
    }
    if (byte() == 'e' || byte() == 'E') {
        n.inteiro = false;
        ++pos_;
        if (byte() == '+' || byte() == '-') ++pos_;
        if (!digito(byte())) return std::unexpected(faltou());
        while (digito(byte())) ++pos_;
    }
    // A view into the source text, not a copy; it is valid only while that text is.
    n.texto = t_.substr(inicio, pos_ - inicio);
    return n;
}

// Expects a token already checked by ler_token_numero, so the conversion can fail only because the
// value is out of the range of a double.
Resultado<double> Leitor::converter(const Numero& n) {
    double v = 0.0;
    const char* a = n.texto.data();
    const char* b = a + n.texto.size();
    auto [fim, ec] = std::from_chars(a, b, v);
    if (ec == std::errc{} && fim == b) return v;
    // Out of range: tell overflow from underflow by the power of ten of the first
    // significant digit. Underflow reads as zero; overflow is refused.
    long long potencia = 0;
    bool achou = false;
    long long inteiros = 0;
    const char* p = a + (n.negativo ? 1 : 0);
    // Counts the whole digits from the first non-zero one. For "123.4e400" there are 3, so
    // potencia is 2, and 2 + 400 is not negative: overflow.
    for (; p < b && digito(*p); ++p) {
        if (achou || *p != '0') {
            achou = true;
            ++inteiros;
        }
    }
    if (achou) {
        potencia = inteiros - 1;
    } else if (p < b && *p == '.') {
        long long zeros = 0;
        // With no whole digit other than zero, the zeros after the point set the power. For
        // "0.001e-400" there are 2, so potencia is -3, and -3 - 400 is negative: the value reads
        // as zero.
        for (++p; p < b && *p == '0'; ++p) ++zeros;
        potencia = -(zeros + 1);
    }
    while (p < b && *p != 'e' && *p != 'E') ++p;
    long long exp = 0;
    if (p < b) {
        ++p;
        const bool neg = p < b && *p == '-';
        if (p < b && (*p == '+' || *p == '-')) ++p;
        for (; p < b; ++p) {
            // Stops adding digits once exp reaches a thousand million. It therefore stays below
            // ten thousand million and cannot overflow, however long the exponent, while its sign
            // still decides the outcome.
            if (exp < 1'000'000'000) exp = exp * 10 + (*p - '0');
        }
        if (neg) exp = -exp;
    }
    // The value is already known not to fit. With a power of zero or more it can only be too
    // large, with a negative one only too small.
    if (potencia + exp >= 0) return std::unexpected(erro("number out of range"));
    // The sign survives underflow, so a tiny negative number reads as -0.0.
    return n.negativo ? -0.0 : 0.0;
}

// Decodes a string into its own buffer, resolving escapes and checking UTF-8, and leaves pos_
// after the closing quotation mark. It serves both values and keys, and skips no whitespace, so
// the caller must have placed it on the opening mark.
Resultado<std::string> Leitor::ler_string_crua() {
    // At the opening quotation mark.
    ++pos_;
    std::string s;
    while (true) {
        if (pos_ >= t_.size()) return std::unexpected(erro_apos(pos_, "EOF while parsing a string"));
        const unsigned char c = static_cast<unsigned char>(t_[pos_]);
        if (c == '"') {
            ++pos_;
            return s;
        }
        // Control characters must be written as escapes; a raw line feed or tab inside a string is
        // refused.
        if (c < 0x20) {
            return std::unexpected(
                erro_no_byte(pos_, "control character (\\u0000-\\u001F) found while parsing a string"));
        }
        if (c == '\\') {
            ++pos_;
            if (pos_ >= t_.size()) return std::unexpected(erro_apos(pos_, "EOF while parsing a string"));
            const char e = t_[pos_];
            ++pos_;
            switch (e) {
                case '"': s.push_back('"'); break;
                case '\\': s.push_back('\\'); break;
                case '/': s.push_back('/'); break;
                case 'b': s.push_back('\b'); break;
                case 'f': s.push_back('\f'); break;
                case 'n': s.push_back('\n'); break;
                case 'r': s.push_back('\r'); break;
                case 't': s.push_back('\t'); break;
                case 'u': {
                    // Reads exactly four hex digits and leaves pos_ after them. For "00e9" v goes
                    // 0, 0, 14, 233. It is used again for the second half of a surrogate pair.
                    const auto quatro = [&]() -> Resultado<std::uint32_t> {
                        std::uint32_t v = 0;
                        for (int k = 0; k < 4; ++k) {
                            if (pos_ >= t_.size())
                                return std::unexpected(erro_apos(pos_, "EOF while parsing a string"));
                            const int h = hex(static_cast<unsigned char>(t_[pos_]));
                            if (h < 0) return std::unexpected(erro_no_byte(pos_, "unexpected end of hex escape"));
                            v = v * 16 + static_cast<std::uint32_t>(h);
                            ++pos_;
                        }
                        return v;
                    };
                    auto u1 = quatro();
                    if (!u1) return std::unexpected(u1.error());
                    std::uint32_t cp = *u1;
                    // A low surrogate is meaningful only as the second half of a pair, which is
                    // consumed below together with its first half.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return std::unexpected(erro("invalid unicode code point"));
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (pos_ + 1 >= t_.size() || t_[pos_] != '\\' || t_[pos_ + 1] != 'u') {
                            if (pos_ >= t_.size())
                                return std::unexpected(erro_apos(pos_, "EOF while parsing a string"));
                            return std::unexpected(erro_no_byte(pos_, "lone leading surrogate in hex escape"));
                        }
                        pos_ += 2;
                        auto u2 = quatro();
                        if (!u2) return std::unexpected(u2.error());
                        if (*u2 < 0xDC00 || *u2 > 0xDFFF) {
                            return std::unexpected(erro("lone leading surrogate in hex escape"));
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*u2 - 0xDC00);
                    }
                    anexar_utf8(s, cp);
                    break;
                }
                default: return std::unexpected(erro_apos(pos_, "invalid escape"));
            }
            continue;
        }
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
            ++pos_;
            continue;
        }
        // From here the byte starts a multi-byte character. A length of 0 is taken as malformed;
        // otherwise the n bytes are copied unchanged and skipped together.
        const std::size_t n = sequencia_utf8(t_, pos_);
        if (n == 0) return std::unexpected(erro_no_byte(pos_, "invalid unicode code point"));
        s.append(t_.substr(pos_, n));
        pos_ += n;
    }
}

// Registers a container before its bracket is consumed; indice is that bracket, for the error. The
// matching pop happens in proxima_chave or proximo_elemento when they meet the closing one.
Resultado<void> Leitor::entrar(std::size_t indice, bool objeto) {
    if (pilha_.size() >= kProfundidadeMaxima) {
        return std::unexpected(erro_no_byte(indice, "recursion limit exceeded"));
    }
    // The new container starts with primeiro set, so no comma is expected before its first entry.
    pilha_.push_back({objeto, true});
    return {};
}

// Describes the next value for a wrong-kind message. Scalars are read to the end, which lets the
// message quote them and places the error after them; lists and objects are only named, with
// nothing consumed beyond whitespace. A malformed scalar returns its own syntax error instead.
Resultado<std::string> Leitor::descrever_e_consumir() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    switch (*tipo) {
        case Tipo::Nulo:
            if (auto r = palavra("null"); !r) return std::unexpected(r.error());
            return std::string("null");
        case Tipo::Booleano: {
            auto b = ler_booleano();
            if (!b) return std::unexpected(b.error());
            return fmt::format("boolean `{}`", *b ? "true" : "false");
        }
        case Tipo::Numero: {
            auto n = ler_numero_generico();
            if (!n) return std::unexpected(n.error());
            // Floats leave here, so only the two integer alternatives reach the format below.
            if (auto d = std::get_if<double>(&*n)) return descricao_flutuante(*d);
            return std::visit([](auto x) { return fmt::format("integer `{}`", x); }, *n);
        }
        case Tipo::Texto: {
            auto s = ler_string_crua();
            if (!s) return std::unexpected(s.error());
            return descricao_texto(*s);
        }
        case Tipo::Lista: return std::string("sequence");
        case Tipo::Objeto: return std::string("map");
    }
    return std::string("map");
}

// A container is reported at its opening bracket, a scalar after its last byte. If the scalar is
// itself malformed, that error replaces the wrong-kind one: "tru" where a string is expected is
// reported as a broken word.
ErroJson Leitor::erro_tipo(std::string_view esperado) {
    const int c = espiar_byte();
    if (c == '[' || c == '{') {
        return erro_no_byte(pos_, erro_tipo_invalido(c == '[' ? "sequence" : "map", std::string(esperado)));
    }
    auto achado = descrever_e_consumir();
    if (!achado) return achado.error();
    return erro(erro_tipo_invalido(*achado, std::string(esperado)));
}

Resultado<void> Leitor::ler_nulo() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Nulo) return std::unexpected(erro_tipo("unit"));
    return palavra("null");
}

Resultado<bool> Leitor::ler_booleano() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Booleano) return std::unexpected(erro_tipo("a boolean"));
    // espiar left pos_ on the first letter, and only "t" or "f" gives this kind.
    const bool v = t_[pos_] == 't';
    if (auto r = palavra(v ? "true" : "false"); !r) return std::unexpected(r.error());
    return v;
}

Resultado<double> Leitor::ler_numero() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo == Tipo::Nulo) {
        if (auto r = palavra("null"); !r) return std::unexpected(r.error());
        return std::numeric_limits<double>::quiet_NaN();
    }
    return ler_numero_estrito();
}

Resultado<double> Leitor::ler_numero_estrito() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Numero) return std::unexpected(erro_tipo("f64"));
    auto n = ler_token_numero();
    if (!n) return std::unexpected(n.error());
    return converter(*n);
}

// Whole numbers are tried as integers first, because a double cannot hold every integer above
// 2^53. One that does not fit falls through to converter: 18446744073709551615 stays an unsigned
// integer, while 18446744073709551616 becomes a float.
Resultado<Leitor::NumeroGenerico> Leitor::ler_numero_generico() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Numero) return std::unexpected(erro_tipo("a number"));
    auto n = ler_token_numero();
    if (!n) return std::unexpected(n.error());
    if (n->inteiro) {
        const char* a = n->texto.data();
        const char* b = a + n->texto.size();
        if (!n->negativo) {
            std::uint64_t u;
            if (std::from_chars(a, b, u).ec == std::errc{}) return NumeroGenerico{u};
        } else {
            std::int64_t i;
            // "-0" stays a float: its sign is part of the value.
            if (std::from_chars(a, b, i).ec == std::errc{} && i != 0) return NumeroGenerico{i};
        }
    }
    auto v = converter(*n);
    if (!v) return std::unexpected(v.error());
    return NumeroGenerico{*v};
}

// Shared by the fixed-width readers below; nome is the type name shown in errors. The written form
// decides, not the value: 1.0 is refused as a float although it is whole. A whole number outside
// the range of T, such as 300 for i8, gets the invalid-value error instead of the wrong-kind one.
template <class T>
Resultado<T> Leitor::ler_inteiro(std::string_view nome) {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Numero) return std::unexpected(erro_tipo(nome));
    auto n = ler_token_numero();
    if (!n) return std::unexpected(n.error());
    if (!n->inteiro) {
        // The value is converted only to be quoted in the message; one too large for a double
        // reports that fault instead.
        auto v = converter(*n);
        if (!v) return std::unexpected(v.error());
        return std::unexpected(erro(erro_tipo_invalido(descricao_flutuante(*v), std::string(nome))));
    }
    T v{};
    const char* a = n->texto.data();
    const char* b = a + n->texto.size();
    if constexpr (std::is_unsigned_v<T>) {
        // "-0" is a negative zero, not an unsigned integer.
        if (!n->negativo && std::from_chars(a, b, v).ec == std::errc{}) return v;
    } else {
        if (std::from_chars(a, b, v).ec == std::errc{}) return v;
    }
    return std::unexpected(
        erro(erro_valor_invalido(fmt::format("integer `{}`", n->texto), std::string(nome))));
}

Resultado<std::int64_t> Leitor::ler_i64() { return ler_inteiro<std::int64_t>("i64"); }
Resultado<std::uint64_t> Leitor::ler_u64() { return ler_inteiro<std::uint64_t>("u64"); }
Resultado<std::uint32_t> Leitor::ler_u32() { return ler_inteiro<std::uint32_t>("u32"); }
Resultado<std::int8_t> Leitor::ler_i8() { return ler_inteiro<std::int8_t>("i8"); }

Resultado<std::string> Leitor::ler_texto() {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Texto) return std::unexpected(erro_tipo("a string"));
    return ler_string_crua();
}

// The date is parsed from the decoded string, so escapes are already resolved. A text that is no
// date is reported after its closing quotation mark.
Resultado<std::chrono::year_month_day> Leitor::ler_data() {
    constexpr std::string_view esperado = "a formatted date string";
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Texto) return std::unexpected(erro_tipo(esperado));
    auto s = ler_string_crua();
    if (!s) return std::unexpected(s.error());
    auto d = ler_texto_data(*s);
    if (!d) return std::unexpected(erro(d.error()));
    return *d;
}

Resultado<DataHora> Leitor::ler_data_hora() {
    constexpr std::string_view esperado = "a formatted date and time string";
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Texto) return std::unexpected(erro_tipo(esperado));
    auto s = ler_string_crua();
    if (!s) return std::unexpected(s.error());
    auto d = ler_texto_data_hora(*s);
    if (!d) return std::unexpected(erro(d.error()));
    return *d;
}

Resultado<void> Leitor::abrir_objeto(std::string_view esperado) {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Objeto) return std::unexpected(erro_tipo(esperado));
    // The depth check precedes the step over the bracket, so that a refusal points at the bracket
    // itself. After success the caller must call proxima_chave until it gives nullopt, which is
    // what removes the stack entry.
    if (auto r = entrar(pos_, true); !r) return r;
    ++pos_;
    return {};
}

Resultado<void> Leitor::abrir_lista(std::string_view esperado) {
    auto tipo = espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != Tipo::Lista) return std::unexpected(erro_tipo(esperado));
    if (auto r = entrar(pos_, false); !r) return r;
    ++pos_;
    return {};
}

// Call it with an object innermost and the previous member's value fully read; it looks at
// pilha_.back() without checking that the stack is filled. On a key it stops after the colon, with
// the value still to be read.
Resultado<std::optional<std::string>> Leitor::proxima_chave() {
    int c = espiar_byte();
    if (c == -1) return std::unexpected(erro_apos(pos_, "EOF while parsing an object"));
    if (c == '}') {
        ++pos_;
        pilha_.pop_back();
        return std::optional<std::string>{};
    }
    // From the second member on a comma is required, and a key must follow it: {"a":1,} ends in
    // the trailing comma error. In a first position a comma fails the key check below.
    if (!pilha_.back().primeiro) {
        if (c != ',') return std::unexpected(erro_no_byte(pos_, "expected `,` or `}`"));
        ++pos_;
        c = espiar_byte();
        if (c == -1) return std::unexpected(erro_apos(pos_, "EOF while parsing a value"));
        if (c == '}') return std::unexpected(erro_no_byte(pos_, "trailing comma"));
    }
    if (c != '"') return std::unexpected(erro_no_byte(pos_, "key must be a string"));
    auto chave = ler_string_crua();
    if (!chave) return std::unexpected(chave.error());
    c = espiar_byte();
    if (c == -1) return std::unexpected(erro_apos(pos_, "EOF while parsing an object"));
    if (c != ':') return std::unexpected(erro_no_byte(pos_, "expected `:`"));
    ++pos_;
    pilha_.back().primeiro = false;
    return std::optional<std::string>{std::move(*chave)};
}

// Same protocol as proxima_chave, for lists. It does not check that a value really starts at the
// position: for "[,1]" it answers true, and the read that follows fails on the comma.
Resultado<bool> Leitor::proximo_elemento() {
    int c = espiar_byte();
    if (c == -1) return std::unexpected(erro_apos(pos_, "EOF while parsing a list"));
    if (c == ']') {
        ++pos_;
        pilha_.pop_back();
        return false;
    }
    if (!pilha_.back().primeiro) {
        if (c != ',') return std::unexpected(erro_no_byte(pos_, "expected `,` or `]`"));
        ++pos_;
        c = espiar_byte();
        if (c == -1) return std::unexpected(erro_apos(pos_, "EOF while parsing a value"));
        if (c == ']') return std::unexpected(erro_no_byte(pos_, "trailing comma"));
    }
    pilha_.back().primeiro = false;
    return true;
}

Resultado<void> Leitor::pular_valor() {
    // Iterative, so that skipping never depends on the call stack; the depth limit of
    // abrir_* still applies.
    const std::size_t base = pilha_.size();
    // Each pass consumes a scalar or opens a container, then moves on to the next value. For
    // [1,{"a":2}] the depth above base goes 1 at "[", 2 at "{", 1 at "}" and 0 at "]", which ends
    // the loop. Containers the caller opened lie below base and are left alone.
    do {
        auto tipo = espiar();
        if (!tipo) return std::unexpected(tipo.error());
        switch (*tipo) {
            case Tipo::Nulo:
                if (auto r = palavra("null"); !r) return r;
                break;
            case Tipo::Booleano:
                if (auto r = ler_booleano(); !r) return std::unexpected(r.error());
                break;
            case Tipo::Numero: {
                auto n = ler_token_numero();
                if (!n) return std::unexpected(n.error());
                // The number is dropped, but converting it refuses an overflowing one here just as
                // in a value that is read.
                if (auto v = converter(*n); !v) return std::unexpected(v.error());
                break;
            }
            case Tipo::Texto:
                if (auto r = ler_string_crua(); !r) return std::unexpected(r.error());
                break;
            case Tipo::Lista:
                if (auto r = entrar(pos_, false); !r) return r;
                ++pos_;
                break;
            case Tipo::Objeto:
                if (auto r = entrar(pos_, true); !r) return r;
                ++pos_;
                break;
        }
        // Close finished containers and step to the next value to skip.
        while (pilha_.size() > base) {
            // The kind stored by entrar selects the separator rules. A nullopt or false means the
            // container was just popped, so the loop goes on with its parent.
            if (pilha_.back().objeto) {
                auto k = proxima_chave();
                if (!k) return std::unexpected(k.error());
                if (*k) break;  // a member value follows
            } else {
                auto e = proximo_elemento();
                if (!e) return std::unexpected(e.error());
                if (*e) break;
            }
        }
    } while (pilha_.size() > base);
    return {};
}

// Nothing else looks past the top-level value, so the caller must call this to notice text left
// after it.
Resultado<void> Leitor::fim() {
    if (espiar_byte() != -1) return std::unexpected(erro_no_byte(pos_, "trailing characters"));
    return {};
}

}  // namespace qor::data::json
