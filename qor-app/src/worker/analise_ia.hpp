#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "b3/pregao.hpp"
#include "worker/mensagens.hpp"
#include "worker/saida.hpp"
#include "worker/servicos.hpp"

namespace qor::app {

// The assets one analysis request may carry: the window refuses more before anything is asked.
inline constexpr std::size_t kAtivosPorPedido = 5;

// Gathers, for up to five assets, everything the market text of an AI analysis needs, and
// replies once per asset with its data or its failure. The error is a failure of the
// whole request (no session, the earlier session or the candle client).
std::optional<std::string> atender_dados_para_ia(const DadosParaIa& pedido, const data::Pregao* pregao,
                                                 const Saida& saida, const ServicosWorker& servicos);

// Judges the followed plans against the 15-minute bars and reads the closes that price the
// fired triggers and settle the expired ones. A closes error stops it with its text.
std::optional<std::string> atender_acompanhamento(const AcompanharPlanos& pedido, const Saida& saida,
                                                  const ServicosWorker& servicos);

}  // namespace qor::app
