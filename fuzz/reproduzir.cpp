// The test build's own entry point for a fuzz target: instead of libFuzzer, it feeds the target every
// file of the folders (or the files) it is given, one at a time, each from a buffer of exactly its
// size so that a read past the end is caught. A failed property aborts and a sanitizer report ends
// the run, so the test fails on the first input that brings back a fault.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

bool reproduzir(const fs::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "não foi possível ler %s\n", arquivo.c_str());
        return false;
    }
    const std::string bytes(std::istreambuf_iterator<char>(f), {});
    std::fprintf(stderr, "%s (%zu bytes)\n", arquivo.c_str(), bytes.size());
    const auto copia = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copia.get());
    (void)LLVMFuzzerTestOneInput(copia.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The targets that write files do so under the temporary folder: a folder of this run's own, removed
    // at the end, so that replaying leaves nothing behind.
    const fs::path temporaria = fs::temp_directory_path() / ("qor-reproduzir-" + std::to_string(::getpid()));
    fs::create_directories(temporaria);
    ::setenv("TMPDIR", temporaria.c_str(), 1);
    if (LLVMFuzzerInitialize) (void)LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> arquivos;
    bool tudo_lido = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p)) {
                if (e.is_regular_file()) arquivos.push_back(e.path());
            }
        } else if (fs::exists(p, ec)) {
            arquivos.push_back(p);
        }
        // A folder that does not exist yet (a target with no saved reproducer) has nothing to replay.
    }
    std::sort(arquivos.begin(), arquivos.end());
    for (const fs::path& a : arquivos) tudo_lido = reproduzir(a) && tudo_lido;
    std::fprintf(stderr, "%zu entradas reproduzidas\n", arquivos.size());
    std::error_code ec;
    fs::remove_all(temporaria, ec);
    return tudo_lido && !arquivos.empty() ? 0 : 1;
}
