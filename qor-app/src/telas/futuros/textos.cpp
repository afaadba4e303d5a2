/*
 * Turns the gamma-map setup's state into the strings and tones that the Futuros tab draws, with no
 * drawing calls of its own. The map, the scoreboard and a trade row each become a list of label or
 * cell records whose order is the order on screen. Small helpers in the anonymous namespace pick
 * the tone from a sign or an exit reason, so the lists agree on colours. The clock comes in as a
 * parameter and nothing is kept between calls, so the same state and time give the same text.
 */
#include "telas/futuros/textos.hpp"

#include <cmath>

#include <fmt/format.h>

#include "fmt.hpp"
#include "futuros/motivo.hpp"
#include "setups/comum.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "ui/textos.hpp"

namespace qor::app::futuros {

namespace {

using core::formatar_numero;

// Zero counts as a gain here: a result of exactly 0 is drawn in the first colour.
Tom pelo_sinal(double v) { return v >= 0.0 ? Tom::Azul : Tom::Vermelho; }

// The level without decimals and its signed distance from the spot: "110.000 (+11,37%)".
std::string nivel_e_distancia(double nivel, double spot) {
    // The ratio to the spot less one gives the distance: a level of 110.000 over a spot of 100.000
    // is 1,1 − 1 = +10%, and a level below the spot comes out negative.
    return fmt::format("{} ({}%)", formatar_numero(nivel, 0), core::formatar_com_sinal((nivel / spot - 1.0) * 100.0, 2));
}

// Target and stop have their own tones; the default branch gives amber to the other reasons, so a
// reason added to the enum later is drawn in amber without a change here.
Tom tom_do_motivo(Motivo m) {
    switch (m) {
        case Motivo::Alvo: return Tom::Azul;
        case Motivo::Stop: return Tom::Vermelho;
        default: return Tom::Ambar;
    }
}

}  // namespace

std::array<ParDaGrade, 8> pares_do_mapa(const Mapa& m) {
    // Strictly positive: a total of exactly 0 is described as amplifying.
    const bool amortece = m.qor_total > 0.0;
    // The width between the walls as a share of the spot, whichever wall is higher: put 95, call
    // 105 and spot 100 give 10%. A spot of 0 or less gives 0 instead of a division by zero.
    const double faixa = m.spot > 0.0 ? std::abs(m.parede_call - m.parede_put) / m.spot * 100.0 : 0.0;
    // Both ends count as inside. If the put wall lies above the call wall no spot can satisfy
    // this, while the width above still comes out positive.
    const bool dentro = m.parede_put <= m.spot && m.spot <= m.parede_call;
    return {{
        {"Spot", formatar_numero(m.spot, 2), Tom::Forte, ""},
        {"Regime", amortece ? "amortece — a faixa segura" : "amplifica — o furo acelera",
         amortece ? Tom::Azul : Tom::Vermelho, ""},
        {"Parede de call", nivel_e_distancia(m.parede_call, m.spot), Tom::Azul, ""},
        {"Parede de put", nivel_e_distancia(m.parede_put, m.spot), Tom::Vermelho, ""},
        {"Virada", m.virada ? nivel_e_distancia(*m.virada, m.spot) : "— (fora da faixa varrida)", Tom::Normal, ""},
        // The Bitcoin map's figure, in dollars, written as the Detalhe tab writes the same map's.
        {"QOR total", ui::rotulo_de_dinheiro("US$", m.qor_total), Tom::Normal, ""},
        {"Faixa entre as paredes", formatar_numero(faixa, 2) + "%", Tom::Normal, ""},
        {"Spot", dentro ? "dentro das paredes" : "fora das paredes", Tom::Normal, ""},
    }};
}

std::vector<ParDaGrade> pares_do_placar(const EstatisticasFuturos& e, const Carteira& c) {
    // With nothing closed yet the rate is shown as 0 instead of dividing by zero; 3 winners in 4
    // closed give 75%.
    const double acerto =
        e.fechadas > 0 ? static_cast<double>(e.ganhadoras) / static_cast<double>(e.fechadas) * 100.0 : 0.0;
    // These two counts run over the recorded trades, an open one included, so theses and sides add
    // up to the size of the list and may exceed the closed count.
    std::size_t faixa = 0;
    std::size_t comprado = 0;
    for (const Operacao& o : c.operacoes) {
        faixa += o.aberta.tese == Tese::Faixa ? 1 : 0;
        comprado += o.aberta.lado == Lado::Comprado ? 1 : 0;
    }
    std::vector<std::pair<Motivo, std::uint64_t>> contagens;
    // The position in `por_motivo` is the numeric value of the reason, so the order of the enum
    // and the order of that array must stay the same.
    for (std::size_t i = 0; i < e.por_motivo.size(); ++i) contagens.emplace_back(static_cast<Motivo>(i), e.por_motivo[i]);
    std::string saidas;
    for (const std::string& t : resumo_por_motivo_futuros(contagens)) saidas += (saidas.empty() ? "" : ", ") + t;
    if (saidas.empty()) saidas = "—";
    return {
        {"Fechadas", fmt::format("{}", e.fechadas), Tom::Forte, ""},
        {"Acerto", fmt::format("{}% ({}/{})", formatar_numero(acerto, 1), e.ganhadoras, e.fechadas), Tom::Normal, ""},
        {"Fator de lucro", std::isfinite(e.fator_de_lucro) ? formatar_numero(e.fator_de_lucro, 2) : "—", Tom::Normal, ""},
        {"Resultado", formatar_numero(e.resultado_liquido, 2) + " USDT", pelo_sinal(e.resultado_liquido), ""},
        {"Sobre o capital", formatar_numero(e.sobre_capital, 2) + "%", pelo_sinal(e.sobre_capital), ""},
        {"Expectativa", formatar_numero(e.expectativa, 2) + " USDT", pelo_sinal(e.expectativa),
         "Resultado médio por operação, custos descontados."},
        {"Rebaixamento", formatar_numero(e.rebaixamento, 2) + " USDT", Tom::Ambar, ""},
        {"Duração média", core::formatar_numero_enxuto(e.duracao_media, 0, 1) + " min", Tom::Normal, ""},
        {"Teses", fmt::format("{} de faixa, {} de rompimento", faixa, c.operacoes.size() - faixa), Tom::Normal, ""},
        {"Lados", fmt::format("{} comprado, {} vendido", comprado, c.operacoes.size() - comprado), Tom::Normal, ""},
        {"Saídas", saidas, Tom::Normal, ""},
    };
}

// The cells must follow the order of `kColunasDasOperacoes`, because nothing else ties a cell to
// its title. The hover texts carry what has no column: why the trade was opened, the map at the
// opening and the amount risked.
std::array<CelulaDaOperacao, 8> celulas_da_operacao(const Operacao& o, DataHora agora) {
    const Aberta& a = o.aberta;
    const std::string virada = o.mapa.virada ? formatar_numero(*o.mapa.virada, 0) : "—";
    std::array<CelulaDaOperacao, 8> c;
    c[0] = {telas::texto_dia_mes_hora(a.quando), Tom::Normal, o.porque};
    c[1] = {setups::texto_do_lado(a.lado), a.lado == Lado::Comprado ? Tom::Azul : Tom::Vermelho, ""};
    c[2] = {texto_da_tese(a.tese), Tom::Normal,
            fmt::format("Mapa na abertura: paredes {} e {}, virada {}, QOR {}.", formatar_numero(o.mapa.parede_put, 0),
                        formatar_numero(o.mapa.parede_call, 0), virada, formatar_numero(o.mapa.qor_total, 0))};
    c[3] = {formatar_numero(a.preco, 2), Tom::Normal, ""};
    c[4] = {o.preco_saida ? formatar_numero(*o.preco_saida, 2) : "—", Tom::Normal, ""};
    // Three cases in this order: closed with a known reason, closed without one (a dash), and
    // still open. Testing `fim` first keeps a closed trade from being shown as open.
    c[5] = o.fim && o.motivo ? CelulaDaOperacao{texto_do_motivo(*o.motivo), tom_do_motivo(*o.motivo), ""}
           : o.fim          ? CelulaDaOperacao{"—", Tom::Fraco, ""}
                            : CelulaDaOperacao{"de pé", Tom::Fraco, ""};
    c[6] = {fmt::format("{}", minutos(o, agora)), Tom::Normal, ""};
    // The risk in the hover is the distance from entry to stop times the quantity: 100.000 to
    // 99.000 with 0,05 is 50 USDT. It appears once there is a result.
    if (o.resultado) {
        c[7] = {formatar_numero(*o.resultado, 2), pelo_sinal(*o.resultado),
                fmt::format("Arriscou {} USDT.", formatar_numero(std::abs(a.preco - a.stop) * a.quantidade, 2))};
    } else {
        c[7] = {"—", Tom::Fraco, ""};
    }
    return c;
}

std::string texto_visto_ha(const Mapa& m, DataHora agora) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(agora - m.quando).count();
    return fmt::format("visto há {} s", s < 0 ? 0 : s);
}

std::string texto_medindo_desde(DataHora desde) {
    // Splits the instant into a date and a time of day, both rounded down, so 14:05:59 reads
    // 14:05. No time zone is applied: the text shows the clock of the value received.
    const auto dia = std::chrono::floor<std::chrono::days>(desde);
    const std::chrono::year_month_day d{dia};
    const std::chrono::hh_mm_ss h{std::chrono::floor<std::chrono::minutes>(desde - dia)};
    return fmt::format("medindo desde {:02}/{:02}/{:04} {:02}:{:02}", static_cast<unsigned>(d.day()),
                       static_cast<unsigned>(d.month()), static_cast<int>(d.year()), h.hours().count(),
                       h.minutes().count());
}

// The slippage depends on the side of the trade, and the costs come from the setup as it is now,
// so editing the parameters changes this figure while the trade is open.
std::optional<double> marcacao_a_mercado(const Carteira& c, DataHora agora) {
    const Operacao* o = c.aberta();
    if (o == nullptr || !c.ultimo_mapa) return std::nullopt;
    const double saida = preco_com_escorregada(c.setup, o->aberta.lado, c.ultimo_mapa->spot);
    return resultado(o->aberta, saida, agora, c.setup);
}

}  // namespace qor::app::futuros
