#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_ordens/ambiente.hpp"
#include "erro_dados.hpp"
#include "json/valor.hpp"

namespace qor::data {

// The side of a position, as both perpetual setups and the futures commands name it.
enum class Lado { Comprado, Vendido };

// The trading limits of one futures symbol.
struct FiltroFuturos {
    std::string simbolo;
    double tick = 0.0;
    std::size_t casas_preco = 0;
    double passo = 0.0;
    std::size_t casas_qtd = 0;
    double qtd_min = 0.0;
    double qtd_max = 0.0;
    double nocional_min = 0.0;

    bool operator==(const FiltroFuturos&) const = default;
};

// The role of one of the system's futures orders, told by its client id
// "qorp-<code>-<milliseconds>".
enum class PapelOrdem { PontaCompra, PontaVenda, Alvo, Stop };

// "pc", "pv", "al", "st".
const char* codigo_do_papel(PapelOrdem papel);

// The role in a client id; nothing for an id that is not the system's. Only ids that give
// a role are ever cancelled or counted as the system's own.
std::optional<PapelOrdem> papel_da_ordem(std::string_view id_cliente);

// "qorp-" + the role's code + "-" + the milliseconds.
std::string id_cliente_futuros(PapelOrdem papel, std::uint64_t ms);

// The milliseconds in one of the system's client ids: the computer's clock when the order was
// named, the same that stamped the request that sent it. None for an id that is not the system's.
std::optional<std::uint64_t> hora_do_id_cliente(std::string_view id_cliente);

// Where a stop looked up after it left the book stands, from its algo status and what it executed.
enum class DesfechoDoStop {
    Pendente,     // NEW, TRIGGERING, TRIGGERED, or a status the exchange does not document: ask again later
    Executou,     // it ended (FINISHED...) with a quantity executed under the order it became
    SemExecucao,  // it ended with nothing executed: FINISHED with 0, CANCELED, EXPIRED, REJECTED
};

// One order as the exchange accepted it.
struct OrdemFuturos {
    std::string id_cliente;
    std::string situacao;  // "DESCONHECIDA" when the reply has none
    std::int64_t id = 0;
    double executada = 0.0;
    double preco_medio = 0.0;
    double preco = 0.0;  // limit price, or the trigger of a stop
    PapelOrdem papel = PapelOrdem::PontaCompra;
    // Only for a stop looked up by `consultar_ordem_algo`.
    std::optional<DesfechoDoStop> desfecho = std::nullopt;

    bool operator==(const OrdemFuturos&) const = default;
};

// The filters of `simbolo` from "/v1/exchangeInfo" of the environment's host (unsigned).
std::expected<FiltroFuturos, ErroDados> buscar_filtros_futuros(
    Ambiente ambiente, std::string_view simbolo, const ServicoAssinado& servico = servico_futuros_binance());
// The same from an exchange-information reply.
std::expected<FiltroFuturos, ErroDados> ler_filtros_futuros(const json::Valor& info, std::string_view simbolo);

// The checks made before an entry: minimum lot, maximum lot, minimum notional.
std::expected<void, ErroDados> conferir_ordem_futuros(const FiltroFuturos& filtro, double preco, double quantidade);

// An order reply of "/v1/order" read with the fall-backs of a missing member.
OrdemFuturos ler_ordem_futuros(const json::Valor& resposta, PapelOrdem papel, std::string_view id_enviado,
                               double preco_enviado);

// Entry at a tip: LIMIT GTX at the snapped price. Only `PontaCompra` and `PontaVenda`.
std::expected<OrdemFuturos, ErroDados> enviar_ponta_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            const FiltroFuturos& filtro, PapelOrdem papel,
                                                            double preco, double quantidade);

// MARKET reduce-only close of (the absolute value of) `quantidade`.
std::expected<OrdemFuturos, ErroDados> fechar_a_mercado_futuros(const ClienteFuturos& cliente,
                                                                std::string_view simbolo, const FiltroFuturos& filtro,
                                                                Lado lado, double quantidade);

