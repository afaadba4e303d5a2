// The first entry of an archive, read from memory (with a size limit) and streamed from a file:
// no crash, no read beyond the limit, the same content both ways, and the directory check of a
// download passes whatever reads whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "leitor_zip.hpp"

using namespace qor::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view arquivo{reinterpret_cast<const char*>(dados), tamanho};
    constexpr std::size_t kLimite = std::size_t{1} << 20;
    auto inteiro = ler_primeira_entrada_zip(arquivo, kLimite);
    if (inteiro && inteiro->size() > kLimite) std::abort();

    static const std::filesystem::path caminho =
        std::filesystem::temp_directory_path() / ("qor-fuzz-zip-" + std::to_string(::getpid()) + ".zip");
    if (std::FILE* f = std::fopen(caminho.c_str(), "wb")) {
        std::fwrite(dados, 1, tamanho, f);
        std::fclose(f);
    }
    std::vector<char> buffer(4096);
    std::string lido;
    bool cortado = false;
    auto blocos = ler_primeira_entrada_zip_em_blocos(caminho, buffer, [&](std::string_view b) {
        if (lido.size() + b.size() > kLimite) {
            cortado = true;
            return false;
        }
        lido.append(b);
        return true;
    });
    if (inteiro && blocos && !cortado && lido != *inteiro) std::abort();
    if (inteiro && !conferir_diretorio_zip(caminho)) std::abort();
    return 0;
}
