/*
 * Reads Bitcoin candles from the two shapes Binance sends: REST pages of arrays and stream objects
 * with short keys. Both end in the same `Candle` and the same plausibility check, and a candle
 * that fails it is dropped. The backfill walks forward page by page from a start time, while a
 * streamed message must first agree with the expected symbol and interval.
 */
#include "binance/klines.hpp"

#include <cmath>

#include <fmt/format.h>

#include "binance/cadeia.hpp"
#include "binance/tempo.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

constexpr std::size_t kPorPagina = 1000;
constexpr int kPaginas = 120;

// A JSON integer may be held signed or unsigned; an unsigned one above the signed range gives none
// instead of wrapping to a negative number.
std::optional<std::int64_t> inteiro(const json::Valor* v) {
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&v->dado())) return *i;
    if (const auto* u = std::get_if<std::uint64_t>(&v->dado());
        u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

// An open time the system's date-times can hold; none for any other.
std::optional<local_seconds> hora_de(std::int64_t ms) {
    const auto hora = brasilia_de_ms(ms);
    if (!hora) return std::nullopt;
    return floor<seconds>(*hora);
}

// A text member that, when present, must be exactly `esperado`: a message that names another
// symbol or interval is not of the stream it came on.
bool diz_o_esperado(const json::Valor& v, std::string_view chave, std::string_view esperado) {
    const auto* m = v.membro(chave);
    if (!m) return true;
    const auto* t = m->como_texto();
    return t && *t == esperado;
}

}  // namespace

// The low must be above 0 and no higher than open and close, and the high no lower than either, so
// a finite high bounds all four prices. Low 10, open 12, close 11 and high 11.5 fails because the
// high is under the open.
bool candle_sensato(const Candle& c) {
    // Comparisons written so that NaN fails them.
    return c.minima > 0.0 && c.minima <= c.abertura && c.minima <= c.fechamento && c.maxima >= c.abertura &&
           c.maxima >= c.fechamento && std::isfinite(c.maxima) && c.volume_base >= 0.0 && c.volume_financeiro >= 0.0;
}

std::string endereco_klines(const ServicosCripto& servicos, bool perp) {
    return perp ? servicos.futuros + "/fapi/v1/klines" : servicos.spot + "/api/v3/klines";
}

std::string base_fluxo_candles(const ServicosCripto& servicos, bool perp) {
    return perp ? servicos.fluxo_futuros + "/market/ws" : servicos.fluxo_spot + "/ws";
}

PaginaKlines ler_pagina_klines(const json::Valor& corpo) {
    PaginaKlines p;
    const auto* lista = corpo.como_lista();
    if (!lista) return p;
    // Counts the rows received, including those dropped below; `buscar_klines` needs this to tell
    // a short page from a full one with bad rows.
    p.linhas = lista->size();
    p.candles.reserve(lista->size());
    for (const auto& e : *lista) {
        const auto* linha = e.como_lista();
        // Index 7 is the last one a candle requires; the count at index 8 is optional and gives 0
        // when missing.
        if (!linha || linha->size() < 8) continue;
        const auto t = inteiro(&(*linha)[0]);
        const auto hora = t ? hora_de(*t) : std::nullopt;
        const auto o = numero_em_texto((*linha)[1]), h = numero_em_texto((*linha)[2]), l = numero_em_texto((*linha)[3]),
                   c = numero_em_texto((*linha)[4]), v = numero_em_texto((*linha)[5]), q = numero_em_texto((*linha)[7]);
        if (!hora || !o || !h || !l || !c || !v || !q) continue;
        Candle k;
        k.abertura = *o;
        k.maxima = *h;
        k.minima = *l;
        k.fechamento = *c;
        k.volume = arredondar_saturado(*v);
        k.volume_base = *v;
        k.volume_financeiro = *q;
        k.negocios = linha->size() > 8 ? inteiro(&(*linha)[8]).value_or(0) : 0;
        k.hora = *hora;
        if (candle_sensato(k)) p.candles.push_back(k);
    }
    return p;
}

