#pragma once

#include "binance_futuros/comandos.hpp"
#include "binance_ordens/assinatura.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "worker/mensagens.hpp"
#include "worker/saida.hpp"

namespace qor::app {

// The Binance account requests that "qor-worker" serves in place: the options account with
// its positions, and the futures commands with the futures account reading. Each answers
// with exactly one reply.

// Kind 14: `PosicoesDeOpcoes`, or `Erro` with the refusal of the client (`papel`, no key),
// "A Binance não aceitou a consulta: …" or "Não consegui as posições da conta: …".
void atender_conta_opcoes(const LerContaDeOpcoes& pedido, const Saida& saida, const data::ServicoAssinado& servico);

// Kind 18: `OrdemDeOpcaoConferida` with the order as the exchange has it, or the look-up's
// failure. Only reads; looked up again within a budget shorter than a structure run's, since
// this thread serves every tab meanwhile.
void atender_conferencia_de_ordem(const ConferirOrdemDeOpcao& pedido, const Saida& saida,
                                  data::ServicoAssinado servico);

// Kind 15: `SituacaoDeFuturos`, or `RecadoDeFuturos` with the text of the failure and what
// the commands had done before it.
void atender_conta_futuros(const LerContaDeFuturos& pedido, const Saida& saida,
                           const data::ServicosDeFuturos& servicos);

}  // namespace qor::app
