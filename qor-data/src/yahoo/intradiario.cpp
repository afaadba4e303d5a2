/*
 * Downloads intraday candles, cleans them and merges them into a per-symbol cache, and also reads
 * a window of 5-minute opens and closes. An update reads the cache, picks the start instant from
 * its newest day, downloads, merges and writes back; if the download fails, cached bars can answer
 * instead. The download parses the reply, filters each day against the interval's grid and folds
 * the newest day's leftovers into the bar still forming. Times inside candles are on the UTC−3
 * market clock, while requests use Unix seconds, so the offset is added back before asking.
 */
#include "yahoo/intradiario.hpp"
#include "falhas_de_servico.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "caches/candles.hpp"
#include "yahoo/grafico.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

// Must equal the offset that `hora_de_mercado` subtracts, since it is used here to undo it.
constexpr std::int64_t kFuso = 10800;
// How far back a start instant may lie and still be asked for: the service keeps 1-minute
// bars for about a week and the others for about two months.
constexpr std::int64_t kLimiteMinuto = 518400;    // 6 days
constexpr std::int64_t kLimiteOutros = 4752000;   // 55 days

std::int64_t agora_unix(const ClienteYahoo& cliente) {
    return floor<seconds>(cliente.agora()).time_since_epoch().count();
}

std::string url_grafico(const ClienteYahoo& cliente, std::string_view ticker, std::string_view consulta) {
    return fmt::format("{}/v8/finance/chart/{}?{}", cliente.servico.base, ticker, consulta);
}

ErroDados formato(std::string detalhe) { return ErroDados::formato(kFonteCandlesYahoo, std::move(detalhe)); }

// The parsed reply with its timestamp array and quote object, checked in the order the
// errors are reported.
struct Grafico {
    // `tempos` and `cotacao` point into this value, so the object must outlive every use of them.
    json::Valor raiz;
    const json::Valor::Lista* tempos = nullptr;
    const json::Valor* cotacao = nullptr;
};

std::expected<void, ErroDados> abrir_grafico(std::string_view corpo, Grafico& g) {
    auto raiz = json::Valor::ler(corpo);
    if (!raiz) return std::unexpected(resposta_ilegivel(kFonteCandlesYahoo, raiz.error().texto()));
    // Moved into its final place before any pointer into it is taken.
    g.raiz = std::move(*raiz);
    const auto* resultado = grafico::resultado(g.raiz);
    if (!resultado) return std::unexpected(formato("sem resultado"));
    g.tempos = grafico::lista(*resultado, "timestamp");
    if (!g.tempos) return std::unexpected(formato("sem timestamp"));
    g.cotacao = grafico::indicador(*resultado, "quote");
    if (!g.cotacao) return std::unexpected(formato("sem cotações"));
    return {};
}

seconds segundo_do_dia(local_seconds hora) { return hora - floor<days>(hora); }

// The bar of the grid a point belongs to: its time of day cut down to the interval.
local_seconds balde(local_seconds hora, std::int64_t m) {
    // With m = 5, 16:57:23 has minute 57, loses 57 % 5 = 2 and lands on 16:55:00. The minute is
    // cut within its hour, so the grid restarts at each full hour.
    const auto s = segundo_do_dia(hora).count();
    const auto hora_cheia = s / 3600;
    const auto minuto = (s / 60) % 60;
    return floor<days>(hora) + hours{hora_cheia} + minutes{minuto - minuto % m};
}

