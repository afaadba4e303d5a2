#pragma once

#include <chrono>
#include <expected>
#include <vector>

#include "erro_dados.hpp"
#include "mapa.hpp"
#include "openai/analise_ia.hpp"
#include "openai/chat.hpp"

namespace qor::data {

// The chain of the detailed expiry sent to the model: the 12 strikes nearest the price
// now within 15 % (each strike once), every series there with open interest and a
// premium; volatility from the session's close and term, delta with the price now and
// today's term. Ordered by strike, the call before the put.
std::vector<LinhaCadeiaIa> montar_cadeia_detalhada(const std::vector<core::SerieOpcao>& series, double fechamento,
                                                   double preco_agora, double taxa,
                                                   std::chrono::year_month_day pregao,
                                                   std::chrono::year_month_day dia_analise,
                                                   std::chrono::year_month_day vencimento);

// One AI analysis of one B3 asset: checks the inputs, writes the market text, asks the
// chat service and reads the plan. A refusal of the service is returned unchanged (the
// batch's retry rule reads it). Blocks.
std::expected<AnaliseIa, ErroDados> analisar_ativo_b3(const PedidoIa& pedido, const MercadoParaAnalise& dados,
                                                      const ServicoChat& servico = {});

}  // namespace qor::data
