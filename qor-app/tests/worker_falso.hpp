#pragma once

#include "aplicativo/aplicativo.hpp"
#include "worker/canal.hpp"
#include "worker/mensagens.hpp"

namespace qor::teste {

// Points the application's start-up at a worker that never runs: what the window posts lands in
// `pedidos`, and the test answers through `retornos`. No pulse thread is started. Both ends must
// outlive the application.
inline void ligar_worker_falso(app::AmbienteDoAplicativo& a, app::Canal<app::Pedido>::Receptor& pedidos,
                               app::Canal<app::Retorno>::Remetente& retornos) {
    a.iniciar_worker = [&pedidos, &retornos](std::shared_ptr<const app::ContextoJanela>) {
        auto [ptx, prx] = app::Canal<app::Pedido>::criar();
        auto [rtx, rrx] = app::Canal<app::Retorno>::criar();
        pedidos = std::move(prx);
        retornos = std::move(rtx);
        return app::ExtremosDoWorker{std::move(ptx), std::move(rrx)};
    };
    a.iniciar_pulsos = [](auto&&...) {};
}

}  // namespace qor::teste
