/*
 * Writes the market text sent to the model for a B3 asset, and selects and prices the option
 * series shown in it. montar_texto_mercado_b3 appends the sections in a fixed order, from header
 * and horizon to the detailed chain, choosing the wording by whether the session is open, closed
 * or did not take place. It only formats the chain it is given. The chain rows come from
 * strikes_perto_do_spot followed by iv_e_delta_das_series, which must run first.
 */
#include "openai_b3/texto_mercado.hpp"

#include <cmath>
#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "datas.hpp"
#include "fmt.hpp"
#include "openai_b3/volatilidade_realizada.hpp"
#include "precificacao.hpp"
#include "volatilidade.hpp"

namespace qor::data {

namespace {

using namespace std::chrono;
using core::formatar_numero;
using core::formatar_reais;

// Starts on Monday because it is indexed by the ISO weekday, 1 to 7, minus one.
constexpr const char* kDiasDaSemana[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                         "sexta-feira",   "sábado",      "domingo"};

const char* dia_da_semana(year_month_day d) { return kDiasDaSemana[weekday{sys_days{d}}.iso_encoding() - 1]; }

std::string n2(double x) { return formatar_numero(x, 2); }
// Expects a value already multiplied by 100; a fraction must be scaled by the caller.
std::string pct(double x) { return formatar_numero(x, 2) + "%"; }
// A dash stands for a missing value, so that the model does not read it as zero.
std::string opcional(const std::optional<double>& x) { return x ? n2(*x) : "—"; }

std::string dma(year_month_day d) { return texto_data_brasileira(d); }  // 15/03/2024
std::string dm(year_month_day d) {
    return fmt::format("{:02}/{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()));
}
std::string dma_curto(year_month_day d) {  // 15/03/24
    // The year is padded to two digits: 2024 gives 24 and 2005 gives 05.
    return fmt::format("{}/{:02}", dm(d), static_cast<int>(d.year()) % 100);
}
std::string hm(local_time<nanoseconds> t) { return texto_hora_minuto(t); }

std::string linha_de_barra(const std::string& quando, double a, double h, double l, double f) {
    return fmt::format("{} | {} | {} | {} | {}\n", quando, n2(a), n2(h), n2(l), n2(f));
}

}  // namespace

std::string montar_texto_mercado_b3(const MercadoAnaliseB3& m) {
    std::string t;
    // Only avoids repeated growth while appending; it does not limit the text.
    t.reserve(12000);

    // Today is the date of the requested instant, not of the system clock, so a retrospective
    // analysis sees its own day.
    const year_month_day hoje = data_de(m.instante);
    const bool hoje_tem_pregao = !sem_pregao(hoje);
    const auto hora = m.instante - floor<days>(m.instante);
    // Must stay the same window as em_pregao. This text tells the model which "quando" to write,
    // and the reply reader drops items by that function; if the two differed, a correct answer
    // would lose its levels.
    const bool aberto = hoje_tem_pregao && hora >= hours{10} && hora <= hours{18};

    // 1. Header
    t += fmt::format("ATIVO {} — {}: {} (horário de Brasília)\n", m.ticker,
                     m.retrospectiva ? "ANÁLISE RETROSPECTIVA, PARA O INSTANTE" : "ANÁLISE PARA AGORA",
                     texto_data_hora_minuto(m.instante));
    if (m.retrospectiva)
        t += "Este instante já passou. TODO dado deste pedido foi cortado nele: o gráfico, a cadeia e o QOR são o que "
             "estava publicado naquela hora. Você NÃO sabe o que aconteceu depois, e não deve escrever como se "
             "soubesse. Responda como teria respondido ali.\n";
    // The order matters: a live price needs no warning, then a day without a session is explained,
    // and only then is the asset said not to have traded on a session day.
    const char* nota_preco =
        m.preco_ao_vivo     ? " (Yahoo, atrasado alguns minutos)"
        : !hoje_tem_pregao ? " — este é o fechamento do último pregão; hoje a B3 não abriu"
                            : " — ATENÇÃO: não houve negócio do ativo nesse dia até esse instante; este é o \n"
                              "             fechamento do pregão anterior";
    t += fmt::format("Preço do ativo agora: {}{}\n", n2(m.preco_agora), nota_preco);
    std::string variacao = "—";
    // Without a positive close the change stays a dash, which avoids dividing by zero. A close of
    // 38.00 and a price of 38.50 give about +1.32 %; only the plus is added here, as a negative
    // number brings its own sign.
    if (m.fechamento > 0.0) {
        const double x = m.preco_agora / m.fechamento - 1.0;
        variacao = (x > 0.0 ? "+" : "") + pct(100.0 * x);
    }
    t += fmt::format("Fechamento no pregão de {}: {} ({} desde então)\n", dma(m.data_pregao), n2(m.fechamento),
                     variacao);
    t += fmt::format("Volume do ativo no pregão de {}: {}\n", dm(m.data_pregao), formatar_reais(m.volume_financeiro));
    t += fmt::format("Taxa livre de risco: {} ao ano (contínua)\n", pct(100.0 * m.taxa));
    // Calendar days counted from the analysis day, not from the session of the premiums.
    t += fmt::format("Vencimento detalhado: {} ({} dias de calendário a partir de hoje)\n", dma(m.vencimento),
                     (sys_days{m.vencimento} - sys_days{hoje}).count());

    // 2. Horizon
    if (aberto) {
        t += fmt::format(
            "HORIZONTE: este plano é SÓ para o que resta do pregão de hoje, {} ({}), que está em curso e fecha às "
            "{}h. TODO item leva \"quando\":\"hoje\". NÃO use \"quando\":\"proximo\" e não diga o que fazer no "
            "pregão seguinte — o plano dele é outra análise, pedida depois do fechamento. Nível que só vai valer "
            "amanhã não entra aqui, nem nos pontos, nem nos gatilhos, nem nos cenários.\n",
            dma(hoje), dia_da_semana(hoje), 18);
    } else {
        // Used both in the instruction and to tell the two closed cases apart: on a session day, a
        // next session equal to today means the opening is still ahead, and otherwise today's
        // session is over.
        const year_month_day proximo = proximo_pregao(m.instante);
        std::string nota;
        if (!hoje_tem_pregao)
            nota = fmt::format(
                " ATENÇÃO: hoje é {}, {}, e a B3 não abriu — não escreva sobre o que o ativo fez ou deixou de fazer "
                "hoje: o último pregão foi o de {}.",
                dia_da_semana(hoje), dma(hoje), dma(m.data_pregao));
        else if (proximo == hoje)
            nota = " O pregão de hoje ainda não abriu: é ele que você está planejando.";
        else
            nota = fmt::format(" O pregão de hoje, {}, já fechou: o que ele fez é contexto para este plano, não plano.",
                               dm(hoje));
        t += fmt::format(
            "HORIZONTE: o mercado está fechado, e este plano é para o pregão de {} ({}) inteiro, da abertura ao "
            "fechamento. TODO item leva \"quando\":\"proximo\"; NÃO use \"quando\":\"hoje\", porque não há resto de "
            "hoje. Confira o feriado desse dia e responda a data em \"proximo_pregao\".{}\n",
            dma(proximo), dia_da_semana(proximo), nota);
    }

    // 3. Movement summary
    const auto& d = m.diario;
    const std::size_t n = d.size();
    t += "\nRESUMO DO MOVIMENTO (diário ajustado)\n";
    for (std::size_t k : {5u, 21u, 63u, 252u}) {
        // A change over k sessions needs k + 1 bars: with 22 bars, k = 21 compares d[21] with
        // d[0]. Shorter histories leave the line out, and so does a starting close that is not
        // above zero. Bars must be ordered from oldest to newest.
        if (n >= k + 1 && d[n - 1 - k].fechamento > 0.0)
            t += fmt::format("variação em {} pregões: {}\n", k,
                             pct(100.0 * (d[n - 1].fechamento / d[n - 1 - k].fechamento - 1.0)));
    }
    for (std::size_t janela : {21u, 63u}) {
        // The line is left out when no volatility is returned for the window.
        if (auto v = volatilidade_realizada(d, janela))
            t += fmt::format("volatilidade realizada de {} pregões: {} ao ano\n", janela, pct(100.0 * *v));
    }
    if (n >= 1) {
        // NaN is passed over unless every value is one
        double minima = d[0].minima, maxima = d[0].maxima;
        for (const auto& b : d) {
            minima = std::fmin(minima, b.minima);
            maxima = std::fmax(maxima, b.maxima);
        }
        t += fmt::format("faixa do período: {} a {}\n", n2(minima), n2(maxima));
    }

    // 4. Daily table
    t += fmt::format("\nPREGÃO DIÁRIO, {} pregões, preço ajustado (data | abertura | máxima | mínima | fechamento)\n", n);
    if (n >= 1) {
        // Tells the model whether the last bar is still forming, because its close is then the
        // current price and not a final one.
        if (d.back().data == hoje)
            t += "A última linha é a de HOJE, EM FORMAÇÃO: o \"fechamento\" dela é o preço de agora.\n";
        else
            t += fmt::format("ATENÇÃO: a tabela termina em {} e hoje é {}. Não há barra de hoje no diário.\n",
                             dma(d.back().data), dma(hoje));
    }
    for (const auto& b : d) t += linha_de_barra(dma_curto(b.data), b.abertura, b.maxima, b.minima, b.fechamento);

    // 5. Intraday bars
    constexpr int minutos = 15;
    // Both the bars and their date are required; without the date they could not be tied to a
    // session.
    if (m.intradiario.empty() || !m.data_intradiario) {
        t += fmt::format("\nPREGÃO EM BARRAS DE {} MINUTOS: não disponível neste pedido.\n", minutos);
    } else {
        std::string titulo, nota;
        // Bars from another day get a warning, so that the model does not take them for the
        // session being analysed.
        if (*m.data_intradiario == hoje) {
            titulo = m.retrospectiva ? fmt::format("PREGÃO DE {}, ATÉ AS {}", dma(hoje), hm(m.instante))
                                     : fmt::format("PREGÃO DE HOJE, {}, ATÉ AGORA", dma(hoje));
            nota = "A última barra é a que já tinha saído nesse instante. O mercado à vista da B3 negocia das 10h às "
                   "17h55 (leilão de fechamento depois).\n";
        } else {
            titulo = fmt::format("PREGÃO DE {}", dma(*m.data_intradiario));
            nota = "ATENÇÃO: não são as barras do dia da análise — naquele dia o ativo ainda não tinha negociado "
                   "(instante antes da abertura, ou papel sem negócio).\n";
        }
        t += fmt::format(
            "\n{} EM BARRAS DE {} MINUTOS, preço como o Yahoo publica, sem ajuste (hora | abertura | máxima | mínima "
            "| fechamento)\n{}",
            titulo, minutos, nota);
        for (const auto& c : m.intradiario)
            t += linha_de_barra(hm(local_time<nanoseconds>{c.hora}), c.abertura, c.maxima, c.minima, c.fechamento);
    }

    // 6. Exposure of the detailed expiry
    t += fmt::format(
        "\nQOR DO VENCIMENTO (dado de APOIO, não escolhe o lado)\ncalculado com a posição em aberto do pregão de {} — "
        "a B3 só publica no dia seguinte — e o preço de agora\ntotal: {}\nregime: {}\n",
        dma(m.data_pregao), formatar_reais(m.qor_total),
        m.regime_negativo ? "negativo (dealer amplifica o movimento)" : "positivo (dealer amortece o movimento)");
    // The flip and the two walls are optional and print as a dash when absent. The discarded count
    // lets the model judge how much of the chain the figures cover.
    t += fmt::format("virada (flip): {}\nparede de call: {}\nparede de put: {}\nséries na conta: {} (descartadas: {})\n",
                     opcional(m.virada), opcional(m.parede_call), opcional(m.parede_put), m.series_usadas,
                     m.series_descartadas);
    // The heading is written only when there are rows, so no empty table appears.
    if (!m.qor_perto.empty()) {
        t += "QOR por strike em volta do spot (strike | QOR)\n";
        for (const auto& [strike, qor] : m.qor_perto) t += fmt::format("{} | {}\n", n2(strike), formatar_reais(qor));
    }

    // 7. Open interest by expiry
    if (!m.oi_vencimentos.empty()) {
        // Shares are fractions, so 0.25 prints as 25 %. The detailed expiry is marked because only
        // it has a chain below.
        t += "\nPOSIÇÃO EM ABERTO POR VENCIMENTO (só o detalhado pode receber perna)\n";
        for (const auto& [data, parte] : m.oi_vencimentos)
            t += fmt::format("{} | {} do OI{}\n", dma(data), pct(100.0 * parte),
                             data == m.vencimento ? " | detalhado abaixo" : "");
    }

    // 8. Detailed chain
    t += fmt::format(
        "\nCADEIA DO VENCIMENTO DETALHADO — o prêmio é o FECHAMENTO do pregão de {}, não o livro e não o preço de "
        "agora\nA IV saiu desse par coerente (prêmio e fechamento do ativo naquele pregão); o delta foi refeito com o "
        "preço de agora e o prazo de hoje. A distância do strike é do preço de agora.\n(símbolo | tipo | strike | "
        "dist. do preço de agora | OI | negócios | prêmio no fechamento | IV | delta)\n",
        dma(m.data_pregao));
    for (const auto& l : m.cadeia) {
        // Trade counts are kept apart from the chain and matched by symbol; a symbol not found
        // prints 0.
        const auto negocios = m.negocios.find(l.simbolo);
        // The premium column reads bid, which iv_e_delta_das_series fills with the series' price.
        // A volatility that is not positive prints a dash for both IV and delta, since the delta
        // depends on it.
        t += fmt::format("{} | {} | {} | {} | {} | {} | {} | {} | {}\n", l.simbolo, l.put ? "put" : "call", n2(l.strike),
                         m.preco_agora > 0.0 ? pct(100.0 * (l.strike - m.preco_agora) / m.preco_agora) : "—",
                         formatar_numero(l.oi, 0), negocios == m.negocios.end() ? 0u : negocios->second,
                         n2(l.bid), l.iv > 0.0 ? pct(100.0 * l.iv) : "—",
                         l.iv > 0.0 ? formatar_numero(l.delta, 3) : "—");
    }
    return t;
}

// Returns one entry per matching series, so a call and a put on the same strike give it twice. The
// result keeps the order of the series; removing duplicates and sorting are left to the caller.
std::vector<double> strikes_perto_do_spot(const std::vector<core::SerieOpcao>& series, year_month_day vencimento,
                                          double preco) {
    std::vector<double> strikes;
    for (const auto& s : series) {
        // Tests the price before the division below. The negated comparisons also skip NaN, and
        // with a price that is not positive the result is empty.
        if (s.vencimento != vencimento || !(s.oi > 0.0) || !s.preco || !(*s.preco > 0.0) || !(preco > 0.0)) continue;
        // The limit is inclusive: at a price of 40, strikes from 34 to 46 stay and 47, at 17.5 %,
        // is dropped.
        if (std::fabs(s.strike - preco) / preco <= 0.15) strikes.push_back(s.strike);
    }
    return strikes;
}

// Builds one row per series of the expiry that has open interest, a premium and a strike in the
// given list, in the order of the series.
std::vector<LinhaCadeia> iv_e_delta_das_series(const std::vector<core::SerieOpcao>& series, year_month_day vencimento,
                                               const std::vector<double>& strikes, double fechamento, double taxa,
                                               double prazo_pregao, double preco_agora, double prazo_hoje) {
    std::vector<LinhaCadeia> linhas;
    for (const auto& s : series) {
        // The same conditions as in strikes_perto_do_spot, repeated because a chosen strike may
        // also have a series without open interest or premium.
        if (s.vencimento != vencimento || !(s.oi > 0.0) || !s.preco || !(*s.preco > 0.0)) continue;
        bool no_strike = false;
        // Compared with a tolerance, the same 1e-9 that montar_cadeia_detalhada uses to drop
        // repeated strikes.
        for (double k : strikes) no_strike = no_strike || std::fabs(s.strike - k) < 1e-9;
        if (!no_strike) continue;

        LinhaCadeia l;
        // The premium belongs to the past session, so it is inverted with that session's close and
        // term. Using the current price here would put the later move of the asset into the
        // volatility.
        const auto iv =
            core::volatilidade_implicita({fechamento, s.strike, taxa, 0.0, 0.3, prazo_pregao}, s.put, *s.preco, 0.01, 5.0);
        // When no volatility is found the row is still added, without a computed IV or delta, so
        // its strike, open interest and premium are not lost.
        if (iv) {
            l.iv = *iv;
            // The delta is taken at the current price and today's term with the volatility just
            // found, and is 0 if it cannot be computed.
            l.delta = core::calcular_delta({preco_agora, s.strike, taxa, 0.0, *iv, prazo_hoje}, s.put).value_or(0.0);
        }
        l.simbolo = s.simbolo;
        l.strike = s.strike;
        l.oi = s.oi;
        // The series has a single price, so both sides of the quote receive it and the spread is
        // zero.
        l.bid = l.ask = *s.preco;
        l.vencimento = s.vencimento;
        l.put = s.put;
        linhas.push_back(std::move(l));
    }
    return linhas;
}

}  // namespace qor::data
