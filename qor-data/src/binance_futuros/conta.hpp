#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_futuros/ordens.hpp"
#include "erro_dados.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The position on one symbol ("/v2/positionRisk").
struct PosicaoFuturos {
    std::string simbolo;
    double quantidade = 0.0;  // positive long, negative short, 0 flat
    double preco_entrada = 0.0;
    double preco_marca = 0.0;
    double pnl_aberto = 0.0;
    double alavancagem = 0.0;

    bool operator==(const PosicaoFuturos&) const = default;
};

// The USDT row of "/v2/balance".
struct SaldoFuturos {
    std::string moeda;
    double saldo = 0.0;
    double disponivel = 0.0;
    double pnl_aberto = 0.0;

    bool operator==(const SaldoFuturos&) const = default;
};

// One of the system's open orders or algo orders.
struct OrdemAberta {
    std::string id_cliente;
    std::string tipo;
    std::int64_t id = 0;
    double preco = 0.0;
    double preco_gatilho = 0.0;
    double quantidade = 0.0;
    // true for "SELL", false for "BUY"; absent when the exchange's side is neither: an
    // unreadable side is never taken for a sell.
    std::optional<bool> vende;
    bool algo = false;
    std::optional<PapelOrdem> papel;  // absent when the id is not the system's

    bool operator==(const OrdemAberta&) const = default;
};

// One of the user's trades ("/v1/userTrades").
struct NegocioFuturos {
    std::int64_t id = 0;
    std::int64_t id_ordem = 0;
    std::uint64_t hora_ms = 0;
    double preco = 0.0;
    double quantidade = 0.0;
    double comissao = 0.0;
    double pnl_realizado = 0.0;
    bool comprador = false;
    bool maker = false;

    bool operator==(const NegocioFuturos&) const = default;
};

// A snapshot of the futures account on one symbol.
struct ContaFuturos {
    PosicaoFuturos posicao;
    std::vector<OrdemAberta> ordens;      // the system's own: open orders, then algo orders
    std::vector<NegocioFuturos> negocios;  // empty when not asked for
    std::optional<SaldoFuturos> saldo_usdt;

    bool operator==(const ContaFuturos&) const = default;
};

// Position, the system's open orders, then (when asked) the trades since `desde_ms`, the position
// again, and the USDT balance, in that order; the first failure fails the whole snapshot. A
// position that moved while the trades were read is read whole again, up to `kLeiturasDaConta`
// times.
inline constexpr std::size_t kLeiturasDaConta = 3;
std::expected<ContaFuturos, ErroDados> consultar_conta_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                               std::uint64_t desde_ms, bool ler_negocios,
                                                               bool ler_saldo);

std::expected<PosicaoFuturos, ErroDados> consultar_posicao_futuros(const ClienteFuturos& cliente,
                                                                   std::string_view simbolo);
// Open orders and open algo orders whose client id is the system's; a reply that is not a
// list (an HTML page or an empty body with status 200) fails the listing.
std::expected<std::vector<OrdemAberta>, ErroDados> listar_ordens_abertas(const ClienteFuturos& cliente,
                                                                         std::string_view simbolo);

// The most pages of 200 trades one snapshot reads (100 000 trades); a longer list fails the
// reading rather than being cut.
inline constexpr std::size_t kPaginasDeNegocios = 500;

// The longest span the exchange answers trades for in one request (7 days), and how far back it
// keeps them (6 months), in milliseconds.
inline constexpr std::uint64_t kJanelaDeNegociosMs = 7ull * 24 * 3600 * 1000;
inline constexpr std::uint64_t kGuardaDeNegociosMs = 180ull * 24 * 3600 * 1000;

// The trades since `desde_ms`, read in windows of at most 7 days, the newest without an end (the
// exchange's clock, not the computer's, says up to when), every page of them, until a page comes
// short: a busy day never loses its newest trades to the exchange's 200-trade page. A reply that
// is not a list fails.
std::expected<std::vector<NegocioFuturos>, ErroDados> consultar_negocios_futuros(const ClienteFuturos& cliente,
                                                                                 std::string_view simbolo,
                                                                                 std::uint64_t desde_ms);
// The trades of one order (by the exchange's order id) on `simbolo`, as one page.
std::expected<std::vector<NegocioFuturos>, ErroDados> consultar_negocios_da_ordem(const ClienteFuturos& cliente,
                                                                                  std::string_view simbolo,
                                                                                  std::int64_t id_ordem);
std::expected<SaldoFuturos, ErroDados> consultar_saldo_futuros(const ClienteFuturos& cliente);

// Row readers; a reader that gives no row makes the caller skip that element.
std::optional<OrdemAberta> ler_ordem_aberta(const json::Valor& linha);
std::optional<OrdemAberta> ler_ordem_algo(const json::Valor& linha);
std::optional<NegocioFuturos> ler_negocio_futuros(const json::Valor& linha);

}  // namespace qor::data
