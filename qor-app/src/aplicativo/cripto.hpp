// The crypto markets' part of the application state: the live option snapshot, the expiry chosen on the
// options tab, the settlement prices last read and the timers of their requests.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "aplicativo/mercado.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

struct EstadoCripto {
    std::optional<RetratoDeOpcoes> retrato;                        // the last live snapshot of the market shown
    std::optional<RetratoDeOpcoes> cadeia;  // the chain last read over REST, as a snapshot that is not live
    std::optional<std::chrono::year_month_day> vencimento_das_opcoes;  // chosen on the options tab
    std::optional<std::map<std::chrono::year_month_day, double>> liquidacoes;  // last settlement prices read
    std::optional<std::chrono::steady_clock::time_point> ultimo_retrato;
};

// The chain is due with no earlier request, or 60 whole seconds after it (a clock that went back is not).
bool cadeia_vencida(std::optional<std::chrono::steady_clock::time_point> ultima, std::chrono::steady_clock::time_point agora);
// The snapshot is due with no earlier request, or 0.9 s after it (a clock that went back is not).
bool retrato_vencido(std::optional<std::chrono::steady_clock::time_point> ultimo,
                     std::chrono::steady_clock::time_point agora);
// What the live snapshot says, in one line, for the tabs that price from it.
std::vector<std::string> linhas_do_retrato(const std::optional<RetratoDeOpcoes>& retrato, Mercado mercado);

// What the "Opções" tab draws: the live snapshot when it has rows; otherwise the chain last read over REST
// (with the live index price when one came), carrying the live feed's state, so that a feed that is down
// never leaves the tab on an empty chain at US$ 0,00. Nothing when neither has come.
std::optional<RetratoDeOpcoes> retrato_da_aba(const std::optional<RetratoDeOpcoes>& vivo,
                                              const std::optional<RetratoDeOpcoes>& cadeia);

// The tabs that show the live rows: Opções, Simulador and Posições.
bool aba_com_retrato(Aba aba);

}  // namespace qor::app
