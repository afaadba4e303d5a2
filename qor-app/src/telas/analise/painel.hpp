// The analysis pane of the "Análise da IA" tab (one ticker's followed analyses: header with the history
// navigation, the reference block, the operational plan and the bottom panel with its five sub-tabs) and the
// tab's header bar. UI thread; they read the application state and change only the tab state they are given.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "telas/analise/estado.hpp"
#include "ui/paleta.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app::telas::analise {

// What the pane and the header bar read each frame, borrowed for the frame.
struct ContextoDoPainel {
    const ia::Carteira& carteira;
    const std::map<std::string, SituacaoItem>& situacoes;  // a copy of the AI jobs' map
    const ListaDeAtivos* lista = nullptr;
    const BarrasDaAnalise* barras = nullptr;  // the 15-minute bars last received, of whichever ticker
    bool ocupado = false;                     // the status line shows a progress text
    bool pedidos_pendentes = false;
    ia::DataHora agora{};  // local
};

struct RespostaDoPainel {
    std::optional<std::string> ativo_mostrado;  // none without a ticker or without an analysis of it
    bool repintar = false;                      // a measured height changed: the layout settles next frame
};

RespostaDoPainel painel_da_analise(const ContextoDoPainel& c, EstadoAbaAnalise& estado,
                                   const std::optional<std::string>& ticker, const ui::Paleta& p);

// The line under "Sem análise gravada deste ativo": what to do for an analysis of an asset, marked for the next
// one or not, whose last one failed or not.
std::string convite_sem_analise(bool marcado, bool falhou);

struct RespostaDaBarra {
    bool montar_lista = false;
    bool conferir_analises = false;
};
RespostaDaBarra barra_da_aba(const ui::Paleta& p, const ListaDeAtivos& lista, const ContextoDoPainel& c,
                             EstadoAbaAnalise& estado);

// The past-instant option of the "Mais" menu: the checkbox and, while ticked, the hour and minute pickers.
void opcao_de_horario(EstadoAbaAnalise& estado, ia::Data pregao);

}  // namespace qor::app::telas::analise
