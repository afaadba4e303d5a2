/*
 * Plays the order side of Binance for one account: it checks signed requests, keeps orders, fills,
 * a BTCUSDT futures position and options holdings, and answers in the exchange's JSON. The account
 * lives in Estado, shared by the HTTP handler, the clock callbacks given to clients and the
 * test-side methods, under one non-recursive mutex. A request enters at `atender`, which checks
 * it, lets late orders land, takes a queued script if one applies and otherwise passes it to
 * `executar`. Those two lock by themselves, while the other helpers of Estado expect the lock to
 * be held. Futures fills meet in `preencher`, which moves the position and records the trade.
 */
#include "corretora_falsa.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>

namespace qor::teste {

namespace {

// 604,800,000 ms. It is both the span of a trade listing that gives only a start and the longest
// span that a listing may ask for.
constexpr std::uint64_t kSeteDiasMs = 7ull * 24 * 3600 * 1000;

// One scripted outcome, used up by one request. Recusar and Bruta answer `resposta` without
// running the request; ExecutarERecusar runs it and answers `resposta` all the same;
// AtrasarResposta runs it and holds back its real reply; ChegarDepois answers `resposta` and
// places the order later.
struct Roteiro {
    enum class Tipo { Recusar, AtrasarResposta, Bruta, ExecutarERecusar, ChegarDepois };
    Tipo tipo = Tipo::Recusar;
    RespostaFalsa resposta;
    // For AtrasarResposta this delays the reply; for ChegarDepois it is the time until the order
    // lands, on the exchange's clock.
    std::chrono::milliseconds atraso{0};
    std::string so_do_prefixo;  // only for an order whose client id starts with it
    bool ou_na_consulta = false;  // an order on its way reaches the book right after its first look-up
};

// Gives lower-case hex with two digits per byte, 64 characters for SHA-256. `atender` compares it
// as text, so an upper-case signature would not match.
std::string hmac_hex(std::string_view segredo, std::string_view mensagem) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), segredo.data(), int(segredo.size()), reinterpret_cast<const unsigned char*>(mensagem.data()),
         mensagem.size(), d, &n);
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) hex += fmt::format("{:02x}", d[i]);
    return hex;
}

// Nothing is percent-decoded, a pair without "=" is dropped and a repeated key keeps its last
// value: "a=1&b&a=2" gives only a = 2.
std::map<std::string, std::string> ler_consulta(std::string_view q) {
    std::map<std::string, std::string> m;
    while (!q.empty()) {
        const auto e = q.find('&');
        const std::string_view par = q.substr(0, e);
        const auto igual = par.find('=');
        if (igual != std::string_view::npos) m[std::string(par.substr(0, igual))] = std::string(par.substr(igual + 1));
        // Leaving here matters: e is npos on the last pair, so e + 1 would wrap to 0, nothing
        // would be removed and the loop would not end.
        if (e == std::string_view::npos) break;
        q.remove_prefix(e + 1);
    }
    return m;
}

// A missing or unreadable number counts as 0. Ids and millisecond times also pass through this
// double, which is exact for whole numbers up to 2^53.
double numero(const std::map<std::string, std::string>& p, const std::string& chave) {
    auto it = p.find(chave);
    if (it == p.end()) return 0.0;
    try {
        return std::stod(it->second);
    } catch (...) {
        return 0.0;
    }
}

// Absent and empty look the same to the caller; code that must tell them apart asks the map with
// `contains` or `find`.
std::string valor(const std::map<std::string, std::string>& p, const std::string& chave) {
    auto it = p.find(chave);
    return it == p.end() ? std::string() : it->second;
}

// The client id a new order carries, on any of its paths.
std::string id_cliente_do_pedido(const std::map<std::string, std::string>& p) {
    // The names are tried in this order and the first one present wins. An order with none of them
    // has an empty id.
    for (const char* chave : {"newClientOrderId", "clientAlgoId", "clientOrderId"}) {
        if (const auto it = p.find(chave); it != p.end()) return it->second;
    }
    return {};
}

RespostaFalsa json(int status, std::string corpo) {
    return RespostaFalsa{status, {{"Content-Type", "application/json"}}, std::move(corpo), {}};
}

// The message is inserted unescaped, so a quote in it would break the JSON.
RespostaFalsa erro_binance(int status, std::int64_t codigo, std::string_view msg) {
    return json(status, fmt::format(R"({{"code":{},"msg":"{}"}})", codigo, msg));
}

// The average price is the order's own price once anything was executed, which is why `nova_ordem`
// writes the mark into a market order's price. The quantity appears as both "origQty" and
// "quantity", and the fee is a fixed 0.01 on any executed order. Without `com_situacao` the status
// member is left out altogether.
std::string json_ordem(const OrdemGuardada& o, bool com_situacao = true) {
    const double medio = o.executada > 0.0 ? o.preco : 0.0;
    return fmt::format(
        R"({{"orderId":{},"symbol":"{}","clientOrderId":"{}","side":"{}","type":"{}","price":"{}","origQty":"{}",)"
        R"("quantity":"{}","executedQty":"{}","avgPrice":"{}","fee":"{}","stopPrice":"0"{}}})",
        o.id, o.simbolo, o.id_cliente, o.lado, o.tipo, o.preco, o.quantidade, o.quantidade, o.executada, medio,
        o.executada > 0.0 ? 0.01 : 0.0, com_situacao ? fmt::format(R"(,"status":"{}")", o.situacao) : "");
}

// Either flag is enough: a stop that closes the position can only reduce it, even if "reduceOnly"
// was not sent.
bool so_reduz(const OrdemGuardada& o) {
    return valor(o.parametros, "reduceOnly") == "true" || valor(o.parametros, "closePosition") == "true";
}

}  // namespace

// What the account and the exchange remember between requests. It is held by shared_ptr, so the
// handler and the client callbacks can keep it alive on their own.
struct CorretoraFalsa::Estado {
    std::string chave;
    std::string segredo;

    mutable std::mutex trava;
    // Queues of scripts by method and path. Within a queue the oldest script that fits the request
    // is taken first.
    std::map<std::pair<std::string, std::string>, std::deque<Roteiro>> roteiros;
    // Fill fractions for the coming orders, one taken by each; an empty queue means a whole fill.
    std::deque<double> fracoes;
    bool proxima_sem_situacao = false;
    std::size_t executar_ao_cancelar = 0;
    std::size_t cancelamentos_perdidos = 0;
    std::size_t perdidos = 0;  // cancels lost so far
    std::set<std::string> com_cancelamento_perdido;  // client ids of the orders they were of
    std::set<std::string> executadas_ao_cancelar;    // take-profits filled as their cancel landed
    CorretoraFalsa::Listagem listagem;  // the account's trade listings answered
    std::vector<OrdemGuardada> ordens;
    std::vector<std::string> canceladas;
    std::size_t invalidas = 0;
    std::size_t chaves_em_publico = 0;
    // Ids for placed orders and for the market orders that triggered stops turn into, so the two
    // kinds do not collide.
    std::int64_t proximo_id = 1000;
    std::string info_opcoes = R"({"optionSymbols":[]})";
    std::string info_futuros = R"({"symbols":[]})";
    std::string conta_opcoes = R"({"asset":[{"asset":"USDT","marginBalance":"1000","available":"900","unrealizedPNL":"0"}],"canTrade":true})";
    std::string posicoes_opcoes = "[]";
    std::string saldo_futuros = R"([{"asset":"USDT","balance":"1000","availableBalance":"900","crossUnPnl":"0"}])";
    // Signed: above zero is long, below zero short. `entrada` is the average entry price and is
    // set back to 0 when a fill leaves the account flat.
    double posicao = 0.0;
    double entrada = 0.0;
    double marca = 65000.0;
    std::string alavancagem = "5";
    // Only the id, time and order id lack a default; `negocios_futuros` fills just those three and
    // leaves the rest as written here.
    struct Negocio {
        std::int64_t id;
        std::uint64_t hora;
        std::int64_t id_ordem;
        double preco = 65000.0;
        double quantidade = 0.001;
        double comissao = 0.01;
        double pnl = 0.0;
        bool comprador = true;
        bool maker = false;
    };
    std::vector<Negocio> negocios;
    std::int64_t proximo_negocio = 900000;
    // The stamp of the next fill in Unix ms. Each fill moves it on by 1000 while the exchange's
    // own clock is off.
    std::uint64_t hora_dos_negocios = 1800000000000;
    std::string peso;
    std::vector<std::chrono::milliseconds> esperas;
    // The sum of the waits clients asked for. It is added to their clock and to the exchange's, so
    // time passes without any real sleep.
    std::chrono::milliseconds esperado{0};

