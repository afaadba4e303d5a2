#include "worker/trabalhos.hpp"

#include <cmath>

namespace qor::app {

bool EstadoTrabalhos::trabalho_pendente() const {
    std::lock_guard l(trava_);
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

void EstadoTrabalhos::trocar_lista(const std::vector<std::string>& tickers) {
    std::lock_guard l(trava_);
    cancelar_ = false;
    situacoes_.clear();
    for (const auto& t : tickers) situacoes_[t] = NaFila{};
}

void EstadoTrabalhos::drenar_fila() {
    std::deque<ItemDaFila> removidos;  // released outside the lock
    {
        std::lock_guard l(trava_);
        cancelar_ = true;
        removidos.swap(fila_);
        for (const auto& item : removidos) situacoes_[item.ticker] = Mensagem{"cancelado"};
    }
}

std::map<std::string, SituacaoItem> EstadoTrabalhos::copiar_mapa() const {
    std::lock_guard l(trava_);
    return situacoes_;
}

bool EstadoTrabalhos::enfileirar(ItemDaFila item) {
    std::lock_guard l(trava_);
    if (cancelar_) return false;
    fila_.push_back(std::move(item));
    return !std::exchange(rodando_, true);
}

std::optional<ItemDaFila> EstadoTrabalhos::proximo() {
    std::deque<ItemDaFila> descartados;
    std::lock_guard l(trava_);
    if (cancelar_) descartados.swap(fila_);
    if (fila_.empty()) {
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
    situacoes_[ticker] = Concluida{analise};
    resultados_.push_back(std::move(analise));
}

void EstadoTrabalhos::falhar(const std::string& ticker, std::string texto) {
    std::lock_guard l(trava_);
    situacoes_[ticker] = Mensagem{std::move(texto)};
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
    std::erase_if(diario, [&](const data::BarraDiaria& b) { return b.data >= dia; });
    if (intradiario.empty()) return diario;
    data::BarraDiaria aberto;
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
