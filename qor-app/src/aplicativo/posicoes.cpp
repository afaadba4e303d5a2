// The "Posições" tab of the Binance market: the account, the job panel and the structures sent to Binance.
#include <fmt/format.h>

#include "aplicativo/aplicativo.hpp"
#include "binance/tempo.hpp"
#include "telas/estruturas/enviadas_na_conta.hpp"
#include "telas/estruturas/tela_posicoes.hpp"

namespace qor::app {

using namespace std::chrono;

namespace {

// Each frame gathers the last account reading for the configured Binance environment, a snapshot
// of the sending job and the view state kept in `vistas_btc`, and hands them to the screen
// function. What that returns is acted on afterwards, so a change made here shows on the next
// frame.
std::string texto_da_conta_vista(system_clock::time_point lida_em) {
    // Market times of day are read on a fixed UTC−3 clock.
    const auto t = floor<minutes>(lida_em) - hours{3};
    // Flooring after the shift keeps the time within one day: 01:30 UTC becomes 22:30 of the day
    // before.
    const hh_mm_ss hora{t - floor<days>(t)};
    return fmt::format("conta vista às {:02}:{:02}", hora.hours().count(), hora.minutes().count());
}

}  // namespace

void Aplicativo::aba_posicoes(JanelaDoQuadro& janela) {
    static const std::vector<data::SerieCripto> sem_linhas;
    const auto agora = data::em_utc(system_clock::now());
    const auto leitura = leitura_no_ambiente(contas, ajustes.binance_ambiente);
    telas::estruturas::EstadoPosicoes e;
    if (leitura.lida_em) e.conta_vista = texto_da_conta_vista(*leitura.lida_em);
    e.posicoes = leitura.posicoes;
    e.andamento = envios.andamento->retrato();
    e.conta = leitura.conta;
    e.zerar_pendente = vistas_btc.zerar_pendente;
    e.ambiente = ajustes.binance_ambiente;
    e.filtro_posicoes = vistas_btc.filtro_posicoes;
    e.em_conferencia = &envios.em_conferencia;
    const auto r = telas::estruturas::tela_posicoes_binance(
        e, estruturas_btc.carteira, cripto.retrato ? cripto.retrato->series : sem_linhas, agora,
        telas::estruturas::estruturas_enviadas_na_conta, {janela.repintura(), true});
    vistas_btc.filtro_posicoes = r.filtro_posicoes;
    if (r.atualizar) pedir_conta_de_opcoes(true);
    // Assigned only when a request came, so a frame without one keeps the pending confirmation
    // open.
    if (r.pedir_zerar) vistas_btc.zerar_pendente = r.pedir_zerar;
    if (r.conferir) conferir_ordem_em_duvida(r.conferir->registrada, r.conferir->id_cliente);
    if (r.fechar) {
        vistas_btc.zerar_pendente.reset();
        fechar_painel_do_envio();
    }
    if (r.zerar_confirmado) {
        // Cleared before the closing starts, so the next frame doesn't offer the same confirmation
        // again.
        vistas_btc.zerar_pendente.reset();
        zerar_acompanhada(*r.zerar_confirmado);
    }
}

}  // namespace qor::app
