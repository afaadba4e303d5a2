// Small list collectors and filters the screens share: each keeps the items its rule selects, in order, or
// takes one value out of each. They never fail; nothing selected gives an empty list.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "binance/registros.hpp"
#include "binance_futuros/conta.hpp"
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

// The account's trades at or after `desde_ms` (unsigned milliseconds), in order.
std::vector<const data::NegocioFuturos*> filtrar_a_partir_de(std::span<const data::NegocioFuturos> negocios,
                                                            std::uint64_t desde_ms);
// The trades whose side flag (1 for the buyer, 0 for the seller) differs from `lado`, in order.
std::vector<const data::NegocioFuturos*> filtrar_outro_lado(std::span<const data::NegocioFuturos* const> negocios,
                                                           std::uint8_t lado);

// Series grouped by expiry (ascending) flattened into one list: per expiry, the priced ones (bid and ask above
// 0) nearest to `preco`, at most `n` (equal distances keep their order), then in strike order, the call before
// the put. An expiry with nothing priced adds nothing.
template <class Registro>
std::vector<Registro> proximo_item_achatado(const std::map<std::chrono::year_month_day, std::vector<Registro>>& grupos,
                                            double preco, std::size_t n) {
    std::vector<Registro> r;
    for (const auto& [vencimento, series] : grupos) {
        std::vector<Registro> cotadas;
        for (const Registro& s : series) {
            if (s.bid > 0.0 && s.ask > 0.0) cotadas.push_back(s);
        }
        std::ranges::stable_sort(cotadas, [preco](const Registro& a, const Registro& b) {
            return std::fabs(a.strike - preco) < std::fabs(b.strike - preco);
        });
        if (cotadas.size() > n) cotadas.resize(n);
        std::ranges::stable_sort(cotadas, [](const Registro& a, const Registro& b) {
            return a.strike != b.strike ? a.strike < b.strike : (!a.put && b.put);
        });
        r.insert(r.end(), cotadas.begin(), cotadas.end());
    }
    return r;
}

// The texts of the named levels lying outside [lo, hi] ("nome 12,34"), none while `ligado` is off.
std::vector<std::string> rotulos_fora_da_faixa(std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                               double lo, double hi, bool ligado);

}  // namespace qor::app::telas
