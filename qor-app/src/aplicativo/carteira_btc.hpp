// The followed Bitcoin structures in the application state: the list of the crypto exchange loaded last,
// the suggestions of the last Bitcoin analysis, and the settlement requests.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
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
    // The last save tried on a switch of exchange. A list that could not be saved stays in memory
    // (the other exchange's file is not loaded over it) and its save is tried again from then on.
    std::optional<std::chrono::system_clock::time_point> gravacao_tentada;
    std::optional<std::string> falha_da_troca;  // the notice of the last failed try, until a frame shows it
    // Binance's list changed while the Deribit one is shown (a run of orders attached) whose save
    // failed: newer than its file and the only record of those orders, so it is what the next change
    // and the switch back start from, and its save is tried again.
    std::optional<simulador_btc::Carteira> binance_por_gravar;
};

// The expiries the settlement request asks for: those awaiting settlement, less the ones the
// exchange has no price for.
std::vector<simulador_btc::Data> vencimentos_para_pedir(const EstadoDoSimuladorBtc& s, simulador_btc::DataHora agora);

}  // namespace qor::app
