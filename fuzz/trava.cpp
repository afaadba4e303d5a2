// The single-copy lock: whatever stands where the lock file goes (nothing, a file with any bytes, a
// folder, a link to anything or to nothing, a pipe), taking the lock never crashes and never changes
// it: a file keeps its bytes, a link is never followed. A plain file or nothing gives the lock, which
// a second taker is then refused; anything else is refused with the reason, so no copy runs unlocked.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/trava_da_pasta.hpp"

namespace fs = std::filesystem;
using qor::app::plataforma::TravaDaPasta;

namespace {

std::optional<std::string> conteudo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void escrever(const fs::path& p, std::string_view texto) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

// What is at the path, without following a link: its kind, and its bytes or where it points.
std::string retrato(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "nada";
    if (S_ISLNK(st.st_mode)) return "atalho:" + fs::read_symlink(p).string();
    if (S_ISDIR(st.st_mode)) return "pasta";
    if (S_ISFIFO(st.st_mode)) return "fila";
    if (S_ISREG(st.st_mode)) return "arquivo:" + conteudo(p).value_or("?");
    return "outro";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    static const fs::path raiz = fs::temp_directory_path() / ("qor-fuzz-trava-" + std::to_string(::getpid()));
    const fs::path pasta = raiz / "qor";
    const fs::path trava = pasta / qor::app::plataforma::kArquivoDaTrava;
    const fs::path alvo = raiz / "alvo";
    std::error_code ec;
    fs::remove_all(raiz, ec);
    fs::create_directories(pasta);
    const std::string_view bytes{reinterpret_cast<const char*>(dados) + 1, tamanho - 1};
    const int tipo = dados[0] % 8;
    switch (tipo) {
        case 0: break;
        case 1: escrever(trava, bytes); break;
        case 2: fs::create_directories(trava / "dentro"); break;
        case 3: fs::create_symlink(alvo, trava); break;
        case 4:
            escrever(alvo, bytes);
            fs::create_symlink(alvo, trava);
            break;
        case 5:
            fs::create_directories(alvo);
            fs::create_symlink(alvo, trava);
            break;
        case 6: ::mkfifo(trava.c_str(), 0600); break;
        default: fs::create_symlink(trava, trava); break;  // a link to itself
    }
    const std::string antes = retrato(trava);
    const std::string alvo_antes = retrato(alvo);
    {
        auto tomada = TravaDaPasta::tomar(pasta);
        if (tipo <= 1) {
            if (!tomada) std::abort();
            // The lock never truncates nor writes the file it locks.
            if (tipo == 1 && retrato(trava) != antes) std::abort();
            if (retrato(trava).rfind("arquivo:", 0) != 0) std::abort();
            auto segunda = TravaDaPasta::tomar(pasta);
            if (segunda || segunda.error().find("já está aberto") == std::string::npos) std::abort();
        } else {
            if (tomada || tomada.error().find("não conseguiu travar") == std::string::npos) std::abort();
            if (retrato(trava) != antes) std::abort();
        }
    }
    if (retrato(alvo) != alvo_antes) std::abort();
    if (tipo <= 1 && !TravaDaPasta::tomar(pasta)) std::abort();  // released with its holder
    return 0;
}
