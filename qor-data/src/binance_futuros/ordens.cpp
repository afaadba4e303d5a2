/*
 * Places, reads and cancels futures orders on Binance, and recognises its own orders by the client
 * id it gives them. The exchange's filters are read first; prices and quantities are then rounded
 * to tick and step, written out with the filter's decimal places, sent under a new id and read
 * back into one order record. Protecting a position chains these steps: the stop, then the
 * take-profit, or a market close when the stop does not enter. Stops live under the algo order
 * endpoints and the other orders under the plain one, so each kind needs its own lookup and cancel
 * call. Nothing is kept here between calls; clock, host and sending come from the client or
 * service passed in.
 */
#include "binance_futuros/ordens.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "binance_futuros/conta.hpp"
#include "fmt.hpp"

namespace qor::data {

namespace {

// For refusals decided here before any request goes out. They share the error kind Recusado, with
// 0 in its first field, so callers handle them like other errors.
ErroDados recusa(std::string mensagem) { return ErroDados::Recusado{0, std::move(mensagem)}; }

// An exit trades against the position: a long is left by selling, a short by buying.
const char* lado_de_saida(Lado lado) { return lado == Lado::Comprado ? "SELL" : "BUY"; }

// Sends an order; an unclear outcome is settled by looking the order up by its client id.
std::expected<json::Valor, ErroDados> enviar_e_conferir(const ClienteFuturos& cliente, std::string_view caminho,
                                                        const Parametros& parametros, const Parametros& consulta,
                                                        std::string_view id) {
    // The four order senders below pass through here. Cancels, lookups and the leverage change
    // call pedido_assinado directly and have no second lookup.
    return cliente.enviar_ordem(caminho, parametros, consulta, id);
}

// Keeps the price we sent when the reply has none, or gives zero or less. With a sent price of
// 60000, a reply of "0" yields 60000 and a reply of "59990" yields 59990.
double preco_positivo_ou(const json::Valor* v, double padrao) {
    const double p = decimal_ou_zero(v);
    return p > 0.0 ? p : padrao;
}

// Reads both the reply to a new stop and the later lookup of one. The id stored is the algo
// order's own; consultar_ordem_algo replaces it with the id of the order the stop became. Executed
// quantity and average price are not filled in here.
OrdemFuturos ler_ordem_algo_aceita(const json::Valor& r, std::string_view id, double stop) {
    OrdemFuturos o;
    const std::string* cid = texto_do(r.membro("clientAlgoId"));
    o.id_cliente = cid ? *cid : std::string(id);
    const std::string* situacao = texto_do(r.membro("algoStatus"));
    // A reply without a status still gives a record. consultar_ordem_algo counts this text among
    // the states that are not final, so such a stop reads as pending.
    o.situacao = situacao ? *situacao : "DESCONHECIDA";
    o.id = inteiro_i64(r.membro("algoId")).value_or(0);
    o.preco = preco_positivo_ou(r.membro("triggerPrice"), stop);
    o.papel = PapelOrdem::Stop;
    return o;
}

}  // namespace

// These codes are written into the ids of orders that stay open at the exchange. Changing one
// would make papel_da_ordem stop recognising, or misread, orders placed before the change.
const char* codigo_do_papel(PapelOrdem papel) {
    switch (papel) {
        case PapelOrdem::PontaCompra: return "pc";
        case PapelOrdem::PontaVenda: return "pv";
        case PapelOrdem::Alvo: return "al";
        case PapelOrdem::Stop: return "st";
    }
    // Reached only with a value outside the enum. The empty code matches no role in
    // papel_da_ordem, which compares exactly two characters.
    return "";
}

// Decides whether an order is ours, and is what the cancels, the lookups and the listing of open
// orders rely on. "qorp-pc-1700000000000" gives PontaCompra; an id typed by hand or made by
// another program gives nothing. The part after the second dash is not examined here.
std::optional<PapelOrdem> papel_da_ordem(std::string_view id) {
    constexpr std::string_view prefixo = "qorp-";
    if (!id.starts_with(prefixo)) return std::nullopt;
    const std::string_view resto = id.substr(prefixo.size());
    // The code must be exactly two characters and be followed by a dash: "qorp-pc" has no second
    // dash and "qorp-abc-1" has it at position 3, so both are turned away.
    if (resto.find('-') != 2) return std::nullopt;
    const std::string_view codigo = resto.substr(0, 2);
    // A new role has to be added to this list as well as to codigo_do_papel; otherwise its orders
    // would be sent but not recognised afterwards.
    for (PapelOrdem p : {PapelOrdem::PontaCompra, PapelOrdem::PontaVenda, PapelOrdem::Alvo, PapelOrdem::Stop}) {
        if (codigo == codigo_do_papel(p)) return p;
    }
    return std::nullopt;
}

// The format must stay in step with papel_da_ordem and hora_do_id_cliente, which take it apart.
// The id depends only on role and millisecond, so the same pair gives the same id.
std::string id_cliente_futuros(PapelOrdem papel, std::uint64_t ms) {
    return fmt::format("qorp-{}-{}", codigo_do_papel(papel), ms);
}

// Gives back the millisecond that id_cliente_futuros wrote into the id, or nothing when the id is
// not ours or its tail is not a whole number.
std::optional<std::uint64_t> hora_do_id_cliente(std::string_view id) {
    if (!papel_da_ordem(id)) return std::nullopt;
    // The role check has already proved that these eight characters are there, so substr cannot
    // throw; at worst the tail is empty.
    const std::string_view numero = id.substr(std::string_view("qorp-xx-").size());
    std::uint64_t ms = 0;
    const auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), ms);
    // The whole tail must be digits that fit 64 bits. An empty tail or an overflow sets the error,
    // and "12a" stops before the end, so neither passes as a time.
    if (erro != std::errc{} || fim != numero.data() + numero.size()) return std::nullopt;
    return ms;
}

