/*
 * Turns each gamma map into one decision about a paper trade and books the outcome.
 * Carteira::avaliar_mapa passes the setup, the map, the open trade and the last closing time to
 * decidir, which answers with a message, a close or an entry. The decision functions work on their
 * arguments alone, while the Carteira methods hold the state. A new trade is appended only when
 * none is open, so the open one is the last element of operacoes, and aberta and fechar_operacao
 * look nowhere else. conferir_stop applies the stop to a bare spot, without a map.
 */
#include "futuros/regras.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fmt.hpp"
#include "setups/comum.hpp"

namespace qor::app::futuros {

namespace {

// The log reads as the screen beside it: prices and distances with two decimals ("99.800,00"), percentages
// with two ("0,20%"), the QOR total whole and signed ("-1.900.000").
std::string preco(double x) { return core::formatar_numero(x, 2); }
std::string pct(double x) { return core::formatar_numero(x, 2) + "%"; }
std::string qor(double t) { return core::formatar_com_sinal(t, 0); }

// Price factor for closing: a long sells lower and a short buys back higher. With a slippage of
// 0.1% that gives 0.999 for a long and 1.001 for a short. Entries trade in the opposite direction,
// so dimensionar computes its own factor with the signs swapped.
double fator_adverso(const Setup& setup, Lado lado) {
    const double e = setup.escorregada_pct / 100.0;
    return lado == Lado::Comprado ? 1.0 - e : 1.0 + e;
}

}  // namespace

const char* texto_da_tese(Tese t) { return t == Tese::Faixa ? "faixa" : "rompimento"; }

const char* texto_do_alvo(Alvo a) {
    switch (a) {
        case Alvo::Virada: return "a virada";
        case Alvo::MeioDaFaixa: return "o meio da faixa";
        case Alvo::ParedeOposta: return "a parede oposta";
    }
    // Reached only by a value outside the cases above.
    return "";
}

std::optional<std::string> validar(const Setup& s) {
    if (!s.faixa && !s.rompimento) return std::string("Sem nenhuma das duas teses ligadas, o setup nunca opera.");
    // The form !(x > 0.0) also rejects NaN, which x <= 0.0 would let through.
    if (!(s.stop_pct > 0.0)) return std::string("O stop tem de ser maior que zero.");
    if (!(s.risco_pct > 0.0) || s.risco_pct > 100.0) return std::string("O risco por operação tem de ficar entre 0 e 100%.");
    if (!(s.capital > 0.0)) return std::string("O capital tem de ser maior que zero.");
    if (!(s.alvo_r > 0.0)) return std::string("O alvo do rompimento tem de ser maior que zero.");
    return std::nullopt;
}

bool mapa_completo(const Mapa& m) {
    // Finiteness matters beyond the comparisons: an infinite spot passes "above zero" and would size a
    // trade on nonsense.
    return std::isfinite(m.spot) && std::isfinite(m.parede_call) && std::isfinite(m.parede_put) && m.spot > 0.0 &&
           m.parede_call > 0.0 && m.parede_put > 0.0 && m.parede_call > m.parede_put && std::isfinite(m.qor_total);
}

double preco_com_escorregada(const Setup& setup, Lado lado, double preco) { return preco * fator_adverso(setup, lado); }

// The fill starts from the stop, not from the spot: a long with its stop at 99,000 and 0.1%
// slippage closes at 98,901 even when the spot has already fallen to 98,000.
std::optional<Fechar> stop_atingido(const Setup& setup, double s, const Aberta& a) {
    const bool passou = a.lado == Lado::Comprado ? s <= a.stop : s >= a.stop;
    if (!passou) return std::nullopt;
    return Fechar{Motivo::Stop, a.stop * fator_adverso(setup, a.lado)};
}

Decisao decidir(const Setup& setup, const Mapa& mapa, const Aberta* aberta, std::optional<DataHora> fim_anterior) {
    // The stop holds even when the parameters are being edited into something invalid or the map lacks a
    // wall or its total: a spot is all it needs.
    if (aberta != nullptr && std::isfinite(mapa.spot) && mapa.spot > 0.0) {
        if (auto f = stop_atingido(setup, mapa.spot, *aberta)) return *f;
    }
    if (auto erro = validar(setup)) return Recado{*erro};
    if (!mapa_completo(mapa)) return Recado{"Mapa de gamma incompleto: sem paredes dos dois lados."};
    // An open trade returns here, so the pause and the entry search below run only with no
    // position.
    if (aberta != nullptr) return conduzir_posicao(setup, mapa, *aberta);
    // Zero minutes turns the pause off, and without an earlier close there is nothing to wait for.
    if (setup.espera_minutos > 0 && fim_anterior) {
        const std::int64_t passados = setups::minutos_inteiros(*fim_anterior, mapa.quando);
        // Compared in signed arithmetic: a clock that went back makes the pause longer, never wraps it.
        const auto espera = static_cast<std::int64_t>(
            std::min<std::uint64_t>(setup.espera_minutos, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 2)));
        // With a pause of 30 minutes and 12 elapsed, 18 remain; if the clock went back 5 minutes,
        // 35 remain. The cap at half the signed range keeps the cast in range and leaves room for
        // subtracting a negative elapsed time.
        const std::int64_t resta = espera - passados;
        if (resta > 0) return Recado{fmt::format("Esperando {} min desde a última operação.", resta)};
    }
    return procurar_entrada(setup, mapa);
}

