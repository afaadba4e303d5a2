#include "worker/contas_binance.hpp"

#include "binance_ordens/cliente_ordens.hpp"

namespace qor::app {

void atender_conta_opcoes(const LerContaDeOpcoes& pedido, const Saida& saida, const data::ServicoAssinado& servico) {
    const DeFundo fundo = pedido.de_fundo ? DeFundo::Conta : DeFundo::Nao;
    auto cliente = data::ClienteOrdens::novo(pedido.ambiente, pedido.chave, pedido.segredo, servico);
    if (!cliente) {
        saida.enviar(Erro{cliente.error().texto(), fundo});
        return;
    }
    auto conta = data::consultar_conta_opcoes(*cliente);
    if (!conta) {
        saida.enviar(Erro{"A Binance não aceitou a consulta: " + conta.error().texto(), fundo});
        return;
    }
    auto posicoes = data::consultar_posicoes_opcoes(*cliente);
    if (!posicoes) {
        saida.enviar(Erro{"Não consegui as posições da conta: " + posicoes.error().texto(), fundo});
        return;
    }
    saida.enviar(PosicoesDeOpcoes{std::move(*conta), std::move(*posicoes), pedido.ambiente});
}

void atender_conta_futuros(const LerContaDeFuturos& pedido, const Saida& saida,
                           const data::ServicosDeFuturos& servicos) {
    data::PedidoFuturos p{pedido.ambiente,
                          pedido.chave,
                          pedido.segredo,
                          pedido.comandos,
                          pedido.desde < 0 ? 0 : std::uint64_t(pedido.desde),
                          pedido.ler_negocios,
                          pedido.ler_saldo};
    auto r = data::atender_pedido_futuros(p, servicos);
    if (!r) {
        saida.enviar(RecadoDeFuturos{std::move(r.error().texto), std::move(r.error().resultados)});
        return;
    }
    saida.enviar(SituacaoDeFuturos{std::move(r->resultados), std::move(r->conta), pedido.ambiente});
}

}  // namespace qor::app
