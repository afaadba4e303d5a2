#include "ui/marcas.hpp"

#include <cmath>

namespace qor::app::ui {

double passo_redondo(double bruto) {
    if (!std::isfinite(bruto) || !(bruto > 0.0)) {
        return 0.0;
    }
    const double p = std::pow(10.0, std::floor(std::log10(bruto)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * p >= bruto) {
            return m * p;
        }
    }
    return 10.0 * p;
}

std::vector<double> marcas_do_eixo(double minimo, double maximo, double pixels, double pixels_por_marca) {
    std::vector<double> marcas;
    if (!std::isfinite(minimo) || !std::isfinite(maximo) || !(maximo > minimo)) {
        return marcas;
    }
    const double quantas = (std::isfinite(pixels) && pixels > 0.0 && pixels_por_marca > 0.0)
                               ? std::max(1.0, std::floor(pixels / pixels_por_marca))
                               : 1.0;
    const double passo = passo_redondo((maximo - minimo) / quantas);
    if (!(passo > 0.0) || !std::isfinite(passo) || (maximo - minimo) / passo > static_cast<double>(MAXIMO_DE_MARCAS)) {
        return marcas;
    }
    marcas = marcas_a_cada(minimo, maximo, passo);
    for (double& v : marcas) {
        // Near zero the product leaves dust like 1e-17 that would print as "-0,00".
        if (std::fabs(v) < passo * 1e-9) v = 0.0;
    }
    return marcas;
}

std::vector<double> marcas_a_cada(double minimo, double maximo, double passo) {
    std::vector<double> marcas;
    if (!std::isfinite(minimo) || !std::isfinite(maximo) || !(passo > 0.0) || !std::isfinite(passo)) {
        return marcas;
    }
    const double primeiro = std::ceil(minimo / passo);
    if (!std::isfinite(primeiro) || primeiro + 1.0 == primeiro) {
        return marcas;  // the range is below the precision of its own position: nothing sensible to mark
    }
    // Bounded whatever the range: a tiny step over a huge range stops at the mark limit.
    for (std::size_t i = 0; i < MAXIMO_DE_MARCAS; ++i) {
        const double v = (primeiro + static_cast<double>(i)) * passo;
        if (v > maximo) {
            break;
        }
        marcas.push_back(v);
    }
    return marcas;
}

}  // namespace qor::app::ui
