/*
 * Writes numbers as Brazilian text. One function does the rounding, grouping and decimal comma;
 * the others edit its result or scale its input. They judge zero on the rounded text, not on the
 * number, so the sign agrees with the digits shown.
 */
#include "fmt.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace qor::core {

std::string formatar_numero(double x, std::size_t casas) {
    if (!std::isfinite(x)) return "—";
    if (casas > 65535) casas = 65535;

    // Fixed notation of |x|, rounded exactly (ties to even) by to_chars. The largest
    // double has 309 integer digits; small buffers stay on the stack.
    char pilha[400];
    std::string grande;
    char* inicio = pilha;
    std::size_t capacidade = sizeof pilha;
    // 320 leaves room for 309 integer digits and the point, so the heap is used only above 80
    // decimals.
    if (casas + 320 > capacidade) {
        grande.resize(casas + 320);
        inicio = grande.data();
        capacidade = grande.size();
    }
    const auto r = std::to_chars(inicio, inicio + capacidade, std::fabs(x), std::chars_format::fixed,
                                 static_cast<int>(casas));
    const std::string_view fixo(inicio, static_cast<std::size_t>(r.ptr - inicio));

    // With zero decimals there is no point: find gives npos and the whole text is the integer
    // part.
    const auto ponto = fixo.find('.');
    const std::string_view inteiro = fixo.substr(0, ponto);
    std::string saida;
    saida.reserve(fixo.size() + inteiro.size() / 3 + 2);
    if (x < 0.0) saida.push_back('-');
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        // A dot goes where a multiple of three digits remains: 1234567 gets one at i = 1 and i =
        // 4, giving 1.234.567.
        if (i > 0 && (inteiro.size() - i) % 3 == 0) saida.push_back('.');
        saida.push_back(inteiro[i]);
    }
    if (ponto != std::string_view::npos) {
        saida.push_back(',');
        saida.append(fixo.substr(ponto + 1));
    }
    return saida;
}

namespace {

bool so_zeros(std::string_view t) {
    return t.find_first_not_of("-0.,") == std::string_view::npos;
}

}  // namespace

std::string formatar_numero_enxuto(double x, std::size_t casas_minimas, std::size_t casas) {
    std::string t = formatar_numero(x, casas);
    if (t == "—") return t;
    // Trimming needs a comma, so the zeros of a plain "100" stay. With a minimum of 0, "15,00"
    // shrinks to "15," and then loses the comma.
    if (const std::size_t virgula = t.find(','); virgula != std::string::npos) {
        std::size_t decimais = t.size() - virgula - 1;
        while (decimais > casas_minimas && t.back() == '0') {
            t.pop_back();
            --decimais;
        }
        if (decimais == 0) t.pop_back();
    }
    // -0.001 at two decimals arrives as "-0,00", is trimmed to "-0" and ends as "0".
    if (t.front() == '-' && so_zeros(t)) t.erase(0, 1);
    return t;
}

std::string formatar_com_sinal(double x, std::size_t casas) {
    std::string t = formatar_numero(x, casas);
    if (t == "—") return t;
    // Checked before the plus is added, so 0.004 at two decimals gives "0,00", not "+0,00".
    if (so_zeros(t)) {
        if (t.front() == '-') t.erase(0, 1);
        return t;
    }
    return x > 0.0 ? "+" + t : t;
}

std::string formatar_reais(double x) {
    // The magnitude picks the unit while x keeps its sign: -250000 gives "R$ -250,0 mil".
    const double a = std::fabs(x);
    if (a >= 1e9) return "R$ " + formatar_numero(x / 1e9, 2) + " bi";
    if (a >= 1e6) return "R$ " + formatar_numero(x / 1e6, 2) + " mi";
    if (a >= 1e3) return "R$ " + formatar_numero(x / 1e3, 1) + " mil";
    return "R$ " + formatar_numero(x, 2);
}

}  // namespace qor::core
