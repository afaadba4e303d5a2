// The "Futuros" tab of the Binance market and the gamma-map setup's share of the window: its state file, the
// Bitcoin maps it is fed and the requests of its tab.
#include <cmath>

#include "aplicativo/aplicativo.hpp"
#include "binance/tempo.hpp"
#include "futuros/acoes.hpp"
#include "futuros/arquivo.hpp"
#include "telas/futuros/tela_futuros.hpp"

namespace qor::app {

void Aplicativo::carregar_setup_futuros() {
    auto lido = futuros::carregar();
    setup_futuros = std::move(lido.registro);
    avisar_arquivo(std::move(lido.aviso));
}

void Aplicativo::gravar_futuros_com_aviso() {
    anotar_gravacao("Não consegui gravar o setup de futuros: ", futuros::gravar(setup_futuros));
}

void Aplicativo::aplicar_mapa_ao_setup(const CalculoDoAtivo& calculo) {
    // The system clock's UTC, without zone: the clock the setup stamps its decisions in.
    const auto agora = data::em_utc(ambiente_.relogio());
    const core::MapaGamma& m = calculo.mapa;
    if (m.parede_call && m.parede_put) {
        const futuros::Mapa mapa{agora, calculo.spot, *m.parede_call, *m.parede_put, m.virada, m.qor_total};
        if (setup_futuros.avaliar_mapa(mapa)) gravar_futuros_com_aviso();
        return;
    }
    setup_futuros.ultimo_recado = "Sem parede de call e de put no cálculo: o setup não tem mapa.";
    // The spot alone still says whether an open trade's stop was passed.
    if (setup_futuros.conferir_stop(calculo.spot, agora)) gravar_futuros_com_aviso();
}

void Aplicativo::aba_futuros() {
    const auto agora = data::em_utc(ambiente_.relogio());
    const bool cadeia_chegando = cripto.retrato && cripto.retrato->vivo;
    const futuros::AcoesDoFuturos acoes = futuros::cabecalho(setup_futuros, agora, cadeia_chegando);
    std::optional<double> spot;
    if (calculo_do_ativo && calculo_do_ativo->ativo == "BTC") spot = calculo_do_ativo->spot;
    futuros::aplicar_acoes(setup_futuros, acoes, spot, agora, [this] { gravar_futuros_com_aviso(); });
}

}  // namespace qor::app
