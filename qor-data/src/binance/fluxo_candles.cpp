/*
 * Keeps a per-day map of Bitcoin candles current for one market and interval. The flow's thread
 * backfills over REST from the point the map already reaches, then follows the kline stream until
 * that connection ends, waits, and backfills again, so candles missed while disconnected are asked
 * for before streaming resumes. Both sources pass through one writer that merges, trims and saves
 * the cache. Readers on other threads take copies of the map and status through their cells, and a
 * stop flag raised by the handle ends the loop.
 */
#include "binance/fluxo_candles.hpp"

#include <algorithm>
#include <functional>

#include "binance/tempo.hpp"
#include "caches/candles.hpp"
#include "coletores.hpp"
#include "datas.hpp"
#include "json/valor.hpp"

namespace qor::data {

using namespace std::chrono;

// Each candle goes to the day of its own opening time, and the search in that day runs from the
// back. A candle found by `hora` is overwritten in place, so merging the same list twice leaves
// the map as it was after the first time.
void mesclar_candles(MapaCandles& mapa, const std::vector<Candle>& lista) {
    for (const Candle& c : lista) {
        auto& dia = mapa[year_month_day{floor<days>(c.hora)}];
        // Live updates almost always touch the last candle of the day.
        auto it = std::find_if(dia.rbegin(), dia.rend(), [&](const Candle& x) { return x.hora == c.hora; });
        if (it != dia.rend()) {
            *it = c;
            continue;
        }
        // Must be read before the push, while `back()` is still the previous candle. With 10:00
        // and 10:10 stored, 10:15 is just appended, while 10:05 is appended and then sorted into
        // second place.
        const bool em_ordem = dia.empty() || dia.back().hora < c.hora;
        dia.push_back(c);
        if (!em_ordem) {
            std::stable_sort(dia.begin(), dia.end(), [](const Candle& a, const Candle& b) { return a.hora < b.hora; });
        }
    }
}

// Whole days before the limit's day go first, then the limit's own day is filtered by time. With a
// limit of 3 May 14:00, 2 May is erased entirely and 3 May keeps its candles from 14:00 on.
void aparar_candles(MapaCandles& mapa, core::DataHora limite) {
    const year_month_day dia_limite{floor<days>(limite)};
    mapa.erase(mapa.begin(), mapa.lower_bound(dia_limite));
    if (auto it = mapa.find(dia_limite); it != mapa.end()) {
        std::erase_if(it->second, [&](const Candle& c) { return c.hora < limite; });
        if (it->second.empty()) mapa.erase(it);
    }
}

seconds janela_de_carga(std::uint32_t minutos) { return minutos < 2 ? seconds{604800} : seconds{5184000}; }

// Days and their candles are in time order, so the first non-empty day gives the oldest candle and
// the last one the newest. For 5-minute candles on 30 June the limit falls on 1 May: a map from 30
// April to 29 June restarts at its newest candle of 29 June, while one that begins on 10 May loads
// the whole window again.
core::DataHora inicio_da_carga(const MapaCandles& mapa, core::DataHora agora, std::uint32_t minutos) {
    const core::DataHora limite = agora - janela_de_carga(minutos);
    std::optional<local_seconds> mais_antigo, mais_novo;
    for (const auto& [dia, lista] : mapa) {
        if (lista.empty()) continue;
        if (!mais_antigo) mais_antigo = lista.front().hora;
        mais_novo = lista.back().hora;
    }
    if (!mais_antigo || *mais_antigo > limite) return limite;
    return *mais_novo;
}

std::vector<Candle> copiar_lista_do_fluxo(const FluxoDeCandles& fluxo) {
    return fluxo.estado().candles.com([](const MapaCandles& m) { return coletar_registros_do_mapa(m); });
}

std::vector<Candle> ultimos_candles_do_fluxo(const FluxoDeCandles& fluxo, std::size_t n) {
    return fluxo.estado().candles.com([n](const MapaCandles& m) {
        std::vector<Candle> v;
        for (auto it = m.rbegin(); it != m.rend() && v.size() < n; ++it) {
            for (auto c = it->second.rbegin(); c != it->second.rend() && v.size() < n; ++c) v.push_back(*c);
        }
        std::reverse(v.begin(), v.end());
        return v;
    });
}

SituacaoFluxo ler_situacao_fluxo(const FluxoDeCandles& fluxo) { return fluxo.estado().situacao.ler(); }

const char* simbolo_de_cache(bool perp) { return perp ? "BTCPERP" : "BTC"; }

namespace {

std::filesystem::path caminho_do_cache(const std::filesystem::path& pasta, bool perp, std::uint32_t minutos) {
    // Both symbols are plain, so the path is always made.
    return caminho_cache_candles(pasta, simbolo_de_cache(perp), minutos).value_or(std::filesystem::path{});
}

// What the flow's thread keeps to itself.
struct Gravador {
    std::filesystem::path caminho;
    steady_clock::time_point ultima_gravacao;
    std::uint32_t minutos;
    const OpcoesDoFluxoCandles& opcoes;

