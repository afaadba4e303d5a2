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

// The fills of one of the setup's entry tips, as the account's trades show them.
struct EntradaNaConta {
    double quantidade = 0.0;
    std::uint64_t inicio_ms = 0;  // the first fill
    double taxas = 0.0;
    double preco = 0.0;  // quantity-weighted
};

// The setup's own entry fills on side `lado` (buys for `Comprado`, sells for `Vendido`) at or
// after `desde_ms`: the trades of orders the setup knows as its tips (`ids`, by exchange order
// id), and, for an order it never saw, the maker fills at the price of its tip resting at
// `ponta` (the exchange holds it to its tick). Whatever else the account holds: a position
// opened or grown by hand is never taken for the setup's, and the setup's fill on top of it is
// still its own. None without such a fill.
std::optional<EntradaNaConta> entrada_da_ponta(const std::vector<data::NegocioFuturos>& negocios, data::Lado lado,
                                               std::optional<double> ponta, const std::vector<std::int64_t>& ids,
                                               std::uint64_t desde_ms = 0);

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
// With `so_estas`, only the trades of those exchange order ids count (the setup's own orders):
// what the user trades by hand on the same account is neither the exit nor in the result.
SaidaNaConta apurar_saida(const std::vector<data::NegocioFuturos>& negocios, std::uint64_t inicio_ms, data::Lado lado,
                          double preco_entrada, double preco_marca, double ultimo_preco,
                          const std::vector<std::int64_t>* so_estas = nullptr);

// A naive time on the fixed UTC−3 clock as Unix milliseconds (0 before 1970).
std::uint64_t ms_unix_de_brasilia(std::chrono::local_time<std::chrono::nanoseconds> quando);

}  // namespace qor::app::pontas
