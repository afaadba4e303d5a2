#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/comando.hpp"

namespace qor::app::plataforma {

// One filter of a file dialog: its name and the extensions it lets through (without the dot).
struct FiltroDeArquivo {
    std::string nome;
    std::vector<std::string> extensoes;
};

// The native open and save dialogs. Each waits until the user answers: a path, nothing when the user
// cancelled, or a text when no dialog could be shown at all.
class DialogosDeArquivo {
public:
    virtual ~DialogosDeArquivo() = default;
    virtual std::expected<std::optional<std::filesystem::path>, std::string> escolher_para_gravar(
        std::string_view titulo, std::string_view nome_proposto, const FiltroDeArquivo& filtro) = 0;
    virtual std::expected<std::optional<std::filesystem::path>, std::string> escolher_para_abrir(
        std::string_view titulo, const FiltroDeArquivo& filtro) = 0;
};

// The dialogs of this desktop, through zenity (arguments as a list, never through a shell).
class DialogosZenity : public DialogosDeArquivo {
public:
    explicit DialogosZenity(ExecutarPrograma executar = executar_programa) : executar_(std::move(executar)) {}
    std::expected<std::optional<std::filesystem::path>, std::string> escolher_para_gravar(
        std::string_view titulo, std::string_view nome_proposto, const FiltroDeArquivo& filtro) override;
    std::expected<std::optional<std::filesystem::path>, std::string> escolher_para_abrir(
        std::string_view titulo, const FiltroDeArquivo& filtro) override;

private:
    std::expected<std::optional<std::filesystem::path>, std::string> perguntar(std::vector<std::string> argumentos);
    ExecutarPrograma executar_;
};

// What the user reads when zenity cannot be started.
inline constexpr const char* kSemZenity =
    "a janela de arquivos precisa do programa zenity, que não pôde ser iniciado: instale-o com "
    "\"sudo apt-get install zenity\" (ou rode scripts/instalar-dependencias.sh)";

// zenity's filter argument: "Nome | *.json *.toml".
std::string filtro_do_zenity(const FiltroDeArquivo& filtro);

}  // namespace qor::app::plataforma
