#include "numero_digitado.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "fmt.hpp"

namespace qor::core {

namespace {

bool branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool digito(char c) { return c >= '0' && c <= '9'; }

// "10.000", "1.125", "2.500.000": a point that may be a thousands separator.
bool ponto_de_milhar_possivel(std::string_view s) {
    if (s.empty() || !digito(s.front()) || s.front() == '0') return false;
    const std::size_t ponto = s.find('.');
    if (ponto == std::string_view::npos || ponto > 3) return false;
    for (std::size_t i = 0; i < ponto; ++i)
        if (!digito(s[i])) return false;
    std::size_t i = ponto;
    while (i < s.size()) {
        if (s[i] != '.' || i + 4 > s.size()) return false;
        for (std::size_t j = i + 1; j < i + 4; ++j)
            if (!digito(s[j])) return false;
        i += 4;
    }
    return true;
}

}  // namespace

// A pasted "1 000,5" often carries a no-break space (U+00A0).
std::string_view aparar_brancos(std::string_view s) {
    constexpr std::string_view kSemQuebra = "\xC2\xA0";
    for (bool mudou = true; mudou;) {
        const std::size_t antes = s.size();
        while (!s.empty() && branco(s.front())) s.remove_prefix(1);
        while (!s.empty() && branco(s.back())) s.remove_suffix(1);
        if (s.starts_with(kSemQuebra)) s.remove_prefix(kSemQuebra.size());
        if (s.ends_with(kSemQuebra)) s.remove_suffix(kSemQuebra.size());
        mudou = s.size() != antes;
    }
    return s;
}

std::optional<double> ler_numero(std::string_view texto, PontoSemVirgula ponto) {
    std::string_view s = aparar_brancos(texto);
    while (!s.empty() && s.back() == '%') s.remove_suffix(1);
    std::string limpo(aparar_brancos(s));
    std::string_view numero = limpo;
    bool negativo = false;
    if (!numero.empty() && (numero.front() == '+' || numero.front() == '-')) {
        negativo = numero.front() == '-';
        numero.remove_prefix(1);
    }
    // Digits or a decimal mark must start it: no spelled-out infinities or NaN, no second sign.
    if (numero.empty() || !(digito(numero.front()) || numero.front() == '.' || numero.front() == ',')) {
        return std::nullopt;
    }
    std::string trocado(numero);
    // "1.000,50", the form every screen writes: with a comma before the decimals, points grouping the whole
    // part in threes can only be thousands separators.
    // A point after that comma groups nothing: "1.000,5.5" is a slip, never 1000,55.
    if (const std::size_t virgula = numero.find(','); virgula != std::string_view::npos &&
                                                      ponto_de_milhar_possivel(numero.substr(0, virgula))) {
        if (numero.find('.', virgula) != std::string_view::npos) return std::nullopt;
        std::erase(trocado, '.');
    } else if (ponto_de_milhar_possivel(numero)) {
        if (ponto == PontoSemVirgula::Ambiguo) return std::nullopt;
        std::erase(trocado, '.');
    }
    std::replace(trocado.begin(), trocado.end(), ',', '.');
    double v = 0.0;
    const auto [fim, erro] = std::from_chars(trocado.data(), trocado.data() + trocado.size(), v);
    if (erro != std::errc{} || fim != trocado.data() + trocado.size() || !std::isfinite(v)) return std::nullopt;
    return negativo ? -v : v;
}

std::string numero_para_editar(double x, std::size_t casas) {
    std::string t = formatar_numero(x, casas);
    std::erase(t, '.');
    if (const std::size_t virgula = t.find(','); virgula != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == ',') t.pop_back();
    }
    if (t == "-0") t = "0";
    return t;
}

}  // namespace qor::core
