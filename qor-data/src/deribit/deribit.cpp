/*
 * Fetches Bitcoin option quotes from Deribit's public API and turns them into rows with dollar
 * prices, volatilities and greeks, once for a chain or repeatedly for a poller. Both requests go
 * through pedido_deribit, which takes the result or the error out of the reply. The index is asked
 * for first, because the prices of the book rows are multiplied by it. The poller's thread and its
 * handle share one EstadoDeribit: the thread fills it, and the handle reads it and raises the stop
 * flag.
 */
#include "deribit/deribit.hpp"

#include <cmath>
#include <limits>

#include "binance/fonte_cripto.hpp"
#include "binance/simbolo.hpp"
#include "binance/tempo.hpp"
#include "falhas_de_servico.hpp"
#include "http/endereco.hpp"
#include "precificacao.hpp"
#include "volatilidade.hpp"

namespace qor::data {

using namespace std::chrono;

std::string base_deribit(const ServicosCripto& servicos) { return servicos.deribit + "/api/v2"; }

namespace {

std::expected<http::Cliente, std::string> cliente_deribit() {
    return http::Cliente::criar({kAgenteCripto, seconds{10}, seconds{30}, {}});
}

// A number of any JSON kind; missing, null or another kind read as 0.
double numero_ou_zero(const json::Valor* v) {
    if (!v) return 0.0;
    return v->como_numero().value_or(0.0);
}

// An expiry date stands for 08:00 UTC of that day, so a series is still live earlier that morning.
sys_seconds vencimento_em(year_month_day dia) { return sys_days{dia} + hours{8}; }

// Years of 365 days: 73 days give 0.2. The result is 0 in the last second before expiry and
// negative from one second after it, so callers test for t > 0.
double anos_ate(year_month_day dia, system_clock::time_point agora) {
    // whole seconds, the fraction dropped toward zero
    const auto s = duration_cast<seconds>(vencimento_em(dia) - agora);
    return static_cast<double>(s.count()) / 86400.0 / 365.0;
}

// What the app makes of the refusals Deribit's public methods are known to send; the others are said as a
// plain refusal.
const char* leitura_do_codigo(std::int64_t codigo) {
    switch (codigo) {
        case 10028: return "a Deribit recusou o pedido: limite de pedidos atingido";
        case 13009: return "a Deribit recusou o pedido: acesso não autorizado";
        case 13028: return "a Deribit está indisponível no momento";
        default: return nullptr;
    }
}

}  // namespace

std::expected<json::Valor, ErroDados> pedido_deribit(const http::Cliente& cliente, const std::string& base,
                                                     std::string_view metodo, const Pares& pares,
                                                     PausasDaBinance* pausas, const AgoraUtc& agora) {
    // Deribit's limits are its own, kept under its own host: a pause it asked for holds every path to it.
    auto valor = obter_json_binance(cliente, base, metodo, pares, pausas, "a Deribit", agora);
    if (!valor) return std::unexpected(valor.error());
    // The error is looked for before the result, so a reply holding both counts as a refusal.
    if (const auto* erro = valor->membro("error")) {
        const std::string* palavras = nullptr;
        std::int64_t codigo = 0;
        // An error that is not an object leaves the code at 0 and the words empty, and is still
        // returned as Recusado.
        if (erro->como_objeto()) {
            if (const auto* m = erro->membro("message")) palavras = m->como_texto();
            if (const auto* c = erro->membro("code")) {
                // An integer may be held as signed or unsigned, so both kinds are tried. A code of
                // another kind, or one too large for int64, stays 0.
                if (const auto* i = std::get_if<std::int64_t>(&c->dado())) codigo = *i;
                if (const auto* u = std::get_if<std::uint64_t>(&c->dado());
                    u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    codigo = static_cast<std::int64_t>(*u);
                }
            }
        }
        // The exchange's words are English machine codes ("too_many_requests"): the user reads the app's own,
        // the words go to the diagnostic output.
        const char* nosso = leitura_do_codigo(codigo);
        std::string mensagem = palavras || nosso ? texto_da_recusa("a Deribit", codigo, palavras ? *palavras : "", nosso)
                                                 : "sem explicação";
        return std::unexpected(ErroDados{ErroDados::Recusado{codigo, std::move(mensagem)}});
    }
    if (const auto* resultado = valor->membro("result")) return *resultado;
    return std::unexpected(ErroDados::formato("Deribit", "resposta sem campo result"));
}

std::expected<double, ErroDados> buscar_indice_deribit(const http::Cliente& cliente, const std::string& base,
                                                       PausasDaBinance* pausas, const AgoraUtc& agora) {
    auto r = pedido_deribit(cliente, base, "/public/get_index_price", {{"index_name", "btc_usd"}}, pausas, agora);
    if (!r) return std::unexpected(r.error());
    const auto* p = r->como_objeto() ? r->membro("index_price") : nullptr;
    const auto preco = p ? p->como_numero() : std::nullopt;
    // A missing or non-numeric index is an error rather than 0, because it would turn every row's
    // prices into 0.
    if (!preco) return std::unexpected(ErroDados::formato("Deribit", "índice sem index_price"));
    return *preco;
}

// The steps go from the symbol to the expiry, the underlying price and the mark volatility, and
// the first three tests that fail leave no trace of the row.
std::optional<SerieCripto> ler_serie_deribit(const json::Valor& linha, system_clock::time_point agora, double indice,
                                             SubjacentePorVencimento& subjacente) {
    const auto* nome = linha.como_objeto() ? linha.membro("instrument_name") : nullptr;
    if (!nome || !nome->como_texto()) return std::nullopt;
    const auto simbolo = ler_simbolo_deribit(*nome->como_texto());
    // Only Bitcoin's options are asked for: a row of another underlying is not one of them.
    if (!simbolo || simbolo->ativo != "BTC") return std::nullopt;
    const double t = anos_ate(simbolo->vencimento, agora);
    if (!(t > 0.0)) return std::nullopt;
    const double informado = numero_ou_zero(linha.membro("underlying_price"));
    // The index stands in when the row brings no positive underlying price.
    const double s = informado > 0.0 ? informado : indice;
    // Recorded before the volatility test, so a row dropped for lack of mark_iv still gives its
    // expiry a price for taxa_implicita. Rows of the same expiry overwrite one another and the
    // last one stays.
    subjacente[simbolo->vencimento] = s;
    // The volatility comes as a percentage: 55 becomes 0.55.
    const double sigma = numero_ou_zero(linha.membro("mark_iv")) / 100.0;
    if (!(sigma > 0.0)) return std::nullopt;

    SerieCripto r;
    r.simbolo = *nome->como_texto();
    r.strike = simbolo->strike;
    // Quotes come in bitcoin and become dollars through the index, not the expiry's own underlying
    // price: 0.02 at an index of 60000 gives 1200.
    r.bid = numero_ou_zero(linha.membro("bid_price")) * indice;
    r.ask = numero_ou_zero(linha.membro("ask_price")) * indice;
    r.marca = numero_ou_zero(linha.membro("mark_price")) * indice;
    r.iv_marca = sigma;
    r.vencimento = simbolo->vencimento;
    r.put = simbolo->put;
    const core::EntradaPreco e{s, simbolo->strike, 0.0, 0.0, sigma, t};
    auto iv = [&](double preco) {
        // A side without a quote has price 0 and gets volatility 0 without a search; a search that
        // fails also gives 0.
        if (!(preco > 0.0)) return 0.0;
        return core::volatilidade_implicita(e, r.put, preco, 0.01, 5.0).value_or(0.0);
    };
    r.iv_bid = iv(r.bid);
    r.iv_ask = iv(r.ask);
    // A greek that cannot be computed becomes 0 and the row is kept.
    r.delta = core::calcular_delta(e, r.put).value_or(0.0);
    r.gamma = core::calcular_gamma(e).value_or(0.0);
    r.theta = core::calcular_theta(e, r.put).value_or(0.0);
    r.vega = core::calcular_vega(e).value_or(0.0);
    r.open_interest = numero_ou_zero(linha.membro("open_interest"));
    return r;
}

std::expected<ResumoDeribit, ErroDados> buscar_resumo_deribit(const ServicosCripto& servicos, const AgoraUtc& agora) {
    // Borrowed from servicos, and null when no pauses are kept.
    PausasDaBinance* pausas = servicos.pausas.get();
    const std::string base = base_deribit(servicos);
    auto cliente = cliente_deribit();
    if (!cliente) return std::unexpected(erro_de_busca(base, cliente.error()));
    auto indice = buscar_indice_deribit(*cliente, base, pausas, agora);
    if (!indice) return std::unexpected(indice.error());
    auto livro = pedido_deribit(*cliente, base, "/public/get_book_summary_by_currency",
                                {{"currency", "BTC"}, {"kind", "option"}}, pausas, agora);
    if (!livro) return std::unexpected(livro.error());
    const auto* lista = livro->como_lista();
    if (!lista) return std::unexpected(ErroDados::formato("Deribit", "resumo do livro não veio em lista"));
    ResumoDeribit r;
    r.indice = *indice;
    // Read once, after both replies, so all the rows are measured against the same instant.
    const auto momento = agora();
    for (const auto& linha : *lista) {
        if (auto s = ler_serie_deribit(linha, momento, r.indice, r.subjacente_por_vencimento)) r.linhas.push_back(std::move(*s));
    }
    ordenar_linhas(r.linhas);
    return r;
}

double taxa_implicita(const SubjacentePorVencimento& subjacente, double indice, system_clock::time_point quando) {
    if (subjacente.empty() || !(indice > 0.0)) return 0.0;
    // The map is sorted by date, so its last entry is the farthest expiry.
    const auto& [dia, futuro] = *subjacente.rbegin();
    const double t = anos_ate(dia, quando);
    if (!(t > 0.0) || !(futuro > 0.0)) return 0.0;
    // Continuous compounding solved for the rate: 66000 against an index of 60000 with half a year
    // left gives ln(1.1) / 0.5, about 0.19.
    const double taxa = std::log(futuro / indice) / t;
    return std::isfinite(taxa) ? taxa : 0.0;
}

std::expected<CadeiaCripto, ErroDados> retrato_deribit(const ServicosCripto& servicos, const AgoraUtc& agora) {
    const auto quando = agora();
    // The clock is frozen at quando, so the rows' time to expiry, the implied rate and the chain's
    // own time share one instant.
    auto resumo = buscar_resumo_deribit(servicos, [quando] { return quando; });
    if (!resumo) return std::unexpected(resumo.error());
    CadeiaCripto c;
    c.series.reserve(resumo->linhas.size());
    for (const auto& l : resumo->linhas) c.series.push_back(serie_opcao_de(l));
    c.indice = resumo->indice;
    c.taxa = taxa_implicita(resumo->subjacente_por_vencimento, resumo->indice, quando);
    c.quando = em_utc(quando);
    return c;
}

// Only raises the flag and does not wait for the thread, which holds its own reference to the
// state and can finish a poll after the handle is gone.
PollerDeribit::~PollerDeribit() { estado_->parar = true; }

RetratoOpcoes PollerDeribit::retrato() const {
    // The status is read first and sondar_deribit writes it last, so a reader that sees vivo also
    // finds the rows and index of that poll or a newer one.
    const auto situacao = estado_->situacao.ler();
    return RetratoOpcoes{estado_->linhas.ler(), situacao.erro, estado_->indice.ler(), situacao.vivo};
}

bool sondar_deribit(EstadoDeribit& estado, const ServicosCripto& servicos,
                    const std::function<std::chrono::milliseconds()>& espera, const AgoraUtc& agora) {
    auto resumo = buscar_resumo_deribit(servicos, agora);
    if (resumo) {
        estado.linhas.gravar(std::move(resumo->linhas));
        estado.indice.gravar(resumo->indice);
        estado.situacao.gravar({std::nullopt, true});
        return true;
    }
    // The rows and index are left alone here, so after a failure the last good ones stay readable
    // beside the error.
    std::string texto = resumo.error().texto();
    // The poller's espera also advances its back-off, so it is called once per failed poll and not
    // at all on success.
    if (espera) texto += texto_da_nova_tentativa(espera());
    estado.situacao.gravar({std::move(texto), false});
    return false;
}

std::unique_ptr<PollerDeribit> iniciar_fluxo_deribit(const ServicosCripto& servicos, OpcoesDoPoller opcoes) {
    auto estado = std::make_shared<EstadoDeribit>();
    // servicos and opcoes are captured by copy, because the thread goes on after this function
    // returns.
    auto corpo = [estado, servicos, opcoes] {
        // The wait a 429 asks for (its Retry-After) and a back-off after failures in a row: a
        // refusing or failing Deribit is not asked every few seconds. The poller's own wait keeps
        // to it, so each poll reads the pause afresh.
        Recuo recuo(opcoes.intervalo, opcoes.teto);
        const std::string host = http::origem(servicos.deribit);
        while (!estado->parar.load()) {
            std::chrono::milliseconds espera = opcoes.intervalo;
            const bool ok = sondar_deribit(*estado, servicos, [&] {
                std::optional<std::chrono::milliseconds> pedida;
                // One instant serves both the pause lookup and the subtraction below, so the wait
                // is measured from the moment the pause was tested.
                const auto agora = opcoes.agora();
                // The pause every path to Deribit keeps; the poll takes its turn among the requests it held.
                if (servicos.pausas && servicos.pausas->pausa(host, agora)) {
                    const auto vez = servicos.pausas->reservar_vez(host, agora, agora, opcoes.teto);
                    // Without a reserved turn, the wait runs to the end of the pause itself.
                    const auto fim = vez ? *vez : servicos.pausas->pausa(host, agora)->ate;
                    // Rounded up so the wait does not end a fraction of a millisecond early:
                    // 1500.2 ms becomes 1501 ms.
                    pedida = std::chrono::ceil<std::chrono::milliseconds>(fim - agora);
                }
                // The same value is slept on below and returned for the error text, so the user
                // reads the wait that is really used.
                espera = recuo.falhou(pedida);
                return espera;
            }, opcoes.agora);
            // Success is reported here and failure in the callback above, so each poll tells recuo
            // exactly one outcome.
            if (ok) recuo.conseguiu();
            // A false return ends the thread.
            if (!websocket::esperar_ou_parar(espera, estado->parar, opcoes.relogio)) return;
        }
    };
    const bool ok = opcoes.lancar ? opcoes.lancar("", corpo) : lancar_thread_nomeada("", corpo);
    if (!ok) parar_programa("subir a thread do poller da Deribit");
    // The thread's body holds its own copy of the pointer, so moving this one into the handle
    // takes nothing from it.
    return std::make_unique<PollerDeribit>(std::move(estado));
}

}  // namespace qor::data
