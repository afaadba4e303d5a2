/*
 * Turns a list of option series into signed gamma exposure by strike, in total and along a band of
 * prices. calcular_mapa checks the parameters, filters the series, solves missing volatilities in
 * one batch, then feeds the same kept series to the table at the spot and to the profile. The
 * walls are read from the finished table and the zero crossing from the finished profile. Nothing
 * is kept between calls; oi_por_vencimento stands apart and applies none of the filters.
 */
#include "mapa.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>

#include "numero_curto.hpp"
#include "perfil_exposicao.hpp"
#include "precificacao.hpp"
#include "volatilidade.hpp"

namespace qor::core {

namespace {

// A series that passed the filters, with what the table and the profile need of it.
struct SerieUsada {
    double strike;
    double prazo;
    double sigma;
    double oi;
    double multiplicador;
    double sinal;
    bool put;
};

// Per-strike accumulator.
struct Acumulado {
    std::int64_t chave = 0;
    double strike = 0.0;
    double qor_call = 0.0;
    double qor_put = 0.0;
    double oi_call = 0.0;
    double oi_put = 0.0;
    double soma_iv = 0.0;
    double soma_gamma = 0.0;
    double soma_oi = 0.0;
};

bool positivo_finito(double v) { return v > 0.0 && std::isfinite(v); }

// Intraday, 36 hours left give 129600 s / 86400 / 365 ≈ 0.00411. Otherwise the time of day is
// dropped, and an expiry three dates ahead gives 3 / 365 ≈ 0.00822 at any hour. In day mode an
// expiry today comes out as zero, and the caller discards it.
double prazo_em_anos(const SerieOpcao& s, const MercadoMapa& m, const ParametrosMapa& p) {
    using namespace std::chrono;
    if (p.intradiario) {
        const DataHora vence = local_days{s.vencimento} + p.hora_vencimento;
        const auto segundos = duration_cast<seconds>(vence - m.agora);  // truncates toward zero
        return static_cast<double>(segundos.count()) / 86400.0 / p.dias_no_ano;
    }
    const auto dias = (local_days{s.vencimento} - floor<days>(m.agora)).count();
    return static_cast<double>(dias) / p.dias_no_ano;
}

std::vector<LinhaStrike> linhas_do_mapa(const std::vector<Acumulado>& acumulados) {
    std::vector<LinhaStrike> linhas;
    linhas.reserve(acumulados.size());
    for (const auto& a : acumulados) {
        LinhaStrike l;
        l.strike = a.strike;
        l.qor_call = a.qor_call;
        l.oi_call = a.oi_call;
        l.oi_put = a.oi_put;
        l.qor_put = a.qor_put;
        l.qor_total = a.qor_call + a.qor_put;
        // Averages weighted by open interest: 100 contracts at 0.20 and 300 at 0.40 give 140 / 400
        // = 0.35. The test keeps a zero weight from dividing.
        if (a.soma_oi > 0.0) {
            l.iv_media = a.soma_iv / a.soma_oi;
            l.gamma_media = a.soma_gamma / a.soma_oi;
        }
        linhas.push_back(l);
    }
    return linhas;
}

// Strike of the row with the largest |exposure|; the later row wins a tie.
template <typename Campo>
std::optional<double> parede(const std::vector<LinhaStrike>& linhas, Campo campo) {
    std::optional<double> melhor_strike;
    double melhor = 0.0;
    for (const auto& l : linhas) {
        const double v = campo(l);
        // Zero and NaN never compete, so a side with no exposure at any strike has no wall.
        if (v == 0.0 || std::isnan(v)) continue;
        const double a = std::fabs(v);
        if (!melhor_strike || a >= melhor) {
            melhor = a;
            melhor_strike = l.strike;
        }
    }
    return melhor_strike;
}

ErroCalculo erro_spot(double spot) {
    return ErroCalculo::parametro("spot deve ser positivo e finito, recebido " + texto_numero(spot));
}

}  // namespace

std::int64_t chave_strike(double strike) {
    // 25.125 becomes 251250, and 10.00001 shares key 100000 with 10.
    const double v = std::round(strike * 10000.0);  // halves away from zero
    if (std::isnan(v)) return 0;
    // The literal rounds to 2^63 as a double, one past the largest int64, hence >=; casting a
    // value out of range would be undefined behaviour.
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Interpolates each segment where the exposure touches zero or changes sign. From (100, -50) to
// (102, 150), x = 100 - 2 * (-50) / 200 = 100.5. Fewer than two points, or no crossing, gives
// nothing.
std::optional<double> achar_virada(const std::vector<std::pair<double, double>>& perfil, double spot) {
    std::optional<double> virada;
    double melhor = 0.0;
    for (size_t i = 1; i < perfil.size(); ++i) {
        const auto [p1, e1] = perfil[i - 1];
        const auto [p2, e2] = perfil[i];
        const bool cruza = (e1 <= 0.0 && 0.0 <= e2) || (e1 >= 0.0 && 0.0 >= e2);
        // Equal ends that pass the test are both zero, a flat stretch with no single crossing, and
        // would divide 0 by 0.
        if (!cruza || e1 == e2) continue;
        const double x = p1 - (p2 - p1) * e1 / (e2 - e1);
        const double distancia = std::fabs(x - spot);
        // Strict comparison: of two crossings equally far from the spot, the first in the profile
        // stays.
        if (!virada || distancia < melhor) {
            melhor = distancia;
            virada = x;
        }
    }
    return virada;
}

std::expected<MapaGamma, ErroCalculo> calcular_mapa(const std::vector<SerieOpcao>& series, const MercadoMapa& mercado,
                                                    const ParametrosMapa& parametros) {
    const double spot = mercado.spot;
    if (!positivo_finito(spot)) return std::unexpected(erro_spot(spot));
    // Written as a negated condition so that a NaN bound is refused too; an infinite faixa_max
    // gets through here and is caught by the price check in the profile loop.
    if (!(parametros.faixa_min > 0.0 && parametros.faixa_min < parametros.faixa_max))
        return std::unexpected(ErroCalculo::parametro("faixa do perfil inválida: [" + texto_numero(parametros.faixa_min) +
                                                      ", " + texto_numero(parametros.faixa_max) + "]"));
    // The step divides by pontos - 1, so a single point would divide by zero.
    if (parametros.pontos < 2) return std::unexpected(ErroCalculo::parametro("o perfil precisa de ao menos 2 pontos"));
    if (!(parametros.iv_min > 0.0 && parametros.iv_min < parametros.iv_max))
        return std::unexpected(ErroCalculo::parametro("faixa de IV inválida: [" + texto_numero(parametros.iv_min) +
                                                      ", " + texto_numero(parametros.iv_max) + "]"));

    MapaGamma mapa;

    // Choosing the series. The volatilities to solve from a price are solved together, a
    // chain at a time; each series keeps its place in the list.
    constexpr double sem_sigma = -1.0;  // discarded: every volatility kept is above iv_min > 0
    std::vector<double> sigmas(series.size(), sem_sigma);
    std::vector<double> prazos(series.size());
    std::vector<PedidoDeVolatilidade> pedidos;
    std::vector<std::size_t> de_quem;
    pedidos.reserve(series.size());
    de_quem.reserve(series.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& s = series[i];
        // A series that fails a test here keeps sem_sigma and is counted as discarded in the
        // second pass.
        if (!positivo_finito(s.oi) || s.oi < parametros.min_oi) continue;
        if (!positivo_finito(s.multiplicador)) continue;
        if (!positivo_finito(s.strike)) continue;
        const double prazo = prazo_em_anos(s, mercado, parametros);
        if (!positivo_finito(prazo)) continue;
        prazos[i] = prazo;
        // An informed volatility counts only inside the limits, both included; otherwise the
        // premium is used if there is one, and with neither the series is dropped.
        if (s.iv && std::isfinite(*s.iv) && *s.iv >= parametros.iv_min && *s.iv <= parametros.iv_max) {
            sigmas[i] = *s.iv;
        } else if (s.preco) {
            // Sigma is the unknown, so its slot holds 0.0. pedidos and de_quem grow together,
            // which lets result k find its way back to series de_quem[k].
            pedidos.push_back({{spot, s.strike, mercado.taxa, mercado.dividendo, 0.0, prazo}, s.put, *s.preco});
            de_quem.push_back(i);
        }
    }
    const auto resolvidas = volatilidades_implicitas(pedidos, parametros.iv_min, parametros.iv_max);
    for (std::size_t k = 0; k < resolvidas.size(); ++k) {
        if (resolvidas[k]) sigmas[de_quem[k]] = *resolvidas[k];
    }
    std::vector<SerieUsada> usadas;
    usadas.reserve(series.size());
    const bool call_positiva = !parametros.convencao_invertida;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& s = series[i];
        if (sigmas[i] == sem_sigma) {
            ++mapa.series_descartadas;
            continue;
        }
        // By default a call gives false != true, so +1, and a put true != true, so -1;
        // convencao_invertida swaps the two.
        const double sinal = (s.put != call_positiva) ? 1.0 : -1.0;
        usadas.push_back({s.strike, prazos[i], sigmas[i], s.oi, s.multiplicador, sinal, s.put});
    }
    mapa.series_usadas = usadas.size();
    if (usadas.empty()) return std::unexpected(ErroCalculo::nenhuma_serie());

    // The table at the spot, keyed by the strike to four decimals; within a key the
    // series keep their list order (stable sort), so sums and the shown strike follow it.
    std::vector<std::pair<std::int64_t, size_t>> chaves;
    std::vector<double> gammas(usadas.size());
    chaves.reserve(usadas.size());
    double total = 0.0;
    for (size_t i = 0; i < usadas.size(); ++i) {
        const auto& u = usadas[i];
        const EntradaPreco e{spot, u.strike, mercado.taxa, mercado.dividendo, u.sigma, u.prazo};
        // Rate and dividend are not checked earlier in this function; they are common to the whole
        // chain, so a non-finite one ends the computation instead of dropping one series.
        if (auto v = validar_entrada(e); !v) return std::unexpected(std::move(v.error()));
        const double gamma = detalhe::gamma_sem_validar(e);
        gammas[i] = gamma;
        // A 1 % move is spot * 0.01 in price, gamma turns it into a change of delta, and the other
        // spot values that in currency. Gamma 0.05, 1000 contracts of 100 units and spot 20 give
        // 0.05 * 1000 * 100 * 400 * 0.01 = 20000.
        total += gamma * u.sinal * u.oi * u.multiplicador * spot * spot * 0.01;
        chaves.emplace_back(chave_strike(u.strike), i);
    }
    mapa.qor_total = total;
    std::stable_sort(chaves.begin(), chaves.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Acumulado> acumulados;
    for (const auto& [chave, i] : chaves) {
        // Sorted keys put equal strikes side by side, so comparing with the last group is enough.
        if (acumulados.empty() || acumulados.back().chave != chave) {
            acumulados.emplace_back();
            acumulados.back().chave = chave;
        }
        auto& a = acumulados.back();
        const auto& u = usadas[i];
        const double g = gammas[i] * u.sinal * u.oi * u.multiplicador * spot * spot * 0.01;
        a.strike = u.strike;
        (u.put ? a.qor_put : a.qor_call) += g;
        (u.put ? a.oi_put : a.oi_call) += u.oi;
        a.soma_iv += u.oi * u.sigma;
        a.soma_gamma += u.oi * gammas[i];
        a.soma_oi += u.oi;
    }
    mapa.linhas = linhas_do_mapa(acumulados);
    mapa.parede_call = parede(mapa.linhas, [](const LinhaStrike& l) { return l.qor_call; });
    mapa.parede_put = parede(mapa.linhas, [](const LinhaStrike& l) { return l.qor_put; });

    // The profile. Every series' inputs other than the price were validated at the spot,
    // so only the profile price itself can fail here, and it fails as the spot would.
    std::vector<TermoDoPerfil> termos;
    termos.reserve(usadas.size());
    for (const auto& u : usadas) {
        // The parts of d1 and gamma that do not depend on the price. The formula must stay in step
        // with detalhe::gamma_sem_validar, or the profile at the spot would no longer match the
        // table.
        const double vol = u.sigma * std::sqrt(u.prazo);
        termos.push_back({std::log(u.strike), (u.sigma * u.sigma / 2.0 + (mercado.taxa - mercado.dividendo)) * u.prazo,
                          1.0 / vol,
                          0.3989422804014327 * std::exp(-mercado.dividendo * u.prazo) / vol * u.sinal * u.oi *
                              u.multiplicador * 0.01});
    }
    const double lo = parametros.faixa_min * spot;
    const double hi = parametros.faixa_max * spot;
    // Spot 100 with the band 0.8 to 1.2 and 161 points gives 40 / 160 = 0.25.
    const double passo = (hi - lo) / static_cast<double>(parametros.pontos - 1);
    const std::size_t pontos = parametros.pontos;
    // One block split into prices, logarithms and sums. It starts zeroed, which somar_perfil needs
    // because it adds to soma, and must not be resized while the spans point into it.
    std::vector<double> folha(3 * pontos);
    const std::span<double> precos(folha.data(), pontos);
    const std::span<double> ln_precos(folha.data() + pontos, pontos);
    const std::span<double> soma(folha.data() + 2 * pontos, pontos);
    for (std::size_t k = 0; k < pontos; ++k) {
        const double p = static_cast<double>(k) * passo + lo;
        if (!positivo_finito(p)) return std::unexpected(erro_spot(p));
        precos[k] = p;
        ln_precos[k] = std::log(p);
    }
    somar_perfil(termos, precos, ln_precos, soma);
    mapa.perfil.reserve(pontos);
    for (std::size_t k = 0; k < pontos; ++k) {
        mapa.perfil.emplace_back(precos[k], soma[k]);
    }

    mapa.virada = achar_virada(mapa.perfil, spot);
    // A total of zero is not negative; a NaN total is flagged as negative.
    mapa.regime_negativo = !(mapa.qor_total >= 0.0);
    return mapa;
}

// The map sorts the dates and merges series of the same expiry. Sums of 300 and 100 give shares
// 0.75 and 0.25; without a positive total every share is 0.
std::vector<std::pair<std::chrono::year_month_day, double>> oi_por_vencimento(const std::vector<SerieOpcao>& series) {
    std::map<std::chrono::year_month_day, double> somas;
    for (const auto& s : series) somas[s.vencimento] += s.oi;
    double total = 0.0;
    for (const auto& [data, soma] : somas) total += soma;
    std::vector<std::pair<std::chrono::year_month_day, double>> resultado;
    resultado.reserve(somas.size());
    for (const auto& [data, soma] : somas) resultado.emplace_back(data, total > 0.0 ? soma / total : 0.0);
    return resultado;
}

}  // namespace qor::core
