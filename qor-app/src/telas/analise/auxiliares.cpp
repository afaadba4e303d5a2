/*
 * Selects, splits and words the data of followed analyses for the screen. The selection functions
 * filter in one pass and keep the input order, while the split around the spot also sorts each
 * side by distance. The caveats are gathered from the legs' trade counts and from items that have
 * no result yet. Dates and numbers in the texts go through the same small formatters, so they read
 * alike.
 */
#include "telas/analise/auxiliares.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "fmt.hpp"

namespace qor::app::telas::analise {

using namespace std::chrono;

namespace {

std::string dia_e_mes(ia::Data d) { return fmt::format("{:02}/{:02}", unsigned(d.day()), unsigned(d.month())); }

}  // namespace

std::string percentual_da_analise(double fracao) {
    // The sign is decided on the fraction and not on the rounded text, so 0.00001 reads "+0,00%".
    // A negative number brings its own minus.
    return (fracao > 0.0 ? "+" : "") + core::formatar_numero(fracao * 100.0, 2) + "%";
}

std::string data_do_pregao_do_item(const ia::Acompanhada& a, bool proximo) {
    return dia_e_mes(ia::sessao_do_item(a, proximo));
}

NiveisSeparados separar_niveis(const ia::Acompanhada& a) {
    NiveisSeparados r;
    for (const ia::PontoGravado& p : a.pontos) {
        // Total order: a NaN price or spot compares with nothing, so it lands on neither side.
        if (std::isnan(p.preco) || std::isnan(a.spot)) continue;
        if (p.preco > a.spot) r.acima.push_back(&p);
        if (p.preco < a.spot) r.abaixo.push_back(&p);
    }
    // With a spot of 30, levels 32, 29, 31 and 28 become 31, 32 above and 29, 28 below. The stable
    // sort keeps levels of equal price in plan order.
    std::ranges::stable_sort(r.acima, [](const auto* x, const auto* y) { return x->preco < y->preco; });
    std::ranges::stable_sort(r.abaixo, [](const auto* x, const auto* y) { return x->preco > y->preco; });
    return r;
}

Ressalvas ressalvas_da_analise(const ia::Acompanhada& a) {
    Ressalvas r;
    // The analysis's own caveat goes in first, ahead of the warnings built from the legs.
    if (!a.ressalvas.empty()) r.avisos.push_back(a.ressalvas);
    const std::string pregao = dia_e_mes(a.pregao);
    for (const ia::GatilhoGravado& g : a.gatilhos) {
        for (const ia::PernaGravada& p : g.pernas) {
            // The trade count picks the list: 0 gives a warning here, 1 to 9 a note in the second
            // pass, and 10 or more nothing.
            if (p.negocios == 0) {
                r.avisos.push_back(fmt::format(
                    "{}: nenhum negócio no pregão de {} — o prêmio de referência {} é de fechamento, sem contraparte "
                    "confirmada.",
                    p.simbolo, pregao, core::formatar_numero(p.referencia, 2)));
            }
        }
    }
    for (const ia::GatilhoGravado& g : a.gatilhos) {
        for (const ia::PernaGravada& p : g.pernas) {
            if (p.negocios >= 1 && p.negocios <= 9) {
                r.notas.push_back(fmt::format("{}: {} negócio(s) no pregão de {}.", p.simbolo, p.negocios, pregao));
            }
        }
    }
    const auto sem_toque = std::ranges::count_if(a.pontos, [](const auto& p) { return !p.toque; });
    const auto sem_disparo = std::ranges::count_if(a.gatilhos, [](const auto& g) { return !g.disparo; });
    // Levels without a touch result and triggers without a firing result add up to one number: two
    // of the first and one of the second read as 3 items.
    if (const auto k = sem_toque + sem_disparo; k > 0) {
        r.notas.push_back(fmt::format(
            "{} item(ns) do plano ainda não conferidos contra as barras de 15 minutos. O botão Recarregar confere.", k));
    }
    if (a.retrospectiva) {
        r.notas.emplace_back("Análise retrospectiva: os dados foram cortados num instante que já havia passado.");
    }
    return r;
}

std::string texto_da_condicao(const ia::GatilhoGravado& g) {
    // `invalida_em` is read only when present; otherwise an empty string leaves the sentence
    // ending at the level.
    return fmt::format("se fechar {} {}{}", g.acima ? "acima de" : "abaixo de", core::formatar_numero(g.nivel, 2),
                       g.invalida_em ? ", invalida em " + core::formatar_numero(*g.invalida_em, 2) : std::string());
}

std::vector<const ia::Acompanhada*> analises_do_ativo(std::span<const ia::Acompanhada> analises,
                                                      const std::string& ticker) {
    std::vector<const ia::Acompanhada*> r;
    for (const ia::Acompanhada& a : analises) {
        if (a.ticker == ticker) r.push_back(&a);
    }
    return r;
}

std::vector<const ia::PontoGravado*> niveis_da_sessao(const ia::Acompanhada& a, bool proximo) {
    std::vector<const ia::PontoGravado*> r;
    for (const auto& p : a.pontos) {
        // Each level matches exactly one value of the flag, so calling with false and then true
        // covers the whole plan without repeats.
        if (p.proximo == proximo) r.push_back(&p);
    }
    return r;
}

std::vector<const ia::GatilhoGravado*> gatilhos_da_sessao(const ia::Acompanhada& a, bool proximo) {
    std::vector<const ia::GatilhoGravado*> r;
    for (const auto& g : a.gatilhos) {
        if (g.proximo == proximo) r.push_back(&g);
    }
    return r;
}

std::vector<const ia::GatilhoGravado*> gatilhos_do_lado(const ia::Acompanhada& a, bool acima) {
    std::vector<const ia::GatilhoGravado*> r;
    for (const auto& g : a.gatilhos) {
        if (g.acima == acima) r.push_back(&g);
    }
    return r;
}

std::set<std::string> coletar_analises(std::span<const ia::Acompanhada> analises) {
    const std::vector<std::string> nomes = ia::nomes_dos_registros(analises);
    // The names need a local variable because both iterators must come from the same vector. The
    // set sorts them and drops duplicates.
    return {nomes.begin(), nomes.end()};
}

}  // namespace qor::app::telas::analise
