#pragma once

#include <filesystem>
#include <vector>

namespace qor::teste {

// Faults of the file system that a test cannot bring about with plain files (the tests run
// as root, which reads and renames past any permission). The test executable's own
// `rename` and `fsync` stand in front of the C library's while this file is linked; with
// nothing armed they only pass the call on.

// The next rename whose target is `alvo` fails with `erro`, once.
void falhar_renomeacao_para(const std::filesystem::path& alvo, int erro);

// Folders flushed with fsync since the last call, in order; the list is emptied.
std::vector<std::filesystem::path> pastas_sincronizadas();

// While it lives, a file of this process cannot grow past `bytes`: a write beyond that
// fails (EFBIG) as on a full disk.
class LimiteDeTamanhoDeArquivo {
public:
    explicit LimiteDeTamanhoDeArquivo(unsigned long bytes);
    ~LimiteDeTamanhoDeArquivo();
    LimiteDeTamanhoDeArquivo(const LimiteDeTamanhoDeArquivo&) = delete;
    LimiteDeTamanhoDeArquivo& operator=(const LimiteDeTamanhoDeArquivo&) = delete;

private:
    unsigned long antes_atual_ = 0;
    unsigned long antes_maximo_ = 0;
    void (*antes_sinal_)(int) = nullptr;
};

}  // namespace qor::teste
