// The "Pontas" tab of the Binance market and the tips setup's share of the application:
// its two state files, the candle flows it follows and its saves.
#include "aplicativo/pontas.hpp"

#include "aplicativo/aplicativo.hpp"
#include <fmt/format.h>

#include "fmt.hpp"
#include "binance/tempo.hpp"
#include "pontas/arquivo.hpp"
#include "telas/aba_em_construcao.hpp"
#include "telas/cadeia_de_opcoes.hpp"

namespace qor::app {

std::vector<std::uint32_t> intervalos_do_fluxo(const pontas::Carteira& simulado, const pontas::Carteira& real) {
    std::vector<std::uint32_t> v;
    if (simulado.ligado) v.push_back(simulado.setup.minutos);
    if (real.ligado && (v.empty() || v.front() != real.setup.minutos)) v.push_back(real.setup.minutos);
    return v;
}

void Aplicativo::carregar_pontas() {
    // Both instances are replaced whole (at start and after an import); the candle pairs the
    // window held belong to the old records.
    for (bool real : {false, true}) {
        auto lido = pontas::carregar(real);
        (real ? estado_pontas.real : estado_pontas.simulado) = std::move(lido.registro);
        if (lido.aviso) aviso = aviso ? *aviso + " " + *lido.aviso : *lido.aviso;
    }
    estado_pontas.candles_simulado.reset();
    estado_pontas.candles_real.reset();
}

void Aplicativo::gravar_pontas_com_aviso(bool real) {
    if (auto r = pontas::gravar(real ? estado_pontas.real : estado_pontas.simulado); !r) {
        aviso = fmt::format("Não consegui gravar o setup das pontas ({}): {}", real ? "real" : "simulador", r.error());
    }
}

void Aplicativo::aplicar_ultimos_candles(UltimosCandles r) {
    pontas::Carteira& sim = estado_pontas.simulado;
    if (!r.anterior || !r.atual) {
        if (r.minutos == sim.setup.minutos) sim.ultimo_recado = "Esperando o fluxo de candles juntar um candle fechado.";
        return;
    }
    const DataHora agora = data::agora_brasilia(ambiente_.relogio());
    if (r.minutos == sim.setup.minutos) {
        if (sim.passo_simulado(*r.anterior, *r.atual, agora)) gravar_pontas_com_aviso(false);
        estado_pontas.candles_simulado = r;
    }
    if (r.minutos == estado_pontas.real.setup.minutos) {
        // The real instance decides on the account reading this pair asks for.
        estado_pontas.candles_real = std::move(r);
    }
}

void Aplicativo::aba_pontas() { telas::aba_em_construcao("Setup das pontas", {}); }

}  // namespace qor::app
