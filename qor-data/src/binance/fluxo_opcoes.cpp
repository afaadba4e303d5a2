/*
 * Keeps the live table of Bitcoin option series out of two feeds that share one state. One thread
 * follows the mark-price stream, parses each message into reusable rows and merges them by symbol;
 * the other polls open interest over REST, once per expiry found in those rows, and so has nothing
 * to ask until marks arrive. The mark thread creates the rows, and the poller fills in their open
 * interest. A reader takes a sorted copy together with the index price and the status.
 */
#include "binance/fluxo_opcoes.hpp"

#include <set>

#include "binance/cadeia.hpp"
#include "binance/simbolo.hpp"
#include "binance/tempo.hpp"
#include "json/varredura.hpp"

namespace qor::data {

namespace {

constexpr std::string_view kMarcasIlegiveis = "a Binance manda marcas que não consigo ler";

// The fields of one element as the stream writes them; collected first, since `s` may come
// after the prices.
struct Campos {
    std::string_view s, mp, bo, ao, bq, aq, vo, b, a, d, g, t, v, i;
    bool com_s = false;
};

double valor(std::string_view texto) { return numero_de_texto(texto).value_or(0.0); }

// Driven by the JSON walk: `inicio` clears the fields of the last element, `membro` collects the
// new ones and `fim` turns them into a row. It holds references, so rows, count and index land
// directly in the `LeitorDeMarcas` that created it.
struct Visitante {
    std::vector<SerieCripto>& linhas;
    std::size_t& n;
    std::optional<double>& indice;
    Campos c;

