#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace qor::data::json {

// A reading fault: what went wrong and, when it was met while reading text, where.
// `texto()` is the form users and callers see: "expected `:` at line 3 column 7".
struct ErroJson {
    std::string descricao;
    std::size_t linha = 0;   // from 1; 0 when the fault has no place in a text
    std::size_t coluna = 0;  // bytes read on that line up to the fault

    std::string texto() const;
};

template <class T>
using Resultado = std::expected<T, ErroJson>;

// Descriptions shared by the reader and the record helpers.
std::string erro_tipo_invalido(const std::string& achado, const std::string& esperado);
std::string erro_valor_invalido(const std::string& achado, const std::string& esperado);
// What those errors say was found: "floating point `5.0`", "string \"abc\"".
std::string descricao_flutuante(double v);
std::string descricao_texto(std::string_view s);

}  // namespace qor::data::json