// The first exit that matches wins, so the order of the tests decides the recorded reason. Stop
// and target fill at their own levels, the other exits at the spot, each moved by the slippage.
Decisao conduzir_posicao(const Setup& setup, const Mapa& mapa, const Aberta& a) {
    const double s = mapa.spot;
    const double f = fator_adverso(setup, a.lado);
    const bool comprado = a.lado == Lado::Comprado;
    // decidir has already made this test; repeating it keeps the stop ahead of the target for a
    // direct call too.
    if (auto stop = stop_atingido(setup, s, a)) return *stop;
    if (comprado ? s >= a.alvo : s <= a.alvo) return Fechar{Motivo::Alvo, a.alvo * f};
    // Compares today's regime with the one stored at entry. A total of exactly zero counts as
    // amplifying, the same split that procurar_entrada and avaliar_mapa use.
    if (setup.fechar_se_regime_virar && (mapa.qor_total > 0.0) != a.amortecia) return Fechar{Motivo::RegimeVirou, s * f};
    // Finds the wall the trade was built on: a range long buys at the put wall and a breakout
    // short has fallen through it; the other two combinations belong to the call wall.
    const bool contra_a_put = (comprado && a.tese == Tese::Faixa) || (!comprado && a.tese == Tese::Rompimento);
    const double w = contra_a_put ? mapa.parede_put : mapa.parede_call;
    // The shift is a percentage of the spot: a wall going from 98,000 to 97,000 with the spot at
    // 100,000 moved 1%, which closes the trade under a tolerance of 0.5%.
    if (s > 0.0 && std::abs(w - a.parede) / s * 100.0 > setup.tolerancia_parede_pct) {
        return Fechar{Motivo::ParedeMudou, s * f};
    }
    if (setup.minutos_maximos > 0) {
        const std::int64_t m = setups::minutos_inteiros(a.quando, mapa.quando);
        // A clock that went back gives a negative m; cast to unsigned it would become huge and
        // close the trade at once, hence the sign test first.
        if (m >= 0 && static_cast<std::uint64_t>(m) >= setup.minutos_maximos) return Fechar{Motivo::Tempo, s * f};
    }
    return Recado{fmt::format("Posição {} de pé: stop {}, alvo {}.", setups::texto_do_lado(a.lado), preco(a.stop),
                              preco(a.alvo))};
}

