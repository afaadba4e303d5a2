// The worker's progress lines and failures, and where each failure is told.
#include "aplicativo/aplicativo.hpp"

namespace qor::app {

void Aplicativo::receber(Progresso r) {
    status = std::move(r.texto);
}

void Aplicativo::receber(Erro r) {
    if (r.de_fundo) {
        // The chart pulse fails every 5 s while the service is down: say it only
        // while nothing else is being said or waited for.
        if (!status && !aviso) aviso = std::move(r.texto);
        return;
    }
    status.reset();
    if (ia.lista_pedida) {
        ia.lista_pedida = false;
        ia.falha_da_lista = r.texto;
    }
    aviso = std::move(r.texto);
    // Any failure, the awaited session's included, cancels the pending day list.
    candidatos.depois_do_pregao = DepoisDoPregao::Nada;
}

}  // namespace qor::app
