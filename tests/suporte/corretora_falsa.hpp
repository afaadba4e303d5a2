#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binance_ordens/assinatura.hpp"
#include "servidor_falso.hpp"

namespace qor::teste {

// The key and secret the fake exchange expects unless told otherwise.
inline constexpr const char* kChaveFalsa = "chave-de-teste";
inline constexpr const char* kSegredoFalso = "segredo-de-teste-que-nunca-aparece";

// Replies with status 200 that are not the exchange's: what a captive portal, a proxy or a
// broken connection hands back. For `responder_proximo`.
RespostaFalsa pagina_html_200();
RespostaFalsa corpo_vazio_200();
// A JSON object where the exchange answers a list.
RespostaFalsa objeto_200();

// One order as the fake exchange keeps it, options and futures alike.
struct OrdemGuardada {
    std::string caminho;  // "/eapi/v1/order", "/fapi/v1/order", "/fapi/v1/algoOrder"
    std::string id_cliente;
    std::int64_t id = 0;
    std::string simbolo;
    std::string lado;  // "BUY" or "SELL"
    std::string tipo;  // "LIMIT", "MARKET", "STOP_MARKET"
    double quantidade = 0.0;
    double preco = 0.0;  // limit price, or the trigger of an algo order
    double executada = 0.0;
    std::string situacao;  // "NEW", "FILLED", "PARTIALLY_FILLED", "CANCELED"
    bool algo = false;
    bool aberta = false;
    std::map<std::string, std::string> parametros;  // as sent, signature included
};

// A loopback Binance for the order and account clients: options ("/eapi/v1/...") and USD-M
// futures ("/fapi/..."). It checks the key header and the signature of every signed
// request (a bad one is answered -1022 and counted), keeps the orders by client id, answers
// the account reads from the state a test sets, and follows a script for the next requests
// of a path: a refusal, an order accepted but answered too late for the client, a partial fill.
//
//   CorretoraFalsa corretora;
//   corretora.recusar_proximo("POST", "/fapi/v1/algoOrder", -2021, "Order would immediately trigger.");
//   auto cliente = data::ClienteFuturos::novo(data::Ambiente::Demo, kChaveFalsa, kSegredoFalso,
//                                             corretora.servico());
//   ...
//   EXPECT_EQ(corretora.ordem("qorp-al-...")->situacao, "CANCELED");
class CorretoraFalsa {
public:
    explicit CorretoraFalsa(std::string chave = kChaveFalsa, std::string segredo = kSegredoFalso);
    ~CorretoraFalsa();
    CorretoraFalsa(const CorretoraFalsa&) = delete;
    CorretoraFalsa& operator=(const CorretoraFalsa&) = delete;

    std::string endereco() const;
    // Both hosts at this fake, the given whole-request time-out, and a fixed clock when given.
    // The client never sleeps: each wait it asks for is recorded and moves the clock it reads
    // by as much, and its pauses (after a 429 or 418) are this fake's own.
    data::ServicoAssinado servico(std::chrono::milliseconds total = std::chrono::seconds{5},
                                  std::optional<std::chrono::system_clock::time_point> agora = std::nullopt) const;
    // The waits the clients of `servico` asked for, in order.
    std::vector<std::chrono::milliseconds> esperas() const;
    // The pauses the clients of `servico` keep.
    std::shared_ptr<data::PausasDaBinance> pausas() const;