std::expected<FiltroFuturos, ErroDados> buscar_filtros_futuros(Ambiente ambiente, std::string_view simbolo,
                                                               const ServicoAssinado& servico) {
    // Paper trading is refused before a host is asked for, so no request is made for it.
    if (ambiente == Ambiente::Papel) return std::unexpected(recusa("no papel não há ordem para ajustar"));
    auto info = obter_informacao_publica(servico, servico.host(ambiente), "/fapi/v1/exchangeInfo");
    if (!info) return std::unexpected(std::move(info.error()));
    return ler_filtros_futuros(*info, simbolo);
}

// Finds the symbol's row and copies its limits out. Tick and step are required, since orders
// cannot be rounded without them; the other limits have fallbacks. The pointers used on the way
// point into info and do not outlive the call.
std::expected<FiltroFuturos, ErroDados> ler_filtros_futuros(const json::Valor& info, std::string_view simbolo) {
    const auto falta = [&] {
        return std::unexpected(
            ErroDados::formato("Binance", fmt::format("{} não aparece no exchangeInfo de futuros", simbolo)));
    };
    const json::Valor* lista = info.membro("symbols");
    if (!lista || !lista->como_lista()) return falta();
    const json::Valor* achado = nullptr;
    for (const json::Valor& s : *lista->como_lista()) {
        const std::string* nome = texto_do(s.membro("symbol"));
        if (s.como_objeto() && nome && *nome == simbolo) {
            achado = &s;
            break;
        }
    }
    if (!achado) return falta();
    const std::string* tick = nullptr;
    const std::string* passo = nullptr;
    const json::Valor* min_qtd = nullptr;
    const json::Valor* max_qtd = nullptr;
    const json::Valor* nocional = nullptr;
    // A missing filters list is not reported on its own: tick and step stay null, and the check
    // after the loop fails the reading.
    if (const json::Valor* filtros = achado->membro("filters"); filtros && filtros->como_lista()) {
        for (const json::Valor& f : *filtros->como_lista()) {
            if (!f.como_objeto()) continue;
            const std::string* tipo = texto_do(f.membro("filterType"));
            if (!tipo) continue;
            if (*tipo == "PRICE_FILTER") {
                tick = texto_do(f.membro("tickSize"));
            } else if (*tipo == "LOT_SIZE") {
                passo = texto_do(f.membro("stepSize"));
                min_qtd = f.membro("minQty");
                max_qtd = f.membro("maxQty");
            } else if (*tipo == "MIN_NOTIONAL") {
                nocional = f.membro("notional");
            }
        }
    }
    // Both texts must exist and parse, which is what makes the dereferences below valid.
    if (!tick || !passo || !ler_decimal(*tick) || !ler_decimal(*passo)) return falta();
    FiltroFuturos f;
    f.simbolo = std::string(simbolo);
    f.tick = *ler_decimal(*tick);
    // Decimal places are taken from the exchange's text, not from the parsed double, because the
    // double no longer holds how the number was written.
    f.casas_preco = casas_decimais(*tick);
    f.passo = *ler_decimal(*passo);
    f.casas_qtd = casas_decimais(*passo);
    // Without a readable minimum, one step is the least that can be ordered. A missing maximum
    // becomes the largest double and a missing notional becomes 0, so those two checks then refuse
    // nothing.
    f.qtd_min = min_qtd ? numero_finito(*min_qtd).value_or(f.passo) : f.passo;
    f.qtd_max = max_qtd ? numero_finito(*max_qtd).value_or(std::numeric_limits<double>::max())
                        : std::numeric_limits<double>::max();
    f.nocional_min = nocional ? numero_finito(*nocional).value_or(0.0) : 0.0;
    return f;
}

