#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qor::app {

// The lists of a plan follow-up request and its reply. They carry the keys that tie each
// entry to its stored analysis; the judged points and triggers join them with the plan
// follow-up itself.

struct PlanoParaConferir {
    std::string ticker;
    std::string chave;
    std::chrono::year_month_day data{};
};

struct DisparoParaConferir {
    std::string chave;
    std::chrono::year_month_day pregao{};
    std::vector<std::string> opcoes;  // option tickers
};

struct VencidaParaConferir {
    std::string ticker;
    std::string chave;
    std::chrono::year_month_day vencimento{};
};

struct PlanoConferido {
    std::string chave;
    std::chrono::year_month_day data{};  // the analysis' date when before the request's day, else empty
};

struct DisparoConferido {
    std::string chave;
    std::chrono::year_month_day pregao{};
    std::vector<double> fechamentos;
};

struct VencidaConferida {
    std::string chave;
    std::chrono::year_month_day pregao{};
    double fechamento = 0.0;
};

}  // namespace qor::app
