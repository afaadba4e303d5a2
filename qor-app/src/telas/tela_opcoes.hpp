// The "Opções" tab of the crypto markets: the spot, the time to the chosen expiry, the live feed's state and
// the suggestion button, the expiry chooser, then the chain of that expiry with calls left and puts right of
// the strike. Draws from the last live snapshot; returns the user's choices for the central panel.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "mapa.hpp"
#include "analise/trabalhos_ia.hpp"
#include "modal/modal.hpp"
#include "telas/cadeia_de_opcoes.hpp"
#include "telas/estruturas/sugeridas.hpp"
#include "ui/paleta.hpp"
#include "worker/mensagens.hpp"

namespace qor::app::telas {

struct RespostaOpcoes {
    std::optional<std::size_t> abrir_confirmacao;  // a suggested structure's send button
    std::optional<std::size_t> enviar;             // the send dialog confirmed
    std::optional<Data> vencimento;                // another expiry clicked
    bool sugerir = false;                          // "Sugerir estrutura"
    bool descartar = false;                        // the suggestions' "Fechar"
    bool fechar = false;                           // the send dialog or job panel dismissed
};

// What the suggestion control and the suggested structures need of the Bitcoin analysis.
struct EstadoDaSugestao {
    bool analisando = false;  // the analysis is running: "Sugerindo..." and no click
    const EstadoAnaliseCripto* resultado = nullptr;  // its last outcome; none draws no structure
    estruturas::ContextoDeEnvio envio;
    modal::AmbienteModal modal;
};

// One frame of the tab. `retrato` is the last live snapshot of the selected market (none before the first);
// `pedido` the expiry the user last chose; `agora_utc` the current UTC time.
RespostaOpcoes tela_opcoes(const RetratoDeOpcoes* retrato, std::optional<Data> pedido, core::DataHora agora_utc,
                           const EstadoDaSugestao& sugestao);

// The chain table of one expiry: 15 columns, 20-point rows, only the rows in view drawn.
void tabela_cadeia_de_opcoes(const RetratoDeOpcoes& retrato, Data vencimento, const ui::Paleta& p);

}  // namespace qor::app::telas