// Expects price and quantity already rounded, since rounding can move a value across a limit. The
// bounds are inclusive: a quantity equal to the minimum or the maximum passes.
std::expected<void, ErroDados> conferir_ordem_futuros(const FiltroFuturos& f, double preco, double quantidade) {
    // A value that is not a number fails every comparison below and must never be sent.
    if (!std::isfinite(preco) || !std::isfinite(quantidade)) {
        return std::unexpected(recusa(fmt::format("preço ou quantidade ilegível para o {}.", f.simbolo)));
    }
    if (quantidade < f.qtd_min) {
        return std::unexpected(recusa(fmt::format("{} BTC é menos que o lote mínimo do {} ({} BTC).",
                                                  core::formatar_numero(quantidade, f.casas_qtd), f.simbolo,
                                                  core::formatar_numero(f.qtd_min, f.casas_qtd))));
    }
    if (quantidade > f.qtd_max) {
        return std::unexpected(recusa(fmt::format("{} BTC passa do máximo de uma ordem ({} BTC).",
                                                  core::formatar_numero(quantidade, f.casas_qtd),
                                                  core::formatar_numero(f.qtd_max, f.casas_qtd))));
    }
    // With a minimum of 100 USDT, 0.001 at 50000 is worth 50 and is refused, while 0.002 is worth
    // exactly 100 and passes.
    const double nocional = preco * quantidade;
    if (nocional < f.nocional_min) {
        return std::unexpected(recusa(fmt::format(
            "A ordem daria {} USDT de nocional, e a Binance exige pelo menos {} no {}. Suba o risco por "
            "operação ou o capital.",
            core::formatar_numero(nocional, 2), core::formatar_numero(f.nocional_min, 2), f.simbolo)));
    }
    return {};
}

// Shared by the replies to new orders and by lookups. The id and price sent stand in for fields
// the reply lacks, while role comes from the caller because the reply does not carry it.
OrdemFuturos ler_ordem_futuros(const json::Valor& r, PapelOrdem papel, std::string_view id_enviado,
                               double preco_enviado) {
    OrdemFuturos o;
    const std::string* cid = texto_do(r.membro("clientOrderId"));
    o.id_cliente = cid ? *cid : std::string(id_enviado);
    const std::string* situacao = texto_do(r.membro("status"));
    o.situacao = situacao ? *situacao : "DESCONHECIDA";
    o.id = inteiro_i64(r.membro("orderId")).value_or(0);
    o.executada = decimal_ou_zero(r.membro("executedQty"));
    o.preco_medio = decimal_ou_zero(r.membro("avgPrice"));
    o.preco = preco_positivo_ou(r.membro("price"), preco_enviado);
    o.papel = papel;
    return o;
}

