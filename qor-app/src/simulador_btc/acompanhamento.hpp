// The paper simulator of Bitcoin structures: suggestions of an analysis taken in at the live
// prices, structures settled at expiry with the exchange's settlement prices, and the figures that
// set a structure sent to Binance against its paper twin. UI thread; pure functions of their
// arguments (the clock is always passed in).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binance/registros.hpp"
#include "openai/analise_ia.hpp"
#include "simulador_btc/carteira.hpp"
#include "simulador_btc/payoff.hpp"

namespace qor::app::simulador_btc {

using PrecosDeLiquidacao = std::map<Data, double>;

// What happened to one suggestion.
struct Acompanhamento {
    enum class Tipo { Adicionada, JaAcompanhada, Recusada };
    Tipo tipo = Tipo::Adicionada;
    std::string simbolo;  // a refusal's leg without both sides of the book

    bool operator==(const Acompanhamento&) const = default;
};

// Takes one suggestion in: refused when a leg lacks a positive bid or ask (the chain row's
// when the chain has the symbol, else the leg's own); already followed when an unsettled
// structure has the same expiry and, in order, the same symbols and sides; otherwise appended
// with `registrada` = `agora`.
Acompanhamento acompanhar_sugerida(Carteira& carteira, const data::EstruturaSugerida& sugerida, double spot,
                                   DataHora agora, const std::vector<data::SerieCripto>& cadeia);

// The result of following one analysis' suggestions.
struct SugestoesSeguidas {
    std::size_t adicionadas = 0;
    std::optional<std::string> aviso;  // "Fora do simulador, por falta dos dois lados do livro: …."
};

// Follows the suggestions in order, all with the same reading of the clock. Each structure
// added gets a `registrada` no other structure of the list has (`agora`, else 100 ns later, and
// so on), since sending, zeroing and deleting find a structure by that moment alone.
SugestoesSeguidas seguir_sugestoes(Carteira& carteira, const std::vector<data::EstruturaSugerida>& sugeridas,
                                   double spot, DataHora agora, const std::vector<data::SerieCripto>& cadeia);

// Unsettled, and its expiry before today, or today from 08:00:00 UTC on (`agora` is UTC).
bool aguarda_liquidacao(const Acompanhada& a, DataHora agora);

// The expiries of the structures awaiting settlement, ascending, each once.
std::vector<Data> vencimentos_a_liquidar(const Carteira& carteira, DataHora agora);

// Settles every structure awaiting settlement whose expiry has a price: `resultado` is the
// paper legs' value at that price with the structure's cash. How many were settled.
std::size_t liquidar_vencidas(Carteira& carteira, const PrecosDeLiquidacao& precos, DataHora agora);

// The settlement request is due: never asked, or 300 whole seconds since the last one.
bool liquidacao_vencida(std::optional<std::chrono::steady_clock::time_point> ultima,
                        std::chrono::steady_clock::time_point agora);

// Net quantity per symbol over the executed fills of the opening and then the closing run, in
// the order the symbols were first met; flat symbols (|q| ≤ 1e-9) left out.
using PosicaoAberta = std::vector<std::pair<std::string, double>>;
PosicaoAberta posicao_aberta(const Acompanhada& a);

// The symbols of the orders of both runs whose outcome the exchange never told, in the order
// met, each once: what may be at the account beyond `posicao_aberta`.
std::vector<std::string> ordens_de_estado_desconhecido(const Acompanhada& a);

// The cash of both runs plus the open position valued at the live book (a long at its bid, a
// short at its ask); absent when never sent, flat, or a symbol is not in the chain.
std::optional<double> resultado_se_zerar_agora(const Acompanhada& a, const std::vector<data::SerieCripto>& cadeia);

// The closed result: the cash of both runs when flat; with legs open, their intrinsic value at
// the settlement price once settled; absent when never sent, or open and not yet settled.
std::optional<double> resultado_real(const Acompanhada& a);

// The stored legs in payoff form: both own prices are the stored price, the expiry the structure's.
std::vector<PernaPayoff> pernas_em_payoff(const Acompanhada& a);

// Best value and worst loss at expiry of the paper legs with the structure's cash.
ExtremosNoVencimento lucro_e_perda_da_estrutura(const Acompanhada& a);

}  // namespace qor::app::simulador_btc