    // ---- what the exchange holds (bodies are the exchange's JSON, as it would send them) ----
    void info_opcoes(std::string corpo);   // GET /eapi/v1/exchangeInfo
    void info_futuros(std::string corpo);  // GET /fapi/v1/exchangeInfo
    void conta_opcoes(std::string corpo);  // GET /eapi/v1/marginAccount
    void posicoes_opcoes(std::string corpo);  // GET /eapi/v1/position
    void saldo_futuros(std::string corpo);    // GET /fapi/v2/balance
    // The BTCUSDT position; market orders move it, at `preco_marca`. Its leverage starts at 5
    // and follows every leverage request.
    void posicao_futuros(double quantidade, double entrada = 0.0, double preco_marca = 65000.0);
    double quantidade_da_posicao() const;
    // `n` trades with ids from `primeiro_id`, one second apart from `hora_ms`.
    void negocios_futuros(std::size_t n, std::int64_t primeiro_id, std::uint64_t hora_ms);
    // An open BTCUSDT futures order (an algo order when `algo`) already at the exchange,
    // placed by someone else or by the system, as its client id says.
    void ordem_aberta(std::string id_cliente, bool algo = false, std::string lado = "BUY", double preco = 60000.0,
                      double quantidade = 0.01);
    // Every fill of a BTCUSDT futures order moves the position (average entry, realized
    // result on the closed part) and records a trade, a second apart from this time on.
    void hora_dos_negocios(std::uint64_t ms);
    // The market trades through a resting limit order: it fills at its own price as maker,
    // whole or by `quantidade`. False when no such open order exists.
    bool executar_ordem(std::string_view id_cliente, std::optional<double> quantidade = std::nullopt);
    // An order already at the exchange exactly as given (an options order placed earlier whose
    // answer the client never got, in whatever state it ended), for look-ups by its client id.
    void guardar_ordem(OrdemGuardada ordem);
    // A resting stop triggers: what it may close (its quantity, or the whole position for one
    // that closes it) is closed at `preco` as taker. As at the exchange, its fill carries the id
    // of the order the stop became, which a look-up of the stop answers as `actualOrderId` (a
    // text, "" before the trigger); the stop ends FINISHED with that `executedQty` ("0" on a
    // flat account), or EXPIRED when its side would add to the position.
    bool disparar_stop(std::string_view id_cliente, double preco);
    // The market moves to `preco` (the mark price, at which market orders fill): every resting
    // STOP_MARKET it reaches triggers there (a sell stop at or below its trigger, a buy stop at or
    // above), and every resting futures LIMIT order it reaches fills whole at its own price as
    // maker (a reduce-only one up to what the position holds), in the order they were placed.
    // The client ids of the orders it triggered or filled.
    std::vector<std::string> mover_mercado(double preco);

    // ---- conditional orders as the exchange moves them ----
    // Off by default (many tests set a mark price apart from their positions): a STOP_MARKET
    // whose trigger the mark price already crossed is refused -2021 "Order would immediately
    // trigger." (a sell stop at or above the mark, a buy stop at or below it).
    void recusar_stops_cruzados(bool sim);
    // On by default: a conditional order that can only reduce (reduce-only or closing the
    // position) expires ("EXPIRED", off the book) as soon as a fill leaves the position flat.
    void expirar_stops_sem_posicao(bool sim);
    // Off by default: look-ups of an algo order leave out "executedQty", so only the trades of
    // its `actualOrderId` tell what it executed.
    void algo_sem_executada(bool sim);
    // Off by default: a stop that triggers is looked up first as TRIGGERING (`actualOrderId` ""),
    // then as TRIGGERED (the id set), and only from the third look-up as FINISHED; its fill is in
    // the trades from the trigger on.
    void disparo_em_etapas(bool sim);

    // ---- the exchange's own clock ----
    // The exchange's clock runs `diferenca` ahead of the clock of the clients of the last
    // `servico` or `servico_no_relogio` (negative: behind; their waits move both). From then on
    // every fill is stamped by the exchange's clock (not by `hora_dos_negocios`), an order sent
    // with `chegar_atrasada` reaches the book by it, and a signed request whose timestamp is more
    // than its receive window behind the exchange's clock, or more than 1 s ahead, is refused
    // -1021, as the exchange does (a client ahead by more than 1 s is refused everything).
    void defasar_relogio(std::chrono::milliseconds diferenca);
    // The exchange's time in milliseconds (the clients' clock when no `defasar_relogio` was given).
    std::uint64_t agora_na_corretora_ms() const;
    // The next order POSTed to `caminho` is answered `status` with the exchange's JSON error
    // (`codigo`, `msg`: a 503 with -1001, a 408 with -1007 "Timeout waiting for response from
    // backend server. Send status unknown; execution status unknown.") and reaches the book only
    // `atraso` later by the exchange's clock, as if placed then (a market order fills then):
    // until then look-ups of its client id answer -2013 and cancels -2011. With `so_do_prefixo`,
    // the next order whose client id starts with it (others to that path pass as usual). With
    // `ou_na_consulta`, it reaches the book right after the first look-up of its client id (which
    // found nothing yet), when that comes sooner: before the next request.
    void chegar_atrasada(std::string caminho, std::chrono::milliseconds atraso, int status, std::int64_t codigo,
                         std::string msg, std::string so_do_prefixo = {}, bool ou_na_consulta = false);
    // The client ids (with this prefix) of orders sent with `chegar_atrasada` not in the book yet.
    std::vector<std::string> ordens_a_caminho(std::string_view prefixo = {}) const;
    // The order of this client id on its way reaches the book now (false: none is on its way).
    bool chegar_agora(std::string_view id_cliente);
    // How many of them reached the book so far.
    std::size_t ordens_chegadas() const;
    // Whether the order of this client id was one of them.
    bool chegou_atrasada(std::string_view id_cliente) const;
    // The client ids of those that reached the book after the first `n`, in order.
    std::vector<std::string> chegadas_desde(std::size_t n) const;
    // The header "x-mbx-used-weight-1m" of every futures reply; empty sends none.
    void peso(std::string valor);

