#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/assinatura.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The one signed-request client of Binance, which the options client (`ClienteOrdens`) and
// the futures client (`ClienteFuturos`) only name: the keys, the HTTP client, the environment
// and the service, the path prefix of the family, how a refusal is read, and whether replies
// report the minute's request weight. Built for `Demo` and `Real` only; used by one thread.
struct ClienteAssinado {
    ChavesApi chaves;
    http::Cliente http;
    Ambiente ambiente = Ambiente::Demo;
    ServicoAssinado servico;
    std::string prefixo;  // "/eapi/v1" (options), "/fapi" (futures)
    ErroDados::Recusado (*recusa)(int status, const json::Valor& corpo, std::string_view texto) = recusa_da_binance;
    bool conta_peso = false;  // every reply's "x-mbx-used-weight-1m" goes into `peso_usado`
    // What two "no such order" a moment apart prove of an order whose send had no known outcome.
    // False (options): that it was not placed; a structure run must decide between its legs at
    // once. True (futures): nothing, since the exchange may still put it in the book later; the
    // send fails as unknown (`desfecho_desconhecido`, said as `kSemResposta`), never as refused.
    bool ausente_segue_incerta = false;

    // `Papel` is refused first with `texto_papel`, then a key or secret empty after trimming,
    // then a host of the environment that could carry the key in the clear (not HTTPS, and
    // not plain HTTP to this machine) or to a host after a user or password; each `Recusado`
    // with code 0, before anything is sent. An HTTP client that cannot be built is `Busca`.
    static std::expected<ClienteAssinado, ErroDados> novo(Ambiente ambiente, std::string_view chave,
                                                           std::string_view segredo, ServicoAssinado servico,
                                                           std::string prefixo, std::string_view texto_papel);

    // "<host of the environment><prefixo>".
    std::string base() const;

    // One signed request, handed back whatever its status. While the host is paused (a 429 or
    // 418 came), it first waits the pause out when it ends within `espera_maxima`, else it is
    // refused unsent: `Recusado` with the pause's status. A 429 or 418 pauses the host for its
    // Retry-After (or a back-off); any other reply ends the back-off. No reply: `Busca`.
    std::expected<http::Resposta, ErroDados> enviar(http::Metodo metodo, std::string_view caminho,
                                                    const Parametros& parametros) const;

    // `enviar`, then the reply's JSON (null when a 2xx body is not JSON), or `recusa` of a
    // reply outside 200–299.
    std::expected<json::Valor, ErroDados> pedido_assinado(http::Metodo metodo, std::string_view caminho,
                                                          const Parametros& parametros) const;

    // Places an order (POST `caminho`) whose client id is `id`. When the outcome is unclear —
    // no reply, any 5xx whatever its body says, the exchange's "execution status unknown" (-1006)
    // or its backend's time-out (-1007), or a 2xx that is not an order with its status — only the
    // exchange's answer decides: the order is looked up (`consultar_ordem` with `consulta`). An
    // order the exchange says it does not have, asked twice a moment apart within the look-up's
    // time, gives the first failure back, or fails as unknown with `ausente_segue_incerta`; one
    // that cannot be looked up fails as unknown (`desfecho_desconhecido`).
    std::expected<json::Valor, ErroDados> enviar_ordem(std::string_view caminho, const Parametros& parametros,
                                                       const Parametros& consulta, std::string_view id) const;

    // GET `caminho` with `consulta` until the exchange answers with the order, or with its "no
    // such order" (-2013, -2011; returned as that `Recusado`). Anything else (no reply, a
    // pause, a clock refusal, a 5xx, a page or a map that is no order with its status) is asked again after a wait that
    // grows from 1 s to 15 s, for `prazo` in all (`prazo_da_consulta` when not given); then the
    // outcome is unknown.
    std::expected<json::Valor, ErroDados> consultar_ordem(
        std::string_view caminho, const Parametros& consulta,
        std::optional<std::chrono::milliseconds> prazo = std::nullopt) const;

    // `consultar_ordem` of an order whose fate the exchange left unknown, since `inicio`: a first
    // "no such order" is asked again after a short wait, within what is left of the look-up's time
    // from `inicio`, before it is taken for an order that never arrived.
    std::expected<json::Valor, ErroDados> consultar_ordem_incerta(
        std::string_view caminho, const Parametros& consulta,
        std::chrono::system_clock::time_point inicio) const;
};

// The text that marks an order whose outcome the exchange could not tell.
inline constexpr const char* kEstadoDesconhecido = "estado desconhecido — confira na Binance";
// How a futures order send with no known outcome begins: the exchange did not say, and nothing
// says it refused.
inline constexpr const char* kSemResposta = "sem resposta: a Binance não disse se a ordem entrou";

// The failure of an order that may or may not be at the exchange: nothing may be decided on
// it (no next order of a run, no undoing) until someone looks.
bool desfecho_desconhecido(const ErroDados& erro);

// The exchange's "order does not exist": a cancel (-2011) or a look-up (-2013) of an order
// that is gone or never was.
inline constexpr std::int64_t kOrdemNaoExiste = -2011;
inline constexpr std::int64_t kOrdemNaoEncontrada = -2013;
bool ordem_inexistente(const ErroDados& erro);

// The request weight of the current minute as the last signed futures reply counted it; 0
// until one arrives. Written by whichever thread sends, read by the screens, without a lock.
std::uint32_t peso_usado();

}  // namespace qor::data
