/*
 * Turns the JSON text written by the model into an AnaliseIa, or refuses it whole.
 * ler_resposta_analise decides once whether the instant is in session, filters levels and triggers
 * by that horizon, and validates prices through ler_preco_json. Required parts, such as the
 * analysis text and at least one kept level, end the reading with an error; optional texts and a
 * bad next-session date are just left empty. Market figures are copied at the end from the
 * caller's data, not from the reply.
 */
#include "openai/resposta.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "datas.hpp"
#include "fmt.hpp"
#include "openai/chat.hpp"
#include "openai/estruturas.hpp"
#include "utf8.hpp"

namespace qor::data {

namespace {

using namespace std::chrono;

ErroDados recusa(std::string mensagem) { return ErroDados::formato(kFonteIa, std::move(mensagem)); }

bool digito(char c) { return c >= '0' && c <= '9'; }

// Only the first text is folded to lower case, so the second must already be lower case. Folding
// covers ASCII letters alone.
bool igual_sem_caixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) return false;
    }
    return true;
}

// A decimal number: optional sign, digits with at most one point, optional exponent; or
// inf, infinity, nan in any letter case. Nothing else (no hex, no blanks inside).
std::optional<double> ler_decimal(std::string_view s) {
    bool negativo = false;
    // The sign is taken off here because std::from_chars does not accept a leading "+". It is put
    // back on return, for infinity as well.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    double v = 0.0;
    if (igual_sem_caixa(s, "inf") || igual_sem_caixa(s, "infinity")) {
        v = std::numeric_limits<double>::infinity();
    } else if (igual_sem_caixa(s, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else {
        // The grammar is checked by hand before the conversion. Digits on both sides of the point
        // count together, so "5." and ".5" pass while "." is refused.
        std::size_t i = 0;
        std::size_t digitos = 0;
        while (i < s.size() && digito(s[i])) ++i, ++digitos;
        if (i < s.size() && s[i] == '.') {
            ++i;
            while (i < s.size() && digito(s[i])) ++i, ++digitos;
        }
        if (digitos == 0) return std::nullopt;
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            const std::size_t inicio = i;
            while (i < s.size() && digito(s[i])) ++i;
            // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
            if (i == inicio) return std::nullopt;
        }
        // Leftover characters refuse the text, which is how a second point is caught.
        if (i != s.size()) return std::nullopt;
        const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (fim != s.data() + s.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
            return std::nullopt;
        }
        // A number too large for a double, such as "1e999", becomes infinity, which ler_preco_json
        // then refuses as not finite.
        if (ec == std::errc::result_out_of_range) v = std::numeric_limits<double>::infinity();
    }
    return negativo ? -v : v;
}

// "%Y-%m-%d", else "%d/%m/%Y".
std::optional<year_month_day> ler_data_da_resposta(std::string_view t) {
    // The length limits keep the value at four digits or fewer, so the int cannot overflow. An
    // empty part fails the minimum.
    auto numero = [](std::string_view s, std::size_t minimo, std::size_t maximo) -> std::optional<int> {
        if (s.size() < minimo || s.size() > maximo) return std::nullopt;
        int v = 0;
        for (char c : s) {
            if (!digito(c)) return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    auto montar = [](std::optional<int> a, std::optional<int> m, std::optional<int> d) -> std::optional<year_month_day> {
        if (!a || !m || !d) return std::nullopt;
        const year_month_day r{year{*a}, month{unsigned(*m)}, day{unsigned(*d)}};
        // Rejects dates that do not exist, such as 2024-02-30, even though each part is a valid
        // number.
        if (!r.ok()) return std::nullopt;
        return r;
    };
    // One "-" anywhere commits to the year-first form; there is no second try with "/". "2024-3-5"
    // passes, since month and day may have one digit.
    if (auto p1 = t.find('-'); p1 != std::string_view::npos) {
        const auto p2 = t.find('-', p1 + 1);
        if (p2 == std::string_view::npos) return std::nullopt;
        return montar(numero(t.substr(0, p1), 4, 4), numero(t.substr(p1 + 1, p2 - p1 - 1), 1, 2),
                      numero(t.substr(p2 + 1), 1, 2));
    }
    const auto p1 = t.find('/');
    // A missing first slash is carried into p2, so the single test below covers both slashes.
    const auto p2 = p1 == std::string_view::npos ? p1 : t.find('/', p1 + 1);
    if (p2 == std::string_view::npos) return std::nullopt;
    return montar(numero(t.substr(p2 + 1), 4, 4), numero(t.substr(p1 + 1, p2 - p1 - 1), 1, 2),
                  numero(t.substr(0, p1), 1, 2));
}

// An absent key and a value that is not text both give an empty string, so callers cannot tell
// them apart.
std::string texto_de(const json::Valor& v, std::string_view chave) {
    const json::Valor* m = v.membro(chave);
    const std::string* t = m ? m->como_texto() : nullptr;
    return t ? std::string(aparar(*t)) : std::string{};
}

// Whether the item's horizon fits the instant. The comparison is on the exact text.
bool horizonte_serve(const json::Valor& item, bool no_pregao) {
    // A missing or non-text "quando" counts as not today: the item is dropped in session and kept
    // outside it. "Hoje" with a capital is treated the same way.
    const json::Valor* q = item.membro("quando");
    const std::string* quando = q ? q->como_texto() : nullptr;
    const bool de_hoje = quando && (*quando == "hoje" || *quando == "resto de hoje");
    return de_hoje == no_pregao;
}

}  // namespace

bool em_pregao(local_time<nanoseconds> instante) {
    const auto dia = floor<days>(instante);
    if (sem_pregao(year_month_day{dia})) return false;
    const auto hora = instante - dia;
    // Both ends are included at nanosecond precision: 18:00:00 exactly is in session, one
    // nanosecond later is not.
    return hora >= hours{10} && hora <= hours{18};
}

std::expected<double, ErroDados> ler_preco_json(const json::Valor* valor, std::string_view rotulo) {
    std::optional<double> v;
    if (valor) {
        if (auto n = valor->como_numero()) {
            v = n;
        } else if (const std::string* t = valor->como_texto()) {
            // Works on a copy, since every comma becomes a point. "38,50" reads as 38.5, but
            // "1.234,50" turns into "1.234.50" and is refused, so thousands marks are not
            // accepted.
            std::string s = *t;
            for (char& c : s) {
                if (c == ',') c = '.';
            }
            v = ler_decimal(aparar(s));
        }
    }
    // Reached for an absent key, a value of another kind, and a text that is not a number.
    if (!v) return std::unexpected(recusa(fmt::format("{} sem preço", rotulo)));
    if (!std::isfinite(*v) || !(*v > 0.0)) {
        return std::unexpected(recusa(fmt::format("{} com preço inválido: {}", rotulo, core::formatar_numero_enxuto(*v, 0, 8))));
    }
    return *v;
}

std::expected<AnaliseIa, ErroDados> ler_resposta_analise(std::string_view resposta, std::string_view modelo,
                                                         const MercadoParaAnalise& dados) {
    auto doc = json::Valor::ler(resposta);
    if (!doc) {
        registrar_detalhe("JSON", "conteúdo da IA: " + doc.error().texto());
        return std::unexpected(recusa("resposta da IA ilegível"));
    }

    AnaliseIa a;
    a.analise = texto_de(*doc, "analise");
    if (a.analise.empty()) return std::unexpected(recusa("resposta sem a análise em texto"));

    // Computed once, so that levels and triggers are filtered and marked by the same answer.
    const bool no_pregao = em_pregao(dados.instante);

    if (const json::Valor* pontos = doc->membro("pontos"); pontos && pontos->como_lista()) {
        for (const json::Valor& item : *pontos->como_lista()) {
            // The horizon is tested before the price, so a bad price in an item that would be
            // dropped anyway does not refuse the plan.
            if (!horizonte_serve(item, no_pregao)) continue;
            auto preco = ler_preco_json(item.membro("preco"), "ponto");
            // One unreadable price in a kept item refuses the whole plan rather than losing the
            // level silently.
            if (!preco) return std::unexpected(std::move(preco.error()));
            a.pontos.push_back({*preco, texto_de(item, "tipo"), texto_de(item, "porque"), texto_de(item, "esperado"),
                                !no_pregao});
        }
    }

    if (const json::Valor* gatilhos = doc->membro("gatilhos"); gatilhos && gatilhos->como_lista()) {
        for (const json::Valor& item : *gatilhos->como_lista()) {
            if (!horizonte_serve(item, no_pregao)) continue;
            GatilhoPlano g;
            const json::Valor* d = item.membro("direcao");
            const std::string* direcao = d ? d->como_texto() : nullptr;
            // Portuguese and English words are accepted, in lower case only. An unknown or absent
            // direction is refused, because the side of the trigger cannot be assumed.
            if (direcao && (*direcao == "alta" || *direcao == "acima" || *direcao == "above")) {
                g.acima = true;
            } else if (direcao && (*direcao == "baixa" || *direcao == "abaixo" || *direcao == "below")) {
                g.acima = false;
            } else {
                return std::unexpected(recusa("direção desconhecida no gatilho: " + (direcao ? *direcao : "")));
            }

            const json::Valor* pernas = item.membro("pernas");
            // Legs are optional: without them, or with an empty list, the trigger is kept with no
            // structure.
            if (pernas && pernas->como_lista() && !pernas->como_lista()->empty()) {
                // Repackages the legs as a structure object, with the trigger's "nome" under the
                // key "estrutura", so that ler_estrutura can read them against the chain.
                json::Valor::Objeto estrutura;
                estrutura.emplace("pernas", *pernas);
                if (const json::Valor* nome = item.membro("nome")) estrutura.emplace("estrutura", *nome);
                auto lida = ler_estrutura(json::Valor{std::move(estrutura)}, modelo, dados.cadeia);
                if (!lida) return std::unexpected(std::move(lida.error()));
                g.pernas = std::move(lida->pernas);
            }

            auto nivel = ler_preco_json(item.membro("nivel"), "gatilho");
            if (!nivel) return std::unexpected(std::move(nivel.error()));
            g.nivel = *nivel;
            g.confirmacao = texto_de(item, "confirmacao");
            g.nome = texto_de(item, "nome");
            if (const json::Valor* inv = item.membro("invalida_em")) {
                // Only a JSON number counts; a text, even a numeric one, is ignored.
                if (!inv->como_texto()) {
                    // Zero or a negative number leaves the field unset and does not refuse the
                    // trigger.
                    if (auto n = inv->como_numero(); n && *n > 0.0) g.invalida_em = *n;
                }
            }
            g.porque = texto_de(item, "porque");
            g.proximo = !no_pregao;
            a.gatilhos.push_back(std::move(g));
        }
    }

    if (const std::string texto = texto_de(*doc, "proximo_pregao"); !texto.empty()) {
        if (auto dia = ler_data_da_resposta(texto)) {
            const weekday semana{sys_days{*dia}};
            const auto base = sys_days{proximo_pregao(dados.instante)};
            const auto distancia = (sys_days{*dia} - base).count();
            // Accepts a weekday from the computed next session up to six days later, and otherwise
            // leaves the field unset. With a base of Friday 15/03/2024, Thursday 21/03 is kept
            // (6), Friday 22/03 is dropped (7), and Saturday 16/03 is dropped as a weekend.
            if (semana.iso_encoding() <= 5 && distancia >= 0 && distancia <= 6) a.proximo_pregao = *dia;
        }
    }

    if (const json::Valor* c = doc->membro("cenarios")) {
        a.cenario_alta = texto_de(*c, "alta");
        a.cenario_baixa = texto_de(*c, "baixa");
        a.cenario_lateral = texto_de(*c, "lateral");
    }
    a.ressalvas = texto_de(*doc, "ressalvas");

    // Tested after the filter, so a reply whose levels all belong to the other horizon is refused
    // here too.
    if (a.pontos.empty()) {
        return std::unexpected(recusa("o plano veio sem nenhum ponto a observar: é o mínimo que o pedido exige"));
    }

    a.ticker = dados.ticker;
    a.modelo = std::string(modelo);
    a.spot = dados.preco_agora;
    a.fechamento = dados.fechamento;
    a.pregao = dados.data_pregao;
    a.negocios = dados.negocios;
    a.instante = dados.instante;
    a.retrospectiva = dados.retrospectiva;
    return a;
}

}  // namespace qor::data
