// What the real tips setup reads out of one futures-account reading: which of its orders
// rest, whether a position is one its own tip opened, and how a position that ended is booked.
// Plain functions of the reading, so the step that decides stays readable.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "binance_futuros/conta.hpp"
#include "binance_futuros/ordens.hpp"

namespace qor::app::pontas {

// The setup's highest leverage as the whole number the exchange takes: the nearest, halves
// away from zero, limited to 0 … 4294967295 (NaN gives 0). Callers that set it keep it ≥ 1.
std::uint32_t alavancagem_inteira(double alavancagem_maxima);

// Half the lot of 0.001 BTC: two quantities closer than this are the same.
inline constexpr double kMeioLote = 0.0005;

// Which of the system's orders the account lists, by role.
struct OrdensNossas {
    bool ponta_compra = false;
    bool ponta_venda = false;
    bool alvo = false;
    bool stop = false;

    bool alguma_ponta() const { return ponta_compra || ponta_venda; }
    bool protecao() const { return alvo || stop; }
};
OrdensNossas ordens_nossas(const std::vector<data::OrdemAberta>& ordens);

// The fill of one of the setup's entry tips, as the account's trades show it.
struct EntradaNaConta {
    double quantidade = 0.0;
    std::uint64_t inicio_ms = 0;  // the first fill
    double taxas = 0.0;
};

// The trades that filled the tip resting at `ponta` on side `lado`: the setup's tips rest on
// the book, so they fill as maker, buying for `Comprado` and selling for `Vendido`, at the
// tip's price (the exchange holds it to its tick). Present only when those fills add up to
// the whole position `posicao` (to within half a lot): a position opened or grown by hand is
// never taken for the setup's own.
std::optional<EntradaNaConta> entrada_da_ponta(const std::vector<data::NegocioFuturos>& negocios, data::Lado lado,
                                               double ponta, double posicao);

// How a position that is gone from the account is booked.
struct SaidaNaConta {
    double preco = 0.0;
    bool negocios_de_saida = false;  // the exit trades are in the reading
    bool todos_maker = false;        // every exit trade rested on the book (the target)
    double quantidade = 0.0;         // the exit trades' total quantity
    double taxas = 0.0;              // commissions of the trade's trades
    double pnl = 0.0;                // their realized result
    std::optional<std::uint64_t> ultimo_ms;  // the latest trade of the reading
};

// From the reading's trades at or after `inicio_ms`: the exit trades are the sells of a long
// and the buys of a short; the exit price is their quantity-weighted average (the entry price
// when they add up to nothing), or with none the larger of `preco_marca` and `ultimo_preco`
// (the other one when one of them is not a number).
SaidaNaConta apurar_saida(const std::vector<data::NegocioFuturos>& negocios, std::uint64_t inicio_ms, data::Lado lado,
                          double preco_entrada, double preco_marca, double ultimo_preco);

// A naive time on the fixed UTC−3 clock as Unix milliseconds (0 before 1970).
std::uint64_t ms_unix_de_brasilia(std::chrono::local_time<std::chrono::nanoseconds> quando);

}  // namespace qor::app::pontas
