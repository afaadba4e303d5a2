/*
 * Reads the JSON text of an AI reply into option structures and refuses what does not fit the
 * chain that was sent. `ler_estruturas` parses the document and chooses between a list and a
 * single structure; both paths end in `ler_estrutura`, which matches each leg to a chain row by
 * symbol. The first broken rule stops the reading, so the caller gets complete structures or one
 * error. `valor_no_vencimento` stands apart from the parsing and computes what a set of legs is
 * worth at expiry.
 */
#include "openai/estruturas.hpp"

#include <algorithm>

#include <cmath>

#include <fmt/format.h>

#include "datas.hpp"
#include "fmt.hpp"
#include "openai/chat.hpp"
#include "utf8.hpp"

namespace qor::data {

namespace {

ErroDados recusa(std::string mensagem) { return ErroDados::formato(kFonteIa, std::move(mensagem)); }

// A missing member and one that is not a text both give an empty string, so these descriptive
// fields cannot refuse a structure. The cap of 400 characters bounds what a long reply can bring
// in.
std::string texto_do_membro(const json::Valor& v, std::string_view chave) {
    const json::Valor* m = v.membro(chave);
    const std::string* t = m ? m->como_texto() : nullptr;
    return t ? aparar_e_cortar(*t, 400) : std::string{};
}

}  // namespace

std::string aparar_e_cortar(std::string_view texto, std::size_t maximo) {
    std::string_view t = aparar(texto);
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < t.size();) {
        // Tested before the next character is read, so a text of exactly `maximo` characters is
        // returned whole and a longer one is cut at a character boundary. A bad byte counts as one
        // character and is kept as it is.
        if (caracteres == maximo) return std::string(t.substr(0, i));
        const std::size_t n = sequencia_utf8(t, i);
        i += n == 0 ? 1 : n;
        ++caracteres;
    }
    return std::string(t);
}

// Example: a bought call at 100 and a sold call at 110, one each, with `caixa` -4 and a price of
// 115 give 15 - 5 - 4 = 6. The sign of `caixa` is the caller's: paid money must come in negative.
double valor_no_vencimento(const std::vector<PernaSugerida>& pernas, double caixa, double preco) {
    double soma = 0.0;
    for (const PernaSugerida& p : pernas) {
        const double d = p.put ? p.strike - preco : preco - p.strike;
        // The explicit test is needed because `std::max` with NaN as its first argument returns
        // NaN, which would spoil the whole sum.
        const double intrinseco = std::isnan(d) ? 0.0 : std::max(d, 0.0);
        soma += intrinseco * (p.vendida ? -p.quantidade : p.quantidade);
    }
    return soma + caixa;
}

