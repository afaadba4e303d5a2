#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qor::data {

// Where the B3 files are fetched, how long each kind of request may take and how a table page
// that failed waits before it is asked again. The defaults are B3's real sites, the time-outs the
// loads are meant to use and a real pause; tests point the addresses at a loopback server,
// shorten the time-outs and record the pauses instead of waiting.
struct ServicosB3 {
    std::string historico = "https://bvmf.bmfbovespa.com.br";  // historical-series site (COTAHIST)
    std::string site = "https://www.b3.com.br";                 // JSON publications (open positions)
    std::string arquivos = "https://arquivos.b3.com.br";        // files site (BDI tables)

    std::chrono::milliseconds download_conexao{std::chrono::seconds{20}};
    std::chrono::milliseconds download_total{std::chrono::seconds{300}};
    std::chrono::milliseconds sonda_total{std::chrono::seconds{12}};
    std::chrono::milliseconds bdi_conexao{std::chrono::seconds{20}};
    std::chrono::milliseconds bdi_total{std::chrono::seconds{90}};
    // A table page that failed is asked again after this wait, doubled for the next attempt, or after
    // the wait B3 asked for (Retry-After) when it is longer; a longer wait than the ceiling gives up.
    std::chrono::milliseconds bdi_recuo{std::chrono::seconds{1}};
    std::chrono::milliseconds bdi_espera_maxima{std::chrono::seconds{60}};
    std::function<void(std::chrono::milliseconds)> pausar;  // empty: the calling thread sleeps
};

// The User-Agent of every request to B3.
inline constexpr const char* kAgenteB3 = "qor/0.1.1";

}  // namespace qor::data
