/*
 * Computes how long to wait before asking a failing service again, and words that wait for a
 * status line.
 */
#include "recuo.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "binance_ordens/pausas.hpp"

namespace qor::data {

using namespace std::chrono;

milliseconds Recuo::falhou(std::optional<milliseconds> pedida) {
    ++seguidas_;
    milliseconds espera = primeiro_;
    // Stopping at `teto_` keeps a long run of failures from overflowing. From 5 s with a limit of
    // 60 s the waits are 5, 10, 20, 40, 60.
    for (unsigned i = 1; i < seguidas_ && espera < teto_; ++i) espera *= 2;
    espera = std::min(espera, teto_);
    // Applied after the limit, so a requested wait may exceed `teto_`.
    if (pedida && *pedida > espera) espera = *pedida;
    return espera;
}

std::optional<seconds> espera_pedida(std::optional<std::string_view> retry_after) {
    if (!retry_after) return std::nullopt;
    PausasDaBinance pausa;
    const auto agora = system_clock::now();
    pausa.anotar("", 429, *retry_after, agora);
    const auto p = pausa.pausa("", agora);
    if (!p) return std::nullopt;
    return ceil<seconds>(p->ate - agora);
}

std::string texto_da_nova_tentativa(milliseconds espera) {
    return fmt::format("; nova tentativa em {} s", ceil<seconds>(espera).count());
}

}  // namespace qor::data
