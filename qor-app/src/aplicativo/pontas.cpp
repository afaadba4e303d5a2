// The "Pontas" tab of the Binance market: the perpetual tips setup.
#include "aplicativo/aplicativo.hpp"
#include "fmt.hpp"
#include "telas/aba_em_construcao.hpp"
#include "telas/cadeia_de_opcoes.hpp"

namespace qor::app {

void Aplicativo::aba_pontas() { telas::aba_em_construcao("Setup das pontas", {}); }

}  // namespace qor::app
