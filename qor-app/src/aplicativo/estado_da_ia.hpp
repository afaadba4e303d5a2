#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "analise/carteira_ia.hpp"
#include "analise/trabalhos_ia.hpp"
#include "telas/analise/estado.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app {

// What the window keeps of the AI analysis: the followed analyses, the two shared records
// of the jobs, the follow-up latch, the confirmations and the tab's state.
struct EstadoDaIa {
    ia::Carteira carteira;
    std::shared_ptr<EstadoTrabalhos> trabalhos = std::make_shared<EstadoTrabalhos>();
    std::shared_ptr<AnaliseCripto> analise_cripto = std::make_shared<AnaliseCripto>();
    std::uint64_t visto_analise_cripto = 0;
    // Set when the follow-up was asked for; cleared when new analyses arrive or the file is
    // read again, so that it is asked for once more.
    bool acompanhamento_pedido = false;
    bool confirmar_mercado_fechado = false;
    bool confirmar_analise = false;
    // The tab's UI state: the marked assets and the past instant of a retrospective analysis among it.
    telas::analise::EstadoAbaAnalise aba;
    bool lote_rodando = false;  // the batch was running on the last frame
    // The refusal of an analysis the notice shows (what the AI settings lack, for one): it follows the settings.
    std::optional<std::string> recusa_no_aviso;

    // The asset list of the tab: built by the worker for the loaded session, dropped when another loads.
    std::optional<telas::analise::ListaDeAtivos> lista_de_ativos;
    std::optional<std::string> falha_da_lista;
    std::optional<ia::Data> data_da_lista_de_ativos;  // the session a list was last asked for
    bool lista_pedida = false;                       // a list request awaits its reply
    // The 15-minute bars of the shown asset.
    std::optional<std::string> ticker_das_barras;
    std::optional<telas::analise::BarrasDaAnalise> barras_da_analise;
    std::optional<ia::DataHora> ultimo_pedido_de_barras;  // the last request made while the market was open
};

}  // namespace qor::app
