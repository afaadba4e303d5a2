#pragma once

#include <memory>
#include <string>

#include "binance_ordens/pausas.hpp"

namespace qor::data {

// The one table of the exchanges' hosts: each entry is a base address (scheme, host and
// port, no path and no trailing slash) with the real host as its default. The code adds the
// fixed paths ("/eapi/v1", "/fapi/v1/klines", "/market/ws/..."). Tests, and the whole
// program under QOR_SERVICOS, point every entry at a loopback fake ("http://127.0.0.1:PORT",
// "ws://127.0.0.1:PORT").
struct ServicosCripto {
    std::string opcoes = "https://eapi.binance.com";                  // options REST, live
    std::string opcoes_teste = "https://testnet.binanceops.com";      // options REST, testnet (`demo`)
    std::string futuros = "https://fapi.binance.com";                 // USD-M futures REST, live
    std::string futuros_teste = "https://testnet.binancefuture.com";  // USD-M futures REST, testnet (`demo`)
    std::string spot = "https://api.binance.com";                     // spot REST
    std::string fluxo_spot = "wss://stream.binance.com:9443";         // spot streams
    std::string fluxo_futuros = "wss://fstream.binance.com";          // USD-M futures streams (options marks too)
    std::string arquivo = "https://data.binance.vision";              // daily trade-tape archives
    std::string deribit = "https://www.deribit.com";                  // Deribit public API
    // The pauses the exchanges asked for, per host (Deribit's too): public requests keep to them as
    // signed ones do, since a ban earned by either stops both, and every path to a host keeps to
    // the same one. The process's own unless a test gives its own.
    std::shared_ptr<PausasDaBinance> pausas = pausas_da_binance();

    friend bool operator==(const ServicosCripto&, const ServicosCripto&) = default;

    // Every entry at one base: REST hosts take it as given, stream hosts with its scheme
    // turned into the WebSocket one ("http" → "ws", "https" → "wss").
    static ServicosCripto todos_em(const std::string& base);
};

// The User-Agent of every request to the exchanges.
inline constexpr const char* kAgenteCripto = "qor";

}  // namespace qor::data
