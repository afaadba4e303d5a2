#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plano/acompanhamento.hpp"

namespace qor::app {

// The lists of a plan follow-up request and its reply. Every entry names its analysis by
// identity (ticker and the instant it was made, unique in the list), never by position,
// so a reply that arrives after a reload or an import cannot land on another analysis.

struct ChaveAnalise {
    std::string ticker;
    std::chrono::local_time<std::chrono::nanoseconds> registrada{};
    bool operator==(const ChaveAnalise&) const = default;
};

struct ChaveGatilho {
    ChaveAnalise analise;
    std::size_t gatilho = 0;  // position of the trigger inside its analysis, which never changes
    bool operator==(const ChaveGatilho&) const = default;
};

struct PlanoParaConferir {
    ChaveAnalise chave;
    double spot = 0.0;
    std::vector<data::ItemPonto> pontos;
    std::vector<data::ItemGatilho> gatilhos;
    std::chrono::year_month_day sessao{};  // the session that judges the plan
};

struct DisparoParaConferir {
    ChaveGatilho chave;
    std::chrono::year_month_day pregao{};  // the day the trigger fired
    std::vector<std::string> opcoes;       // option tickers of its legs, in order
};

struct VencidaParaConferir {
    std::string ticker;
    ChaveGatilho chave;
    std::chrono::year_month_day vencimento{};
};

struct PlanoConferido {
    ChaveAnalise chave;
    std::vector<data::Tocado> pontos;
    std::vector<data::Disparado> gatilhos;
    // The session, once it is before the request's day and its bars were there; a day
    // without bars is judged again later instead of being closed as "not touched".
    std::optional<std::chrono::year_month_day> conferido_ate;
};

struct DisparoConferido {
    ChaveGatilho chave;
    std::chrono::year_month_day pregao{};
    std::vector<double> fechamentos;
};

struct VencidaConferida {
    ChaveGatilho chave;
    std::chrono::year_month_day pregao{};
    double fechamento = 0.0;  // the asset's close that day
};

}  // namespace qor::app