// Picks the thesis from the sign of the total, then the side from where the spot stands relative
// to the walls. Each refusal returns its reason, and a candidate still has to pass the sizing in
// dimensionar.
Decisao procurar_entrada(const Setup& setup, const Mapa& mapa) {
    const double s = mapa.spot;
    const double C = mapa.parede_call;
    const double P = mapa.parede_put;
    const double T = mapa.qor_total;
    // Band width as a percentage of the spot; walls at 98,000 and 102,000 around 100,000 are 4%
    // apart.
    const double largura = s > 0.0 ? std::abs(C - P) / s * 100.0 : 0.0;
    if (largura < setup.faixa_minima_pct) {
        return Recado{fmt::format("Paredes a {} uma da outra, menos que o mínimo de {}.", pct(largura),
                                  pct(setup.faixa_minima_pct))};
    }
    if (T > 0.0) {
        if (!setup.faixa) return Recado{"Regime amortece e a tese da faixa está desligada."};
        // A spot exactly on a wall still counts as inside.
        if (s < P || s > C) return Recado{"Spot fora das paredes no regime que amortece: a faixa não vale."};
        const double dP = std::abs(P - s) / s * 100.0;
        const double dC = std::abs(C - s) / s * 100.0;
        Lado lado;
        double parede;
        double distancia;
        // The put wall is tested first, so in a band narrow enough for both walls to be within the
        // trigger the entry is a long.
        if (dP <= setup.gatilho_pct) {
            lado = Lado::Comprado;
            parede = P;
            distancia = dP;
        } else if (dC <= setup.gatilho_pct) {
            lado = Lado::Vendido;
            parede = C;
            distancia = dC;
        } else {
            return Recado{fmt::format("No meio da faixa: {} da parede de put e {} da de call, gatilho em {}.", pct(dP),
                                      pct(dC), pct(setup.gatilho_pct))};
        }
        const bool compra = lado == Lado::Comprado;
        const double meio = (P + C) * 0.5;
        // The middle of the band also serves as the target when the flip is chosen but the map has
        // none.
        double alvo = meio;
        switch (setup.alvo) {
            case Alvo::Virada: alvo = mapa.virada.value_or(meio); break;
            case Alvo::MeioDaFaixa: alvo = meio; break;
            case Alvo::ParedeOposta: alvo = compra ? C : P; break;
        }
        // The flip or the middle can lie behind the spot, which would make the target exit fire at
        // once. The negated comparison also refuses a NaN target.
        if (!(compra ? alvo > s : alvo < s)) {
            return Recado{fmt::format("O alvo ({}) está do lado errado do spot para esta entrada.",
                                      texto_do_alvo(setup.alvo))};
        }
        // The stop lies beyond the wall, at a distance measured on the spot: spot 100,000, put
        // wall 99,800 and a stop of 0.5% give 99,300.
        const double stop = compra ? parede - s * setup.stop_pct / 100.0 : parede + s * setup.stop_pct / 100.0;
        std::string porque = fmt::format("QOR {} (amortece): spot a {} da parede de {} em {}; alvo {} em {}.", qor(T),
                                         pct(distancia), compra ? "put" : "call", preco(parede),
                                         texto_do_alvo(setup.alvo), preco(alvo));
        return dimensionar(setup, s, lado, Tese::Faixa, stop, alvo, parede, std::move(porque));
    }
    if (!setup.rompimento) return Recado{"Regime amplifica e a tese do rompimento está desligada."};
    Lado lado;
    double parede;
    double stop;
    // The spot must clear the wall by furo_pct: with the put wall at 98,000 and 0.1%, a short
    // needs a spot below 97,902.
    if (s < P * (1.0 - setup.furo_pct / 100.0)) {
        lado = Lado::Vendido;
        parede = P;
        // The stop goes back on the inner side of the broken wall: wall 98,000, spot 97,800 and a
        // stop of 0.5% give 98,489.
        stop = P + s * setup.stop_pct / 100.0;
    } else if (s > C * (1.0 + setup.furo_pct / 100.0)) {
        lado = Lado::Comprado;
        parede = C;
        stop = C - s * setup.stop_pct / 100.0;
    } else {
        return Recado{fmt::format("QOR {} (amplifica), mas o spot ainda está dentro das paredes ({} a {}).", qor(T),
                                  preco(P), preco(C))};
    }
    // The target is a multiple of the distance from spot to stop, before slippage. Continuing the
    // short above, 689 of risk at a multiple of 2 puts the target 1,378 below the spot, at 96,422.
    const double risco = std::abs(s - stop) * setup.alvo_r;
    const double alvo = lado == Lado::Comprado ? s + risco : s - risco;
    std::string porque =
        fmt::format("QOR {} (amplifica): spot {} passou a parede de {} em {}; alvo a {}× o risco.", qor(T), preco(s),
                    lado == Lado::Vendido ? "put" : "call", preco(parede), core::formatar_numero_enxuto(setup.alvo_r, 1, 2));
    return dimensionar(setup, s, lado, Tese::Rompimento, stop, alvo, parede, std::move(porque));
}

