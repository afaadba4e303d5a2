/*
 * Turns suggested structures into stored paper trades, settles them after expiry and works out
 * what the orders really sent have earned. A suggestion is checked leg by leg, compared with the
 * structures already held and appended with its opening cash; settlement later adds the legs'
 * value at expiry to that cash. The real figures ignore the paper cash: they net the fills of the
 * opening and closing runs into a position and value what is left. A stored `liquidacao` closes a
 * structure to further settlement and lets the same suggestion be taken in again.
 */
#include "simulador_btc/acompanhamento.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "simulador_btc/conferencia.hpp"

namespace qor::app::simulador_btc {

using namespace std::chrono;

namespace {

bool lado_positivo(double v) { return std::isfinite(v) && v > 0.0; }

// The pointer aims into `cadeia` and lasts only while that vector is left unchanged; null means
// the symbol has no row.
const data::SerieCripto* linha_de(const std::vector<data::SerieCripto>& cadeia, const std::string& simbolo) {
    auto it = std::ranges::find(cadeia, simbolo, &data::SerieCripto::simbolo);
    return it == cadeia.end() ? nullptr : &*it;
}

// Quantity and price are not compared, so the same legs in another size still count as a
// duplicate, while the same legs in another order do not.
bool duplicada(const Acompanhada& a, Data vencimento, const std::vector<PernaGravada>& pernas) {
    if (a.liquidacao || a.vencimento != vencimento || a.pernas.size() != pernas.size()) return false;
    for (std::size_t i = 0; i < pernas.size(); ++i) {
        if (a.pernas[i].simbolo != pernas[i].simbolo || a.pernas[i].comprada != pernas[i].comprada) return false;
    }
    return true;
}

double intrinseco(bool call, double strike, double preco) {
    const double d = call ? preco - strike : strike - preco;
    // `std::max(NaN, 0.0)` would return the NaN, so it is turned into 0 beforehand.
    if (std::isnan(d)) return 0.0;
    return std::max(d, 0.0);
}

// The cash of the runs: the opening run's fills, plus the closing run's when there is one.
double caixa_das_execucoes(const Acompanhada& a) {
    // The opening run is dereferenced unchecked: both callers return early when `execucao` is
    // absent.
    return -0.0 + soma_preenchidas(*a.execucao) + (a.zeragem ? soma_preenchidas(*a.zeragem) : 0.0);
}

}  // namespace

Acompanhamento acompanhar_sugerida(Carteira& carteira, const data::EstruturaSugerida& s, double spot, DataHora agora,
                                   const std::vector<data::SerieCripto>& cadeia) {
    // Every leg is checked before the portfolio is touched, so a refusal leaves it as it was and
    // names the first failing leg.
    for (const data::PernaSugerida& p : s.pernas) {
        const data::SerieCripto* linha = linha_de(cadeia, p.simbolo);
        // A chain row replaces both of the leg's own prices: a row with bid 0 refuses the leg even
        // if the suggestion carried a good bid.
        const double bid = linha ? linha->bid : p.bid;
        const double ask = linha ? linha->ask : p.ask;
        if (!lado_positivo(bid) || !lado_positivo(ask)) return {Acompanhamento::Tipo::Recusada, p.simbolo};
    }
    std::vector<PernaGravada> pernas = pernas_para_acompanhar(s.pernas, cadeia);
    for (const Acompanhada& a : carteira.estruturas) {
        if (duplicada(a, s.vencimento, pernas)) return {Acompanhamento::Tipo::JaAcompanhada, {}};
    }
    // Buying pays and selling receives: 1 bought at 500 and 1 sold at 200 give -300.
    double caixa = -0.0;
    for (const PernaGravada& p : pernas) caixa += (p.comprada ? -1.0 : 1.0) * p.quantidade * p.preco;

    Acompanhada a;
    a.registrada = agora;
    a.vencimento = s.vencimento;
    a.nome = s.estrutura;
    a.vies = s.vies;
    a.modelo = s.modelo;
    a.motivo = s.motivo;
    a.risco = s.risco;
    a.spot = spot;
    a.caixa = caixa;
    a.pernas = std::move(pernas);
    // The append may reallocate the list, so pointers obtained earlier from `achar` must not be
    // used after it.
    carteira.estruturas.push_back(std::move(a));
    return {Acompanhamento::Tipo::Adicionada, {}};
}

SugestoesSeguidas seguir_sugestoes(Carteira& carteira, const std::vector<data::EstruturaSugerida>& sugeridas,
                                   double spot, DataHora agora, const std::vector<data::SerieCripto>& cadeia) {
    SugestoesSeguidas r;
    std::vector<std::string> fora;
    for (const data::EstruturaSugerida& s : sugeridas) {
        // Three suggestions added at moment t get t, t + 100 ns and t + 200 ns; one that is
        // refused or already followed leaves its moment free for the next.
        DataHora registrada = agora;
        while (carteira.achar(registrada)) registrada += nanoseconds{100};
        const Acompanhamento a = acompanhar_sugerida(carteira, s, spot, registrada, cadeia);
        if (a.tipo == Acompanhamento::Tipo::Adicionada) ++r.adicionadas;
        if (a.tipo == Acompanhamento::Tipo::Recusada) fora.push_back(fmt::format("{} ({})", s.estrutura, a.simbolo));
    }
    if (!fora.empty()) {
        r.aviso = fmt::format("Fora do simulador, por falta dos dois lados do livro: {}.", fmt::join(fora, "; "));
    }
    return r;
}

bool aguarda_liquidacao(const Acompanhada& a, DataHora agora) {
    if (a.liquidacao) return false;
    const auto dia = floor<days>(agora);
    const Data hoje{dia};
    if (a.vencimento < hoje) return true;
    // Time since midnight UTC, floored to seconds: at 07:59:59.9 an expiry of today still waits.
    const auto segundos = floor<seconds>(agora - dia);
    return segundos >= hours{8} && a.vencimento <= hoje;
}

std::vector<Data> vencimentos_a_liquidar(const Carteira& carteira, DataHora agora) {
    std::vector<Data> r;
    for (const Acompanhada& a : carteira.estruturas) {
        if (aguarda_liquidacao(a, agora)) r.push_back(a.vencimento);
    }
    // Sorting must come first, because `std::unique` only drops equal neighbours.
    std::ranges::sort(r);
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

std::size_t liquidar_vencidas(Carteira& carteira, const PrecosDeLiquidacao& precos, DataHora agora) {
    std::size_t n = 0;
    for (Acompanhada& a : carteira.estruturas) {
        if (!aguarda_liquidacao(a, agora)) continue;
        auto it = precos.find(a.vencimento);
        // Without a price the structure stays pending, and a later call that brings one can still
        // settle it.
        if (it == precos.end()) continue;
        const double resultado = valor_no_vencimento(pernas_em_payoff(a), a.caixa, it->second);
        // A value that could not be read back would make the whole file unreadable.
        if (!std::isfinite(resultado)) continue;
        a.liquidacao = Liquidacao{it->second, resultado};
        ++n;
    }
    return n;
}

bool liquidacao_vencida(std::optional<steady_clock::time_point> ultima, steady_clock::time_point agora) {
    if (!ultima) return true;
    // A reading earlier than the last request counts as not due; below, 299.9 s truncates to 299
    // and is not due either.
    if (agora < *ultima) return false;
    return duration_cast<seconds>(agora - *ultima) >= seconds{300};
}

PosicaoAberta posicao_aberta(const Acompanhada& a) {
    PosicaoAberta r;
    for (const auto* envio : {&a.execucao, &a.zeragem}) {
        if (!*envio) continue;
        for (const auto* lista : {&(*envio)->pernas, &(*envio)->desmontadas}) {
            for (const Preenchimento& f : *lista) {
                if (!executada(f)) continue;
                auto it = std::ranges::find(r, f.simbolo, &std::pair<std::string, double>::first);
                if (it == r.end()) it = r.insert(r.end(), {f.simbolo, 0.0});
                // Fills in `desmontadas` follow their own side flag, so an unwinding sale
                // subtracts from the purchase it undoes.
                it->second += f.comprada ? f.quantidade : -f.quantidade;
            }
        }
    }
    // Removal waits until both runs are netted. Buying 0.1 and 0.2 and selling 0.3 leaves about
    // 5.6e-17, which the tolerance treats as flat; a NaN quantity is dropped too.
    std::erase_if(r, [](const auto& par) { return std::isnan(par.second) || std::abs(par.second) <= 1e-9; });
    return r;
}

std::vector<std::string> ordens_de_estado_desconhecido(const Acompanhada& a) {
    std::vector<std::string> r;
    for (const auto& o : ordens_em_duvida(a)) {
        if (std::ranges::find(r, o.simbolo) == r.end()) r.push_back(o.simbolo);
    }
    return r;
}

std::optional<double> resultado_se_zerar_agora(const Acompanhada& a, const std::vector<data::SerieCripto>& cadeia) {
    if (!a.execucao) return std::nullopt;
    const PosicaoAberta posicao = posicao_aberta(a);
    if (posicao.empty() || cadeia.empty()) return std::nullopt;
    double r = caixa_das_execucoes(a);
    for (const auto& [simbolo, qtd] : posicao) {
        const data::SerieCripto* linha = linha_de(cadeia, simbolo);
        if (!linha) return std::nullopt;
        // The signed quantity sets the direction: cash of -50 with 0.5 long at bid 120 gives 10,
        // while 0.2 short at ask 100 takes off 20.
        r += qtd * (qtd > 0 ? linha->bid : linha->ask);
    }
    return r;
}

std::optional<double> resultado_real(const Acompanhada& a) {
    if (!a.execucao) return std::nullopt;
    const double caixa = caixa_das_execucoes(a);
    const PosicaoAberta posicao = posicao_aberta(a);
    if (posicao.empty()) return caixa;
    if (!a.liquidacao) return std::nullopt;
    double r = caixa;
    for (const auto& [simbolo, qtd] : posicao) {
        // Fills carry no strike here, so it comes from the paper leg with the same symbol; an open
        // symbol without one leaves the result absent.
        auto it = std::ranges::find(a.pernas, simbolo, &PernaGravada::simbolo);
        if (it == a.pernas.end()) return std::nullopt;
        // Cash of -1500 and 0.5 long of a call with strike 100000, settled at 104000, give -1500 +
        // 0.5 × 4000 = 500.
        r += qtd * intrinseco(it->call, it->strike, a.liquidacao->preco);
    }
    return r;
}

std::vector<PernaPayoff> pernas_em_payoff(const Acompanhada& a) {
    std::vector<PernaPayoff> r;
    r.reserve(a.pernas.size());
    for (const PernaGravada& g : a.pernas) {
        PernaPayoff p;
        p.simbolo = g.simbolo;
        p.strike = g.strike;
        // The stored leg keeps no open interest, volatility or delta, so these are zeroed. With
        // bid and ask equal, the entry price is the same whichever side is read.
        p.oi = 0.0;
        p.iv = 0.0;
        p.delta = 0.0;
        p.bid = g.preco;
        p.ask = g.preco;
        p.vencimento = a.vencimento;
        p.put = !g.call;
        p.quantidade = g.quantidade;
        p.vendida = !g.comprada;
        r.push_back(std::move(p));
    }
    return r;
}

ExtremosNoVencimento lucro_e_perda_da_estrutura(const Acompanhada& a) {
    return lucro_e_perda_maximos(pernas_em_payoff(a), a.caixa);
}

}  // namespace qor::app::simulador_btc
