#include "worker/mensagens.hpp"

#include <array>

namespace qor::app {

namespace {
// Request numbers in the order of the variant's alternatives.
constexpr std::array<std::uint32_t, std::variant_size_v<Pedido>> kNumerosPedido{0,  2,  3,  4,  5,  7,  8,  9,
                                                                                 10, 11, 12, 13, 14, 15, 16, 17, 18};
static_assert(std::variant_size_v<Retorno> == 20);
}  // namespace

std::uint32_t tipo_do_pedido(const Pedido& pedido) { return kNumerosPedido[pedido.index()]; }

bool pedido_leve(const Pedido& pedido) {
    const auto tipo = tipo_do_pedido(pedido);
    return tipo == 9 || tipo == 10 || tipo == 11;
}

DeFundo fundo_do_pedido(const Pedido& pedido) {
    // The chart's bars, asked by the tab or by the pulse: their failure is the chart's own line, never a
    // notice that would follow the user to the other tabs.
    if (std::holds_alternative<BuscarCandles>(pedido)) return DeFundo::Grafico;
    if (const auto* o = std::get_if<LerContaDeOpcoes>(&pedido)) return o->de_fundo ? DeFundo::Conta : DeFundo::Nao;
    // The snapshot and the settlement prices are asked only by the window's timers.
    if (std::holds_alternative<LerRetratoDeOpcoes>(pedido)) return DeFundo::Retrato;
    if (std::holds_alternative<BuscarLiquidacoes>(pedido)) return DeFundo::Liquidacoes;
    return DeFundo::Nao;
}

std::uint32_t tipo_do_retorno(const Retorno& retorno) { return static_cast<std::uint32_t>(retorno.index()); }

}  // namespace qor::app
