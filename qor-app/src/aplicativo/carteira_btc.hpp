// The followed Bitcoin structures in the application state: the list of the crypto exchange loaded last,
// the suggestions of the last Bitcoin analysis, and the settlement requests.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "aplicativo/mercado.hpp"
#include "openai/analise_ia.hpp"
#include "simulador_btc/carteira.hpp"

namespace qor::app {

struct EstadoDoSimuladorBtc {
    // Binance's list at start; a switch to the other crypto exchange saves this one and loads that one.
    simulador_btc::Carteira carteira;
    // The structures of the last finished Bitcoin analysis, as the options tab offers them.
    std::vector<data::EstruturaSugerida> sugeridas;
    // The crypto market the running or last Bitcoin analysis was asked on.
    std::optional<Mercado> mercado_da_analise;
    std::optional<std::chrono::steady_clock::time_point> ultima_liquidacao;
    // Expiries (with the list's exchange) for which the exchange has no settlement price, even asked
    // for that very day: no longer asked for in this run, so they never keep the request firing.
    std::set<std::pair<bool, simulador_btc::Data>> sem_preco;
};

// The UTC moment of a reading of the system clock, to the nanosecond.
simulador_btc::DataHora em_utc(std::chrono::system_clock::time_point t);

// The expiries the settlement request asks for: those awaiting settlement, less the ones the
// exchange has no price for.
std::vector<simulador_btc::Data> vencimentos_para_pedir(const EstadoDoSimuladorBtc& s, simulador_btc::DataHora agora);

}  // namespace qor::app