std::expected<EstruturaSugerida, ErroDados> ler_estrutura(const json::Valor& valor, std::string_view modelo,
                                                          const std::vector<LinhaCadeiaIa>& cadeia) {
    const json::Valor* pernas = valor.membro("pernas");
    const auto* lista = pernas ? pernas->como_lista() : nullptr;
    if (!lista) return std::unexpected(recusa("resposta sem a lista de pernas"));
    // An empty list must stop here, because the structure's expiry is taken from the first leg
    // further down.
    if (lista->empty()) return std::unexpected(recusa("resposta com nenhuma perna"));

    EstruturaSugerida e;
    for (const json::Valor& p : *lista) {
        const json::Valor* s = p.membro("simbolo");
        const std::string* simbolo = s ? s->como_texto() : nullptr;
        if (!simbolo) return std::unexpected(recusa("perna sem símbolo"));
        const LinhaCadeiaIa* linha = nullptr;
        for (const auto& l : cadeia) {
            // The symbol must match exactly, including case, and the first matching row is used.
            if (l.simbolo == *simbolo) {
                linha = &l;
                break;
            }
        }
        if (!linha) return std::unexpected(recusa("série fora da cadeia enviada: " + *simbolo));

        const json::Valor* a = p.membro("acao");
        const std::string* acao = a ? a->como_texto() : nullptr;
        bool vendida = false;
        // A missing or unknown action is refused rather than taken as a purchase, since the wrong
        // side would invert the leg's payoff.
        if (acao && (*acao == "buy" || *acao == "compra" || *acao == "comprar")) {
            vendida = false;
        } else if (acao && (*acao == "sell" || *acao == "venda" || *acao == "vender")) {
            vendida = true;
        } else {
            return std::unexpected(recusa("ação desconhecida: " + (acao ? *acao : std::string{})));
        }

        double quantidade = 1.0;
        // A missing quantity, or one that `como_numero` cannot read, counts as 1. Fractions such
        // as 0.5 are accepted.
        if (const json::Valor* q = p.membro("quantidade")) quantidade = q->como_numero().value_or(1.0);
        // Zero and negative quantities are refused: the side comes from `acao` alone, and a
        // negative quantity would flip it a second time in the payoff.
        if (!std::isfinite(quantidade) || !(quantidade > 0.0)) {
            return std::unexpected(
                recusa(fmt::format("quantidade inválida em {}: {}", *simbolo, core::formatar_numero_enxuto(quantidade, 0, 8))));
        }

        PernaSugerida perna;
        // Copies the whole chain row into the base part of the leg, so strike, type, expiry and
        // prices come from our data even if the reply states others.
        static_cast<LinhaCadeiaIa&>(perna) = *linha;
        perna.quantidade = quantidade;
        perna.vendida = vendida;
        e.pernas.push_back(std::move(perna));
    }
    // Every leg is read before the legs are compared: an invented series is reported as
    // such, not hidden behind the two expiries it happens to make.
    e.vencimento = e.pernas.front().vencimento;
    for (const PernaSugerida& perna : e.pernas) {
        if (perna.vencimento != e.vencimento) {
            return std::unexpected(recusa(
                fmt::format("estrutura com dois vencimentos: {} e {} — calendário e diagonal não entram",
                            texto_data_brasileira(e.vencimento), texto_data_brasileira(perna.vencimento))));
        }
    }
    e.estrutura = texto_do_membro(valor, "estrutura");
    // Keeps the name non-empty for whoever displays the structure.
    if (e.estrutura.empty()) e.estrutura = "sem nome";
    e.vies = texto_do_membro(valor, "vies");
    e.motivo = texto_do_membro(valor, "motivo");
    e.risco = texto_do_membro(valor, "risco");
    e.modelo = std::string(modelo);
    return e;
}

std::expected<std::vector<EstruturaSugerida>, ErroDados> ler_lista_estruturas(
    const json::Valor::Lista& lista, std::string_view modelo, const std::vector<LinhaCadeiaIa>& cadeia) {
    std::vector<EstruturaSugerida> r;
    r.reserve(lista.size());
    for (const auto& v : lista) {
        auto e = ler_estrutura(v, modelo, cadeia);
        if (!e) return std::unexpected(std::move(e.error()));
        r.push_back(std::move(*e));
    }
    return r;
}

std::expected<std::vector<EstruturaSugerida>, ErroDados> ler_estruturas(std::string_view resposta,
                                                                        std::string_view modelo,
                                                                        const std::vector<LinhaCadeiaIa>& cadeia) {
    auto doc = json::Valor::ler(resposta);
    if (!doc) {
        registrar_detalhe("JSON", fmt::format("conteúdo da IA: {} — {}", doc.error().texto(), trecho_do_corpo(resposta)));
        return std::unexpected(recusa("resposta da IA ilegível"));
    }
    const json::Valor* estruturas = doc->membro("estruturas");
    // When "estruturas" is absent or not a list, the document itself is read as one structure, so
    // the error may then speak of missing legs. An empty list is refused and does not take that
    // path.
    if (const auto* lista = estruturas ? estruturas->como_lista() : nullptr) {
        if (lista->empty()) return std::unexpected(recusa("resposta com nenhuma estrutura"));
        // The limit is applied here only; a direct call to `ler_lista_estruturas` accepts a list
        // of any length.
        if (lista->size() > 4) {
            return std::unexpected(recusa(fmt::format("resposta com {} estruturas; o máximo é {}", lista->size(), 4)));
        }
        return ler_lista_estruturas(*lista, modelo, cadeia);
    }
    auto uma = ler_estrutura(*doc, modelo, cadeia);
    if (!uma) return std::unexpected(std::move(uma.error()));
    // A single structure is wrapped in a vector, so callers handle both reply shapes alike.
    return std::vector<EstruturaSugerida>{std::move(*uma)};
}

}  // namespace qor::data
