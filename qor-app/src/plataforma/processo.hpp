#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qor::app::plataforma {

// A child process started from an argument list (never through a shell), with its
// standard input on a pipe we write to.
class ProcessoFilho {
public:
    // `programa` is looked up on the search path. Standard error goes to `saida_de_erro`, or is
    // discarded when that is absent; standard output stays ours. Fails with a text when the
    // program cannot be started (not found, not executable, no resources).
    static std::expected<ProcessoFilho, std::string> iniciar(const std::string& programa,
                                                              const std::vector<std::string>& argumentos,
                                                              const std::optional<std::filesystem::path>& saida_de_erro);

    ProcessoFilho(ProcessoFilho&& o) noexcept;
    ProcessoFilho& operator=(ProcessoFilho&&) = delete;
    ProcessoFilho(const ProcessoFilho&) = delete;
    ~ProcessoFilho();

    // Writes all of it; false once the child has stopped reading (its end of the pipe is closed).
    bool escrever(const void* dados, std::size_t tamanho);
    // Ends the child's input stream.
    void fechar_entrada();
    // Waits for the child to end, however long it takes; its exit status, or nothing when the
    // wait failed.
    std::optional<int> esperar();

private:
    ProcessoFilho(int pid, int entrada) : pid_(pid), entrada_(entrada) {}
    int pid_ = -1;
    int entrada_ = -1;
};

}  // namespace qor::app::plataforma
