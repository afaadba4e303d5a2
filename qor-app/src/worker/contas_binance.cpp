/*
 * Serves the Binance account requests one at a time: each function builds a client or a command
 * request from the keys carried in the message, calls the data layer and posts the outcome through
 * `saida`. Nothing is kept between calls. The return after each failure reply is what holds a
 * request to a single answer.
 */
#include "worker/contas_binance.hpp"

#include <algorithm>
#include <chrono>

#include "binance_ordens/cliente_ordens.hpp"

namespace qor::app {

void atender_conta_opcoes(const LerContaDeOpcoes& pedido, const Saida& saida, const data::ServicoAssinado& servico) {
    auto cliente = data::ClienteOrdens::novo(pedido.ambiente, pedido.chave, pedido.segredo, servico);
    if (!cliente) {
        saida.enviar(Erro{cliente.error().texto()});
        return;
    }
    // The account and its positions are two separate calls, and a failure of either ends the
    // request, so the reply never shows half a reading.
    auto conta = data::consultar_conta_opcoes(*cliente);
    if (!conta) {
        saida.enviar(Erro{"A Binance não aceitou a consulta: " + conta.error().texto()});
        return;
    }
    auto posicoes = data::consultar_posicoes_opcoes(*cliente);
    if (!posicoes) {
        saida.enviar(Erro{"Não consegui as posições da conta: " + posicoes.error().texto()});
        return;
    }
    saida.enviar(PosicoesDeOpcoes{std::move(*conta), std::move(*posicoes), pedido.ambiente, pedido.de_fundo});
}

void atender_conferencia_de_ordem(const ConferirOrdemDeOpcao& pedido, const Saida& saida,
                                  data::ServicoAssinado servico) {
    // A look-up the exchange keeps failing must not hold every tab's requests for a minute.
    constexpr std::chrono::milliseconds kPrazo{std::chrono::seconds{10}};
    // `min` only shortens: a 60 s budget becomes 10 s while a 4 s one stays. `servico` is a copy,
    // so the cut does not reach the caller's settings.
    servico.total = std::min(servico.total, kPrazo);
    servico.prazo_da_consulta = std::min(servico.prazo_da_consulta, kPrazo);
    // The identifiers go in before anything can fail, so that a failure, carried as text in
    // `resultado`, still says which order it belongs to.
    OrdemDeOpcaoConferida r{pedido.registrada, pedido.id_cliente, pedido.ambiente, std::string{}};
    auto cliente = data::ClienteOrdens::novo(pedido.ambiente, pedido.chave, pedido.segredo, std::move(servico));
    if (!cliente) {
        r.resultado = cliente.error().texto();
    } else {
        const data::PernaParaEnviar perna{pedido.simbolo, 0.0, pedido.preco, pedido.vende};
        auto achada = data::reconferir_ordem_opcao(*cliente, perna, pedido.id_cliente);
        if (achada) {
            r.resultado = std::move(*achada);
        } else {
            r.resultado = achada.error().texto();
        }
    }
    saida.enviar(std::move(r));
}

void atender_conta_futuros(const LerContaDeFuturos& pedido, const Saida& saida,
                           const data::ServicosDeFuturos& servicos) {
    // A negative `desde` becomes 0 before the unsigned cast, which would otherwise turn -1 into
    // 18446744073709551615.
    data::PedidoFuturos p{pedido.ambiente,
                          pedido.chave,
                          pedido.segredo,
                          pedido.comandos,
                          pedido.desde < 0 ? 0 : std::uint64_t(pedido.desde),
                          pedido.ler_negocios,
                          pedido.ler_saldo};
    auto r = data::atender_pedido_futuros(p, servicos);
    if (!r) {
        saida.enviar(RecadoDeFuturos{std::move(r.error().texto), std::move(r.error().resultados),
                                     r.error().limites_de_novo_em});
        return;
    }
    saida.enviar(SituacaoDeFuturos{std::move(r->resultados), std::move(r->conta), pedido.ambiente});
}

}  // namespace qor::app