    // ---- the exchange's own clock ----
    // The clock of the clients of the last `servico` or `servico_no_relogio`, and how far the
    // exchange's clock runs ahead of theirs. Once `relogio_proprio` is on, every fill is stamped
    // by the exchange's clock and a request whose timestamp is outside the exchange's window is
    // refused (-1021).
    std::function<std::chrono::system_clock::time_point()> base_dos_clientes;
    // Clock readings made by the client of `servico_no_relogio`, each worth 1 ms. The exchange
    // adds the count but does not raise it.
    std::shared_ptr<std::int64_t> passos_dos_clientes;
    std::chrono::milliseconds defasagem{0};
    bool relogio_proprio = false;
    std::uint64_t ultimo_carimbo = 0;
    // Called with the lock held.
    std::uint64_t agora_ms() const {
        // With a base of 1,000,000 ms, 500 ms waited, an offset of 200 ms and 3 readings, the
        // exchange's clock shows 1,000,703. The base function runs with the lock held, so it must
        // not call a method of this fake that locks.
        auto t = (base_dos_clientes ? base_dos_clientes() : std::chrono::system_clock::now()) + esperado + defasagem;
        if (passos_dos_clientes) t += std::chrono::milliseconds{*passos_dos_clientes};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
        // A time before the epoch becomes 0, as the result is unsigned.
        return ms > 0 ? std::uint64_t(ms) : 0;
    }

    // ---- orders on their way: answered with a 5xx or -1007, in the book only later ----
    struct ACaminho {
        std::string caminho;
        std::map<std::string, std::string> parametros;
        // Compared with the exchange's clock; 0 makes the order due at the next check.
        std::uint64_t chega_ms = 0;
        bool na_consulta = false;  // or right after the first look-up of it
        std::string id_cliente() const { return id_cliente_do_pedido(parametros); }
    };
    std::vector<ACaminho> a_caminho;
    std::vector<std::string> chegadas;  // the client ids of those that reached the book, in order
    // Called with the lock held, before anything else a request or a test sees.
    void chegar_atrasadas() {
        if (a_caminho.empty()) return;
        const std::uint64_t agora = agora_ms();
        std::vector<ACaminho> ainda;
        std::vector<ACaminho> chegam;
        // Orders due now are split from the rest, and the waiting list is rebuilt before any of
        // them is placed. Those landing together keep the order in which they were sent.
        for (auto& a : a_caminho) (a.chega_ms <= agora ? chegam : ainda).push_back(std::move(a));
        a_caminho = std::move(ainda);
        for (const auto& a : chegam) {
            // The id is noted before the order is placed and whatever the placement answers. That
            // answer is dropped, since the client was given its reply when it sent the order.
            chegadas.push_back(a.id_cliente());
            (void)nova_ordem(a.caminho, a.parametros);
        }
    }

    // ---- conditional orders as the exchange moves them ----
    bool stops_cruzados_recusados = false;  // -2021 for a stop its trigger already crossed
    bool stops_expiram_sem_posicao = true;  // a reducing stop expires once the position is flat
    bool algo_sem_executada = false;        // look-ups of an algo order leave out "executedQty"
    bool disparo_em_etapas = false;         // a triggered stop is seen TRIGGERING, then TRIGGERED
    // Set to 2 by `disparar` and counted down by look-ups in `json_algo`; the entry goes away at
    // 0.
    std::map<std::string, int> etapas;      // look-ups left before the triggered stop shows its end
    std::map<std::string, double> preco_do_stop;  // the stop's client id → the price it filled at

    // ---- the options account of the structures ----
    // Options orders told to rest "ACCEPTED", by their place among the options orders placed:
    // each fills whole at the n-th look-up of its client id (0: at the cancel, just before it
    // lands), or never.
    std::map<std::size_t, std::optional<int>> aceitas;
    // Counts the options orders that reached the book. The next one has this number as its place,
    // starting at 0, and `aceitas` is keyed by it.
    std::size_t ordens_de_opcoes = 0;
    // Look-ups left before a resting options order fills, by client id; 0 means that it waits for
    // its cancel. An order that is never to fill has no entry.
    std::map<std::string, int> casa_na_consulta;
    // Contracts per option symbol that the fills left in the account.
    std::map<std::string, double> opcoes_na_conta;
    // Switches "/eapi/v1/position" from the body set by the test to a list made from
    // `opcoes_na_conta`.
    bool posicoes_pela_conta = false;
    // Options orders about to be placed, and placed, that the first look-up does not find yet.
    std::size_t proximas_fora_do_livro = 0;
    std::set<std::string> fora_do_livro;
    // Per options order, the client ids of the options orders still live when it arrived.
    std::map<std::string, std::vector<std::string>> vivas_na_chegada;

    // Called with the lock held.
    void mover_opcoes(const OrdemGuardada& o, double quantidade) {
        if (quantidade <= 0.0) return;
        // The entry is created at 0 if the symbol is new. It is erased once the sum is within 1e-9
        // of zero, so buying 0.3 and selling 0.1 three times leaves no tiny remainder in the
        // position list. The reference must not be used after the erase.
        double& q = opcoes_na_conta[o.simbolo];
        q += o.lado == "BUY" ? quantidade : -quantidade;
        if (std::abs(q) < 1e-9) opcoes_na_conta.erase(o.simbolo);
    }

    // A resting options order fills whole now. Called with the lock held.
    void casar_opcao(OrdemGuardada& o) {
        // The open part is taken first, because the next line overwrites the executed quantity it
        // is computed from.
        const double q = o.quantidade - o.executada;
        o.executada = o.quantidade;
        o.situacao = "FILLED";
        o.aberta = false;
        mover_opcoes(o, q);
        casa_na_consulta.erase(o.id_cliente);
        // An order the market traded is in the books: no later look-up may call it absent.
        fora_do_livro.erase(o.id_cliente);
    }

    // A look-up (`no_cancelamento` false) or a cancel reaching a resting options order that was
    // told to fill then. Called with the lock held.
    void amadurecer(const std::string& id, bool no_cancelamento) {
        auto it = casa_na_consulta.find(id);
        OrdemGuardada* o = achar(id);
        if (it == casa_na_consulta.end() || !o || !o->aberta) return;
        // A cancel fills the order only if its count is 0; a look-up lowers a positive count and
        // fills the order on reaching 0. Told 2, the order is still resting at the first look-up
        // and whole at the second, whose reply already says FILLED. Look-ups leave a count of 0
        // alone.
        if (no_cancelamento ? it->second == 0 : it->second > 0 && --it->second == 0) casar_opcao(*o);
    }

    // Quantities are signed, negative for sold contracts. The entry and mark prices are a fixed
    // 100 for every symbol.
    std::string posicoes_da_conta() const {
        std::string lista = "[";
        for (const auto& [simbolo, q] : opcoes_na_conta) {
            if (lista.size() > 1) lista += ',';
            lista += fmt::format(R"({{"symbol":"{}","quantity":"{}","entryPrice":"100","markPrice":"100",)"
                                 R"("unrealizedPNL":"0"}})",
                                 simbolo, q);
        }
        return lista + "]";
    }
    // Handed to each client built by `servico`, so they share the pauses; `zerar_conta` puts a new
    // object here.
    std::shared_ptr<data::PausasDaBinance> pausas = std::make_shared<data::PausasDaBinance>();

