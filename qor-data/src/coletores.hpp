// Small list collectors and filters shared by the screens, the worker and the analyses: each
// keeps the items its rule selects, in order, or takes one value out of each. They never
// fail; nothing selected gives an empty list. They live here, below every caller.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "binance_futuros/conta.hpp"
#include "candle.hpp"

namespace qor::data {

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

// Every candle of the map (consumed): the lists in ascending key order, each in its own order.
std::vector<Candle> coletar_registros_do_mapa(MapaCandles mapa);

// The account's trades at or after `desde_ms` (unsigned milliseconds), in order.
std::vector<const NegocioFuturos*> filtrar_a_partir_de(std::span<const NegocioFuturos> negocios, std::uint64_t desde_ms);
// The trades whose side flag (1 for the buyer, 0 for the seller) differs from `lado`, in order.
std::vector<const NegocioFuturos*> filtrar_outro_lado(std::span<const NegocioFuturos* const> negocios,
                                                      std::uint8_t lado);

}  // namespace qor::data
