#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "binance/klines.hpp"
#include "binance/servicos.hpp"
#include "binance/situacao.hpp"
#include "candle.hpp"
#include "websocket/seguidor.hpp"

namespace qor::data {

// Merges candles into a candle map: a candle with the `hora` of one already there replaces
// it; a new one is added and its day kept in order.
void mesclar_candles(MapaCandles& mapa, const std::vector<Candle>& lista);

// Drops the candles opened before `limite`. Keeps the map (and the cache written from it)
// from growing for as long as a flow runs.
void aparar_candles(MapaCandles& mapa, core::DataHora limite);

// The backfill window of an interval: 7 days for 1-minute candles, 60 days otherwise.
std::chrono::seconds janela_de_carga(std::uint32_t minutos);

// Where a backfill starts: the window's start when the map is empty or starts after it,
// else the newest candle (fetched again and replaced).
core::DataHora inicio_da_carga(const MapaCandles& mapa, core::DataHora agora, std::uint32_t minutos);

// The shared state of one candle flow.
struct EstadoFluxoCandles {
    Celula<MapaCandles> candles;
    Celula<SituacaoFluxo> situacao;
    std::atomic<bool> parar{false};
};

struct OpcoesDoFluxoCandles {
    websocket::RitmoDoFluxo ritmo;
    websocket::Relogio relogio;
    websocket::OpcoesConexao conexao;
    std::function<std::chrono::system_clock::time_point()> agora_utc = [] { return std::chrono::system_clock::now(); };
    std::chrono::seconds intervalo_gravacao{30};
    LancarThread lancar;  // empty: a real named, detached thread
};

// The light worker's handle on one flow; dropping it raises the flow's stop flag.
class FluxoDeCandles {
public:
    FluxoDeCandles(std::shared_ptr<EstadoFluxoCandles> estado, std::uint32_t minutos, bool perp)
        : estado_(std::move(estado)), minutos_(minutos), perp_(perp) {}
    ~FluxoDeCandles() { estado_->parar = true; }
    FluxoDeCandles(const FluxoDeCandles&) = delete;
    FluxoDeCandles& operator=(const FluxoDeCandles&) = delete;

    std::uint32_t minutos() const { return minutos_; }
    bool perp() const { return perp_; }
    const EstadoFluxoCandles& estado() const { return *estado_; }

private:
    std::shared_ptr<EstadoFluxoCandles> estado_;
    std::uint32_t minutos_;
    bool perp_;
};

// Every candle, oldest first; the last `n`, oldest first; the status.
std::vector<Candle> copiar_lista_do_fluxo(const FluxoDeCandles& fluxo);
std::vector<Candle> ultimos_candles_do_fluxo(const FluxoDeCandles& fluxo, std::size_t n);
SituacaoFluxo ler_situacao_fluxo(const FluxoDeCandles& fluxo);

// The cache symbol of a market: "BTC" for spot, "BTCPERP" for the perpetual.
const char* simbolo_de_cache(bool perp);

// Reads the cache of the market and interval, then starts "binance-candles-{spot|perp}-{n}m"
// (backfill, then the kline stream, reconnecting after 5 s). Stops the program when the
// thread cannot be started.
std::unique_ptr<FluxoDeCandles> iniciar_fluxo_candles(bool perp, std::uint32_t minutos,
                                                      const std::filesystem::path& pasta_cache,
                                                      const ServicosCripto& servicos,
                                                      OpcoesDoFluxoCandles opcoes = {});

// The thread's body.
void fluxo_candles(bool perp, std::uint32_t minutos, const std::filesystem::path& pasta_cache,
                   EstadoFluxoCandles& estado, const ServicosCripto& servicos, const OpcoesDoFluxoCandles& opcoes);

// The spot caches of 1, 5 and 30 minutes, in that order, read straight from their files.
std::vector<std::pair<std::uint32_t, std::vector<Candle>>> ler_caches_btc(const std::filesystem::path& pasta_cache);

}  // namespace qor::data