    // ---- stops that triggered ----
    // As at the exchange, a stop that triggers becomes an order of its own, whose id (the algo
    // order's `actualOrderId`) is the one its fills carry in the user trades.
    std::map<std::string, std::int64_t> ordem_do_stop;  // the stop's client id → that order's id
    // Take-profits (reduce-only limits) that the market fills just before their cancel lands.
    std::size_t alvos_ao_cancelar = 0;
    // Called with the lock held, by the cancel of a resting order.
    void alvo_antes_do_cancelamento(OrdemGuardada& o) {
        // Only an open reduce-only order that is not an algo order uses up a count. Other cancels
        // pass through and leave the count for later.
        if (alvos_ao_cancelar == 0 || !o.aberta || o.algo || valor(o.parametros, "reduceOnly") != "true") return;
        --alvos_ao_cancelar;
        // How much this side can still close: with a position of +0.3 a SELL may reduce 0.3 and a
        // BUY nothing.
        const double reduz = o.lado == "BUY" ? std::max(0.0, -posicao) : std::max(0.0, posicao);
        const double q = std::min(o.quantidade - o.executada, reduz);
        if (q <= 0.0) return;
        preencher(o, q, o.preco, true);
        executadas_ao_cancelar.insert(o.id_cliente);
        o.executada += q;
        // If the position was smaller than the order, part of it stays open and the cancel goes on
        // to remove that part. The tolerance absorbs rounding in the sum.
        if (o.executada >= o.quantidade - 1e-12) {
            o.situacao = "FILLED";
            o.aberta = false;
        }
    }
    // An algo order as the exchange writes it: ids of orders as texts ("" before it triggers),
    // quantities and prices as texts. Called with the lock held.
    std::string json_algo(const OrdemGuardada& o, bool com_situacao = true, bool consulta = false) {
        std::string situacao = o.situacao;
        std::string real;
        if (auto it = ordem_do_stop.find(o.id_cliente); it != ordem_do_stop.end()) real = std::to_string(it->second);
        double feita = o.executada;
        double preco_real = 0.0;
        if (auto it = preco_do_stop.find(o.id_cliente); it != preco_do_stop.end()) preco_real = it->second;
        if (auto it = etapas.find(o.id_cliente); it != etapas.end()) {
            // With a count of 2 the stop shows TRIGGERING and hides its order id, quantity and
            // price; with 1 it shows TRIGGERED and reveals them. After that the stored status,
            // FINISHED, comes through.
            situacao = it->second >= 2 ? "TRIGGERING" : "TRIGGERED";
            if (it->second >= 2) {
                real.clear();
                feita = 0.0;
                preco_real = 0.0;
            }
            // Only a look-up moves the stages on. Listings and cancel replies show the current
            // stage without using it up.
            if (consulta && --it->second == 0) etapas.erase(it);
        }
        return fmt::format(
            R"({{"algoId":{},"clientAlgoId":"{}","algoType":"CONDITIONAL","orderType":"{}","symbol":"{}","side":"{}",)"
            R"("quantity":"{}","price":"0","triggerPrice":"{}","workingType":"MARK_PRICE","reduceOnly":{},)"
            R"("closePosition":{},"actualOrderId":"{}","actualPrice":"{}"{}{}}})",
            o.id, o.id_cliente, o.tipo, o.simbolo, o.lado, o.quantidade, o.preco,
            valor(o.parametros, "reduceOnly") == "true", valor(o.parametros, "closePosition") == "true", real,
            preco_real, algo_sem_executada ? "" : fmt::format(R"(,"executedQty":"{}")", feita),
            com_situacao ? fmt::format(R"(,"algoStatus":"{}")", situacao) : "");
    }
    std::string json_de(const OrdemGuardada& o, bool com_situacao = true, bool consulta = false) {
        return o.algo ? json_algo(o, com_situacao, consulta) : json_ordem(o, com_situacao);
    }
    // A resting stop triggers at `preco`: it becomes a market order of its own (whose id the stop's
    // `actualOrderId` gives and its fills carry) that closes what it may. Called with the lock held.
    void disparar(OrdemGuardada& o, double preco) {
        // The stop is closed before its fill is booked. Otherwise `preencher`, on reaching a flat
        // position, would find it open and turn FINISHED into EXPIRED.
        o.aberta = false;
        o.situacao = "FINISHED";
        // Reducing only, as at the exchange: a stop whose side would add to the position (one left
        // by a trade of the other side) expires without a fill.
        const bool reduz = o.lado == "BUY" ? posicao < 0.0 : posicao > 0.0;
        // For example, a reducing SELL stop on a short of -0.2 would add to the short, so it
        // expires. A flat account does not end here but goes on with nothing to close.
        if (so_reduz(o) && !reduz && posicao != 0.0) {
            o.situacao = "EXPIRED";
            return;
        }
        // A stop with a quantity reduces only by it; one that closes the position takes it all.
        // On a flat account the order it becomes has nothing to reduce: it ends with nothing executed.
        double q = std::abs(posicao);
        // On a position of 0.5, a stop with quantity 0.2 takes 0.2 and one with closePosition
        // takes 0.5.
        if (valor(o.parametros, "closePosition") != "true") q = std::min(q, o.quantidade);
        // The market order is a copy that differs in its id, so its trade carries that id and not
        // the stop's. It is not stored in `ordens`; only `ordem_do_stop` links it back.
        OrdemGuardada feita = o;
        feita.id = proximo_id++;
        ordem_do_stop[o.id_cliente] = feita.id;
        o.executada = q;
        // Without a fill there is no entry, and `json_algo` then writes an actual price of 0.
        if (q > 0.0) preco_do_stop[o.id_cliente] = preco;
        if (disparo_em_etapas) etapas[o.id_cliente] = 2;
        preencher(feita, q, preco, false);
    }
    // Goes from the order id in a trade back to the stop that caused it. Null means that the trade
    // came from an ordinary order. The pointer is valid until `ordens` grows or is cleared.
    const OrdemGuardada* stop_da_ordem(std::int64_t id) const {
        for (const auto& [cliente, real] : ordem_do_stop) {
            if (real != id) continue;
            for (const auto& o : ordens) {
                if (o.id_cliente == cliente) return &o;
            }
        }
        return nullptr;
    }

    // Moves the position by a fill and records the trade; called with the lock held. The
    // realized result is the closed part times the move from the average entry.
    void preencher(const OrdemGuardada& o, double quantidade, double preco, bool maker) {
        // There is one futures position, in BTCUSDT; a fill of another symbol or of nothing leaves
        // no trace here.
        if (quantidade <= 0.0 || o.simbolo != "BTCUSDT") return;
        const double sinal = o.lado == "BUY" ? 1.0 : -1.0;
        double pnl = 0.0;
        const double antes = posicao;
        if (antes == 0.0 || (antes > 0.0) == (sinal > 0.0)) {
            // The entry becomes an average weighted by size: 0.1 at 60000 plus 0.3 at 64000 gives
            // 63000.
            entrada = (std::abs(antes) * entrada + quantidade * preco) / (std::abs(antes) + quantidade);
        } else {
            // Only the closed part earns a result. Long 0.2 at 60000, a sale of 0.5 at 61000
            // realizes 200, leaves -0.3 and starts the new short at an entry of 61000.
            const double fechada = std::min(std::abs(antes), quantidade);
            pnl = (preco - entrada) * fechada * (antes > 0.0 ? 1.0 : -1.0);
            if (quantidade > std::abs(antes)) entrada = preco;
        }
        posicao = antes + sinal * quantidade;
        // Rounding remainders are set to exactly 0, because later checks compare the position with
        // 0.0.
        if (std::abs(posicao) < 1e-12) {
            posicao = 0.0;
            entrada = 0.0;
        }
        std::uint64_t hora = hora_dos_negocios;
        if (relogio_proprio) {
            // Stamped by the exchange's clock, never before the trade ahead of it.
            hora = std::max(ultimo_carimbo, agora_ms());
            ultimo_carimbo = hora;
        } else {
            hora_dos_negocios += 1000;
        }
        Negocio n{proximo_negocio++, hora, o.id};
        n.preco = preco;
        n.quantidade = quantidade;
        // The rate is 0.02% for a maker and 0.05% for a taker: 0.1 at 65000 costs 1.30 or 3.25.
        n.comissao = quantidade * preco * (maker ? 0.0002 : 0.0005);
        n.pnl = pnl;
        n.comprador = sinal > 0.0;
        n.maker = maker;
        negocios.push_back(n);
        if (posicao == 0.0 && stops_expiram_sem_posicao) {
            // The exchange cancels the conditional orders that could only reduce a position once
            // there is none.
            for (auto& outra : ordens) {
                // Only fields change and no order is added or removed, so the order references
                // that callers hold stay valid.
                if (outra.aberta && outra.algo && outra.simbolo == "BTCUSDT" && so_reduz(outra)) {
                    outra.aberta = false;
                    outra.situacao = "EXPIRED";
                }
            }
        }
    }

    // As at the exchange, a client id names the open order that has it; with none open, the
    // latest order that had it.
    OrdemGuardada* achar(std::string_view id) {
        // The pointer leads into `ordens`, so it must not be kept across a push_back.
        OrdemGuardada* achada = nullptr;
        for (auto& o : ordens) {
            if (o.id_cliente != id) continue;
            if (o.aberta) return &o;
            achada = &o;
        }
        return achada;
    }

