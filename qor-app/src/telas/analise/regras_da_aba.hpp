// The rules of the "Análise da IA" tab that need no window: the per-asset summary of the followed analyses,
// the search, filter and sort of the asset list, the default fixed asset and the analyse button's state.
// Rebuilt every frame from the application state; nothing here keeps anything.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "telas/analise/estado.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app::telas::analise {

using Resumos = std::map<std::string, ResumoDoAtivo>;

// One summary per ticker with followed analyses, file order deciding ties of `registrada` (the first stays).
// `situacao` gives the status of an analysis (none leaves the summaries without one).
Resumos resumir_analises(std::span<const ia::Acompanhada> analises,
                         SituacaoAnalise (*situacao)(const ia::Acompanhada&) = nullptr);

// The search as compared: surrounding white space removed, upper case.
std::string normalizar_busca(std::string_view busca);
// Empty search, or the search found in the upper-cased ticker.
bool passa_na_busca(std::string_view busca_normalizada, std::string_view ticker);
bool passa_no_filtro(FiltroAnalises filtro, const ResumoDoAtivo* resumo);

// The rows of the list that pass the search and the filter, stably sorted by the tab's key and direction.
std::vector<const LinhaAtivo*> ativos_mostrados(const ListaDeAtivos& lista, const EstadoAbaAnalise& estado,
                                                const Resumos& resumos);

// While nothing is fixed, the first shown asset with a summary becomes the fixed one.
void escolher_padrao(EstadoAbaAnalise& estado, std::span<const LinhaAtivo* const> mostrados, const Resumos& resumos);

// A click on a sort header: another key sorts by it (ascending only for the ticker); the same key inverts.
void aplicar_clique_de_ordem(EstadoAbaAnalise& estado, OrdemAnalises clicada);
// A click on a row fixes its asset; the history goes back to the newest when the fixed asset changes.
void aplicar_clique_no_ativo(EstadoAbaAnalise& estado, const std::string& ticker);

// "{} disponíveis" when nothing is filtered out, else "{} de {}".
std::string contagem_de_ativos(std::size_t mostrados, std::size_t total);
// "Nenhum ativo selecionado", "1 ativo selecionado", "3 ativos selecionados".
std::string resumo_da_selecao(std::size_t marcados);
// "Analisando…" while running, "Analisar em dd/mm hh:mm (n)" for a past instant, "Analisar agora (n)",
// "Analisar agora".
std::string texto_do_botao_analisar(const EstadoAbaAnalise& estado, ia::Data pregao, bool rodando);
bool pode_analisar(std::size_t marcados, bool rodando, bool ocupado);
// "Tira da fila 1 ativo. O que já está na IA termina." (plural past one).
std::string dica_de_cancelar(std::size_t na_fila);
// How many tickers of the job map wait in the queue.
std::size_t quantos_na_fila(const std::map<std::string, SituacaoItem>& situacoes);

}  // namespace qor::app::telas::analise
