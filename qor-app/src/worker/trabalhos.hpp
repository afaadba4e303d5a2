#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "candle.hpp"
#include "erro_dados.hpp"
#include "openai/analise_ia.hpp"
#include "worker/dados_analise.hpp"
#include "yahoo/barra_diaria.hpp"

namespace qor::app {

// The status of one asset of an AI batch.
struct NaFila {
    bool operator==(const NaFila&) const = default;
};
struct Analisando {
    // While the AI's usage limit holds the asset back: "limite de uso da IA; esperando 30 s (tentativa 1)".
    std::optional<std::string> espera = {};
    bool operator==(const Analisando&) const = default;
};
struct Concluida {
    data::AnaliseIa analise;
    bool operator==(const Concluida&) const = default;
};
struct Mensagem {
    std::string texto;  // the failure of that asset, or "cancelado"
    bool operator==(const Mensagem&) const = default;
};
using SituacaoItem = std::variant<NaFila, Analisando, Concluida, Mensagem>;

// One asset waiting in the batch, with the data gathered for it.
struct ItemDaFila {
    std::string ticker;
    DadosAnaliseB3 dados;
};

// Every queued item (the queue is emptied), in queue order.
std::vector<ItemDaFila> coletar_itens_da_fila(std::deque<ItemDaFila>& fila);

// The next ticker of the batch queue (the rest of the item is dropped); nothing when it is empty.
std::optional<std::string> proximo_item_do_lote(std::deque<ItemDaFila>& fila);

// The AI batch shared by the window and the batch thread. Every accessor locks only to
// copy or move data in or out.
class EstadoTrabalhos {
public:
    // True while the batch thread runs or assets wait.
    bool trabalho_pendente() const;
    // Takes the finished analyses not yet taken.
    std::vector<data::AnaliseIa> tomar_resultado();
    void registrar_item(const std::string& ticker, SituacaoItem situacao);
    // Starts a new batch: clears the cancel flag and the statuses, then every ticker waits.
    // Gives the new batch's number, which its data request carries.
    std::uint64_t trocar_lista(const std::vector<std::string>& tickers);
    std::uint64_t lote() const;
    // Cancels the rest: every waiting item leaves the queue as "cancelado"; the asset being
    // analysed is left alone.
    void drenar_fila();
    std::map<std::string, SituacaoItem> copiar_mapa() const;

    // What became of an item handed to the batch.
    enum class Entrada { Descartada, NaFila, IniciarThread };
    // Queues an item of batch `lote`. An item of a cancelled batch is dropped and shows
    // "cancelado" (it would otherwise wait forever); one of an earlier batch is dropped
    // silently. `IniciarThread` when no batch thread runs.
    Entrada enfileirar(ItemDaFila item, std::uint64_t lote);
    // The same for the current batch; true when the thread must be started.
    bool enfileirar(ItemDaFila item);
    // The batch thread could not start: every queued item fails with `texto`.
    void falhar_fila(const std::string& texto);

    // The batch thread's side.
    // The next item, marked `Analisando`; nothing when the batch is over (the running flag
    // is then cleared; a cancelled batch drops what is left first).
    std::optional<ItemDaFila> proximo();
    void concluir(const std::string& ticker, data::AnaliseIa analise);
    void falhar(const std::string& ticker, std::string texto);
    // The asset being analysed waits out the AI's usage limit; `texto` says how long.
    void aguardar(const std::string& ticker, std::string texto);

private:
    mutable std::mutex trava_;
    std::deque<ItemDaFila> fila_;
    std::vector<data::AnaliseIa> resultados_;
    std::map<std::string, SituacaoItem> situacoes_;
    bool rodando_ = false;
    bool cancelar_ = false;
    std::uint64_t lote_ = 0;
};

// Daily bars cut at a day: with `retrospectiva`, `agregar_candle_aberto` of the intraday
// bars; otherwise the bars on or before `dia`.
std::vector<data::BarraDiaria> cortar_diario(std::vector<data::BarraDiaria> diario, std::chrono::year_month_day dia,
                                             bool retrospectiva, const std::vector<data::Candle>& intradiario);

// "diário de <ticker>: <erro>".
std::string texto_erro(const std::string& ticker, const data::ErroDados& erro);

// The daily bars before `dia`, then, when intraday bars are given, one bar for `dia` made
// of them: first open, highest high, lowest low, last close.
std::vector<data::BarraDiaria> agregar_candle_aberto(std::vector<data::BarraDiaria> diario,
                                                     std::chrono::year_month_day dia,
                                                     const std::vector<data::Candle>& intradiario);

}  // namespace qor::app
