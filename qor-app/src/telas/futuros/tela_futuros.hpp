// The "Futuros" tab of the Binance market: what the last Bitcoin gamma map says, the gamma-map setup's state
// and open position, its scoreboard and recorded trades, and its parameters. The screen edits the parameters
// in place and hands every other request back as a flag; the window applies them (`aplicar_acoes`) and saves.
#pragma once

#include <vector>

#include "futuros/acoes.hpp"
#include "futuros/regras.hpp"
#include "ui/paleta.hpp"

namespace qor::app::futuros {

// The tab over the space available. `agora`: UTC now; `cadeia_chegando`: the live option feed is arriving.
AcoesDoFuturos cabecalho(Carteira& carteira, DataHora agora, bool cadeia_chegando);

// The tab's four framed panels, each at the cursor.
void painel_de_situacao(const Carteira& carteira, DataHora agora, bool cadeia_chegando, const ui::Paleta& p);
void painel_da_posicao(const Carteira& carteira, DataHora agora, const ui::Paleta& p, AcoesDoFuturos& acoes);
void painel_de_ajustes(Setup& setup, bool ligado, const ui::Paleta& p, AcoesDoFuturos& acoes);

// The map's rows in the current 4-column grid: `primeira` for the dampening side and the call wall, `segunda`
// for the amplifying side and the put wall.
void grade_do_mapa(const Mapa& mapa, ui::Cor primeira, ui::Cor segunda);
// The whole scoreboard panel: title, statistics and the trades, newest first.
void tabela_de_operacoes(const Carteira& carteira, const ui::Paleta& p, DataHora agora);
// The statistics in the current 6-column grid.
void grade_do_placar(const EstatisticasFuturos& e, ui::Cor azul, ui::Cor vermelho, ui::Cor ambar,
                     const Carteira& carteira);
// The trades table, newest first, scrolling past 14 rows.
void tabela_operacoes_futuros(const std::vector<Operacao>& operacoes, ui::Cor azul, ui::Cor vermelho, ui::Cor ambar,
                              DataHora agora);

}  // namespace qor::app::futuros
