// Sending a suggested structure to Binance and zeroing a followed one, from the window: the
// state the window keeps of the jobs, and the rules that attach a finished run to its structure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "binance/situacao.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "simulador_btc/andamento.hpp"
#include "simulador_btc/carteira.hpp"
#include "simulador_btc/envio_de_pernas.hpp"

namespace qor::app {

// Where the jobs reach the exchange and how their threads start (tests give theirs).
struct AmbienteDosEnvios {
    data::ServicoAssinado servico = data::servico_opcoes_binance();
    data::LancarThread lancar;  // empty: a real unnamed, detached thread
};

struct EstadoDosEnvios {
    std::shared_ptr<simulador_btc::Andamento> andamento = std::make_shared<simulador_btc::Andamento>();
    std::uint64_t ultima_versao_vista = 0;
    // The name of the structure of the last job started: a run that finds no place to be
    // attached is kept under it.
    std::string nome_em_curso;
    // Client ids of the orders of unknown outcome being looked up again now, each at most once.
    std::set<std::string> em_conferencia;
};

// `contratos_por_perna` when finite and at least 0.01, else 0.01.
double contratos_do_envio(double contratos_por_perna);

// The run's expiry is the structure's, it has as many forward orders as the structure has
// legs, and each leg, in order, has an order of the same symbol and side.
bool execucao_confere(const simulador_btc::Envio& envio, const simulador_btc::Acompanhada& estrutura);

// Whether any order of the run, forward or undoing, traded something at the exchange, or may
// have (its outcome unknown).
bool envio_negociou(const simulador_btc::Envio& envio);

// What attaching one finished run did to the followed structures.
struct Anexacao {
    bool mudou = false;                 // the list changed and must be saved
    std::optional<std::string> aviso;  // for the notice slot
};

// Attaches a finished run to the structure it belongs to (its `alvo`, or for an opening run
// without one the newest unsettled, unsent structure that matches it), as `execucao` or
// `zeragem`. A zeroing run of a sent structure whose stored zeroing left legs open in that
// environment joins the stored one (its orders appended, its failure noted). A run that traded is
// never dropped: when it has no structure, or its structure already holds a run of that kind, it
// is kept as a structure of its own, named `nome`, and the notice says so. A run that traded
// nothing changes nothing.
Anexacao anexar_envio(simulador_btc::Carteira& carteira, const simulador_btc::Envio& envio, std::string_view nome);

// Writes what a look-up found about an order of unknown outcome into the structure registered at
// `registrada`, when that order is in one of its runs of environment `ambiente`; changes nothing
// otherwise, and the notice says why.
Anexacao anexar_conferencia(simulador_btc::Carteira& carteira, simulador_btc::DataHora registrada,
                            std::string_view id_cliente, data::Ambiente ambiente, const data::Preenchimento& achada);

}  // namespace qor::app
