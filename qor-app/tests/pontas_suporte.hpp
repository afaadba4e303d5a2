#pragma once

// Fixture builders of the real tips setup's tests: candles of one morning and account trades.

#include <chrono>
#include <cstdint>

#include "binance_futuros/conta.hpp"
#include "candle.hpp"

namespace qor::teste {

// A candle of 14/12/2026 opening at 10:00 + `minuto` on the UTC−3 clock.
inline data::Candle candle_das_dez(int minuto, double abertura, double maxima, double minima, double fechamento) {
    using namespace std::chrono;
    data::Candle c;
    c.hora = local_days{2026y / December / 14} + hours{10} + minutes{minuto};
    c.abertura = abertura;
    c.maxima = maxima;
    c.minima = minima;
    c.fechamento = fechamento;
    return c;
}

inline data::NegocioFuturos negocio(std::uint64_t hora, double preco, double qtd, bool comprador, bool maker,
                                    double comissao = 0.0, double pnl = 0.0) {
    data::NegocioFuturos n;
    n.hora_ms = hora;
    n.preco = preco;
    n.quantidade = qtd;
    n.comprador = comprador;
    n.maker = maker;
    n.comissao = comissao;
    n.pnl_realizado = pnl;
    return n;
}

}  // namespace qor::teste
