#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "binance_ordens/pausas.hpp"
#include "erro_dados.hpp"
#include "openai/analise_ia.hpp"

namespace qor::data {

// The chat-completions service: its base address (the path "/v1/chat/completions" is
// added) and the waits of one request. Tests point it at a loopback fake.
struct ServicoChat {
    std::string base = "https://api.openai.com";
    std::chrono::milliseconds tempo_conexao{10'000};
    std::chrono::milliseconds tempo_total{90'000};
    // The pause the service asked for with a 429, per host and shared by every copy of this service (every
    // analysis job): while it holds no request leaves. The clock it is read with; tests fix it.
    std::shared_ptr<PausasDaBinance> pausas = std::make_shared<PausasDaBinance>("a IA");
    std::function<std::chrono::system_clock::time_point()> agora = [] { return std::chrono::system_clock::now(); };
};

// Used when the request names no model.
inline constexpr const char* kModeloPadrao = "gpt-6.1-sol";

// The source named in every AI error.
inline constexpr const char* kFonteIa = "a IA";

// One chat request: a system text, a user text, a JSON object demanded. Gives the
// `content` of the first choice exactly as received. Blocks; never call it on the UI
// thread. The key travels only in the Authorization header, and the request never
// follows a redirect, so the key cannot be carried to another host. While the service's
// pause holds nothing is sent: the refusal is a usage limit that says how long it holds.
std::expected<std::string, ErroDados> pedir_chat(const PedidoIa& pedido, std::string_view sistema,
                                                 std::string_view usuario, const ServicoChat& servico = {});

// The body of that request: compact, keys in byte order.
std::string corpo_do_chat(const PedidoIa& pedido, std::string_view sistema, std::string_view usuario);

// The refusal of a non-2xx status, as a `Mensagem` carrying its kind.
ErroDados erro_da_ia(RecusaIa recusa, int status, std::string_view corpo);

// The kind of refusal of a status outside 2xx (the body is looked at only for 429).
RecusaIa recusa_do_status(int status, std::string_view corpo);

// The reply body for an error text: trimmed, line feeds as blanks, at most 300 characters
// and then "...". Bytes that are not UTF-8 count as one character each and become U+FFFD.
std::string trecho_do_corpo(std::string_view corpo);

// The text with every occurrence of `segredo` replaced by "***": a server that echoes the
// key or the token back must not put it on the screen or in a file.
std::string sem_segredo(std::string_view texto, std::string_view segredo);

// "resposta sem conteúdo — <excerpt>".
ErroDados erro_resposta_sem_conteudo(std::string_view corpo);

}  // namespace qor::data
