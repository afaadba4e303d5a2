#include "simulador_btc/andamento.hpp"

namespace qor::app::simulador_btc {

EstadoAndamento Andamento::retrato() const {
    std::lock_guard l(trava);
    return estado;
}

void Andamento::publicar(EstadoAndamento novo) {
    EstadoAndamento velho;
    {
        std::lock_guard l(trava);
        velho = std::exchange(estado, std::move(novo));
    }
    // The old state (a whole run perhaps) is dropped outside the lock.
}

bool enviando(const EstadoAndamento& estado) { return std::holds_alternative<andamento::Enviando>(estado); }

}  // namespace qor::app::simulador_btc