    // A stream's candle: one opened before the newest candle of the map is an old update (or
    // another stream's), never merged; the newest itself is the forming candle and is replaced.
    // False when it was dropped.
    bool registrar_do_fluxo(EstadoFluxoCandles& estado, const Candle& c) {
        // The age check runs inside `registrar`'s access to the map, through `antes`, so the
        // newest candle cannot change between the check and the merge. The list passed is empty
        // because the candle is merged here; even when it is dropped, a save that is due still
        // happens.
        bool tomado = true;
        registrar(estado, {}, false, [&](MapaCandles& mapa) {
            const auto ultimo = mapa.rbegin();
            tomado = ultimo == mapa.rend() || ultimo->second.empty() || !(c.hora < ultimo->second.back().hora);
            if (tomado) mesclar_candles(mapa, {c});
        });
        return tomado;
    }

    // Merges and, when due, trims and saves in one access to the map. Forced calls, after a
    // backfill and after a connection ends, save at once; a streamed candle saves only when
    // `intervalo_gravacao` has passed since the last save, so with 30 s a burst of updates costs
    // one file write.
    void registrar(EstadoFluxoCandles& estado, const std::vector<Candle>& lista, bool forcar,
                   const std::function<void(MapaCandles&)>& antes = {}) {
        estado.candles.com([&](MapaCandles& mapa) {
            if (antes) antes(mapa);
            mesclar_candles(mapa, lista);
            const auto agora = opcoes.relogio.agora();
            if (forcar || agora - ultima_gravacao >= opcoes.intervalo_gravacao) {
                // A day of slack past the window, so that a later backfill still finds the
                // map reaching back past the window's start and asks only for the gap.
                aparar_candles(mapa, agora_brasilia(opcoes.agora_utc()) - janela_de_carga(minutos) - days{1});
                if (!caminho.empty()) gravar_cache_candles(caminho, mapa);
                ultima_gravacao = agora;
            }
        });
    }
};

}  // namespace

void fluxo_candles(bool perp, std::uint32_t minutos, const std::filesystem::path& pasta_cache,
                   EstadoFluxoCandles& estado, const ServicosCripto& servicos, const OpcoesDoFluxoCandles& opcoes) {
    Gravador gravador{caminho_do_cache(pasta_cache, perp, minutos), opcoes.relogio.agora() - opcoes.intervalo_gravacao,
                      minutos, opcoes};
    // One pace for the backfill and the stream: a failure of either waits longer each time in a row.
    websocket::Reconexao reconexao(opcoes.ritmo);
    while (!estado.parar.load()) {
        const auto agora = agora_brasilia(opcoes.agora_utc());
        const auto inicio = estado.candles.com([&](const MapaCandles& m) { return inicio_da_carga(m, agora, minutos); });
        auto carga = buscar_klines(servicos, perp, minutos, inicio);
        if (!carga) {
            // No connection was opened, so a default end is passed. The loop then retries the
            // backfill instead of opening the stream over a gap.
            const auto espera = reconexao.depois({});
            estado.situacao.gravar({carga.error().texto() + texto_da_nova_tentativa(espera), false});
            if (!websocket::esperar_ou_parar(espera, estado.parar, opcoes.relogio)) return;
            continue;
        }
        gravador.registrar(estado, *carga, true);

        const auto nome = nome_do_intervalo(minutos);  // known good: the backfill used it
        const std::string endereco = base_fluxo_candles(servicos, perp) + "/btcusdt@kline_" + std::string(nome.value_or(""));
        websocket::FimDaConexao fim;
        bool vivo = false;  // live from the first candle the connection brings, not from its opening
        auto falha = websocket::seguir_conexao(
            endereco, opcoes.conexao, estado.parar, opcoes.relogio, opcoes.ritmo,
            [&] {
                vivo = false;
                estado.situacao.gravar({std::nullopt, false});
            },
            [&](std::string_view texto) {
                auto valor = json::Valor::ler(texto);
                if (!valor) return false;
                auto c = candle_da_mensagem(*valor, nome.value_or(""));
                if (!c || !gravador.registrar_do_fluxo(estado, *c)) return false;
                if (!vivo) {
                    vivo = true;
                    estado.situacao.gravar({std::nullopt, true});
                }
                return true;
            },
            &fim);
        // Also reached on a stop, so candles streamed since the last periodic save get to the
        // cache before the thread returns.
        gravador.registrar(estado, {}, true);
        if (!falha) return;  // stopped
        const auto espera = reconexao.depois(fim);
        estado.situacao.gravar({*falha + texto_da_nova_tentativa(espera), false});
        if (!websocket::esperar_ou_parar(espera, estado.parar, opcoes.relogio)) return;
    }
}

std::unique_ptr<FluxoDeCandles> iniciar_fluxo_candles(bool perp, std::uint32_t minutos,
                                                      const std::filesystem::path& pasta_cache,
                                                      const ServicosCripto& servicos, OpcoesDoFluxoCandles opcoes) {
    auto estado = std::make_shared<EstadoFluxoCandles>();
    // Loaded before the thread starts, so the handle can show cached candles at once and the first
    // backfill can start from them.
    estado->candles.gravar(ler_cache_candles(caminho_do_cache(pasta_cache, perp, minutos)));
    const std::string nome = std::string("binance-candles-") + (perp ? "perp" : "spot") + "-" + std::to_string(minutos) + "m";
    const auto lancar = opcoes.lancar ? opcoes.lancar : LancarThread(lancar_thread_nomeada);
    // Everything is captured by value because the thread may outlive both this call and the
    // handle; its share in `estado` keeps the state and the stop flag alive until the body
    // returns.
    if (!lancar(nome, [estado, perp, minutos, pasta_cache, servicos, opcoes] {
            fluxo_candles(perp, minutos, pasta_cache, *estado, servicos, opcoes);
        })) {
        parar_programa("subir a thread do fluxo de candles");
    }
    return std::make_unique<FluxoDeCandles>(std::move(estado), minutos, perp);
}

std::vector<std::pair<std::uint32_t, std::vector<Candle>>> ler_caches_btc(const std::filesystem::path& pasta_cache) {
    std::vector<std::pair<std::uint32_t, std::vector<Candle>>> r;
    for (std::uint32_t minutos : {1u, 5u, 30u}) {
        std::vector<Candle> lista;
        for (auto& [dia, candles] : ler_cache_candles(caminho_do_cache(pasta_cache, false, minutos))) {
            lista.insert(lista.end(), candles.begin(), candles.end());
        }
        r.emplace_back(minutos, std::move(lista));
    }
    return r;
}

}  // namespace qor::data
