// The tickers table of the analysis tab's left panel: a check box to mark each asset for the next analysis, the
// ticker, and its running job or the status of its latest followed analysis; with the rule that derives that
// status, its badge and the "how long ago" text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "analise/carteira_ia.hpp"
#include "telas/analise/estado.hpp"
#include "ui/paleta.hpp"
#include "worker/mensagens.hpp"
#include "worker/trabalhos.hpp"

namespace qor::app::telas::analise {

// The status of a followed analysis from the outcomes of its triggers (and, once all are judged without a
// firing, from how far its sessions were checked).
SituacaoAnalise situacao_da_analise(const ia::Acompanhada& a);

// The badge's icon and colour of each status.
std::uint8_t icone_da_situacao(SituacaoAnalise s);
ui::Cor cor_da_situacao(SituacaoAnalise s, const ui::Paleta& p);

// "nesse instante" (0 to 4 whole minutes), "hoje", "ontem" or "{d} dias" by calendar days.
std::string tempo_desde_a_analise(ia::DataHora t, ia::DataHora agora);

// The status icon (its text as hover) beside the relative time (the instant as hover).
void selo_da_situacao(SituacaoAnalise s, ia::DataHora registrada, ia::DataHora agora, const ui::Paleta& p);

// "{preco} · {negocios} negócios · {series} séries", and "Já tem análise gravada." below when analysed.
std::string dica_do_ativo(const LinhaAtivo& a, bool analisado);

struct SaidaDaTabelaDeAtivos {
    std::optional<OrdemAnalises> ordem_clicada;
    std::optional<std::string> sob_o_ponteiro;
    std::optional<std::string> clicado;
    bool desmarcar_todos = false;
};

// The table with its header band over the space left in the window; only the rows in view are drawn. The
// check boxes add and remove tickers of `marcados` at once; everything else is returned.
SaidaDaTabelaDeAtivos tabela_ultima_analise(std::span<const LinhaAtivo* const> linhas, std::set<std::string>& marcados,
                                            const std::optional<std::string>& escolhido,
                                            const std::set<std::string>& analisados,
                                            const std::map<std::string, SituacaoItem>& situacoes,
                                            const std::map<std::string, ResumoDoAtivo>& resumos, ia::DataHora agora,
                                            const ui::Paleta& p, OrdemAnalises ordem, bool crescente);

}  // namespace qor::app::telas::analise
