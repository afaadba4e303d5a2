/*
 * Flattens a map of candles into one list and picks trades by time or by side. The two filters
 * return pointers into the caller's trades, which must outlive the result, and the side filter
 * accepts the list the time filter gives.
 */
#include "coletores.hpp"

#include <iterator>

namespace qor::data {

std::vector<Candle> coletar_registros_do_mapa(MapaCandles mapa) {
    std::vector<Candle> r;
    for (auto& [dia, lista] : mapa) {
        r.insert(r.end(), std::make_move_iterator(lista.begin()), std::make_move_iterator(lista.end()));
    }
    return r;
}

std::vector<const NegocioFuturos*> filtrar_a_partir_de(std::span<const NegocioFuturos> negocios, std::uint64_t desde_ms) {
    std::vector<const NegocioFuturos*> r;
    for (const auto& n : negocios) {
        if (n.hora_ms >= desde_ms) {
            r.push_back(&n);
        }
    }
    return r;
}

std::vector<const NegocioFuturos*> filtrar_outro_lado(std::span<const NegocioFuturos* const> negocios,
                                                      std::uint8_t lado) {
    std::vector<const NegocioFuturos*> r;
    for (const auto* n : negocios) {
        // A lado other than 0 or 1 matches neither side, so every trade is kept.
        if (static_cast<std::uint8_t>(n->comprador ? 1 : 0) != lado) {
            r.push_back(n);
        }
    }
    return r;
}

}  // namespace qor::data
