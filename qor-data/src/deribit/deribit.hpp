#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "binance/cadeia.hpp"
#include "binance/registros.hpp"
#include "binance/servicos.hpp"
#include "binance/situacao.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"
#include "websocket/seguidor.hpp"

namespace qor::data {

// The Deribit public API base: its host + "/api/v2".
std::string base_deribit(const ServicosCripto& servicos);

// GET base + metodo; the reply's `result`, whatever its kind. A status 400–599, a transport
// failure or a body that is not JSON give `Busca`; an `error` member gives `Recusado`.
// With `pausas`, a 429 (or 418) pauses the host for its Retry-After (or a back-off) and a request during
// the pause is not sent.
std::expected<json::Valor, ErroDados> pedido_deribit(const http::Cliente& cliente, const std::string& base,
                                                     std::string_view metodo, const Pares& pares,
                                                     PausasDaBinance* pausas = nullptr,
                                                     const AgoraUtc& agora = std::chrono::system_clock::now);

std::expected<double, ErroDados> buscar_indice_deribit(const http::Cliente& cliente, const std::string& base,
                                                       PausasDaBinance* pausas = nullptr,
                                                       const AgoraUtc& agora = std::chrono::system_clock::now);

using SubjacentePorVencimento = std::map<std::chrono::year_month_day, double>;

// One book-summary row priced in dollars with the index, its volatilities and greeks; none
// for a bad symbol, an expiry at or before `agora`, or no mark volatility. Every row that
// gets past the expiry test records its underlying price in `subjacente`.
std::optional<SerieCripto> ler_serie_deribit(const json::Valor& linha, std::chrono::system_clock::time_point agora,
                                             double indice, SubjacentePorVencimento& subjacente);

struct ResumoDeribit {
    std::vector<SerieCripto> linhas;  // chain order
    double indice = 0.0;
    SubjacentePorVencimento subjacente_por_vencimento;
};
// Keeps to the pause of `servicos.pausas` for Deribit's host, which every request to Deribit shares.
std::expected<ResumoDeribit, ErroDados> buscar_resumo_deribit(const ServicosCripto& servicos,
                                                              const AgoraUtc& agora = std::chrono::system_clock::now);

// The rate implied by the farthest expiry's underlying against the index, 0 when it cannot
// be computed.
double taxa_implicita(const SubjacentePorVencimento& subjacente, double indice, std::chrono::system_clock::time_point quando);

// The Deribit chain for the worker.
std::expected<CadeiaCripto, ErroDados> retrato_deribit(const ServicosCripto& servicos,
                                                       const AgoraUtc& agora = std::chrono::system_clock::now);

// The poller's shared state: the rows, index and status of its last polls, each with its
// own lock, and its stop flag.
struct EstadoDeribit {
    Celula<std::vector<SerieCripto>> linhas;
    Celula<double> indice;
    Celula<SituacaoFluxo> situacao;
    std::atomic<bool> parar{false};
};

struct OpcoesDoPoller {
    std::chrono::milliseconds intervalo{10000};
    std::chrono::milliseconds teto{std::chrono::minutes{5}};  // failures in a row double the wait up to this
    websocket::Relogio relogio;
    AgoraUtc agora = std::chrono::system_clock::now;  // the clock of the rows and of Deribit's pause
    LancarThread lancar;  // empty: a real detached thread
};

// The handle on a running poller; dropping it raises the stop flag.
class PollerDeribit {
public:
    explicit PollerDeribit(std::shared_ptr<EstadoDeribit> estado) : estado_(std::move(estado)) {}
    ~PollerDeribit();
    PollerDeribit(const PollerDeribit&) = delete;
    PollerDeribit& operator=(const PollerDeribit&) = delete;
    const EstadoDeribit& estado() const { return *estado_; }
    RetratoOpcoes retrato() const;

private:
    std::shared_ptr<EstadoDeribit> estado_;
};

// One poll: the rows and index replace the last good ones, or the status takes the error (with
// `espera`, what it says of the next attempt). True when the poll succeeded.
bool sondar_deribit(EstadoDeribit& estado, const ServicosCripto& servicos,
                    const std::function<std::chrono::milliseconds()>& espera = {},
                    const AgoraUtc& agora = std::chrono::system_clock::now);

// Starts the poller (an unnamed thread, first poll at once); stops the program when the
// thread cannot be started.
std::unique_ptr<PollerDeribit> iniciar_fluxo_deribit(const ServicosCripto& servicos, OpcoesDoPoller opcoes = {});

}  // namespace qor::data
