#pragma once

// How a state file describes itself: each record is a list of its fields (the key in the
// file, the member it fills, the form of its value), and one description both writes the
// record and reads it back, so the two can never drift apart. Reading is strict (a wrong
// type or a missing required field fails the whole file); the file as a whole is loaded,
// kept aside when unreadable and written atomically by `ArquivoDeEstado`.
//
//   const auto kPerna = estado::registro<Perna>("struct Perna", js::todos_os_campos(2),
//       estado::campo("simbolo", &Perna::simbolo), estado::campo("strike", &Perna::strike));

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ajustes/arquivo_estado.hpp"
#include "json/data_hora.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::app::estado {

namespace js = data::json;

// ---- the forms of one value: each writes a value and reads it back ----

// A number that must be a number (null and text are wrong types).
struct Numero {
    void escrever(js::Escritor& e, double v) const { e.numero(v); }
    js::Resultado<double> ler(js::Leitor& l) const { return l.ler_numero_estrito(); }
};

// A number whose null reads back as NaN: a value that was not finite when written comes
// back as one instead of making the whole file unreadable.
struct NumeroOuNan {
    void escrever(js::Escritor& e, double v) const { e.numero(v); }
    js::Resultado<double> ler(js::Leitor& l) const { return l.ler_numero(); }
};

struct Booleano {
    void escrever(js::Escritor& e, bool v) const { e.booleano(v); }
    js::Resultado<bool> ler(js::Leitor& l) const { return l.ler_booleano(); }
};

struct Texto {
    void escrever(js::Escritor& e, const std::string& v) const { e.texto(v); }
    js::Resultado<std::string> ler(js::Leitor& l) const { return l.ler_texto(); }
};

struct Data {
    void escrever(js::Escritor& e, std::chrono::year_month_day v) const { e.data(v); }
    js::Resultado<std::chrono::year_month_day> ler(js::Leitor& l) const { return l.ler_data(); }
};

struct Instante {
    void escrever(js::Escritor& e, data::json::DataHora v) const { e.data_hora(v); }
    js::Resultado<data::json::DataHora> ler(js::Leitor& l) const { return l.ler_data_hora(); }
};

struct U32 {
    void escrever(js::Escritor& e, std::uint32_t v) const { e.inteiro_sem_sinal(v); }
    js::Resultado<std::uint32_t> ler(js::Leitor& l) const { return l.ler_u32(); }
};

struct U64 {
    void escrever(js::Escritor& e, std::uint64_t v) const { e.inteiro_sem_sinal(v); }
    js::Resultado<std::uint64_t> ler(js::Leitor& l) const { return l.ler_u64(); }
};

struct I64 {
    void escrever(js::Escritor& e, std::int64_t v) const { e.inteiro(v); }
    js::Resultado<std::int64_t> ler(js::Leitor& l) const { return l.ler_i64(); }
};

// A value that may be absent: null in the file.
template <class F>
struct Opcional {
    F forma{};
    template <class V>
    void escrever(js::Escritor& e, const std::optional<V>& v) const {
        if (v) {
            forma.escrever(e, *v);
        } else {
            e.nulo();
        }
    }
    auto ler(js::Leitor& l) const {
        using V = typename decltype(forma.ler(l))::value_type;
        return js::ler_opcional<V>(l, [this](js::Leitor& x) { return forma.ler(x); });
    }
};

// A list: one bad element fails the whole list.
template <class F>
struct Lista {
    F forma{};
    template <class V>
    void escrever(js::Escritor& e, const std::vector<V>& v) const {
        e.abrir_lista();
        for (const V& x : v) forma.escrever(e, x);
        e.fechar_lista();
    }
    auto ler(js::Leitor& l) const {
        using V = typename decltype(forma.ler(l))::value_type;
        return js::ler_lista<V>(l, [this](js::Leitor& x) { return forma.ler(x); });
    }
};

template <class F>
constexpr Opcional<F> opcional(F forma) { return {forma}; }
template <class F>
constexpr Lista<F> lista(F forma) { return {forma}; }