// Sends an entry order: rounds, checks the rounded values, and only then creates the id and sends.
// The price returned is the rounded one when the reply has no positive price.
std::expected<OrdemFuturos, ErroDados> enviar_ponta_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            const FiltroFuturos& filtro, PapelOrdem papel,
                                                            double preco, double quantidade) {
    // Exit roles are refused because this order is not reduce-only: sent as an exit, it could open
    // or enlarge a position.
    if (papel == PapelOrdem::Alvo || papel == PapelOrdem::Stop) {
        return std::unexpected(
            recusa(fmt::format("{} não é ponta de entrada", papel == PapelOrdem::Alvo ? "alvo" : "stop")));
    }
    const bool compra = papel == PapelOrdem::PontaCompra;
    // The rounding flag for the price is false for a buy and true for a sell; the quantity passes
    // false on both sides.
    const double p = arredondar_ao_passo(preco, filtro.tick, !compra);
    const double q = arredondar_ao_passo(quantidade, filtro.passo, false);
    if (auto ok = conferir_ordem_futuros(filtro, p, q); !ok) return std::unexpected(std::move(ok.error()));
    const std::string id = id_cliente_futuros(papel, milissegundos_utc(cliente.servico.agora()));
    const std::string s(simbolo);
    // GTX is post-only: the entry may rest in the book but not take liquidity. The lookup must
    // carry the same id as newClientOrderId, or an order with an unclear outcome would not be
    // found.
    auto r = enviar_e_conferir(cliente, "/v1/order",
                               {{"symbol", s},
                                {"side", compra ? "BUY" : "SELL"},
                                {"type", "LIMIT"},
                                {"timeInForce", "GTX"},
                                {"quantity", texto_fixo(q, filtro.casas_qtd)},
                                {"price", texto_fixo(p, filtro.casas_preco)},
                                {"newClientOrderId", id},
                                {"newOrderRespType", "RESULT"}},
                               {{"symbol", s}, {"origClientOrderId", id}}, id);
    if (!r) return std::unexpected(std::move(r.error()));
    return ler_ordem_futuros(*r, papel, id, p);
}

// Closes at market with a reduce-only order, so it can shrink the position but not turn it round.
// The direction comes from lado alone, and the sign of the quantity is dropped, so a short's
// negative amount may be passed.
std::expected<OrdemFuturos, ErroDados> fechar_a_mercado_futuros(const ClienteFuturos& cliente,
                                                                std::string_view simbolo, const FiltroFuturos& filtro,
                                                                Lado lado, double quantidade) {
    const double q = arredondar_ao_passo(std::fabs(quantidade), filtro.passo, false);
    // Written as a negated comparison so that NaN is refused too. A quantity that rounds to zero
    // steps also ends here, before any request.
    if (!(q > 0.0) || !std::isfinite(q)) return std::unexpected(recusa("não há posição para fechar"));
    // The close carries the stop's role, so papel_da_ordem reads its id as Stop, yet it is a plain
    // order and is looked up through consultar_ordem_futuros.
    const std::string id = id_cliente_futuros(PapelOrdem::Stop, milissegundos_utc(cliente.servico.agora()));
    const std::string s(simbolo);
    auto r = enviar_e_conferir(cliente, "/v1/order",
                               {{"symbol", s},
                                {"side", lado_de_saida(lado)},
                                {"type", "MARKET"},
                                {"quantity", texto_fixo(q, filtro.casas_qtd)},
                                {"reduceOnly", "true"},
                                {"newClientOrderId", id},
                                {"newOrderRespType", "RESULT"}},
                               {{"symbol", s}, {"origClientOrderId", id}}, id);
    if (!r) return std::unexpected(std::move(r.error()));
    // A market order has no price of its own to fall back on, hence 0; the fill price is in
    // preco_medio.
    return ler_ordem_futuros(*r, PapelOrdem::Stop, id, 0.0);
}

