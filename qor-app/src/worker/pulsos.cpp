/*
 * Turns two shared subscriptions into periodic requests on the worker queue. Each loop sleeps
 * first, copies its subscription under the mutex and sends only after releasing it, so a changed
 * subscription takes effect at a later cycle without restarting anything. The launcher gives each
 * loop its own detached thread.
 */
#include "worker/pulsos.hpp"

#include <exception>
#include <thread>

#include "worker/worker.hpp"

namespace qor::app {

namespace {
void esperar(const Dormir& dormir, std::chrono::milliseconds d) {
    if (dormir) {
        dormir(d);
    } else {
        std::this_thread::sleep_for(d);
    }
}
}  // namespace

void pulso_cinco_segundos(Canal<Pedido>::Remetente pedidos, std::shared_ptr<AssinaturaCandles> assinatura,
                          Dormir dormir, std::chrono::milliseconds periodo) {
    // The request owns the ticket and this pointer only watches it, so it expires once the last
    // copy of the request is destroyed.
    std::weak_ptr<const FichaDoPulso> em_andamento;
    std::optional<AssinaturaCandles::Dados> de_quem;
    for (;;) {
        esperar(dormir, periodo);
        std::optional<AssinaturaCandles::Dados> copia;
        {
            std::lock_guard trava(assinatura->trava);
            copia = assinatura->assinatura;
        }
        if (!copia) continue;
        // Holds back only a repeat: a switch from 5 to 15 minutes goes out even while the 5-minute
        // request is still pending.
        if (!em_andamento.expired() && de_quem == copia) continue;
        auto ficha = std::make_shared<const FichaDoPulso>();
        em_andamento = ficha;
        // Must precede the send, which moves the path and the ticker out of `copia`.
        de_quem = copia;
        if (!pedidos.enviar(
                BuscarCandles{std::move(copia->pasta_cache), std::move(copia->ativo), copia->minutos, std::move(ficha)})) {
            return;
        }
    }
}

void pulso_segundo(Canal<Pedido>::Remetente pedidos, std::shared_ptr<EstadoFluxo> fluxo, Dormir dormir,
                   std::chrono::milliseconds periodo) {
    for (;;) {
        esperar(dormir, periodo);
        std::optional<EstadoFluxo::Dados> copia;
        {
            std::lock_guard trava(fluxo->trava);
            copia = fluxo->assinatura;
        }
        if (!copia) continue;
        for (const std::uint32_t minutos : copia->intervalos) {
            if (!pedidos.enviar(LerFluxoDeCandles{copia->pasta_cache, minutos})) return;
        }
    }
}

void iniciar_pulsos(const Canal<Pedido>::Remetente& pedidos, std::shared_ptr<AssinaturaCandles> assinatura,
                    std::shared_ptr<EstadoFluxo> fluxo, Dormir dormir) {
    try {
        // `dormir` is copied here because the second thread still needs it.
        std::thread(pulso_cinco_segundos, pedidos, std::move(assinatura), dormir, kPeriodoCandles).detach();
    } catch (const std::exception&) {
        parar_programa("subir o pulso de cinco segundos");
    }
    try {
        std::thread(pulso_segundo, pedidos, std::move(fluxo), std::move(dormir), kPeriodoFluxo).detach();
    } catch (const std::exception&) {
        parar_programa("subir o pulso de um segundo");
    }
}

}  // namespace qor::app
