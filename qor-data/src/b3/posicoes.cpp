/*
 * Turns the open-positions JSON text into one flat list of records. Control goes down the nesting:
 * `ler_posicoes_b3` opens the outer record, `ler_grupos` walks the object under "Empresa", and
 * `ler_registro_b3` fills one record at a time, passing numeric fields to `ler_numero_flexivel`.
 * They share one `Leitor` that moves through the text, so each has to consume exactly its own
 * value before it returns with success. The first failure ends the whole reading, and no partial
 * list comes out.
 */
#include "b3/posicoes.hpp"
#include "falhas_de_servico.hpp"

#include <array>
#include <charconv>
#include <map>

#include "json/registro.hpp"
#include "json/valor.hpp"
#include "utf8.hpp"

namespace qor::data {

namespace {

using json::Leitor;
using json::Resultado;

// A number given as a JSON number or as a text written the Brazilian way ("1.234,5").
Resultado<double> ler_numero_flexivel(Leitor& l, bool nulo_vale_zero) {
    auto tipo = l.espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo == Leitor::Tipo::Numero) {
        return l.ler_numero_estrito();
    }
    // Null counts as zero only for callers that ask for it. Otherwise it falls through to the
    // error at the end.
    if (*tipo == Leitor::Tipo::Nulo && nulo_vale_zero) {
        if (auto r = l.ler_nulo(); !r) return std::unexpected(r.error());
        return 0.0;
    }
    if (*tipo == Leitor::Tipo::Texto) {
        auto t = l.ler_texto();
        if (!t) return std::unexpected(t.error());
        std::string s;
        std::string_view bruto = *t;
        // The range from tab to carriage return also takes in line feed, vertical tab and form
        // feed.
        while (!bruto.empty() && (bruto.front() == ' ' || (bruto.front() >= '\t' && bruto.front() <= '\r'))) {
            bruto.remove_prefix(1);
        }
        while (!bruto.empty() && (bruto.back() == ' ' || (bruto.back() >= '\t' && bruto.back() <= '\r'))) {
            bruto.remove_suffix(1);
        }
        // In text a dot is a thousands separator and the comma marks the decimals: "1.234,5"
        // becomes "1234.5". A second comma leaves a second point, which the end check below
        // refuses.
        for (const char c : bruto) {
            if (c == '.') continue;
            s.push_back(c == ',' ? '.' : c);
        }
        std::string_view v = s;
        // `std::from_chars` accepts a leading minus but not a plus, so the plus is taken off
        // first.
        if (v.starts_with('+')) v.remove_prefix(1);
        double d = 0.0;
        const auto [fim, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        // `std::from_chars` stops quietly at the first character that does not fit, so "12x" would
        // read as 12 without the comparison of `fim` with the end.
        if (v.empty() || ec != std::errc{} || fim != v.data() + v.size()) {
            return std::unexpected(l.erro("invalid float literal"));
        }
        return d;
    }
    // The unexpected value is read whole so that the message can quote it.
    auto valor = json::Valor::ler_de(l);
    if (!valor) return std::unexpected(valor.error());
    return std::unexpected(l.erro("esperava número, veio " + valor->texto(json::Escritor::Estilo::Compacto)));
}

// The position of a name in `campos` is the number its case has in the switch below, so the two
// must change together. `ativo` is not filled here, which makes `chave_do_ativo` derive the
// underlying from `mer` and `espPap`.
Resultado<Registro> ler_registro_b3(Leitor& l) {
    static constexpr std::array<std::string_view, 13> campos = {
        "ser", "prEx", "nmEmp", "mer", "espPap", "poCob", "posTr", "posDe", "posTo", "dtVen", "tMerc",
        "qtdClTit", "qtdClLan"};
    Registro r;
    auto texto = [&l](std::string& destino) -> Resultado<void> {
        auto t = l.ler_texto();
        if (!t) return std::unexpected(t.error());
        destino = std::move(*t);
        return {};
    };
    auto numero = [&l](double& destino, bool nulo_vale_zero) -> Resultado<void> {
        auto n = ler_numero_flexivel(l, nulo_vale_zero);
        if (!n) return std::unexpected(n.error());
        destino = *n;
        return {};
    };
    auto lido = json::ler_registro(l, "struct Registro", campos, json::todos_os_campos(11),
                                   [&](std::size_t i) -> Resultado<void> {
                                       switch (i) {
                                           case 0: return texto(r.ser);
                                           case 1: return numero(r.prEx, false);
                                           case 2: return texto(r.nmEmp);
                                           case 3: return texto(r.mer);
                                           case 4: return texto(r.espPap);
                                           case 5: return numero(r.poCob, false);
                                           case 6: return numero(r.posTr, false);
                                           case 7: return numero(r.posDe, false);
                                           case 8: return numero(r.posTo, false);
                                           case 9: return texto(r.dtVen);
                                           case 10: return texto(r.tMerc);
                                           // The two `qtdCl` quantities accept null as zero; a
                                           // null in one of the other numeric fields makes the
                                           // record fail.
                                           case 11: return numero(r.qtdClTit, true);
                                           default: return numero(r.qtdClLan, true);
                                       }
                                   });
    if (!lido) return std::unexpected(lido.error());
    return r;
}

// The ordered map is what gives the groups their ascending key order, whatever their order in the
// text.
Resultado<std::map<std::string, std::vector<Registro>>> ler_grupos(Leitor& l) {
    if (auto r = l.abrir_objeto(); !r) return std::unexpected(r.error());
    std::map<std::string, std::vector<Registro>> grupos;
    while (true) {
        auto chave = l.proxima_chave();
        if (!chave) return std::unexpected(chave.error());
        // No key means the object has ended. An empty object therefore gives an empty map, not an
        // error.
        if (!*chave) return grupos;
        auto lista = json::ler_lista<Registro>(l, ler_registro_b3);
        if (!lista) return std::unexpected(lista.error());
        grupos[std::move(**chave)] = std::move(*lista);  // a key given twice: the later group wins
    }
}

}  // namespace

std::expected<std::vector<Registro>, ErroDados> ler_posicoes_b3(std::string_view texto) {
    static constexpr std::array<std::string_view, 1> campos = {"Empresa"};
    auto lido = json::ler_documento<std::vector<Registro>>(sem_marca_de_ordem(texto), [](Leitor& l)
                                                               -> Resultado<std::vector<Registro>> {
        std::map<std::string, std::vector<Registro>> grupos;
        auto r = json::ler_registro(l, "struct Arquivo", campos, 1, [&](std::size_t) -> Resultado<void> {
            auto g = ler_grupos(l);
            if (!g) return std::unexpected(g.error());
            grupos = std::move(*g);
            return {};
        });
        if (!r) return std::unexpected(r.error());
        std::vector<Registro> todos;
        // Groups come out in map order: with "B" before "A" in the text, the records of "A" still
        // come first, each list keeping its own order.
        for (auto& [_, lista] : grupos) {
            for (auto& reg : lista) {
                todos.push_back(std::move(reg));
            }
        }
        return todos;
    });
    // Whatever went wrong below, the caller gets one kind of error, carrying the source's label
    // and the parser's text.
    if (!lido) {
        return std::unexpected(resposta_ilegivel(kFontePosicoesB3, lido.error().texto()));
    }
    return std::move(*lido);
}

}  // namespace qor::data