    // Called with the lock held.
    RespostaFalsa nova_ordem(const std::string& caminho, const std::map<std::string, std::string>& p) {
        OrdemGuardada o;
        o.caminho = caminho;
        o.parametros = p;
        o.algo = caminho == "/fapi/v1/algoOrder";
        o.id_cliente = id_cliente_do_pedido(p);
        // Checked before anything is consumed, so a refused duplicate costs neither an id nor a
        // fill fraction. `achar` also finds closed orders, so an id cannot be used again after its
        // order has ended.
        if (achar(o.id_cliente)) return erro_binance(400, -4116, "ClientOrderId is duplicated.");
        o.id = proximo_id++;
        o.simbolo = valor(p, "symbol");
        o.lado = valor(p, "side");
        o.tipo = valor(p, "type");
        o.quantidade = numero(p, "quantity");
        o.preco = o.algo ? numero(p, "triggerPrice") : numero(p, "price");
        // Each order that gets this far takes one fraction, algo orders included, although a stop
        // makes no use of it. Fractions queued for a later order must allow for that.
        const double fracao = fracoes.empty() ? 1.0 : fracoes.front();
        if (!fracoes.empty()) fracoes.pop_front();
        if (o.algo) {
            // A SELL stop triggers as the price falls to it and a BUY stop as it rises. With the
            // mark at 65000, a SELL at 66000 or a BUY at 64000 has already been crossed.
            const bool cruzado = o.lado == "SELL" ? o.preco >= marca : o.preco <= marca;
            if (stops_cruzados_recusados && o.tipo == "STOP_MARKET" && cruzado) {
                // The id goes back, so the refused stop leaves no gap in the numbering.
                --proximo_id;
                return erro_binance(400, -2021, "Order would immediately trigger.");
            }
            o.situacao = "NEW";
            o.aberta = true;
        } else if (auto aceita = caminho == "/eapi/v1/order" ? aceitas.find(ordens_de_opcoes) : aceitas.end();
                   aceita != aceitas.end()) {
            o.situacao = "ACCEPTED";
            o.aberta = true;
            // With no value the order gets no entry here, so neither a look-up nor a cancel fills
            // it.
            if (aceita->second) casa_na_consulta[o.id_cliente] = *aceita->second;
            aceitas.erase(aceita);
        } else if (caminho == "/eapi/v1/order" || o.tipo == "MARKET") {
            if (o.tipo == "MARKET") o.preco = marca;
            // Options orders not told to rest are executed here at once, whatever their type, as
            // market orders are.
            o.executada = o.quantidade * fracao;
            if (caminho != "/eapi/v1/order" && valor(p, "reduceOnly") == "true") {
                // Reduce-only: never more than the position, never on its side.
                const double reduz = o.lado == "BUY" ? std::max(0.0, -posicao) : std::max(0.0, posicao);
                // The order is refused before it is stored, so a later look-up does not find it.
                if (reduz <= 0.0) return erro_binance(400, -2022, "ReduceOnly Order is rejected.");
                o.executada = std::min(o.executada, reduz);
            }
            // The status follows the scripted fraction, not the executed quantity: a reduce-only
            // order cut down to the position is still FILLED when the fraction is 1. A fraction of
            // 0.4 gives PARTIALLY_FILLED and 0 gives EXPIRED.
            o.situacao = fracao >= 1.0 ? "FILLED" : o.executada > 0.0 ? "PARTIALLY_FILLED" : "EXPIRED";
            if (caminho != "/eapi/v1/order") preencher(o, o.executada, marca, false);
            if (caminho == "/eapi/v1/order") mover_opcoes(o, o.executada);
        } else {
            // Other futures orders rest in the book. Without a scripted fraction, or with 1, they
            // start as NEW with nothing executed.
            o.executada = fracao < 1.0 ? o.quantidade * fracao : 0.0;
            o.situacao = fracao < 1.0 ? "PARTIALLY_FILLED" : "NEW";
            o.aberta = true;
        }
        if (caminho == "/eapi/v1/order") {
            // Raised only after `aceitas` was consulted and the order was accepted, so the first
            // options order has place 0 and refused ones take no place.
            ++ordens_de_opcoes;
            if (proximas_fora_do_livro > 0) {
                --proximas_fora_do_livro;
                fora_do_livro.insert(o.id_cliente);
            }
            // Collected before the new order joins `ordens`, so it is not in its own list. The
            // entry exists even when no other order was live.
            auto& vivas = vivas_na_chegada[o.id_cliente];
            for (const auto& outra : ordens) {
                if (outra.aberta && outra.caminho == "/eapi/v1/order") vivas.push_back(outra.id_cliente);
            }
        }
        const bool sem_situacao = proxima_sem_situacao;
        // The flag covers one order: the next one stored, on whichever path.
        proxima_sem_situacao = false;
        ordens.push_back(o);
        return json(200, json_de(o, !sem_situacao));
    }

    RespostaFalsa consultar(const std::string& id) {
        // The erase makes just the first look-up miss the order. Returning here also means that
        // this look-up does not count towards a fill in `amadurecer`.
        if (fora_do_livro.erase(id) > 0) return erro_binance(400, -2013, "Order does not exist.");
        amadurecer(id, false);
        if (OrdemGuardada* o = achar(id)) return json(200, json_de(*o, true, true));
        for (auto& a : a_caminho) {
            // This look-up still says the order does not exist. Setting the arrival to 0 makes
            // `chegar_atrasadas` place it when the next request or test call checks.
            if (a.na_consulta && a.id_cliente() == id) a.chega_ms = 0;
        }
        return erro_binance(400, -2013, "Order does not exist.");
    }

    // A cancelled order leaves the book. The options API spells it the British way.
    static void tirar_do_livro(OrdemGuardada& o) {
        o.aberta = false;
        o.situacao = o.caminho == "/eapi/v1/order" ? "CANCELLED" : "CANCELED";
    }

    RespostaFalsa cancelar(const std::string& id) {
        // Fills told to happen just before a cancel come first, so the checks below see the order
        // as the market left it.
        amadurecer(id, true);
        OrdemGuardada* o = achar(id);
        if (o) alvo_antes_do_cancelamento(*o);
        // A lost cancel answers 200 with the order unchanged and still open, and the id does not
        // go into `canceladas`. The client can only notice from the status or a later look-up.
        if (o && o->aberta && cancelamentos_perdidos > 0) {
            --cancelamentos_perdidos;
            ++perdidos;
            com_cancelamento_perdido.insert(o->id_cliente);
            return json(200, json_de(*o));
        }
        // Applies to orders that are neither algo nor reduce-only. The open part fills at the
        // order's own price as maker, and the check below then answers the cancel with -2011.
        if (o && o->aberta && !o->algo && valor(o->parametros, "reduceOnly") != "true" && executar_ao_cancelar > 0) {
            --executar_ao_cancelar;
            preencher(*o, o->quantidade - o->executada, o->preco, true);
            o->executada = o->quantidade;
            o->situacao = "FILLED";
            o->aberta = false;
        }
        // One answer covers an unknown id, an order that ended earlier and one that was filled a
        // moment ago.
        if (!o || !o->aberta) return erro_binance(400, -2011, "Unknown order sent.");
        tirar_do_livro(*o);
        canceladas.push_back(id);
        return json(200, json_de(*o));
    }

    std::string abertas(bool algo) {
        std::string lista = "[";
        for (const auto& o : ordens) {
            // Algo and ordinary orders are listed on separate paths, as on the exchange, and this
            // flag tells them apart.
            if (!o.aberta || o.algo != algo) continue;
            if (lista.size() > 1) lista += ',';
            lista += json_de(o);
        }
        return lista + "]";
    }

    std::string trades(const std::map<std::string, std::string>& p) const {
        // The filters have an order of precedence: an order id alone decides, then `fromId`, and
        // the time window counts only when neither is given.
        const bool da_ordem = p.contains("orderId");
        const auto id_da_ordem = std::int64_t(numero(p, "orderId"));
        const bool por_id = p.contains("fromId");
        const auto desde_id = std::int64_t(numero(p, "fromId"));
        const auto desde_hora = std::uint64_t(numero(p, "startTime"));
        // As the exchange: a start alone answers the 7 days after it.
        const auto ate_hora = p.contains("endTime") ? std::uint64_t(numero(p, "endTime"))
                                                    : desde_hora + kSeteDiasMs;
        std::size_t limite = p.contains("limit") ? std::size_t(numero(p, "limit")) : 500;
        std::string lista = "[";
        std::size_t n = 0;
        for (const auto& t : negocios) {
            // Trades are walked in the order they were recorded, so the limit, 500 by default,
            // keeps the earliest matches. A client gets the rest by asking again from a later id
            // or time.
            if (n >= limite) break;
            if (da_ordem && t.id_ordem != id_da_ordem) continue;
            // Both ends of the window are inclusive, and `fromId` includes the trade with that id.
            if (!da_ordem && (por_id ? t.id < desde_id : (t.hora < desde_hora || t.hora > ate_hora))) continue;
            if (n++ > 0) lista += ',';
            lista += fmt::format(
                R"({{"id":{},"orderId":{},"time":{},"price":"{}","qty":"{}","commission":"{}",)"
                R"("realizedPnl":"{}","buyer":{},"maker":{},"symbol":"BTCUSDT"}})",
                t.id, t.id_ordem, t.hora, t.preco, t.quantidade, t.comissao, t.pnl, t.comprador, t.maker);
        }
        return lista + "]";
    }

    RespostaFalsa executar(const PedidoGravado& pedido, const std::map<std::string, std::string>& p) {
        const std::string& m = pedido.metodo;
        const std::string& c = pedido.caminho;
        // The lock is held for the whole request, so a caller must not hold it already; `atender`
        // releases it before calling.
        std::lock_guard g(trava);
        if (c == "/eapi/v1/exchangeInfo") return json(200, info_opcoes);
        if (c == "/fapi/v1/exchangeInfo") return json(200, info_futuros);
        if (c == "/eapi/v1/marginAccount") return json(200, conta_opcoes);
        if (c == "/eapi/v1/position") return json(200, posicoes_pela_conta ? posicoes_da_conta() : posicoes_opcoes);
        if (c == "/fapi/v2/balance") return json(200, saldo_futuros);
        if (c == "/fapi/v2/positionRisk") {
            return json(200, fmt::format(R"([{{"symbol":"BTCUSDT","positionAmt":"{}","entryPrice":"{}",)"
                                         R"("markPrice":"{}","unRealizedProfit":"0","leverage":"{}"}}])",
                                         posicao, entrada, marca, alavancagem));
        }
        if (c == "/fapi/v1/openOrders") return json(200, abertas(false));
        if (c == "/fapi/v1/openAlgoOrders") return json(200, abertas(true));
        if (c == "/fapi/v1/userTrades") {
            // Exactly seven days is still accepted; one millisecond more is refused.
            if (p.contains("endTime") && numero(p, "endTime") - numero(p, "startTime") > double(kSeteDiasMs)) {
                return erro_binance(400, -1127, "More than 7 days between startTime and endTime.");
            }
            // Notes how many listings were answered and how many trades existed at the latest one.
            // Requests about a single order are not counted.
            if (!p.contains("orderId")) listagem = {listagem.vezes + 1, negocios.size()};
            return json(200, trades(p));
        }
        if (c == "/fapi/v1/leverage" && m == "POST") {
            // Kept as text: the reply here writes it as a JSON number, while "positionRisk" quotes
            // it.
            alavancagem = valor(p, "leverage");
            return json(200, fmt::format(R"({{"leverage":{},"symbol":"{}"}})", valor(p, "leverage"), valor(p, "symbol")));
        }
        if (c == "/eapi/v1/order" || c == "/fapi/v1/order" || c == "/fapi/v1/algoOrder") {
            // A look-up or cancel names the client id differently on each path. A POST does not
            // use this value, as `nova_ordem` finds the id by itself.
            const std::string id = c == "/fapi/v1/algoOrder" ? valor(p, "clientAlgoId")
                                   : c == "/eapi/v1/order"   ? valor(p, "clientOrderId")
                                                             : valor(p, "origClientOrderId");
            if (m == "POST") return nova_ordem(c, p);
            if (m == "GET") return consultar(id);
            if (m == "DELETE") return cancelar(id);
        }
        return RespostaFalsa{404, {}, "sem roteiro", {}};
    }

