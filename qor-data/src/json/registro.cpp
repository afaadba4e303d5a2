/*
 * Reads records and enumerations through the pull reader and passes its errors on. ler_registro
 * matches members against a table of field names, lets a callback read each value, and tracks the
 * fields as bits of one word. A variant is read in steps: ler_nome_variante finds the name, the
 * caller reads the value if there is one, and fechar_variante then closes the object.
 * ler_enumeracao runs these steps for variants without data.
 */
#include "json/registro.hpp"

#include <fmt/format.h>

namespace qor::data::json {

// Bit i of obrigatorios and of the result stands for campos[i], so a record can have at most 64
// fields. ler_campo must consume exactly one value. The returned bits tell the caller which
// optional fields were present.
Resultado<std::uint64_t> ler_registro(Leitor& l, std::string_view tipo, std::span<const std::string_view> campos,
                                      std::uint64_t obrigatorios,
                                      const std::function<Resultado<void>(std::size_t)>& ler_campo) {
    auto forma = l.espiar();
    if (!forma) return std::unexpected(forma.error());
    std::uint64_t vistos = 0;
    // A record may also be a list holding its fields in the order of campos.
    if (*forma == Leitor::Tipo::Lista) {
        if (auto r = l.abrir_lista(tipo); !r) return std::unexpected(r.error());
        for (std::size_t i = 0; i < campos.size(); ++i) {
            auto mais = l.proximo_elemento();
            if (!mais) return std::unexpected(mais.error());
            if (!*mais) {
                // The list may end early if no field from i on is required. With three fields and
                // obrigatorios 0b011, two elements pass (0b011 >> 2 is 0), but one fails (0b011 >>
                // 1 is 1).
                if ((obrigatorios >> i) == 0) return vistos;
                return std::unexpected(l.erro(
                    fmt::format("invalid length {}, expected {} with {} elements", i, tipo, campos.size())));
            }
            if (auto r = ler_campo(i); !r) return std::unexpected(r.error());
            vistos |= 1ULL << i;
        }
        // This call is needed even when all fields are read: it consumes the "]" and closes the
        // list in the reader.
        auto mais = l.proximo_elemento();
        if (!mais) return std::unexpected(mais.error());
        if (*mais) return std::unexpected(l.erro("trailing characters"));
        return vistos;
    }
    if (auto r = l.abrir_objeto(tipo); !r) return std::unexpected(r.error());
    while (true) {
        auto chave = l.proxima_chave();
        if (!chave) return std::unexpected(chave.error());
        if (!*chave) break;
        std::size_t i = 0;
        while (i < campos.size() && campos[i] != **chave) ++i;
        // An unknown member is not an error, but its value must still be well formed. It has no
        // bit, so a repeated unknown name goes unnoticed.
        if (i == campos.size()) {
            l.anotar_desconhecido(**chave);
            if (auto r = l.pular_valor(); !r) return std::unexpected(r.error());
            continue;
        }
        if (vistos & (1ULL << i)) return std::unexpected(l.erro(fmt::format("duplicate field `{}`", campos[i])));
        if (auto r = ler_campo(i); !r) return std::unexpected(r.error());
        vistos |= 1ULL << i;
    }
    // Reports the first missing field in the order of campos, not of the text.
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if ((obrigatorios & (1ULL << i)) && !(vistos & (1ULL << i)))
            return std::unexpected(l.erro(fmt::format("missing field `{}`", campos[i])));
    }
    return vistos;
}

Resultado<std::optional<std::string>> ler_texto_opcional(Leitor& l) {
    return ler_opcional<std::string>(l, [](Leitor& x) { return x.ler_texto(); });
}

Resultado<std::optional<double>> ler_numero_opcional(Leitor& l) {
    // The strict reader is passed because ler_numero would itself accept a null, as not-a-number.
    return ler_opcional<double>(l, [](Leitor& x) { return x.ler_numero_estrito(); });
}

Resultado<std::optional<std::chrono::year_month_day>> ler_data_opcional(Leitor& l) {
    return ler_opcional<std::chrono::year_month_day>(l, [](Leitor& x) { return x.ler_data(); });
}

Resultado<std::optional<DataHora>> ler_data_hora_opcional(Leitor& l) {
    return ler_opcional<DataHora>(l, [](Leitor& x) { return x.ler_data_hora(); });
}

// Two names read "`a` or `b`"; any other count uses the "one of" form, even a single name.
std::string erro_variante_desconhecida(std::string_view nome, std::span<const std::string_view> nomes) {
    std::string lista;
    if (nomes.size() == 2) {
        lista = fmt::format("`{}` or `{}`", nomes[0], nomes[1]);
    } else {
        lista = "one of ";
        for (std::size_t i = 0; i < nomes.size(); ++i) {
            if (i > 0) lista += ", ";
            lista += fmt::format("`{}`", nomes[i]);
        }
    }
    return fmt::format("unknown variant `{}`, expected {}", nome, lista);
}

// Accepts a bare string or an object whose key is the name. In the object form com_valor is set
// and the reader stands before the value, so the caller must read that value and then call
// fechar_variante.
Resultado<Variante> ler_nome_variante(Leitor& l, std::string_view tipo, std::span<const std::string_view> nomes) {
    auto forma = l.espiar();
    if (!forma) return std::unexpected(forma.error());
    Variante v;
    std::string nome;
    if (*forma == Leitor::Tipo::Texto) {
        auto s = l.ler_texto();
        if (!s) return std::unexpected(s.error());
        nome = std::move(*s);
    } else if (*forma == Leitor::Tipo::Objeto) {
        if (auto r = l.abrir_objeto(tipo); !r) return std::unexpected(r.error());
        auto chave = l.proxima_chave();
        if (!chave) return std::unexpected(chave.error());
        // An empty object names no variant.
        if (!*chave) return std::unexpected(l.erro(erro_tipo_invalido("map", std::string(tipo))));
        nome = std::move(**chave);
        v.com_valor = true;
    } else {
        return std::unexpected(l.erro_tipo(tipo));
    }
    while (v.indice < nomes.size() && nomes[v.indice] != nome) ++v.indice;
    if (v.indice == nomes.size()) return std::unexpected(l.erro(erro_variante_desconhecida(nome, nomes)));
    return v;
}

// Call it after the variant's value has been read. A second key is an error, since the object may
// hold one member only.
Resultado<void> fechar_variante(Leitor& l, std::string_view tipo) {
    auto chave = l.proxima_chave();
    if (!chave) return std::unexpected(chave.error());
    if (*chave) return std::unexpected(l.erro(erro_tipo_invalido("map", std::string(tipo))));
    return {};
}

// Takes both "A" and {"A":null}; any value other than null is refused.
Resultado<std::size_t> ler_enumeracao(Leitor& l, std::string_view tipo, std::span<const std::string_view> nomes) {
    auto v = ler_nome_variante(l, tipo, nomes);
    if (!v) return std::unexpected(v.error());
    if (v->com_valor) {
        if (auto r = l.ler_nulo(); !r) return std::unexpected(r.error());
        if (auto r = fechar_variante(l, tipo); !r) return std::unexpected(r.error());
    }
    return v->indice;
}

}  // namespace qor::data::json
