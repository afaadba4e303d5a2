#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "binance/servicos.hpp"
#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/assinatura.hpp"
#include "binance_ordens/cliente_assinado.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The USD-M futures REST hosts of the table (live and test network); "/fapi" is added by the client.
ServicoAssinado servico_futuros_binance(const ServicosCripto& hosts = {});

// The user's Binance USD-M futures account, over the one signed-request client with the
// prefix "/fapi": every reply, refusals included, updates `peso_usado` from its header
// "x-mbx-used-weight-1m", and a refusal is `Recusado` with the exchange's code and, for the
// codes the setups meet, a Portuguese text before the exchange's own message
// (`recusa_de_futuros`). Built anew for each futures request of the worker and dropped at its
// end; never built for `Papel`.
struct ClienteFuturos : ClienteAssinado {
    // `Papel` is refused first ("o ambiente está em papel: nenhuma ordem de futuro sai do
    // app"), then a key or secret empty after trimming; an HTTP client that cannot be built is `Busca`.
    static std::expected<ClienteFuturos, ErroDados> novo(Ambiente ambiente, std::string_view chave,
                                                          std::string_view segredo,
                                                          ServicoAssinado servico = servico_futuros_binance());

    // "<host>/fapi" of the client's environment.
    std::string base_futuros() const { return base(); }
};

// The refusal of a futures reply outside 200–299, with the Portuguese texts of the known codes.
ErroDados::Recusado recusa_de_futuros(int status, const json::Valor& corpo, std::string_view texto);

}  // namespace qor::data
