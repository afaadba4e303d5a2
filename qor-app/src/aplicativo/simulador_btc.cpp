// The "Simulador" tab of the crypto markets: the structures followed on paper.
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

void Aplicativo::aba_simulador() {
    telas::aba_em_construcao("Simulador de estruturas", linhas_do_retrato(cripto.retrato, mercado));
}

}  // namespace qor::app
