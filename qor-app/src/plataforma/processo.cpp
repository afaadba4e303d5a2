/*
 * Starts child programs with fork and exec, ties their standard streams to pipes, a file or the
 * null device, and exchanges bytes with them over raw descriptors. Starting waits until the exec
 * has succeeded or failed, so an object handed out stands for a program that really began. A
 * caller then writes, closes the input, reads the output to its end and waits; a child that works
 * until its input ends needs that close before the read. A descriptor or pid of -1 means closed or
 * gone.
 */
#include "plataforma/processo.hpp"
#include "textos_de_falha.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor::app::plataforma {

namespace {

// Setting fd to -1 makes a second call harmless, which iniciar needs: fechar_tudo also runs there
// after some of the six ends were already closed.
void fechar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string erro_de_sistema(const char* onde, int e) { return std::string(onde) + ": " + data::texto_do_sistema(e); }

}  // namespace

std::expected<ProcessoFilho, std::string> ProcessoFilho::iniciar(const std::string& programa,
                                                                  const std::vector<std::string>& argumentos,
                                                                  const LigacoesDoFilho& ligacoes) {
    // A reader that goes away must show up as a failed write, not kill us with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    int entrada[2] = {-1, -1}, saida[2] = {-1, -1}, aviso[2] = {-1, -1};
    auto fechar_tudo = [&] {
        for (int* fd : {&entrada[0], &entrada[1], &saida[0], &saida[1], &aviso[0], &aviso[1]}) fechar(*fd);
    };
    if ((ligacoes.entrada_por_pipe && ::pipe2(entrada, O_CLOEXEC) != 0) ||
        (ligacoes.saida_por_pipe && ::pipe2(saida, O_CLOEXEC) != 0) ||
        // The child reports a failed exec through this pipe; a successful exec closes it empty.
        ::pipe2(aviso, O_CLOEXEC) != 0) {
        const int e = errno;
        fechar_tudo();
        return std::unexpected(erro_de_sistema("pipe", e));
    }
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int erro_fd = -1;
    if (ligacoes.saida_de_erro)
        erro_fd = ::open(ligacoes.saida_de_erro->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    // Built before the fork because allocating memory is not async-signal-safe in the child. The
    // pointers borrow from programa and argumentos, which outlive the exec call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programa.c_str()));
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        fechar_tudo();
        if (nulo >= 0) ::close(nulo);
        if (erro_fd >= 0) ::close(erro_fd);
        return std::unexpected(erro_de_sistema("fork", e));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        const int de_entrada = ligacoes.entrada_por_pipe ? entrada[0] : nulo;
        if (de_entrada >= 0) ::dup2(de_entrada, STDIN_FILENO);
        if (ligacoes.saida_por_pipe) ::dup2(saida[1], STDOUT_FILENO);
        const int de_erro = erro_fd >= 0 ? erro_fd : nulo;
        if (de_erro >= 0) ::dup2(de_erro, STDERR_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvp(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] auto n = ::write(aviso[1], &e, sizeof e);
        ::_exit(127);
    }

    fechar(entrada[0]);
    fechar(saida[1]);
    // Our copy of this write end must go first, or the read below would never meet the end of the
    // pipe after a successful exec.
    fechar(aviso[1]);
    if (nulo >= 0) ::close(nulo);
    if (erro_fd >= 0) ::close(erro_fd);
    int erro_exec = 0;
    ssize_t lidos;
    do {
        lidos = ::read(aviso[0], &erro_exec, sizeof erro_exec);
    } while (lidos < 0 && errno == EINTR);
    fechar(aviso[0]);
    // A whole int is the child's errno from a failed exec; a successful exec gives 0 bytes. The
    // failed child is reaped here, so it leaves no zombie.
    if (lidos == static_cast<ssize_t>(sizeof erro_exec)) {
        fechar_tudo();
        int status;
        ::waitpid(pid, &status, 0);
        return std::unexpected("não consegui iniciar " + programa + ": " + data::texto_do_sistema(erro_exec));
    }
    return ProcessoFilho(pid, entrada[1], saida[0]);
}

ProcessoFilho::ProcessoFilho(ProcessoFilho&& o) noexcept : pid_(o.pid_), entrada_(o.entrada_), saida_(o.saida_) {
    o.pid_ = -1;
    o.entrada_ = -1;
    o.saida_ = -1;
}

ProcessoFilho::~ProcessoFilho() {
    fechar(entrada_);
    fechar(saida_);
    // An unwaited child is reaped by whoever waits later; we never block in a destructor.
}

bool ProcessoFilho::escrever(const void* dados, std::size_t tamanho) {
    const char* p = static_cast<const char*>(dados);
    // A pipe may take only part: if 4096 of 10000 bytes go through, p moves on by 4096 and 5904
    // are left. Zero bytes succeed even when the input is closed.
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

std::string ProcessoFilho::ler_saida() {
    std::string texto;
    char buf[4096];
    while (saida_ >= 0) {
        const ssize_t n = ::read(saida_, buf, sizeof buf);
        if (n > 0) {
            texto.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // The end of the output and a read error both end here, and the caller gets what was
            // read so far.
            break;
        }
    }
    fechar(saida_);
    return texto;
}

std::optional<int> ProcessoFilho::esperar() {
    if (pid_ < 0) return std::nullopt;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Forgotten even after a failed wait: the system may reuse a reaped pid, so a second call
    // returns nothing instead of waiting on it.
    pid_ = -1;
    if (r < 0) return std::nullopt;
    // A child that calls exit(3) gives 3; one ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qor::app::plataforma
