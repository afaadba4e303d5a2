// The failures of the window's background readings, kept for the tabs they belong to.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "aplicativo/mercado.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

// The last failure of each background reading, until that reading succeeds or the market changes.
class FalhasDeFundo {
public:
    // Keeps `texto` as the failure of `de`; a line changed less than 30 s ago keeps its text, so a
    // reading that fails every second does not flicker.
    void anotar(DeFundo de, std::string texto, std::chrono::steady_clock::time_point agora);
    // The reading of `de` came back: its line goes.
    void limpar(DeFundo de);
    // The lines of the readings that tab `aba` shows, in a fixed order.
    std::vector<std::string> da_aba(Aba aba) const;

private:
    struct Falha {
        std::string texto;
        std::chrono::steady_clock::time_point desde;
    };
    std::array<std::optional<Falha>, 5> falhas_;
};

// The background reading a reply answers with success (`Nao` for the others and for cached bars).
DeFundo fundo_do_retorno(const Retorno& r);

// Whether a reply of the request `de` is the reply of the awaited request `aguardado`: the same kind and
// the same reading (a timed one never answers the user's), and, when a ticker is awaited, that ticker.
bool responde_ao_aguardado(const OrigemDoPedido& aguardado, const OrigemDoPedido& de);

// The requests nobody waits for: the candles and candle flows, the timed readings, the futures account
// (whose replies have a line of their own) and the look-up of an order. Their replies never end a
// busy line they did not start.
bool sem_espera(const OrigemDoPedido& de);

}  // namespace qor::app
