/*
 * Decides which stretch of the brick series the renko chart shows, and writes its labels and
 * status texts. A brick's x is its index, so a window is a pair of index positions:
 * janela_do_quadro picks it, and the y range and the bricks to draw are derived from such a
 * window. The remembered view is only read here; storing the new window and count is left to the
 * caller.
 */
#include "telas/renko/regras_do_renko.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fmt.hpp"

#include "telas/formatadores_do_grafico.hpp"

namespace qor::app::telas::renko {

using namespace std::chrono;

Faixa janela_inicial(std::size_t n) {
    // 500 bricks give 359 to 501 and 100 give −1 to 101. Comparing before subtracting keeps the
    // unsigned count from wrapping.
    const double inicio = n > 140 ? double(n - 140) : 0.0;
    return {inicio - 1.0, double(n) + 1.0};
}

JanelaDoQuadro janela_do_quadro(const VistaDoRenko& vista, std::size_t n) {
    JanelaDoQuadro q{vista.janela.value_or(janela_inicial(n)), false};
    // Follows only if the count grew and the window reached the previous last brick. Going from
    // 500 to 503 bricks, 359–501 becomes 362–504, the same width; a window ending at 498 stays
    // put.
    if (vista.n && *vista.n < n && q.janela.second >= double(*vista.n) - 1.0) {
        const double d = double(n - *vista.n);
        q.janela = {q.janela.first + d, q.janela.second + d};
        q.impor = true;
    }
    return q;
}

FaixaVertical faixa_vertical(std::span<const data::Tijolo> tijolos, Faixa janela, double passo, double desloc) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    const auto juntar = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
            lo = std::min(lo, tijolos[i].baixo);
            hi = std::max(hi, tijolos[i].alto);
        }
    };
    const double n = double(tijolos.size());
    const double a = std::max(0.0, std::ceil(janela.first));
    const double b = std::min(n - 1.0, std::floor(janela.second));
    // An infinite edge, or a window with no brick index inside, falls back to the whole series.
    if (std::isfinite(a) && std::isfinite(b) && a <= b) {
        juntar(std::size_t(a), std::size_t(b) + 1);
    } else {
        juntar(0, tijolos.size());
    }
    // Reached with the limits still crossed when there are no bricks; a fixed range is returned
    // instead of infinities.
    if (!(lo <= hi)) return {0.0, 1.0, 0.5};
    const double centro = (lo + hi) / 2.0;
    // Bricks from 100 to 200 with a step of 10 give a half height of 55, so 95 to 205. From 100 to
    // 110 the floor of two steps applies: 85 to 125.
    const double meia = std::max(0.55 * (hi - lo), 2.0 * passo);
    return {centro - meia + desloc, centro + meia + desloc, centro};
}

std::pair<std::size_t, std::size_t> tijolos_desenhados(std::size_t n, Faixa janela) {
    const double a = std::max(0.0, std::ceil(janela.first - 60.0));
    const double b = std::min(double(n), std::floor(janela.second + 60.0) + 1.0);
    // A window wholly off the series yields an empty pair. For 359–501 over 500 bricks the result
    // is 299 to 500.
    if (!(a < b)) return {0, 0};
    return {std::size_t(a), std::size_t(b)};
}

std::string rotulo_do_tijolo(const data::Tijolo& t, bool em_formacao) {
    std::string s;
    if (em_formacao) {
        s = "em formação\n";
    } else if (t.aproximado) {
        s = "de candle, aproximado\n";
    }
    s += texto_dia_mes_hora_segundo(t.fim);
    s += fmt::format("\nabe {}  fec {}\nmáx {}  mín {}", core::formatar_numero(t.abre, 1), core::formatar_numero(t.fecha, 1),
                     core::formatar_numero(t.alto, 1), core::formatar_numero(t.baixo, 1));
    return s;
}

std::string texto_montando(std::uint64_t tijolos, std::optional<year_month_day> dia) {
    if (!dia) return "Montando — baixando o primeiro dia";
    const std::string dm = fmt::format("{:02}/{:02}", unsigned(dia->day()), unsigned(dia->month()));
    if (tijolos == 0) return "Montando — " + dm;
    return fmt::format("{} até {} — completando", texto_de_tijolos(tijolos), dm);
}

std::string texto_descartados(std::uint64_t n) {
    return fmt::format("{} {}", core::formatar_numero(double(n), 0), n == 1 ? "preço descartado" : "preços descartados");
}

std::string texto_de_tijolos(std::uint64_t n) { return core::formatar_numero(double(n), 0) + (n == 1 ? " tijolo" : " tijolos"); }

std::string texto_de_negocios(std::uint64_t n) { return core::formatar_numero(double(n), 0) + (n == 1 ? " negócio" : " negócios"); }

std::size_t tijolos_de_candle(std::span<const data::Tijolo> tijolos) {
    return std::size_t(std::count_if(tijolos.begin(), tijolos.end(), [](const data::Tijolo& t) { return t.aproximado; }));
}

}  // namespace qor::app::telas::renko
