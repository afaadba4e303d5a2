// The state of the "Análise da IA" tab and the records its pieces share: the tab's UI state, the asset
// list the worker builds for it, the per-asset summary of the followed analyses and the status of one
// followed analysis. All of it belongs to the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analise/carteira_ia.hpp"
#include "worker/mensagens.hpp"

namespace qor::app::telas::analise {

// Sort key of the asset list. `PorVolume` is only the initial key: no header selects it.
enum class OrdemAnalises : std::uint8_t { PorAtivo = 0, PorVolume = 1, PorUltimaAnalise = 2 };

enum class FiltroAnalises : std::uint8_t { Todos = 0, Analisados = 1, ComGatilho = 2, Disparados = 3 };
inline constexpr std::size_t QUANTIDADE_DE_FILTROS = 4;
// "Todos", "Analisados", "Com gatilho", "Disparados".
std::string_view rotulo_do_filtro(FiltroAnalises f);

// The sub-tabs of the analysis pane, in the order of its bar.
enum class SubAbaAnalise : std::uint8_t { Grafico = 0, AnaliseCompleta = 1, Niveis = 2, Ressalvas = 3, Historico = 4 };
inline constexpr std::size_t QUANTIDADE_DE_SUBABAS = 5;
// "Gráfico (15 min)", "Análise completa", "Níveis do plano", "Ressalvas", "Histórico de análises".
std::string_view rotulo_da_subaba(SubAbaAnalise s);

// The status of one followed analysis; kept in one byte, 255 where a status is optional and absent.
enum class SituacaoAnalise : std::uint8_t {
    SemGatilho = 0,
    AguardandoConfirmacao = 1,
    SemEntrada = 2,
    Invalidado = 3,
    GatilhoDisparado = 4,
    Liquidado = 5,
};
// "Sem gatilho", "Aguardando confirmação", "Sem entrada", "Invalidado", "Gatilho disparado", "Liquidado".
std::string_view rotulo_da_situacao(SituacaoAnalise s);

// The tab's UI state. Lives as long as the program; only `escolhido` outlives it, mirrored by the shell
// into the settings.
struct EstadoAbaAnalise {
    std::string busca;
    std::optional<std::string> escolhido;  // the fixed asset of the pane
    std::set<std::string> marcados;        // assets marked for the next analysis
    std::uint64_t posicao_no_historico = 0;  // 0 = the newest analysis of the shown asset
    std::uint32_t hora = 16;                 // the past instant of a retrospective analysis
    std::uint32_t minuto = 30;
    bool crescente = false;
    bool usar_horario = false;  // analyse as at `hora`:`minuto` of the list's session
    OrdemAnalises ordem = OrdemAnalises::PorVolume;
    FiltroAnalises filtro = FiltroAnalises::Todos;
    bool grafico_maximizado = false;
    bool paineis_minimizados = false;
    SubAbaAnalise subaba = SubAbaAnalise::Grafico;
    // Display switches of the 15-minute chart.
    bool mostrar_resistencias = true;
    bool mostrar_suportes = true;
    bool mostrar_gatilhos = true;
    bool mostrar_referencia = true;
};

// The asset list of the tab, as the worker built it for the loaded session. Its rows are the worker's
// `LinhaAtivo`: `anterior` holds the asset's close in the session before `pregao`.
struct ListaDeAtivos {
    std::vector<LinhaAtivo> ativos;  // the session's listing order
    std::optional<std::string> ressalva;
    ia::Data pregao{};
    std::optional<ia::Data> pregao_anterior;
};

// The list the shell keeps out of the worker's reply (an empty previous date means none was found).
ListaDeAtivos lista_de_ativos(AtivosListados r);

// The 15-minute bars of one asset by session day, as the worker answers them.
using BarrasDaAnalise = CandlesDoAtivo;

// What the followed analyses of one ticker sum up to, rebuilt every frame.
struct ResumoDoAtivo {
    ia::DataHora ultima{};                    // `registrada` of its newest analysis
    std::optional<SituacaoAnalise> situacao;  // that analysis's status
    bool analisado = false;
    bool com_gatilho = false;  // some analysis has a trigger
    bool disparado = false;    // some trigger fired
};

// The palette entries the screen colours with, named by role (`p[papel::verde]`).
namespace papel {
inline constexpr std::size_t destaque_forte = 0;
inline constexpr std::size_t destaque = 1;
inline constexpr std::size_t faixa = 8;
inline constexpr std::size_t texto_apagado = 16;
inline constexpr std::size_t vermelho = 24;
inline constexpr std::size_t verde = 25;
inline constexpr std::size_t ambar = 26;
inline constexpr std::size_t cinza = 27;
inline constexpr std::size_t fundo = 28;
inline constexpr std::size_t painel = 30;
inline constexpr std::size_t cartao = 31;
inline constexpr std::size_t borda = 32;
inline constexpr std::size_t texto = 33;
inline constexpr std::size_t texto_fraco = 34;
}  // namespace papel

}  // namespace qor::app::telas::analise
