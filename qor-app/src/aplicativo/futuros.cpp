// The "Futuros" tab of the Binance market: the perpetual setup driven by the Bitcoin gamma map.
#include "aplicativo/aplicativo.hpp"
#include "fmt.hpp"
#include "telas/aba_em_construcao.hpp"
#include "telas/cadeia_de_opcoes.hpp"

namespace qor::app {

void Aplicativo::aba_futuros() {
    // The gamma-map setup decides from the Bitcoin map; it is shown as it stands.
    std::vector<std::string> linhas;
    if (calculo_do_ativo && calculo_do_ativo->ativo == "BTC") {
        const auto& m = calculo_do_ativo->mapa;
        auto nivel = [](const std::optional<double>& v) { return v ? core::formatar_numero(*v, 0) : std::string("—"); };
        linhas.push_back("Mapa do BTC: spot US$ " + core::formatar_numero(calculo_do_ativo->spot, 2) + " · parede de call " +
                         nivel(m.parede_call) + " · parede de put " + nivel(m.parede_put) + " · flip " + nivel(m.virada));
    } else {
        linhas.push_back("O mapa do BTC ainda não chegou.");
    }
    telas::aba_em_construcao("Setup de futuros pelo mapa", linhas);
}

}  // namespace qor::app
