#pragma once

#include <filesystem>

namespace qor::teste {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes out of scope.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    const std::filesystem::path& caminho() const { return caminho_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return caminho_ / p; }

private:
    std::filesystem::path caminho_;
};

}  // namespace qor::teste
