// The numbers every structure screen puts on a structure: its value at expiry, its best and worst
// value with the test for an unlimited gain or loss, the net cash of an order run, and the prices of
// a suggestion's legs in the live chain. Pure functions: no state, no lock, no input or output.
#pragma once

#include <optional>
#include <vector>

#include "analise/carteira_ia.hpp"
#include "binance/registros.hpp"
#include "openai/analise_ia.hpp"
#include "openai/estruturas.hpp"
#include "simulador_btc/carteira.hpp"
#include "simulador_btc/execucao.hpp"

namespace qor::app::simulador_btc {

// The leg every payoff takes: of it the payoff reads the strike, `put`, `quantidade` and
// `vendida`; the pricing also the symbol, its own `bid` and `ask`, `iv` and `delta`.
using PernaPayoff = data::PernaSugerida;

struct ExtremosNoVencimento {
    std::optional<double> lucro_maximo;  // absent when the gain is unlimited
    std::optional<double> perda_maxima;  // the lowest value with its sign reversed; absent when unlimited

    bool operator==(const ExtremosNoVencimento&) const = default;
};

struct CotacaoDaPerna {
    double preco = 0.0;  // where the leg would trade now: the bid of a sold leg, the ask of a bought one
    double iv = 0.0;
    double delta = 0.0;

    bool operator==(const CotacaoDaPerna&) const = default;
};

// The value at expiry is the one payoff of the suggested legs (`data::valor_no_vencimento`).
using data::valor_no_vencimento;

// The value is piecewise linear with its bends at the strikes: it is evaluated at 0, at every
// strike and at a far point past the largest; the net quantity of the calls decides whether
// the gain (positive slope) or the loss (negative slope) has no bound.
ExtremosNoVencimento lucro_e_perda_maximos(const std::vector<PernaPayoff>& pernas, double caixa);

// The stored legs of a fired plan trigger paired, in order, with the prices recorded for them
// (over the shorter of the two lists); both own prices of each leg are its recorded price.
std::vector<PernaPayoff> pernas_para_payoff(const std::vector<ia::PernaGravada>& pernas,
                                            const std::vector<double>& precos);

// A suggestion's legs as stored legs, priced from the first chain row with the same symbol
// (its bid for a sold leg, its ask for a bought one), else from the leg's own bid or ask.
std::vector<PernaGravada> pernas_para_acompanhar(const std::vector<PernaPayoff>& pernas,
                                                 const std::vector<data::SerieCripto>& cadeia);

// Price, implied volatility and delta of each leg: the chain row's when the chain has the
// symbol (even when its side of the book is 0), else the leg's own.
std::vector<CotacaoDaPerna> precificar_pernas_sugeridas(const std::vector<PernaPayoff>& pernas,
                                                        const std::vector<data::SerieCripto>& cadeia);

// The cash a run brought in: over its forward and then its unwinding orders, executed fills
// only, (−quantity for a buy, +quantity for a sell) × price − fee.
double soma_preenchidas(const Envio& envio);

}  // namespace qor::app::simulador_btc