// The take-profit rests as a GTC limit order on the exit side. Unlike the GTX entry it may take
// liquidity, so it can fill at once when the market is already past the target.
std::expected<OrdemFuturos, ErroDados> colocar_alvo_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            const FiltroFuturos& filtro, Lado lado, double quantidade,
                                                            double alvo) {
    const double q = arredondar_ao_passo(quantidade, filtro.passo, false);
    // The flag is the reverse of the one the stop uses for the same side, so target and stop are
    // not rounded the same way.
    const double preco = arredondar_ao_passo(alvo, filtro.tick, lado == Lado::Comprado);
    const std::string s(simbolo);
    const std::string id = id_cliente_futuros(PapelOrdem::Alvo, milissegundos_utc(cliente.servico.agora()));
    auto r = enviar_e_conferir(cliente, "/v1/order",
                               {{"symbol", s},
                                {"side", lado_de_saida(lado)},
                                {"type", "LIMIT"},
                                {"timeInForce", "GTC"},
                                {"quantity", texto_fixo(q, filtro.casas_qtd)},
                                {"price", texto_fixo(preco, filtro.casas_preco)},
                                {"reduceOnly", "true"},
                                {"newClientOrderId", id},
                                {"newOrderRespType", "RESULT"}},
                               {{"symbol", s}, {"origClientOrderId", id}}, id);
    if (!r) return std::unexpected(std::move(r.error()));
    return ler_ordem_futuros(*r, PapelOrdem::Alvo, id, preco);
}

// The stop is a conditional algo order that becomes a market order when triggered. It is known by
// clientAlgoId, which is also the only key of its lookup, and must be cancelled with
// cancelar_ordem_algo.
std::expected<OrdemFuturos, ErroDados> colocar_stop_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            const FiltroFuturos& filtro, Lado lado, double quantidade,
                                                            double stop) {
    const double q = arredondar_ao_passo(quantidade, filtro.passo, false);
    const double preco_stop = arredondar_ao_passo(stop, filtro.tick, lado != Lado::Comprado);
    const std::string id_stop = id_cliente_futuros(PapelOrdem::Stop, milissegundos_utc(cliente.servico.agora()));
    // MARK_PRICE makes the trigger follow the mark price, not the last trade, so a single odd
    // trade in the book does not set it off.
    auto r = enviar_e_conferir(cliente, "/v1/algoOrder",
                               {{"symbol", std::string(simbolo)},
                                {"side", lado_de_saida(lado)},
                                {"algoType", "CONDITIONAL"},
                                {"type", "STOP_MARKET"},
                                {"quantity", texto_fixo(q, filtro.casas_qtd)},
                                {"triggerPrice", texto_fixo(preco_stop, filtro.casas_preco)},
                                {"reduceOnly", "true"},
                                {"workingType", "MARK_PRICE"},
                                {"clientAlgoId", id_stop},
                                {"newOrderRespType", "RESULT"}},
                               {{"clientAlgoId", id_stop}}, id_stop);
    if (!r) return std::unexpected(std::move(r.error()));
    return ler_ordem_algo_aceita(*r, id_stop, preco_stop);
}

