#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qor::core {

// A number as a person types it into a field: a comma or a point before the decimals ("0,5", "0.5"), an
// optional sign and exponent, blanks and any "%" at the end ignored. Nothing when the text is no number,
// spells out an infinity or NaN, or could be read two ways: "10.000" is ten thousand to a Brazilian eye and
// ten to the machine, so a point followed by exactly three digits in a whole number of more than one group
// is refused rather than guessed ("0.125" and "1,125" are read; "1.125" and "10.000" are not). With a comma
// before the decimals such points are thousands separators: "1.000,50" is read as every screen writes it; a
// point after that comma is refused ("1.000,5.5").
//
// In a field that takes only whole numbers the doubt goes away: "1.000" there cannot be one, so with
// `PontoSemVirgula::Milhar` such points are read as thousands separators, as that field shows its value.
enum class PontoSemVirgula : unsigned char { Ambiguo, Milhar };
std::optional<double> ler_numero(std::string_view texto, PontoSemVirgula ponto = PontoSemVirgula::Ambiguo);

// `texto` without blanks at either end, the no-break space included.
std::string_view aparar_brancos(std::string_view texto);

// The value as a field offers it for editing: comma before the decimals, no thousands separator, at most
// `casas` decimals with trailing zeros dropped ("10000", "0,5", "-2,25"); "0" for a zero of either sign.
std::string numero_para_editar(double x, std::size_t casas);

}  // namespace qor::core
