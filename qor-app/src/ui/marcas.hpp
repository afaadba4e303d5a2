// Axis marks of the plot widget: "nice" values (1, 2 or 5 × 10^k apart) covering a range.
#pragma once

#include <cstddef>
#include <vector>

namespace qor::app::ui {

// No axis ever gets more marks than this, whatever the range (a tiny or huge range must not stall a frame).
inline constexpr std::size_t MAXIMO_DE_MARCAS = 1000;

// The first of 1, 2, 5 and 10 times the power of ten at or below `bruto` that is at least `bruto`;
// 0 when `bruto` is not a finite positive number.
double passo_redondo(double bruto);

// The multiples of `passo` from ceil(minimo / passo) × passo up to `maximo`, at most MAXIMO_DE_MARCAS of them;
// empty when an end or the step is not finite, the step is not positive, or the step is too small for the
// magnitude of the range to advance at all.
std::vector<double> marcas_a_cada(double minimo, double maximo, double passo);

// Marks between `minimo` and `maximo` (ends included) about `pixels_por_marca` apart over `pixels`.
// Empty when the range is not finite, empty or reversed.
std::vector<double> marcas_do_eixo(double minimo, double maximo, double pixels, double pixels_por_marca = 80.0);

}  // namespace qor::app::ui
