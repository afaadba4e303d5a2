/*
 * Turns a snapshot of the Bitcoin option market into a Portuguese text, sends it to the chat
 * service and reads the reply back as option structures. The text goes from the general to the
 * particular: price and rate, realized volatility, one line per expiry, then one line per series.
 * The same `cadeia` is used twice, first to list the series the model may pick from and then to
 * check the legs it picked. Nothing is kept between calls.
 */
#include "openai/analise_btc.hpp"

#include <cmath>

#include <fmt/format.h>

#include "datas.hpp"
#include "fmt.hpp"
#include "openai/estruturas.hpp"

namespace qor::data {

namespace {

using core::formatar_numero;

// Takes a fraction, so 0.05 comes out as 5 with two decimals and a percent sign. An absent value
// becomes a dash, which keeps it apart from a real zero.
std::string pct(const std::optional<double>& f) { return f ? formatar_numero(*f * 100.0, 2) + "%" : "—"; }
std::string num(const std::optional<double>& x, std::size_t casas) { return x ? formatar_numero(*x, casas) : "—"; }

}  // namespace

std::string montar_texto_mercado_btc(const DadosAnaliseBtc& d) {
    std::string t;
    t.reserve(4096 + d.cadeia.size() * 96);
    t += fmt::format("{} à vista: {} {}\n", d.ativo, formatar_numero(d.spot, 2), d.moeda);
    t += fmt::format("Taxa livre de risco: {} ao ano\n", pct(d.taxa));

    if (!d.estatisticas) {
        t += "Volatilidade realizada e movimento recente: sem candles suficientes\n";
    } else {
        const auto& e = *d.estatisticas;
        t += fmt::format("Volatilidade realizada anualizada (candles de {} min, {} barras): 24 h {} | 7 d {} | 30 d {}\n",
                         e.intervalo, e.candles, pct(e.vol_24h), pct(e.vol_7d), pct(e.vol_30d));
        t += fmt::format("Movimento: 24 h {} | 7 d {} | spot a {} da faixa de 7 d (0% é o fundo, 100% o topo)\n",
                         pct(e.variacao_24h), pct(e.variacao_7d), pct(e.posicao_7d));
        t += fmt::format("Maior barra das últimas 24 h: {}\n", pct(e.maior_barra_24h));
    }
    t += "\n";

    t += "Vencimentos negociados (a escolha do vencimento vem antes da do strike):\n";
    // Stays empty both when there are no statistics and when they lack the 7-day figure; the
    // premium below is then left out.
    const std::optional<double> vol_7d = d.estatisticas ? d.estatisticas->vol_7d : std::nullopt;
    for (const auto& v : d.vencimentos) {
        std::string premio;
        // The difference is in percentage points, not a ratio: an IV of 0.55 over a realized 0.48
        // gives 7 points, and an IV below the realized gives a negative premium.
        if (v.iv && vol_7d) {
            premio = fmt::format(" (prêmio de {} pontos sobre a realizada de 7 d)",
                                 formatar_numero((*v.iv - *vol_7d) * 100.0, 2));
        }
        std::string regime;
        if (v.qor_total) regime = *v.qor_total >= 0.0 ? " (positivo — movimento amortecido)" : " (negativo — movimento amplificado)";
        std::string virada = "virada —";
        // The level is a divisor here, so zero or less is shown as a dash. The distance is
        // relative to the level, not to the spot: spot 63000 against 60000 gives 3000 / 60000, 5%
        // "acima". A spot equal to the level also reads "acima".
        if (v.virada && *v.virada > 0.0) {
            virada = fmt::format("virada {} (spot {} {})", formatar_numero(*v.virada, 0),
                                 pct(std::fabs(d.spot - *v.virada) / *v.virada), d.spot >= *v.virada ? "acima" : "abaixo");
        }
        t += fmt::format("{} | {} h | IV {}{} | OI {} | QOR {} {}{} | {} | parede call {} | parede put {} | spread médio {} | {} {}\n",
                         texto_data_brasileira(v.vencimento), formatar_numero(v.horas, 1), pct(v.iv), premio,
                         formatar_numero(v.oi, 1), num(v.qor_total, 0), d.moeda, regime, virada, num(v.parede_call, 0),
                         num(v.parede_put, 0), pct(v.spread_medio), v.series, v.series == 1 ? "série" : "séries");
    }
    t += "\n";

    t += "Séries (as únicas que você pode usar), por vencimento:\n";
    t += "simbolo | tipo | strike | OI | IV | delta | bid | ask | spread\n";
    for (std::size_t i = 0; i < d.cadeia.size(); ++i) {
        const auto& l = d.cadeia[i];
        // A heading is written when the expiry differs from the row before, so rows of one expiry
        // must be adjacent or its heading repeats.
        if (i == 0 || l.vencimento != d.cadeia[i - 1].vencimento) {
            t += fmt::format("\n-- {} --\n", texto_data_brasileira(l.vencimento));
        }
        // The spread is measured against the midpoint: bid 95 and ask 105 give 10 / 100, or 10%.
        // With no quotes the midpoint is 0 and a dash avoids the division.
        const double meio = (l.bid + l.ask) / 2.0;
        const std::string spread = meio > 0.0 ? formatar_numero((l.ask - l.bid) / meio * 100.0, 1) + "%" : "—";
        t += fmt::format("{} | {} | {} | {} | {} | {} | {} | {} | {}\n", l.simbolo, l.put ? "put" : "call",
                         formatar_numero(l.strike, 0), formatar_numero(l.oi, 2), pct(l.iv),
                         formatar_numero(l.delta, 3), formatar_numero(l.bid, 1), formatar_numero(l.ask, 1), spread);
    }
    return t;
}

std::expected<std::vector<EstruturaSugerida>, ErroDados> sugerir_estruturas_btc(const PedidoIa& pedido,
                                                                                const DadosAnaliseBtc& dados,
                                                                                const ServicoChat& servico) {
    // Refused before any request is made: with no rows, no leg of a reply could match.
    if (dados.cadeia.empty()) return std::unexpected(ErroDados::formato(kFonteIa, "nenhuma série negociável na cadeia"));
    if (pedido.prompt.empty()) return std::unexpected(ErroDados::SemPrompt{});
    auto resposta = pedir_chat(pedido, pedido.prompt, montar_texto_mercado_btc(dados), servico);
    if (!resposta) return std::unexpected(std::move(resposta.error()));
    // Applies the same fallback as `corpo_do_chat`, so each structure carries the model name that
    // was put in the request.
    return ler_estruturas(*resposta, pedido.modelo.empty() ? kModeloPadrao : pedido.modelo, dados.cadeia);
}

}  // namespace qor::data
