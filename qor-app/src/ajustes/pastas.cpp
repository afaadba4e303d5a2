/*
 * Finds the data and state folders, fills the state folder once from the data root, and tells
 * whether Binance keys are available from the settings or the environment.
 */
#include "ajustes/pastas.hpp"

#include "ajustes/ajustes.hpp"
#include "plataforma/pastas.hpp"
#include "utf8.hpp"

namespace qor::app {

namespace fs = std::filesystem;

fs::path pasta_de_dados() {
    if (auto r = plataforma::pasta_roaming()) return *r / "qor";
    return ".";
}

fs::path pasta_de_estado() { return pasta_de_dados() / "contas" / "sem-conta"; }

std::string variavel_de_ambiente(std::string_view ajuste, std::string_view variavel) {
    const std::string_view aparado = data::aparar(ajuste);
    if (!aparado.empty()) return std::string(aparado);
    return plataforma::ler_variavel(variavel).value_or("");
}

void preparar_pasta_de_estado() {
    const fs::path dados = pasta_de_dados();
    const fs::path estado = pasta_de_estado();
    std::error_code ec;
    // The folder's existence is the only mark that the move was done: once it is there, later
    // starts move nothing.
    if (fs::exists(fs::status(estado, ec))) return;
    fs::create_directories(estado, ec);
    if (ec) return;
    for (std::string_view nome : kArquivosDeEstado) {
        fs::rename(dados / nome, estado / nome, ec);  // a missing file just fails
    }
}

bool chaves_binance(const Ajustes& a) {
    // Papel sends no orders, so the keys count as absent there even when filled in.
    if (a.binance_ambiente == Ambiente::Papel) return false;
    if (variavel_de_ambiente(a.binance_chave, "BINANCE_API_KEY").empty()) return false;
    return !variavel_de_ambiente(a.binance_segredo, "BINANCE_API_SECRET").empty();
}

}  // namespace qor::app
