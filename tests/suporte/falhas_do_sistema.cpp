/*
 * Stands in for rename and fsync to inject one failure or note which folders were flushed, then
 * reaches the C library's versions through dlsym. The armed failure and the folder list are
 * globals under one mutex, as either function may be called from several threads. The file size
 * limit is separate and works through the process's resource limit and signal disposition.
 */
#include "falhas_do_sistema.hpp"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <string>

namespace qor::teste {

namespace {

std::mutex g_trava;
std::optional<std::pair<std::string, int>> g_renomeacao;
std::vector<std::filesystem::path> g_pastas;

template <class F>
F original(const char* nome) {
    // RTLD_NEXT searches the objects after this one; a plain lookup could find the wrapper itself
    // and recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}

}  // namespace

void falhar_renomeacao_para(const std::filesystem::path& alvo, int erro) {
    std::lock_guard l(g_trava);
    g_renomeacao = {alvo.string(), erro};
}

std::vector<std::filesystem::path> pastas_sincronizadas() {
    std::lock_guard l(g_trava);
    return std::exchange(g_pastas, {});
}

LimiteDeTamanhoDeArquivo::LimiteDeTamanhoDeArquivo(unsigned long bytes) {
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    antes_atual_ = r.rlim_cur;
    antes_maximo_ = r.rlim_max;
    // Without this the kernel ends the process (SIGXFSZ) instead of failing the write.
    antes_sinal_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again
    // in the destructor.
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
}

LimiteDeTamanhoDeArquivo::~LimiteDeTamanhoDeArquivo() {
    rlimit r{antes_atual_, antes_maximo_};
    ::setrlimit(RLIMIT_FSIZE, &r);
    std::signal(SIGXFSZ, antes_sinal_);
}

}  // namespace qor::teste

extern "C" int rename(const char* de, const char* para) {
    using namespace qor::teste;
    {
        std::lock_guard l(g_trava);
        // The paths are compared as text, so a relative spelling does not match an absolute one.
        if (g_renomeacao && para != nullptr && g_renomeacao->first == para) {
            const int erro = g_renomeacao->second;
            g_renomeacao.reset();
            errno = erro;
            return -1;
        }
    }
    static const auto real = original<int (*)(const char*, const char*)>("rename");
    return real(de, para);
}

extern "C" int fsync(int fd) {
    using namespace qor::teste;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::error_code ec;
        // A descriptor carries no name, so the folder's path is read from its link under /proc.
        auto p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        if (!ec) {
            std::lock_guard l(g_trava);
            g_pastas.push_back(std::move(p));
        }
    }
    static const auto real = original<int (*)(int)>("fsync");
    return real(fd);
}
