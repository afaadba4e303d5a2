// Sending a structure to Binance leg by leg, and zeroing it, on a job thread of its own.
// Each leg is a fill-or-kill limit order; when a leg fails, what already traded is undone at
// once, in reverse order, at the other side of the book, and whatever stays open is named
// in the run's failure text.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binance/registros.hpp"
#include "binance/situacao.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "openai/analise_ia.hpp"
#include "simulador_btc/andamento.hpp"
#include "simulador_btc/carteira.hpp"
#include "simulador_btc/execucao.hpp"

namespace qor::app::simulador_btc {

// One order of a run.
struct PernaOrdem {
    std::string simbolo;
    double quantidade = 0.0;   // contracts
    double preco = 0.0;        // limit: the side of the book the order takes
    bool vende = false;
    double preco_volta = 0.0;  // the other side, where a traded leg is undone

    bool operator==(const PernaOrdem&) const = default;
};

// What a run is for: the structure's name (its first letters and digits mark every client
// order id), its expiry, the followed structure it belongs to, opening or closing.
struct CabecalhoEnvio {
    std::string nome;
    Data vencimento{};
    std::optional<DataHora> alvo;
    Proposito proposito = Proposito::Montar;

    bool operator==(const CabecalhoEnvio&) const = default;
};

// The orders that open a suggested structure: each leg at the live row of its symbol (ask to
// buy, bid to sell), `quantidade` × `contratos`; buys first, the suggestion's order kept within
// each side. A text, and nothing to send, when a symbol left the chain or its row lacks a
// positive, finite bid or ask.
std::expected<std::vector<PernaOrdem>, std::string> pernas_para_montar(const data::EstruturaSugerida& sugerida,
                                                                       const std::vector<data::SerieCripto>& linhas,
                                                                       double contratos);

// The orders that close what the structure still holds at Binance: its open position, netted
// over the sending run's orders and undoings and any earlier zeroing, each symbol traded the
// other way (a long sold at the bid, a short bought back at the ask); buys first. A text when
// an order of the structure is of unknown outcome (it must be looked up first), nothing is
// open, or a symbol left the chain or lacks a side of the book.
std::expected<std::vector<PernaOrdem>, std::string> pernas_para_zerar(const Acompanhada& estrutura,
                                                                      const std::vector<data::SerieCripto>& linhas);

// Places the legs one after another and undoes, on a failure, every quantity that traded
// (the executed part of a partly filled leg included; never a leg whose outcome the exchange
// could not tell). Never fails as a whole: every problem is written into `falha`. Blocks.
Envio enviar_pernas(const data::ClienteOrdens& cliente, const std::map<std::string, data::FiltroSerie>& filtros,
                    const std::vector<PernaOrdem>& pernas, const CabecalhoEnvio& cabecalho, DataHora quando);

// What a job is started with. `servico` holds the exchange's hosts and the clock of `quando`.
struct EntradaDoTrabalho {
    Ambiente ambiente = Ambiente::Papel;
    std::string chave;
    std::string segredo;
    std::vector<PernaOrdem> pernas;
    CabecalhoEnvio cabecalho;
    std::shared_ptr<Andamento> andamento;
    std::function<void()> repintar;
    data::ServicoAssinado servico = data::servico_opcoes_binance();
};

// The body of a job: client, filters, the run; then the final state is published, `versao`
// moves, and the window is asked to repaint. Exactly one final state per job.
void trabalho_enviar_estrutura(const EntradaDoTrabalho& entrada);
void trabalho_zerar_estrutura(const EntradaDoTrabalho& entrada);

// On the UI thread: starts the job on an unnamed detached thread unless one runs (then the
// input is dropped and false is returned). `lancar` empty: a real thread.
bool iniciar_envio(EntradaDoTrabalho entrada, const data::LancarThread& lancar = {});
bool iniciar_zeragem(EntradaDoTrabalho entrada, const data::LancarThread& lancar = {});

}  // namespace qor::app::simulador_btc
