// Importing a settings package: any file is judged without crashing. One refused leaves every file of
// the data folder byte for byte as it was (and adds none); one taken leaves config.toml as it was,
// keeps each replaced state file's old bytes beside it, writes only files that their owner's reader
// takes, and gives settings that hold nothing that could not be sent and are written and read back
// the same.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "ajustes/ajustes.hpp"
#include "ajustes/pacote.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/importacao.hpp"

namespace fs = std::filesystem;
using namespace qor::app;

namespace {

const fs::path& raiz() {
    static const fs::path r = fs::temp_directory_path() / ("qor-fuzz-pacote-" + std::to_string(::getpid()));
    return r;
}

std::string conteudo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void escrever(const fs::path& p, std::string_view texto) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

std::map<fs::path, std::string> retrato() {
    std::map<fs::path, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(raiz())) {
        r[e.path()] = e.is_regular_file() ? conteudo(e.path()) : std::string("(pasta)");
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* v : {"XDG_CONFIG_HOME", "HOME", "BINANCE_API_KEY", "BINANCE_API_SECRET", "DBUS_SESSION_BUS_ADDRESS"}) {
        ::unsetenv(v);
    }
    ::setenv("APPDATA", (raiz() / "roaming").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    static const VerificadoresDeEstado verificadores = verificadores_de_estado();
    static const std::string config = *Ajustes::padrao().serializar();
    std::error_code ec;
    fs::remove_all(raiz(), ec);
    // What the user has before the import: settings and two state files, one of them not even text.
    escrever(caminho_dos_ajustes(), config);
    const fs::path estado = pasta_de_estado();
    const std::map<std::string, std::string> tinha{{"simulador.json", "{\"antes\": 1}\n"},
                                                   {"pontas-btc.json", std::string("\xff\xfe antes", 8)}};
    for (const auto& [nome, texto] : tinha) escrever(estado / nome, texto);
    const fs::path pacote = raiz() / "qor-exportado.json";
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    escrever(pacote, texto);
    const auto antes = retrato();

    const auto r = importar_pacote(pacote, Ajustes::padrao(), verificadores);
    (void)mensagem_importacao(r, pacote);
    if (!r) {
        if (r.error().empty() || retrato() != antes) std::abort();
        return 0;
    }
    if (conteudo(pacote) != texto || conteudo(caminho_dos_ajustes()) != config) std::abort();
    for (const std::string& nome : r->arquivos) {
        const auto v = verificadores.find(nome);
        if (v == verificadores.end() || !v->second(nome, conteudo(estado / nome))) std::abort();
        if (auto t = tinha.find(nome); t != tinha.end()) {
            if (conteudo(estado / (nome + kSufixoAntesDaImportacao)) != t->second) std::abort();
        }
    }
    for (const auto& [nome, texto_antigo] : tinha) {
        const bool trocado = std::find(r->arquivos.begin(), r->arquivos.end(), nome) != r->arquivos.end();
        if (!trocado && conteudo(estado / nome) != texto_antigo) std::abort();
    }
    for (const auto& [campo, membro] : kCamposEnviados) {
        if (qor::data::por_que_nao_pode_ir(*campo, r->ajustes.*membro)) std::abort();
    }
    auto escrito = r->ajustes.serializar();
    if (!escrito) return 0;
    auto de_novo = ler_ajustes_de_texto(*escrito);
    if (!de_novo || de_novo->serializar() != escrito) std::abort();
    return 0;
}
