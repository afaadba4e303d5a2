// The structures the Bitcoin analysis suggested, on the options tab between the expiry chooser and the chain:
// each priced from the live chain with its legs, premium, extremes at expiry and reasoning, and, on Binance in
// demo or real, the button that asks to send it, with its confirmation dialog.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "analise/trabalhos_ia.hpp"
#include "binance/registros.hpp"
#include "binance_ordens/ambiente.hpp"
#include "modal/modal.hpp"
#include "simulador_btc/andamento.hpp"

namespace qor::app::telas::estruturas {

// What the central panel tells the area about sending, every frame.
struct ContextoDeEnvio {
    std::optional<std::size_t> confirmacao_pendente;  // the structure whose send dialog is open
    std::vector<bool> ja_enviadas;                    // per suggestion, in list order
    simulador_btc::EstadoAndamento andamento;         // a copy of the jobs' progress
    double contratos_por_perna = 0.01;
    bool tem_chave = false;
    data::Ambiente ambiente = data::Ambiente::Papel;  // `papel` off Binance
};

struct RespostaDasSugestoes {
    std::optional<std::size_t> abrir_confirmacao;  // a send button
    std::optional<std::size_t> enviar;             // the send dialog confirmed
    bool descartar = false;                        // a "Fechar" of the suggestions
    bool fechar = false;                           // the send dialog or the job panel dismissed
};

// Draws the area for the analysis outcome `estado` (nothing while none or running).
void area_das_sugestoes(const EstadoAnaliseCripto& estado, const std::vector<data::SerieCripto>& linhas,
                        const ContextoDeEnvio& envio, const modal::AmbienteModal& ambiente_modal,
                        RespostaDasSugestoes& resposta);

}  // namespace qor::app::telas::estruturas
