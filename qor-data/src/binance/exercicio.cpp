#include "binance/exercicio.hpp"

#include "binance/cadeia.hpp"
#include "binance/tempo.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

std::optional<std::int64_t> inteiro(const json::Valor* v) {
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&v->dado())) return *i;
    if (const auto* u = std::get_if<std::uint64_t>(&v->dado())) {
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

// A reply that is not the list (a proxy's "{}", an error object served with 200) says nothing of
// which expiries have a price: read as empty, it would give those expiries up as unpriced.
ErroDados historico_fora_de_lista() { return ErroDados::formato("Binance", "/exerciseHistory não devolveu uma lista"); }

}  // namespace

PrecosDeLiquidacao ler_historico_exercicio(const json::Valor& resposta) {
    PrecosDeLiquidacao precos;
    const auto* lista = resposta.como_lista();
    if (!lista) return precos;
    for (const auto& e : *lista) {
        if (!e.como_objeto()) continue;
        const auto ms = inteiro(e.membro("expiryDate"));
        const auto preco = numero_em_texto(e.membro("realStrikePrice"));
        if (!ms || !preco || !(*preco > 0.0)) continue;
        // floor division, so a moment before 1970 still lands on its own date
        const auto dia = floor<days>(sys_time<milliseconds>{milliseconds{*ms}});
        const year_month_day data{dia};
        if (!data.ok()) continue;
        precos[data] = *preco;
    }
    return precos;
}

std::expected<PrecosDeLiquidacao, ErroDados> buscar_historico_exercicio(const ServicosCripto& servicos) {
    const std::string base = base_opcoes_binance(servicos);
    auto cliente = cliente_publico_binance();
    if (!cliente) return std::unexpected(erro_de_busca(base, cliente.error()));
    auto resposta = obter_json_binance(*cliente, base, "/exerciseHistory", {{"underlying", "BTCUSDT"}, {"limit", "1000"}},
                                       servicos.pausas.get());
    if (!resposta) return std::unexpected(resposta.error());
    if (!resposta->como_lista()) return std::unexpected(historico_fora_de_lista());
    return ler_historico_exercicio(*resposta);
}

std::expected<PrecosDeLiquidacao, ErroDados> buscar_exercicio_do_dia(const ServicosCripto& servicos, year_month_day dia) {
    const std::string base = base_opcoes_binance(servicos);
    auto cliente = cliente_publico_binance();
    if (!cliente) return std::unexpected(erro_de_busca(base, cliente.error()));
    const auto inicio = duration_cast<milliseconds>(sys_days{dia}.time_since_epoch()).count();
    const auto fim = inicio + duration_cast<milliseconds>(days{1}).count() - 1;
    auto resposta = obter_json_binance(*cliente, base, "/exerciseHistory",
                                       {{"underlying", "BTCUSDT"},
                                        {"startTime", std::to_string(inicio)},
                                        {"endTime", std::to_string(fim)},
                                        {"limit", "1000"}},
                                       servicos.pausas.get());
    if (!resposta) return std::unexpected(resposta.error());
    if (!resposta->como_lista()) return std::unexpected(historico_fora_de_lista());
    PrecosDeLiquidacao precos = ler_historico_exercicio(*resposta);
    // Only the day asked for: a server that ignores the bounds must not settle other days here.
    std::erase_if(precos, [&](const auto& par) { return par.first != dia; });
    return precos;
}

}  // namespace qor::data
