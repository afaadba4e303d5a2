#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binance/servicos.hpp"
#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/assinatura.hpp"
#include "binance_ordens/cliente_assinado.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The options REST hosts of the table (live and test network); "/eapi/v1" is added by the client.
ServicoAssinado servico_opcoes_binance(const ServicosCripto& hosts = {});

// The user's Binance options account: the exchange's filters, fill-or-kill limit orders,
// the margin account and the open positions, over the one signed-request client with the
// prefix "/eapi/v1". Built only for `Demo` and `Real`; used by one thread and dropped at the
// end of its job or request.
struct ClienteOrdens : ClienteAssinado {
    // `Papel` is refused first ("o ambiente está em papel: nenhuma ordem sai do app"), then a
    // key or secret empty after trimming; an HTTP client that cannot be built is `Busca`.
    static std::expected<ClienteOrdens, ErroDados> novo(Ambiente ambiente, std::string_view chave,
                                                         std::string_view segredo,
                                                         ServicoAssinado servico = servico_opcoes_binance());

    // "<host>/eapi/v1" of the client's environment.
    std::string base_opcoes() const { return base(); }
};

// The exchange's price and lot limits of one option symbol.
struct FiltroSerie {
    std::string simbolo;
    double tick = 0.0;
    std::size_t casas_preco = 0;
    double preco_min = 0.0;
    double preco_max = 0.0;
    double qtd_min = 0.0;
    double passo = 0.0;
    std::size_t casas_qtd = 0;
    double qtd_max = 0.0;

    bool operator==(const FiltroSerie&) const = default;
};

// The filters of every option series from "/exchangeInfo" of the environment's host
// (unsigned, no key header). `Papel` is refused; a failed read is `Busca` with the address.
std::expected<std::map<std::string, FiltroSerie>, ErroDados> buscar_filtros_opcoes(
    Ambiente ambiente, const ServicoAssinado& servico = servico_opcoes_binance());

// The filters in an exchange-information reply; symbols without both filters, or whose
// tickSize or stepSize is not a numeric text, are left out.
std::map<std::string, FiltroSerie> ler_filtros_opcoes(const json::Valor& info);

// Price and quantity snapped to the filter: a buy never priced below the price asked, a
// sell never above, no quantity above the one asked; `Recusado` (code 0) when the series
// takes no order, or the snapped values fall outside its bands.
struct PrecoEQuantidade {
    double preco = 0.0;
    double quantidade = 0.0;
};
std::expected<PrecoEQuantidade, ErroDados> ajustar_ao_filtro(const FiltroSerie& filtro, bool vende, double preco,
                                                             double quantidade);

// The first `n` ASCII letters and digits of a text, in order, all else skipped.
std::string prefixo_alfanumerico(std::string_view texto, std::size_t n);

// One leg handed to `enviar_ordem_opcao`.
struct PernaParaEnviar {
    std::string simbolo;
    double quantidade = 0.0;
    double preco = 0.0;  // limit price
    bool vende = false;
};

// One options order as the exchange answered it. A leg filled only when `situacao` is
// exactly "FILLED" and `quantidade` is above zero.
struct Preenchimento {
    std::string simbolo;
    bool comprada = false;
    std::int64_t id = 0;
    std::string id_cliente;
    std::string situacao;  // "DESCONHECIDA" when the exchange said none
    double quantidade = 0.0;
    double preco = 0.0;
    double taxa = 0.0;

    bool operator==(const Preenchimento&) const = default;
};

// The statuses after which nothing more can trade on an order: "FILLED", "CANCELLED" (or
// "CANCELED"), "REJECTED", "EXPIRED". "NEW", "ACCEPTED" and "PARTIALLY_FILLED" of a live order
// are no outcome.
bool situacao_encerrada(std::string_view situacao);

// Places one LIMIT fill-or-kill order with client id "qor" + 8 letters and digits of the
// structure's name + the milliseconds. When the outcome is unclear (no reply, a 5xx whatever
// its body, a reply without a status) the order may exist: it is looked up by its client id
// (`ClienteAssinado::enviar_ordem`); "not placed" is answered only when the exchange says it
// has no such order, and an order that cannot be looked up fails as `desfecho_desconhecido`.
// The reply is always an ended order (`situacao_encerrada`), or one the exchange holds no live
// order of any more: a status that does not end it is looked up again, backing off, within the
// look-up's time, and then the order is cancelled by its client id and the cancel's reply taken;
// a cancel without a clear answer fails as `desfecho_desconhecido`.
std::expected<Preenchimento, ErroDados> enviar_ordem_opcao(const ClienteOrdens& cliente, const PernaParaEnviar& perna,
                                                           const FiltroSerie& filtro, std::string_view estrutura);

// The same order in two steps, for a caller that must know the client id even when the
// outcome stays unknown: the id of an order of that structure made now, then the order.
std::string id_da_ordem_opcao(const ClienteOrdens& cliente, std::string_view estrutura);
std::expected<Preenchimento, ErroDados> enviar_ordem_opcao_com_id(const ClienteOrdens& cliente,
                                                                  const PernaParaEnviar& perna,
                                                                  const FiltroSerie& filtro, std::string_view id_cliente);

// The status a re-check gives an order the exchange says it has no record of (-2013): it never
// got there, so nothing of it traded.
inline constexpr const char* kSituacaoInexistente = "INEXISTENTE";

// Looks up again, by its client id, an order whose outcome was never told, within the service's
// look-up budget (`prazo_da_consulta`). It only reads: nothing is ever sent. The order as the
// exchange has it now; when the exchange says twice, a moment apart, that it has none, that order
// as never executed
// (`kSituacaoInexistente`, quantity 0, no id). Any other failure is the look-up's own, and
// nothing is known of the order.
std::expected<Preenchimento, ErroDados> reconferir_ordem_opcao(const ClienteOrdens& cliente,
                                                               const PernaParaEnviar& perna,
                                                               std::string_view id_cliente);

// The margin account summary.
struct ContaOpcoes {
    std::string moeda;
    double saldo = 0.0;
    double disponivel = 0.0;
    double pnl_aberto = 0.0;
    bool pode_operar = false;

    bool operator==(const ContaOpcoes&) const = default;
};

// One open option position.
struct PosicaoOpcao {
    std::string simbolo;
    double quantidade = 0.0;
    double preco_entrada = 0.0;
    double preco_marca = 0.0;
    double pnl_aberto = 0.0;

    bool operator==(const PosicaoOpcao&) const = default;
};

// Signed GET "/marginAccount": the USDT row, else the first row, with the account's canTrade.
std::expected<ContaOpcoes, ErroDados> consultar_conta_opcoes(const ClienteOrdens& cliente);

// A row of "/position", when it has a text symbol and a finite quantity.
std::optional<PosicaoOpcao> ler_posicao_opcao(const json::Valor& linha);
// Every readable row of a "/position" reply, in order; a reply that is no list gives none.
std::vector<PosicaoOpcao> coletar_posicoes_conta(const json::Valor& resposta);
// Signed GET "/position" (all positions), collected; a reply that is no list is `Formato`.
std::expected<std::vector<PosicaoOpcao>, ErroDados> consultar_posicoes_opcoes(const ClienteOrdens& cliente);

}  // namespace qor::data
