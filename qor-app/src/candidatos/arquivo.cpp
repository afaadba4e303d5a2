/*
 * Turns a Carteira into the JSON text of the simulator's state file and back. The field tables are
 * nested into kArquivo, and the public functions at the end only pass their arguments on to it. An
 * operation's state is a variant and fits no plain table, so escrever_estado and ler_estado handle
 * it by hand and FormaEstado plugs them into kOperacao. The tables are constants built from one
 * another in order, so each must stay defined above the one that uses it.
 */
#include "candidatos/arquivo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "ajustes/campos_de_estado.hpp"

namespace qor::simulador {

namespace js = data::json;

namespace {

// Names are matched to Criterio by position, so they must follow the enumerators' order; saved
// files hold these texts.
constexpr std::string_view kNomesCriterio[] = {"C1", "C2", "C3Alta", "C3Baixa", "C4"};
// ler_estado tests positions in this list: 0 is Aberta, 1 is Fechada, and what remains is
// SemNegocio, so the order must not change.
constexpr std::string_view kNomesEstado[] = {"Aberta", "Fechada", "SemNegocio"};

// The mask covers the first five fields, so negocios may be missing from a saved leg.
const auto kPerna = app::estado::registro<Perna>(
    "struct Perna", js::todos_os_campos(5), app::estado::campo("simbolo", &Perna::simbolo),
    app::estado::campo("call", &Perna::call), app::estado::campo("strike", &Perna::strike),
    app::estado::campo("vencimento", &Perna::vencimento), app::estado::campo("preco_ref", &Perna::preco_ref),
    app::estado::campo("negocios", &Perna::negocios));

// Mask bits count the fields from zero: 1 + 4 + 8 = 13 requires entrada, saida and data_saida,
// while entrada_estimada and ret_ativo may be missing. A field inserted in the middle would shift
// these bits.
const auto kFechada = app::estado::registro<Fechada>(
    "struct Fechada", (1ULL << 0) | (1ULL << 2) | (1ULL << 3), app::estado::campo("entrada", &Fechada::entrada),
    app::estado::campo("entrada_estimada", &Fechada::entrada_estimada), app::estado::campo("saida", &Fechada::saida),
    app::estado::campo("data_saida", &Fechada::data_saida), app::estado::campo("ret_ativo", &Fechada::ret_ativo));

const auto kSemNegocio = app::estado::registro<SemNegocio>("struct SemNegocio", 1,
                                                         app::estado::campo("motivo", &SemNegocio::motivo));

void escrever_estado(js::Escritor& e, const Estado& estado) {
    if (std::holds_alternative<Aberta>(estado)) {
        e.texto("Aberta");
        return;
    }
    e.abrir_objeto();
    if (const Fechada* f = std::get_if<Fechada>(&estado)) {
        e.chave("Fechada");
        kFechada.escrever(e, *f);
    } else {
        // SemNegocio is taken as the one alternative left; another one added to the variant would
        // make std::get throw here.
        e.chave("SemNegocio");
        kSemNegocio.escrever(e, std::get<SemNegocio>(estado));
    }
    e.fechar_objeto();
}

js::Resultado<Estado> ler_estado(js::Leitor& l) {
    auto v = js::ler_nome_variante(l, "enum Estado", kNomesEstado);
    if (!v) return std::unexpected(v.error());
    // Nothing assigns this for index 0: the default-constructed variant, holding its first
    // alternative, is the result.
    Estado estado;
    if (v->indice == 0) {
        if (v->com_valor) {
            // Aberta is also accepted in object form, but then its value must be null, as in
            // {"Aberta": null}.
            if (auto n = l.ler_nulo(); !n) return std::unexpected(n.error());
        }
    } else if (!v->com_valor) {
        // A bare "Fechada" or "SemNegocio" has no fields to fill the state from, so it is an
        // error.
        return std::unexpected(l.erro(js::erro_tipo_invalido("unit variant", "struct variant")));
    } else if (v->indice == 1) {
        auto f = kFechada.ler(l);
        if (!f) return std::unexpected(f.error());
        estado = std::move(*f);
    } else {
        auto s = kSemNegocio.ler(l);
        if (!s) return std::unexpected(s.error());
        estado = std::move(*s);
    }
    if (v->com_valor) {
        // Only the object form still has its end to be read after the value; a bare string is
        // already complete.
        if (auto f = js::fechar_variante(l, "enum Estado"); !f) return std::unexpected(f.error());
    }
    return estado;
}

// The state of an operation is a variant: "Aberta", or an object naming the variant.
struct FormaEstado {
    void escrever(js::Escritor& e, const Estado& v) const { escrever_estado(e, v); }
    js::Resultado<Estado> ler(js::Leitor& l) const { return ler_estado(l); }
};

const auto kOperacao = app::estado::registro<Operacao>(
    "struct Operacao", js::todos_os_campos(7), app::estado::campo("data", &Operacao::data),
    app::estado::campo("ticker", &Operacao::ticker),
    app::estado::campo("criterio", &Operacao::criterio, app::estado::enumeracao<Criterio>("enum Criterio", kNomesCriterio)),
    app::estado::campo("preco_sinal", &Operacao::preco_sinal), app::estado::campo("nivel", &Operacao::nivel),
    app::estado::campo("pernas", &Operacao::pernas, app::estado::lista(kPerna)),
    app::estado::campo("estado", &Operacao::estado, FormaEstado{}));

const auto kInfo = app::estado::registro<InfoLista>(
    "struct InfoLista", js::todos_os_campos(7), app::estado::campo("data", &InfoLista::data),
    app::estado::campo("pregao_niveis", &InfoLista::pregao_niveis), app::estado::campo("hora_sinal", &InfoLista::hora_sinal),
    app::estado::campo("parcial", &InfoLista::parcial), app::estado::campo("analisados", &InfoLista::analisados),
    app::estado::campo("sem_candles", &InfoLista::sem_candles), app::estado::campo("gerada_em", &InfoLista::gerada_em));

// The first number of the Carteira that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    for (const Operacao& o : c.operacoes) {
        bool ok = std::isfinite(o.preco_sinal) && std::isfinite(o.nivel);
        for (const Perna& p : o.pernas) ok = ok && std::isfinite(p.strike) && std::isfinite(p.preco_ref);
        if (const Fechada* f = std::get_if<Fechada>(&o.estado)) {
            // A closed state brings numbers of its own, which must be as finite as the signal's
            // and the legs'.
            ok = ok && std::isfinite(f->entrada) && std::isfinite(f->saida) && app::estado::finito(f->ret_ativo);
        }
        if (!ok) return fmt::format("a operação de {} tem um número inválido", o.ticker);
    }
    return std::nullopt;
}

// The zero mask requires neither list, so an object without keys still reads. numero_invalido goes
// in as the check that stops a save.
const auto kArquivo = app::estado::arquivo<Carteira>(
    app::estado::registro<Carteira>("struct Carteira", 0,
                                    app::estado::campo("listas", &Carteira::listas, app::estado::lista(kInfo)),
                                    app::estado::campo("operacoes", &Carteira::operacoes, app::estado::lista(kOperacao))),
    numero_invalido);

}  // namespace

std::filesystem::path caminho_do_simulador() { return app::pasta_de_estado() / "simulador.json"; }

std::string texto_do_simulador(const Carteira& c) { return kArquivo.texto(c); }

js::Resultado<Carteira> ler_simulador(std::string_view texto) { return kArquivo.ler(texto); }

app::EstadoLido<Carteira> carregar(const std::filesystem::path& caminho) {
    return kArquivo.carregar(caminho);
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho) {
    return kArquivo.gravar(caminho, carteira);
}

std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto) {
    return kArquivo.verificar(nome, texto);
}

}  // namespace qor::simulador
