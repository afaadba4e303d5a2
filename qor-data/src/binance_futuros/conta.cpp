#include "binance_futuros/conta.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <limits>

namespace qor::data {

namespace {

constexpr std::size_t kTamanhoDaPagina = 200;

// A status 2xx whose body is not a list (a captive portal's page, a proxy's, an empty body:
// the client hands these over as JSON null, or an object) is no reading: taking it for "no
// rows" would let the setup act on an account it did not see.
std::expected<const std::vector<json::Valor>*, ErroDados> lista_da_resposta(const json::Valor& resposta,
                                                                            std::string_view caminho) {
    if (const auto* lista = resposta.como_lista()) return lista;
    return std::unexpected(ErroDados::formato(
        "Binance", fmt::format("a resposta de {} não é a lista esperada (página que não é da Binance, ou vazia)",
                               caminho)));
}

std::uint64_t sem_sinal(const json::Valor* v) {
    if (!v) return 0;
    if (const auto* u = std::get_if<std::uint64_t>(&v->dado())) return *u;
    return 0;
}

bool flag(const json::Valor* v) { return v && v->como_booleano() && *v->como_booleano(); }

std::optional<bool> vende(const json::Valor* lado) {
    const std::string* t = texto_do(lado);
    if (t && *t == "BUY") return false;
    if (t && *t == "SELL") return true;
    return std::nullopt;
}

std::string texto_ou_vazio(const json::Valor* v) {
    const std::string* t = texto_do(v);
    return t ? *t : std::string();
}

// The two order listings fill one record under different member names.
struct NomesDaOrdem {
    const char* id_cliente;
    const char* id;
    const char* tipo;
    const char* gatilho;
    const char* quantidade;
    bool algo;
};

std::optional<OrdemAberta> ler_linha_de_ordem(const json::Valor& linha, const NomesDaOrdem& nomes) {
    const std::string* id = texto_do(linha.membro(nomes.id_cliente));
    if (!linha.como_objeto() || !id) return std::nullopt;
    OrdemAberta o;
    o.id_cliente = *id;
    o.id = inteiro_i64(linha.membro(nomes.id)).value_or(0);
    o.tipo = texto_ou_vazio(linha.membro(nomes.tipo));
    o.vende = vende(linha.membro("side"));
    o.preco = decimal_ou_zero(linha.membro("price"));
    o.preco_gatilho = decimal_ou_zero(linha.membro(nomes.gatilho));
    o.quantidade = decimal_ou_zero(linha.membro(nomes.quantidade));
    // What the order can still fill: a partly filled order covers only its rest.
    if (const json::Valor* feita = linha.membro("executedQty")) {
        o.quantidade = std::max(0.0, o.quantidade - decimal_ou_zero(feita));
    }
    o.algo = nomes.algo;
    o.papel = papel_da_ordem(o.id_cliente);
    return o;
}

}  // namespace

std::optional<OrdemAberta> ler_ordem_aberta(const json::Valor& linha) {
    return ler_linha_de_ordem(linha, {"clientOrderId", "orderId", "type", "stopPrice", "origQty", false});
}

std::optional<OrdemAberta> ler_ordem_algo(const json::Valor& linha) {
    return ler_linha_de_ordem(linha, {"clientAlgoId", "algoId", "orderType", "triggerPrice", "quantity", true});
}

std::optional<NegocioFuturos> ler_negocio_futuros(const json::Valor& linha) {
    const json::Valor* preco = linha.membro("price");
    const json::Valor* qtd = linha.membro("qty");
    if (!preco || !qtd) return std::nullopt;
    auto p = numero_finito(*preco);
    auto q = numero_finito(*qtd);
    if (!p || !q) return std::nullopt;
    NegocioFuturos n;
    n.id = inteiro_i64(linha.membro("id")).value_or(0);
    n.id_ordem = inteiro_i64(linha.membro("orderId")).value_or(0);
    n.hora_ms = sem_sinal(linha.membro("time"));
    n.preco = *p;
    n.quantidade = *q;
    n.comissao = decimal_ou_zero(linha.membro("commission"));
    n.pnl_realizado = decimal_ou_zero(linha.membro("realizedPnl"));
    n.comprador = flag(linha.membro("buyer"));
    n.maker = flag(linha.membro("maker"));
    return n;
}

std::expected<PosicaoFuturos, ErroDados> consultar_posicao_futuros(const ClienteFuturos& cliente,
                                                                   std::string_view simbolo) {
    const std::string s(simbolo);
    auto r = cliente.pedido_assinado(http::Metodo::Get, "/v2/positionRisk", {{"symbol", s}});
    if (!r) return std::unexpected(std::move(r.error()));
    if (const auto* lista = r->como_lista()) {
        for (const json::Valor& linha : *lista) {
            const std::string* nome = texto_do(linha.membro("symbol"));
            if (!linha.como_objeto() || !nome || *nome != simbolo) continue;
            return PosicaoFuturos{s,
                                  decimal_ou_zero(linha.membro("positionAmt")),
                                  decimal_ou_zero(linha.membro("entryPrice")),
                                  decimal_ou_zero(linha.membro("markPrice")),
                                  decimal_ou_zero(linha.membro("unRealizedProfit")),
                                  decimal_ou_zero(linha.membro("leverage"))};
        }
    }
    return std::unexpected(ErroDados::formato("Binance", fmt::format("a conta não trouxe a posição de {}", simbolo)));
}

std::expected<std::vector<OrdemAberta>, ErroDados> listar_ordens_abertas(const ClienteFuturos& cliente,
                                                                         std::string_view simbolo) {
    const std::string s(simbolo);
    auto abertas = cliente.pedido_assinado(http::Metodo::Get, "/v1/openOrders", {{"symbol", s}});
    if (!abertas) return std::unexpected(std::move(abertas.error()));
    auto algos = cliente.pedido_assinado(http::Metodo::Get, "/v1/openAlgoOrders", {{"symbol", s}});
    if (!algos) return std::unexpected(std::move(algos.error()));
    auto lista_abertas = lista_da_resposta(*abertas, "/v1/openOrders");
    if (!lista_abertas) return std::unexpected(std::move(lista_abertas.error()));
    auto lista_algos = lista_da_resposta(*algos, "/v1/openAlgoOrders");
    if (!lista_algos) return std::unexpected(std::move(lista_algos.error()));
    std::vector<OrdemAberta> nossas;
    const auto juntar = [&](const std::vector<json::Valor>& lista, auto ler) {
        for (const json::Valor& linha : lista) {
            if (auto o = ler(linha); o && o->papel) nossas.push_back(std::move(*o));
        }
    };
    juntar(**lista_abertas, ler_ordem_aberta);
    juntar(**lista_algos, ler_ordem_algo);
    return nossas;
}

std::expected<std::vector<NegocioFuturos>, ErroDados> consultar_negocios_futuros(const ClienteFuturos& cliente,
                                                                                 std::string_view simbolo,
                                                                                 std::uint64_t desde_ms) {
    const std::string s(simbolo);
    std::vector<NegocioFuturos> negocios;
    // The exchange answers at most 7 days between the start and the end asked for (and keeps 6
    // months): a trade open longer than a week is read window by window from its entry up to now,
    // so its exit is still found. Empty windows are skipped; the first trade found goes on by id.
    const std::uint64_t agora = milissegundos_utc(cliente.servico.agora());
    // The exchange stamps trades on its own clock, which may run ahead of this computer's by as
    // much as it takes a request's timestamp to lag (the receive window). No window ends at this
    // computer's "now": the newest is asked without an end, and the exchange answers the week
    // after its start, up to its own now.
    const std::uint64_t agora_na_binance = agora + kJanelaDeRecepcaoMs;
    std::uint64_t inicio = desde_ms;
    if (agora > kGuardaDeNegociosMs && inicio < agora - kGuardaDeNegociosMs) inicio = agora - kGuardaDeNegociosMs;
    bool ultima = false;
    const auto janela = [&](std::uint64_t de) -> Parametros {
        const std::uint64_t ate = de + kJanelaDeNegociosMs - 1;
        ultima = ate >= agora_na_binance;
        if (ultima) return {{"symbol", s}, {"startTime", std::to_string(de)}, {"limit", "200"}};
        return {{"symbol", s}, {"startTime", std::to_string(de)}, {"endTime", std::to_string(ate)}, {"limit", "200"}};
    };
    Parametros parametros = janela(inicio);
    std::optional<std::int64_t> id_anterior;
    for (std::size_t pagina = 0;; ++pagina) {
        if (pagina == kPaginasDeNegocios) {
            // A list cut short would book an exit without its newest trades: the reading fails
            // and says so instead.
            return std::unexpected(ErroDados::formato(
                "Binance", fmt::format("a conta tem mais de {} negócios de {} desde o início pedido: a lista foi "
                                       "cortada e a leitura não vale",
                                       kPaginasDeNegocios * kTamanhoDaPagina, simbolo)));
        }
        auto r = cliente.pedido_assinado(http::Metodo::Get, "/v1/userTrades", parametros);
        if (!r) return std::unexpected(std::move(r.error()));
        auto lista = lista_da_resposta(*r, "/v1/userTrades");
        if (!lista) return std::unexpected(std::move(lista.error()));
        std::optional<std::int64_t> ultimo_id;
        for (const json::Valor& linha : **lista) {
            if (auto id = inteiro_i64(linha.membro("id"))) ultimo_id = std::max(ultimo_id.value_or(*id), *id);
            if (auto n = ler_negocio_futuros(linha)) negocios.push_back(std::move(*n));
        }
        if ((*lista)->empty() && !id_anterior && !ultima) {
            // Nothing in this week: the next one.
            inicio += kJanelaDeNegociosMs;
            parametros = janela(inicio);
            continue;
        }
        if (!id_anterior && ultimo_id && (*lista)->size() < kTamanhoDaPagina && !ultima &&
            *ultimo_id != std::numeric_limits<std::int64_t>::max()) {
            // A short page of a week that ended before now: what came after it is read by id.
            id_anterior = ultimo_id;
            parametros = {{"symbol", s}, {"fromId", std::to_string(*ultimo_id + 1)}, {"limit", "200"}};
            continue;
        }
        // A short page is the last; a full one goes on after its newest trade (the exchange
        // takes no start time together with a starting id). No id after the largest one
        // exists, and a page that does not move forward would be asked for again forever.
        if ((*lista)->size() < kTamanhoDaPagina || !ultimo_id) break;
        if (*ultimo_id == std::numeric_limits<std::int64_t>::max()) break;
        if (id_anterior && *ultimo_id <= *id_anterior) {
            return std::unexpected(ErroDados::formato(
                "Binance", "a lista de negócios voltou a mesma página: a leitura não vale"));
        }
        id_anterior = ultimo_id;
        parametros = {{"symbol", s}, {"fromId", std::to_string(*ultimo_id + 1)}, {"limit", "200"}};
    }
    return negocios;
}

std::expected<std::vector<NegocioFuturos>, ErroDados> consultar_negocios_da_ordem(const ClienteFuturos& cliente,
                                                                                  std::string_view simbolo,
                                                                                  std::int64_t id_ordem) {
    // The exchange's largest page: one order's fills never come near it.
    auto r = cliente.pedido_assinado(
        http::Metodo::Get, "/v1/userTrades",
        {{"symbol", std::string(simbolo)}, {"orderId", std::to_string(id_ordem)}, {"limit", "1000"}});
    if (!r) return std::unexpected(std::move(r.error()));
    auto lista = lista_da_resposta(*r, "/v1/userTrades");
    if (!lista) return std::unexpected(std::move(lista.error()));
    std::vector<NegocioFuturos> negocios;
    for (const json::Valor& linha : **lista) {
        auto n = ler_negocio_futuros(linha);
        if (n && n->id_ordem == id_ordem) negocios.push_back(std::move(*n));
    }
    return negocios;
}

std::expected<SaldoFuturos, ErroDados> consultar_saldo_futuros(const ClienteFuturos& cliente) {
    auto r = cliente.pedido_assinado(http::Metodo::Get, "/v2/balance", {});
    if (!r) return std::unexpected(std::move(r.error()));
    if (const auto* lista = r->como_lista()) {
        for (const json::Valor& linha : *lista) {
            const std::string* moeda = texto_do(linha.membro("asset"));
            if (!linha.como_objeto() || !moeda || *moeda != "USDT") continue;
            return SaldoFuturos{"USDT", decimal_ou_zero(linha.membro("balance")),
                                decimal_ou_zero(linha.membro("availableBalance")),
                                decimal_ou_zero(linha.membro("crossUnPnl"))};
        }
    }
    return std::unexpected(ErroDados::formato("Binance", "a conta de futuros não trouxe saldo em USDT"));
}

std::expected<ContaFuturos, ErroDados> consultar_conta_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                               std::uint64_t desde_ms, bool ler_negocios,
                                                               bool ler_saldo) {
    ContaFuturos conta;
    // The requests of one reading are apart in time, and the account moves meanwhile: a fill
    // between the position and the trades' listing gives a listing the position does not follow
    // from (a tip that filled would read as closing a short of the user's). With the trades read,
    // the position is read again after them: the reading holds only where both say the same, and
    // it is taken again otherwise.
    for (std::size_t vez = 1;; ++vez) {
        auto posicao = consultar_posicao_futuros(cliente, simbolo);
        if (!posicao) return std::unexpected(std::move(posicao.error()));
        conta.posicao = std::move(*posicao);
        auto ordens = listar_ordens_abertas(cliente, simbolo);
        if (!ordens) return std::unexpected(std::move(ordens.error()));
        conta.ordens = std::move(*ordens);
        if (!ler_negocios) break;
        auto negocios = consultar_negocios_futuros(cliente, simbolo, desde_ms);
        if (!negocios) return std::unexpected(std::move(negocios.error()));
        conta.negocios = std::move(*negocios);
        auto depois = consultar_posicao_futuros(cliente, simbolo);
        if (!depois) return std::unexpected(std::move(depois.error()));
        if (depois->quantidade == conta.posicao.quantidade) {
            conta.posicao = std::move(*depois);
            break;
        }
        if (vez == kLeiturasDaConta) {
            return std::unexpected(ErroDados::Mensagem{fmt::format(
                "a posição de {} mudou enquanto a conta era lida, {} vezes seguidas: a leitura não vale", simbolo,
                kLeiturasDaConta)});
        }
    }
    if (ler_saldo) {
        auto saldo = consultar_saldo_futuros(cliente);
        if (!saldo) return std::unexpected(std::move(saldo.error()));
        conta.saldo_usdt = std::move(*saldo);
    }
    return conta;
}

}  // namespace qor::data
