// Orders of a sent structure whose outcome the exchange never told, and what a later look-up
// at Binance, by client id, settles about them. UI thread; pure functions of their arguments.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "simulador_btc/carteira.hpp"
#include "simulador_btc/execucao.hpp"

namespace qor::app::simulador_btc {

// One order of unknown outcome in a structure's runs, with what looking it up needs.
struct OrdemEmDuvida {
    std::string simbolo;
    std::string id_cliente;
    bool comprada = false;
    double preco = 0.0;  // the limit it was sent at
    // The run's environment: the only account that can tell about it.
    Ambiente ambiente = Ambiente::Demo;

    bool operator==(const OrdemEmDuvida&) const = default;
};

// The orders of unknown outcome of both runs, forward orders and undoings, in the order met.
std::vector<OrdemEmDuvida> ordens_em_duvida(const Acompanhada& a);

// Writes what the exchange answered about the order of unknown outcome with that client id into
// its run, in its place: an executed quantity then counts like any fill (open position, cash,
// zeroing, the account check); an order the exchange ended without trading, or has no record of,
// is known as not executed. The run's failure text gets a note of what was found, which is also
// returned. Nothing changes, and a text says why, when no such order is of unknown outcome in
// the structure, or the answer does not end the order (still open at the exchange, no status).
std::expected<std::string, std::string> aplicar_conferencia(Acompanhada& a, std::string_view id_cliente,
                                                            const Preenchimento& achada);

}  // namespace qor::app::simulador_btc
