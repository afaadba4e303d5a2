#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qor::app::plataforma {

// Where a child's standard streams go.
struct LigacoesDoFilho {
    bool entrada_por_pipe = true;  // we write to its input; otherwise the null device
    bool saida_por_pipe = false;   // we read its output; otherwise it shares ours
    // Its error output goes to this file (created or truncated); to the null device when absent
    // or when the file cannot be created.
    std::optional<std::filesystem::path> saida_de_erro;
};

// A child process started from an argument list, never through a shell.
class ProcessoFilho {
public:
    // `programa` is looked up on the search path. Fails with a text when the program cannot be
    // started (not found, not executable, no resources).
    static std::expected<ProcessoFilho, std::string> iniciar(const std::string& programa,
                                                              const std::vector<std::string>& argumentos,
                                                              const LigacoesDoFilho& ligacoes = {});

    ProcessoFilho(ProcessoFilho&& o) noexcept;
    ProcessoFilho& operator=(ProcessoFilho&&) = delete;
    ProcessoFilho(const ProcessoFilho&) = delete;
    ~ProcessoFilho();

    // Writes all of it; false once the child has stopped reading (its end of the pipe is closed).
    bool escrever(const void* dados, std::size_t tamanho);
    // Ends the child's input stream.
    void fechar_entrada();
    // Everything the child writes to its output, until it closes it (with `saida_por_pipe`).
    std::string ler_saida();
    // The child's process id (until it was waited for).
    int pid() const { return pid_; }
    // Waits for the child to end, however long it takes; its exit status, or nothing when the
    // wait failed.
    std::optional<int> esperar();

private:
    ProcessoFilho(int pid, int entrada, int saida) : pid_(pid), entrada_(entrada), saida_(saida) {}
    int pid_ = -1;
    int entrada_ = -1;
    int saida_ = -1;
};

}  // namespace qor::app::plataforma
