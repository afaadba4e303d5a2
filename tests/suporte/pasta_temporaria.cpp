/*
 * Creates a uniquely named folder for one test and deletes it with the object, trying up to 100
 * names before it throws.
 */
#include "pasta_temporaria.hpp"

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace qor::teste {

PastaTemporaria::PastaTemporaria() {
    static std::atomic<unsigned> contador{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        auto nome = "qor-teste-" + std::to_string(::getpid()) + "-" + std::to_string(contador++) + "-" +
                    std::to_string(rd());
        auto p = base / nome;
        std::error_code ec;
        // False means the name was taken or the creation failed; both lead to another name.
        if (std::filesystem::create_directory(p, ec)) {
            caminho_ = p;
            return;
        }
    }
    throw std::runtime_error("não consegui criar uma pasta temporária");
}

PastaTemporaria::~PastaTemporaria() {
    // With an error code a failed removal is ignored instead of throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
}

}  // namespace qor::teste
