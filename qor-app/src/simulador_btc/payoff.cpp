/*
 * Turns option legs into the figures shown for a structure and converts them between stored and
 * payoff forms. The expiry extremes come from evaluating the payoff at a few chosen prices, then
 * testing its slope past the last strike. Both chain functions find a leg's row by symbol and
 * price it through one shared rule, so they agree for the same chain. The cash of a run is a
 * separate sum over its fills.
 */
#include "simulador_btc/payoff.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::app::simulador_btc {

namespace {

const data::SerieCripto* linha_de(const std::vector<data::SerieCripto>& cadeia, const std::string& simbolo) {
    auto it = std::ranges::find(cadeia, simbolo, &data::SerieCripto::simbolo);
    return it == cadeia.end() ? nullptr : &*it;
}

double preco_da_perna(const PernaPayoff& p, const data::SerieCripto* linha) {
    if (linha) return p.vendida ? linha->bid : linha->ask;
    return p.vendida ? p.bid : p.ask;
}

}  // namespace

ExtremosNoVencimento lucro_e_perda_maximos(const std::vector<PernaPayoff>& pernas, double caixa) {
    // Without legs the value is the cash at any price: a cash of 50 gives a gain of 50 and a loss
    // of -50.
    if (pernas.empty()) return {caixa, -caixa};
    double maior_strike = 0.0;
    for (const PernaPayoff& p : pernas) {
        if (!std::isnan(p.strike)) maior_strike = std::max(maior_strike, p.strike);
    }
    // Strikes of 100 and 120 give a far point of 241. The added 1 keeps it above zero when no
    // strike is a positive number.
    double maior = valor_no_vencimento(pernas, caixa, 2.0 * maior_strike + 1.0);
    double menor = maior;
    const auto considerar = [&](double v) {
        if (std::isnan(v)) return;
        // The far value may itself be NaN: the first number seen then stands for both.
        if (std::isnan(maior) || v > maior) maior = v;
        if (std::isnan(menor) || v < menor) menor = v;
    };
    considerar(valor_no_vencimento(pernas, caixa, 0.0));
    for (const PernaPayoff& p : pernas) considerar(valor_no_vencimento(pernas, caixa, p.strike));

    // Past the last strike only calls still move with the price, so puts are left out. One call
    // bought and one sold give a slope of 0, and both extremes are bounded.
    double inclinacao = 0.0;
    for (const PernaPayoff& p : pernas) {
        if (!p.put) inclinacao += p.vendida ? -p.quantidade : p.quantidade;
    }
    if (std::isnan(inclinacao)) return {};
    constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
    ExtremosNoVencimento r;
    // The tolerance absorbs rounding: quantities 0.1 + 0.2 - 0.3 leave about 5.6e-17, which still
    // counts as flat. A slope of 1 leaves the gain absent and keeps the loss.
    if (inclinacao <= kEpsilon && !std::isnan(maior)) r.lucro_maximo = maior;
    if (inclinacao >= -kEpsilon && !std::isnan(menor)) r.perda_maxima = -menor;
    return r;
}

std::vector<PernaPayoff> pernas_para_payoff(const std::vector<ia::PernaGravada>& pernas,
                                            const std::vector<double>& precos) {
    std::vector<PernaPayoff> r;
    const std::size_t n = std::min(pernas.size(), precos.size());
    r.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ia::PernaGravada& g = pernas[i];
        PernaPayoff p;
        p.simbolo = g.simbolo;
        p.strike = g.strike;
        p.oi = 0.0;
        p.iv = g.iv;
        p.delta = g.delta;
        p.bid = precos[i];
        p.ask = precos[i];
        p.vencimento = g.vencimento;
        // The stored flags say call and bought, the payoff flags say put and sold, so both are
        // inverted here and inverted back in `pernas_para_acompanhar`.
        p.put = !g.call;
        p.quantidade = g.quantidade;
        p.vendida = !g.comprada;
        r.push_back(std::move(p));
    }
    return r;
}

std::vector<PernaGravada> pernas_para_acompanhar(const std::vector<PernaPayoff>& pernas,
                                                 const std::vector<data::SerieCripto>& cadeia) {
    std::vector<PernaGravada> r;
    r.reserve(pernas.size());
    for (const PernaPayoff& p : pernas) {
        r.push_back({p.simbolo, p.strike, !p.put, !p.vendida, p.quantidade, preco_da_perna(p, linha_de(cadeia, p.simbolo))});
    }
    return r;
}

std::vector<CotacaoDaPerna> precificar_pernas_sugeridas(const std::vector<PernaPayoff>& pernas,
                                                        const std::vector<data::SerieCripto>& cadeia) {
    std::vector<CotacaoDaPerna> r;
    r.reserve(pernas.size());
    for (const PernaPayoff& p : pernas) {
        const data::SerieCripto* linha = linha_de(cadeia, p.simbolo);
        if (linha) {
            r.push_back({preco_da_perna(p, linha), linha->iv_marca, linha->delta});
        } else {
            r.push_back({preco_da_perna(p, nullptr), p.iv, p.delta});
        }
    }
    return r;
}

double soma_preenchidas(const Envio& envio) {
    double caixa = 0.0;
    for (const auto* lista : {&envio.pernas, &envio.desmontadas}) {
        for (const Preenchimento& f : *lista) {
            if (!executada(f)) continue;
            // The fee lowers the cash in both directions: buying 2 at 100 and selling 2 at 110,
            // with a fee of 1 each, gives -201 + 219 = 18.
            caixa += (f.comprada ? -f.quantidade : f.quantidade) * f.preco - f.taxa;
        }
    }
    return caixa;
}

}  // namespace qor::app::simulador_btc
