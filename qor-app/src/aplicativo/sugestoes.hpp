// The structures the Bitcoin analysis suggests, as the options tab shows them: the last outcome of the
// analysis, the send awaiting confirmation, and the market input assembled from the live chain when the user
// asks for a suggestion.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ajustes/ajustes.hpp"
#include "analise/trabalhos_ia.hpp"
#include "aplicativo/mercado.hpp"
#include "openai/analise_btc.hpp"
#include "telas/estruturas/sugeridas.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

// A send the user asked for and has not confirmed yet. The structure itself is kept with its position so that a
// confirmation can only ever send the structure the dialog showed, even if a new analysis replaced the list.
struct EnvioAConfirmar {
    std::size_t indice = 0;
    data::EstruturaSugerida estrutura;
};

struct EstadoDasSugestoes {
    // The last outcome taken from the analysis slot (nothing, running, the list or a failure).
    EstadoAnaliseCripto estado = ia::Parada{};
    // A finished list not yet taken into the structure simulator; whoever follows it takes and clears it.
    std::optional<std::vector<data::EstruturaSugerida>> a_acompanhar;
    std::optional<EnvioAConfirmar> envio_a_confirmar;
};

// What the simulator and positions tabs keep between frames (none of it saved).
struct VistasDasEstruturas {
    std::uint8_t filtro_simulador = 0;  // "Somente abertas"
    std::optional<core::DataHora> excluir_pendente;
    std::uint8_t filtro_posicoes = 0;
    std::optional<core::DataHora> zerar_pendente;
};

// The series of the live snapshot as the analysis reads them, in the snapshot's order.
std::vector<data::LinhaCadeiaIa> linhas_para_a_ia(const std::vector<data::SerieCripto>& series);

// The analysis input from the live snapshot: the series nearest the index per expiry, one summary per expiry
// with its gamma map over the whole snapshot, and the statistics of the candle list spanning the longest time
// (`candidatos` as (minutes, candles), the later winning a tie).
data::DadosAnaliseBtc dados_da_analise_btc(const RetratoDeOpcoes& retrato, double taxa, bool convencao_invertida,
                                           std::chrono::system_clock::time_point agora,
                                           const std::vector<std::pair<std::uint32_t, std::vector<data::Candle>>>& candidatos);

// The structure at `indice` of a finished list, when it is still exactly `confirmada`.
const data::EstruturaSugerida* sugerida_confirmada(const EstadoAnaliseCripto& estado, std::size_t indice,
                                                   const data::EstruturaSugerida& confirmada);

// The quantity multiplier of a structure's legs: the market's setting when finite and not below the market's
// minimum (0.01 on Binance, 0.1 on Deribit), else that minimum.
double contratos_por_perna(const Ajustes& ajustes, Mercado mercado);

}  // namespace qor::app
