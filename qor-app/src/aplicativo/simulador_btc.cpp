// The "Simulador" tab of the crypto markets: the structures followed on paper.
#include "aplicativo/aplicativo.hpp"
#include "fmt.hpp"
#include "telas/aba_em_construcao.hpp"
#include "telas/cadeia_de_opcoes.hpp"

namespace qor::app {

void Aplicativo::aba_simulador() {
    telas::aba_em_construcao("Simulador de estruturas", linhas_do_retrato(cripto.retrato, mercado));
}

}  // namespace qor::app
