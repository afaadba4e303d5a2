/*
 * Turns amounts and fractions into screen texts, leaving digit formatting to core and adjusting
 * only symbol, sign and decimals.
 */
#include "ui/textos.hpp"

#include <cmath>

#include "fmt.hpp"

namespace qor::app::ui {

std::string dinheiro_sem_simbolo(double valor) {
    std::string texto = core::formatar_reais(valor);
    if (texto.starts_with("R$ ")) {
        texto.erase(0, 3);
    }
    return texto;
}

std::string rotulo_de_dinheiro(std::string_view moeda, double valor) {
    const std::string texto = core::formatar_reais(valor);
    std::string saida;
    saida.reserve(texto.size() + moeda.size());
    for (std::size_t i = 0; i < texto.size();) {
        // Near the end compare sees a shorter piece, which cannot match, so nothing is read past
        // the text.
        if (texto.compare(i, 2, "R$") == 0) {
            saida += moeda;
            i += 2;
        } else {
            saida += texto[i];
            ++i;
        }
    }
    return saida;
}

std::string texto_de_percentual(std::optional<double> fracao) {
    if (!fracao) {
        return "—";
    }
    return core::formatar_numero(*fracao * 100.0, 2) + "%";
}

std::string percentual_com_sinal(double fracao) {
    const double v = fracao * 100.0;
    // Also catches -0.0, and keeps zero from reading as "<0,001%".
    if (v == 0.0) {
        return "0,00%";
    }
    const std::string sinal = v < 0.0 ? "-" : "";
    const double a = std::fabs(v);
    if (a < 0.001) {
        return sinal + "<0,001%";
    }
    // Smaller values get more decimals: a fraction of 0.0005 is 0.05 percent and gets three.
    const std::size_t casas = a >= 0.1 ? 2 : (a >= 0.01 ? 3 : 4);
    return sinal + core::formatar_numero(a, casas) + "%";
}

}  // namespace qor::app::ui
