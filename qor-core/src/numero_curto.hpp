#pragma once

#include <string>

namespace qor::core {

// The shortest decimal digits that read back to the same 64-bit value, with the
// position of the decimal point: value = ±d1.d2d3…dn × 10^expoente.
// Only for finite values. Never allocates.
struct DecimalCurto {
    bool negativo = false;
    char digitos[24] = {};
    int quantos = 0;
    int expoente = 0;
};

DecimalCurto decompor_curto(double x);

// Shortest round-trip text, never with an exponent, "." as decimal point, a whole
// number without a point ("250", "-3.5", "0.0000001"); "NaN", "inf" and "-inf".
// This is the form numbers take inside error texts.
std::string texto_numero(double x);

// The same positional rendering of the shortest digits, for finite x.
// With `ponto_em_inteiro` a whole number keeps ".0" ("250.0").
std::string texto_posicional(const DecimalCurto& d, bool ponto_em_inteiro);

// JSON form of a finite number: positional (whole numbers with ".0") while the power of
// ten of the first digit lies in -5 … 15, otherwise "1e+16", "1e-6", "1.5e-7"; zero is
// "0.0" and negative zero "-0.0". Callers write null for values that are not finite.
std::string texto_numero_json(double x);

// TOML form of any number: positional, whole numbers with ".0", and "nan", "inf", "-inf" for
// the values that are not finite; a value whose power of ten lies beyond ±100 takes the JSON
// exponent form ("1e+156"), since the TOML reader refuses numbers longer than 126 characters.
std::string texto_numero_toml(double x);

}  // namespace qor::core
