// The "Candidatos" tab of the B3 market: the day's candidate list of the 16:30 rules, the
// simulator's scoreboard beside the legend of the rules, and every recorded operation. The
// screen only reads the Carteira; its two buttons come back as flags that the central panel
// turns into requests. The one outside effect is the copy of option symbols to the clipboard.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "b3/candidatos/operacao.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::candidatos {

struct RespostaDosCandidatos {
    bool montar_lista = false;  // "Montar a lista agora" / "Refazer a lista de hoje"
    bool atualizar = false;     // "Atualizar resultados (n abertas)"
};

// One frame of the tab at the cursor, over the space available. `ocupado`: a request is running.
// `falha_da_lista`: why the last build of the day's list failed, shown in place of "Ainda não há lista…".
// `proxima_montagem`: the day the list is built on its own, when that is not today.
RespostaDosCandidatos tela_candidatos(const simulador::Carteira& carteira, bool ocupado,
                                      std::chrono::year_month_day hoje,
                                      std::optional<std::string_view> falha_da_lista = std::nullopt,
                                      std::optional<std::chrono::year_month_day> proxima_montagem = std::nullopt);

// The line in place of the day's list: why its last build failed, or, with no failure, that none was built and
// when it is built on its own (today after 16h30, or on the day given).
std::string texto_sem_lista(std::optional<std::string_view> falha,
                            std::optional<std::chrono::year_month_day> proxima_montagem = std::nullopt);

// The tab's three colours of a theme: calls and gains, puts and losses, warnings and "CALL + PUT".
struct CoresDosCandidatos {
    ui::Cor azul;
    ui::Cor vermelho;
    ui::Cor ambar;
};
CoresDosCandidatos cores_dos_candidatos(const ui::Paleta& p);

// The pieces, drawn at the cursor.
void painel_das_regras(const CoresDosCandidatos& cores);
void placar_do_simulador(const simulador::Carteira& carteira, const CoresDosCandidatos& cores);
void tabela_candidatos_do_dia(std::span<const simulador::Operacao* const> linhas, const CoresDosCandidatos& cores);
void tabela_historico_de_operacoes(std::span<const simulador::Operacao* const> linhas, const CoresDosCandidatos& cores);

}  // namespace qor::app::telas::candidatos
