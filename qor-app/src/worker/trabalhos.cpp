/*
 * Keeps the state of an AI batch under one mutex and cuts daily bars for the analysis. Items enter
 * through `enfileirar`, leave through `proximo` and end in `concluir` or `falhar`, while the
 * status map and the finished analyses are read from the other side. The running flag decides who
 * starts the batch thread, and the batch number and cancel flag decide which items are still
 * accepted.
 */
#include "worker/trabalhos.hpp"

#include <cmath>
#include <iterator>

namespace qor::app {

bool EstadoTrabalhos::trabalho_pendente() const {
    std::lock_guard l(trava_);
    // The queue is already empty while the last asset is being analysed, so the running flag has
    // to count too.
    return rodando_ || !fila_.empty();
}

std::vector<data::AnaliseIa> EstadoTrabalhos::tomar_resultado() {
    std::lock_guard l(trava_);
    return std::exchange(resultados_, {});
}

void EstadoTrabalhos::registrar_item(const std::string& ticker, SituacaoItem situacao) {
    std::lock_guard l(trava_);
    situacoes_[ticker] = std::move(situacao);
}

std::uint64_t EstadoTrabalhos::trocar_lista(const std::vector<std::string>& tickers) {
    std::lock_guard l(trava_);
    cancelar_ = false;
    situacoes_.clear();
    for (const auto& t : tickers) situacoes_[t] = NaFila{};
    // The new number makes `enfileirar` refuse items gathered for the previous batch.
    return ++lote_;
}

std::uint64_t EstadoTrabalhos::lote() const {
    std::lock_guard l(trava_);
    return lote_;
}

std::vector<ItemDaFila> coletar_itens_da_fila(std::deque<ItemDaFila>& fila) {
    std::vector<ItemDaFila> r(std::make_move_iterator(fila.begin()), std::make_move_iterator(fila.end()));
    // Moving the items out leaves empty shells in the queue, which still have to be removed.
    fila.clear();
    return r;
}

std::optional<std::string> proximo_item_do_lote(std::deque<ItemDaFila>& fila) {
    if (fila.empty()) {
        return std::nullopt;
    }
    std::string ticker = std::move(fila.front().ticker);
    fila.pop_front();
    return ticker;
}

void EstadoTrabalhos::drenar_fila() {
    std::vector<ItemDaFila> removidos;  // released outside the lock
    {
        std::lock_guard l(trava_);
        // Set under the same lock that empties the queue, so an item arriving later is refused
        // until `trocar_lista` clears the flag.
        cancelar_ = true;
        removidos = coletar_itens_da_fila(fila_);
        for (const auto& item : removidos) situacoes_[item.ticker] = Mensagem{"cancelado"};
    }
}

std::map<std::string, SituacaoItem> EstadoTrabalhos::copiar_mapa() const {
    std::lock_guard l(trava_);
    return situacoes_;
}

EstadoTrabalhos::Entrada EstadoTrabalhos::enfileirar(ItemDaFila item, std::uint64_t lote) {
    std::lock_guard l(trava_);
    // Checked before the cancel flag: with batch 2 current, a late item of batch 1 must not write
    // a status into the new map.
    if (lote != lote_) return Entrada::Descartada;
    if (cancelar_) {
        situacoes_[item.ticker] = Mensagem{"cancelado"};
        return Entrada::Descartada;
    }
    situacoes_[item.ticker] = NaFila{};
    fila_.push_back(std::move(item));
    // Only the caller that flips the flag from false to true is told to start the thread, so two
    // threads are never requested at once. That caller must start it or call `falhar_fila`, or the
    // batch stays pending.
    return std::exchange(rodando_, true) ? Entrada::NaFila : Entrada::IniciarThread;
}

bool EstadoTrabalhos::enfileirar(ItemDaFila item) {
    // `lote()` releases the mutex before the other overload locks it; the mutex is not recursive.
    // False covers both a queued and a dropped item.
    return enfileirar(std::move(item), lote()) == Entrada::IniciarThread;
}

void EstadoTrabalhos::falhar_fila(const std::string& texto) {
    std::lock_guard l(trava_);
    // Lets the next accepted item ask for a thread again.
    rodando_ = false;
    while (auto ticker = proximo_item_do_lote(fila_)) situacoes_[*ticker] = Mensagem{texto};
}

std::optional<ItemDaFila> EstadoTrabalhos::proximo() {
    // Declared before the lock so that it is destroyed after the unlock.
    std::deque<ItemDaFila> descartados;
    std::lock_guard l(trava_);
    if (cancelar_) descartados.swap(fila_);
    if (fila_.empty()) {
        // Cleared under the lock that saw the empty queue: an item queued afterwards finds no
        // thread running and asks for one, so none is stranded.
        rodando_ = false;
        return std::nullopt;
    }
    ItemDaFila item = std::move(fila_.front());
    fila_.pop_front();
    situacoes_[item.ticker] = Analisando{};
    return item;
}

void EstadoTrabalhos::concluir(const std::string& ticker, data::AnaliseIa analise) {
    std::lock_guard l(trava_);
    // The map takes a copy first, because the next line moves the analysis away.
    situacoes_[ticker] = Concluida{analise};
    resultados_.push_back(std::move(analise));
}

void EstadoTrabalhos::falhar(const std::string& ticker, std::string texto) {
    std::lock_guard l(trava_);
    situacoes_[ticker] = Mensagem{std::move(texto)};
}

void EstadoTrabalhos::aguardar(const std::string& ticker, std::string texto) {
    std::lock_guard l(trava_);
    situacoes_[ticker] = Analisando{std::move(texto)};
}

std::vector<data::BarraDiaria> cortar_diario(std::vector<data::BarraDiaria> diario, std::chrono::year_month_day dia,
                                             bool retrospectiva, const std::vector<data::Candle>& intradiario) {
    if (retrospectiva) return agregar_candle_aberto(std::move(diario), dia, intradiario);
    std::erase_if(diario, [&](const data::BarraDiaria& b) { return b.data > dia; });
    return diario;
}

std::string texto_erro(const std::string& ticker, const data::ErroDados& erro) {
    return "diário de " + ticker + ": " + erro.texto();
}

std::vector<data::BarraDiaria> agregar_candle_aberto(std::vector<data::BarraDiaria> diario,
                                                     std::chrono::year_month_day dia,
                                                     const std::vector<data::Candle>& intradiario) {
    // The bar of `dia` itself goes too, so the one built below does not duplicate it: for day 10,
    // bars 8, 9, 10 and 11 become 8 and 9 plus the built bar.
    std::erase_if(diario, [&](const data::BarraDiaria& b) { return b.data >= dia; });
    if (intradiario.empty()) return diario;
    data::BarraDiaria aberto;
    // Open and close come from the first and last elements, so the intraday bars must be in time
    // order.
    aberto.abertura = intradiario.front().abertura;
    aberto.fechamento = intradiario.back().fechamento;
    aberto.maxima = intradiario.front().maxima;
    aberto.minima = intradiario.front().minima;
    for (const auto& c : intradiario) {
        // A NaN never replaces a number already found; a number replaces a NaN.
        if (std::isnan(aberto.maxima) || c.maxima > aberto.maxima) aberto.maxima = c.maxima;
        if (std::isnan(aberto.minima) || c.minima < aberto.minima) aberto.minima = c.minima;
    }
    aberto.data = dia;
    diario.push_back(aberto);
    return diario;
}

}  // namespace qor::app
