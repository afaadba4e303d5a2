#include "numero_curto.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qor::core {

DecimalCurto decompor_curto(double x) {
    DecimalCurto d;
    char buf[64];
    // Scientific shortest form: [-]d[.ddd]e±XX
    auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    (void)ec;
    const char* p = buf;
    if (*p == '-') {
        d.negativo = true;
        ++p;
    }
    while (p < fim && *p != 'e') {
        if (*p != '.') d.digitos[d.quantos++] = *p;
        ++p;
    }
    if (p < fim && *p == 'e') {
        ++p;
        std::from_chars(*p == '+' ? p + 1 : p, fim, d.expoente);
    }
    return d;
}

std::string texto_posicional(const DecimalCurto& d, bool ponto_em_inteiro) {
    std::string s;
    if (d.negativo) s.push_back('-');
    const int n = d.quantos;
    const int inteiros = d.expoente + 1;  // digits before the decimal point
    if (inteiros <= 0) {
        s += "0.";
        s.append(static_cast<size_t>(-inteiros), '0');
        s.append(d.digitos, static_cast<size_t>(n));
    } else if (inteiros >= n) {
        s.append(d.digitos, static_cast<size_t>(n));
        s.append(static_cast<size_t>(inteiros - n), '0');
        if (ponto_em_inteiro) s += ".0";
    } else {
        s.append(d.digitos, static_cast<size_t>(inteiros));
        s.push_back('.');
        s.append(d.digitos + inteiros, static_cast<size_t>(n - inteiros));
    }
    return s;
}

namespace {
// Positional text stays under the TOML reader's 126 characters while the power of ten is within this.
constexpr int kExpoenteToml = 100;
}  // namespace

std::string texto_numero(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return texto_posicional(decompor_curto(x), false);
}

std::string texto_numero_json(double x) {
    const DecimalCurto d = decompor_curto(x);
    if (d.expoente >= -5 && d.expoente <= 15) return texto_posicional(d, true);
    std::string s;
    if (d.negativo) s.push_back('-');
    s.push_back(d.digitos[0]);
    if (d.quantos > 1) {
        s.push_back('.');
        s.append(d.digitos + 1, static_cast<size_t>(d.quantos - 1));
    }
    s.push_back('e');
    s.push_back(d.expoente > 0 ? '+' : '-');
    s += std::to_string(d.expoente > 0 ? d.expoente : -d.expoente);
    return s;
}

std::string texto_numero_toml(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // The TOML reader takes no number longer than 126 characters: written positionally, 1e156
    // or 1e-300 would make the whole file unreadable on the next start. Such values keep the
    // exponent form, which TOML reads as a float.
    const DecimalCurto d = decompor_curto(x);
    if (d.expoente > kExpoenteToml || d.expoente < -kExpoenteToml) return texto_numero_json(x);
    return texto_posicional(d, true);
}

}  // namespace qor::core
