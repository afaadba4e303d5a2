/*
 * Builds a tree of JSON values from a reader, answers queries on it and writes it back out.
 * Reading is a recursive descent: a peek at the next token picks the branch, and lists and objects
 * call the same function for their children, so the first error anywhere ends the whole read.
 * Writing mirrors this by visiting the stored variant and sending a single writer through the
 * tree. The integer conversion at the end works on an already parsed value and words its errors
 * with that value's description.
 */
#include "json/valor.hpp"

#include <charconv>

#include <fmt/format.h>

#include <limits>

namespace qor::data::json {

Resultado<Valor> Valor::ler(std::string_view texto) {
    Leitor l{texto};
    auto v = ler_de(l);
    if (!v) return v;
    // Text such as `1 2` gets through the read above with the value 1 and fails here on what is
    // left.
    if (auto f = l.fim(); !f) return std::unexpected(f.error());
    return v;
}

Resultado<Valor> Valor::ler_de(Leitor& l) {
    auto tipo = l.espiar();
    if (!tipo) return std::unexpected(tipo.error());
    switch (*tipo) {
        case Leitor::Tipo::Nulo: {
            if (auto r = l.ler_nulo(); !r) return std::unexpected(r.error());
            return Valor{};
        }
        case Leitor::Tipo::Booleano: {
            auto b = l.ler_booleano();
            if (!b) return std::unexpected(b.error());
            return Valor{Dado{*b}};
        }
        case Leitor::Tipo::Numero: {
            auto n = l.ler_numero_generico();
            if (!n) return std::unexpected(n.error());
            // The visited number already has its final type, and `Dado{x}` keeps that alternative,
            // so 5 stays unsigned, -5 signed and 5.5 a float.
            return std::visit([](auto x) { return Valor{Dado{x}}; }, *n);
        }
        case Leitor::Tipo::Texto: {
            auto s = l.ler_texto();
            if (!s) return std::unexpected(s.error());
            return Valor{Dado{std::move(*s)}};
        }
        case Leitor::Tipo::Lista: {
            if (auto r = l.abrir_lista(); !r) return std::unexpected(r.error());
            Lista lista;
            while (true) {
                auto mais = l.proximo_elemento();
                if (!mais) return std::unexpected(mais.error());
                if (!*mais) break;
                auto e = ler_de(l);
                if (!e) return e;
                lista.push_back(std::move(*e));
            }
            return Valor{Dado{std::move(lista)}};
        }
        case Leitor::Tipo::Objeto: {
            if (auto r = l.abrir_objeto(); !r) return std::unexpected(r.error());
            Objeto objeto;
            while (true) {
                auto chave = l.proxima_chave();
                if (!chave) return std::unexpected(chave.error());
                // An empty inner result marks the end of the object; an empty key `""` still
                // counts as a key and its member is stored.
                if (!*chave) break;
                auto e = ler_de(l);
                if (!e) return e;
                // `{"a":1,"a":2}` ends with a = 2; a plain insert would keep the 1.
                objeto.insert_or_assign(std::move(**chave), std::move(*e));
            }
            return Valor{Dado{std::move(objeto)}};
        }
    }
    // Every kind handled above returns from its own case, so this line serves just to end the
    // function with a value.
    return Valor{};
}

// Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992. Code that
// needs the exact integer must look at `dado()`.
std::optional<double> Valor::como_numero() const {
    if (auto u = std::get_if<std::uint64_t>(&dado_)) return static_cast<double>(*u);
    if (auto i = std::get_if<std::int64_t>(&dado_)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&dado_)) return *d;
    return std::nullopt;
}

const Valor* Valor::membro(std::string_view chave) const {
    const auto* o = como_objeto();
    if (!o) return nullptr;
    // The map's default comparison takes only `std::string`, hence the temporary copy of the key.
    // The pointer returned points into this value and lasts until the member or the object is
    // changed away.
    auto it = o->find(std::string(chave));
    return it == o->end() ? nullptr : &it->second;
}

// Children write to the same `Escritor` as their parent, so open and close calls must stay paired
// on every path.
void Valor::escrever(Escritor& e) const {
    struct Visita {
        Escritor& e;
        void operator()(std::nullptr_t) const { e.nulo(); }
        void operator()(bool b) const { e.booleano(b); }
        void operator()(std::uint64_t u) const { e.inteiro_sem_sinal(u); }
        void operator()(std::int64_t i) const { e.inteiro(i); }
        void operator()(double d) const { e.numero(d); }
        void operator()(const std::string& s) const { e.texto(s); }
        void operator()(const Lista& l) const {
            e.abrir_lista();
            for (const auto& v : l) v.escrever(e);
            e.fechar_lista();
        }
        void operator()(const Objeto& o) const {
            e.abrir_objeto();
            for (const auto& [k, v] : o) {
                e.chave(k);
                v.escrever(e);
            }
            e.fechar_objeto();
        }
    };
    std::visit(Visita{e}, dado_);
}

std::string Valor::texto(Escritor::Estilo estilo) const {
    Escritor e{estilo};
    escrever(e);
    return std::move(e).texto();
}

std::string Valor::descricao() const {
    struct Visita {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return fmt::format("boolean `{}`", b ? "true" : "false"); }
        std::string operator()(std::uint64_t u) const { return fmt::format("integer `{}`", u); }
        std::string operator()(std::int64_t i) const { return fmt::format("integer `{}`", i); }
        std::string operator()(double d) const { return descricao_flutuante(d); }
        std::string operator()(const std::string& s) const { return descricao_texto(s); }
        std::string operator()(const Lista&) const { return "sequence"; }
        std::string operator()(const Objeto&) const { return "map"; }
    };
    return std::visit(Visita{}, dado_);
}

// Tests the unsigned alternative first because non-negative whole numbers are parsed into it.
// 9223372036854775807 passes, 9223372036854775808 is an invalid value, and 5.0 is an invalid type
// since floats are not converted even when whole.
Resultado<std::int64_t> valor_para_inteiro(const Valor& v) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (auto u = std::get_if<std::uint64_t>(&v.dado())) {
        if (*u <= kMax) return static_cast<std::int64_t>(*u);
        return std::unexpected(ErroJson{erro_valor_invalido(v.descricao(), "i64")});
    }
    if (auto i = std::get_if<std::int64_t>(&v.dado())) return *i;
    return std::unexpected(ErroJson{erro_tipo_invalido(v.descricao(), "i64")});
}

}  // namespace qor::data::json
