#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/data_hora.hpp"
#include "json/erro.hpp"

namespace qor::data::json {

// Strict pull reader of one JSON text (RFC 8259, UTF-8). Every read skips the whitespace
// before it (space, tab, line feed, carriage return). The first fault ends the reading: the
// caller passes the error on. Objects and arrays nest at most 127 levels.
//
//   Leitor l{texto};
//   if (auto r = l.abrir_objeto("struct Mapa"); !r) return std::unexpected(r.error());
//   while (true) {
//       auto chave = l.proxima_chave();      // nullopt at "}"
//       ...                                   // read the member's value, or l.pular_valor()
//   }
//   l.fim();                                  // only whitespace may follow the top value
class Leitor {
public:
    enum class Tipo { Nulo, Booleano, Numero, Texto, Lista, Objeto };

    explicit Leitor(std::string_view texto);

    // Kind of the next value, without consuming it.
    Resultado<Tipo> espiar();

    Resultado<void> ler_nulo();
    Resultado<bool> ler_booleano();
    // Any JSON number as a 64-bit float. A null reads as not-a-number: a value that was not
    // finite when it was written comes back as one instead of spoiling the whole file.
    Resultado<double> ler_numero();
    // Any JSON number; null is an error of wrong kind.
    Resultado<double> ler_numero_estrito();
    // A number as the text writes it: unsigned when whole and non-negative, signed when
    // whole and negative, float otherwise or when it does not fit 64 bits.
    using NumeroGenerico = std::variant<std::uint64_t, std::int64_t, double>;
    Resultado<NumeroGenerico> ler_numero_generico();
    // A number written without point or exponent that fits the type.
    Resultado<std::int64_t> ler_i64();
    Resultado<std::uint64_t> ler_u64();
    Resultado<std::uint32_t> ler_u32();
    Resultado<std::int8_t> ler_i8();
    Resultado<std::string> ler_texto();
    Resultado<std::chrono::year_month_day> ler_data();
    Resultado<DataHora> ler_data_hora();

    // "{" of an object; `esperado` names what the value should have been in the wrong-kind
    // error ("struct Renko", "a map").
    Resultado<void> abrir_objeto(std::string_view esperado = "a map");
    // Key of the next member, with its ":" consumed; nullopt after the closing "}".
    Resultado<std::optional<std::string>> proxima_chave();
    Resultado<void> abrir_lista(std::string_view esperado = "a sequence");
    // true when another element follows (the reader is then at it); false after "]".
    Resultado<bool> proximo_elemento();
    // Reads and drops one well-formed value of any kind.
    Resultado<void> pular_valor();
    // After the top-level value only whitespace may follow.
    Resultado<void> fim();

    // An error at the current position (after what has been read).
    ErroJson erro(std::string descricao) const;

    // Wrong-kind error for the next value, consuming a scalar to describe it.
    ErroJson erro_tipo(std::string_view esperado);

    std::size_t posicao() const { return pos_; }

    // The first member a record reader skipped because it names no field of the record
    // (`ler_registro`): what a later version of the writer added. None when every member
    // was known.
    const std::optional<std::string>& membro_desconhecido() const { return desconhecido_; }
    void anotar_desconhecido(std::string_view chave) {
        if (!desconhecido_) desconhecido_ = std::string(chave);
    }

private:
    struct Numero {
        std::string_view texto;
        bool inteiro = true;  // written without point or exponent
        bool negativo = false;
    };

    int espiar_byte();  // after whitespace; -1 at the end
    ErroJson erro_no_byte(std::size_t indice, std::string descricao) const;
    ErroJson erro_apos(std::size_t indice, std::string descricao) const;
    Resultado<void> palavra(std::string_view w);
    Resultado<Numero> ler_token_numero();
    Resultado<double> converter(const Numero& n);
    Resultado<std::string> ler_string_crua();
    Resultado<std::string> descrever_e_consumir();
    template <class T>
    Resultado<T> ler_inteiro(std::string_view nome);
    Resultado<void> entrar(std::size_t indice, bool objeto);

    std::string_view t_;
    std::size_t pos_ = 0;
    struct Aberto {
        bool objeto;
        bool primeiro;  // no element or member read yet
    };
    std::vector<Aberto> pilha_;
    std::optional<std::string> desconhecido_;
};

}  // namespace qor::data::json
