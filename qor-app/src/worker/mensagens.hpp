#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ajustes/ajustes.hpp"
#include "b3/candidatos/operacao.hpp"
#include "binance/registros.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "candle.hpp"
#include "worker/acompanhamento.hpp"
#include "worker/calculo_do_ativo.hpp"
#include "worker/dados_analise.hpp"
#include "worker/lista_do_dia.hpp"
#include "worker/ranking.hpp"

namespace qor::app {

// Whose failure a background reading's is: the chart pulse's, the option snapshot's, the positions tab's
// timed account reading's, the settlement prices'. Nobody waits for these readings.
enum class DeFundo : std::uint8_t { Nao = 0, Grafico, Retrato, Conta, Liquidacoes };

// The messages of the worker: every request the window (and the pulses) post, every reply
// the worker threads send back. Each kind keeps a fixed number, the one the rest of the
// program names it by; numbers 1 and 6 of the requests are not used.

using Data = std::chrono::year_month_day;
using DataHora = std::chrono::local_time<std::chrono::nanoseconds>;

// ---- requests ----

struct DadosParaIa {  // 0
    Ajustes retrato;
    std::vector<std::string> ativos;  // the first five are served
    DataHora instante{};
    std::uint64_t lote = 0;  // the batch the data are for, given back with each asset
};
struct CarregarPregao {  // 2
    Ajustes retrato;
    Data dia{};
};
struct CarregarCripto {  // 3
    bool deribit = false;
};
struct CalcularRanking {  // 4
    Ajustes retrato;
};
struct ListarAtivos {  // 5
    std::filesystem::path pasta_cache;
};
struct BuscarCandlesDoAtivo {  // 7
    std::filesystem::path pasta_cache;
    std::string ativo;
    bool atualizar = false;  // ask the chart service before falling back to the 15-minute cache
};
struct CalcularAtivo {  // 8
    Ajustes retrato;
    std::string ativo;  // "BTC" on a crypto market
    EscolhaVencimento vencimento;
};
// Held by a request of the 5-second pulse until the request has been served or dropped:
// the pulse keeps the weak side and posts no other for the same subscription meanwhile.
struct FichaDoPulso {};

struct BuscarCandles {  // 9
    std::filesystem::path pasta_cache;
    std::string ativo;
    std::uint32_t minutos = 0;
    // Present only on the pulse's requests, which the window does not wait for.
    std::shared_ptr<const FichaDoPulso> do_pulso = nullptr;
};
struct LerFluxoDeCandles {  // 10
    std::filesystem::path pasta_cache;
    std::uint32_t minutos = 0;
};
struct LerRetratoDeOpcoes {  // 11
    bool deribit = false;
    // Sent when the user leaves the crypto markets: the option feeds stop (the Deribit poller stops asking)
    // until a snapshot is asked for again, and nothing is answered.
    bool soltar = false;
};
struct MontarListaDoDia {  // 12
    DataHora hora{};
};
struct BuscarLiquidacoes {  // 13
    bool deribit = false;           // whose settlement prices: Deribit's delivery prices or Binance's exercises
    std::vector<Data> vencimentos;  // the expiries awaiting settlement, each looked for even out of the latest window
};
struct LerContaDeOpcoes {     // 14
    std::string chave;
    std::string segredo;
    Ambiente ambiente = Ambiente::Papel;
    bool de_fundo = false;  // the positions tab's timed reading, which nobody waits for
};
struct LerContaDeFuturos {  // 15
    std::string chave;
    std::string segredo;
    std::vector<data::ComandoFuturos> comandos;
    std::int64_t desde = 0;  // ms since the Unix epoch: start of the trade history to read
    bool ler_negocios = false;
    bool ler_saldo = false;
    Ambiente ambiente = Ambiente::Papel;
};
struct AcompanharPlanos {  // 16
    std::vector<PlanoParaConferir> planos;
    std::vector<DisparoParaConferir> disparos;
    std::vector<VencidaParaConferir> vencimentos;
    std::filesystem::path pasta_cache;
    Data hoje{};
};
struct ConferirFechamentos {  // 17
    std::vector<simulador::Operacao> operacoes;
    std::filesystem::path pasta_cache;
    Data hoje{};
};

// Looks up again, only reading, an options order of a sent structure whose outcome the exchange
// never told, in the environment the structure was sent in.
struct ConferirOrdemDeOpcao {  // 18
    std::string chave;
    std::string segredo;
    Ambiente ambiente = Ambiente::Papel;
    DataHora registrada{};  // the structure's
    std::string simbolo;
    std::string id_cliente;
    bool vende = false;
    double preco = 0.0;  // the limit it was sent at
};

using Pedido = std::variant<DadosParaIa, CarregarPregao, CarregarCripto, CalcularRanking, ListarAtivos,
                            BuscarCandlesDoAtivo, CalcularAtivo, BuscarCandles, LerFluxoDeCandles, LerRetratoDeOpcoes,
                            MontarListaDoDia, BuscarLiquidacoes, LerContaDeOpcoes, LerContaDeFuturos, AcompanharPlanos,
                            ConferirFechamentos, ConferirOrdemDeOpcao>;

// The fixed number of a request's kind.
std::uint32_t tipo_do_pedido(const Pedido& pedido);

// Kinds 9, 10 and 11 go to the light thread so that they never wait behind a computation.
bool pedido_leve(const Pedido& pedido);

// Whether the request is one of the window's timed readings, and whose.
DeFundo fundo_do_pedido(const Pedido& pedido);

// Request numbers in the order of the variant's alternatives.
inline constexpr std::array<std::uint32_t, std::variant_size_v<Pedido>> kNumerosDosPedidos{
    0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// The fixed number of the kind of request `T`.
template <class T>
constexpr std::uint32_t tipo_de() {
    return []<class... Ts>(const std::variant<Ts...>*) {
        std::size_t i = 0;
        (void)((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
        static_assert((std::is_same_v<T, Ts> || ...), "not a request");
        return kNumerosDosPedidos[i];
    }(static_cast<const Pedido*>(nullptr));
}

// The request a reply answers: its kind and, where two of one kind can be in flight, what tells them
// apart (a timed reading from the user's own, the ticker of a map or of a chart). The window applies
// a reply only to the state of the request it names.
struct OrigemDoPedido {
    std::uint32_t tipo = 0;
    DeFundo de_fundo = DeFundo::Nao;
    // A crypto market's chain, map, chart or timed reading: like their results, its failure belongs
    // to no screen once B3 is shown.
    bool da_corretora = false;
    std::string ativo{};  // the ticker of a map or of candles; empty for the others

    bool operator==(const OrigemDoPedido&) const = default;
};
OrigemDoPedido origem_do_pedido(const Pedido& pedido);

// ---- replies ----

// The summary of a freshly loaded market source, the same for a B3 session and a chain.
struct ResumoDaFonte {
    std::vector<std::string> ativos;
    std::string rotulo;  // the display text of the source's stamp
    std::string fonte;   // mode · date · time
    std::string selic;   // where the risk-free rate came from
    double taxa = 0.0;
    Data data{};  // the trading day for B3; today's UTC date for crypto

    bool operator==(const ResumoDaFonte&) const = default;
};

// One row of the asset list.
struct LinhaAtivo {
    std::optional<double> anterior;  // close of the previous published session
    std::optional<double> variacao;  // close ÷ anterior − 1
    std::string ticker;
    double preco = 0.0;
    double volume = 0.0;
    std::uint64_t series = 0;
    std::uint32_t negocios = 0;

    bool operator==(const LinhaAtivo&) const = default;
};

struct Progresso {  // 0
    std::string texto;
    // The request under way; the worker's threads fill it. Absent only where a line is made by hand.
    std::optional<OrigemDoPedido> de{};
};
struct CriptoCarregada {  // 1
    ResumoDaFonte resumo;
    // The chain just read, as table rows with its index price: what the options tab shows while the
    // live feed has nothing.
    std::vector<data::SerieCripto> linhas{};
    double indice = 0.0;
};
struct PregaoCarregado {  // 2
    ResumoDaFonte resumo;
};
struct AtivoCalculado {  // 3
    CalculoDoAtivo calculo;
};
struct RankingPronto {  // 4
    std::vector<LinhaRanking> linhas;
};
struct AtivosListados {  // 5
    std::vector<LinhaAtivo> linhas;
    std::optional<std::string> aviso;
    Data data{};
    Data data_anterior{};  // empty when no previous closes were found
};
struct DadosDoAtivo {  // 6
    std::string ativo;
    std::uint64_t lote = 0;
    std::variant<DadosAnaliseB3, std::string> resultado;  // the data, or that asset's error text
};
struct Candles {  // 7
    std::string ativo;
    std::vector<data::Candle> candles;  // in time order
    std::uint32_t minutos = 0;
    bool guardados = false;  // read from the cache while fresh ones are fetched, not fresh themselves
};
struct UltimosCandles {  // 8
    std::optional<data::Candle> anterior;
    std::optional<data::Candle> atual;
    std::uint32_t minutos = 0;
    // Why the flow has no candle to give, when it says (a failed backfill, a dropped stream).
    std::optional<std::string> erro = std::nullopt;
};
struct RetratoDeOpcoes {  // 9
    std::vector<data::SerieCripto> series;
    std::optional<std::string> erro;
    double indice = 0.0;
    bool vivo = false;
};
struct ListaDoDia {  // 10
    ResultadoDaLista resultado;
};
struct Liquidacoes {  // 11
    std::map<Data, double> precos;
    bool deribit = false;
    // Expiries asked for that the exchange has no price for, even looked up on their own.
    std::vector<Data> sem_preco{};
};
struct PosicoesDeOpcoes {  // 12
    data::ContaOpcoes conta;
    std::vector<data::PosicaoOpcao> posicoes;
    Ambiente ambiente = Ambiente::Papel;
    bool de_fundo = false;  // answers the positions tab's timed reading, which nobody waits for
};
struct SituacaoDeFuturos {  // 13
    std::vector<data::ResultadoComando> resultados;
    data::ContaFuturos conta;
    Ambiente ambiente = Ambiente::Papel;
};
struct RecadoDeFuturos {  // 14
    std::string texto;
    // What the commands had done when the account reading after them failed: their orders
    // stay placed, so they are never dropped unseen.
    std::vector<data::ResultadoComando> resultados{};
    // Without the symbol's limits nothing was sent: when they are read again.
    std::optional<std::chrono::seconds> limites_de_novo_em = std::nullopt;
};
struct PlanosAcompanhados {  // 15
    std::vector<PlanoConferido> planos;
    std::vector<DisparoConferido> disparos;
    std::vector<VencidaConferida> vencimentos;
};
struct CandlesDoAtivo {  // 16
    std::string ativo;
    data::MapaCandles candles;  // the 15-minute bars by day
    // Set when a refresh was asked and failed: `candles` are then only the cached bars.
    std::optional<std::string> falha = {};
    bool atualizacao = false;  // a refresh was asked (otherwise only the cache was read)
};
struct FechamentosConferidos {  // 17
    std::vector<simulador::Operacao> operacoes;
};
struct Erro {  // 18
    std::string texto;
    // The request that failed; the worker's threads fill it for every failure they send. A failure
    // touches only that request's own state: a background reading's goes to its tab's line, and only
    // the awaited request's ends the busy line, takes the notice or cancels a pending day list. Absent
    // only where a failure is made by hand, which then reads as the awaited request's.
    std::optional<OrigemDoPedido> de{};
};

// What a look-up of an order of unknown outcome found: the order as the exchange has it (or, when
// it has none, as never executed), or why the look-up itself failed.
struct OrdemDeOpcaoConferida {  // 19
    DataHora registrada{};
    std::string id_cliente;
    Ambiente ambiente = Ambiente::Papel;
    std::variant<data::Preenchimento, std::string> resultado;
};

using Retorno = std::variant<Progresso, CriptoCarregada, PregaoCarregado, AtivoCalculado, RankingPronto,
                             AtivosListados, DadosDoAtivo, Candles, UltimosCandles, RetratoDeOpcoes, ListaDoDia,
                             Liquidacoes, PosicoesDeOpcoes, SituacaoDeFuturos, RecadoDeFuturos, PlanosAcompanhados,
                             CandlesDoAtivo, FechamentosConferidos, Erro, OrdemDeOpcaoConferida>;

// The fixed number of a reply's kind (its position: replies are numbered 0 to 19).
std::uint32_t tipo_do_retorno(const Retorno& retorno);

// The request a reply answers: a result names it by its own kind (and by its ticker, or whether it
// answers a timed reading, where two of a kind can be in flight); a progress line or a failure by
// what the worker stamped on it. Absent for a line or failure made by hand.
std::optional<OrigemDoPedido> origem_do_retorno(const Retorno& retorno);

}  // namespace qor::app
