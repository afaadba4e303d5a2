/*
 * Computes what the intraday chart needs before anything is drawn: where each candle sits on the x
 * axis, which part is shown, and the labels and marks that go with it. The slots from
 * `posicoes_das_barras` are the base; the vertical range, the candle boxes and the hour marks take
 * them as `x` and pair them with the candles by index, so both spans must come from the same
 * series. Slots are not times: gaps inside a day widen them and a new day can take a fixed jump.
 * The functions keep no state between calls.
 */
#include "telas/grafico_intradiario.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/coletores.hpp"
#include "ui/marcas.hpp"

namespace qor::app::telas {

using std::chrono::year_month_day;

namespace {

// The calendar date of the candle's time as stored, with no time zone applied. The day breaks, the
// first bar shown and the day marks all rest on this one date.
year_month_day dia_de(const data::Candle& c) {
    return year_month_day{std::chrono::floor<std::chrono::days>(c.hora)};
}

std::string texto_da_data(year_month_day d) {
    return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                       static_cast<int>(d.year()));
}

}  // namespace

std::vector<double> posicoes_das_barras(std::span<const data::Candle> candles, std::uint32_t minutos, bool dia_todo) {
    // An interval of 0 is treated as 1 minute so the division below is defined.
    const double n = std::max<std::uint32_t>(minutos, 1);
    std::vector<double> x;
    x.reserve(candles.size());
    for (std::size_t i = 0; i < candles.size(); ++i) {
        if (i == 0) {
            x.push_back(0.0);
            continue;
        }
        double passo = 0.0;
        // Overnight closing must not open a gap of many slots, so a change of date costs a fixed
        // step. In a 24-hour market midnight is like any other minute and takes the branch below.
        if (!dia_todo && dia_de(candles[i]) != dia_de(candles[i - 1])) {
            passo = 4.0;
        } else {
            const auto m = std::chrono::duration_cast<std::chrono::minutes>(candles[i].hora - candles[i - 1].hora).count();
            // With 15-minute candles at 10:00, 10:15 and 11:00 the slots are 0, 1 and 4, because
            // the 45 missing minutes count as three steps. The floor of 1 keeps the positions
            // rising even when two candles are closer than the interval or share a time.
            passo = std::max(1.0, static_cast<double>(m) / n);
        }
        x.push_back(x.back() + passo);
    }
    return x;
}

std::size_t primeira_barra_mostrada(std::span<const data::Candle> candles, std::uint32_t minutos, bool dia_todo) {
    if (candles.empty()) {
        return 0;
    }
    if (dia_todo) {
        // A day is counted in candles, not by the clock: at 15 minutes it is 96 of them, so 200
        // candles start at index 104. Missing candles make the view reach back further than 24
        // hours.
        const std::size_t dia = 1440 / std::max<std::uint32_t>(minutos, 1);
        return candles.size() > dia ? candles.size() - dia : 0;
    }
    const year_month_day ultimo = dia_de(candles.back());
    for (std::size_t i = 0; i < candles.size(); ++i) {
        if (dia_de(candles[i]) == ultimo) {
            return i;
        }
    }
    return 0;
}

FaixaVertical faixa_vertical(std::span<const data::Candle> candles, std::span<const double> x,
                             std::pair<double, double> janela, std::size_t primeira, double desloc) {
    // The inverted infinities mark "nothing found yet": they fail `alto >= baixo` until a candle
    // is taken in, which is what sends the code to the fallback and then to the default range.
    double alto = -std::numeric_limits<double>::infinity();
    double baixo = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < candles.size() && i < x.size(); ++i) {
        if (x[i] >= janela.first && x[i] <= janela.second) {
            alto = std::max(alto, candles[i].maxima);
            baixo = std::min(baixo, candles[i].minima);
        }
    }
    if (!(alto >= baixo)) {
        for (std::size_t i = primeira; i < candles.size(); ++i) {
            alto = std::max(alto, candles[i].maxima);
            baixo = std::min(baixo, candles[i].minima);
        }
    }
    if (!(alto >= baixo)) {
        return {};
    }
    // The half height is 1.1 times the candles' range, but at least 1.5% of the centre, so a quiet
    // market does not fill the chart. Low 99 and high 101 give 100 ± 2.2; low 99.9 and high 100.1
    // give 100 ± 1.5. The shift moves both ends, while the returned centre stays unshifted.
    const double c = (baixo + alto) / 2.0;
    const double h = std::max({1.1 * (alto - baixo), 0.015 * c, 0.0001 * c});
    return {c - h + desloc, c + h + desloc, c};
}

std::string rotulo_de_candle(const data::Candle& c, std::string_view unidade) {
    const auto dia = std::chrono::floor<std::chrono::days>(c.hora);
    const year_month_day d{dia};
    const std::chrono::hh_mm_ss hora{std::chrono::floor<std::chrono::minutes>(c.hora - dia)};
    return fmt::format("{:02}/{:02} {:02}:{:02}\nabe {}  máx {}\nmín {}  fec {}\n{} {}", static_cast<unsigned>(d.day()),
                       static_cast<unsigned>(d.month()), hora.hours().count(), hora.minutes().count(),
                       core::formatar_numero(c.abertura, 2), core::formatar_numero(c.maxima, 2),
                       core::formatar_numero(c.minima, 2), core::formatar_numero(c.fechamento, 2),
                       core::formatar_numero(static_cast<double>(c.volume), 0), unidade);
}

