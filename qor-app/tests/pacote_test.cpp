/*
 * Drives the export and import of the settings package through real files in a per-test folder,
 * then reads back what landed on disk. Exports are compared byte by byte with an expected text
 * built here. Imports go either through the program's own checks of each state file or through
 * checks that accept everything, so a test can isolate how the files are written. The local
 * settings hold credentials, which lets the tests tell whether a secret left in an export or was
 * lost in an import. Several tests then break the input, the disk or a rename and require the
 * earlier files to be intact.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>

#include "ajustes/ajustes.hpp"
#include "ajustes/pacote.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/importacao.hpp"
#include "arquivo_atomico.hpp"
#include "ambiente_qor.hpp"
#include "falhas_do_sistema.hpp"

namespace fs = std::filesystem;
using namespace qor::app;

namespace {

// Holds the settings that each test exports from or imports over. The tests write state files with
// estado() and packages or export targets with arquivo(), so the two kinds never share a folder by
// accident.
class Pacote : public qor::teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        // The defaults plus two recognisable credentials: an export must not contain either
        // string, and an import that brings none must hand both back.
        local_ = Ajustes::padrao();
        local_.binance_chave = "chave-local";
        local_.binance_segredo = "segredo-local";
    }

    fs::path estado(std::string_view nome) const { return pasta_de_estado() / nome; }
    fs::path arquivo(std::string_view nome) const { return pasta_ / nome; }

    // With the program's own checks of each state file.
    std::expected<Importado, std::string> importar(const fs::path& caminho) const {
        // local_ is passed as the base of the import: values the package leaves out, such as the
        // credentials, are expected to come back from it.
        return importar_pacote(caminho, local_, verificadores_de_estado());
    }
    // With every state file taken as it is: for what the writing of the files does.
    std::expected<Importado, std::string> importar_sem_verificar(const fs::path& caminho) const {
        // One entry is made for each name in kArquivosDeEstado, so the map has the same names as
        // the list the program recognises and no file is refused for its content.
        VerificadoresDeEstado todos;
        for (std::string_view nome : kArquivosDeEstado) {
            todos.emplace(std::string(nome), [](std::string_view, std::string_view) -> std::expected<void, std::string> {
                return {};
            });
        }
        return importar_pacote(caminho, local_, todos);
    }

    Ajustes local_;
};

// The settings text of the defaults as exported: key and secret always empty.
std::string toml_exportado(const Ajustes& a) {
    // Works on a copy, so the caller's settings keep their credentials for later assertions.
    Ajustes c = a;
    c.binance_chave.clear();
    c.binance_segredo.clear();
    return *c.serializar();
}

// Escapes just newline, quote and backslash, which is enough for the settings text used here. For
// example, a line holding x = "" and its newline becomes x = \"\"\n inside one pair of quotes. A
// setting with another control character would need a further case.
std::string como_json(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '\n') {
            r += "\\n";
        } else if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

}  // namespace

TEST_F(Pacote, ExportaSoAjustesQuandoNaoHaArquivos) {
    const fs::path destino = arquivo("qor-exportado.json");
    auto r = exportar_pacote(local_, destino);
    ASSERT_TRUE(r.has_value()) << r.error();
    // The count covers state files only, not the settings. Zero makes mensagem_exportacao speak of
    // the settings alone; the next test gets 2 and the longer wording.
    EXPECT_EQ(*r, 0u);
    EXPECT_EQ(conteudo(destino),
              "{\n  \"qor_exportado\": 1,\n  \"ajustes\": " + como_json(toml_exportado(local_)) + ",\n  \"arquivos\": {}\n}");
    // Searches the raw bytes as well, so this check does not depend on toml_exportado having
    // blanked the right fields.
    EXPECT_EQ(conteudo(destino).find("segredo-local"), std::string::npos);
    EXPECT_EQ(conteudo(destino).find("chave-local"), std::string::npos);
    EXPECT_EQ(mensagem_exportacao(r, destino), "Ajustes gravados em " + destino.string() + ".");
}

TEST_F(Pacote, ExportaArquivosDeEstadoPorNomeComChavesOrdenadas) {
    escrever(estado("simulador.json"), "{\"dias\": [], \"b\": 1.50, \"a\": null}");
    escrever(estado("futuros-qor.json"), "[1]");
    escrever(estado("estranho.json"), "{}");  // not a state file
    const fs::path destino = arquivo("saida.json");
    auto r = exportar_pacote(local_, destino);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, 2u);
    // State files are parsed and written out again rather than copied: the keys b, dias, a come
    // out as a, b, dias, 1.50 becomes 1.5, and the nesting is indented by two spaces per level.
    EXPECT_EQ(conteudo(destino), "{\n  \"qor_exportado\": 1,\n  \"ajustes\": " + como_json(toml_exportado(local_)) +
                                     ",\n  \"arquivos\": {\n"
                                     "    \"futuros-qor.json\": [\n      1\n    ],\n"
                                     "    \"simulador.json\": {\n"
                                     "      \"a\": null,\n      \"b\": 1.5,\n      \"dias\": []\n    }\n  }\n}");
    EXPECT_EQ(mensagem_exportacao(r, destino), "Ajustes, carteiras e análises gravados em " + destino.string() + ".");
}

TEST_F(Pacote, EstadoIlegivelImpedeAExportacao) {
    struct Caso {
        const char* nome;
        std::string conteudo;
        std::string mensagem;
    };
    // The column in the first message counts from 1: in {"analises": [} the bracket is character
    // 14 and the brace that cannot start a value is character 15. The second message stops at the
    // colon, so it is compared as a prefix.
    const Caso casos[] = {
        {"simulador-ia.json", "{\"analises\": [}",
         "Não consegui gravar: simulador-ia.json está ilegível: expected value at line 1 column 15"},
        // Not text: the package would say it holds the lists while this one stayed out.
        {"pontas-btc.json", "\xff", "Não consegui gravar: pontas-btc.json está ilegível: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A readable file sits beside the bad one, so the test shows that one illegible file stops
        // the whole export instead of being left out of it.
        escrever(estado("simulador.json"), "{}");
        escrever(estado(c.nome), c.conteudo);
        const fs::path destino = arquivo("saida.json");
        auto r = exportar_pacote(local_, destino);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(mensagem_exportacao(r, destino).starts_with(c.mensagem)) << mensagem_exportacao(r, destino);
        EXPECT_FALSE(fs::exists(destino));
        // Removed so that the next round can fail only because of its own file.
        fs::remove(estado(c.nome));
    }
}

TEST_F(Pacote, ImportaPacoteEGuardaOQueHaviaSemNuncaPerderCopia) {
    escrever(estado("simulador.json"), "original");
    // Packs the tolerated oddities into one input: leading blank lines, an unknown member, a
    // format number other than 1, a null state file, and a name that climbs out of the state
    // folder.
    const std::string pacote =
        "\n\n  {\"extra\": {\"x\": [1]}, \"qor_exportado\": 7, \"ajustes\": \"tema_escuro = true\\n\","
        " \"arquivos\": {\"simulador.json\": {\"b\": 2, \"a\": 1}, \"pontas-btc.json\": null, \"../fora.json\": 1}}";
    escrever(arquivo("p.json"), pacote);
    auto r = importar_sem_verificar(arquivo("p.json"));
    ASSERT_TRUE(r.has_value()) << r.error();
    // The names come back in key order, not in package order, and the unrecognised ../fora.json is
    // dropped without failing the import.
    EXPECT_EQ(r->arquivos, (std::vector<std::string>{"pontas-btc.json", "simulador.json"}));
    EXPECT_TRUE(r->ajustes.tema_escuro);
    EXPECT_EQ(r->ajustes.binance_segredo, "segredo-local");
    EXPECT_EQ(r->ajustes.cache, local_.cache);
    EXPECT_EQ(conteudo(estado("simulador.json")), "{\n  \"a\": 1,\n  \"b\": 2\n}");
    // A null member is still content: it is written as the text null, not treated as absent.
    EXPECT_EQ(conteudo(estado("pontas-btc.json")), "null");
    EXPECT_EQ(conteudo(estado("simulador.json.antes-da-importacao")), "original");
    // There was no earlier pontas-btc.json, so there is nothing to back up.
    EXPECT_FALSE(fs::exists(estado("pontas-btc.json.antes-da-importacao")));
    EXPECT_FALSE(fs::exists(pasta_de_estado().parent_path() / "fora.json"));
    EXPECT_EQ(mensagem_importacao(r, arquivo("p.json")),
              "Ajustes, carteiras e análises lidos de " + arquivo("p.json").string() +
                  ". O que havia aqui ficou guardado ao lado, com \".antes-da-importacao\" no nome.");

    // A second import keeps the first backup and puts what it replaces beside it.
    escrever(estado("simulador.json"), "trabalho depois da primeira");
    ASSERT_TRUE(importar_sem_verificar(arquivo("p.json")).has_value());
    EXPECT_EQ(conteudo(estado("simulador.json.antes-da-importacao")), "original");
    EXPECT_EQ(conteudo(estado("simulador.json.antes-da-importacao-2")), "trabalho depois da primeira");
    // A content already kept is not copied again.
    ASSERT_TRUE(importar_sem_verificar(arquivo("p.json")).has_value());
    // The import just before this one found the package's own content in place and kept it as
    // backup 3. This one finds the same content again, already held by backup 3, so no backup 4
    // appears.
    ASSERT_TRUE(importar_sem_verificar(arquivo("p.json")).has_value());
    EXPECT_EQ(conteudo(estado("simulador.json.antes-da-importacao-3")), "{\n  \"a\": 1,\n  \"b\": 2\n}");
    EXPECT_FALSE(fs::exists(estado("simulador.json.antes-da-importacao-4")));
}

TEST_F(Pacote, FalhaNoMeioNaoTrocaNenhumArquivo) {
    escrever(estado("simulador.json"), "antigo 1");
    escrever(estado("simulador-ia.json"), "antigo 2");
    // The second member (in key order) cannot be staged: the disk fills up under it.
    escrever(arquivo("p.json"), R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {"simulador-ia.json": [], )"
                                R"("simulador.json": ")" + std::string(4096, 'x') + "\"}}");
    // Declared outside the block so that the size limit is lifted before the assertions run, while
    // the result stays available to them.
    std::expected<Importado, std::string> r;
    {
        // The 4096 letters of simulador.json exceed 1024 bytes, while the [] of simulador-ia.json
        // fits. The latter comes first in key order because '-' sorts before '.', so the failure
        // strikes after one member was staged successfully.
        qor::teste::LimiteDeTamanhoDeArquivo limite(1024);
        r = importar_sem_verificar(arquivo("p.json"));
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(conteudo(estado("simulador.json")), "antigo 1");
    EXPECT_EQ(conteudo(estado("simulador-ia.json")), "antigo 2");
    for (const auto& e : fs::directory_iterator(pasta_de_estado()))
        EXPECT_NE(e.path().extension(), ".parcial") << e.path();
    // Even the member that was staged without trouble leaves no backup behind when the import
    // fails.
    EXPECT_FALSE(fs::exists(estado("simulador-ia.json.antes-da-importacao")));
    EXPECT_TRUE(mensagem_importacao(r, arquivo("p.json")).starts_with("Não consegui ler: "));
}

TEST_F(Pacote, FalhaAoTrocarDevolveOQueJaFoiTrocado) {
    // futuros-qor.json was not there, simulador-ia.json was; both are replaced before the
    // rename of simulador.json fails.
    escrever(estado("simulador-ia.json"), "antigo 2");
    escrever(estado("simulador.json"), "antigo 1");
    escrever(arquivo("p.json"), R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {"futuros-qor.json": 1, )"
                                R"("simulador-ia.json": 2, "simulador.json": 3}})");
    // The fault targets the last of the three names in key order, so two replacements already
    // stand when it strikes and both have to be undone.
    qor::teste::falhar_renomeacao_para(estado("simulador.json"), EIO);
    auto r = importar_sem_verificar(arquivo("p.json"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "erro de leitura ou gravação no disco");
    // Undoing means removal for a file that did not exist before, and the old content for one that
    // did.
    EXPECT_FALSE(fs::exists(estado("futuros-qor.json")));
    EXPECT_EQ(conteudo(estado("simulador-ia.json")), "antigo 2");
    EXPECT_EQ(conteudo(estado("simulador.json")), "antigo 1");
    for (const auto& e : fs::directory_iterator(pasta_de_estado()))
        EXPECT_NE(e.path().extension(), ".parcial") << e.path();

    // With the fault gone the same package goes in whole.
    auto de_novo = importar_sem_verificar(arquivo("p.json"));
    // No call here switches the fault off: the retry relies on the first import having used it up.
    ASSERT_TRUE(de_novo.has_value()) << de_novo.error();
    EXPECT_EQ(de_novo->arquivos.size(), 3u);
    EXPECT_EQ(conteudo(estado("futuros-qor.json")), "1");
    EXPECT_EQ(conteudo(estado("simulador.json")), "3");
}

TEST_F(Pacote, ArquivoDeAjustesSozinho) {
    const struct {
        const char* nome;
        const char* texto;
        bool tema_escuro;
    } casos[] = {
        {"config.toml", "tema_escuro = true\nbinance_chave = \"\"\n", true},
        {"so uma chave nossa", "tema_escuro = false\n[outra]\nx = 1\n", false},
    };
    // Both rounds import over this same config.toml. The import returns the new settings without
    // saving them, so the second round meets the same content and needs no second backup.
    escrever(caminho_dos_ajustes(), "escala = 1.5\n");
    for (const auto& c : casos) {
        escrever(arquivo("a.toml"), c.texto);
        auto r = importar(arquivo("a.toml"));
        ASSERT_TRUE(r.has_value()) << c.nome << ": " << r.error();
        EXPECT_TRUE(r->arquivos.empty()) << c.nome;
        EXPECT_EQ(r->ajustes.tema_escuro, c.tema_escuro) << c.nome;
        // The first case carries an explicitly empty key, the second none at all; either way the
        // local one survives.
        EXPECT_EQ(r->ajustes.binance_chave, "chave-local") << c.nome;
        EXPECT_EQ(r->ajustes.binance_segredo, "segredo-local") << c.nome;
        EXPECT_EQ(mensagem_importacao(r, arquivo("a.toml")), "Ajustes lidos de " + arquivo("a.toml").string() + ".");
    }
    EXPECT_FALSE(fs::exists(pasta_de_estado()));
    // The settings about to be saved over are kept beside config.toml, once for the same content.
    EXPECT_EQ(conteudo(caminho_dos_ajustes()), "escala = 1.5\n");
    // += appends to the file name itself, giving config.toml.antes-da-importacao; the / operator
    // would look for a file inside a folder called config.toml.
    EXPECT_EQ(conteudo(fs::path(caminho_dos_ajustes()) += ".antes-da-importacao"), "escala = 1.5\n");
    EXPECT_FALSE(fs::exists(fs::path(caminho_dos_ajustes()) += ".antes-da-importacao-2"));
}

TEST_F(Pacote, ErrosDeImportacao) {
    const struct {
        const char* nome;
        const char* texto;
        const char* mensagem;
    } casos[] = {
        {"sem ajustes", R"({"qor_exportado": 1})",
         "Não consegui ler: não é um arquivo exportado pelo QOR (missing field `ajustes` at line 1 column 20)"},
        {"json quebrado", R"({"qor_exportado": 1, "ajustes": ""  )",
         "Não consegui ler: não é um arquivo exportado pelo QOR (EOF while parsing an object at line 1 column 36)"},
        {"ajustes ilegiveis", R"({"qor_exportado": 1, "ajustes": "coluna = "})", nullptr},
        {"toml quebrado", "tema_escuro = talvez", nullptr},
        {"vazio", "", "Não consegui ler: não é um arquivo de ajustes do QOR: está vazio"},
        {"so espacos", "  \n\t ", "Não consegui ler: não é um arquivo de ajustes do QOR: está vazio"},
        {"toml de outro programa", "[package]\nname = \"x\"\n[dependencies]\nserde = \"1\"\n",
         "Não consegui ler: não é um arquivo de ajustes do QOR: nenhuma das chaves dele (dependencies, package) é do "
         "QOR"},
        {"pacote com ajustes vazios", R"({"qor_exportado": 1, "ajustes": ""})",
         "Não consegui ler: não é um arquivo de ajustes do QOR: está vazio"},
        {"estado que o leitor recusa",
         R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {"futuros-qor.json": {"ligado": 1},)"
         R"( "simulador.json": {"listas": []}}})",
         "Não consegui ler: futuros-qor.json está ilegível: invalid type: integer `1`, expected a boolean at line 2 "
         "column 13"},
        {"estado de versao mais nova",
         R"({"qor_exportado": 1, "ajustes": "tema_escuro = true", "arquivos": {"simulador.json": )"
         R"({"listas": [], "versao": 2}}})",
         "Não consegui ler: simulador.json foi gravado por uma versão mais nova do QOR (traz \"versao\", que esta "
         "versão não conhece)"},
    };
    // Gives every failing case something it could have damaged; the checks after the loop cover
    // all of them together.
    escrever(caminho_dos_ajustes(), "escala = 1.5\n");
    for (const auto& c : casos) {
        escrever(arquivo("x"), c.texto);
        auto r = importar(arquivo("x"));
        ASSERT_FALSE(r.has_value()) << c.nome;
        if (c.mensagem) {
            EXPECT_EQ(mensagem_importacao(r, arquivo("x")), c.mensagem) << c.nome;
        }
    }
    auto ausente = importar(arquivo("nao-existe.json"));
    EXPECT_EQ(mensagem_importacao(ausente, arquivo("nao-existe.json")), "Não consegui ler: arquivo ou programa não encontrado");
    // Nothing was written: no state file, and config.toml neither replaced nor copied.
    EXPECT_FALSE(fs::exists(pasta_de_estado()));
    EXPECT_EQ(conteudo(caminho_dos_ajustes()), "escala = 1.5\n");
    EXPECT_FALSE(fs::exists(fs::path(caminho_dos_ajustes()) += ".antes-da-importacao"));
}

namespace {

// The import says which address moved: a package that moves only the prompt service names that service and
// the token it dropped, and the AI's key, whose address stayed, is kept and not named.
TEST_F(Pacote, ImportacaoDizQualEnderecoMudou) {
    // Both services get an address and a credential, and the package repeats the first address but
    // changes the second. Only a comparison made per service gives the result expected below.
    local_.ia_servidor_chat = "https://ia.example.com";
    local_.ia_chave = "chave-da-ia";
    local_.ia_servidor_prompt = "https://prompts.example.com/APIApp";
    local_.ia_acesso = "acesso-local";
    escrever(arquivo("p.toml"), "ia_servidor_chat = \"https://ia.example.com\"\n"
                                "ia_servidor_prompt = \"https://outro.example.com/APIApp\"\n");
    auto r = importar(arquivo("p.toml"));
    ASSERT_TRUE(r) << r.error();
    // The package mentions neither credential, so the empty token below is a deliberate clearing:
    // a credential is kept only while its own server stays the same.
    EXPECT_EQ(r->ajustes.ia_chave, "chave-da-ia");
    EXPECT_EQ(r->ajustes.ia_acesso, "");
    EXPECT_EQ(mensagem_importacao(r, arquivo("p.toml")),
              "Ajustes lidos de " + arquivo("p.toml").string() +
                  ". O endereço do serviço de prompts aponta para outro servidor, então o acesso ao serviço de "
                  "prompts foi apagado: informe de novo nos Ajustes.");
}

}  // namespace