// Turns the newest day's off-grid points after its last kept bar into the bar still
// forming (or updates that bar).
void dobrar_pontas(std::vector<Candle>& dia, std::vector<Candle> recusadas, std::int64_t m) {
    // Copied by value, because push_back below may move the bars in memory.
    const std::optional<local_seconds> ultima =
        dia.empty() ? std::nullopt : std::optional<local_seconds>{dia.back().hora};
    // Sorted by time so that the first point of a bar supplies its opening and the last one its
    // close; stable, so points of the same instant keep the reply's order.
    std::stable_sort(recusadas.begin(), recusadas.end(),
                     [](const Candle& a, const Candle& b) { return a.hora < b.hora; });
    for (const Candle& p : recusadas) {
        const auto b = balde(p.hora, m);
        // A bar older than the last kept one is closed, and its stray points are discarded.
        if (ultima && b < *ultima) continue;
        const auto it = std::find_if(dia.begin(), dia.end(), [&](const Candle& c) { return c.hora == b; });
        // The opening and volume stay as they were; the point can widen the range and sets the
        // close.
        if (it != dia.end()) {
            it->maxima = std::max(it->maxima, p.maxima);
            it->minima = std::min(it->minima, p.minima);
            it->fechamento = p.fechamento;
        } else {
            Candle novo = p;
            // A forming bar carries no volume. With the last kept bar at 16:50 and m = 5, points
            // at 16:56 and 16:58 make one bar at 16:55 that opens with the first and closes with
            // the second.
            novo.volume = 0;
            novo.hora = b;
            dia.push_back(novo);
        }
    }
}

// Joins new bars into the cached days by time. A bar of the same instant is replaced whole, so a
// forming bar saved earlier with volume 0 gives way to the complete one, and cached bars that the
// reply lacks are kept.
void mesclar(MapaCandles& cache, const MapaCandles& novos) {
    const auto por_hora = [](const Candle& a, const Candle& b) { return a.hora < b.hora; };
    for (const auto& [data, barras] : novos) {
        auto& dia = cache[data];
        for (const Candle& c : barras) {
            const auto it = std::find_if(dia.begin(), dia.end(), [&](const Candle& x) { return x.hora == c.hora; });
            if (it != dia.end()) {
                *it = c;
            } else {
                dia.push_back(c);
                // Keeps the day in order after an insertion; replacing a bar leaves its time
                // unchanged and needs no sort.
                std::stable_sort(dia.begin(), dia.end(), por_hora);
            }
        }
    }
}

}  // namespace

std::expected<const json::Valor::Lista*, ErroDados> serie_da_cotacao(const json::Valor& cotacao,
                                                                       std::string_view chave) {
    const auto* l = grafico::lista(cotacao, chave);
    if (!l) return std::unexpected(formato(std::string(chave)));
    return l;
}

std::expected<MapaCandles, ErroDados> ler_resposta_intradiaria(std::string_view corpo) {
    Grafico g;
    if (auto ok = abrir_grafico(corpo, g); !ok) return std::unexpected(std::move(ok.error()));
    const json::Valor::Lista* series[5];
    // This order fixes the indexes used on `series` below. All five arrays must be present, even
    // though a single missing volume is tolerated.
    constexpr std::string_view kChaves[] = {"open", "high", "low", "close", "volume"};
    for (std::size_t k = 0; k < 5; ++k) {
        auto s = serie_da_cotacao(*g.cotacao, kChaves[k]);
        if (!s) return std::unexpected(std::move(s.error()));
        series[k] = *s;
    }
    MapaCandles mapa;
    for (std::size_t i = 0; i < g.tempos->size(); ++i) {
        const auto t = grafico::inteiro_em(*g.tempos, i);
        const auto a = grafico::numero_em(*series[0], i);
        const auto h = grafico::numero_em(*series[1], i);
        const auto l = grafico::numero_em(*series[2], i);
        const auto f = grafico::numero_em(*series[3], i);
        if (!t || !a || !h || !l || !f) continue;
        const auto hora = grafico::hora_de_mercado(*t);
        if (!hora) continue;
        Candle c;
        c.abertura = *a;
        c.maxima = *h;
        c.minima = *l;
        c.fechamento = *f;
        // A null or fractional volume becomes 0 and the bar stays; `filtrar_barras` later decides
        // whether a bar without volume counts.
        c.volume = grafico::inteiro_em(*series[4], i).value_or(0);
        c.hora = *hora;
        mapa[year_month_day{floor<days>(*hora)}].push_back(c);
    }
    return mapa;
}

