#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "binance/servicos.hpp"
#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/pausas.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The one way every Binance request that reads an account or touches an order is signed:
// the parameters in the query, in the caller's order and without escaping, then
// "recvWindow=5000&timestamp=<ms>", then "&signature=" with the HMAC-SHA256 of all that
// under the API secret; the key travels in the header "X-MBX-APIKEY" and nothing in the body.
// The options and the futures clients both build on this.

// Ordered key and value pairs of a signed request. Callers pass only symbols, numbers,
// fixed words and ids of ASCII letters, digits and "-", which need no escaping.
using Parametros = std::vector<std::pair<std::string, std::string>>;

// The API key and secret, already trimmed and never empty. The secret is only ever used to
// sign: it is never sent, written, shown or put into an error text.
struct ChavesApi {
    std::string chave;
    std::string segredo;
};

// Where one family of signed requests goes (the live and the test host, each a base address
// without the path prefix), how long a request may take, the clock of the timestamps and of
// the client ids, and how the client waits. Tests point both hosts at a loopback fake
// exchange, fix the clock and record the waits instead of sleeping.
struct ServicoAssinado {
    std::string real;
    std::string demo;
    std::chrono::milliseconds conexao{std::chrono::seconds{10}};
    std::chrono::milliseconds total{std::chrono::seconds{30}};
    std::function<std::chrono::system_clock::time_point()> agora = [] { return std::chrono::system_clock::now(); };
    // Every wait of a signed client: the end of a pause the exchange asked for, the back-off
    // between two look-ups of an order.
    std::function<void(std::chrono::milliseconds)> esperar = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
    // A pause of the exchange that ends within this is waited out; a longer one refuses the
    // request unsent. The worker keeps it short (its thread serves every tab); a structure
    // job, alone on its thread, waits longer rather than stop between two legs.
    std::chrono::milliseconds espera_maxima{std::chrono::seconds{5}};
    // How long an order whose outcome is unclear keeps being looked up before it is reported
    // of unknown outcome.
    std::chrono::milliseconds prazo_da_consulta{std::chrono::seconds{60}};
    // The pauses per host; the process's own unless a test gives its own.
    std::shared_ptr<PausasDaBinance> pausas = pausas_da_binance();

    // The host of an environment: `Demo` the test host, any other the live one.
    const std::string& host(Ambiente ambiente) const { return ambiente == Ambiente::Demo ? demo : real; }
};

// HMAC-SHA256 (RFC 2104) of the message under the secret, as 64 lowercase hex digits.
std::string assinar_hmac_sha256(std::string_view segredo, std::string_view mensagem);

// Whole milliseconds since 1970-01-01 00:00 UTC, truncated; 0 for an instant before 1970.
std::uint64_t milissegundos_utc(std::chrono::system_clock::time_point t);

// How far behind the exchange's clock a signed request's timestamp may be (the `recvWindow` every
// signed query carries); the exchange refuses one more than 1 s ahead of its clock.
inline constexpr std::uint64_t kJanelaDeRecepcaoMs = 5000;

// The text that is signed: the pairs joined by "&", then the receive window and the timestamp.
std::string consulta_para_assinar(const Parametros& parametros, std::uint64_t ms);

// That text followed by "&signature=" and its signature.
std::string consulta_assinada(const Parametros& parametros, std::uint64_t ms, std::string_view segredo);

// `Busca` with `alvo` and the HTTP client's description of a transport failure, with the
// request's address (and so its query and signature) taken out of the description.
ErroDados texto_erro_http(std::string alvo, std::string_view descricao, std::string_view endereco = {});

// The HTTP client of the Binance clients: User-Agent "qor", the service's time-outs, and
// redirects never followed, so the key header can never be carried to another host.
// Failure: `Busca` with "(cliente http)".
std::expected<http::Cliente, ErroDados> cliente_http_binance(const ServicoAssinado& servico);

// The key and secret trimmed of surrounding white space; `Recusado` (code 0) "falta a chave
// ou o segredo da API da Binance nos Ajustes" when either is empty then.
std::expected<ChavesApi, ErroDados> chaves_aparadas(std::string_view chave, std::string_view segredo);

// The unsigned GET of an exchange-information path of `host` (no key header): its JSON, or `Busca`
// with the address for no reply, a status outside 200–299 or a body that is not JSON. While the host
// is paused after a 429 or 418 nothing is sent, and a 429 or 418 here pauses the host as a signed
// request's would: one more request during a ban is how the exchange lengthens it.
std::expected<json::Valor, ErroDados> obter_informacao_publica(const ServicoAssinado& servico, const std::string& host,
                                                               std::string_view caminho);

// Sends one signed request to `base` + `caminho` and hands back the reply whatever its
// status. A request that got no reply is `Busca` with the path.
std::expected<http::Resposta, ErroDados> enviar_assinado(const http::Cliente& http, std::string_view base,
                                                         const ChavesApi& chaves, http::Metodo metodo,
                                                         std::string_view caminho, const Parametros& parametros,
                                                         std::uint64_t ms);

// A reply body as JSON; a body that is not JSON is the JSON null.
json::Valor corpo_json(std::string_view corpo);

// The refusal of a reply outside 200–299: the member "code" when it is an integer that fits
// 64 signed bits, else the HTTP status; said in Portuguese, with the exchange's own words (the member
// "msg" when it is a text, else the first 200 characters of the body) in the diagnostic output.
ErroDados::Recusado recusa_da_binance(int status, const json::Valor& corpo, std::string_view texto);

// The value of a numeric reply header (the minute's weight, Retry-After): digits only, one
// leading "+" allowed, within 32 bits.
std::optional<std::uint32_t> ler_peso(std::string_view valor);

// ---- reading the exchange's numbers ----

// Decimals of a filter text: the characters after the first "." less trailing zeros
// ("0.0100" gives 2, "1.000" gives 0, "5" gives 0).
std::size_t casas_decimais(std::string_view texto);

// A text that reads completely as a finite decimal number.
std::optional<double> ler_decimal(std::string_view texto);

// A JSON number, or a JSON text that reads as a decimal, when finite; nothing otherwise.
std::optional<double> numero_finito(const json::Valor& valor);
// The same through a member pointer that may be null; 0 when nothing reads.
double decimal_ou_zero(const json::Valor* valor);
// A JSON integer that fits 64 signed bits.
std::optional<std::int64_t> inteiro_i64(const json::Valor* valor);
// An id the exchange writes either as a JSON integer or as a text of digits (`actualOrderId`,
// which is "" until there is one): nothing for "" or for anything that is not such an id.
std::optional<std::int64_t> id_em_numero_ou_texto(const json::Valor* valor);
// A JSON text member, or nothing.
const std::string* texto_do(const json::Valor* valor);

// Plain decimal notation for a request parameter, no exponent, with exactly `casas` decimals (no point for 0):
// the exchange reads a point ("0.001"), never the comma the screens show.
std::string texto_fixo(double valor, std::size_t casas);

// Snaps a value to a multiple of `passo`: a value within a millionth of a step of a
// multiple takes that multiple, any other goes down (`para_cima` false) or up. A value or
// step that is not finite, or a step not above 0, leaves the value as it is.
double arredondar_ao_passo(double valor, double passo, bool para_cima);

}  // namespace qor::data
