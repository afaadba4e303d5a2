/*
 * Builds the texts of reading faults: the two message builders take what was found as a ready
 * phrase, which descricao_flutuante and descricao_texto can supply, and texto() adds the position
 * unless linha is 0.
 */
#include "json/erro.hpp"

#include <fmt/format.h>

#include "numero_curto.hpp"

namespace qor::data::json {

std::string ErroJson::texto() const {
    if (linha == 0) return descricao;
    return fmt::format("{} at line {} column {}", descricao, linha, coluna);
}

std::string erro_tipo_invalido(const std::string& achado, const std::string& esperado) {
    return fmt::format("invalid type: {}, expected {}", achado, esperado);
}

std::string erro_valor_invalido(const std::string& achado, const std::string& esperado) {
    return fmt::format("invalid value: {}, expected {}", achado, esperado);
}

std::string descricao_flutuante(double v) {
    return fmt::format("floating point `{}`", core::texto_posicional(core::decompor_curto(v), true));
}

std::string descricao_texto(std::string_view s) {
    std::string r = "string \"";
    for (char c : s) {
        // Only these two characters are escaped, so a"b gives string "a\"b", while a line break
        // goes in as it is.
        if (c == '"' || c == '\\') r.push_back('\\');
        r.push_back(c);
    }
    r.push_back('"');
    return r;
}

}  // namespace qor::data::json
