/*
 * Derives the texts, sizes and selections of the analysis pane from one recorded analysis and, for
 * the price change, the current asset list. The functions keep no state and can be called in any
 * order. Two small formatters for dates and prices feed most of the texts, so their format is
 * decided in one place. Where a plan may span two sessions, the functions look at the analysis as
 * a whole before naming a session, and do so only if both occur.
 */
#include "telas/analise/regras_do_painel.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fmt.hpp"

namespace qor::app::telas::analise {

using namespace std::chrono;

namespace {

std::string dma(ia::Data d) {
    return fmt::format("{:02}/{:02}/{}", unsigned(d.day()), unsigned(d.month()), int(d.year()));
}

std::string reais(double v) { return "R$ " + core::formatar_numero(v, 2); }

}  // namespace

// The stable sort leaves equal instants in the order `analises_do_ativo` gave them.
std::vector<const ia::Acompanhada*> analises_mais_novas_primeiro(std::span<const ia::Acompanhada> analises,
                                                                const std::string& ticker) {
    auto r = analises_do_ativo(analises, ticker);
    std::ranges::stable_sort(r, [](const auto* a, const auto* b) { return a->registrada > b->registrada; });
    return r;
}

std::optional<Variacao> variacao_da_analise(const ia::Acompanhada& a, const ListaDeAtivos* lista) {
    // Written as a negated `>` so that NaN is rejected along with zero and negative prices; both
    // values are divisors or numerators below.
    if (!(a.fechamento > 0.0) || !(a.spot > 0.0)) return std::nullopt;
    // With a close of 38.10 and a price of 38.50 the gap is 0.40, so the change is 38.50 / 38.10 -
    // 1, about 1.05%, measured from the analysed session.
    if (std::abs(a.spot - a.fechamento) >= 0.005) return Variacao{a.spot / a.fechamento - 1.0, a.pregao};
    // The stored close is the price itself (an analysis after the close): measure from the session before.
    if (lista == nullptr || lista->pregao != a.pregao || !lista->pregao_anterior) return std::nullopt;
    // The list is usable here only because its session was just checked against the analysis;
    // another day's previous close would give a wrong base. With a price of 38.10 and a previous
    // close of 37.00 the result is about 2.97%.
    const auto it = std::ranges::find(lista->ativos, a.ticker, &LinhaAtivo::ticker);
    if (it == lista->ativos.end() || !it->anterior || !(*it->anterior > 0.0)) return std::nullopt;
    return Variacao{a.spot / *it->anterior - 1.0, *lista->pregao_anterior};
}

// Splits the instant into its calendar day and the time since that midnight. Seconds are cut, not
// rounded: 16:30:59 reads 16:30.
std::string data_e_hora(ia::DataHora t) {
    const auto dia = floor<days>(t);
    const hh_mm_ss h{floor<minutes>(t - dia)};
    return fmt::format("{} {:02}:{:02}", dma(year_month_day{dia}), h.hours().count(), h.minutes().count());
}

// `posicao` counts back from the newest, while the label numbers from the oldest: of 3 analyses,
// position 0 is "Análise 3 de 3" and position 2 is "Análise 1 de 3". It must stay below `n`, since
// the subtraction is unsigned.
std::string linha_da_analise(std::size_t n, std::uint64_t posicao, const ia::Acompanhada& a) {
    return fmt::format("Análise {} de {} · Cadeia de opções de {} · Fechamento: {}", n - posicao, n, dma(a.pregao),
                       reais(a.fechamento));
}

std::string texto_do_item_do_historico(const ia::Acompanhada& a, SituacaoAnalise situacao) {
    return data_e_hora(a.registrada) + (a.retrospectiva ? " ↩" : "") + " · " + std::string(rotulo_da_situacao(situacao));
}

// For `w` = 412, `u` is 410, the first column floor(98.4) = 98 and each other floor(312 / 2) - 1 =
// 155. With a minimum of 120.3 the first grows to 121 and the others shrink to 143. Rounding down
// keeps the sum within `w`, provided the minimum itself fits.
LargurasDeReferencia larguras_de_referencia(float w, float primeira_minima) {
    const float u = w - 2.0f;
    const float primeira = std::max(std::floor(0.24f * u), std::ceil(primeira_minima));
    return {primeira, std::floor((u - primeira) * 0.5f) - 1.0f};
}

AlturaDoPainel altura_do_painel_inferior(float f, float l, bool maximizado, bool minimizado) {
    // The inner `max` keeps the upper bound from falling below 0 when `f` is negative, because
    // `std::clamp` requires ordered bounds.
    const auto limitar = [&](float h) { return std::clamp(h, 0.0f, std::max(f, 0.0f)); };
    if (maximizado) return {limitar(f - 4.0f), limitar(f - 4.0f), limitar(f - 4.0f), false};
    if (minimizado) return {limitar(52.0f), limitar(52.0f), limitar(52.0f), false};
    const float piso = std::min(f, 200.0f);
    // The default is 56% of the space, at least 240, but gives way to the plan above it. For `f` =
    // 600: a plan of 200 leaves 396, so 336 is used; a plan of 350 leaves 246, so 246; a plan of
    // 500 leaves 96, so the floor of 200 wins.
    const float d = std::min(std::max(0.56f * f, 240.0f), std::max(f - l - 4.0f, piso));
    const float minima = std::min(piso, d);
    // Including `d` keeps minimum ≤ default ≤ maximum even when the plan takes nearly all the
    // space.
    const float maxima = std::max({f - l - 4.0f, piso, d});
    return {d, minima, maxima, true};
}

// A fourth price and those after it are left out without a mark; `detalhe_do_lado` lists the whole
// side.
std::string precos_do_lado(std::span<const ia::PontoGravado* const> lado) {
    if (lado.empty()) return "—";
    std::string r;
    for (std::size_t i = 0; i < lado.size() && i < 3; ++i) {
        if (i) r += "  ·  ";
        r += reais(lado[i]->preco);
    }
    return r;
}

std::string detalhe_do_lado(const ia::Acompanhada& a, std::span<const ia::PontoGravado* const> lado) {
    if (lado.empty()) return "O plano não trouxe nenhum nível deste lado do preço.";
    // Looks at the points of both sides, not just `lado`: a side whose levels share one session
    // still names it when the other side has the other session.
    const bool duas_sessoes = std::ranges::any_of(a.pontos, &ia::PontoGravado::proximo) &&
                              std::ranges::any_of(a.pontos, [](const auto& p) { return !p.proximo; });
    std::string r;
    for (const ia::PontoGravado* p : lado) {
        if (!r.empty()) r += "\n";
        const std::string sessao = duas_sessoes ? " (" + data_do_pregao_do_item(a, p->proximo) + ")" : std::string();
        r += fmt::format("{} — {}{}: {}", reais(p->preco), p->tipo, sessao, p->esperado);
    }
    return r;
}

// The number counts warnings and notes together, but notes alone do not colour the label: 0
// warnings and 2 notes give "Ressalvas (2)" uncoloured.
RotuloDasRessalvas rotulo_das_ressalvas(const Ressalvas& r) {
    const std::size_t n = r.avisos.size() + r.notas.size();
    return {n > 0 ? fmt::format("Ressalvas ({})", n) : std::string("Ressalvas"), !r.avisos.empty()};
}

// The order of the tests is the rule: settlement outranks firing, and firing outranks
// invalidation, so a trigger with several marks shows the first of these. The passing of the
// session is considered last, when none of them applies.
SituacaoDoGatilho situacao_do_gatilho(const ia::Acompanhada& a, const ia::GatilhoGravado& g) {
    const data::Disparado d = g.disparo.value_or(data::Disparado{});
    if (d.liquidacao) return {"Liquidado", papel::destaque, "A estrutura chegou ao vencimento."};
    if (d.disparou) return {"Gatilho disparado", papel::destaque, "A condição do gatilho se cumpriu."};
    if (d.invalidado) return {"Invalidado", papel::vermelho, "O preço passou do nível que cancelava a entrada."};
    if ((a.conferido_ate && *a.conferido_ate >= ia::sessao_do_plano(a)) || d.ja_estava) {
        return {"Sem entrada", papel::texto_fraco, "O pregão do gatilho passou sem que a condição se cumprisse."};
    }
    return {"Aguardando confirmação", papel::ambar, "Há gatilho, e ele ainda não se cumpriu nem foi invalidado."};
}

std::vector<std::string> rotulos_pernas(std::span<const ia::PernaGravada> pernas) {
    std::vector<std::string> r;
    for (const auto& p : pernas) {
        r.push_back(fmt::format("{} {} {} {} de R$ {}", p.comprada ? "Comprar" : "Vender",
                                core::formatar_numero(p.quantidade, 0), p.simbolo, p.call ? "(call)" : "(put)",
                                core::formatar_numero(p.strike, 2)));
    }
    return r;
}

std::vector<std::string> textos_precos(std::span<const ia::PernaGravada> pernas) {
    std::vector<std::string> r;
    for (const auto& p : pernas) r.push_back(reais(p.strike));
    return r;
}

std::string estrutura_do_gatilho(const ia::GatilhoGravado& g) {
    if (g.pernas.empty()) return "—";
    std::string r;
    for (const auto& p : g.pernas) {
        if (!r.empty()) r += " + ";
        r += p.simbolo;
    }
    return r;
}

// The blank line is added only after at least one leg, so without legs the text starts with the
// name.
std::string dica_da_estrutura(const ia::GatilhoGravado& g) {
    std::string r;
    for (const std::string& t : rotulos_pernas(g.pernas)) r += t + "\n";
    if (!r.empty()) r += "\n";
    return r + g.nome + "\n" + g.porque;
}

// Decides from the triggers of both sides, so an entry is marked even when its own side has a
// single session.
std::string sufixo_de_sessao(const ia::Acompanhada& a, const ia::GatilhoGravado& g) {
    const bool algum_proximo = std::ranges::any_of(a.gatilhos, &ia::GatilhoGravado::proximo);
    const bool algum_hoje = std::ranges::any_of(a.gatilhos, [](const auto& x) { return !x.proximo; });
    if (!algum_proximo || !algum_hoje) return {};
    if (g.proximo) return " no pregão de " + data_do_pregao_do_item(a, true);
    return " no que resta do pregão de " + data_do_pregao_do_item(a, false);
}

std::string frase_de_entrada(const ia::Acompanhada& a, const ia::GatilhoGravado& g) {
    std::string r = fmt::format("Entrada condicionada ao fechamento {} {}{}.", g.acima ? "acima de" : "abaixo de",
                                core::formatar_numero(g.nivel, 2), sufixo_de_sessao(a, g));
    // The cancelling level lies on the opposite side of the entry, hence the inverted wording.
    if (g.invalida_em) {
        r += fmt::format(" Cancelar se fechar {} {} antes do gatilho.", g.acima ? "abaixo de" : "acima de",
                         core::formatar_numero(*g.invalida_em, 2));
    }
    if (g.pernas.empty()) r += " Não há estrutura gravada para montar.";
    return r;
}

std::vector<const ia::GatilhoGravado*> gatilhos_do_cartao(const ia::Acompanhada& a, bool acima) {
    auto r = gatilhos_do_lado(a, acima);
    // A session's `proximo` of false sorts before true; stability keeps the order of
    // `gatilhos_do_lado` within each group.
    std::ranges::stable_sort(r, [](const auto* x, const auto* y) { return !x->proximo && y->proximo; });
    return r;
}

std::string resumo_da_analise(const ia::Acompanhada& a) {
    const auto tocados = std::ranges::count_if(a.pontos, [](const auto& p) { return p.toque && p.toque->tocado; });
    const auto disparados =
        std::ranges::count_if(a.gatilhos, [](const auto& g) { return g.disparo && g.disparo->disparou; });
    return fmt::format("{} pontos ({} tocados) · {} gatilhos ({} disparados)", a.pontos.size(), tocados,
                       a.gatilhos.size(), disparados);
}

bool lado_disparou(const ia::Acompanhada& a, bool acima) {
    return std::ranges::any_of(
        a.gatilhos, [&](const auto& g) { return g.acima == acima && g.disparo && g.disparo->disparou; });
}

}  // namespace qor::app::telas::analise
