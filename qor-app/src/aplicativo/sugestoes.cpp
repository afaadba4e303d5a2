// The Bitcoin analysis on the options tab: its market input from the live chain, and its outcome kept for the
// suggestion cards.
#include "aplicativo/sugestoes.hpp"

#include <cmath>

#include "analise/contexto_btc.hpp"
#include "aplicativo/aplicativo.hpp"
#include "binance/fluxo_candles.hpp"
#include "binance/tempo.hpp"
#include "estatisticas_candles.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app {

using namespace std::chrono;

// A request turns the live chain, the rate and the BTC candles into the analysis input and starts
// a job, whose state sits in a slot shared with this object. The finished outcome is later taken
// into `sugestoes`, from which the cards and the sending dialog are fed. Sending needs a second
// step: the structure asked for is kept with its index, and the dialog opens only while the list
// still holds that same structure there.
std::vector<data::LinhaCadeiaIa> linhas_para_a_ia(const std::vector<data::SerieCripto>& series) {
    std::vector<data::LinhaCadeiaIa> linhas;
    linhas.reserve(series.size());
    for (const auto& s : series) {
        // The fields are filled by position, so their order must follow the one in
        // `LinhaCadeiaIa`.
        linhas.push_back({s.simbolo, s.strike, s.open_interest, s.iv_marca, s.delta, s.bid, s.ask, s.vencimento, s.put});
    }
    return linhas;
}

data::DadosAnaliseBtc dados_da_analise_btc(const RetratoDeOpcoes& retrato, double taxa, bool convencao_invertida,
                                           system_clock::time_point agora,
                                           const std::vector<std::pair<std::uint32_t, std::vector<data::Candle>>>& candidatos) {
    // Taken once, so the maps of all expiries are computed for the same instant.
    const core::DataHora agora_utc = data::em_utc(agora);
    const ia::MapaDoVencimento mapa = [&](year_month_day vencimento) {
        return mapa_cripto(retrato.series, retrato.indice, taxa, vencimento, convencao_invertida, agora_utc);
    };
    std::vector<std::pair<std::uint32_t, const std::vector<data::Candle>*>> listas;
    listas.reserve(candidatos.size());
    // Only addresses are gathered: the candles stay in `candidatos`, which outlives `listas`.
    for (const auto& [minutos, candles] : candidatos) listas.emplace_back(minutos, &candles);
    std::optional<data::EstatisticasCandles> estatisticas;
    // With no list to choose, `candles` is null and the statistics stay empty.
    if (const auto [minutos, candles] = ia::candles_mais_longos(listas); candles) {
        estatisticas = data::estatisticas_candles(*candles, minutos);
    }
    return ia::montar_dados_analise_btc(linhas_para_a_ia(retrato.series), retrato.indice, taxa, agora, mapa,
                                        std::move(estatisticas));
}

// The index alone is not enough, since a new analysis may have put another structure in that
// place. The pointer returned points into `estado` and is valid only while its list stays
// unchanged.
const data::EstruturaSugerida* sugerida_confirmada(const EstadoAnaliseCripto& estado, std::size_t indice,
                                                   const data::EstruturaSugerida& confirmada) {
    const auto* pronta = std::get_if<ia::Pronta>(&estado);
    if (!pronta || indice >= pronta->estruturas.size()) return nullptr;
    const auto& e = pronta->estruturas[indice];
    return e == confirmada ? &e : nullptr;
}

void Aplicativo::pedir_sugestao_de_estrutura() {
    // Without a live snapshot there is no market to describe: the button does nothing.
    if (!cripto.retrato) return;
    auto candidatos = data::ler_caches_btc(ajustes.cache);
    // Candles of another asset on the chart would give statistics that don't describe Bitcoin.
    if (candles_do_grafico && candles_do_grafico->ativo == "BTC") {
        candidatos.emplace_back(candles_do_grafico->minutos, candles_do_grafico->candles);
    }
    pedir_analise_cripto(dados_da_analise_btc(*cripto.retrato, resumo_fonte.taxa,
                                              ajustes.convencao == Convencao::Invertida, ambiente_.relogio(),
                                              candidatos));
    // The job marks the slot as running, or as failed when its thread could not start.
    sugestoes.estado = ler_estado_analise_cripto(*ia.analise_cripto);
}

void Aplicativo::tomar_sugestoes() {
    auto novo = tomar_analise_cripto();
    if (!novo) return;
    // Copied before the move below, because `pronta` points into `novo`. An outcome other than
    // `Pronta` leaves `a_acompanhar` as it was.
    if (const auto* pronta = std::get_if<ia::Pronta>(&*novo)) sugestoes.a_acompanhar = pronta->estruturas;
    sugestoes.estado = std::move(*novo);
}

// The shared slot is reset along with the local state, as the two are separate copies.
void Aplicativo::descartar_sugestoes() {
    sugestoes.estado = ia::Parada{};
    gravar_estado_analise_cripto(*ia.analise_cripto, ia::Parada{});
}

telas::estruturas::ContextoDeEnvio Aplicativo::contexto_de_envio() const {
    telas::estruturas::ContextoDeEnvio c;
    // The dialog opens only while the list still holds, at its place, the structure that was asked for.
    if (const auto& e = sugestoes.envio_a_confirmar;
        e && sugerida_confirmada(sugestoes.estado, e->indice, e->estrutura)) {
        c.confirmacao_pendente = e->indice;
    }
    const bool binance = mercado == Mercado::Binance;
    // The Binance setting doesn't carry over to other markets, which get `Papel` here.
    c.ambiente = binance ? ajustes.binance_ambiente : Ambiente::Papel;
    c.contratos_por_perna = contratos_por_perna(ajustes, mercado);
    c.tem_chave = chaves_binance(ajustes);
    c.andamento = envios.andamento->retrato();
    if (const auto* pronta = std::get_if<ia::Pronta>(&sugestoes.estado)) {
        for (const auto& e : pronta->estruturas) {
            // One entry per structure in list order, so entry i answers for card i.
            c.ja_enviadas.push_back(simulador_btc::sugerida_ja_enviada(estruturas_btc.carteira, e));
        }
    }
    return c;
}

void Aplicativo::fechar_envio_das_sugestoes() {
    sugestoes.envio_a_confirmar.reset();
    fechar_painel_do_envio();
}

void Aplicativo::confirmar_envio_da_sugestao(std::size_t indice) {
    auto pedido = std::move(sugestoes.envio_a_confirmar);
    // Moving from an optional leaves it holding a value, so it is emptied explicitly. The request
    // is thus used up even when the index differs or the market refuses it.
    sugestoes.envio_a_confirmar.reset();
    if (!pedido || pedido->indice != indice) return;
    if (mercado != Mercado::Binance) {
        aviso = "O envio de ordens só existe na Binance. Na " + std::string(nome_do_mercado(mercado)) +
                " o QOR ainda só lê o mercado.";
        return;
    }
    enviar_sugerida(indice, pedido->estrutura);
}

// A value below the market's minimum, or not finite, becomes that minimum: 0.05 gives 0.1 on
// Deribit but stays 0.05 elsewhere. The finite check matters for infinity, which would pass the
// comparison.
double contratos_por_perna(const Ajustes& ajustes, Mercado mercado) {
    const bool deribit = mercado == Mercado::Deribit;
    const double minimo = deribit ? 0.1 : 0.01;
    const double v = deribit ? ajustes.contratos_por_perna_deribit : ajustes.contratos_por_perna;
    return std::isfinite(v) && v >= minimo ? v : minimo;
}

}  // namespace qor::app
