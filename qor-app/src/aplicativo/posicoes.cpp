// The "Posições" tab of the Binance market: the structures sent against the account.
#include "aplicativo/aplicativo.hpp"
#include "fmt.hpp"
#include "telas/aba_em_construcao.hpp"
#include "telas/cadeia_de_opcoes.hpp"

namespace qor::app {

namespace {

// What the live snapshot says, the rows these tabs price from.
std::vector<std::string> linhas_do_retrato(const std::optional<RetratoDeOpcoes>& r, Mercado m) {
    if (!r) return {"Ligando no fluxo de opções da " + std::string(nome_do_mercado(m)) + "..."};
    return {telas::texto_do_fluxo(r->vivo, r->erro) + " · " + std::to_string(r->series.size()) + " séries · índice US$ " +
            core::formatar_numero(r->indice, 2)};
}

}  // namespace

void Aplicativo::aba_posicoes() {
    auto linhas = linhas_do_retrato(cripto.retrato, mercado);
    if (!resumo_conta_opcoes.empty()) linhas.push_back(resumo_conta_opcoes);
    telas::aba_em_construcao("Posições na Binance", linhas);
}

}  // namespace qor::app
