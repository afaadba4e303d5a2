#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binance/servicos.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"
#include "mapa.hpp"

namespace qor::data {

// The chain of one exchange for the gamma computation.
struct CadeiaCripto {
    std::vector<core::SerieOpcao> series;
    double indice = 0.0;  // the spot: the exchange's BTC index in US dollars
    double taxa = 0.0;    // risk-free rate per year, as a fraction
    core::DataHora quando{};  // UTC moment of the snapshot
};

using Pares = std::vector<std::pair<std::string, std::string>>;
using AgoraUtc = std::function<std::chrono::system_clock::time_point()>;

// The options REST base: the live host (public data never goes to the testnet) + "/eapi/v1".
std::string base_opcoes_binance(const ServicosCripto& servicos);

// The client of the public Binance requests: User-Agent "qor", 10 s to connect, 30 s in all.
std::expected<http::Cliente, std::string> cliente_publico_binance();

// `Busca` of a label and the client's text.
ErroDados erro_de_busca(std::string rotulo, std::string erro);

// GET base + caminho with the pairs as the query. A transport failure, a status 400–599 or
// (for the JSON form) a body that is not JSON give `Busca` with the address. With `pausas`,
// a host under a pause the exchange asked for is not asked at all (`Busca` with the pause),
// and a 429 or 418 starts one, for its Retry-After when the reply gives it.
// `servico` names the host's service in the pause's text; `agora` is the clock the pause is read with.
std::expected<std::string, ErroDados> obter_texto_binance(const http::Cliente& cliente, const std::string& base,
                                                          std::string_view caminho, const Pares& pares,
                                                          PausasDaBinance* pausas,
                                                          std::string_view servico = "a Binance",
                                                          const AgoraUtc& agora = std::chrono::system_clock::now);
std::expected<json::Valor, ErroDados> obter_json_binance(const http::Cliente& cliente, const std::string& base,
                                                         std::string_view caminho, const Pares& pares,
                                                         PausasDaBinance* pausas,
                                                         std::string_view servico = "a Binance",
                                                         const AgoraUtc& agora = std::chrono::system_clock::now);

// The series of a mark list reply (BTC symbols only, in the exchange's order), the rate the
// first usable element gives, and the expiry keys found. Fails only on a reply that is not
// JSON (`Busca` with `url`) or not a list (`Formato`).
struct MarcasLidas {
    std::vector<core::SerieOpcao> series;
    std::optional<double> taxa;
    std::vector<std::string> chaves;  // ascending, distinct
};
std::expected<MarcasLidas, ErroDados> ler_marcas_binance(std::string_view corpo, const std::string& url);

// Joins an open-interest reply into the series: the first series of each symbol takes the
// `sumOpenInterest` of its element; a reply that is not a list (or not JSON) changes nothing.
void juntar_open_interest(std::vector<core::SerieOpcao>& series, std::string_view resposta);

// Walks the elements of an open-interest reply with a `symbol` text and a `sumOpenInterest` finite
// number text, in order. False when the reply is not JSON; a reply that is not a list gives none.
bool percorrer_open_interest(std::string_view resposta, const std::function<void(std::string_view, double)>& aplicar);

// The Binance chain: marks, index, then the open interest of each expiry.
std::expected<CadeiaCripto, ErroDados> buscar_cadeia_binance(const ServicosCripto& servicos,
                                                             const AgoraUtc& agora = std::chrono::system_clock::now);

}  // namespace qor::data
