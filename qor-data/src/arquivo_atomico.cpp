#include "arquivo_atomico.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>

namespace qor::data {

namespace fs = std::filesystem;

namespace {

std::error_code erro_errno(int e) { return std::error_code(e, std::generic_category()); }

std::atomic<std::uint64_t> g_gravacoes{0};

// Targets whose abandoned temporaries were already looked for in this run.
std::mutex g_trava_limpos;
std::set<fs::path> g_limpos;

bool so_digitos(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id of a temporary named "<prefixo><separador><pid>.parcial" or
// "<prefixo><separador><pid>-<n>.parcial"; none for any other name.
std::optional<long> pid_do_parcial(std::string_view nome, std::string_view alvo, char separador) {
    constexpr std::string_view kFim = ".parcial";
    if (nome.size() <= alvo.size() + 1 + kFim.size() || !nome.starts_with(alvo) || nome[alvo.size()] != separador ||
        !nome.ends_with(kFim)) {
        return std::nullopt;
    }
    std::string_view meio = nome.substr(alvo.size() + 1, nome.size() - alvo.size() - 1 - kFim.size());
    std::string_view pid = meio.substr(0, meio.find('-'));
    if (pid.size() < meio.size() && !so_digitos(meio.substr(pid.size() + 1))) return std::nullopt;
    if (!so_digitos(pid) || pid.size() > 10) return std::nullopt;
    long v = 0;
    std::from_chars(pid.data(), pid.data() + pid.size(), v);
    return v;
}

bool processo_vivo(long pid) {
    if (pid <= 0) return true;  // never signal a process group
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno != ESRCH;  // EPERM: it runs, under another user
}

}  // namespace

fs::path caminho_parcial(const fs::path& alvo) {
    auto nome = alvo.filename().string() + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(g_gravacoes.fetch_add(1)) + ".parcial";
    return alvo.parent_path() / nome;
}

std::expected<void, std::error_code> sincronizar_pasta(const fs::path& pasta) {
    const fs::path p = pasta.empty() ? fs::path(".") : pasta;
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(erro_errno(errno));
    int erro = 0;
    // Some file systems cannot flush a folder at all (EINVAL); there is nothing more to do.
    if (::fsync(fd) != 0 && errno != EINVAL) erro = errno;
    ::close(fd);
    if (erro != 0) return std::unexpected(erro_errno(erro));
    return {};
}

void remover_parciais_abandonados(const fs::path& alvo) {
    const std::string nome = alvo.filename().string();
    // The candle cache names its temporaries "<stem>.<pid>-<n>.parcial".
    const std::string tronco = alvo.has_extension() ? alvo.stem().string() : std::string();
    const fs::path pasta = alvo.parent_path().empty() ? fs::path(".") : alvo.parent_path();
    std::error_code ec;
    fs::directory_iterator it(pasta, ec);
    if (ec) return;
    const long eu = static_cast<long>(::getpid());
    for (const fs::directory_iterator fim; it != fim; it.increment(ec)) {
        if (ec) return;
        const std::string achado = it->path().filename().string();
        auto pid = pid_do_parcial(achado, nome, '-');
        if (!pid && !tronco.empty()) pid = pid_do_parcial(achado, tronco, '.');
        if (!pid || *pid == eu || processo_vivo(*pid)) continue;
        std::error_code ignorado;
        if (it->is_regular_file(ignorado)) fs::remove(it->path(), ignorado);
    }
}

std::expected<void, std::error_code> gravar_atomico(const fs::path& alvo, std::string_view conteudo) {
    return gravar_atomico(alvo, conteudo, OpcoesGravacao{});
}

std::expected<void, std::error_code> gravar_atomico(const fs::path& alvo, std::string_view conteudo,
                                                    const OpcoesGravacao& opcoes) {
    const auto parcial = opcoes.temporario.empty() ? caminho_parcial(alvo) : opcoes.temporario;
    const auto falha = [&](int erro) {
        if (opcoes.apagar_temporario_na_falha) {
            std::error_code ignorado;
            fs::remove(parcial, ignorado);
        }
        return std::unexpected(erro_errno(erro));
    };
    // O_EXCL: a name of our own is never shared, and a link planted under it is not followed.
    const int excl = opcoes.temporario.empty() ? O_EXCL : 0;
    int fd = ::open(parcial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | excl, opcoes.modo);
    if (fd < 0 && errno == EEXIST) {
        // Left by a dead process that had our id: no thread of ours holds this number.
        ::unlink(parcial.c_str());
        fd = ::open(parcial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | excl, opcoes.modo);
    }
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
    if (parcial != alvo && ::rename(parcial.c_str(), alvo.c_str()) != 0) {
        return falha(errno);
    }
    // Without this the rename may still sit in memory when the power goes: the old file
    // would come back, or a new file vanish.
    if (opcoes.sincronizar) {
        if (auto s = sincronizar_pasta(alvo.parent_path()); !s) return std::unexpected(s.error());
    }
    bool primeira = false;
    {
        std::lock_guard trava(g_trava_limpos);
        primeira = g_limpos.insert(alvo).second;
    }
    if (primeira) remover_parciais_abandonados(alvo);
    return {};
}

std::expected<std::string, std::error_code> ler_arquivo(const fs::path& caminho) {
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