// Succeeds whenever the stop is in place, even if the take-profit was refused. Fails only when the
// stop did not enter; the failure then holds the cause, the closing order if one was accepted, and
// a text for the user.
std::expected<Protecao, FalhaDeProtecao> proteger_posicao(
    const ClienteFuturos& cliente, std::string_view simbolo, const FiltroFuturos& filtro, Lado lado, double quantidade,
    double alvo, double stop, const std::function<std::optional<std::string>()>& nao_fechar) {
    // Rounded once here so that the stop, the take-profit and the emergency close all start from
    // the same quantity.
    const double q = arredondar_ao_passo(quantidade, filtro.passo, false);

    // The stop goes in first: it is what protects the position. A take-profit refused by a rate
    // limit pauses the host, and a stop sent after it would then be refused without ever leaving.
    // The stop closes the setup's own quantity, reducing only: a position grown by hand on the
    // same account keeps the part that is not the setup's.
    auto r_stop = colocar_stop_futuros(cliente, simbolo, filtro, lado, q, stop);
    if (!r_stop) {
        // Without a stop the position is open to any move: it is closed now, and if even the
        // close fails the user must hear that the position has no stop. No take-profit is sent.
        FalhaDeProtecao falha{std::move(r_stop.error()), std::nullopt, {}};
        // This text hides the function recusa for the rest of the block. The cause is read from
        // falha because r_stop's error has already been moved into it.
        const std::string recusa = fmt::format("o stop não entrou ({})", falha.erro.texto());
        // The caller may veto the close by returning a reason, which goes into the text. An empty
        // function counts as no veto, so the close goes ahead.
        if (auto porque = nao_fechar ? nao_fechar() : std::nullopt) {
            falha.texto = fmt::format("{}; nada foi fechado: {}", recusa, *porque);
            return std::unexpected(std::move(falha));
        }
        auto fechamento = fechar_a_mercado_futuros(cliente, simbolo, filtro, lado, q);
        if (fechamento) {
            // Set only when the exchange accepted the close; if it stays empty, the position was
            // not closed here and the text says why.
            falha.fechamento = std::move(*fechamento);
            falha.texto = fmt::format("{}; para a posição não ficar sem stop, fechei a posição a mercado", recusa);
        } else {
            falha.texto = fmt::format(
                "{} e não consegui fechar a posição ({}): A POSIÇÃO ESTÁ SEM STOP NA BINANCE — feche-a ou proteja-a à "
                "mão",
                recusa, fechamento.error().texto());
        }
        return std::unexpected(std::move(falha));
    }
    Protecao protecao{std::nullopt, std::move(*r_stop), std::nullopt};

    // A refused take-profit (the price band, a rate limit) leaves the stop standing.
    auto r_alvo = colocar_alvo_futuros(cliente, simbolo, filtro, lado, q, alvo);
    if (r_alvo) {
        protecao.alvo = std::move(*r_alvo);
    } else {
        // The refusal is kept as text beside a successful result, so a caller that needs the
        // target must look at this field.
        protecao.recusa_do_alvo = r_alvo.error().texto();
    }
    return protecao;
}

std::expected<void, ErroDados> cancelar_ordem_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                      std::string_view id_cliente) {
    // Checked before the request so that an order the user placed by hand is never cancelled from
    // here.
    if (!papel_da_ordem(id_cliente)) {
        return std::unexpected(
            recusa(fmt::format("{} não é uma ordem do app: o app não cancela ordem que não pôs.", id_cliente)));
    }
    auto r = cliente.pedido_assinado(http::Metodo::Delete, "/v1/order",
                                     {{"symbol", std::string(simbolo)}, {"origClientOrderId", std::string(id_cliente)}});
    if (!r) return std::unexpected(std::move(r.error()));
    // The reply's body is not read: success means the request was accepted, and a fill that came
    // before the cancel has to be found by a lookup.
    return {};
}

// The counterpart for stops. The exchange finds an algo order by its client id, so no symbol is
// needed.
std::expected<void, ErroDados> cancelar_ordem_algo(const ClienteFuturos& cliente, std::string_view id_cliente) {
    if (!papel_da_ordem(id_cliente)) {
        return std::unexpected(
            recusa(fmt::format("{} não é uma ordem do app: o app não cancela ordem que não pôs.", id_cliente)));
    }
    auto r = cliente.pedido_assinado(http::Metodo::Delete, "/v1/algoOrder", {{"clientAlgoId", std::string(id_cliente)}});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
}

std::expected<OrdemFuturos, ErroDados> consultar_ordem_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                               std::string_view id_cliente) {
    // The role comes from the id itself, so an order can be read again without anything remembered
    // from when it was sent.
    const auto papel = papel_da_ordem(id_cliente);
    if (!papel) return std::unexpected(recusa(fmt::format("{} não é uma ordem do app.", id_cliente)));
    auto r = cliente.pedido_assinado(http::Metodo::Get, "/v1/order",
                                     {{"symbol", std::string(simbolo)}, {"origClientOrderId", std::string(id_cliente)}});
    if (!r) return std::unexpected(std::move(r.error()));
    return ler_ordem_futuros(*r, *papel, id_cliente, 0.0);
}