    void inicio() { c = {}; }
    void membro(const json::Bruto& chave, const json::Bruto& v) {
        // A value that is not a plain text reads as nothing, which gives 0.
        const std::string_view t =
            v.tipo == json::Bruto::Tipo::Texto && !v.escapado ? v.texto : std::string_view{};
        const std::string_view k = chave.escapado ? std::string_view{} : chave.texto;
        if (k == "s") {
            c.s = t;
            c.com_s = v.tipo == json::Bruto::Tipo::Texto && !v.escapado;
        } else if (k == "mp") c.mp = t;
        else if (k == "bo") c.bo = t;
        else if (k == "ao") c.ao = t;
        else if (k == "bq") c.bq = t;
        else if (k == "aq") c.aq = t;
        else if (k == "vo") c.vo = t;
        else if (k == "b") c.b = t;
        else if (k == "a") c.a = t;
        else if (k == "d") c.d = t;
        else if (k == "g") c.g = t;
        else if (k == "t") c.t = t;
        else if (k == "v") c.v = t;
        else if (k == "i") c.i = t;
    }
    void fim() {
        if (!c.com_s) return;
        // The stream was opened for Bitcoin's options: a series of another underlying is not
        // one of its rows, whatever its prices.
        const auto simbolo = ler_simbolo_binance(c.s);
        if (!simbolo || simbolo->ativo != "BTC") return;
        // Comes after the symbol check, so the index is taken from a Bitcoin row; a text that does
        // not read as a number leaves it open for the next element.
        if (!indice) indice = numero_de_texto(c.i);
        // Rows of the previous message are overwritten in place, and the vector grows only when
        // they run out. After 500 rows, a message of 480 leaves `n` at 480 and 20 old rows beyond
        // it, which `linhas()` does not show. A field left unassigned below would keep the value
        // of an older message.
        if (n == linhas.size()) linhas.emplace_back();
        SerieCripto& r = linhas[n++];
        r.simbolo.assign(c.s);
        r.strike = simbolo->strike;
        r.marca = valor(c.mp);
        r.bid = valor(c.bo);
        r.ask = valor(c.ao);
        r.qtd_bid = valor(c.bq);
        r.qtd_ask = valor(c.aq);
        r.iv_marca = valor(c.vo);
        r.iv_bid = valor(c.b);
        r.iv_ask = valor(c.a);
        r.delta = valor(c.d);
        r.gamma = valor(c.g);
        r.theta = valor(c.t);
        r.vega = valor(c.v);
        // Not read from the mark message; `aplicar_marcas` keeps the value already in the map.
        r.open_interest = 0.0;
        r.vencimento = simbolo->vencimento;
        r.put = simbolo->put;
    }
};

}  // namespace

bool LeitorDeMarcas::ler(std::string_view mensagem) {
    n_ = 0;
    indice_.reset();
    Visitante v{linhas_, n_, indice_, {}};
    json::Varredura varredura(mensagem);
    // A message can break after some rows were already taken, so a failed walk discards them along
    // with the index.
    if (!varredura.percorrer(v)) {
        n_ = 0;
        indice_.reset();
        return false;
    }
    return true;
}

void aplicar_marcas(SeriesDoFluxo& series, std::span<const SerieCripto> linhas) {
    for (const auto& l : linhas) {
        if (auto it = series.find(std::string_view(l.simbolo)); it != series.end()) {
            // The whole row is replaced, so the polled value is saved first and put back; without
            // this each mark message would reset it to 0 until the next poll.
            const double oi = it->second.open_interest;
            it->second = l;  // same symbol: its text fits the capacity already there
            it->second.open_interest = oi;
        } else {
            series.emplace(l.simbolo, l);
        }
    }
}

std::vector<std::string> chaves_de_vencimento(const SeriesDoFluxo& series) {
    // The set both removes repeats and sorts by date, since the map itself is ordered by symbol
    // text.
    std::set<std::chrono::year_month_day> dias;
    for (const auto& [simbolo, s] : series) dias.insert(s.vencimento);
    std::vector<std::string> chaves;
    for (const auto& d : dias) chaves.push_back(chave_binance(d));
    return chaves;
}

std::vector<SerieCripto> copiar_series_do_fluxo(const EstadoFluxoOpcoes& estado) {
    std::vector<SerieCripto> linhas;
    estado.series.com([&](const SeriesDoFluxo& s) {
        linhas.reserve(s.size());
        for (const auto& [simbolo, serie] : s) linhas.push_back(serie);
    });
    ordenar_linhas(linhas);
    return linhas;
}

// Rows, index and status are read one after the other under separate locks, so they may come from
// neighbouring messages rather than from one instant.
RetratoOpcoes FluxoOpcoes::retrato() const {
    RetratoOpcoes r;
    r.linhas = copiar_series_do_fluxo(*estado_);
    r.indice = estado_->indice.ler();
    auto situacao = estado_->situacao.ler();
    r.erro = std::move(situacao.erro);
    r.vivo = situacao.vivo;
    return r;
}

std::string endereco_marcas_opcoes(const ServicosCripto& servicos) {
    return servicos.fluxo_futuros + "/market/ws/btcusdt@optionMarkPrice";
}

void fluxo_marcas_opcoes(EstadoFluxoOpcoes& estado, const std::string& endereco, const OpcoesDoFluxoOpcoes& opcoes) {
    LeitorDeMarcas leitor;
    websocket::Reconexao reconexao(opcoes.ritmo);
    while (!estado.parar.load()) {
        // What the status says now, written only when it changes; nothing until the first
        // message of the connection: an open socket that brings no marks is not live.
        std::optional<bool> legivel;
        websocket::FimDaConexao fim;
        auto falha = websocket::seguir_conexao(
            endereco, opcoes.conexao, estado.parar, opcoes.relogio, opcoes.ritmo,
            [&] {
                legivel.reset();
                estado.situacao.gravar({std::nullopt, false});
            },
            [&](std::string_view texto) {
                // Parsed whole before any lock is taken. A message that gives no row and no
                // index price did not read: the rows are the last good ones, not live.
                const bool leu = leitor.ler(texto) && (!leitor.linhas().empty() || leitor.indice());
                // An empty `legivel` differs from both true and false, so the first message of a
                // connection always writes the status; after that only a change does. A run of
                // good messages thus writes it once.
                if (legivel != leu) {
                    legivel = leu;
                    estado.situacao.gravar(leu ? SituacaoFluxo{std::nullopt, true}
                                               : SituacaoFluxo{std::string(kMarcasIlegiveis), false});
                }
                if (!leu) return false;
                if (auto i = leitor.indice()) estado.indice.gravar(*i);
                estado.series.com([&](SeriesDoFluxo& s) { aplicar_marcas(s, leitor.linhas()); });
                return true;
            },
            &fim);
        if (!falha) return;  // stopped
        const auto espera = reconexao.depois(fim);
        estado.situacao.gravar({*falha + texto_da_nova_tentativa(espera), false});
        if (!websocket::esperar_ou_parar(espera, estado.parar, opcoes.relogio)) return;
    }
}

void fluxo_open_interest(EstadoFluxoOpcoes& estado, const ServicosCripto& servicos, const OpcoesDoFluxoOpcoes& opcoes) {
    const std::string base = base_opcoes_binance(servicos);
    while (!estado.parar.load()) {
        // The keys are copied out so that the lock is not held during the requests, and collected
        // again on each pass so that new expiries are picked up.
        const auto chaves = estado.series.com([](const SeriesDoFluxo& s) { return chaves_de_vencimento(s); });
        if (chaves.empty()) {
            if (!websocket::esperar_ou_parar(opcoes.espera_sem_chaves, estado.parar, opcoes.relogio)) return;
            continue;
        }
        // This poller's own client: no connection time-out, 20 s for the whole request.
        if (auto cliente = http::Cliente::criar({kAgenteCripto, std::nullopt, std::chrono::seconds{20}, {}})) {
            for (const auto& chave : chaves) {
                // Checked before each request, so a stop does not wait for the remaining expiries.
                if (estado.parar.load()) return;
                auto r = obter_texto_binance(*cliente, base, "/openInterest",
                                             {{"underlyingAsset", "BTC"}, {"expiration", chave}}, servicos.pausas.get());
                if (!r) continue;  // silent: the rows keep their last open interest
                // Read whole before the lock is taken; a reply that is not a list changes nothing.
                std::vector<std::pair<std::string_view, double>> lidos;
                const std::function<void(std::string_view, double)> guardar = [&](std::string_view s, double oi) {
                    lidos.emplace_back(s, oi);
                };
                if (!percorrer_open_interest(*r, guardar)) continue;
                estado.series.com([&](SeriesDoFluxo& s) {
                    for (const auto& [simbolo, oi] : lidos) {
                        // A symbol without a row is skipped, since rows are added by the mark
                        // stream; its open interest is picked up on a later pass once the row
                        // exists.
                        if (auto it = s.find(simbolo); it != s.end()) it->second.open_interest = oi;
                    }
                });
            }
        }
        if (!websocket::esperar_ou_parar(opcoes.periodo_oi, estado.parar, opcoes.relogio)) return;
    }
}

std::unique_ptr<FluxoOpcoes> iniciar_fluxo_opcoes(const ServicosCripto& servicos, OpcoesDoFluxoOpcoes opcoes) {
    auto estado = std::make_shared<EstadoFluxoOpcoes>();
    const auto lancar = opcoes.lancar ? opcoes.lancar : LancarThread(lancar_thread_nomeada);
    const std::string endereco = endereco_marcas_opcoes(servicos);
    // Each thread holds its own share of the state and copies of its inputs, so it can still
    // finish after the handle is dropped and the stop flag raised.
    if (!lancar("binance-opcoes", [estado, endereco, opcoes] { fluxo_marcas_opcoes(*estado, endereco, opcoes); })) {
        parar_programa("subir a thread do fluxo de opções");
    }
    if (!lancar("binance-opcoes-oi", [estado, servicos, opcoes] { fluxo_open_interest(*estado, servicos, opcoes); })) {
        parar_programa("subir a thread do open interest");
    }
    return std::make_unique<FluxoOpcoes>(std::move(estado));
}

}  // namespace qor::data