    RespostaFalsa atender(const PedidoGravado& pedido) {
        const auto p = ler_consulta(pedido.consulta);
        const bool assinado = p.contains("signature");
        // The two exchangeInfo paths need no signature. A key header sent to them is counted for
        // the test, but the request is still answered.
        const bool publico = pedido.caminho.ends_with("/exchangeInfo");
        {
            std::lock_guard g(trava);
            if (publico && pedido.cabecalho("X-MBX-APIKEY")) ++chaves_em_publico;
        }
        if (!publico) {
            // The signature covers the query text before "&signature=", in the order it was sent,
            // so it is checked against the raw text and not the parsed map. The receive window
            // must be exactly "5000".
            const auto i = pedido.consulta.find("&signature=");
            const bool ok = assinado && i != std::string::npos && pedido.cabecalho("X-MBX-APIKEY") == chave &&
                            p.contains("timestamp") && valor(p, "recvWindow") == "5000" &&
                            hmac_hex(segredo, std::string_view(pedido.consulta).substr(0, i)) == valor(p, "signature");
            if (!ok) {
                std::lock_guard g(trava);
                // A request that fails here uses up no script and lets no late order land.
                ++invalidas;
                return erro_binance(400, -1022, "Signature for this request is not valid.");
            }
        }
        std::optional<Roteiro> roteiro;
        {
            std::lock_guard g(trava);
            // Done before a script or the account is consulted, so a look-up sees an order whose
            // time has come.
            chegar_atrasadas();
            if (!publico && relogio_proprio) {
                // The exchange's window: no more than the receive window behind its clock, no more
                // than 1 s ahead of it.
                const double ts = numero(p, "timestamp");
                // With the clock at 10,000 ms and a window of 5000, timestamps from 5,000 to
                // 11,000 are accepted. A refusal here leaves the queued script for the next
                // request.
                const double agora = double(agora_ms());
                if (ts > agora + 1000.0) {
                    return erro_binance(400, -1021, "Timestamp for this request was 1000ms ahead of the server's time.");
                }
                if (ts + numero(p, "recvWindow") < agora) {
                    return erro_binance(400, -1021, "Timestamp for this request is outside of the recvWindow.");
                }
            }
            // The first script of this method and path that applies to this request.
            auto& fila = roteiros[{pedido.metodo, pedido.caminho}];
            const std::string id_cliente = id_cliente_do_pedido(p);
            // Each text starts with the empty prefix, so a script without one fits any request. A
            // script with a prefix stays in the queue while other orders pass it.
            const auto r = std::ranges::find_if(fila, [&](const Roteiro& x) { return id_cliente.starts_with(x.so_do_prefixo); });
            if (r != fila.end()) {
                // The script is moved out and erased under the lock, so two requests at once
                // cannot take the same one. The lock ends with this block because `executar` takes
                // it again.
                roteiro = std::move(*r);
                fila.erase(r);
                // The moment an order is not in the books yet is its first look-up, however that
                // look-up is answered: a look-up a 5xx swallowed does not keep the order out for
                // the next one, minutes later.
                if (pedido.metodo == "GET" && pedido.caminho == "/eapi/v1/order") {
                    fora_do_livro.erase(valor(p, "clientOrderId"));
                }
            }
        }
        RespostaFalsa r;
        if (roteiro && roteiro->tipo == Roteiro::Tipo::ChegarDepois && pedido.metodo == "POST") {
            std::lock_guard g(trava);
            // The client gets the scripted error now, and the order waits with its own path and
            // parameters until the exchange's clock reaches the arrival time.
            a_caminho.push_back(
                {pedido.caminho, p, agora_ms() + std::uint64_t(roteiro->atraso.count()), roteiro->ou_na_consulta});
            r = roteiro->resposta;
        } else if (roteiro && roteiro->tipo == Roteiro::Tipo::ExecutarERecusar) {
            (void)executar(pedido, p);
            // The request took full effect and its real reply is discarded, so the order exists
            // although the client reads an error.
            r = roteiro->resposta;
        } else if (roteiro && roteiro->tipo != Roteiro::Tipo::AtrasarResposta &&
                   roteiro->tipo != Roteiro::Tipo::ChegarDepois) {
            r = roteiro->resposta;
        } else {
            r = executar(pedido, p);
            // The request has already run; only the reply is held back. A client that gives up
            // waiting leaves its order in the book.
            if (roteiro) r.atraso = roteiro->atraso;
        }
        std::lock_guard g(trava);
        // Scripted futures replies carry the weight header too. Refusals for signature or clock
        // return earlier and go without it.
        if (pedido.caminho.starts_with("/fapi") && !peso.empty()) r.cabecalhos.emplace_back("x-mbx-used-weight-1m", peso);
        return r;
    }
};

// Status 200 with a page instead of JSON, as a Wi-Fi login portal gives: the status alone does not
// show that the exchange answered.
RespostaFalsa pagina_html_200() {
    return RespostaFalsa{200,
                         {{"Content-Type", "text/html"}},
                         "<!DOCTYPE html><html><head><title>Wi-Fi</title></head><body>Aceite os termos para "
                         "navegar.</body></html>",
                         {}};
}
RespostaFalsa corpo_vazio_200() { return RespostaFalsa{200, {{"Content-Type", "application/json"}}, "", {}}; }
// Valid JSON with status 200 that holds none of an order's fields.
RespostaFalsa objeto_200() { return json(200, R"({"code":200,"msg":"success"})"); }

CorretoraFalsa::CorretoraFalsa(std::string chave, std::string segredo) : estado_(std::make_shared<Estado>()) {
    estado_->chave = std::move(chave);
    estado_->segredo = std::move(segredo);
    auto e = estado_;
    // The handler captures the shared state and not `this`, so it does not depend on where this
    // object lives.
    servidor_.responder_com([e](const PedidoGravado& p) { return e->atender(p); });
}

CorretoraFalsa::~CorretoraFalsa() = default;

std::string CorretoraFalsa::endereco() const { return servidor_.endereco(); }

data::ServicoAssinado CorretoraFalsa::servico(std::chrono::milliseconds total,
                                              std::optional<std::chrono::system_clock::time_point> agora) const {
    data::ServicoAssinado s;
    // The real and demo hosts both lead here, so a client reaches this fake in either mode.
    s.real = s.demo = endereco();
    s.conexao = std::chrono::seconds{2};
    s.total = total;
    auto e = estado_;
    {
        // The exchange follows the clock of the client built last. Building another one replaces
        // the base and drops the step counter of an earlier `servico_no_relogio`.
        std::lock_guard g(e->trava);
        if (agora) {
            e->base_dos_clientes = [t = *agora] { return t; };
        } else {
            e->base_dos_clientes = nullptr;
        }
        e->passos_dos_clientes = nullptr;
    }
    if (agora) {
        // A given time stands still except for the waits added to it. The callback takes the lock,
        // so it must not run while the same thread holds it.
        s.agora = [e, t = *agora] {
            std::lock_guard g(e->trava);
            return t + e->esperado;
        };
    } else {
        s.agora = [e] {
            std::lock_guard g(e->trava);
            return std::chrono::system_clock::now() + e->esperado;
        };
    }
    // Waiting only records the duration and moves the shared clock: waits of 500 ms and 1 s put it
    // 1.5 s ahead at once.
    s.esperar = [e](std::chrono::milliseconds d) {
        std::lock_guard g(e->trava);
        e->esperas.push_back(d);
        e->esperado += d;
    };
    s.pausas = e->pausas;
    return s;
}

std::vector<std::chrono::milliseconds> CorretoraFalsa::esperas() const {
    std::lock_guard g(estado_->trava);
    return estado_->esperas;
}

std::shared_ptr<data::PausasDaBinance> CorretoraFalsa::pausas() const { return estado_->pausas; }