    // ---- the script of the next requests to one method and path, used in order ----
    void recusar_proximo(std::string metodo, std::string caminho, std::int64_t codigo, std::string msg,
                         int status = 400);
    // The request is carried out (an order is kept) but answered only after `atraso`, so a
    // client with a shorter time-out sees no reply.
    void aceitar_sem_responder(std::string metodo, std::string caminho, std::chrono::milliseconds atraso);
    // The next order placed fills only this fraction of its quantity.
    void preencher_em_parte(double fracao);
    // The next order is accepted with a reply that lacks its status.
    void responder_sem_situacao();
    // A raw answer, the request not carried out.
    void responder_proximo(std::string metodo, std::string caminho, RespostaFalsa resposta);
    // The next `vezes` requests are refused for their rate, as the exchange does: a 429 (or a
    // 418, the ban) with its JSON body (-1003) and, when given, the header Retry-After.
    void limitar(std::string metodo, std::string caminho, int status, std::optional<int> retry_after = std::nullopt,
                 std::size_t vezes = 1);
    // The next `vezes` requests are answered with a 5xx and a JSON error body (-1001 "Internal
    // error", -1006 "Unexpected response"...). With `executar` the request is carried out
    // first (an order is kept and filled): the exchange's "execution status unknown".
    void falhar_no_servidor(std::string metodo, std::string caminho, int status, std::int64_t codigo, std::string msg,
                            bool executar, std::size_t vezes = 1);

    // ---- the options account of the structures ----
    // The options order placed after `depois_de` others from now rests "ACCEPTED", live and with
    // nothing traded, and is answered so. It fills whole at the `casa_na_consulta`-th look-up of
    // its client id, at the cancel (0: the fill lands just before the cancel, which then finds no
    // live order), or never (none).
    void deixar_aceita(std::optional<int> casa_na_consulta = std::nullopt, std::size_t depois_de = 0);
    // A resting options order fills whole now; false when there is none by that client id.
    bool casar_aceita(std::string_view id_cliente);
    // From now on "/eapi/v1/position" answers the contracts the options fills left in the account.
    void posicoes_pela_conta();
    // Contracts per option symbol, bought positive, as the fills left them.
    std::map<std::string, double> opcoes_na_conta() const;
    // A trade the user made by hand, outside the app.
    void mover_opcoes_a_mao(std::string simbolo, double quantidade);
    // The next options order placed is not in the books yet for the first look-up of its client
    // id, which is answered -2013; the next one finds it. A first look-up that a script answers
    // (a 5xx) uses that moment up as well, and an order that fills is in the books.
    void ainda_fora_do_livro();
    // The client ids of the options orders that were still live when this one arrived.
    std::vector<std::string> opcoes_vivas_na_chegada(std::string_view id_cliente) const;
    // Drops whatever is still scripted for the next requests and cancels: the exchange behaves
    // from now on.
    void esquecer_roteiros();
    // An empty account again, as a new test finds it: no orders, fills, positions or orders on
    // their way, nothing scripted, no request recorded, the mark price 65000 and the leverage 5,
    // ids and trade stamps from where a new exchange starts them, no waits (the clients' clock
    // back at its base), no pauses for the clients made from now on, no clock difference, and the
    // behaviour switches of the conditional orders back to their defaults. The exchange
    // information, balance and options bodies stay. Make the clients (`servico`...) after it.
    void zerar_conta();

