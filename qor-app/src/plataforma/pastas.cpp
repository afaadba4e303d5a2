#include "plataforma/pastas.hpp"

#include <cstdlib>

#include "utf8.hpp"

namespace qor::app::plataforma {

namespace fs = std::filesystem;

std::optional<std::string> ler_variavel(std::string_view nome) {
    const char* v = std::getenv(std::string(nome).c_str());
    if (v == nullptr || !data::utf8_valido(v)) return std::nullopt;
    return std::string(v);
}

std::optional<fs::path> pasta_roaming() {
    // Only absolute paths count: a relative one would depend on where the program was
    // started from.
    for (const char* nome : {"APPDATA", "XDG_CONFIG_HOME"}) {
        if (auto v = ler_variavel(nome); v && fs::path(*v).is_absolute()) return fs::path(*v);
    }
    if (auto casa = ler_variavel("HOME"); casa && fs::path(*casa).is_absolute()) return fs::path(*casa) / ".config";
    return std::nullopt;
}

}  // namespace qor::app::plataforma