// The body is served exactly as given, from the next request on. The same holds for the account
// bodies below.
void CorretoraFalsa::info_opcoes(std::string corpo) {
    std::lock_guard g(estado_->trava);
    estado_->info_opcoes = std::move(corpo);
}
void CorretoraFalsa::info_futuros(std::string corpo) {
    std::lock_guard g(estado_->trava);
    estado_->info_futuros = std::move(corpo);
}
void CorretoraFalsa::conta_opcoes(std::string corpo) {
    std::lock_guard g(estado_->trava);
    estado_->conta_opcoes = std::move(corpo);
}
void CorretoraFalsa::posicoes_opcoes(std::string corpo) {
    std::lock_guard g(estado_->trava);
    // Seen by clients only while `posicoes_pela_conta` has not been called.
    estado_->posicoes_opcoes = std::move(corpo);
}
void CorretoraFalsa::saldo_futuros(std::string corpo) {
    std::lock_guard g(estado_->trava);
    estado_->saldo_futuros = std::move(corpo);
}
void CorretoraFalsa::posicao_futuros(double quantidade, double entrada, double preco_marca) {
    std::lock_guard g(estado_->trava);
    // Sets the account directly: no trade is recorded, and no stop triggers or expires because of
    // it.
    estado_->posicao = quantidade;
    estado_->entrada = entrada;
    estado_->marca = preco_marca;
}
double CorretoraFalsa::quantidade_da_posicao() const {
    std::lock_guard g(estado_->trava);
    return estado_->posicao;
}
void CorretoraFalsa::negocios_futuros(std::size_t n, std::int64_t primeiro_id, std::uint64_t hora_ms) {
    std::lock_guard g(estado_->trava);
    estado_->negocios.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t id = primeiro_id + std::int64_t(i);
        // Replaces the trade list without touching the position. Called with 3, 100 and t, it
        // gives ids 100 to 102 at t, t + 1000 and t + 2000, for orders 5100 to 5102.
        estado_->negocios.push_back({id, hora_ms + 1000 * i, id + 5000});
    }
}
void CorretoraFalsa::ordem_aberta(std::string id_cliente, bool algo, std::string lado, double preco,
                                  double quantidade) {
    OrdemGuardada o;
    o.caminho = algo ? "/fapi/v1/algoOrder" : "/fapi/v1/order";
    o.id_cliente = std::move(id_cliente);
    o.simbolo = "BTCUSDT";
    o.lado = std::move(lado);
    o.tipo = algo ? "STOP_MARKET" : "LIMIT";
    // The order has no request parameters, so it counts as neither reduce-only nor closing, and an
    // algo order gets quantity 0 whatever was passed.
    o.quantidade = algo ? 0.0 : quantidade;
    o.preco = preco;
    o.situacao = "NEW";
    o.algo = algo;
    o.aberta = true;
    std::lock_guard g(estado_->trava);
    o.id = estado_->proximo_id++;
    estado_->ordens.push_back(std::move(o));
}
void CorretoraFalsa::hora_dos_negocios(std::uint64_t ms) {
    std::lock_guard g(estado_->trava);
    estado_->hora_dos_negocios = ms;
}
// Fills an open ordinary order at its own price as maker, whatever the mark is. It returns false
// for an unknown, closed or algo order, and for a reduce-only one with no position to reduce.
bool CorretoraFalsa::executar_ordem(std::string_view id_cliente, std::optional<double> quantidade) {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    OrdemGuardada* o = estado_->achar(id_cliente);
    if (!o || !o->aberta || o->algo) return false;
    const double resta = o->quantidade - o->executada;
    // A request for more than the open part is cut to it: with 0.6 left, asking for 1 fills 0.6.
    double q = std::min(resta, quantidade.value_or(resta));
    if (valor(o->parametros, "reduceOnly") == "true") {
        const double reduz = o->lado == "BUY" ? std::max(0.0, -estado_->posicao) : std::max(0.0, estado_->posicao);
        q = std::min(q, reduz);
        if (q <= 0.0) return false;
    }
    estado_->preencher(*o, q, o->preco, true);
    o->executada += q;
    const bool inteira = o->executada >= o->quantidade - 1e-12;
    o->situacao = inteira ? "FILLED" : "PARTIALLY_FILLED";
    o->aberta = !inteira;
    return true;
}
// Triggers at the given price without comparing it to the stop's trigger. True means that the stop
// was open and has ended, which includes expiring without a fill.
bool CorretoraFalsa::disparar_stop(std::string_view id_cliente, double preco) {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    OrdemGuardada* o = estado_->achar(id_cliente);
    if (!o || !o->aberta || !o->algo) return false;
    estado_->disparar(*o, preco);
    return true;
}
std::vector<std::string> CorretoraFalsa::mover_mercado(double preco) {
    std::lock_guard g(estado_->trava);
    Estado& e = *estado_;
    // Late orders land before the mark moves, so a market order among them fills at the old price.
    e.chegar_atrasadas();
    e.marca = preco;
    std::vector<std::string> tocadas;
    // By index: a fill may expire other orders, never add one.
    for (std::size_t i = 0; i < e.ordens.size(); ++i) {
        OrdemGuardada& o = e.ordens[i];
        if (!o.aberta || o.simbolo != "BTCUSDT" || o.caminho == "/eapi/v1/order") continue;
        if (o.algo) {
            if (o.tipo != "STOP_MARKET") continue;
            // A SELL stop is touched at or below its trigger and a BUY stop at or above it. The
            // fill is at the new price, not at the trigger: a SELL stop at 64000 with a move to
            // 63900 fills at 63900.
            if (o.lado == "SELL" ? preco > o.preco : preco < o.preco) continue;
            e.disparar(o, preco);
            tocadas.push_back(o.id_cliente);
            continue;
        }
        // Limits are the reverse of stops: a BUY is reached at or below its price and a SELL at or
        // above it, and each fills at its own price.
        if (o.tipo != "LIMIT" || (o.lado == "BUY" ? preco > o.preco : preco < o.preco)) continue;
        double q = o.quantidade - o.executada;
        if (valor(o.parametros, "reduceOnly") == "true") {
            // The position may have changed earlier in this loop, so the cap is worked out for
            // each order. With nothing left to reduce, the order stays open and is not reported.
            q = std::min(q, o.lado == "BUY" ? std::max(0.0, -e.posicao) : std::max(0.0, e.posicao));
        }
        if (q <= 0.0) continue;
        e.preencher(o, q, o.preco, true);
        o.executada += q;
        const bool inteira = o.executada >= o.quantidade - 1e-12;
        o.situacao = inteira ? "FILLED" : "PARTIALLY_FILLED";
        o.aberta = !inteira;
        tocadas.push_back(o.id_cliente);
    }
    return tocadas;
}
void CorretoraFalsa::recusar_stops_cruzados(bool sim) {
    std::lock_guard g(estado_->trava);
    estado_->stops_cruzados_recusados = sim;
}
void CorretoraFalsa::expirar_stops_sem_posicao(bool sim) {
    std::lock_guard g(estado_->trava);
    estado_->stops_expiram_sem_posicao = sim;
}
void CorretoraFalsa::algo_sem_executada(bool sim) {
    std::lock_guard g(estado_->trava);
    estado_->algo_sem_executada = sim;
}
void CorretoraFalsa::disparo_em_etapas(bool sim) {
    std::lock_guard g(estado_->trava);
    estado_->disparo_em_etapas = sim;
}
void CorretoraFalsa::defasar_relogio(std::chrono::milliseconds diferenca) {
    std::lock_guard g(estado_->trava);
    // Any call turns the exchange's clock on, even with a difference of 0. An offset of +1500 ms
    // leaves client stamps inside the window; -1500 ms puts them more than a second ahead, and
    // they are refused.
    estado_->relogio_proprio = true;
    estado_->defasagem = diferenca;
}
std::uint64_t CorretoraFalsa::agora_na_corretora_ms() const {
    std::lock_guard g(estado_->trava);
    return estado_->agora_ms();
}
void CorretoraFalsa::chegar_atrasada(std::string caminho, std::chrono::milliseconds atraso, int status,
                                     std::int64_t codigo, std::string msg, std::string so_do_prefixo,
                                     bool ou_na_consulta) {
    std::lock_guard g(estado_->trava);
    // The script is queued for POST only, as just a new order can arrive late. The delay starts
    // counting when the order is sent, not at this call.
    estado_->roteiros[{"POST", std::move(caminho)}].push_back({Roteiro::Tipo::ChegarDepois, erro_binance(status, codigo, msg),
                                                               atraso, std::move(so_do_prefixo), ou_na_consulta});
}
std::vector<std::string> CorretoraFalsa::ordens_a_caminho(std::string_view prefixo) const {
    std::lock_guard g(estado_->trava);
    // Orders that are due land first, even though this method is const: constness does not reach
    // through the shared_ptr.
    estado_->chegar_atrasadas();
    std::vector<std::string> ids;
    for (const auto& a : estado_->a_caminho) {
        if (const std::string id = a.id_cliente(); !id.empty() && id.starts_with(prefixo)) ids.push_back(id);
    }
    return ids;
}
bool CorretoraFalsa::chegar_agora(std::string_view id_cliente) {
    std::lock_guard g(estado_->trava);
    Estado& e = *estado_;
    // An order that is already due lands here, and the search below then misses it and returns
    // false. True means that this call brought it in.
    e.chegar_atrasadas();
    const auto it = std::ranges::find_if(e.a_caminho, [&](const Estado::ACaminho& a) { return a.id_cliente() == id_cliente; });
    if (it == e.a_caminho.end()) return false;
    it->chega_ms = 0;
    e.chegar_atrasadas();
    return true;
}
std::size_t CorretoraFalsa::ordens_chegadas() const {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    return estado_->chegadas.size();
}
bool CorretoraFalsa::chegou_atrasada(std::string_view id_cliente) const {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    return std::ranges::find(estado_->chegadas, id_cliente) != estado_->chegadas.end();
}
std::vector<std::string> CorretoraFalsa::chegadas_desde(std::size_t n) const {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    const auto& v = estado_->chegadas;
    // The cap keeps the start inside the list: of 5 arrivals, 3 gives the last two and 9 gives
    // none.
    return {v.begin() + std::ptrdiff_t(std::min(n, v.size())), v.end()};
}
void CorretoraFalsa::peso(std::string valor) {
    std::lock_guard g(estado_->trava);
    estado_->peso = std::move(valor);
}

