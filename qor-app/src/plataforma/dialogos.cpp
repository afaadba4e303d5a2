#include "plataforma/dialogos.hpp"

namespace qor::app::plataforma {

std::string filtro_do_zenity(const FiltroDeArquivo& filtro) {
    std::string s = filtro.nome + " |";
    for (const auto& e : filtro.extensoes) s += " *." + e;
    return s;
}

std::expected<std::optional<std::filesystem::path>, std::string> DialogosZenity::perguntar(
    std::vector<std::string> argumentos) {
    if (!ha_tela_grafica()) return std::unexpected(std::string("não há tela para abrir a janela de arquivos"));
    auto r = executar_("zenity", argumentos);
    if (!r) {
        // On a fresh machine the usual cause is the program itself missing: say how to bring it.
        return std::unexpected(std::string(kSemZenity) + " (" + r.error() + ")");
    }
    // zenity answers 0 with the path on its output, 1 when the user cancelled.
    if (r->status != 0) return std::optional<std::filesystem::path>{};
    std::string caminho = std::move(r->texto);
    while (!caminho.empty() && (caminho.back() == '\n' || caminho.back() == '\r')) caminho.pop_back();
    if (caminho.empty()) return std::optional<std::filesystem::path>{};
    return std::optional<std::filesystem::path>{std::filesystem::path(caminho)};
}

std::expected<std::optional<std::filesystem::path>, std::string> DialogosZenity::escolher_para_gravar(
    std::string_view titulo, std::string_view nome_proposto, const FiltroDeArquivo& filtro) {
    return perguntar({"--file-selection", "--save", "--confirm-overwrite", "--title=" + std::string(titulo),
                      "--filename=" + std::string(nome_proposto), "--file-filter=" + filtro_do_zenity(filtro)});
}

std::expected<std::optional<std::filesystem::path>, std::string> DialogosZenity::escolher_para_abrir(
    std::string_view titulo, const FiltroDeArquivo& filtro) {
    return perguntar({"--file-selection", "--title=" + std::string(titulo), "--file-filter=" + filtro_do_zenity(filtro)});
}

}  // namespace qor::app::plataforma
