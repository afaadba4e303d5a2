#include "plataforma/trava_da_pasta.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "textos_de_falha.hpp"

namespace qor::app::plataforma {

namespace fs = std::filesystem;

TravaDaPasta::TravaDaPasta(TravaDaPasta&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

TravaDaPasta::~TravaDaPasta() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

namespace {

constexpr const char* kDuasCopias =
    "duas cópias abertas gravariam uma por cima da outra as carteiras, os setups e as análises";

std::string texto_sem_trava(const fs::path& arquivo, std::string_view o_que_e) {
    return fmt::format(
        "O QOR não conseguiu travar a pasta de dados: {} {}. Sem a trava, nada impede uma segunda cópia, e {}.\n\n"
        "Apague ou renomeie esse item e abra o QOR de novo.",
        arquivo.string(), o_que_e, kDuasCopias);
}

}  // namespace

std::expected<TravaDaPasta, std::string> TravaDaPasta::tomar(const fs::path& pasta) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    // No folder at all (a file in its way): no copy can write anything there, so there is
    // nothing to keep apart, and every save says what fails.
    if (!fs::is_directory(pasta, ec)) return TravaDaPasta(-1);
    const fs::path arquivo = pasta / kArquivoDaTrava;
    // Never through a link, and never anything but a plain file: a folder or a link (even one
    // pointing nowhere) in its place would let every copy run unlocked.
    const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int erro = errno;
        struct stat st {};
        if (::lstat(arquivo.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return std::unexpected(texto_sem_trava(arquivo, "é um atalho (link simbólico), não um arquivo"));
            if (S_ISDIR(st.st_mode)) return std::unexpected(texto_sem_trava(arquivo, "é uma pasta, não um arquivo"));
        }
        return std::unexpected(texto_sem_trava(arquivo, fmt::format("não pôde ser aberto ({})", data::texto_do_sistema(erro))));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(texto_sem_trava(arquivo, "não é um arquivo comum"));
    }
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return TravaDaPasta(fd);
    const int erro = errno;
    ::close(fd);
    if (erro != EWOULDBLOCK) {
        return std::unexpected(texto_sem_trava(arquivo, fmt::format("não pôde ser travado ({})", data::texto_do_sistema(erro))));
    }
    return std::unexpected(
        fmt::format("O QOR já está aberto neste computador. Use a janela que já está aberta: {}.\n\nSe nenhuma "
                    "janela do QOR aparece, ele ainda está terminando de fechar; espere alguns segundos e abra de "
                    "novo. Pasta: {}",
                    kDuasCopias, pasta.string()));
}

}  // namespace qor::app::plataforma
