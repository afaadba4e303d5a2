#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qor::data {

// A pause the exchange asked for: HTTP 429 (too many requests) or 418 (the address is banned
// for insisting after a 429), in force until `ate`.
struct PausaDaBinance {
    int status = 0;
    std::chrono::system_clock::time_point ate{};

    bool operator==(const PausaDaBinance&) const = default;
};

// The pauses in force, one per host. Every signed request to a host passes here first, so
// that after a 429 or a 418 nothing more is sent to it until the pause ends: insisting is how
// the exchange turns a 429 into a ban of the whole address. Shared by every thread.
class PausasDaBinance {
public:
    // `servico` names the service whose pauses these are in the refusal text, with its article: the
    // Binance's by default. A caller whose host is another service's names it in `recusa` (Deribit keeps
    // its host in the process's pauses); the chart and the AI services keep records of their own.
    explicit PausasDaBinance(std::string servico = "a Binance") : servico_(std::move(servico)) {}
    // A 429 or 418 from `host`: the pause lasts the reply's Retry-After when it has one (at most
    // `kTetoDoRetryAfter`); else a
    // back-off that doubles with each refusal in a row (from 5 s after a 429, 60 s after a 418),
    // at most 15 minutes. A pause never gets shorter than the one already in force.
    void registrar(const std::string& host, int status, std::optional<std::chrono::seconds> retry_after,
                   std::chrono::system_clock::time_point agora);
    // Any other reply from `host`: the next refusal starts the back-off from its first step.
    void liberar(const std::string& host);
    // A reply of `host` with that status and Retry-After header (when it has one): `registrar`
    // for a 429 or a 418, with the header read by `ler_retry_after`; `liberar` for any other.
    void anotar(const std::string& host, int status, std::optional<std::string_view> retry_after,
                std::chrono::system_clock::time_point agora);
    // The pause of `host` while it is in force.
    std::optional<PausaDaBinance> pausa(const std::string& host, std::chrono::system_clock::time_point agora) const;
    // Why a request that does not wait may not go to `host` now (`texto_da_pausa`, naming `servico`, else
    // the service these pauses were made for); none when it may.
    std::optional<std::string> recusa(const std::string& host, std::chrono::system_clock::time_point agora,
                                      std::string_view servico = {}) const;
    // When a request to `host`, ready at `pronto`, may leave: not before the pause in force ends, and not
    // within `kEspacoDosRetidos` of the last request that was held here, so that the requests a pause held
    // do not all leave at once at its end and earn the next one. A request that must wait is counted as
    // held from then on. None, and nothing counted, when that moment is more than `maximo` after `agora`:
    // the caller refuses the request rather than wait so long.
    std::optional<std::chrono::system_clock::time_point> reservar_vez(const std::string& host,
                                                                      std::chrono::system_clock::time_point agora,
                                                                      std::chrono::system_clock::time_point pronto,
                                                                      std::chrono::milliseconds maximo);
    // Of the pauses in force, the one that ends last.
    std::optional<PausaDaBinance> mais_longa(std::chrono::system_clock::time_point agora) const;

private:
    struct Host {
        PausaDaBinance pausa;
        unsigned seguidas = 0;
        std::chrono::system_clock::time_point ultimo_retido{};  // when the last held request was let go
    };
    std::string servico_;
    mutable std::mutex trava_;
    std::map<std::string, Host> hosts_;
};

// How far apart the requests a pause held leave at its end.
inline constexpr std::chrono::milliseconds kEspacoDosRetidos{1000};

// The longest pause a reply can ask for: a larger Retry-After, in either form, waits this long.
inline constexpr std::chrono::seconds kTetoDoRetryAfter{24 * 3600};

// A Retry-After header's wait from `agora`, in either form the protocol has: whole seconds ("120", any
// number of digits) or an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", and the two older forms), a date
// already past giving 0. Capped at `kTetoDoRetryAfter`. Nothing for any other text ("120.5", "-1", ""),
// which leaves the pause to the back-off.
std::optional<std::chrono::seconds> ler_retry_after(std::string_view valor, std::chrono::system_clock::time_point agora);

// The process's pauses: what every client of the exchange uses unless a test gives its own.
std::shared_ptr<PausasDaBinance> pausas_da_binance();

// Why a request to `servico` (the Binance unless named) was not sent, for the user: "a Binance pediu pausa
// (HTTP 429) e o app não manda nada a ela por mais 120 s".
std::string texto_da_pausa(const PausaDaBinance& p, std::chrono::system_clock::time_point agora,
                           std::string_view servico = "a Binance");

}  // namespace qor::data
