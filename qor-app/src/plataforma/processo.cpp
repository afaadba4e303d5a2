#include "plataforma/processo.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor::app::plataforma {

namespace {

void fechar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::expected<ProcessoFilho, std::string> ProcessoFilho::iniciar(
    const std::string& programa, const std::vector<std::string>& argumentos,
    const std::optional<std::filesystem::path>& saida_de_erro) {
    // A reader that goes away must show up as a failed write, not kill us with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    int entrada[2];
    if (::pipe2(entrada, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    // The child reports a failed exec through this pipe; a successful exec closes it empty.
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0) {
        ::close(entrada[0]);
        ::close(entrada[1]);
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    int erro_fd = -1;
    if (saida_de_erro) erro_fd = ::open(saida_de_erro->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (erro_fd < 0) erro_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programa.c_str()));
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        for (int fd : {entrada[0], entrada[1], aviso[0], aviso[1], erro_fd})
            if (fd >= 0) ::close(fd);
        return std::unexpected(std::string("fork: ") + std::strerror(e));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::dup2(entrada[0], STDIN_FILENO);
        if (erro_fd >= 0) ::dup2(erro_fd, STDERR_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvp(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] auto n = ::write(aviso[1], &e, sizeof e);
        ::_exit(127);
    }

    ::close(entrada[0]);
    ::close(aviso[1]);
    if (erro_fd >= 0) ::close(erro_fd);
    int erro_exec = 0;
    ssize_t lidos;
    do {
        lidos = ::read(aviso[0], &erro_exec, sizeof erro_exec);
    } while (lidos < 0 && errno == EINTR);
    ::close(aviso[0]);
    if (lidos == static_cast<ssize_t>(sizeof erro_exec)) {
        ::close(entrada[1]);
        int status;
        ::waitpid(pid, &status, 0);
        return std::unexpected("não consegui iniciar " + programa + ": " + std::strerror(erro_exec));
    }
    return ProcessoFilho(pid, entrada[1]);
}

ProcessoFilho::ProcessoFilho(ProcessoFilho&& o) noexcept : pid_(o.pid_), entrada_(o.entrada_) {
    o.pid_ = -1;
    o.entrada_ = -1;
}

ProcessoFilho::~ProcessoFilho() {
    fechar(entrada_);
    // An unwaited child is reaped by whoever waits later; we never block in a destructor.
}

bool ProcessoFilho::escrever(const void* dados, std::size_t tamanho) {
    const char* p = static_cast<const char*>(dados);
    while (tamanho > 0) {
        if (entrada_ < 0) return false;
        const ssize_t n = ::write(entrada_, p, tamanho);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        tamanho -= static_cast<std::size_t>(n);
    }
    return true;
}

void ProcessoFilho::fechar_entrada() { fechar(entrada_); }

std::optional<int> ProcessoFilho::esperar() {
    if (pid_ < 0) return std::nullopt;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qor::app::plataforma
