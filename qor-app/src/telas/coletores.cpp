#include "telas/coletores.hpp"

#include "fmt.hpp"

namespace qor::app::telas {

std::vector<double> strikes_do_vencimento(std::span<const data::SerieCripto> series, std::chrono::year_month_day dia) {
    std::vector<double> r;
    for (const data::SerieCripto& s : series) {
        if (s.vencimento == dia) {
            r.push_back(s.strike);
        }
    }
    return r;
}

std::vector<const simulador::Operacao*> operacoes_da_lista(std::span<const simulador::Operacao> operacoes,
                                                          std::chrono::year_month_day dia) {
    std::vector<const simulador::Operacao*> r;
    for (const simulador::Operacao& o : operacoes) {
        if (o.data == dia) {
            r.push_back(&o);
        }
    }
    return r;
}

std::vector<data::Candle> coletar_registros_do_mapa(data::MapaCandles mapa) {
    std::vector<data::Candle> r;
    for (auto& [dia, lista] : mapa) {
        r.insert(r.end(), std::make_move_iterator(lista.begin()), std::make_move_iterator(lista.end()));
    }
    return r;
}

std::vector<ItemDaFila> coletar_itens_da_fila(std::deque<ItemDaFila>& fila) {
    std::vector<ItemDaFila> r(std::make_move_iterator(fila.begin()), std::make_move_iterator(fila.end()));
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

std::vector<const data::NegocioFuturos*> filtrar_a_partir_de(std::span<const data::NegocioFuturos> negocios,
                                                            std::uint64_t desde_ms) {
    std::vector<const data::NegocioFuturos*> r;
    for (const auto& n : negocios) {
        if (n.hora_ms >= desde_ms) {
            r.push_back(&n);
        }
    }
    return r;
}

std::vector<const data::NegocioFuturos*> filtrar_outro_lado(std::span<const data::NegocioFuturos* const> negocios,
                                                           std::uint8_t lado) {
    std::vector<const data::NegocioFuturos*> r;
    for (const auto* n : negocios) {
        if (static_cast<std::uint8_t>(n->comprador ? 1 : 0) != lado) {
            r.push_back(n);
        }
    }
    return r;
}

std::vector<std::string> rotulos_fora_da_faixa(std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                               double lo, double hi, bool ligado) {
    std::vector<std::string> r;
    if (!ligado) {
        return r;
    }
    for (const auto& [nome, valor] : niveis) {
        if (valor && (*valor < lo || *valor > hi)) {
            r.push_back(nome + " " + core::formatar_numero(*valor, 2));
        }
    }
    return r;
}

}  // namespace qor::app::telas
