// The Renko tab: the perpetual's renko series, built from the exchange's trade archives and kept
// growing by the live tape.
#include "aplicativo/aplicativo.hpp"
#include "ajustes/pastas.hpp"
#include "telas/renko/tela_renko.hpp"
#include "ui/paleta.hpp"

namespace qor::app {

void Aplicativo::aba_renko(JanelaDoQuadro& janela) {
    // The tape and its series are the perpetual's: the tab belongs to the Binance market.
    if (mercado != Mercado::Binance) return;
    const ui::Paleta p = ui::cor(ajustes.tema_escuro);
    telas::renko::tela(estado_renko, vistas_do_renko, pasta_de_dados() / "fita", p[0], p[24], janela.repintura());
}

}  // namespace qor::app
