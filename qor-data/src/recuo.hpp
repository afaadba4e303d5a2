#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qor::data {

// The pace of a service asked again after failures in a row: the first wait, doubled after each
// further failure, at most `teto`; a wait the service itself asked for (Retry-After) is honoured
// when it is longer. Asking again at a fixed pace is how a 429 turns into a ban, and a service
// that is down gains nothing from being asked every few seconds.
class Recuo {
public:
    Recuo(std::chrono::milliseconds primeiro, std::chrono::milliseconds teto) : primeiro_(primeiro), teto_(teto) {}

    // Counts one failure; the wait before the next attempt.
    std::chrono::milliseconds falhou(std::optional<std::chrono::milliseconds> pedida = std::nullopt);
    // A success: the next failure starts from the first wait again.
    void conseguiu() { seguidas_ = 0; }
    unsigned seguidas() const { return seguidas_; }

private:
    std::chrono::milliseconds primeiro_;
    std::chrono::milliseconds teto_;
    unsigned seguidas_ = 0;
};

// The wait a reply's Retry-After header asks for, read as the per-host pause of the exchanges
// reads it; nothing without the header.
std::optional<std::chrono::seconds> espera_pedida(std::optional<std::string_view> retry_after);

// What a status line adds about the next attempt: "; nova tentativa em 40 s".
std::string texto_da_nova_tentativa(std::chrono::milliseconds espera);

}  // namespace qor::data