// The take-profit alone: LIMIT GTC reduce-only of `quantidade` at `alvo`, on the side that
// closes a position of `lado`. What a position whose stop already stands needs: placing it
// never touches the stop.
std::expected<OrdemFuturos, ErroDados> colocar_alvo_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            const FiltroFuturos& filtro, Lado lado, double quantidade,
                                                            double alvo);

// The stop alone: conditional STOP_MARKET at the mark price, reduce-only with `quantidade`, on the
// side that closes a position of `lado`. What a position whose stop is of the wrong size needs:
// the new one goes in while the old one still stands.
std::expected<OrdemFuturos, ErroDados> colocar_stop_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            const FiltroFuturos& filtro, Lado lado, double quantidade,
                                                            double stop);

// The stop and the take-profit of a position. A refused take-profit leaves the stop standing:
// then `alvo` is absent and `recusa_do_alvo` says why.
struct Protecao {
    std::optional<OrdemFuturos> alvo;
    OrdemFuturos stop;
    std::optional<std::string> recusa_do_alvo;
};

// Why a position could not be protected: the stop was refused. No take-profit is sent and, so
// that the position is never left without a stop, `quantidade` is closed at market:
// `fechamento` is that close; when the close fails too, the text says loudly that the position
// has no stop.
struct FalhaDeProtecao {
    ErroDados erro;  // the refusal of the stop
    std::optional<OrdemFuturos> fechamento;
    std::string texto;
};

// The stop (conditional STOP_MARKET at the mark price, reduce-only with `quantidade`: never the
// whole position, which may hold more than the setup's own part), then the take-profit (LIMIT
// GTC reduce-only). A refused stop is followed by a close at market of `quantidade`, unless
// `nao_fechar` (asked right before it) gives a reason not to.
std::expected<Protecao, FalhaDeProtecao> proteger_posicao(
    const ClienteFuturos& cliente, std::string_view simbolo, const FiltroFuturos& filtro, Lado lado, double quantidade,
    double alvo, double stop, const std::function<std::optional<std::string>()>& nao_fechar = {});

// Cancels one of the system's orders (or algo orders) by client id; an id without the
// system's mark is refused and nothing is sent.
std::expected<void, ErroDados> cancelar_ordem_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                      std::string_view id_cliente);
std::expected<void, ErroDados> cancelar_ordem_algo(const ClienteFuturos& cliente, std::string_view id_cliente);

// A plain order of the app's (a close at market sent without an answer) by its client id: its
// status, what it executed and its order id, under which its fills show.
std::expected<OrdemFuturos, ErroDados> consultar_ordem_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                               std::string_view id_cliente);

// A stop of the system as the exchange keeps it after it left the book: its status
// (`situacao`: "NEW", "TRIGGERING", "TRIGGERED", "FINISHED", "CANCELED", "EXPIRED", "REJECTED"),
// and, once it triggered, the id of the order it became (`actualOrderId`, a text that is "" until
// then, or a number), which is the order id its fills carry in the user trades. The result's `id`
// is that order id, 0 while there is none; `executada` and `preco_medio` what that order did;
// `desfecho` whether the stop is still pending, executed, or ended without a fill. A stop that
// ended without saying what it executed is told by the trades of `simbolo` under its order's id.
std::expected<OrdemFuturos, ErroDados> consultar_ordem_algo(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            std::string_view id_cliente);

// The highest leverage Binance takes on a USD-M symbol.
inline constexpr std::uint32_t kAlavancagemMaxima = 125;

// Sets the symbol's leverage; 0 and anything above `kAlavancagemMaxima` are refused before sending.
std::expected<void, ErroDados> ajustar_alavancagem(const ClienteFuturos& cliente, std::string_view simbolo,
                                                   std::uint32_t alavancagem);

}  // namespace qor::data
