#include "plataforma/trava_da_pasta.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qor::app::plataforma {

namespace fs = std::filesystem;

TravaDaPasta::TravaDaPasta(TravaDaPasta&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

TravaDaPasta::~TravaDaPasta() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

std::expected<TravaDaPasta, std::string> TravaDaPasta::tomar(const fs::path& pasta) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    const fs::path arquivo = pasta / kArquivoDaTrava;
    const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return TravaDaPasta(-1);
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return TravaDaPasta(fd);
    const int erro = errno;
    ::close(fd);
    if (erro != EWOULDBLOCK) return TravaDaPasta(-1);
    return std::unexpected(
        "O QOR já está aberto neste computador. Use a janela que já está aberta: duas cópias abertas gravariam uma "
        "por cima da outra as carteiras, os setups e as análises.\n\nSe nenhuma janela do QOR aparece, ele ainda está "
        "terminando de fechar; espere alguns segundos e abra de novo. Pasta: " + pasta.string());
}

}  // namespace qor::app::plataforma
