/*
 * Gives requests and replies their fixed numbers and works out which request each reply belongs
 * to. A request's origin is computed from its contents, and a reply's is rebuilt from its type and
 * fields or read from the stamp it carries. The two sides have to produce equal values for the
 * same request, because origins are compared field by field. A change to the rules for one
 * therefore has to be made in the other.
 */
#include "worker/mensagens.hpp"


namespace qor::app {

// A reply's number is its position in the variant, so a new kind put anywhere but at the end would
// renumber those after it. Adding one stops the build here first.
static_assert(std::variant_size_v<Retorno> == 20);

// The position in the variant picks the number from the table: `CalcularAtivo` is at index 6 and
// gives 8. Reordering the variant means reordering the table too.
std::uint32_t tipo_do_pedido(const Pedido& pedido) { return kNumerosDosPedidos[pedido.index()]; }

bool pedido_leve(const Pedido& pedido) {
    const auto tipo = tipo_do_pedido(pedido);
    return tipo == 9 || tipo == 10 || tipo == 11;
}

DeFundo fundo_do_pedido(const Pedido& pedido) {
    // The chart's bars, asked by the tab or by the pulse: their failure is the chart's own line, never a
    // notice that would follow the user to the other tabs.
    if (std::holds_alternative<BuscarCandles>(pedido)) return DeFundo::Grafico;
    // The same kind serves the user's own reading and the timed one; only the flag separates them.
    if (const auto* o = std::get_if<LerContaDeOpcoes>(&pedido)) return o->de_fundo ? DeFundo::Conta : DeFundo::Nao;
    // The snapshot and the settlement prices are asked only by the window's timers.
    if (std::holds_alternative<LerRetratoDeOpcoes>(pedido)) return DeFundo::Retrato;
    if (std::holds_alternative<BuscarLiquidacoes>(pedido)) return DeFundo::Liquidacoes;
    return DeFundo::Nao;
}

// The ticker is filled in first because the exchange test reads it. A BTC chart is marked as the
// exchange's by its ticker, while a B3 chart is not, although both are background readings of the
// chart. `BuscarCandlesDoAtivo` is left out of the ticker test, so it stays unmarked even for
// "BTC".
OrigemDoPedido origem_do_pedido(const Pedido& pedido) {
    OrigemDoPedido o{tipo_do_pedido(pedido), fundo_do_pedido(pedido)};
    if (const auto* c = std::get_if<CalcularAtivo>(&pedido)) {
        o.ativo = c->ativo;
    } else if (const auto* b = std::get_if<BuscarCandles>(&pedido)) {
        o.ativo = b->ativo;
    } else if (const auto* a = std::get_if<BuscarCandlesDoAtivo>(&pedido)) {
        o.ativo = a->ativo;
    }
    // Bitcoin is the crypto markets' only asset; the timed readings run only where an exchange is shown.
    o.da_corretora = std::holds_alternative<CarregarCripto>(pedido) ||
                     (o.ativo == "BTC" && !std::holds_alternative<BuscarCandlesDoAtivo>(pedido)) ||
                     (o.de_fundo != DeFundo::Nao && o.de_fundo != DeFundo::Grafico);
    return o;
}

std::uint32_t tipo_do_retorno(const Retorno& retorno) { return static_cast<std::uint32_t>(retorno.index()); }

std::optional<OrigemDoPedido> origem_do_retorno(const Retorno& retorno) {
    return std::visit(
        [](const auto& r) -> std::optional<OrigemDoPedido> {
            using T = std::decay_t<decltype(r)>;
            // These two can come from any request, so their type says nothing about the origin and
            // only the stamp does.
            if constexpr (std::is_same_v<T, Progresso> || std::is_same_v<T, Erro>) {
                return r.de;
            } else if constexpr (std::is_same_v<T, CriptoCarregada>) {
                return OrigemDoPedido{tipo_de<CarregarCripto>(), DeFundo::Nao, true};
            } else if constexpr (std::is_same_v<T, PregaoCarregado>) {
                return OrigemDoPedido{tipo_de<CarregarPregao>()};
            } else if constexpr (std::is_same_v<T, AtivoCalculado>) {
                return OrigemDoPedido{tipo_de<CalcularAtivo>(), DeFundo::Nao, r.calculo.ativo == "BTC", r.calculo.ativo};
            } else if constexpr (std::is_same_v<T, RankingPronto>) {
                return OrigemDoPedido{tipo_de<CalcularRanking>()};
            } else if constexpr (std::is_same_v<T, AtivosListados>) {
                return OrigemDoPedido{tipo_de<ListarAtivos>()};
            } else if constexpr (std::is_same_v<T, DadosDoAtivo>) {
                return OrigemDoPedido{tipo_de<DadosParaIa>()};
            } else if constexpr (std::is_same_v<T, Candles>) {
                // Marked as the chart's background reading even when the user's tab asked, as
                // `fundo_do_pedido` does for the request.
                return OrigemDoPedido{tipo_de<BuscarCandles>(), DeFundo::Grafico, r.ativo == "BTC", r.ativo};
            } else if constexpr (std::is_same_v<T, UltimosCandles>) {
                return OrigemDoPedido{tipo_de<LerFluxoDeCandles>()};
            } else if constexpr (std::is_same_v<T, RetratoDeOpcoes>) {
                return OrigemDoPedido{tipo_de<LerRetratoDeOpcoes>(), DeFundo::Retrato, true};
            } else if constexpr (std::is_same_v<T, ListaDoDia>) {
                return OrigemDoPedido{tipo_de<MontarListaDoDia>()};
            } else if constexpr (std::is_same_v<T, Liquidacoes>) {
                return OrigemDoPedido{tipo_de<BuscarLiquidacoes>(), DeFundo::Liquidacoes, true};
            } else if constexpr (std::is_same_v<T, PosicoesDeOpcoes>) {
                // The flag is used twice: only the timed reading counts as the exchange's, which
                // matches the request side, where this kind has no ticker.
                return OrigemDoPedido{tipo_de<LerContaDeOpcoes>(), r.de_fundo ? DeFundo::Conta : DeFundo::Nao, r.de_fundo};
            } else if constexpr (std::is_same_v<T, SituacaoDeFuturos> || std::is_same_v<T, RecadoDeFuturos>) {
                // Two reply kinds answer the one futures request, so both lead to the same origin.
                return OrigemDoPedido{tipo_de<LerContaDeFuturos>()};
            } else if constexpr (std::is_same_v<T, PlanosAcompanhados>) {
                return OrigemDoPedido{tipo_de<AcompanharPlanos>()};
            } else if constexpr (std::is_same_v<T, CandlesDoAtivo>) {
                // False even for "BTC", to equal the exception made in `origem_do_pedido`.
                return OrigemDoPedido{tipo_de<BuscarCandlesDoAtivo>(), DeFundo::Nao, false, r.ativo};
            } else if constexpr (std::is_same_v<T, FechamentosConferidos>) {
                return OrigemDoPedido{tipo_de<ConferirFechamentos>()};
            } else {
                // The last branch takes whatever is left, so without this check a new reply kind
                // would silently be credited to the order look-up. With it, the build fails until
                // the kind gets its own branch.
                static_assert(std::is_same_v<T, OrdemDeOpcaoConferida>, "a reply kind without its request");
                return OrigemDoPedido{tipo_de<ConferirOrdemDeOpcao>()};
            }
        },
        retorno);
}

}  // namespace qor::app
