#include "plataforma/comando.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/pastas.hpp"

namespace qor::app::plataforma {

std::expected<SaidaDoPrograma, std::string> executar_programa(const std::string& programa,
                                                              const std::vector<std::string>& argumentos) {
    int saida[2];
    if (::pipe2(saida, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    // The child reports a failed exec through this pipe; a successful exec closes it empty.
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0) {
        ::close(saida[0]);
        ::close(saida[1]);
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programa.c_str()));
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        for (int fd : {saida[0], saida[1], aviso[0], aviso[1], nulo})
            if (fd >= 0) ::close(fd);
        return std::unexpected(std::string("fork: ") + std::strerror(e));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::dup2(saida[1], STDOUT_FILENO);
        if (nulo >= 0) {
            ::dup2(nulo, STDIN_FILENO);
            ::dup2(nulo, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] auto n = ::write(aviso[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(saida[1]);
    ::close(aviso[1]);
    if (nulo >= 0) ::close(nulo);

    int erro_exec = 0;
    ssize_t lidos;
    do {
        lidos = ::read(aviso[0], &erro_exec, sizeof erro_exec);
    } while (lidos < 0 && errno == EINTR);
    ::close(aviso[0]);

    SaidaDoPrograma r;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(saida[0], buf, sizeof buf);
        if (n > 0) {
            r.texto.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(saida[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (lidos == static_cast<ssize_t>(sizeof erro_exec)) {
        return std::unexpected("não consegui iniciar " + programa + ": " + std::strerror(erro_exec));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool ha_tela_grafica() {
    const auto x = ler_variavel("DISPLAY");
    const auto w = ler_variavel("WAYLAND_DISPLAY");
    return (x && !x->empty()) || (w && !w->empty());
}

}  // namespace qor::app::plataforma
