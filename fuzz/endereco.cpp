// The rule for addresses that carry a secret: any text is judged without crashing, and every
// plain-HTTP address it lets through is one the transfer connects to on this machine, as the
// transfer's own URL parser reads it (its host "localhost", or an address of 127.0.0.0/8 or ::1 in
// the strict numeric form the transfer uses without asking a name resolver), with no user or
// password before the host.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/endereco.hpp"
#include "transferencia_local.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string url(reinterpret_cast<const char*>(dados), tamanho);
    const auto r = qor::data::http::conferir_endereco_com_segredo(url, "da IA");
    if (!r) return 0;
    const auto e = qor::data::http::ler_endereco(url);
    if (!e || e->com_usuario) std::abort();
    if (e->esquema == "https") return 0;
    if (e->esquema != "http" || !qor::teste::transferencia_fica_neste_computador(url)) std::abort();
    return 0;
}
