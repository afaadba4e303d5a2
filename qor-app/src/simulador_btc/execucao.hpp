// The order runs of a followed structure: one attempt to open (`montar`) or close (`zerar`) its
// legs at Binance, leg by leg. These records are the only memory of what really reached the
// exchange, so they are kept whole in the structure's file and never changed once stored.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "json/data_hora.hpp"
#include "json/escritor.hpp"
#include "json/leitor.hpp"

namespace qor::app::simulador_btc {

using data::Ambiente;
using data::Preenchimento;
using Data = std::chrono::year_month_day;
using DataHora = data::json::DataHora;  // UTC, without zone

enum class Proposito { Montar, Zerar };

// One run. `falha` is absent exactly when every forward leg got an executed fill.
struct Envio {
    Ambiente ambiente = Ambiente::Demo;
    DataHora quando{};  // when the first order was about to leave
    Data vencimento{};
    std::vector<Preenchimento> pernas;       // forward orders, in the order sent
    std::vector<Preenchimento> desmontadas;  // orders that undid executed legs after a failure
    std::optional<std::string> falha;
    Proposito proposito = Proposito::Montar;
    std::optional<DataHora> alvo;  // `registrada` of the structure the run belongs to

    bool operator==(const Envio&) const = default;
};

// An order that really traded: an executed quantity above zero under a status the exchange
// gives to a finished order ("FILLED", or the executed part of one that ended "PARTIALLY_FILLED",
// "EXPIRED" or "CANCELED"). An order whose status is unknown never counts. Every sum, position
// and grid counts only these.
bool executada(const Preenchimento& p);

// An order whose outcome the exchange never told (no clear reply, and no look-up answered in
// time), or recorded with a status that does not end it and nothing traded ("ACCEPTED",
// "NEW"): it may or may not be at the account. Kept in the run so the user sees it and checks
// it at the exchange; it never counts as executed.
inline constexpr const char* kSituacaoDesconhecida = "DESCONHECIDA";
bool de_estado_desconhecido(const Preenchimento& p);

const char* texto_do_proposito(Proposito p);

// JSON of one run, every key always present in its fixed order.
void escrever_envio(data::json::Escritor& e, const Envio& envio);

// Reads one run: unknown keys skipped, a repeated key refused; `desmontadas` missing is
// empty, `falha` and `alvo` missing or null are absent, `proposito` missing is `montar`.
data::json::Resultado<Envio> ler_envio(data::json::Leitor& l);

}  // namespace qor::app::simulador_btc
