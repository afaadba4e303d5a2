#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binance/fluxo_candles.hpp"
#include "binance/fluxo_opcoes.hpp"
#include "binance/fonte_cripto.hpp"
#include "deribit/deribit.hpp"
#include "worker/mensagens.hpp"
#include "worker/saida.hpp"
#include "worker/servicos.hpp"

namespace qor::app {

// The crypto kinds "qor-worker" serves itself rather than through the B3 handler: the
// chain, the Bitcoin map, settlement prices and the two account readings.
bool pedido_cripto(const Pedido& pedido);

// What "qor-worker" keeps between crypto requests: the last chain loaded, of either
// exchange, as the source of every later Bitcoin map.
struct EstadoCriptoDoTrabalho {
    std::shared_ptr<const data::FonteCripto> fonte_cripto;
    // UTC now, which decides the expiries that have passed; tests fix it.
    std::function<std::chrono::system_clock::time_point()> agora = [] { return std::chrono::system_clock::now(); };
};

// Serves one crypto request with exactly one reply.
void atender_cripto(const Pedido& pedido, EstadoCriptoDoTrabalho& estado, const Saida& saida,
                    const ServicosWorker& servicos);

// At most this many expiries of one settlement request are looked up on their own day.
inline constexpr std::size_t kDiasPorPedidoDeLiquidacao = 10;

// The settlement prices of one exchange: Binance's latest exercise history, then each
// awaited expiry missing from it on its own day; Deribit's delivery prices reaching back to
// the oldest awaited expiry. `sem_preco` lists the awaited expiries the exchange answered
// for without a price.
std::expected<Liquidacoes, data::ErroDados> buscar_liquidacoes(const BuscarLiquidacoes& pedido,
                                                               const data::ServicosCripto& servicos);

// What "qor-leve" keeps for its whole life: the option feed of one exchange at a time and
// the candle flows, at most one per market and interval, never closed while it lives.
struct EstadoCriptoLeve {
    std::unique_ptr<data::FluxoOpcoes> opcoes_binance;
    std::unique_ptr<data::PollerDeribit> poller_deribit;
    // The last option snapshot answered: the same one again does not wake the window.
    std::optional<RetratoDeOpcoes> ultimo_retrato;
    std::vector<std::unique_ptr<data::FluxoDeCandles>> fluxos;
    // The chart pulse's pace with the candle service: after failures in a row the pulse does not
    // ask before `proxima` (the service's Retry-After, or a wait doubled each time).
    data::Recuo recuo_do_grafico{std::chrono::seconds{5}, std::chrono::minutes{5}};
    std::optional<std::chrono::system_clock::time_point> proxima_do_grafico;
};

// The flow of (perp, minutos), opened from `pasta_cache` when absent.
data::FluxoDeCandles& abrir_fluxo_candles(EstadoCriptoLeve& estado, bool perp, std::uint32_t minutos,
                                          const std::filesystem::path& pasta_cache, const ServicosWorker& servicos);

// Kind 9 for "BTC", kind 10 and kind 11. False for any other request (not served here).
bool atender_leve_cripto(const Pedido& pedido, EstadoCriptoLeve& estado, const Saida& saida,
                         const ServicosWorker& servicos);

}  // namespace qor::app
