#include "gui/janela_de_teste.hpp"

#include <cstdlib>

#include <imgui.h>

#include "ui/janela.hpp"

namespace qor::teste {

bool ha_tela() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

std::expected<app::ui::Imagem, std::string> fotografar(const Fotografia& f, const std::function<void()>& desenhar,
                                                       const std::filesystem::path& png) {
    app::ui::OpcoesDaJanela opcoes;
    opcoes.titulo = "QOR — teste";
    opcoes.maximizada = false;
    opcoes.largura = f.largura;
    opcoes.altura = f.altura;
    opcoes.largura_minima = 100;
    opcoes.altura_minima = 100;
    auto janela = app::ui::JanelaPrincipal::abrir(opcoes);
    if (!janela) {
        return std::unexpected("Pelo OpenGL: " + janela.error());
    }
    app::ui::JanelaPrincipal& j = **janela;
    const auto quadro = [&] {
        app::ui::aplicar_tema(j.estado(), f.tema_escuro);
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("foto", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        if (desenhar) {
            desenhar();
        }
        ImGui::End();
    };
    for (int i = 0; i < f.quadros; ++i) {
        j.passo(quadro, false);
    }
    j.pedir_captura();
    j.passo(quadro, false);
    auto imagem = j.tomar_captura();
    if (!imagem || imagem->rgba.empty()) {
        return std::unexpected(std::string("a captura do quadro veio vazia"));
    }
    if (auto gravou = app::ui::gravar_png(png, *imagem); !gravou) {
        return std::unexpected(gravou.error());
    }
    return std::move(*imagem);
}

}  // namespace qor::teste