void CorretoraFalsa::recusar_proximo(std::string metodo, std::string caminho, std::int64_t codigo, std::string msg,
                                     int status) {
    std::lock_guard g(estado_->trava);
    // The request is answered with the error and not run. Calls add up, so two of them refuse the
    // next two requests on that path.
    estado_->roteiros[{std::move(metodo), std::move(caminho)}].push_back(
        {Roteiro::Tipo::Recusar, erro_binance(status, codigo, msg), {}, {}});
}
void CorretoraFalsa::aceitar_sem_responder(std::string metodo, std::string caminho, std::chrono::milliseconds atraso) {
    std::lock_guard g(estado_->trava);
    // The request takes effect at once, and its reply leaves only after the delay.
    estado_->roteiros[{std::move(metodo), std::move(caminho)}].push_back({Roteiro::Tipo::AtrasarResposta, {}, atraso, {}});
}
void CorretoraFalsa::guardar_ordem(OrdemGuardada ordem) {
    std::lock_guard g(estado_->trava);
    // An id given by the test is kept as it is and does not move the counter on. The order is
    // stored as given, without touching the position.
    if (ordem.id == 0) ordem.id = estado_->proximo_id++;
    estado_->ordens.push_back(std::move(ordem));
}
void CorretoraFalsa::preencher_em_parte(double fracao) {
    std::lock_guard g(estado_->trava);
    // Each call adds one fraction for one more order, in the order of the calls.
    estado_->fracoes.push_back(fracao);
}
void CorretoraFalsa::responder_sem_situacao() {
    std::lock_guard g(estado_->trava);
    estado_->proxima_sem_situacao = true;
}
void CorretoraFalsa::responder_proximo(std::string metodo, std::string caminho, RespostaFalsa resposta) {
    std::lock_guard g(estado_->trava);
    estado_->roteiros[{std::move(metodo), std::move(caminho)}].push_back(
        {Roteiro::Tipo::Bruta, std::move(resposta), {}, {}});
}

void CorretoraFalsa::limitar(std::string metodo, std::string caminho, int status, std::optional<int> retry_after,
                             std::size_t vezes) {
    // Status 418 gets the wording of a ban and other statuses that of a rate limit, both with code
    // -1003. "Retry-After" is sent only when a value is given.
    RespostaFalsa r = status == 418
                          ? erro_binance(418, -1003,
                                         "Way too many requests; IP(127.0.0.1) banned until 1700000600000. Please use "
                                         "the websocket for live updates to avoid bans.")
                          : erro_binance(status, -1003,
                                         "Too many requests; current limit of IP(127.0.0.1) is 2400 requests per "
                                         "minute. Please use the websocket for live updates to avoid polling the API.");
    if (retry_after) r.cabecalhos.emplace_back("Retry-After", std::to_string(*retry_after));
    std::lock_guard g(estado_->trava);
    auto& fila = estado_->roteiros[{std::move(metodo), std::move(caminho)}];
    // One copy of the script for each time, as a request uses its script up.
    for (std::size_t i = 0; i < vezes; ++i) fila.push_back({Roteiro::Tipo::Bruta, r, {}, {}});
}
void CorretoraFalsa::falhar_no_servidor(std::string metodo, std::string caminho, int status, std::int64_t codigo,
                                        std::string msg, bool executar, std::size_t vezes) {
    const RespostaFalsa r = erro_binance(status, codigo, msg);
    std::lock_guard g(estado_->trava);
    auto& fila = estado_->roteiros[{std::move(metodo), std::move(caminho)}];
    for (std::size_t i = 0; i < vezes; ++i) {
        // With `executar` the order enters the book although the client sees a failure; without it
        // the request has no effect.
        fila.push_back({executar ? Roteiro::Tipo::ExecutarERecusar : Roteiro::Tipo::Bruta, r, {}, {}});
    }
}

void CorretoraFalsa::executar_antes_de_cancelar(std::size_t vezes) {
    std::lock_guard g(estado_->trava);
    // Replaces the count rather than adding to it, as the next two methods do for reduce-only
    // orders and for lost cancels.
    estado_->executar_ao_cancelar = vezes;
}
void CorretoraFalsa::executar_alvo_antes_de_cancelar(std::size_t vezes) {
    std::lock_guard g(estado_->trava);
    estado_->alvos_ao_cancelar = vezes;
}
void CorretoraFalsa::perder_cancelamento(std::size_t vezes) {
    std::lock_guard g(estado_->trava);
    estado_->cancelamentos_perdidos = vezes;
}
void CorretoraFalsa::negocio_a_mao(bool compra, double quantidade, double preco, bool maker) {
    std::lock_guard g(estado_->trava);
    OrdemGuardada o;
    o.caminho = "/fapi/v1/order";
    // The number in the client id is the order's own id, which the next line takes. Orders made by
    // hand can thus be told from the system's by their "web_" prefix.
    o.id_cliente = fmt::format("web_{}", estado_->proximo_id);
    o.id = estado_->proximo_id++;
    o.simbolo = "BTCUSDT";
    o.lado = compra ? "BUY" : "SELL";
    o.tipo = maker ? "LIMIT" : "MARKET";
    o.quantidade = o.executada = quantidade;
    o.preco = preco;
    o.situacao = "FILLED";
    estado_->preencher(o, quantidade, preco, maker);
    estado_->ordens.push_back(std::move(o));
}
bool CorretoraFalsa::cancelar_a_mao(std::string_view id_cliente) {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    OrdemGuardada* o = estado_->achar(id_cliente);
    if (!o || !o->aberta) return false;
    // Unlike a cancel request, this is not recorded in `canceladas`, and no scripted fill or lost
    // cancel applies to it.
    Estado::tirar_do_livro(*o);
    return true;
}
void CorretoraFalsa::preco_de_marca(double preco) {
    std::lock_guard g(estado_->trava);
    // Only the mark changes; resting orders stay untouched. `mover_mercado` is the one that also
    // fills and triggers.
    estado_->marca = preco;
}
std::vector<std::pair<std::string, double>> CorretoraFalsa::abertas_com_prefixo(std::string_view prefixo) const {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    std::vector<std::pair<std::string, double>> v;
    for (const auto& o : estado_->ordens) {
        // The number is the part still open: an order of 1 with 0.4 executed gives 0.6.
        if (o.aberta && o.id_cliente.starts_with(prefixo)) v.emplace_back(o.id_cliente, o.quantidade - o.executada);
    }
    return v;
}

data::ServicoAssinado CorretoraFalsa::servico_no_relogio(
    std::chrono::milliseconds total, std::function<std::chrono::system_clock::time_point()> base) const {
    // `servico` clears the exchange's base clock and step counter, so both are set again after it.
    data::ServicoAssinado s = servico(total);
    auto e = estado_;
    auto passos = std::make_shared<std::int64_t>(0);
    {
        std::lock_guard g(e->trava);
        // A copy is stored here, since the original is moved into the callback below.
        e->base_dos_clientes = base;
        e->passos_dos_clientes = passos;
    }
    s.agora = [e, base = std::move(base), passos] {
        std::lock_guard g(e->trava);
        // Each reading is 1 ms later than the last even if the base stands still, so two requests
        // do not share a timestamp. `base` runs under the lock and must not call back into a
        // locking method.
        return base() + e->esperado + std::chrono::milliseconds{++*passos};
    };
    return s;
}
void CorretoraFalsa::adiantar_negocios_ate(std::uint64_t ms) {
    std::lock_guard g(estado_->trava);
    // Moves the next stamp only forward; an earlier time changes nothing.
    estado_->hora_dos_negocios = std::max(estado_->hora_dos_negocios, ms);
}
void CorretoraFalsa::avancar_relogio(std::chrono::milliseconds d) {
    std::lock_guard g(estado_->trava);
    // Time passes for clients and exchange alike, but `esperas` does not show it, as no client
    // asked to wait.
    estado_->esperado += d;
}
std::vector<CorretoraFalsa::Execucao> CorretoraFalsa::execucoes() const {
    std::lock_guard g(estado_->trava);
    std::vector<Execucao> v;
    for (const auto& n : estado_->negocios) {
        // Trades made by `negocios_futuros` may match no stored order and then keep an empty
        // client id.
        Execucao x{{}, n.comprador, n.quantidade, false, n.id, n.hora, n.preco, n.comissao, n.pnl, n.maker, false};
        for (const auto& o : estado_->ordens) {
            if (o.id != n.id_ordem) continue;
            x.id_cliente = o.id_cliente;
            x.so_reduz = valor(o.parametros, "reduceOnly") == "true";
        }
        // The market order of a stop is not in `ordens`, so the loop above finds nothing for it.
        // The trade is credited to the stop's client id and marked as coming from one.
        if (const OrdemGuardada* stop = estado_->stop_da_ordem(n.id_ordem)) {
            x.id_cliente = stop->id_cliente;
            x.so_reduz = valor(stop->parametros, "reduceOnly") == "true";
            x.de_stop = true;
        }
        v.push_back(std::move(x));
    }
    return v;
}

