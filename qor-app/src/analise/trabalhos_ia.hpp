#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "openai/analise_btc.hpp"
#include "openai/analise_ia.hpp"
#include "openai/chat.hpp"
#include "openai/prompt.hpp"
#include "worker/servicos.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app {

// The background jobs of the AI analysis: the batch of B3 assets ("qor-ia-b3") and the
// Bitcoin analysis ("qor-ia"). Both are detached; at most one of each runs. They reach the
// window only through `EstadoTrabalhos` and `AnaliseCripto`, whose locks they hold only to
// copy data in or out, never during a request or a wait.

// Everything outside the process the jobs reach, with the real services as defaults.
struct ServicosIa {
    data::ServicoPrompt prompt;
    data::ServicoChat chat;
    // Waits between the attempts of a refused batch; empty waits for real. Tests record.
    std::function<void(std::chrono::seconds)> esperar;
    LancarThread lancar;  // empty: a real named, detached thread
};

// Asks the window to repaint; may be called from any thread.
using Repintar = std::function<void()>;

// What the analysis still lacks before anything may be sent (the AI key, the prompt
// service's token or its address, which has no default), said with where to enter it;
// nothing when all is there.
std::optional<std::string> falta_para_a_ia(const data::ContextoIa& contexto, const data::ServicoPrompt& prompt);

// Fetches the analysis prompt and builds the request settings, or the prompt request's
// failure text (also what `falta_para_a_ia` finds missing: then nothing is sent). Blocks.
std::expected<data::PedidoIa, std::string> preparar_pedido_ia(const data::ContextoIa& contexto, std::string_view ticker,
                                                              const data::ServicoPrompt& servico);

// Queues one asset's data for analysis, starting "qor-ia-b3" when no batch thread runs.
// Data of another batch than the current one (a request made before a cancel and a new
// request) is dropped. UI thread.
void lancar_analises_lote(const std::shared_ptr<EstadoTrabalhos>& trabalhos, DadosAnaliseB3 dados,
                          data::ContextoIa contexto, std::uint64_t lote, ServicosIa servicos, Repintar repintar);

// The body of "qor-ia-b3": analyses the queue one asset at a time; a refusal for volume is
// asked again after 5, 15 and 45 s.
void executar_analises_lote(const data::ContextoIa& contexto, const std::shared_ptr<EstadoTrabalhos>& trabalhos,
                            const ServicosIa& servicos, const Repintar& repintar);

// ---- the Bitcoin analysis ----

namespace ia {
struct Parada {
    bool operator==(const Parada&) const = default;
};
struct Rodando {
    bool operator==(const Rodando&) const = default;
};
struct Pronta {
    std::vector<data::EstruturaSugerida> estruturas;
    bool operator==(const Pronta&) const = default;
};
struct Falhou {
    std::string texto;
    bool operator==(const Falhou&) const = default;
};
}  // namespace ia

using EstadoAnaliseCripto = std::variant<ia::Parada, ia::Rodando, ia::Pronta, ia::Falhou>;

// The result slot of the Bitcoin analysis with its change counter, shared between the
// window and "qor-ia". The counter moves after the slot is written and unlocked, so a
// reader that sees a new count finds the new outcome in the slot.
struct AnaliseCripto {
    mutable std::mutex trava;
    EstadoAnaliseCripto estado = ia::Parada{};
    std::atomic<std::uint64_t> contador{0};
};

EstadoAnaliseCripto ler_estado_analise_cripto(const AnaliseCripto& slot);
void gravar_estado_analise_cripto(AnaliseCripto& slot, EstadoAnaliseCripto estado);

// Starts "qor-ia" unless one runs (a second request while it runs is ignored). UI thread.
void lancar_analise_cripto(const std::shared_ptr<AnaliseCripto>& slot, data::ContextoIa contexto,
                           data::DadosAnaliseBtc dados, ServicosIa servicos, Repintar repintar);

// The body of "qor-ia": one attempt, no retry.
void executar_analise_cripto(const data::ContextoIa& contexto, const data::DadosAnaliseBtc& dados,
                             const std::shared_ptr<AnaliseCripto>& slot, const ServicosIa& servicos,
                             const Repintar& repintar);

}  // namespace qor::app
