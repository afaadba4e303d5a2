// The "Posições" tab of the Binance market: the structures sent against the account.
#include "aplicativo/aplicativo.hpp"
#include "fmt.hpp"
#include "telas/aba_em_construcao.hpp"
#include "telas/cadeia_de_opcoes.hpp"

namespace qor::app {

void Aplicativo::aba_posicoes() {
    auto linhas = linhas_do_retrato(cripto.retrato, mercado);
    if (!resumo_conta_opcoes.empty()) linhas.push_back(resumo_conta_opcoes);
    telas::aba_em_construcao("Posições na Binance", linhas);
}

}  // namespace qor::app