Decisao dimensionar(const Setup& setup, double s, Lado lado, Tese tese, double stop, double alvo, double parede,
                    std::string porque) {
    const double e = setup.escorregada_pct / 100.0;
    const double entrada = lado == Lado::Comprado ? s * (1.0 + e) : s * (1.0 - e);
    // Equal prices leave no distance to size the quantity by.
    if (entrada == stop) return Recado{"Stop no próprio preço de entrada: nada a arriscar."};
    const double risco = setup.capital * setup.risco_pct / 100.0;
    const double quantidade =
        setups::quantidade_pelo_risco(setup.capital, setup.risco_pct, setup.alavancagem_maxima, entrada, stop);
    // Negated so that a NaN quantity is refused along with one below the minimum lot.
    if (!(quantidade >= setups::kLoteMinimo)) {
        return Recado{fmt::format("Risco de {} USDT não paga o lote mínimo com stop a {} de distância.",
                                  preco(risco), preco(std::abs(entrada - stop)))};
    }
    return Abrir{std::move(porque), entrada, quantidade, stop, alvo, parede, lado, tese};
}

// The fee rate applies to the value of each leg. A long of 2 from 100 to 110 grosses 20 and at
// 0.05% pays 0.21, leaving 19.79 before funding. Funding is subtracted, so a negative amount
// raises the result.
double resultado(const Aberta& a, double x, DataHora quando, const Setup& setup) {
    const double bruto = a.lado == Lado::Comprado ? (x - a.preco) * a.quantidade : (a.preco - x) * a.quantidade;
    const double taxas = (a.preco + x) * a.quantidade * setup.taxa_pct / 100.0;
    const double fund = setups::funding(a.lado, a.quantidade, a.preco, setup.funding_pct,
                                        setups::minutos_inteiros(a.quando, quando));
    return bruto - (taxas + fund);
}

std::int64_t minutos(const Operacao& o, DataHora agora) {
    return setups::minutos_inteiros(o.aberta.quando, o.fim.value_or(agora));
}

// The pointer refers to an element of operacoes and stops being valid once an append reallocates
// the vector.
const Operacao* Carteira::aberta() const {
    if (operacoes.empty() || operacoes.back().fim) return nullptr;
    return &operacoes.back();
}

// Returns false and changes nothing when no trade is open, so a repeated close cannot overwrite
// the first result.
bool Carteira::fechar_operacao(Motivo motivo, double preco, DataHora quando) {
    if (operacoes.empty() || operacoes.back().fim) return false;
    Operacao& o = operacoes.back();
    o.resultado = futuros::resultado(o.aberta, preco, quando, setup);
    o.preco_saida = preco;
    o.motivo = motivo;
    o.fim = quando;
    ultimo_recado = fmt::format("Fechou por {}.", texto_do_motivo(motivo));
    return true;
}

