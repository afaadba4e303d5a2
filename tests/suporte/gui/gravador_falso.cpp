/*
 * Test helpers that share no state: one builds a flat image in memory, one polls the disk until a
 * path appears, and one collects a command's output.
 */
#include "gravador_falso.hpp"

#include <cstdio>
#include <thread>

namespace qor::teste {

app::gravador::ImagemCompartilhada imagem_lisa(int largura, int altura, std::uint8_t cor) {
    auto i = std::make_shared<app::ui::Imagem>();
    i->largura = largura;
    i->altura = altura;
    // All four bytes of a pixel get `cor`, alpha too: a 2 × 3 image holds 24 equal bytes.
    i->rgba.assign(static_cast<std::size_t>(largura * altura * 4), cor);
    return i;
}

bool esperar_arquivo(const std::filesystem::path& p, std::chrono::seconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        if (std::filesystem::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string saida_do_comando(const std::string& comando) {
    std::string s;
    if (FILE* f = ::popen(comando.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) s += buf;
        ::pclose(f);
    }
    return s;
}

}  // namespace qor::teste
