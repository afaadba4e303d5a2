// Typed numbers: any text is read without crashing; a number the reader takes is finite and, after
// the comma, has no point; and it reads back the same from the texts a number field shows (dots
// between thousands, a comma before the decimals, at the field's decimals) and offers for editing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fmt.hpp"
#include "numero_digitado.hpp"

using namespace qor::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    const auto v = ler_numero(texto);
    if (!v) return 0;
    if (!std::isfinite(*v)) std::abort();
    const std::string_view s = aparar_brancos(texto);
    if (const auto virgula = s.find(','); virgula != std::string_view::npos && s.find('.', virgula) != s.npos) {
        std::abort();
    }
    // The text offered for editing reads back to the number, to its six decimals.
    const auto editado = ler_numero(numero_para_editar(*v, 6));
    if (!editado || std::abs(*editado - *v) > 1e-6 + 1e-12 * std::abs(*v)) std::abort();
    if (std::abs(*v) > 1e12) return 0;
    for (std::size_t casas : {0u, 2u, 3u}) {
        const double fator = std::pow(10.0, static_cast<double>(casas));
        const double no_campo = std::round(*v * fator) / fator;
        // A whole number of thousands shows as "1.001": only a whole-number field reads its points as
        // thousands; anywhere else a point and three digits without a comma is refused, never guessed.
        const auto ponto = casas == 0 ? PontoSemVirgula::Milhar : PontoSemVirgula::Ambiguo;
        for (const char* sufixo : {"", "%", " pts"}) {
            const std::string mostrado = formatar_numero_enxuto(no_campo, casas, casas) + sufixo;
            std::string_view sem_sufixo = mostrado;
            sem_sufixo.remove_suffix(std::string_view(sufixo).size());
            const auto lido = ler_numero(sem_sufixo, ponto);
            if (!lido || std::abs(*lido - no_campo) > 1e-9 * std::max(1.0, std::abs(no_campo))) std::abort();
        }
    }
    return 0;
}
