// Whose part of the account's one net BTCUSDT position is whose. The account nets every fill
// into one position P, whoever sent the order; the real tips setup must still know which part S
// of it is its own (what its stop and target protect, what its closes take, what its scoreboard
// books) and which part U is the user's (what it never touches), with S + U = P and S, U never of
// opposite signs. The split is one fold over the account's fills in the exchange's own order, and
// every decision of the real instance reads S and U from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "binance_futuros/conta.hpp"
#include "pontas/motivo.hpp"

namespace qor::app::pontas {

// How far the exchange may put a fill from a tip's own price: the tip was sent rounded to the
// symbol's tick (0.10 on BTCUSDT), well inside this.
double folga_de_preco(double ponta);

// How much of a part `antes` is gone in `depois` (all of it when the part changed sides).
double encolheu(double antes, double depois);

// Signed quantities in BTC: above 0 long, below 0 short.
struct Partes {
    double setup = 0.0;
    double usuario = 0.0;

    double posicao() const { return setup + usuario; }
    bool operator==(const Partes&) const = default;
};

// One fill of signed size `quantidade` (a purchase above 0) booked on the parts as the fold books
// it: on the side of P, or with P = 0, it adds to its owner's part; against P it takes first from
// its owner's part, then from the other, and its rest opens its owner's part on the other side.
Partes lancar(Partes antes, bool do_setup, double quantidade);

// One of the setup's orders, by the exchange's order id: an entry tip (no `saida`), or an exit of
// its trade with the reason its fills leave by ("alvo", "stop", "tempo", "à mão"). A stop is known
// here by the id of the regular order it became when it triggered.
struct OrdemDoSetup {
    std::int64_t id = 0;
    std::optional<Motivo> saida;

    bool operator==(const OrdemDoSetup&) const = default;
};

// An entry tip whose send had no known outcome: the exchange may have put it on the book without
// the app ever learning its id. While it can still fill, the first order at its side and price
// from `desde_ms` on that traded resting on the book (a tip is post-only) is taken for it, with all
// of that order's fills.
struct PontaSemResposta {
    bool compra = true;
    double preco = 0.0;
    std::uint64_t desde_ms = 0;
    std::string id_cliente{};  // looked up by it; empty in a file written before it was kept

    bool operator==(const PontaSemResposta&) const = default;
};

struct OrdensDoSetup {
    std::vector<OrdemDoSetup> ordens;
    std::vector<PontaSemResposta> sem_resposta;
    // The pair resting now, by side and price from the moment its fills are read. A side stands
    // for one order: the tip of ours (in `ordens`) that fills at its side and price, or, when no
    // such fill is listed, the first order there, as for a tip without an answer. A trade of the
    // user's at the price of a tip whose own fill is known is the user's.
    std::vector<PontaSemResposta> par_no_livro;
};

// One fill as the ledger booked it.
struct Lancamento {
    data::NegocioFuturos negocio;
    bool do_setup = false;
    bool pelo_preco = false;  // the setup's as a tip without an answer, by its side and price
    Partes antes;
    Partes depois;
    // How much of the setup's part this fill took away, and why (the filling order's reason; a
    // fill of the user's, or of a tip of the other side, that takes the setup's part: "à mão" for
    // the user's, "alvo" for the tip, which rests on the book as a target does).
    double tirou_do_setup = 0.0;
    std::optional<Motivo> motivo;
    // A fill of the setup's that closed part of the user's (a tip filling against U in the race
    // before its cancel landed): how much.
    double tirou_do_usuario = 0.0;
};

// One trade of the setup's: from S leaving 0 to S back at 0 (a fill that flips S ends one and
// opens the next). Figures from the fills that moved S only.
struct TrechoDoSetup {
    data::Lado lado = data::Lado::Comprado;
    double entrou = 0.0;          // BTC that entered (the trade's quantity)
    double preco_entrada = 0.0;   // weighted by what entered
    std::uint64_t inicio_ms = 0;  // its first fill
    std::int64_t inicio_id = 0;   // and that fill's id
    double saiu = 0.0;            // BTC that left so far
    double preco_saida = 0.0;     // weighted by what left (0 while nothing left)
    std::optional<std::uint64_t> fim_ms;  // the fill that brought S back to 0
    // The reason of the fill that closed it (while open, of the latest that took from it); none
    // while nothing left.
    std::optional<Motivo> motivo;
    std::int64_t ordem_da_saida = 0;  // the order of that fill
    double taxas = 0.0;      // commissions, shared by quantity when a fill moved U as well
    double resultado = 0.0;  // on what left: (exit − entry) × quantity × side, less every fee

    bool aberto() const { return !fim_ms.has_value(); }
};

struct Razao {
    Partes partes;
    std::vector<Lancamento> lancamentos;  // the fills in the exchange's order
    std::vector<TrechoDoSetup> trechos;   // oldest first; only the last one can be open
};

// The fold: from `inicio` (a moment both parts were known, usually the setup flat and U = P),
// every fill in the exchange's order (trade time, then trade id), each the setup's when its order
// is one of `do_setup`'s, else the user's. A fill on the side of P, or with P = 0, adds to its
// owner's part; one against P takes first from its owner's part, then from the other, and its
// rest opens its owner's part on the other side. So an exit of the setup's sized to S never
// touches U, and a sale by hand takes U first, then S.
Razao repartir_posicao(Partes inicio, std::span<const data::NegocioFuturos> negocios, const OrdensDoSetup& do_setup);

}  // namespace qor::app::pontas
