#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gravador/gravador.hpp"

namespace qor::teste {

// A toolkit driven by the test: each frame delivers what the test put in `a_entregar`.
class ToolkitFalso : public app::gravador::Toolkit {
public:
    float ppp = 1.0f;
    std::optional<std::pair<float, float>> ponteiro_em_pontos;
    std::vector<app::gravador::ImagemCompartilhada> a_entregar;
    int capturas_pedidas = 0;
    std::vector<std::chrono::milliseconds> repinturas;

    float pixels_por_ponto() const override { return ppp; }
    std::optional<std::pair<float, float>> ponteiro() const override { return ponteiro_em_pontos; }
    std::vector<app::gravador::ImagemCompartilhada> capturas_entregues() override {
        return std::exchange(a_entregar, {});
    }
    void pedir_captura() override { ++capturas_pedidas; }
    void repintar_depois(std::chrono::milliseconds d) override { repinturas.push_back(d); }
};

// A w × h image of one grey level.
app::gravador::ImagemCompartilhada imagem_lisa(int largura, int altura, std::uint8_t cor);

// Waits (polling) until the file exists; false after `limite`.
bool esperar_arquivo(const std::filesystem::path& p, std::chrono::seconds limite);

// What a shell command printed on its standard output.
std::string saida_do_comando(const std::string& comando);

}  // namespace qor::teste