std::size_t CorretoraFalsa::quantas_execucoes() const {
    std::lock_guard g(estado_->trava);
    return estado_->negocios.size();
}
CorretoraFalsa::Listagem CorretoraFalsa::listagem_de_negocios() const {
    std::lock_guard g(estado_->trava);
    return estado_->listagem;
}
std::size_t CorretoraFalsa::cancelamentos_perdidos() const {
    std::lock_guard g(estado_->trava);
    return estado_->perdidos;
}

bool CorretoraFalsa::perdeu_cancelamento_de(std::string_view id_cliente) const {
    std::lock_guard g(estado_->trava);
    // The set compares std::string keys only, so the view has to be copied for the search.
    return estado_->com_cancelamento_perdido.contains(std::string(id_cliente));
}

bool CorretoraFalsa::executou_antes_do_cancelamento(std::string_view id_cliente) const {
    std::lock_guard g(estado_->trava);
    return estado_->executadas_ao_cancelar.contains(std::string(id_cliente));
}

std::vector<OrdemGuardada> CorretoraFalsa::ordens() const {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    return estado_->ordens;
}
std::optional<OrdemGuardada> CorretoraFalsa::ordem(std::string_view id_cliente) const {
    std::lock_guard g(estado_->trava);
    estado_->chegar_atrasadas();
    // Returns a copy, so the caller keeps the order as it is now, whatever later requests do to
    // it.
    if (const OrdemGuardada* o = estado_->achar(id_cliente)) return *o;
    return std::nullopt;
}
std::vector<std::string> CorretoraFalsa::canceladas() const {
    std::lock_guard g(estado_->trava);
    return estado_->canceladas;
}
std::size_t CorretoraFalsa::assinaturas_invalidas() const {
    std::lock_guard g(estado_->trava);
    return estado_->invalidas;
}
std::size_t CorretoraFalsa::chaves_sem_assinatura() const {
    std::lock_guard g(estado_->trava);
    return estado_->chaves_em_publico;
}
std::vector<PedidoGravado> CorretoraFalsa::pedidos() const { return servidor_.pedidos(); }
void CorretoraFalsa::esquecer_pedidos() { servidor_.esquecer_pedidos(); }
std::size_t CorretoraFalsa::contar(std::string_view metodo, std::string_view caminho) const {
    return servidor_.contar(metodo, caminho);
}
// ---- the options account of the structures ----

void CorretoraFalsa::deixar_aceita(std::optional<int> casa_na_consulta, std::size_t depois_de) {
    std::lock_guard g(estado_->trava);
    // With 2 options orders already placed, 0 picks the next one and 1 the one after it. A second
    // call for the same place replaces the first.
    estado_->aceitas[estado_->ordens_de_opcoes + depois_de] = casa_na_consulta;
}
bool CorretoraFalsa::casar_aceita(std::string_view id_cliente) {
    std::lock_guard g(estado_->trava);
    OrdemGuardada* o = estado_->achar(id_cliente);
    if (!o || !o->aberta || o->caminho != "/eapi/v1/order") return false;
    // Fills the whole open part now, whatever number of look-ups the order was told to wait for.
    estado_->casar_opcao(*o);
    return true;
}
void CorretoraFalsa::posicoes_pela_conta() {
    std::lock_guard g(estado_->trava);
    estado_->posicoes_pela_conta = true;
}
std::map<std::string, double> CorretoraFalsa::opcoes_na_conta() const {
    std::lock_guard g(estado_->trava);
    return estado_->opcoes_na_conta;
}
void CorretoraFalsa::mover_opcoes_a_mao(std::string simbolo, double quantidade) {
    std::lock_guard g(estado_->trava);
    // The quantity is signed and only the holdings change: no order or trade is recorded. As in
    // `mover_opcoes`, a sum near zero removes the symbol.
    double& q = estado_->opcoes_na_conta[simbolo];
    q += quantidade;
    if (std::abs(q) < 1e-9) estado_->opcoes_na_conta.erase(simbolo);
}

std::vector<std::string> CorretoraFalsa::opcoes_vivas_na_chegada(std::string_view id_cliente) const {
    std::lock_guard g(estado_->trava);
    auto it = estado_->vivas_na_chegada.find(std::string(id_cliente));
    // An unknown id and an order that arrived with no other live both give an empty list.
    return it == estado_->vivas_na_chegada.end() ? std::vector<std::string>{} : it->second;
}
void CorretoraFalsa::ainda_fora_do_livro() {
    std::lock_guard g(estado_->trava);
    // Calls add up: two of them hide the next two options orders from their first look-up.
    ++estado_->proximas_fora_do_livro;
}
void CorretoraFalsa::esquecer_roteiros() {
    std::lock_guard g(estado_->trava);
    // Drops what was planned for coming requests. Orders, position and trades stay, as do orders
    // already on their way and the fills promised to options orders that are resting.
    estado_->roteiros.clear();
    estado_->fracoes.clear();
    estado_->proxima_sem_situacao = false;
    estado_->aceitas.clear();
    estado_->proximas_fora_do_livro = 0;
    estado_->executar_ao_cancelar = 0;
    estado_->cancelamentos_perdidos = 0;
    estado_->alvos_ao_cancelar = 0;
}

void CorretoraFalsa::zerar_conta() {
    // Must come before the lock below: it takes the same non-recursive mutex and would otherwise
    // block for good.
    esquecer_roteiros();
    servidor_.esquecer_pedidos();
    std::lock_guard g(estado_->trava);
    Estado& e = *estado_;
    e.ordens.clear();
    e.canceladas.clear();
    e.negocios.clear();
    e.ordem_do_stop.clear();
    e.preco_do_stop.clear();
    e.etapas.clear();
    e.a_caminho.clear();
    e.chegadas.clear();
    e.listagem = {};
    e.posicao = 0.0;
    e.entrada = 0.0;
    e.marca = 65000.0;
    e.alavancagem = "5";
    e.invalidas = 0;
    e.chaves_em_publico = 0;
    e.opcoes_na_conta.clear();
    e.posicoes_pela_conta = false;
    e.ordens_de_opcoes = 0;
    e.casa_na_consulta.clear();
    e.fora_do_livro.clear();
    e.vivas_na_chegada.clear();
    // Nothing of the clocks or the ids of an earlier test changes what this one sees: ids, stamps,
    // waits and pauses start where a new exchange starts them.
    e.proximo_id = 1000;
    e.proximo_negocio = 900000;
    e.hora_dos_negocios = 1800000000000;
    e.esperas.clear();
    e.esperado = std::chrono::milliseconds{0};
    // Clients built earlier still hold the old pauses object, so a test needs a new `servico`
    // after this. Until then the exchange's clock runs on the system clock.
    e.pausas = std::make_shared<data::PausasDaBinance>();
    e.base_dos_clientes = nullptr;
    e.passos_dos_clientes = nullptr;
    e.defasagem = std::chrono::milliseconds{0};
    e.relogio_proprio = false;
    e.ultimo_carimbo = 0;
    e.stops_cruzados_recusados = false;
    e.stops_expiram_sem_posicao = true;
    e.algo_sem_executada = false;
    e.disparo_em_etapas = false;
}

std::optional<std::string> CorretoraFalsa::parametro(const PedidoGravado& pedido, std::string_view chave) {
    auto p = ler_consulta(pedido.consulta);
    auto it = p.find(std::string(chave));
    // Unlike `valor`, this tells an absent key, which gives none, from one sent with an empty
    // value.
    if (it == p.end()) return std::nullopt;
    return it->second;
}

// ---- options exchange information of the structure tests ----

std::string info_opcoes_de(const std::vector<std::string>& simbolos) {
    // Every symbol gets the same filters: prices from 5 to 100000 in steps of 5 and quantities
    // from 0.01 to 100 in steps of 0.01. No symbols gives an empty list, still valid JSON.
    std::string corpo = R"({"optionSymbols":[)";
    for (std::size_t i = 0; i < simbolos.size(); ++i) {
        if (i > 0) corpo += ",";
        corpo += R"({"symbol":")" + simbolos[i] +
                 R"(","filters":[{"filterType":"PRICE_FILTER","minPrice":"5","maxPrice":"100000","tickSize":"5"},)"
                 R"({"filterType":"LOT_SIZE","minQty":"0.01","maxQty":"100","stepSize":"0.01"}]})";
    }
    return corpo + "]}";
}

}  // namespace qor::teste
