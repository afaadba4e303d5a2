#include "arquivo_atomico.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qor::data {

std::filesystem::path caminho_parcial(const std::filesystem::path& alvo) {
    auto nome = alvo.filename().string() + "-" + std::to_string(::getpid()) + ".parcial";
    return alvo.parent_path() / nome;
}

std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo) {
    const auto parcial = caminho_parcial(alvo);
    const auto falha = [&](int erro) {
        std::error_code ignorado;
        std::filesystem::remove(parcial, ignorado);
        return std::unexpected(std::error_code(erro, std::generic_category()));
    };
    const int fd = ::open(parcial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    const char* p = conteudo.data();
    std::size_t resta = conteudo.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, resta);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int erro = errno;
            ::close(fd);
            return falha(erro);
        }
        p += n;
        resta -= std::size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int erro = errno;
        ::close(fd);
        return falha(erro);
    }
    if (::close(fd) != 0) {
        return falha(errno);
    }
    std::error_code ec;
    std::filesystem::rename(parcial, alvo, ec);
    if (ec) {
        return falha(ec.value());
    }
    return {};
}

}  // namespace qor::data
