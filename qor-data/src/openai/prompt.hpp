#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "binance_ordens/pausas.hpp"
#include "json/erro.hpp"
#include "openai/analise_ia.hpp"

namespace qor::data {

// The analysis-prompt service: its base address, which ends in "/APIApp", and the wait
// of one request. There is no built-in host: the address is a setting.
struct ServicoPrompt {
    std::string base;
    std::chrono::milliseconds tempo_total{20'000};
    // As for the chat service: the pause a 429 asks for, shared by every copy, and its clock.
    std::shared_ptr<PausasDaBinance> pausas = std::make_shared<PausasDaBinance>("o serviço de prompts");
    std::function<std::chrono::system_clock::time_point()> agora = [] { return std::chrono::system_clock::now(); };
};

// The ticker as the query carries it: ASCII letters, digits, "-" and ".", at most 32.
std::string limpar_ticker(std::string_view ticker);

// The reply record, as an object or as the array of its seven values in order. A key
// given twice or a value of the wrong kind makes it unreadable.
json::Resultado<Prompt> ler_prompt(std::string_view texto);

// Fetches the analysis prompt of an origin and ticker. Blocks. The token travels only in
// the Authorization header; no redirect is followed. Failures are the texts shown as the
// asset's failure.
std::expected<Prompt, std::string> buscar_prompt_ia(const std::string& acesso, OrigemIa origem,
                                                    std::string_view ticker, const ServicoPrompt& servico);

// The request settings: the prompt's model when not blank, else the context's default
// for the origin; key and model trimmed; the prompt applied.
PedidoIa montar_pedido_ia(const ContextoIa& contexto, OrigemIa origem, const Prompt& prompt);
PedidoIa novo_pedido_ia(const ContextoIa& contexto, std::string_view modelo);
// Changes the request only when the prompt text is not blank.
PedidoIa aplicar_prompt(PedidoIa pedido, std::string_view versao, std::string_view prompt);

}  // namespace qor::data
