// The real tips setup: its step on each futures-account reading. `Carteira::passo_real` and
// `Carteira::armar_real` are declared with the record; this adds what the shell needs around them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binance_futuros/comandos.hpp"
#include "binance_futuros/conta.hpp"
#include "pontas/carteira.hpp"

namespace qor::app::pontas {

// Whether the real instance has something of its own at the exchange to watch: an open trade,
// tips it counts as resting, or orders of ours its last reading still listed. Such an instance
// keeps reading the account while switched off, so that a fill is protected, an exit booked and
// what is left cancelled.
bool em_jogo(const Carteira& carteira);
// Which of those it has, for the user: "uma operação aberta", "pontas no livro", "um fechamento a
// mercado sem resposta", "um stop sem resposta" or "ordens no livro"; null when it has none.
const char* o_que_esta_em_jogo(const Carteira& carteira);

// What a batch of commands tells the instance before the step on its reading: the exchange ids
// of the tips it placed, and a close at market that did not go out (its reason forgotten, so
// a time exit is asked again and the exit is labelled by what closes it). The notice for the
// user when a close failed.
std::optional<std::string> anotar_resultados(Carteira& carteira, const std::vector<data::ResultadoComando>& resultados);

// The look-ups every batch to the instance's environment carries, first, while closes or stops
// of ours sent without an answer may still reach the book (those of `comandos` already asked left
// out): their answers are known before the batch's reading, so a fill of one is the setup's in
// that very reading.
std::vector<data::ComandoFuturos> consultas_sem_resposta(const Carteira& carteira,
                                                          const std::vector<data::ComandoFuturos>& comandos);

// The step on a reading when no candle pair is at hand (after a start, or with the setup off):
// the position is watched, protected and booked as in `passo_real`, and tips left on the book
// are cancelled, but nothing is armed.
std::vector<data::ComandoFuturos> conferir_sem_candles(Carteira& carteira, const data::ContaFuturos& conta,
                                                       DataHora agora);

// What the tab adds when the protection a reading decided on waits for the next reading, because
// the exchange refused it, or a cancel that goes before it, a moment ago (`adiados` is what was
// held back): the part of the setup's that stays without a stop until then. Empty when no stop
// was held back or the stops on the book cover the part.
std::string protecao_adiada(const Carteira& carteira, const data::ContaFuturos& conta,
                            const std::vector<data::ComandoFuturos>& adiados);

}  // namespace qor::app::pontas
