/*
 * Turns chart coordinates into axis marks and pointer labels. Each time formatter first resolves
 * the coordinate to an index, by searching ascending bar positions or by rounding to a slot, and
 * then reads the date-time or label stored there. A coordinate with no entry near enough gives an
 * empty mark on a time axis, while a pointer label still shows its y value. Nothing is kept
 * between calls.
 */
#include "telas/formatadores_do_grafico.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "fmt.hpp"
#include "ui/marcas.hpp"

namespace qor::app::telas {
namespace {

// A coordinate rounded to a whole position (halves away from zero), when it is a usable index below `n`.
std::optional<std::size_t> posicao(double v, std::size_t n) {
    // The range is checked after rounding: with `n` = 5, −0.4 and 4.4 give slots 0 and 4, while
    // −0.5 and 4.5 give none. The finite test must come before the cast, which is undefined for
    // NaN.
    const double r = std::round(v);
    if (!std::isfinite(r) || r < 0.0 || r >= static_cast<double>(n)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(r);
}

}  // namespace

std::optional<std::size_t> barra_mais_proxima(std::span<const double> x, double v) {
    if (x.empty() || std::isnan(v)) {
        return std::nullopt;
    }
    // The first position not below `v`, so past the two edge cases x[i − 1] < v ≤ x[i].
    const std::size_t i = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), v) - x.begin());
    if (i == 0) {
        return 0;
    }
    if (i == x.size()) {
        return x.size() - 1;
    }
    // Bars at 1 and 2 with `v` = 1.5 compare 0.5 ≥ 0.5 and keep the earlier bar; 1.6 compares 0.4
    // ≥ 0.6 and takes the later one.
    return (x[i] - v >= v - x[i - 1]) ? i - 1 : i;
}

std::string formatar_hora_do_eixo(const HorasDasBarras& barras, double v) {
    // Searching only the part both vectors cover keeps the index valid for `quando` when their
    // lengths differ.
    const std::size_t n = std::min(barras.x.size(), barras.quando.size());
    const auto k = barra_mais_proxima(std::span(barras.x).first(n), v);
    if (!k || std::fabs(barras.x[*k] - v) > 0.5) {
        return {};
    }
    const auto dia = [&](std::size_t i) { return std::chrono::floor<std::chrono::days>(barras.quando[i]); };
    if (*k > 0 && dia(*k) == dia(*k - 1)) {
        return texto_hora_minuto(barras.quando[*k]);
    }
    return texto_dia_mes(barras.quando[*k]);
}

std::string formatar_data_hora_do_eixo(const HorasDasBarras& barras, std::string_view nome, ui::PontoDoGrafico p) {
    if (!nome.empty()) {
        return std::string(nome);
    }
    const std::size_t n = std::min(barras.x.size(), barras.quando.size());
    const auto k = barra_mais_proxima(std::span(barras.x).first(n), p.x);
    std::string texto = k ? texto_dia_mes_hora(barras.quando[*k]) : std::string();
    texto += '\n';
    texto += core::formatar_numero(p.y, 2);
    return texto;
}

std::string formatar_valor_do_eixo(double v) {
    return core::formatar_numero(v, 2);
}

int casas_das_marcas(double amplitude, double pixels, double pixels_por_marca) {
    // 300 pixels at 60 a mark allow 5 marks; an unusable size counts as one mark.
    const double quantas = (pixels > 0.0 && pixels_por_marca > 0.0) ? std::max(1.0, std::floor(pixels / pixels_por_marca)) : 1.0;
    // The plot's marks are never closer than this step: its decimals are enough for all of them.
    const double passo = ui::passo_redondo(amplitude / quantas);
    // Written as a negation so that a NaN step also stops here, before the logarithm.
    if (!(passo > 0.0)) {
        return 2;
    }
    // A step of 0.002 has a log10 of about −2.7, floored to −3, hence 3 decimals; a step of 50
    // gives −1, raised to 2.
    return std::clamp(static_cast<int>(-std::floor(std::log10(passo))), 2, 8);
}

std::string formatar_hora_do_tijolo(std::span<const DataHora> tijolos, double v) {
    const auto r = posicao(v, tijolos.size());
    if (!r || std::fabs(static_cast<double>(*r) - v) > 0.5) {
        return {};
    }
    return texto_hora_minuto(tijolos[*r]);
}

std::string rotulo_do_ponto_do_renko(std::span<const DataHora> tijolos, std::string_view nome, ui::PontoDoGrafico p) {
    if (!nome.empty()) {
        return std::string(nome);
    }
    const auto r = posicao(p.x, tijolos.size());
    std::string texto = r ? texto_dia_mes_hora_segundo(tijolos[*r]) : std::string();
    texto += '\n';
    texto += core::formatar_numero(p.y, 1);
    return texto;
}

std::string formatar_hora_da_posicao(const MapaDePosicoes& mapa, double v) {
    const auto r = posicao(v, mapa.posicoes.size());
    if (!r || std::fabs(v - static_cast<double>(*r)) > 0.3) {
        return {};
    }
    const auto& barra = mapa.posicoes[*r];
    if (!barra || *barra >= mapa.horas_das_barras.size()) {
        return {};
    }
    return texto_hora_minuto(mapa.horas_das_barras[*barra]);
}

std::string rotulo_do_ponto_da_analise(const MapaDePosicoes& mapa, ui::PontoDoGrafico p) {
    const std::pair<double, std::string>* melhor = nullptr;
    double distancia = 0.0;
    for (const auto& nivel : mapa.niveis) {
        const double d = std::fabs(nivel.first - p.y);
        // The strict comparison keeps the first of two equally near levels.
        if (d <= mapa.tolerancia && (melhor == nullptr || d < distancia)) {
            melhor = &nivel;
            distancia = d;
        }
    }
    if (melhor != nullptr) {
        return melhor->second;
    }
    if (const auto r = posicao(p.x, mapa.posicoes.size())) {
        const auto& barra = mapa.posicoes[*r];
        if (barra && *barra < mapa.rotulos_das_barras.size()) {
            return mapa.rotulos_das_barras[*barra];
        }
    }
    return core::formatar_numero(p.y, 2);
}

}  // namespace qor::app::telas