std::vector<Candle> filtrar_barras(std::vector<Candle>& dia, std::uint32_t minutos, bool tem_volume) {
    // An interval of 0 is treated as 1, which avoids a division by zero in the grid test.
    const std::int64_t m = minutos == 0 ? 1 : minutos;
    std::vector<Candle> mantidas;
    std::vector<Candle> recusadas;
    for (Candle& c : dia) {
        const auto s = segundo_do_dia(c.hora).count();
        const bool com_volume = c.volume >= 1 || !tem_volume;
        // For 15 minutes, 10:30:00 passes, while 10:37:00 and 10:30:12 do not. The minute is taken
        // within the hour, so for 60 minutes just the full hours pass.
        const bool na_grade = s % 60 == 0 && ((s / 60) % 60) % m == 0;
        (com_volume && na_grade ? mantidas : recusadas).push_back(std::move(c));
    }
    dia = std::move(mantidas);
    return recusadas;
}

std::expected<MapaCandles, ErroDados> baixar_candles_yahoo(std::string_view simbolo, std::uint32_t minutos,
                                                           bool desde_inicio, std::int64_t inicio,
                                                           const ClienteYahoo& cliente) {
    const auto ticker = ticker_yahoo(simbolo);
    if (!ticker) return std::unexpected(ticker.error());
    const std::string consulta =
        desde_inicio ? fmt::format("period1={}&period2={}", inicio, agora_unix(cliente) + 86400)
                     : fmt::format("range={}", minutos < 2 ? "7d" : "60d");
    const auto url = url_grafico(cliente, *ticker, fmt::format("{}&interval={}m", consulta, minutos));
    const auto corpo = pedir_yahoo(cliente, url);
    if (!corpo) return std::unexpected(corpo.error());
    auto mapa = ler_resposta_intradiaria(*corpo);
    if (!mapa) return mapa;

    const std::int64_t m = minutos == 0 ? 1 : minutos;
    // Judged over the whole reply, not day by day: if no bar has volume, as for an instrument
    // without one, volume stops being a reason to drop bars.
    bool tem_volume = false;
    for (const auto& [data, barras] : *mapa) {
        for (const Candle& c : barras) tem_volume = tem_volume || c.volume > 0;
    }
    for (auto it = mapa->begin(); it != mapa->end(); ++it) {
        auto recusadas = filtrar_barras(it->second, minutos, tem_volume);
        // The map is ordered by date, so its last entry is the newest day. Leftovers of earlier
        // days are discarded.
        if (std::next(it) == mapa->end()) dobrar_pontas(it->second, std::move(recusadas), m);
    }
    // Done after the folding, which may fill a day that the filter emptied. A day without bars
    // must not reach the cache, where an empty newest day would give no start instant.
    std::erase_if(*mapa, [](const auto& dia) { return dia.second.empty(); });
    return mapa;
}

std::expected<MapaCandles, ErroDados> buscar_candles_yahoo(std::string_view simbolo, std::uint32_t minutos,
                                                           const std::filesystem::path& pasta_cache,
                                                           const ClienteYahoo& cliente) {
    auto r = atualizar_candles_yahoo(simbolo, minutos, pasta_cache, cliente);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::move(r->candles);
}

