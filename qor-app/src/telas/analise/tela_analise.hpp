// The "Análise da IA" tab of the B3 market: the asset list with its search, filter, sort and marks, the
// analyse and queue buttons, and the analysis pane of the hovered or fixed asset. The shell calls it every
// frame the tab is shown and carries out what it returns; it never posts, saves or locks anything.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "telas/analise/estado.hpp"
#include "ui/paleta.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app::telas::analise {

struct EntradaDaAba {
    const ListaDeAtivos* lista = nullptr;  // none until the worker built it
    const std::optional<std::string>& falha_da_lista;
    const ia::Carteira& carteira;
    const std::map<std::string, SituacaoItem>& situacoes;  // a copy of the AI jobs' map, taken this frame
    bool trabalho_pendente = false;                        // a batch runs or assets wait
    bool ocupado = false;                                  // the status line shows a progress text
    bool pedidos_pendentes = false;
    const BarrasDaAnalise* barras = nullptr;
    ia::DataHora agora{};  // local
};

// What the user asked for in this frame.
struct AcoesDaAba {
    std::optional<std::string> ativo_mostrado;  // the ticker whose analysis the pane shows
    bool montar_lista = false;
    bool analisar = false;
    bool cancelar_fila = false;
    bool conferir_analises = false;
    bool repintar = false;  // a measured height changed: draw once more so the layout settles
};

AcoesDaAba tela_analise(const EntradaDaAba& e, EstadoAbaAnalise& estado, const ui::Paleta& p);

}  // namespace qor::app::telas::analise
