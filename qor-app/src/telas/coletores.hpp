// Small list collectors and filters the screens share: each keeps the items its rule selects, in order, or
// takes one value out of each. They never fail; nothing selected gives an empty list.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "binance/registros.hpp"
#include "candidatos/operacao.hpp"
#include "candle.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app::telas {

// The strikes of the series of one expiry, in chain order, duplicates kept.
std::vector<double> strikes_do_vencimento(std::span<const data::SerieCripto> series, std::chrono::year_month_day dia);

// (ask − bid) / mid of the records with bid > 0 and ask > 0 (a NaN fails), in order.
template <class Registro>
std::vector<double> spreads_relativos(std::span<const Registro* const> registros) {
    std::vector<double> r;
    for (const Registro* s : registros) {
        if (s->bid > 0.0 && s->ask > 0.0) {
            r.push_back((s->ask - s->bid) / ((s->bid + s->ask) * 0.5));
        }
    }
    return r;
}

// References to the records of one expiry, in order.
template <class Registro>
std::vector<const Registro*> filtrar_por_data(std::span<const Registro> registros, std::chrono::year_month_day dia) {
    std::vector<const Registro*> r;
    for (const Registro& s : registros) {
        if (s.vencimento == dia) {
            r.push_back(&s);
        }
    }
    return r;
}

// The stored operations of a day list, in stored order.
std::vector<const simulador::Operacao*> operacoes_da_lista(std::span<const simulador::Operacao> operacoes,
                                                          std::chrono::year_month_day dia);

// Every candle of the map (consumed): the lists in ascending key order, each in its own order.
std::vector<data::Candle> coletar_registros_do_mapa(data::MapaCandles mapa);

// Every queued item (the queue is emptied), in queue order.
std::vector<ItemDaFila> coletar_itens_da_fila(std::deque<ItemDaFila>& fila);

// The next ticker of the batch queue (the rest of the item is dropped); nothing when it is empty.
std::optional<std::string> proximo_item_do_lote(std::deque<ItemDaFila>& fila);

// The texts of the named levels lying outside [lo, hi] ("nome 12,34"), none while `ligado` is off.
std::vector<std::string> rotulos_fora_da_faixa(std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                               double lo, double hi, bool ligado);

}  // namespace qor::app::telas
