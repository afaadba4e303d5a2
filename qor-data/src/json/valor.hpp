#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/erro.hpp"
#include "json/escritor.hpp"
#include "json/leitor.hpp"

namespace qor::data::json {

// Any JSON value. A number written without point or exponent is kept as an unsigned
// 64-bit integer when it fits, as a signed one when it is negative and fits, and as a
// 64-bit float otherwise. Object members are kept in the byte order of their keys (a key
// given twice keeps its last value), so writing a value back sorts its keys.
class Valor {
public:
    using Lista = std::vector<Valor>;
    using Objeto = std::map<std::string, Valor>;
    using Dado = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Lista, Objeto>;

    Valor() : dado_(nullptr) {}
    Valor(Dado d) : dado_(std::move(d)) {}

    // The whole text must hold exactly one value, with only whitespace around it.
    static Resultado<Valor> ler(std::string_view texto);
    // The value at the reader's position.
    static Resultado<Valor> ler_de(Leitor& leitor);

    bool e_nulo() const { return std::holds_alternative<std::nullptr_t>(dado_); }
    const bool* como_booleano() const { return std::get_if<bool>(&dado_); }
    // Any number, as a 64-bit float.
    std::optional<double> como_numero() const;
    const std::string* como_texto() const { return std::get_if<std::string>(&dado_); }
    const Lista* como_lista() const { return std::get_if<Lista>(&dado_); }
    const Objeto* como_objeto() const { return std::get_if<Objeto>(&dado_); }
    // The member of an object; null pointer when this is no object or has no such key.
    const Valor* membro(std::string_view chave) const;

    const Dado& dado() const { return dado_; }
    Dado& dado() { return dado_; }

    void escrever(Escritor& e) const;
    std::string texto(Escritor::Estilo estilo = Escritor::Estilo::Bonito) const;

    // What a wrong-kind error says it found: "null", "boolean `true`", "integer `5`",
    // "floating point `5.0`", "string \"abc\"", "sequence", "map".
    std::string descricao() const;

    bool operator==(const Valor&) const = default;

private:
    Dado dado_;
};

// A signed 64-bit integer from a parsed value: whole numbers that fit; a larger
// non-negative one is a wrong value, a fraction or any other kind a wrong kind.
// These errors carry no line and column.
Resultado<std::int64_t> valor_para_inteiro(const Valor& v);

}  // namespace qor::data::json
