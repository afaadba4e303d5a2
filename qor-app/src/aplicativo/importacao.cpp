/*
 * Ties an import to the state files: a table pairs each file name with the check its module
 * supplies, and the reload rereads into memory the files the import brought.
 */
#include "aplicativo/importacao.hpp"

#include <algorithm>

#include "aplicativo/aplicativo.hpp"
#include "ajustes/pastas.hpp"
#include "analise/carteira_ia.hpp"
#include "candidatos/arquivo.hpp"
#include "futuros/arquivo.hpp"
#include "pontas/arquivo.hpp"
#include "simulador_btc/carteira.hpp"

namespace qor::app {

VerificadoresDeEstado verificadores_de_estado() {
    return {
        {"simulador.json", simulador::verificar_importado},
        {"simulador-ia.json", ia::verificar_importado},
        {"simulador-btc.json", simulador_btc::verificar_importado},
        {"simulador-btc-deribit.json", simulador_btc::verificar_importado},
        {"futuros-qor.json", futuros::verificar_importado},
        {"pontas-btc.json", pontas::verificar_importado},
        {"pontas-btc-real.json", pontas::verificar_importado},
    };
}

void Aplicativo::recarregar_importados(const std::vector<std::string>& nomes) {
    // Matches on the file name alone, so `nomes` must hold bare names with no folder, spelled as
    // the path functions give them.
    const auto trouxe = [&](const std::filesystem::path& caminho) {
        return std::ranges::find(nomes, caminho.filename().string()) != nomes.end();
    };
    if (trouxe(simulador::caminho_do_simulador())) carregar_simulador();
    // The structures in memory are those of the last crypto exchange chosen.
    const bool deribit = estruturas_btc.carteira.deribit;
    // Only the list of the exchange now in memory is reread: with Deribit loaded, an imported
    // simulador-btc.json does not replace it.
    if (trouxe(simulador_btc::caminho_da_carteira(deribit, pasta_de_estado()))) carregar_carteira_btc(deribit);
    if (trouxe(futuros::caminho_do_setup())) carregar_setup_futuros();
    const bool simulado = trouxe(pontas::caminho_das_pontas(false));
    const bool real = trouxe(pontas::caminho_das_pontas(true));
    // Both flags go in one call, which is skipped when neither file came.
    if (simulado || real) carregar_pontas(simulado, real);
    if (trouxe(ia::caminho_simulador_ia(pasta_de_estado()))) carregar_simulador_ia();
}

}  // namespace qor::app