// With the setup switched off the stop is not watched here. True means the trade was closed by
// this call.
bool Carteira::conferir_stop(double spot, DataHora quando) {
    const Operacao* o = aberta();
    if (!ligado || o == nullptr || !std::isfinite(spot) || !(spot > 0.0)) return false;
    const auto f = stop_atingido(setup, spot, o->aberta);
    return f && fechar_operacao(f->motivo, f->preco, quando);
}

bool Carteira::avaliar_mapa(const Mapa& mapa) {
    // Stored before the switch is tested, so the latest map is kept even while the setup is off.
    ultimo_mapa = mapa;
    if (!ligado) {
        ultimo_recado = "Setup desligado.";
        return false;
    }
    const Operacao* o = aberta();
    std::optional<DataHora> fim_anterior;
    // Walks from the newest trade back to the first closed one, whose end starts the pause.
    for (auto it = operacoes.rbegin(); it != operacoes.rend(); ++it) {
        if (it->fim) {
            fim_anterior = it->fim;
            break;
        }
    }
    Decisao d = decidir(setup, mapa, o ? &o->aberta : nullptr, fim_anterior);
    if (auto* r = std::get_if<Recado>(&d)) {
        ultimo_recado = std::move(r->texto);
        return false;
    }
    if (auto* f = std::get_if<Fechar>(&d)) return fechar_operacao(f->motivo, f->preco, mapa.quando);
    // The other two alternatives have returned above, so the variant must hold an Abrir.
    Abrir& a = std::get<Abrir>(d);
    Operacao nova;
    // The regime is frozen here with the same test that conduzir_posicao later compares against.
    nova.aberta = Aberta{mapa.quando, a.lado, a.tese, a.preco, a.quantidade, a.stop, a.alvo, a.parede, mapa.qor_total > 0.0};
    nova.mapa = mapa;
    nova.porque = a.porque;
    ultimo_recado = fmt::format("Abriu {}: {}", setups::texto_do_lado(a.lado), a.porque);
    operacoes.push_back(std::move(nova));
    return true;
}

EstatisticasFuturos estatisticas_das_operacoes(const Carteira& c) {
    EstatisticasFuturos e;
    double ganhos = 0.0;
    double perdas = 0.0;
    double acumulado = 0.0;
    double pico = 0.0;
    double minutos_somados = 0.0;
    for (const Operacao& o : c.operacoes) {
        if (!o.fim) continue;
        // A closed trade without a stored result counts as zero, and so as a winner.
        const double r = o.resultado.value_or(0.0);
        ++e.fechadas;
        e.resultado_liquido += r;
        if (r >= 0.0) {
            ++e.ganhadoras;
            ganhos += r;
        } else if (r < 0.0) {
            ++e.perdedoras;
            perdas += -r;
        }
        acumulado += r;
        // The peak starts at zero, so an opening loss already counts as a fall. Results of +100,
        // -30, -50 and +20 give a peak of 100 and a drawdown of 80.
        pico = std::max(pico, acumulado);
        e.rebaixamento = std::max(e.rebaixamento, pico - acumulado);
        minutos_somados += static_cast<double>(minutos(o, *o.fim));
        // The reason's numeric value is the index, so it must stay below the six slots of
        // por_motivo.
        if (o.motivo) ++e.por_motivo[static_cast<std::size_t>(*o.motivo)];
    }
    // With neither gains nor losses the factor keeps its initial zero.
    if (perdas > 0.0) {
        e.fator_de_lucro = ganhos / perdas;
    } else if (ganhos > 0.0) {
        e.fator_de_lucro = std::numeric_limits<double>::infinity();
    }
    if (e.fechadas > 0) {
        e.duracao_media = minutos_somados / static_cast<double>(e.fechadas);
        e.expectativa = e.resultado_liquido / static_cast<double>(e.fechadas);
    }
    if (c.setup.capital > 0.0) e.sobre_capital = e.resultado_liquido / c.setup.capital * 100.0;
    return e;
}

}  // namespace qor::app::futuros
