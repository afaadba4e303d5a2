// The trade lines of the tape archives, one at a time and as a whole text fed to a series: no
// crash, every accepted trade priced above zero, the series' bricks each one step tall, and no
// brick dated before the one it follows.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fita/acervo.hpp"
#include "renko/serie.hpp"

using namespace qor::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    if (auto n = fita::ler_linha(texto)) {
        if (!std::isfinite(n->preco) || !(n->preco > 0.0)) std::abort();
    }
    Renko r = Renko::novo(10.0, 2);
    (void)fita::ler_texto_da_fita(r, texto);
    for (std::size_t i = 0; i < r.tijolos.size(); ++i) {
        const Tijolo& t = r.tijolos[i];
        if (std::fabs(std::fabs(t.fecha - t.abre) - r.passo) > 1e-6 * std::fabs(t.abre) + 1e-9) std::abort();
        if (t.alto < std::max(t.abre, t.fecha) || t.baixo > std::min(t.abre, t.fecha)) std::abort();
        if (i > 0 && t.fim < r.tijolos[i - 1].fim) std::abort();
    }
    return 0;
}
