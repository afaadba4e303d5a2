#pragma once

// Helpers shared by the readers of records, lists, optional values and enumerations of
// the state files and caches. Each reads at the reader's current position and gives the
// first error met, with the texts of the reader.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/data_hora.hpp"
#include "json/leitor.hpp"

namespace qor::data::json {

// Reads one record: an object whose members may come in any order (keys compared byte
// for byte; unknown keys skipped, their value still well formed; a key given twice is
// "duplicate field"), or an array of the field values in declaration order. `ler_campo`
// reads the value of field i. Fields whose bit is set in `obrigatorios` must be present
// ("missing field `{}`"); the others are the caller's to default when `vistos` lacks them.
// `tipo` names the record in wrong-kind errors ("struct Guardado").
Resultado<std::uint64_t> ler_registro(Leitor& l, std::string_view tipo, std::span<const std::string_view> campos,
                                      std::uint64_t obrigatorios,
                                      const std::function<Resultado<void>(std::size_t)>& ler_campo);

// Stores a successful read into `destino`, or passes the error on: one field of a record.
template <class T, class U>
Resultado<void> guardar(Resultado<T> r, U& destino) {
    if (!r) return std::unexpected(r.error());
    destino = std::move(*r);
    return {};
}

// A whole text holding exactly one value read by `ler`; only whitespace may follow it.
template <class T, class F>
Resultado<T> ler_documento(std::string_view texto, F&& ler) {
    Leitor l{texto};
    Resultado<T> r = ler(l);
    if (!r) return r;
    if (auto f = l.fim(); !f) return std::unexpected(f.error());
    return r;
}

// Bit mask of every field of a record with n fields.
constexpr std::uint64_t todos_os_campos(std::size_t n) { return n >= 64 ? ~0ULL : (1ULL << n) - 1; }

// A list: array elements in file order; one bad element fails the whole list.
template <class T, class F>
Resultado<std::vector<T>> ler_lista(Leitor& l, F&& ler_elemento) {
    if (auto r = l.abrir_lista(); !r) return std::unexpected(r.error());
    std::vector<T> lista;
    while (true) {
        auto mais = l.proximo_elemento();
        if (!mais) return std::unexpected(mais.error());
        if (!*mais) return lista;
        Resultado<T> e = ler_elemento(l);
        if (!e) return std::unexpected(e.error());
        lista.push_back(std::move(*e));
    }
}

// An optional value: null is absent, anything else is read by `ler`.
template <class T, class F>
Resultado<std::optional<T>> ler_opcional(Leitor& l, F&& ler) {
    auto tipo = l.espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo == Leitor::Tipo::Nulo) {
        if (auto r = l.ler_nulo(); !r) return std::unexpected(r.error());
        return std::optional<T>{};
    }
    Resultado<T> v = ler(l);
    if (!v) return std::unexpected(v.error());
    return std::optional<T>{std::move(*v)};
}

Resultado<std::optional<std::string>> ler_texto_opcional(Leitor& l);
Resultado<std::optional<double>> ler_numero_opcional(Leitor& l);
Resultado<std::optional<std::chrono::year_month_day>> ler_data_opcional(Leitor& l);
Resultado<std::optional<DataHora>> ler_data_hora_opcional(Leitor& l);

// "unknown variant `x`, expected `a` or `b`" / "…, expected one of `a`, `b`, `c`".
std::string erro_variante_desconhecida(std::string_view nome, std::span<const std::string_view> nomes);

// An enumeration whose variants have no fields: the name as a string, or an object whose
// only member has the name as key and null as value. Gives the variant's index.
Resultado<std::size_t> ler_enumeracao(Leitor& l, std::string_view tipo, std::span<const std::string_view> nomes);

// An enumeration with variants that carry fields. Gives the variant's index and whether
// it came as a one-member object; in that case the reader stands at the member's value,
// which the caller reads before calling `fechar_variante`.
struct Variante {
    std::size_t indice = 0;
    bool com_valor = false;
};
Resultado<Variante> ler_nome_variante(Leitor& l, std::string_view tipo, std::span<const std::string_view> nomes);
Resultado<void> fechar_variante(Leitor& l, std::string_view tipo);

}  // namespace qor::data::json
