#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "binance/servicos.hpp"
#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/assinatura.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The USD-M futures REST hosts of the table (live and test network); "/fapi" is added by the client.
ServicoAssinado servico_futuros_binance(const ServicosCripto& hosts = {});

// The user's Binance USD-M futures account. Built anew for each futures request of the
// worker and dropped at its end; never built for `Papel`.
struct ClienteFuturos {
    ChavesApi chaves;
    http::Cliente http;
    Ambiente ambiente = Ambiente::Demo;
    ServicoAssinado servico;

    // `Papel` is refused first ("o ambiente está em papel: nenhuma ordem de futuro sai do
    // app"), then a key or secret empty after trimming; an HTTP client that cannot be built is `Busca`.
    static std::expected<ClienteFuturos, ErroDados> novo(Ambiente ambiente, std::string_view chave,
                                                          std::string_view segredo,
                                                          ServicoAssinado servico = servico_futuros_binance());

    // "<host>/fapi" of the client's environment.
    std::string base_futuros() const;

    // One signed request. Every reply, refusals included, updates `peso_usado` from its
    // header "x-mbx-used-weight-1m". A refusal is `Recusado` with the exchange's code and, for
    // the codes the setups meet, a Portuguese text before the exchange's own message.
    std::expected<json::Valor, ErroDados> pedido_assinado(http::Metodo metodo, std::string_view caminho,
                                                          const Parametros& parametros) const;
};

// The request weight of the current minute as the last signed futures reply counted it; 0
// until one arrives. Written by the worker thread, read by the screens, without a lock.
std::uint32_t peso_usado();

// The value of a weight header: digits only (one leading "+" allowed), within 32 bits.
std::optional<std::uint32_t> ler_peso(std::string_view valor);

// The refusal of a futures reply outside 200–299, with the Portuguese texts of the known codes.
ErroDados::Recusado recusa_de_futuros(int status, const json::Valor& corpo, std::string_view texto);

// The exchange's "order does not exist" (a cancel or a look-up of an order that is gone).
inline constexpr std::int64_t kOrdemNaoExiste = -2011;
inline constexpr std::int64_t kOrdemNaoEncontrada = -2013;

}  // namespace qor::data