std::vector<ui::CaixaDoGrafico> rotulos_do_grafico(std::span<const data::Candle> candles, std::span<const double> x,
                                                   std::pair<double, double> janela, const ui::Paleta& p,
                                                   std::string_view unidade) {
    std::vector<ui::CaixaDoGrafico> r;
    for (std::size_t i = 0; i < candles.size() && i < x.size(); ++i) {
        // The margin of 30 slots on each side keeps boxes ready just beyond the edges while the
        // rest of the series is skipped.
        if (x[i] < janela.first - 30.0 || x[i] > janela.second + 30.0) {
            continue;
        }
        const data::Candle& c = candles[i];
        // A candle that closes where it opened counts as rising.
        const bool sobe = c.abertura <= c.fechamento;
        const ui::Cor cor = sobe ? p[0] : p[24];
        ui::CaixaDoGrafico k;
        k.x = x[i];
        k.minimo = c.minima;
        k.q1 = std::min(c.abertura, c.fechamento);
        // The chart draws box plots, so a candle is written as one: the body is the box and the
        // shadows are the whiskers. Putting the median on the lower edge keeps a line from
        // crossing the body.
        k.mediana = k.q1;
        k.q3 = std::max(c.abertura, c.fechamento);
        k.maximo = c.maxima;
        k.largura = 0.7;
        k.preenchimento = cor;
        k.contorno = cor;
        k.nome = rotulo_de_candle(c, unidade);
        r.push_back(std::move(k));
    }
    return r;
}

std::vector<MarcaDoGrafico> marcas_de_hora(std::span<const data::Candle> candles, std::span<const double> x) {
    std::vector<MarcaDoGrafico> r;
    for (std::size_t i = 0; i < candles.size() && i < x.size(); ++i) {
        // The first candle and the first of each date get the strong mark, and `continue` keeps
        // them from getting an hour mark too.
        if (i == 0 || dia_de(candles[i]) != dia_de(candles[i - 1])) {
            r.push_back({x[i], true});
            continue;
        }
        const auto dia = std::chrono::floor<std::chrono::days>(candles[i].hora);
        const std::chrono::hh_mm_ss hora{std::chrono::floor<std::chrono::seconds>(candles[i].hora - dia)};
        // Only the minutes are tested, so an hour is marked where a candle starts within its first
        // minute; an hour whose candle is missing there has no mark.
        if (hora.minutes().count() == 0) {
            r.push_back({x[i], false});
        }
    }
    return r;
}

std::vector<MarcaDaGrade> grade_do_eixo_x(double lo, double hi, double passo_base) {
    // A base step of 1 asks for 8.75 and is rounded to 10, so a range from -3 to 25 is marked at
    // 0, 10 and 20.
    const double redondo = ui::passo_redondo(passo_base * 0.125 * 70.0);
    const double passo = redondo > 0.0 ? redondo : 1.0;  // a target that is zero, negative or not finite
    std::vector<MarcaDaGrade> r;
    for (const double v : ui::marcas_a_cada(lo, hi, passo)) {
        r.push_back({v, passo});
    }
    return r;
}

std::string dica_dos_strikes(year_month_day dia_do_mapa, std::optional<year_month_day> ultimo) {
    std::string r = "QOR do pregão " + texto_da_data(dia_do_mapa);
    // When the map and the last candle share a date there is nothing to warn about, and the short
    // text is enough.
    if (ultimo && *ultimo == dia_do_mapa) {
        return r;
    }
    return r + "; o último candle é de " + (ultimo ? texto_da_data(*ultimo) : std::string());
}

AvisoForaDoGrafico aviso_fora_do_grafico(bool ligado, std::string_view titulo,
                                         std::span<const std::pair<std::string, std::optional<double>>> niveis,
                                         double lo, double hi) {
    AvisoForaDoGrafico a;
    // The labels found out of range decide everything else: with an empty list the title comes
    // back unchanged and the hover stays empty. With A and B out, the title gains " *" and the
    // hover lists "A · B".
    const std::vector<std::string> fora = rotulos_fora_da_faixa(niveis, lo, hi, ligado);
    a.rotulo = std::string(titulo);
    if (fora.empty()) {
        return a;
    }
    a.fora = true;
    a.rotulo += " *";
    a.dica = "Fora do alcance do gráfico: ";
    for (std::size_t i = 0; i < fora.size(); ++i) {
        a.dica += (i == 0 ? "" : " · ") + fora[i];
    }
    a.dica += ". Dê zoom para fora (roda do mouse) ou arraste o gráfico para vê-la.";
    return a;
}

}  // namespace qor::app::telas
