// Any bytes through the JSON reader: it must never crash, and whatever it accepts must be
// written and read back to the same value, in both layouts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/data_hora.hpp"
#include "json/registro.hpp"
#include "json/valor.hpp"

using namespace qor::data::json;

namespace {

// Runs the same bytes through the value tree, a record of three fields and the date readers,
// whether or not an earlier one refused them. What the tree or a date reader accepts is written
// and read again, and a different result aborts. The record read only has to end without crashing.
constexpr std::string_view kCampos[] = {"a", "b", "c"};

void ler_como_registro(std::string_view texto) {
    Leitor l{texto};
    (void)ler_registro(l, "struct R", kCampos, 0b001, [&](std::size_t i) -> Resultado<void> {
        // The cases follow the order of kCampos: "b" is index 1 and takes the optional date, so
        // the two must change together.
        switch (i) {
            case 0: {
                auto r = l.ler_numero();
                // The value read is dropped and only the error is passed on, since the callback
                // returns Resultado<void>.
                if (!r) return std::unexpected(r.error());
                return {};
            }
            case 1: {
                auto r = ler_data_hora_opcional(l);
                if (!r) return std::unexpected(r.error());
                return {};
            }
            default: {
                auto r = l.ler_i64();
                if (!r) return std::unexpected(r.error());
                return {};
            }
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    auto v = Valor::ler(texto);
    if (v) {
        for (auto estilo : {Escritor::Estilo::Bonito, Escritor::Estilo::Compacto}) {
            auto de_novo = Valor::ler(v->texto(estilo));
            if (!de_novo || !(*de_novo == *v)) std::abort();
        }
        (void)valor_para_inteiro(*v);
    } else {
        (void)v.error().texto();
    }
    ler_como_registro(texto);
    if (auto d = ler_texto_data_hora(texto)) {
        // The dates are compared, not their texts, so an input spelled differently from the
        // writer's form still passes.
        if (ler_texto_data_hora(texto_data_hora(*d)) != d) std::abort();
    }
    if (auto d = ler_texto_data(texto)) {
        if (ler_texto_data(texto_data(*d)) != d) std::abort();
    }
    return 0;
}
