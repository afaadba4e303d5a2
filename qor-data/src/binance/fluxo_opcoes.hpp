#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binance/registros.hpp"
#include "binance/servicos.hpp"
#include "binance/situacao.hpp"
#include "websocket/seguidor.hpp"

namespace qor::data {

// The live rows of the Binance option feeds, by symbol.
using SeriesDoFluxo = std::map<std::string, SerieCripto, std::less<>>;

// Reads mark-price stream messages (a list of objects or one object, values as texts)
// into rows, reusing its buffers so that a message of known series allocates nothing.
class LeitorDeMarcas {
public:
    // False when the message is not JSON (it is then ignored). Elements without a usable
    // Binance symbol of a Bitcoin option are skipped; a field that is not a finite number
    // text gives 0.
    bool ler(std::string_view mensagem);
    std::span<const SerieCripto> linhas() const { return {linhas_.data(), n_}; }
    // The index price of the first element that carried one.
    std::optional<double> indice() const { return indice_; }

private:
    std::vector<SerieCripto> linhas_;
    std::size_t n_ = 0;
    std::optional<double> indice_;
};

// Puts the rows in place of those of the same symbol, keeping their open interest.
void aplicar_marcas(SeriesDoFluxo& series, std::span<const SerieCripto> linhas);

// The distinct expiries of the rows as "%y%m%d" keys, ascending.
std::vector<std::string> chaves_de_vencimento(const SeriesDoFluxo& series);

// The shared state of the two feed threads and the reader; each part has its own lock.
struct EstadoFluxoOpcoes {
    Celula<SeriesDoFluxo> series;
    Celula<double> indice;
    Celula<SituacaoFluxo> situacao;
    std::atomic<bool> parar{false};
};

// Every row in chain order.
std::vector<SerieCripto> copiar_series_do_fluxo(const EstadoFluxoOpcoes& estado);

struct OpcoesDoFluxoOpcoes {
    websocket::RitmoDoFluxo ritmo;
    websocket::Relogio relogio;
    websocket::OpcoesConexao conexao;
    std::chrono::milliseconds periodo_oi{60000};     // between open-interest passes
    std::chrono::milliseconds espera_sem_chaves{2000};  // while no expiry is known
    LancarThread lancar;  // empty: real named, detached threads
};

// The handle "qor-leve" keeps; dropping it raises the stop flag.
class FluxoOpcoes {
public:
    explicit FluxoOpcoes(std::shared_ptr<EstadoFluxoOpcoes> estado) : estado_(std::move(estado)) {}
    ~FluxoOpcoes() { estado_->parar = true; }
    FluxoOpcoes(const FluxoOpcoes&) = delete;
    FluxoOpcoes& operator=(const FluxoOpcoes&) = delete;
    const EstadoFluxoOpcoes& estado() const { return *estado_; }
    RetratoOpcoes retrato() const;

private:
    std::shared_ptr<EstadoFluxoOpcoes> estado_;
};

// "<fluxo de futuros>/market/ws/btcusdt@optionMarkPrice"
std::string endereco_marcas_opcoes(const ServicosCripto& servicos);

// The bodies of "binance-opcoes" and "binance-opcoes-oi".
void fluxo_marcas_opcoes(EstadoFluxoOpcoes& estado, const std::string& endereco, const OpcoesDoFluxoOpcoes& opcoes);
void fluxo_open_interest(EstadoFluxoOpcoes& estado, const ServicosCripto& servicos, const OpcoesDoFluxoOpcoes& opcoes);

// Starts both threads; stops the program when one cannot be started.
std::unique_ptr<FluxoOpcoes> iniciar_fluxo_opcoes(const ServicosCripto& servicos, OpcoesDoFluxoOpcoes opcoes = {});

}  // namespace qor::data
