#pragma once

#include <memory>
#include <string>

#include "worker/canal.hpp"
#include "worker/mensagens.hpp"
#include "worker/saida.hpp"
#include "worker/servicos.hpp"

namespace qor::app {

// The window's two ends of the worker: where it posts requests and where it drains replies.
struct ExtremosDoWorker {
    Canal<Pedido>::Remetente pedidos;
    Canal<Retorno>::Receptor retornos;
};

// Creates the four queues and starts "qor-fila", "qor-worker" and "qor-leve", detached.
// A thread that cannot be started stops the program with a text that names it.
ExtremosDoWorker iniciar_worker(std::shared_ptr<const ContextoJanela> janela, ServicosWorker servicos = {});

// The thread bodies, public so that tests can run them on threads of their own.
// "qor-fila": kinds 9, 10 and 11 to `leve`, every other kind to `trabalho`; ends when
// `pedidos` closes or a forward fails, closing both.
void rotear_pedidos(Canal<Pedido>::Receptor pedidos, Canal<Pedido>::Remetente trabalho,
                    Canal<Pedido>::Remetente leve);
// "qor-worker": the crypto kinds in place, every other kind through `atender_b3`.
void laco_trabalho(Canal<Pedido>::Receptor trabalho, Saida saida, ServicosWorker servicos);
// "qor-leve": candles, candle flows and option snapshots.
void laco_leve(Canal<Pedido>::Receptor leve, Saida saida, ServicosWorker servicos);

// The answer of a request whose handler ended in an exception, where the window expects that request's
// failure: a futures-account request's is its message reply (which frees the next one), any other's
// an error, which the outlet serving the request marks as that request's.
Retorno falha_inesperada(bool futuros, std::string_view causa);

// Serves one light request (kinds 9, 10, 11); any other kind is dropped without a reply.
// The feeds and flows it opens live in `cripto`; the short form gives each call its own.
struct EstadoCriptoLeve;
void atender_leve(const Pedido& pedido, EstadoCriptoLeve& cripto, const Saida& saida, const ServicosWorker& servicos);
void atender_leve(const Pedido& pedido, const Saida& saida, const ServicosWorker& servicos);

// Starting a named detached thread, and ending the program when one cannot be started,
// are the data layer's (its feeds start threads too).
using data::lancar_thread_nomeada;
using data::parar_programa;

}  // namespace qor::app
