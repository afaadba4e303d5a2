// config.toml: any text is read without crashing, settings it accepts hold no key, secret, token,
// model or address that could not be sent, and they are written and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ajustes/ajustes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    auto lido = qor::app::ler_ajustes_de_texto(texto);
    if (!lido) return 0;
    for (const auto& [campo, membro] : qor::app::kCamposEnviados) {
        if (qor::data::por_que_nao_pode_ir(*campo, (*lido).*membro)) std::abort();
    }
    auto escrito = lido->serializar();
    if (!escrito) return 0;
    auto de_novo = qor::app::ler_ajustes_de_texto(*escrito);
    if (!de_novo) std::abort();
    auto outra = de_novo->serializar();
    if (!outra || *outra != *escrito) std::abort();
    return 0;
}