// An enumeration kept by the names of its values, in the enumeration's order.
template <class E>
struct Enumeracao {
    std::string_view tipo;
    std::span<const std::string_view> nomes;
    void escrever(js::Escritor& e, E v) const { e.texto(nomes[static_cast<std::size_t>(v)]); }
    js::Resultado<E> ler(js::Leitor& l) const {
        auto i = js::ler_enumeracao(l, tipo, nomes);
        if (!i) return std::unexpected(i.error());
        return static_cast<E>(*i);
    }
};

template <class E>
constexpr Enumeracao<E> enumeracao(std::string_view tipo, std::span<const std::string_view> nomes) {
    return {tipo, nomes};
}

// The form a member's type takes when its field names none.
template <class V>
struct FormaPadrao;
template <> struct FormaPadrao<double> { using tipo = Numero; };
template <> struct FormaPadrao<bool> { using tipo = Booleano; };
template <> struct FormaPadrao<std::string> { using tipo = Texto; };
template <> struct FormaPadrao<std::chrono::year_month_day> { using tipo = Data; };
template <> struct FormaPadrao<data::json::DataHora> { using tipo = Instante; };
template <> struct FormaPadrao<std::uint32_t> { using tipo = U32; };
template <> struct FormaPadrao<std::uint64_t> { using tipo = U64; };
template <> struct FormaPadrao<std::int64_t> { using tipo = I64; };
template <class V> struct FormaPadrao<std::optional<V>> { using tipo = Opcional<typename FormaPadrao<V>::tipo>; };
template <class V> struct FormaPadrao<std::vector<V>> { using tipo = Lista<typename FormaPadrao<V>::tipo>; };

// ---- records ----

// One field of record R: its key in the file, the member it fills and the value's form.
template <class R, class V, class F>
struct Campo {
    std::string_view nome;
    V R::*membro;
    F forma;
    void escrever(js::Escritor& e, const R& r) const {
        e.chave(nome);
        forma.escrever(e, r.*membro);
    }
    js::Resultado<void> ler(js::Leitor& l, R& r) const { return js::guardar(forma.ler(l), r.*membro); }
};

template <class R, class V>
constexpr auto campo(std::string_view nome, V R::*membro) {
    return Campo<R, V, typename FormaPadrao<V>::tipo>{nome, membro, {}};
}
template <class R, class V, class F>
constexpr auto campo(std::string_view nome, V R::*membro, F forma) {
    return Campo<R, V, F>{nome, membro, forma};
}

// A field written only when its member holds something (a list that is not empty, a number that
// is not zero); missing, it reads as empty. A later field kept this way leaves the file of a
// record that has nothing in it exactly as the versions before the field wrote it.
template <class R, class V, class F>
struct CampoSeHouver : Campo<R, V, F> {
    void escrever(js::Escritor& e, const R& r) const {
        const V& v = r.*(this->membro);
        if constexpr (std::is_arithmetic_v<V>) {
            if (v != V{}) Campo<R, V, F>::escrever(e, r);
        } else {
            if (!v.empty()) Campo<R, V, F>::escrever(e, r);
        }
    }
};

template <class R, class V, class F>
constexpr auto campo_se_houver(std::string_view nome, V R::*membro, F forma) {
    return CampoSeHouver<R, V, F>{{nome, membro, forma}};
}

// A record: an object whose members may come in any order (unknown members skipped), or
// an array of the field values in declaration order. `obrigatorios` has the bit of each
// field that must be present; `obrigatorios_em_lista` the same for the array form.
template <class R, class... C>
struct Registro {
    std::string_view tipo;
    std::uint64_t obrigatorios;
    std::uint64_t obrigatorios_em_lista;
    std::tuple<C...> campos;
    std::array<std::string_view, sizeof...(C)> nomes;

    void escrever(js::Escritor& e, const R& r) const {
        e.abrir_objeto();
        std::apply([&](const auto&... c) { (c.escrever(e, r), ...); }, campos);
        e.fechar_objeto();
    }

    js::Resultado<R> ler(js::Leitor& l) const {
        R r;
        auto forma = l.espiar();
        if (!forma) return std::unexpected(forma.error());
        const std::uint64_t exigidos = *forma == js::Leitor::Tipo::Lista ? obrigatorios_em_lista : obrigatorios;
        auto lido = js::ler_registro(l, tipo, nomes, exigidos, [&](std::size_t i) {
            return ler_campo(l, r, i, std::index_sequence_for<C...>{});
        });
        if (!lido) return std::unexpected(lido.error());
        return r;
    }

private:
    template <std::size_t... I>
    js::Resultado<void> ler_campo(js::Leitor& l, R& r, std::size_t i, std::index_sequence<I...>) const {
        js::Resultado<void> res;
        ((i == I ? (void)(res = std::get<I>(campos).ler(l, r)) : (void)0), ...);
        return res;
    }
};

