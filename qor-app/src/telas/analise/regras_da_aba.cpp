/*
 * Turns the followed analyses and the asset list into what the tab shows, without drawing
 * anything. Data runs one way: the analyses are folded into a map of summaries by ticker, the list
 * is filtered and sorted against that map into a vector of pointers, and the default asset is
 * picked from those pointers in their shown order. The click functions change the tab's state,
 * which the next filtering and sorting pass reads. The other functions derive labels, counts and
 * the button's state from that state and plain numbers.
 */
#include "telas/analise/regras_da_aba.hpp"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>

#include <fmt/format.h>

#include "telas/filtros_do_ranking.hpp"

namespace qor::app::telas::analise {

using namespace std::chrono;

Resumos resumir_analises(std::span<const ia::Acompanhada> analises,
                         SituacaoAnalise (*situacao)(const ia::Acompanhada&)) {
    Resumos r;
    // Remembers which tickers already have a latest analysis, so the first one met is taken
    // whatever its instant, even one no later than the initial `ultima`.
    std::map<std::string, bool> tem_ultima;
    for (const ia::Acompanhada& a : analises) {
        ResumoDoAtivo& s = r[a.ticker];
        s.analisado = true;
        if (!a.gatilhos.empty()) s.com_gatilho = true;
        for (const auto& g : a.gatilhos) {
            if (g.disparo && g.disparo->disparou) s.disparado = true;
        }
        bool& tem = tem_ultima[a.ticker];
        // The strict comparison keeps the first of equal instants: with 10:00, 12:00 and 12:00 the
        // second analysis stays. The trigger flags above add up over the ticker's analyses
        // instead, so `disparado` may come from an older one than `situacao` describes.
        if (!tem || a.registrada > s.ultima) {
            tem = true;
            s.ultima = a.registrada;
            s.situacao = situacao ? std::optional{situacao(a)} : std::nullopt;
        }
    }
    return r;
}

// The ranking's search rule: a ticker pasted with no-break spaces around it is found as well.
std::string normalizar_busca(std::string_view busca) { return telas::normalizar_busca(busca); }

// `busca_normalizada` must already have gone through `normalizar_busca`; here the ticker alone is
// normalised.
bool passa_na_busca(std::string_view busca_normalizada, std::string_view ticker) {
    if (busca_normalizada.empty()) return true;
    return normalizar_busca(ticker).find(busca_normalizada) != std::string::npos;
}

bool passa_no_filtro(FiltroAnalises filtro, const ResumoDoAtivo* resumo) {
    switch (filtro) {
    case FiltroAnalises::Todos: return true;
    case FiltroAnalises::Analisados: return resumo && resumo->analisado;
    case FiltroAnalises::ComGatilho: return resumo && resumo->com_gatilho;
    case FiltroAnalises::Disparados: return resumo && resumo->disparado;
    }
    return true;
}

namespace {

const ResumoDoAtivo* resumo_de(const Resumos& resumos, const std::string& ticker) {
    const auto it = resumos.find(ticker);
    return it == resumos.end() ? nullptr : &it->second;
}

}  // namespace

// The result points into `lista.ativos`, so it must not be used after the list is changed or
// destroyed.
std::vector<const LinhaAtivo*> ativos_mostrados(const ListaDeAtivos& lista, const EstadoAbaAnalise& estado,
                                                const Resumos& resumos) {
    const std::string busca = normalizar_busca(estado.busca);
    std::vector<const LinhaAtivo*> r;
    for (const LinhaAtivo& a : lista.ativos) {
        if (passa_na_busca(busca, a.ticker) && passa_no_filtro(estado.filtro, resumo_de(resumos, a.ticker))) {
            r.push_back(&a);
        }
    }
    const bool crescente = estado.crescente;
    switch (estado.ordem) {
    case OrdemAnalises::PorAtivo:
        // Descending order swaps the operands rather than negating the result, so equal tickers
        // stay equivalent and the comparison remains a valid strict ordering.
        std::ranges::stable_sort(r, [&](const LinhaAtivo* a, const LinhaAtivo* b) {
            return crescente ? a->ticker < b->ticker : b->ticker < a->ticker;
        });
        break;
    case OrdemAnalises::PorVolume:
        std::ranges::stable_sort(r, [&](const LinhaAtivo* a, const LinhaAtivo* b) {
            // For floating-point values `std::strong_order` is a total order even with NaN, where
            // a plain `<` would break the sort's requirements. Equal volumes fall back to
            // ascending ticker in both directions.
            const auto c = std::strong_order(a->volume, b->volume);
            if (c != 0) return crescente ? c < 0 : c > 0;
            return a->ticker < b->ticker;
        });
        break;
    case OrdemAnalises::PorUltimaAnalise:
        std::ranges::stable_sort(r, [&](const LinhaAtivo* a, const LinhaAtivo* b) {
            const ResumoDoAtivo* ra = resumo_de(resumos, a->ticker);
            const ResumoDoAtivo* rb = resumo_de(resumos, b->ticker);
            // Assets never analysed come last whatever the direction.
            if ((ra != nullptr) != (rb != nullptr)) return ra != nullptr;
            if (ra && rb) {
                // Instants are compared in whole seconds: two analyses within the same second
                // count as equal and are ordered by ticker.
                const auto sa = floor<seconds>(ra->ultima.time_since_epoch());
                const auto sb = floor<seconds>(rb->ultima.time_since_epoch());
                if (sa != sb) return crescente ? sa < sb : sa > sb;
            }
            return a->ticker < b->ticker;
        });
        break;
    }
    return r;
}

// An empty string counts as nothing fixed. When no shown asset has a summary the state is left as
// it was, so a later call can still choose.
void escolher_padrao(EstadoAbaAnalise& estado, std::span<const LinhaAtivo* const> mostrados, const Resumos& resumos) {
    if (estado.escolhido && !estado.escolhido->empty()) return;
    for (const LinhaAtivo* a : mostrados) {
        if (resumos.contains(a->ticker)) {
            estado.escolhido = a->ticker;
            return;
        }
    }
}

void aplicar_clique_de_ordem(EstadoAbaAnalise& estado, OrdemAnalises clicada) {
    if (clicada == estado.ordem) {
        estado.crescente = !estado.crescente;
        return;
    }
    estado.ordem = clicada;
    estado.crescente = clicada == OrdemAnalises::PorAtivo;
}

void aplicar_clique_no_ativo(EstadoAbaAnalise& estado, const std::string& ticker) {
    // Must run before the assignment below, which would make the two equal and hide the change.
    if (estado.escolhido != ticker) estado.posicao_no_historico = 0;
    estado.escolhido = ticker;
}

std::string contagem_de_ativos(std::size_t mostrados, std::size_t total) {
    if (mostrados == total) return fmt::format("{} disponíveis", total);
    return fmt::format("{} de {}", mostrados, total);
}

std::string resumo_da_selecao(std::size_t marcados) {
    if (marcados == 0) return "Nenhum ativo selecionado";
    const char* s = marcados == 1 ? "" : "s";
    return fmt::format("{} ativo{} selecionado{}", marcados, s, s);
}

// Running wins over the other labels. The label with a date shows the count even when it is 0,
// while the immediate one drops it.
std::string texto_do_botao_analisar(const EstadoAbaAnalise& estado, ia::Data pregao, bool rodando) {
    const std::size_t n = estado.marcados.size();
    if (rodando) return "Analisando…";
    if (estado.usar_horario) {
        return fmt::format("Analisar em {:02}/{:02} {:02}:{:02} ({})", unsigned(pregao.day()), unsigned(pregao.month()),
                           estado.hora, estado.minuto, n);
    }
    if (n > 0) return fmt::format("Analisar agora ({})", n);
    return "Analisar agora";
}

bool pode_analisar(std::size_t marcados, bool rodando, bool ocupado) { return !rodando && !ocupado && marcados >= 1; }

std::string dica_de_cancelar(std::size_t na_fila) {
    return fmt::format("Tira da fila {} ativo{}. O que já está na IA termina.", na_fila, na_fila == 1 ? "" : "s");
}

std::size_t quantos_na_fila(const std::map<std::string, SituacaoItem>& situacoes) {
    return static_cast<std::size_t>(
        std::ranges::count_if(situacoes, [](const auto& s) { return std::holds_alternative<NaFila>(s.second); }));
}

}  // namespace qor::app::telas::analise
