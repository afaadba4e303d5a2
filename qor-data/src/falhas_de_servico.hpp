#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "erro_dados.hpp"

namespace qor::data {

// How a failed request to an outside service reads to the user: which service, what was asked of it and
// why, in Portuguese. The address, the library's words and the JSON reader's go to the diagnostic output
// (`registrar_detalhe`), never into a notice.

// An HTTP status the service answered with, in Portuguese, its number kept for whoever reports it:
// "limite de pedidos atingido (HTTP 429)".
std::string texto_do_status_http(int status);

// A request to `alvo` failed for `detalhe` (already in Portuguese): the text names the service and what
// was asked of it, never the address ("o serviço de candles não respondeu para PETR4: o servidor recusou
// a conexão"). `alvo` is the address, a bare path of the signed exchange client, "(cliente http)", or the
// service's own name. The address goes to the diagnostic output.
std::string texto_da_busca(std::string_view alvo, std::string_view detalhe);

// Why nothing is sent to a service that asked for a pause: `servico` names it with its article ("a Binance",
// "a Deribit", "o serviço de candles"), `resta` is what is left of the pause: "a Deribit pediu pausa (HTTP 429)
// e o app não manda nada a ela por mais 30 s".
std::string texto_da_pausa(std::string_view servico, int status, std::chrono::seconds resta);

// An exchange's refusal of code `codigo`, for the user: `nosso` (the app's own reading of the code) when
// there is one, else that `servico` refused the request. The exchange's own words (`palavras`, in English)
// go to the diagnostic output.
std::string texto_da_recusa(std::string_view servico, std::int64_t codigo, std::string_view palavras,
                            const char* nosso = nullptr);

// A reply of `fonte` that the JSON reader refused: the user reads that it was unreadable, the reader's own
// words (`detalhe`) go to the diagnostic output.
ErroDados resposta_ilegivel(std::string fonte, const std::string& detalhe);

}  // namespace qor::data
