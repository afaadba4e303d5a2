#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "binance/registros.hpp"

namespace qor::data {

// What an option symbol says: "BTC-250627-100000-C" at Binance, "BTC-27JUN25-100000-C" at
// Deribit (underlying, expiry, strike, C or P). Pieces after the fourth are not looked at.
struct SimboloOpcao {
    std::string_view ativo;
    std::chrono::year_month_day vencimento{};
    std::string_view chave_vencimento;  // the expiry piece as written
    double strike = 0.0;
    bool put = false;
};

std::optional<SimboloOpcao> ler_simbolo_binance(std::string_view simbolo);
std::optional<SimboloOpcao> ler_simbolo_deribit(std::string_view simbolo);

// "%y%m%d" of a date, the key of an expiry in Binance's requests ("250627").
std::string chave_binance(std::chrono::year_month_day dia);

// The order rows are handed out in: expiry, then strike (total order of floats), calls
// before puts.
bool antes_na_cadeia(const SerieCripto& a, const SerieCripto& b);
void ordenar_linhas(std::vector<SerieCripto>& linhas);

}  // namespace qor::data
