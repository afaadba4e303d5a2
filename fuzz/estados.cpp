// The five JSON state files: each reader takes any text without crashing, and whatever it
// accepts is written and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analise/carteira_ia.hpp"
#include "candidatos/arquivo.hpp"
#include "futuros/arquivo.hpp"
#include "pontas/arquivo.hpp"
#include "simulador_btc/carteira.hpp"

namespace {

// Reads a text, writes what was accepted, then reads and writes that again; the input's first byte
// picks the reader and writer pair. The two written texts are compared, never the input itself, so
// the input may be laid out differently from what the writer gives.
template <class Ler, class Escrever>
void ida_e_volta(std::string_view texto, Ler ler, Escrever escrever) {
    auto lido = ler(texto);
    // A refusal is a normal outcome; its message is built only so that the code wording it runs
    // too.
    if (!lido) {
        (void)lido.error().texto();
        return;
    }
    const std::string uma = escrever(*lido);
    auto de_novo = ler(uma);
    if (!de_novo) std::abort();
    if (escrever(*de_novo) != uma) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    // Without a first byte there is no choice to read, and tamanho - 1 would wrap around.
    if (tamanho == 0) return 0;
    using namespace qor;
    const std::string_view texto{reinterpret_cast<const char*>(dados) + 1, tamanho - 1};
    // A first byte of 7 gives case 2. Changing the divisor or the order of the cases sends saved
    // inputs to another reader.
    switch (dados[0] % 5) {
        case 0: ida_e_volta(texto, app::simulador_btc::ler_carteira, app::simulador_btc::texto_da_carteira); break;
        case 1: ida_e_volta(texto, simulador::ler_simulador, simulador::texto_do_simulador); break;
        case 2: ida_e_volta(texto, app::pontas::ler_pontas, app::pontas::texto_das_pontas); break;
        case 3: ida_e_volta(texto, app::ia::ler_texto_do_simulador_ia, app::ia::texto_do_simulador_ia); break;
        default: ida_e_volta(texto, app::futuros::ler_setup, app::futuros::texto_do_setup); break;
    }
    return 0;
}
