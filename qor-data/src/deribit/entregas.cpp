/*
 * Reads Deribit's delivery prices page by page into one table keyed by day. The fetch asks for a
 * page, checks that its list is there, has the parser turn it into prices, then decides from both
 * the raw list and the parsed days whether to go on. A request that fails on any page returns the
 * error and drops the pages already gathered.
 */
#include "deribit/entregas.hpp"

#include <cmath>
#include <string>

#include "binance/cadeia.hpp"
#include "deribit/deribit.hpp"
#include "json/data_hora.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

constexpr std::size_t kPorPagina = 1000;
constexpr std::size_t kPaginas = 10;

}  // namespace

PrecosDeLiquidacao ler_precos_de_entrega(const json::Valor& resultado) {
    PrecosDeLiquidacao precos;
    const auto* dados = resultado.como_objeto() ? resultado.membro("data") : nullptr;
    const auto* lista = dados ? dados->como_lista() : nullptr;
    if (!lista) return precos;
    for (const auto& e : *lista) {
        if (!e.como_objeto()) continue;
        const auto* data = e.membro("date");
        const auto* preco = e.membro("delivery_price");
        if (!data || !data->como_texto() || !preco) continue;
        const auto dia = json::ler_texto_data(*data->como_texto());
        const auto valor = preco->como_numero();
        // Written as a negated comparison so that a NaN would fail it too.
        if (!dia || !valor || !std::isfinite(*valor) || !(*valor > 0.0)) continue;
        // If a date comes twice in one page, the later element wins.
        precos[*dia] = *valor;
    }
    return precos;
}

std::expected<EntregasDeribit, ErroDados> buscar_precos_de_entrega_deribit(const ServicosCripto& servicos,
                                                                           std::optional<year_month_day> desde) {
    const std::string base = base_deribit(servicos);
    auto cliente = http::Cliente::criar({kAgenteCripto, seconds{10}, seconds{30}, {}});
    if (!cliente) return std::unexpected(erro_de_busca(base, cliente.error()));
    EntregasDeribit r;
    for (std::size_t pagina = 0; pagina < kPaginas; ++pagina) {
        auto resposta = pedido_deribit(*cliente, base, "/public/get_delivery_prices",
                                       {{"index_name", "btc_usd"},
                                        {"offset", std::to_string(pagina * kPorPagina)},
                                        {"count", std::to_string(kPorPagina)}},
                                       servicos.pausas.get());
        if (!resposta) return std::unexpected(resposta.error());
        const auto* dados = resposta->como_objeto() ? resposta->membro("data") : nullptr;
        const auto* lista = dados ? dados->como_lista() : nullptr;
        // Without the list the reply tells nothing, least of all that the pages ended: taken as the
        // end, every awaited expiry would be given up as unpriced.
        if (!lista) return std::unexpected(ErroDados::formato("Deribit", "preços de entrega sem a lista data"));
        PrecosDeLiquidacao precos = ler_precos_de_entrega(*resposta);
        // Counts the raw elements, not the parsed prices: 1000 elements with 3 skipped give 997
        // prices but are still a full page, so reading goes on.
        const bool acabou = lista->size() < kPorPagina;
        // Has to be worked out before the merge, which moves entries out of `precos`. The first
        // key is the oldest day of the page.
        const bool alcancou = !desde || (!precos.empty() && precos.begin()->first <= *desde);
        // A day already held from an earlier page keeps its price.
        r.precos.merge(precos);
        if (acabou || alcancou) {
            r.completo = true;
            break;
        }
    }
    // After ten full pages that never reach `desde`, `completo` is still false, so a missing day
    // proves nothing.
    return r;
}

}  // namespace qor::data
