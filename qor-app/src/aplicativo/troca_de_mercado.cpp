// The market switch: what each market keeps aside while another is shown, and the tab shown after it.
#include "aplicativo/aplicativo.hpp"

namespace qor::app {

void Aplicativo::aplicar_mercado(Mercado novo) {
    if (novo == mercado) return;
    calculo_do_ativo.reset();
    candles_do_grafico.reset();
    ultimo_pedido_de_candles.reset();
    escolha_vencimento = EscolhaVencimento::maior_oi();
    aviso.reset();
    // What the busy line waited for may belong to the market left, whose replies are dropped: until the
    // new market's own request sets it, the next reply ends it, as with no request in particular.
    pedido_aguardado.reset();
    esquecer_mercado_cripto();
    falhas_de_fundo = {};  // the readings of the market left
    // A confirmation asked on one market's positions tab must not reappear over another's.
    vistas_btc.zerar_pendente.reset();
    trocar_carteira_btc(novo);
    const Mercado antigo = mercado;
    if (mercado_cripto(novo)) {
        if (antigo == Mercado::B3) {
            b3_guardado = B3Guardado{std::move(ativos_do_pregao), std::move(resumo_fonte.rotulo),
                                     std::move(resumo_fonte.fonte), std::move(ativo_escolhido),
                                     std::move(resumo_fonte.selic), resumo_fonte.taxa};
            ativos_do_pregao.clear();
            resumo_fonte.rotulo.clear();
            resumo_fonte.fonte.clear();
            resumo_fonte.selic.clear();
            ativo_escolhido.clear();
        }
        mercado = novo;
        ativo_escolhido = "BTC";
        ativos_do_pregao = {"BTC"};
        aba = aba_depois_da_troca(aba, novo);
        pedir_cadeia_cripto();
        return;
    }
    mercado = Mercado::B3;
    aba = aba_depois_da_troca(aba, novo);
    soltar_fluxos_de_opcoes();
    if (b3_guardado) {
        B3Guardado g = std::move(*b3_guardado);
        b3_guardado.reset();
        ativos_do_pregao = std::move(g.ativos);
        resumo_fonte.rotulo = std::move(g.rotulo);
        resumo_fonte.fonte = std::move(g.fonte);
        ativo_escolhido = std::move(g.ativo);
        resumo_fonte.taxa = g.taxa;
        resumo_fonte.selic = std::move(g.selic);
    }
    if (!ativos_do_pregao.empty()) {
        pedir_calculo_do_ativo();
    } else {
        recarregar_mercado();
    }
}

}  // namespace qor::app