    // ---- the tips setup's races: what the market and the user do between two requests ----
    // The next `vezes` cancels of a resting futures entry order (not a reduce-only one) arrive
    // after the market filled the rest of it: the order fills first, and the cancel is answered
    // -2011, as the exchange does. Sets the count (0 clears it).
    void executar_antes_de_cancelar(std::size_t vezes = 1);
    // The next `vezes` cancels of a resting take-profit (a reduce-only limit) arrive after the
    // market filled it, up to what the position still holds: the cancel then finds it gone
    // (-2011) or cancels what is left. Sets the count (0 clears it).
    void executar_alvo_antes_de_cancelar(std::size_t vezes = 1);
    // The next `vezes` cancels of a futures order are lost on their way: answered 200, the order
    // still resting (a reply from a proxy or a retried request that never reached the book). Sets
    // the count (0 clears it).
    void perder_cancelamento(std::size_t vezes = 1);
    // The user trades by hand on the account (taker, at `preco`, an order that is not the
    // system's): the position moves and the trade is listed. With `maker`, a limit order of his
    // that rested at `preco` and the market filled there.
    void negocio_a_mao(bool compra, double quantidade, double preco, bool maker = false);
    // The user cancels one of the system's resting orders by hand, on the exchange's site: it
    // leaves the book CANCELED, with no request of the system's. False when none rests by that id.
    bool cancelar_a_mao(std::string_view id_cliente);
    // The mark price; market orders fill at it.
    void preco_de_marca(double preco);
    // The system's open orders of one role ("qorp-st-" ...) as (client id, quantity).
    std::vector<std::pair<std::string, double>> abertas_com_prefixo(std::string_view prefixo) const;
    // Both hosts at this fake, as `servico`, on a clock that follows `base` (the test's own) and
    // moves 1 ms on every reading of it, so two orders of one batch never share a client id.
    data::ServicoAssinado servico_no_relogio(std::chrono::milliseconds total,
                                             std::function<std::chrono::system_clock::time_point()> base) const;
    // The fills from now on are stamped no earlier than `ms` (never moved back); without effect
    // once the exchange keeps its own clock (`defasar_relogio`).
    void adiantar_negocios_ate(std::uint64_t ms);
    // Moves the clock of the clients of `servico` and `servico_no_relogio` on (a pause ends).
    void avancar_relogio(std::chrono::milliseconds d);
    // Every BTCUSDT futures fill, in order: the client id of its order, its side and quantity,
    // whether the order could only reduce the position, and the trade as the exchange lists it
    // (its id and time, price, fee, realized result, maker flag; whether a triggered stop made it).
    struct Execucao {
        std::string id_cliente;
        bool compra = false;
        double quantidade = 0.0;
        bool so_reduz = false;
        std::int64_t id = 0;
        std::uint64_t hora_ms = 0;
        double preco = 0.0;
        double comissao = 0.0;
        double pnl = 0.0;
        bool maker = false;
        bool de_stop = false;
    };
    std::vector<Execucao> execucoes() const;
    std::size_t quantas_execucoes() const;
    // How many times the account's trades were listed (GET /fapi/v1/userTrades by time or id, not
    // one order's), and how many fills the last listing could show: those made before it was
    // answered. An order reaching the book late at a request after it is not in it.
    struct Listagem {
        std::size_t vezes = 0;
        std::size_t execucoes = 0;
    };
    Listagem listagem_de_negocios() const;
    // How many cancels were lost so far (see `perder_cancelamento`).
    std::size_t cancelamentos_perdidos() const;
    // Whether a cancel of this order was lost (answered 200 with the order still resting).
    bool perdeu_cancelamento_de(std::string_view id_cliente) const;
    // Whether the market filled this take-profit just before a cancel of it landed
    // (see `executar_alvo_antes_de_cancelar`).
    bool executou_antes_do_cancelamento(std::string_view id_cliente) const;

    // ---- what it saw ----
    std::vector<OrdemGuardada> ordens() const;  // in arrival order
    std::optional<OrdemGuardada> ordem(std::string_view id_cliente) const;
    std::vector<std::string> canceladas() const;  // client ids, in order
    std::size_t assinaturas_invalidas() const;
    // Unsigned requests (exchange information) that carried the key all the same.
    std::size_t chaves_sem_assinatura() const;
    std::vector<PedidoGravado> pedidos() const;
    void esquecer_pedidos();
    std::size_t contar(std::string_view metodo, std::string_view caminho) const;
    // The value of one parameter of a recorded request.
    static std::optional<std::string> parametro(const PedidoGravado& pedido, std::string_view chave);

private:
    struct Estado;
    std::shared_ptr<Estado> estado_;
    ServidorFalso servidor_;
};

// ---- options exchange information of the structure tests ----
// The "/eapi/v1/exchangeInfo" body of these option symbols, each with a tick of 5 (prices from 5
// to 100 000) and a step of 0.01 (0.01 to 100 contracts): for `info_opcoes`.
std::string info_opcoes_de(const std::vector<std::string>& simbolos);

}  // namespace qor::teste