std::expected<CandlesDoYahoo, ErroDados> atualizar_candles_yahoo(std::string_view simbolo, std::uint32_t minutos,
                                                                 const std::filesystem::path& pasta_cache,
                                                                 const ClienteYahoo& cliente) {
    if (auto ticker = ticker_yahoo(simbolo); !ticker) return std::unexpected(std::move(ticker.error()));
    const auto caminho = caminho_cache_candles(pasta_cache, simbolo, minutos);
    if (!caminho) return std::unexpected(caminho.error());
    // An empty cache setting reads and writes nothing, rather than the working folder.
    const bool com_cache = !pasta_cache.empty();
    MapaCandles cache = com_cache ? ler_cache_candles(*caminho) : MapaCandles{};

    bool desde_inicio = false;
    std::int64_t inicio = 0;
    // Without a newest bar to start from, `desde_inicio` stays false and the whole range is asked
    // for.
    if (!cache.empty() && !cache.rbegin()->second.empty()) {
        const auto& dia = cache.rbegin()->second;
        const auto primeira = std::min_element(dia.begin(), dia.end(), [](const Candle& a, const Candle& b) {
            return a.hora < b.hora;
        });
        // Back from the market clock to Unix time: a first bar at 10:00 is asked for from 13:00
        // UTC.
        inicio = floor<seconds>(primeira->hora).time_since_epoch().count() + kFuso;
        const std::int64_t limite = minutos < 2 ? kLimiteMinuto : kLimiteOutros;
        // A cache older than the limit gets the full-range request instead. For 1-minute bars, a
        // newest day that began 7 days ago is past the 6-day limit.
        desde_inicio = agora_unix(cliente) - inicio < limite;
    }

    auto novos = baixar_candles_yahoo(simbolo, minutos, desde_inicio, inicio, cliente);
    if (!novos) {
        // A failed download still counts as success when bars are cached, with the error carried
        // in `falha`; the cache file is left as it was.
        if (!cache.empty()) return CandlesDoYahoo{std::move(cache), std::move(novos.error())};
        return std::unexpected(std::move(novos.error()));
    }
    mesclar(cache, *novos);
    // Written before the return below moves the map away.
    if (com_cache) gravar_cache_candles(*caminho, cache);
    return CandlesDoYahoo{std::move(cache), std::nullopt};
}

std::expected<JanelaYahoo, ErroDados> buscar_janela_yahoo(std::string_view simbolo, const ClienteYahoo& cliente) {
    const auto ticker = ticker_yahoo(simbolo);
    if (!ticker) return std::unexpected(ticker.error());
    const auto corpo = pedir_yahoo(cliente, url_grafico(cliente, *ticker, "range=60d&interval=5m"));
    if (!corpo) return std::unexpected(corpo.error());
    return ler_resposta_janela(*corpo);
}

std::expected<JanelaYahoo, ErroDados> ler_resposta_janela(std::string_view corpo) {
    Grafico g;
    if (auto ok = abrir_grafico(corpo, g); !ok) return std::unexpected(std::move(ok.error()));
    const auto aberturas = serie_da_cotacao(*g.cotacao, "open");
    if (!aberturas) return std::unexpected(aberturas.error());
    const auto fechamentos = serie_da_cotacao(*g.cotacao, "close");
    if (!fechamentos) return std::unexpected(fechamentos.error());
    JanelaYahoo janela;
    for (std::size_t i = 0; i < g.tempos->size(); ++i) {
        const auto t = grafico::inteiro_em(*g.tempos, i);
        const auto a = grafico::numero_em(**aberturas, i);
        const auto f = grafico::numero_em(**fechamentos, i);
        if (!t || !a || !f) continue;
        const auto hora = grafico::hora_de_mercado(*t);
        if (!hora) continue;
        // 10:05 gives 10 · 60 + 5 = 605; seconds are cut off.
        const auto minuto = std::uint32_t(segundo_do_dia(*hora).count() / 60);
        janela[year_month_day{floor<days>(*hora)}].push_back({*a, *f, minuto});
    }
    return janela;
}

std::vector<double> series_do_ativo_por_data(const JanelaYahoo& janela, year_month_day data) {
    std::vector<double> fechamentos;
    // The dates ascend, so the loop can stop at the first one that is not before `data`.
    for (auto it = janela.begin(); it != janela.end() && it->first < data; ++it) {
        if (!it->second.empty()) fechamentos.push_back(it->second.back().fechamento);
    }
    return fechamentos;
}

}  // namespace qor::data
