#include "arquivo_atomico.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qor::data {

namespace {

std::error_code erro_errno(int e) { return std::error_code(e, std::generic_category()); }

}  // namespace

std::filesystem::path caminho_parcial(const std::filesystem::path& alvo) {
    auto nome = alvo.filename().string() + "-" + std::to_string(::getpid()) + ".parcial";
    return alvo.parent_path() / nome;
}

std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo) {
    return gravar_atomico(alvo, conteudo, OpcoesGravacao{});
}

std::expected<void, std::error_code> gravar_atomico(const std::filesystem::path& alvo, std::string_view conteudo,
                                                    const OpcoesGravacao& opcoes) {
    const auto parcial = opcoes.temporario.empty() ? caminho_parcial(alvo) : opcoes.temporario;
    const auto falha = [&](int erro) {
        if (opcoes.apagar_temporario_na_falha) {
            std::error_code ignorado;
            std::filesystem::remove(parcial, ignorado);
        }
        return std::unexpected(erro_errno(erro));
    };
    const int fd = ::open(parcial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, opcoes.modo);
    if (fd < 0) {
        return std::unexpected(erro_errno(errno));
    }
    // open's mode is masked by the umask; a secret must end up 0600 whatever it is.
    if (::fchmod(fd, opcoes.modo) != 0) {
        const int erro = errno;
        ::close(fd);
        return falha(erro);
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
    if (opcoes.sincronizar && ::fsync(fd) != 0) {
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

std::expected<std::string, std::error_code> ler_arquivo(const std::filesystem::path& caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(erro_errno(errno));
    }
    std::string s;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int erro = errno;
            ::close(fd);
            return std::unexpected(erro_errno(erro));
        }
        if (n == 0) {
            break;
        }
        s.append(buf, std::size_t(n));
    }
    ::close(fd);
    return s;
}

}  // namespace qor::data
