// Two sub-tabs of the analysis pane: "Níveis do plano" (the levels above and below the analysis price with
// their outcome so far, then the triggers) and "Histórico de análises" (every followed analysis of the asset,
// newest first, each openable in the pane).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "analise/carteira_ia.hpp"
#include "telas/analise/tabelas_do_plano.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

// The outcome word of a level, judged in its session: "não conferido", "abriu além", "rompeu", "respeitou",
// "em curso" or "não tocou".
CelulaDoPlano resultado_do_nivel(const ia::PontoGravado& p, ia::Data sessao, ia::DataHora agora,
                                 const ui::Paleta& paleta);

// True when the items hold both sessions (some `proximo`, some not).
bool sessoes_misturadas(std::span<const ia::PontoGravado> pontos);
bool sessoes_misturadas(std::span<const ia::GatilhoGravado> gatilhos);

// "Análise {} de {}" of the entry at `posicao` of a newest-first list of `total` (the newest is number total).
std::string numero_no_historico(std::size_t posicao, std::size_t total);
// "{} pontos · {} gatilhos · preço {}".
std::string tamanho_da_analise(const ia::Acompanhada& a);

void niveis_do_plano(const ia::Acompanhada& a, const ui::Paleta& p, ia::DataHora agora);

// `mais_novas_primeiro` as the pane keeps them; "Abrir" sets `posicao` to that entry. Only the rows in view are
// drawn.
void historico_de_analises(std::span<const ia::Acompanhada* const> mais_novas_primeiro, std::uint64_t& posicao,
                           const ui::Paleta& p, ia::DataHora agora);

}  // namespace qor::app::telas::analise
