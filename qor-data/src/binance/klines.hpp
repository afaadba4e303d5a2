#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binance/servicos.hpp"
#include "candle.hpp"
#include "erro_dados.hpp"
#include "json/valor.hpp"
#include "mapa.hpp"

namespace qor::data {

// Where the BTCUSDT klines of a market are read: spot "/api/v3/klines" or the USD-M
// perpetual "/fapi/v1/klines" (always the live host).
std::string endereco_klines(const ServicosCripto& servicos, bool perp);
// The stream base of a market: spot "<fluxo spot>/ws", perpetual "<fluxo futuros>/market/ws".
std::string base_fluxo_candles(const ServicosCripto& servicos, bool perp);

// One page of klines: the candles of the well-formed rows in the order received, and how
// many rows the page had.
struct PaginaKlines {
    std::vector<Candle> candles;
    std::size_t linhas = 0;
};
PaginaKlines ler_pagina_klines(const json::Valor& corpo);

// The symbol whose klines the system reads, on either market.
inline constexpr std::string_view kSimboloKlines = "BTCUSDT";

// A candle a market can have: prices above zero with the open and close within [low, high],
// volumes not below zero. Any other is a broken print, never merged.
bool candle_sensato(const Candle& c);

// The candle of a kline stream message's `k` object; none when a required field fails or
// the candle is not sound.
std::optional<Candle> candle_do_fluxo(const json::Valor& k);

// The candle of one whole kline stream message, for a stream opened for BTCUSDT at
// `intervalo` ("1m"): none when the message or its kline names another symbol, or the
// kline another interval, or `candle_do_fluxo` refuses it.
std::optional<Candle> candle_da_mensagem(const json::Valor& mensagem, std::string_view intervalo);

// The candles of one interval from `inicio` (UTC−3 clock) to now, 1 000 per page and at
// most 120 pages. Any failed page fails the whole call.
std::expected<std::vector<Candle>, ErroDados> buscar_klines(const ServicosCripto& servicos, bool perp,
                                                             std::uint32_t minutos, core::DataHora inicio);

}  // namespace qor::data