std::optional<Candle> candle_do_fluxo(const json::Valor& k) {
    const auto t = inteiro(k.membro("t"));
    const auto hora = t ? hora_de(*t) : std::nullopt;
    const auto o = numero_em_texto(k.membro("o")), h = numero_em_texto(k.membro("h")), l = numero_em_texto(k.membro("l")),
               c = numero_em_texto(k.membro("c"));
    if (!hora || !o || !h || !l || !c) return std::nullopt;
    Candle r;
    r.abertura = *o;
    r.maxima = *h;
    r.minima = *l;
    r.fechamento = *c;
    // Unlike a REST row, a streamed candle without readable volumes is kept with 0; only the time
    // and the four prices are required.
    r.volume_financeiro = numero_em_texto(k.membro("q")).value_or(0.0);
    r.volume_base = numero_em_texto(k.membro("v")).value_or(0.0);
    r.volume = arredondar_saturado(r.volume_base);
    r.negocios = inteiro(k.membro("n")).value_or(0);
    r.hora = *hora;
    if (!candle_sensato(r)) return std::nullopt;
    return r;
}

std::optional<Candle> candle_da_mensagem(const json::Valor& mensagem, std::string_view intervalo) {
    const auto* k = mensagem.membro("k");
    if (!k || !k->como_objeto()) return std::nullopt;
    // The symbol is checked both in the envelope and in `k`. A missing member passes, since
    // `diz_o_esperado` rejects only one that is present and says something else.
    if (!diz_o_esperado(mensagem, "s", kSimboloKlines) || !diz_o_esperado(*k, "s", kSimboloKlines) ||
        !diz_o_esperado(*k, "i", intervalo)) {
        return std::nullopt;
    }
    return candle_do_fluxo(*k);
}

std::expected<std::vector<Candle>, ErroDados> buscar_klines(const ServicosCripto& servicos, bool perp,
                                                             std::uint32_t minutos, core::DataHora inicio) {
    const auto nome = nome_do_intervalo(minutos);
    if (!nome) return std::unexpected(nome.error());
    const std::string endereco = endereco_klines(servicos, perp);
    auto cliente = cliente_publico_binance();
    if (!cliente) return std::unexpected(erro_de_busca(endereco, cliente.error()));
    std::int64_t inicio_ms = brasilia_em_ms(inicio);
    const std::int64_t passo_ms = static_cast<std::int64_t>(minutos) * 60'000;

    std::vector<Candle> todos;
    // At up to 1000 rows a page, 120 pages stop at 120,000. Seven days of 1-minute candles are
    // about 10,080 rows: ten full pages and a short eleventh, which ends the loop.
    for (int pagina = 0; pagina < kPaginas; ++pagina) {
        auto corpo = obter_json_binance(*cliente, endereco, "",
                                        {{"symbol", std::string(kSimboloKlines)},
                                         {"interval", std::string(*nome)},
                                         {"limit", std::to_string(kPorPagina)},
                                         {"startTime", std::to_string(inicio_ms)}},
                                        servicos.pausas.get());
        // An error on a later page discards the pages already read, so the caller does not merge a
        // partial backfill.
        if (!corpo) return std::unexpected(corpo.error());
        // Only a list is a page: anything else read as an empty one would end the backfill as if
        // there were no candles, and the gap behind the live candles would never be filled.
        if (!corpo->como_lista()) {
            return std::unexpected(ErroDados::formato("Binance", "klines: a resposta não é uma lista"));
        }
        auto lida = ler_pagina_klines(*corpo);
        // Must come before the `back()` below, which needs at least one candle.
        if (lida.candles.empty()) break;
        todos.insert(todos.end(), lida.candles.begin(), lida.candles.end());
        // The next page starts one interval after the last kept candle, so that candle is not
        // asked for again: with 5 minutes, 300,000 ms after its opening.
        inicio_ms = brasilia_em_ms(lida.candles.back().hora) + passo_ms;
        // A short page is the last one. Counted in rows received, not candles kept: one
        // malformed row must not end the backfill and leave a gap behind it.
        if (lida.linhas < kPorPagina) break;
    }
    return todos;
}

}  // namespace qor::data
