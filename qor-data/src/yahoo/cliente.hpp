#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "binance_ordens/pausas.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"

namespace qor::data {

// Where the Yahoo Finance chart service is reached, how long a request may take, and the
// clock and pause the Yahoo fetches use. The defaults are the real service, the real clock
// and a real pause; tests point the address at a loopback server, fix the clock and
// record the pauses instead of waiting.
struct ServicoYahoo {
    std::string base = "https://query1.finance.yahoo.com";
    std::chrono::milliseconds conexao{std::chrono::seconds{10}};
    std::chrono::milliseconds total{std::chrono::seconds{30}};
    std::function<std::chrono::system_clock::time_point()> agora = [] { return std::chrono::system_clock::now(); };
    std::function<void(std::chrono::milliseconds)> pausar;  // empty: the calling thread sleeps
    // The pause the service asked for with a 429 (its Retry-After, or a back-off), shared by every
    // copy of this service: no request goes to it while the pause holds.
    std::shared_ptr<PausasDaBinance> pausas = std::make_shared<PausasDaBinance>("o serviço de candles");
};

// The HTTP client of one job's Yahoo requests, with the service it talks to.
struct ClienteYahoo {
    http::Cliente http;
    ServicoYahoo servico;

    std::chrono::system_clock::time_point agora() const { return servico.agora(); }
    void pausar(std::chrono::milliseconds d) const;
};

// The User-Agent of every request to Yahoo.
inline constexpr const char* kAgenteYahoo = "Mozilla/5.0";

// A client with the User-Agent "Mozilla/5.0" and the service's time-outs; when the HTTP
// client cannot be built, `Busca` with "(cliente http)".
std::expected<ClienteYahoo, ErroDados> cliente_yahoo(ServicoYahoo servico = {});

// The chart service's name of a B3 symbol, already escaped for the URL path: IBOV11 is the
// index "%5EBVSP", any other symbol gets ".SA". A symbol that is not a plain exchange
// symbol is refused here, before it can reach an address or a file name.
std::expected<std::string, ErroDados> ticker_yahoo(std::string_view simbolo);
// The same for the daily chart, where "^BVSP" also names the index.
std::expected<std::string, ErroDados> ticker_yahoo_diario(std::string_view simbolo);

// GET of a chart address: the body of a 2xx reply; otherwise `Busca` with the address and
// the client's failure text or the status ("HTTP 503 Service Unavailable"). While a pause the
// service asked for holds, nothing is sent and `Busca` says how long it still holds.
std::expected<std::string, ErroDados> pedir_yahoo(const ClienteYahoo& cliente, const std::string& url);

// How long the pause the service asked for still holds; nothing when none does.
std::optional<std::chrono::milliseconds> pausa_do_yahoo(const ServicoYahoo& servico);

}  // namespace qor::data
