// The "Simulador" tab of the crypto markets: the structures followed on paper, newest first, each with its
// premium, what unwinding it now would give (or its settlement), its legs at entry and now, its extremes at
// expiry and, when it was sent to Binance, the cash of that run. Deleting one goes through a confirmation.
// Draws only; the central panel carries out the returned actions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "binance/registros.hpp"
#include "mapa.hpp"
#include "modal/modal.hpp"
#include "simulador_btc/carteira.hpp"

namespace qor::app::telas::estruturas {

struct AcoesSimulador {
    std::optional<core::DataHora> pedir_exclusao;      // a delete button clicked
    std::optional<core::DataHora> confirmar_exclusao;  // the delete dialog confirmed
    std::uint8_t filtro_simulador = 0;                 // the status filter after this frame
    bool fechar_dialogo = false;                       // the delete dialog closed without confirming
};

// `linhas`: the rows of the last live snapshot (empty before the first); `agora`: UTC.
AcoesSimulador tela_estruturas_sugeridas(const simulador_btc::Carteira& carteira,
                                         const std::vector<data::SerieCripto>& linhas, core::DataHora agora,
                                         std::uint8_t filtro_simulador, std::optional<core::DataHora> excluir_pendente,
                                         const modal::AmbienteModal& ambiente_modal = {});

}  // namespace qor::app::telas::estruturas
