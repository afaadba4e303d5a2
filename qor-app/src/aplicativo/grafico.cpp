// The Gráfico tab: the chosen asset's candles at the chart's interval.
#include "aplicativo/aplicativo.hpp"

namespace qor::app {

using namespace std::chrono;

void Aplicativo::pedir_candles_do_grafico(const std::string& ativo, std::uint32_t minutos) {
    if (ultimo_pedido_de_candles && ultimo_pedido_de_candles->first == ativo &&
        ultimo_pedido_de_candles->second == minutos) {
        return;
    }
    ultimo_pedido_de_candles = {ativo, minutos};
    aviso.reset();
    enviar_pedido(BuscarCandles{ajustes.cache, ativo, minutos});
}

void Aplicativo::receber(Candles r) {
    // Every request is made at the chart's interval: a reply at another one
    // was asked before the user changed it and must not switch the chart back.
    if (r.ativo != ativo_escolhido || r.minutos != intervalo_do_grafico) return;
    candles_do_grafico = std::move(r);
}

void Aplicativo::aba_grafico() {
    if (candles_do_grafico && candles_do_grafico->ativo != ativo_escolhido) candles_do_grafico.reset();
    if (!ativo_escolhido.empty()) pedir_candles_do_grafico(ativo_escolhido, intervalo_do_grafico);

    std::optional<telas::SerieDeCandles> serie;
    if (candles_do_grafico)
        serie = telas::SerieDeCandles{candles_do_grafico->ativo, candles_do_grafico->minutos,
                                      candles_do_grafico->candles};
    const CalculoDoAtivo* resultado =
        calculo_do_ativo && calculo_do_ativo->ativo == ativo_escolhido ? &*calculo_do_ativo : nullptr;
    std::optional<year_month_day> dia;
    if (data_do_pregao.ok()) dia = data_do_pregao;
    const auto r = telas::tela_grafico(ativo_escolhido, intervalo_do_grafico, serie ? &*serie : nullptr, resultado,
                                       dia, mercado_cripto(mercado), vista_grafico);
    if (r.intervalo) {
        intervalo_do_grafico = *r.intervalo;
        if (!ativo_escolhido.empty()) pedir_candles_do_grafico(ativo_escolhido, intervalo_do_grafico);
    }
}

}  // namespace qor::app