// Reads a stop and decides its outcome: pending, executed, or ended without executing. The symbol
// serves only to fetch the trades of the order the stop became; the stop itself is found by its
// id.
std::expected<OrdemFuturos, ErroDados> consultar_ordem_algo(const ClienteFuturos& cliente, std::string_view simbolo,
                                                            std::string_view id_cliente) {
    if (!papel_da_ordem(id_cliente)) {
        return std::unexpected(recusa(fmt::format("{} não é uma ordem do app.", id_cliente)));
    }
    auto r = cliente.pedido_assinado(http::Metodo::Get, "/v1/algoOrder", {{"clientAlgoId", std::string(id_cliente)}});
    if (!r) return std::unexpected(std::move(r.error()));
    OrdemFuturos o = ler_ordem_algo_aceita(*r, id_cliente, 0.0);
    // The exchange documents the id of the order the stop became as a text, "" until it triggers.
    o.id = id_em_numero_ou_texto(r->membro("actualOrderId")).value_or(0);
    o.preco_medio = decimal_ou_zero(r->membro("actualPrice"));
    const json::Valor* executada = r->membro("executedQty");
    // Absent or unreadable is kept apart from zero: zero is an answer, while absence sends the
    // code to the trades below.
    std::optional<double> feita = executada ? numero_finito(*executada) : std::nullopt;
    const std::string& s = o.situacao;
    // Only these states are final. Any other text, including one not known here, leaves the stop
    // pending, so an unfamiliar state is not taken for an end.
    const bool acabou = s == "FINISHED" || s == "CANCELED" || s == "CANCELLED" || s == "EXPIRED" || s == "REJECTED";
    if (!acabou) {
        o.executada = feita.value_or(0.0);
        o.desfecho = DesfechoDoStop::Pendente;
        return o;
    }
    if (!feita && o.id != 0) {
        // A stop that ended without saying what it executed: the trades of its order tell.
        auto negocios = consultar_negocios_da_ordem(cliente, simbolo, o.id);
        // A failed listing fails the whole lookup. Going on would report no execution for a stop
        // that may well have filled.
        if (!negocios) return std::unexpected(std::move(negocios.error()));
        double quantidade = 0.0;
        double valor = 0.0;
        // Averages the price by quantity: 0.1 at 60000 and 0.3 at 60400 add up to 24120 over 0.4,
        // which is 60300. With no trades the quantity is 0 and the earlier average price stays.
        for (const NegocioFuturos& n : *negocios) {
            quantidade += n.quantidade;
            valor += n.quantidade * n.preco;
        }
        feita = quantidade;
        if (quantidade > 0.0) o.preco_medio = valor / quantidade;
    }
    // Without an order it became, nothing of it could fill.
    o.executada = std::max(0.0, feita.value_or(0.0));
    // The quantity decides, not the status: a stop that was cancelled or expired after filling in
    // part still counts as executed.
    o.desfecho = o.executada > 0.0 ? DesfechoDoStop::Executou : DesfechoDoStop::SemExecucao;
    return o;
}

std::expected<void, ErroDados> ajustar_alavancagem(const ClienteFuturos& cliente, std::string_view simbolo,
                                                   std::uint32_t alavancagem) {
    // Both ends are accepted. The type is unsigned, so zero is the only value the lower bound
    // turns away.
    if (alavancagem < 1 || alavancagem > kAlavancagemMaxima) {
        return std::unexpected(recusa(fmt::format("alavancagem {}× fora do que a Binance aceita (1 a {}×)",
                                                  alavancagem, kAlavancagemMaxima)));
    }
    auto r = cliente.pedido_assinado(http::Metodo::Post, "/v1/leverage",
                                     {{"symbol", std::string(simbolo)}, {"leverage", std::to_string(alavancagem)}});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
}

}  // namespace qor::data