// A record whose array form requires other fields than its object form.
template <class R, class... C>
constexpr auto registro_em_lista(std::string_view tipo, std::uint64_t obrigatorios, std::uint64_t obrigatorios_em_lista,
                                 C... campos) {
    return Registro<R, C...>{tipo, obrigatorios, obrigatorios_em_lista, {campos...}, {campos.nome...}};
}

template <class R, class... C>
constexpr auto registro(std::string_view tipo, std::uint64_t obrigatorios, C... campos) {
    return registro_em_lista<R>(tipo, obrigatorios, obrigatorios, campos...);
}

// ---- the file ----

// A state file: its top record, and what names the first number that could not be read
// back (none: every number is fine). A record holding one is never written: the file on
// disk keeps the last good state and the caller shows the reason.
// For the descriptions of invalid numbers: an absent value is fine.
inline bool finito(const std::optional<double>& v) { return !v || std::isfinite(*v); }

template <class T, class F>
struct ArquivoDeEstado {
    F forma;
    std::optional<std::string> (*numero_invalido)(const T&) = nullptr;

    std::string texto(const T& registro) const {
        js::Escritor e{js::Escritor::Estilo::Bonito};
        forma.escrever(e, registro);
        return std::move(e).texto();
    }

    js::Resultado<T> ler(std::string_view texto) const { return ler_anotando(texto, nullptr); }

    // What an import checks before it replaces the file: the text reads as this record and
    // holds nothing this version does not know. The error is the text for the user.
    std::expected<void, std::string> verificar(std::string_view nome, std::string_view texto) const {
        std::optional<std::string> novo;
        auto r = ler_anotando(texto, &novo);
        if (!r) return std::unexpected(fmt::format("{} está ilegível: {}", nome, r.error().texto()));
        if (novo) return std::unexpected(texto_de_versao_mais_nova(nome, *novo));
        return {};
    }

    // The record in the file. A file holding a member this version does not know was written
    // by a later one: its record is used, with a notice that it will not be written over.
    EstadoLido<T> carregar(const std::filesystem::path& caminho) const {
        std::optional<std::string> novo;
        EstadoLido<T> lido = carregar_arquivo_de_estado(
            caminho, [&](std::string_view t) { return ler_anotando(t, &novo); }, T{});
        if (novo && !lido.aviso) lido.aviso = aviso_de_versao_mais_nova(caminho.filename().string(), *novo);
        return lido;
    }

    // Writes the record whole. Refused, with the reason, when a number is not finite or when
    // the file on disk came from a later version (what it keeps would be lost). A file on disk
    // that does not read is kept aside first; the save is refused when it cannot be.
    std::expected<void, std::string> gravar(const std::filesystem::path& caminho, const T& registro) const {
        if (numero_invalido) {
            if (auto invalido = numero_invalido(registro)) return std::unexpected(*invalido);
        }
        std::optional<std::string> novo;
        auto disco = proteger_antes_de_gravar(caminho, [&](std::string_view t) {
            return ler_anotando(t, &novo).has_value();
        });
        if (!disco) return disco;
        if (novo) return std::unexpected(recusa_de_versao_mais_nova(caminho.filename().string(), *novo));
        return gravar_arquivo_de_estado(caminho, texto(registro));
    }

private:
    js::Resultado<T> ler_anotando(std::string_view texto, std::optional<std::string>* desconhecido) const {
        js::Leitor l{texto};
        js::Resultado<T> r = forma.ler(l);
        if (!r) return r;
        if (auto f = l.fim(); !f) return std::unexpected(f.error());
        if (desconhecido) *desconhecido = l.membro_desconhecido();
        return r;
    }
};

template <class T, class F>
constexpr ArquivoDeEstado<T, F> arquivo(F forma, std::optional<std::string> (*numero_invalido)(const T&) = nullptr) {
    return {forma, numero_invalido};
}

}  // namespace qor::app::estado
