// The "Simulador" tab of the crypto markets: the structures followed on paper.
#include "aplicativo/aplicativo.hpp"
#include "binance/tempo.hpp"
#include "telas/estruturas/tela_simulador.hpp"

namespace qor::app {

using namespace std::chrono;

void Aplicativo::aba_simulador(JanelaDoQuadro& janela) {
    static const std::vector<data::SerieCripto> sem_linhas;
    const auto agora = data::em_utc(system_clock::now());
    const auto r = telas::estruturas::tela_estruturas_sugeridas(
        estruturas_btc.carteira, cripto.retrato ? cripto.retrato->series : sem_linhas, agora,
        vistas_btc.filtro_simulador, vistas_btc.excluir_pendente, {janela.repintura(), true});
    vistas_btc.filtro_simulador = r.filtro_simulador;
    if (r.pedir_exclusao) vistas_btc.excluir_pendente = r.pedir_exclusao;
    if (r.fechar_dialogo) vistas_btc.excluir_pendente.reset();
    if (r.confirmar_exclusao) {
        vistas_btc.excluir_pendente.reset();
        excluir_acompanhada(*r.confirmar_exclusao);
    }
}

void Aplicativo::excluir_acompanhada(DataHora registrada) {
    auto& lista = estruturas_btc.carteira.estruturas;
    const auto it = std::find_if(lista.begin(), lista.end(), [&](const auto& a) { return a.registrada == registrada; });
    // A confirmation for a structure that is gone changes nothing.
    if (it == lista.end()) return;
    if (it->execucao) {
        aviso = "Não excluí: esta estrutura foi enviada à Binance e é o registro da posição real.";
        return;
    }
    // Orders on their way for it would come back with nowhere to be recorded.
    if (envio_em_curso_para(registrada)) {
        aviso = "Não excluí: há ordens desta estrutura a caminho da Binance.";
        return;
    }
    lista.erase(it);
    gravar_simulador_btc_com_aviso();
}

}  // namespace qor::app
