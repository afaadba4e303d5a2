/*
 * Checks how settings, secrets and saved state are located, read, written and recovered, using
 * real files in a temporary data folder. The fixture sets APPDATA to that folder and clears the
 * other variables before each test, so results do not depend on the machine. Rules about text go
 * straight through ler_ajustes_de_texto and serializar, while start and save go through
 * GuardaDosAjustes, which joins config.toml with a credential store. That store is the credential
 * file or the in-memory CofreDeTeste, which can be told to fail. A guard remembers what its load
 * found, so tests about an ordinary save load and save through the same one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "ajustes/ajustes.hpp"
#include "ajustes/arquivo_estado.hpp"
#include "ajustes/pastas.hpp"
#include "arquivo_atomico.hpp"
#include "json/valor.hpp"
#include "ambiente_qor.hpp"
#include "plataforma/credenciais.hpp"
#include "plataforma/pastas.hpp"

namespace fs = std::filesystem;
using namespace qor::app;
using qor::teste::AmbienteQor;

namespace {


// The table comes after every top-level key because TOML assigns each key below a header to that
// table. It has no line for busca, which is not saved.
constexpr std::string_view kRankingPadrao =
    "\n"
    "[ranking]\n"
    "so_negativo = false\n"
    "so_perto_do_flip = false\n"
    "perto_pct = 0.05\n"
    "esconder_iliquidos = true\n"
    "coluna = \"Normalizado\"\n"
    "crescente = false\n";

// `cache` arrives already quoted, so the caller decides which kind of TOML string is expected.
std::string linhas_padrao(const std::string& cache) {
    // The scale is a float written as a double: 1.1f widens to 1.10000002384185791..., and
    // 1.100000023841858 is the shortest text that reads back as that double.
    return "base_oi = \"total\"\n"
           "convencao = \"classica\"\n"
           "min_oi = 1.0\n"
           "cache = " + cache + "\n"
           "tema_escuro = false\n"
           "escala = 1.100000023841858\n"
           "binance_ambiente = \"papel\"\n"
           "binance_chave = \"\"\n"
           "binance_segredo = \"\"\n"
           "contratos_por_perna = 0.01\n"
           "contratos_por_perna_deribit = 0.1\n"
           "menu_recolhido = false\n" + std::string(kRankingPadrao);
}

}  // namespace

// ---- folders and environment ----

using Pastas = AmbienteQor;

// The folder is looked up again on each call, in the order APPDATA, XDG_CONFIG_HOME, HOME, current
// folder. Each step removes or spoils the variable that answered before, so the next one has to.
TEST_F(Pastas, PastaDeDadosSegueAppdataXdgHomeEPonto) {
    EXPECT_EQ(pasta_de_dados(), dados());
    // The state folder hangs below whatever the data folder is, so it moves along with each
    // fallback.
    EXPECT_EQ(pasta_de_estado(), dados() / "contas" / "sem-conta");
    ::unsetenv("APPDATA");
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    ::setenv("HOME", "/casa", 1);
    EXPECT_EQ(pasta_de_dados(), fs::path("/xdg/qor"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(pasta_de_dados(), fs::path("/casa/.config/qor"));
    ::setenv("HOME", "relativa", 1);  // a path that depends on the current folder is no answer
    // This last fallback is the bare current folder, without the "qor" level that the other
    // answers add.
    EXPECT_EQ(pasta_de_dados(), fs::path("."));
    EXPECT_EQ(pasta_de_estado(), fs::path("./contas/sem-conta"));
}

// The setting is trimmed and wins if anything remains. Otherwise the variable is returned with its
// own blanks intact: "  chave  " gives "chave", but " \t " gives " da variavel ".
TEST_F(Pastas, VariavelDeAmbienteSoQuandoOAjusteEstaVazio) {
    ::setenv("BINANCE_API_KEY", " da variavel ", 1);
    const struct {
        const char* ajuste;
        const char* esperado;
    } casos[] = {
        {"  chave  ", "chave"},
        {"", " da variavel "},
        {" \t ", " da variavel "},
    };
    for (const auto& c : casos) EXPECT_EQ(variavel_de_ambiente(c.ajuste, "BINANCE_API_KEY"), c.esperado) << c.ajuste;
    // The fixture cleared this variable, and an unset one reads as empty text instead of an error.
    EXPECT_EQ(variavel_de_ambiente("", "BINANCE_API_SECRET"), "");
    ::setenv("BINANCE_API_SECRET", "\xff\xfe", 1);  // not valid text
    // The bytes FF and FE never occur in UTF-8, so the value counts as if the variable were unset.
    EXPECT_EQ(variavel_de_ambiente("", "BINANCE_API_SECRET"), "");
}

// True needs three things together: an environment other than Papel, a key and a secret. The
// secret may come from the variable, as the two Demo cases show with the same empty setting.
TEST_F(Pastas, ChavesBinancePedemAmbienteChaveESegredo) {
    const struct {
        Ambiente ambiente;
        const char* chave;
        const char* segredo;
        // Null leaves the variable unset for that case.
        const char* env_segredo;
        bool esperado;
    } casos[] = {
        {Ambiente::Papel, "k", "s", nullptr, false},
        {Ambiente::Real, "k", "s", nullptr, true},
        {Ambiente::Demo, "k", "", nullptr, false},
        {Ambiente::Demo, "k", "", "do ambiente", true},
        {Ambiente::Real, "", "s", nullptr, false},
    };
    // The variable is removed at the top of each round, or the fourth case's secret would still be
    // there for the fifth.
    for (const auto& c : casos) {
        ::unsetenv("BINANCE_API_SECRET");
        if (c.env_segredo) ::setenv("BINANCE_API_SECRET", c.env_segredo, 1);
        Ajustes a;
        a.binance_ambiente = c.ambiente;
        a.binance_chave = c.chave;
        a.binance_segredo = c.segredo;
        EXPECT_EQ(chaves_binance(a), c.esperado) << c.chave << "/" << c.segredo;
    }
}

// The existence of the state folder is what marks the move as done. Files are picked by name, so
// outro.json stays in the root while the simulator and pontas files go.
TEST_F(Pastas, PrimeiroInicioMoveOsArquivosDaRaizSoUmaVez) {
    escrever(dados() / "simulador.json", "{\"a\": 1}");
    escrever(dados() / "pontas-btc.json", "{}");
    escrever(dados() / "outro.json", "{}");
    preparar_pasta_de_estado();
    EXPECT_EQ(conteudo(pasta_de_estado() / "simulador.json"), "{\"a\": 1}");
    EXPECT_TRUE(fs::exists(pasta_de_estado() / "pontas-btc.json"));
    // The file is moved, not copied: a leftover in the root would be a second, ageing version of
    // the same state.
    EXPECT_FALSE(fs::exists(dados() / "simulador.json"));
    EXPECT_TRUE(fs::exists(dados() / "outro.json"));
    // An existing state folder is never filled from the root again.
    escrever(dados() / "simulador.json", "novo");
    // The folder now exists, so the new root file is neither moved nor allowed to overwrite the
    // state saved since.
    preparar_pasta_de_estado();
    EXPECT_EQ(conteudo(dados() / "simulador.json"), "novo");
    EXPECT_EQ(conteudo(pasta_de_estado() / "simulador.json"), "{\"a\": 1}");
}

// ---- config.toml ----

class ConfigToml : public AmbienteQor {
protected:
    // config.toml and the credential file of the data folder as one run of the program sees them.
    static GuardaDosAjustes execucao() {
        // Each call builds a new guard that remembers nothing, as after a restart. With the
        // session bus variable cleared by the fixture, the system store is the credential file in
        // the data folder.
        return GuardaDosAjustes(plataforma::credenciais_do_sistema(pasta_de_dados()));
    }
    // The guard is gone when this returns, so a save made afterwards through another guard does
    // not know what this load found. Tests that depend on that memory keep a guard of their own.
    static AjustesCarregados carregar_ajustes() { return execucao().carregar(); }
};

TEST_F(ConfigToml, PadraoNoLayoutExato) {
    const Ajustes a = Ajustes::padrao();
    EXPECT_EQ(a.cache, dados() / "cache");
    // The default cache path lies inside the temporary folder, so the expected text has to be
    // built at run time.
    EXPECT_EQ(*a.serializar(), linhas_padrao("\"" + (dados() / "cache").string() + "\""));
}

// Optional keys are written only when set, each at a fixed place among the others, and the
// resulting text must read back to equal settings.
TEST_F(ConfigToml, OpcionaisNosSeusLugaresECaminhoComBarraInvertida) {
    Ajustes a = Ajustes::padrao();
    // Backslashes would need escaping in a double-quoted TOML string, so this path is expected in
    // single quotes, where they stand for themselves.
    a.cache = "C:\\Users\\ana\\AppData\\Roaming\\qor\\cache";
    a.taxa_manual = 0.128;
    a.ultimo_ativo = "PETR4";
    // Written as 2.0, which keeps the value a TOML float instead of an integer.
    a.min_oi = 2;
    // 1.25 is exact in binary, so it gains no extra digits on the way to double, unlike the
    // default 1.1.
    a.escala = 1.25f;
    // A tab goes in a literal string; a key, which could not be sent with one, is no longer the place for it.
    a.ia_escolhido = "aspas \" e \\ e\ttab";
    a.ranking.busca = "nunca gravada";
    const std::string esperado =
        "base_oi = \"total\"\n"
        "convencao = \"classica\"\n"
        "min_oi = 2.0\n"
        "cache = 'C:\\Users\\ana\\AppData\\Roaming\\qor\\cache'\n"
        "taxa_manual = 0.128\n"
        "ultimo_ativo = \"PETR4\"\n"
        "tema_escuro = false\n"
        "escala = 1.25\n"
        "binance_ambiente = \"papel\"\n"
        "binance_chave = \"\"\n"
        "binance_segredo = \"\"\n"
        "contratos_por_perna = 0.01\n"
        "contratos_por_perna_deribit = 0.1\n"
        "menu_recolhido = false\n"
        "ia_escolhido = 'aspas \" e \\ e\ttab'\n" + std::string(kRankingPadrao);
    EXPECT_EQ(*a.serializar(), esperado);
    auto lido = ler_ajustes_de_texto(esperado);
    ASSERT_TRUE(lido.has_value()) << lido.error();
    // The search text was left out of the file, so it must be cleared here before the settings
    // read back can compare equal.
    a.ranking.busca.clear();
    EXPECT_EQ(*lido, a);

    Ajustes b = Ajustes::padrao();
    // A Linux path may hold any bytes, but TOML text must be UTF-8. The write fails with an error
    // instead of altering the path.
    b.cache = fs::path("/tmp/\xff");
    EXPECT_EQ(b.serializar().error(), "path contains invalid UTF-8 characters");
}

// Missing and unknown keys are harmless and leave the defaults, and an integer is accepted where a
// float is wanted. A wrong type, a misspelt variant or a repeated key makes the whole text fail,
// so no half-read settings come out.
TEST_F(ConfigToml, RegrasDeLeitura) {
    const struct {
        const char* nome;
        const char* texto;
        bool lido;
        // Null for the texts that must fail, since they yield no settings to check.
        void (*confere)(const Ajustes&);
    } casos[] = {
        {"vazio", "", true, [](const Ajustes& a) { EXPECT_EQ(a, Ajustes::padrao()); }},
        {"so o tema", "tema_escuro = true\n", true, [](const Ajustes& a) {
             Ajustes p = Ajustes::padrao();
             p.tema_escuro = true;
             EXPECT_EQ(a, p);
         }},
        {"chave e tabela desconhecidas", "xyz = [1, 2]\n[outra]\na = 1\n[ranking]\nnada = 'x'\n", true,
         [](const Ajustes& a) { EXPECT_EQ(a, Ajustes::padrao()); }},
        {"inteiro num float", "min_oi = 2\n", true, [](const Ajustes& a) { EXPECT_EQ(a.min_oi, 2.0); }},
        {"escala", "escala = 1.1\n", true, [](const Ajustes& a) { EXPECT_EQ(a.escala, 1.1f); }},
        {"ranking so com coluna", "[ranking]\ncoluna = \"Flip\"\n", true, [](const Ajustes& a) {
             // Giving one member of the table leaves the others at their defaults; it does not
             // reset the table.
             FiltrosRanking f;
             f.coluna = ColunaRanking::Flip;
             EXPECT_EQ(a.ranking, f);
         }},
        {"ranking inline", "ranking = { crescente = true }\n", true,
         [](const Ajustes& a) { EXPECT_TRUE(a.ranking.crescente); }},
        {"membro com letra trocada", "[ranking]\ncoluna = \"normalizado\"\n", false, nullptr},
        {"ambiente em maiusculas", "binance_ambiente = \"Real\"\n", false, nullptr},
        {"ranking como texto", "ranking = \"x\"\n", false, nullptr},
        {"chave repetida", "min_oi = 1.0\nmin_oi = 2.0\n", false, nullptr},
        {"bool como texto", "tema_escuro = \"true\"\n", false, nullptr},
        {"data no lugar de texto", "ultimo_ativo = 2024-01-01\n", false, nullptr},
        {"sintaxe", "min_oi = \n", false, nullptr},
    };
    for (const auto& c : casos) {
        auto r = ler_ajustes_de_texto(c.texto);
        ASSERT_EQ(r.has_value(), c.lido) << c.nome << ": " << (r ? "" : r.error());
        if (r && c.confere) c.confere(*r);
    }
    // The position is that of the value, not the key: in `coluna = "normalizado"` the opening
    // quote is the tenth character. The key is named with its table in front.
    EXPECT_EQ(ler_ajustes_de_texto("[ranking]\ncoluna = \"normalizado\"\n").error(),
              "unknown variant `normalizado`, expected one of `Ticker`, `Qor`, `Normalizado`, `Flip`, `Volume` "
              "for key `ranking.coluna` at line 2 column 10");
    EXPECT_EQ(ler_ajustes_de_texto("tema_escuro = 1\n").error(),
              "invalid type: integer `1`, expected a boolean for key `tema_escuro` at line 1 column 15");
}

// Found by fuzzing: a huge or tiny real was written with every digit, longer than the TOML
// reader takes, and the saved file could no longer be read (every setting back to default).
TEST_F(ConfigToml, NumeroEnormeGravadoSeLeDeNovo) {
    // Each text is read, written and read again. The two sets of settings are compared, not the
    // texts, because a number such as 10e155 may come back in another notation.
    for (const char* texto : {"tema = true\nmin_oi = 10e155", "min_oi = 1e-300\n", "taxa_manual = -2.5e200\n"}) {
        auto lido = ler_ajustes_de_texto(texto);
        ASSERT_TRUE(lido) << texto;
        auto escrito = lido->serializar();
        ASSERT_TRUE(escrito) << texto;
        auto de_novo = ler_ajustes_de_texto(*escrito);
        ASSERT_TRUE(de_novo) << texto << ": " << de_novo.error();
        EXPECT_EQ(*de_novo, *lido) << texto;
    }
}

// A missing file is the normal first start, so it must stay distinct from an unreadable one, which
// warns.
TEST_F(ConfigToml, AusenteDaOPadraoSemAviso) {
    auto c = carregar_ajustes();
    EXPECT_EQ(c.ajustes, Ajustes::padrao());
    EXPECT_FALSE(c.aviso.has_value());
}

// One bad value sends every setting back to its default, even the valid min_oi = 3.0. The next
// save would overwrite what the user wrote, so the load makes the copy first.
TEST_F(ConfigToml, IlegivelGuardaUmaCopiaAntesDeSerSubstituido) {
    const std::string ruim = "min_oi = 3.0\n[ranking]\ncoluna = \"normalizado\"\n";
    escrever(config(), ruim);
    auto c = carregar_ajustes();
    EXPECT_EQ(c.ajustes, Ajustes::padrao());
    ASSERT_TRUE(c.aviso.has_value());
    EXPECT_NE(c.aviso->find("config.toml está ilegível (unknown variant `normalizado`"), std::string::npos) << *c.aviso;
    EXPECT_NE(c.aviso->find("config.toml.ilegivel"), std::string::npos) << *c.aviso;
    EXPECT_EQ(conteudo(dados() / "config.toml.ilegivel"), ruim);

    // Loading the same file again reuses its copy.
    carregar_ajustes();
    EXPECT_FALSE(fs::exists(dados() / "config.toml.ilegivel-2"));

    // The save replaces the file; the copy stays. Another bad file never replaces it.
    ASSERT_TRUE(execucao().gravar(c.ajustes).has_value());
    EXPECT_EQ(conteudo(config()), linhas_padrao("\"" + (dados() / "cache").string() + "\""));
    escrever(config(), "outro = ");
    carregar_ajustes();
    EXPECT_EQ(conteudo(dados() / "config.toml.ilegivel"), ruim);
    // The plain name already holds different content, so the second bad file gets a numbered name.
    EXPECT_EQ(conteudo(dados() / "config.toml.ilegivel-2"), "outro = ");
}

// A byte that is not UTF-8 takes the same path as a syntax error: defaults, a notice and a copy.
TEST_F(ConfigToml, NaoUtf8ContaComoIlegivel) {
    escrever(config(), "ultimo_ativo = \"\xff\"\n");
    auto c = carregar_ajustes();
    EXPECT_EQ(c.ajustes, Ajustes::padrao());
    EXPECT_TRUE(c.aviso.has_value());
    EXPECT_TRUE(fs::exists(dados() / "config.toml.ilegivel"));
}

TEST_F(ConfigToml, SegredoNuncaVaiParaOArquivo) {
    Ajustes a = Ajustes::padrao();
    a.binance_chave = "minha-chave";
    a.binance_segredo = "meu-segredo";
    GuardaDosAjustes guarda = execucao();
    ASSERT_TRUE(guarda.gravar(a).has_value());
    const std::string texto = conteudo(config());
    EXPECT_EQ(texto.find("meu-segredo"), std::string::npos);
    // The secret's line stays in the file with an empty value, so the layout is the same with or
    // without a secret.
    EXPECT_NE(texto.find("binance_chave = \"minha-chave\"\nbinance_segredo = \"\"\n"), std::string::npos);

    const fs::path cofre = plataforma::arquivo_de_credenciais(dados());
    struct stat st {};
    ASSERT_EQ(::stat(cofre.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto c = carregar_ajustes();
    // A new guard puts the file and the store back together, so the settings match in full, secret
    // included.
    EXPECT_EQ(c.ajustes, a);
    EXPECT_FALSE(c.aviso.has_value());

    // Clearing the secret removes it from the store.
    a.binance_segredo.clear();
    ASSERT_TRUE(guarda.gravar(a).has_value());
    EXPECT_EQ(conteudo(cofre).find("meu-segredo"), std::string::npos);
    EXPECT_EQ(carregar_ajustes().ajustes.binance_segredo, "");
}

// Covers a config.toml that still carries the secret in plain text. Loading alone moves it to the
// store and rewrites the file, without waiting for a save.
TEST_F(ConfigToml, SegredoAntigoNoArquivoEMigradoAoCarregar) {
    escrever(config(), "binance_chave = \"k\"\nbinance_segredo = \"antigo\"\ntema_escuro = true\n");
    auto c = carregar_ajustes();
    EXPECT_FALSE(c.aviso.has_value());
    EXPECT_EQ(c.ajustes.binance_segredo, "antigo");
    EXPECT_TRUE(c.ajustes.tema_escuro);
    EXPECT_EQ(conteudo(config()).find("antigo"), std::string::npos);
    // Reads the store directly, which proves the secret is there and was not merely carried along
    // in the loaded settings.
    plataforma::CredenciaisEmArquivo cofre{plataforma::arquivo_de_credenciais(dados())};
    EXPECT_EQ(cofre.ler("binance_segredo")->value_or(""), "antigo");
    EXPECT_EQ(carregar_ajustes().ajustes.binance_segredo, "antigo");
}

TEST_F(ConfigToml, CofreQuebradoNuncaPerdeOSegredo) {
    // Moving an old secret out of the file: the file keeps it until the store takes it.
    const std::string antigo = "binance_segredo = \"antigo\"\n";
    escrever(config(), antigo);
    auto cofre = std::make_shared<qor::teste::CofreDeTeste>();
    // Only writes fail; reads still answer, and find nothing stored.
    cofre->grava = false;
    GuardaDosAjustes guarda(cofre);
    auto c = guarda.carregar();
    // The failed move does not cost the user the session: the secret from the file is still in the
    // loaded settings.
    EXPECT_EQ(c.ajustes.binance_segredo, "antigo");
    EXPECT_EQ(c.aviso.value_or(""), "Não consegui tirar o segredo da Binance do config.toml: chaveiro trancado");
    EXPECT_EQ(conteudo(config()), antigo);

    // A normal save still writes the other settings, never the secret, and says why.
    c.ajustes.tema_escuro = true;
    auto g = guarda.gravar(c.ajustes);
    // An error from the save does not mean nothing was written. It concerns the secret alone, and
    // the other settings are already in the file.
    EXPECT_EQ(g.error(), "o segredo da Binance não foi guardado: chaveiro trancado");
    EXPECT_NE(conteudo(config()).find("tema_escuro = true"), std::string::npos);
    EXPECT_EQ(conteudo(config()).find("antigo"), std::string::npos);
}

// An empty secret field has two meanings: the user cleared it, or the store could not be read. The
// guard has to tell them apart, because treating the second as the first would delete a stored
// secret on the next theme change.
TEST_F(ConfigToml, CofreQueNaoLeuNaPartidaNaoTemOSegredoApagadoPorUmaGravacaoComum) {
    auto cofre = std::make_shared<qor::teste::CofreDeTeste>();
    cofre->guardado = "segredo-guardado";
    cofre->le = false;
    GuardaDosAjustes guarda(cofre);
    auto c = guarda.carregar();
    EXPECT_EQ(c.ajustes.binance_segredo, "");
    EXPECT_EQ(c.aviso.value_or(""), "Não consegui ler o segredo da Binance: chaveiro fora do ar");

    // The store answers again; theme, menu and filters are saved as usual.
    cofre->le = true;
    c.ajustes.tema_escuro = true;
    ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    c.ajustes.menu_recolhido = true;
    ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    EXPECT_EQ(cofre->guardado, "segredo-guardado");
    // The counter rises on every attempt to write the Binance secret, even a failed one, so zero
    // means the store was not asked at all.
    EXPECT_EQ(cofre->gravacoes, 0);
    EXPECT_NE(conteudo(config()).find("menu_recolhido = true"), std::string::npos);

    // A secret the user types goes in.
    c.ajustes.binance_segredo = "digitado";
    // The field now differs from what the load left in it, and that difference is what sends it to
    // the store.
    ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    EXPECT_EQ(cofre->guardado, "digitado");
}

// A key, secret, token, model or address that could not go in a request is not kept: the field takes its
// default, the text says which field and what is wrong, and every other setting of the file is read.
TEST_F(ConfigToml, ValorQueNaoPodeIrNumPedidoFicaDeLado) {
    using namespace std::string_literals;
    struct Caso {
        // The doubled backslashes leave TOML escapes in the text, so each line is valid TOML and
        // is refused for its value, not its syntax. The long values have 10 << 20, or 10,485,760,
        // characters, far above the limits of 200 and 512.
        std::string linha;  // TOML
        // A pointer to member lets one loop check a different field in each case.
        std::string Ajustes::*membro;
        std::string texto;
    } casos[] = {
        {"binance_chave = \"abc\\u0000def\"", &Ajustes::binance_chave,
         "A chave da Binance tem um caractere que não pode ir num pedido (caractere nulo)."},
        {"binance_chave = \"abc\\r\\ndef\"", &Ajustes::binance_chave,
         "A chave da Binance tem um caractere que não pode ir num pedido (quebra de linha)."},
        {"binance_segredo = \"s\\u001Bs\"", &Ajustes::binance_segredo,
         "O segredo da Binance tem um caractere que não pode ir num pedido (caractere de controle)."},
        {"ia_modelo_b3 = \"" + std::string(10 << 20, 'm') + "\"", &Ajustes::ia_modelo_b3,
         "O modelo das análises da B3 passa do tamanho máximo (200 caracteres)."},
        {"ia_modelo_btc = \"gpt\\tx\"", &Ajustes::ia_modelo_btc,
         "O modelo das análises do Bitcoin tem um caractere que não pode ir num pedido (tabulação)."},
        {"ia_servidor_chat = \"https://" + std::string(10 << 20, 'a') + "\"", &Ajustes::ia_servidor_chat,
         "O endereço do serviço de IA passa do tamanho máximo (512 caracteres)."},
        {"ia_servidor_prompt = \"https://x/APIApp\\n\"", &Ajustes::ia_servidor_prompt,
         "O endereço do serviço de prompts tem um caractere que não pode ir num pedido (quebra de linha)."},
    };
    const Ajustes padrao = Ajustes::padrao();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The bad line sits between two good ones, showing that reading goes on after a refused
        // value.
        const std::string texto = "tema_escuro = true\n" + c.linha + "\nmin_oi = 7.0\n";
        // Receives one sentence per refused value. The read itself still succeeds, so a caller
        // that passes no list gets no sign of the refusal.
        std::vector<std::string> recusados;
        auto a = ler_ajustes_de_texto(texto, &recusados);
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ((*a).*c.membro, padrao.*c.membro);
        EXPECT_TRUE(a->tema_escuro);
        EXPECT_EQ(a->min_oi, 7.0);
        EXPECT_EQ(recusados, std::vector<std::string>{c.texto});

        // At start: the user is told, the rest stands, and the file is left as it was.
        escrever(config(), texto);
        auto carregado = carregar_ajustes();
        EXPECT_EQ(carregado.ajustes, *a);
        EXPECT_EQ(carregado.aviso.value_or(""), c.texto + " Esse valor ficou de lado; informe outro nos Ajustes.");
        EXPECT_EQ(conteudo(config()), texto);
        // A refused value does not make the file unreadable, so no copy is made.
        EXPECT_FALSE(fs::exists(dados() / "config.toml.ilegivel"));
    }
    // Blanks at the ends of a trimmed value were always dropped when sent: such a file reads as before.
    std::vector<std::string> recusados;
    // Position decides: the same line break inside "abc\r\ndef" is refused above, while at the end
    // it is accepted and kept as read.
    auto a = ler_ajustes_de_texto("binance_chave = \"k\\r\\n\"\n", &recusados);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->binance_chave, "k\r\n");
    EXPECT_TRUE(recusados.empty());
}

// The credential store goes through the same rule: a stored secret that could not be sent is left out and
// said, and an ordinary save does not touch the store.
TEST_F(ConfigToml, SegredoDoCofreQueNaoPodeIrNumPedidoFicaDeLado) {
    auto cofre = std::make_shared<qor::teste::CofreDeTeste>();
    cofre->guardado = "seg\r\nredo";
    // 4096 characters against a limit of 2048, so both stored secrets are refused and the notice
    // takes its plural ending.
    cofre->outros["ia_chave"] = std::string(4096, 'k');
    GuardaDosAjustes guarda(cofre);
    auto c = guarda.carregar();
    EXPECT_EQ(c.ajustes.binance_segredo, "");
    EXPECT_EQ(c.ajustes.ia_chave, "");
    EXPECT_EQ(c.aviso.value_or(""),
              "A chave da IA passa do tamanho máximo (2048 caracteres). O segredo da Binance tem um caractere que não "
              "pode ir num pedido (quebra de linha). Esses valores ficaram de lado; informe outro nos Ajustes.");
    c.ajustes.tema_escuro = true;
    ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    EXPECT_EQ(cofre->gravacoes, 0);
    // The field was empty after the load and still is, so the save sees no change and the refused
    // secret stays in the store until a new one is typed.
    EXPECT_EQ(cofre->guardado, "seg\r\nredo");
    c.ajustes.binance_segredo = "novo";
    ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    EXPECT_EQ(cofre->guardado, "novo");
}

TEST_F(ConfigToml, GravacaoSemMudarOSegredoNaoPerguntaAoCofre) {
    auto cofre = std::make_shared<qor::teste::CofreDeTeste>();
    cofre->guardado = "s";
    GuardaDosAjustes guarda(cofre);
    auto c = guarda.carregar();
    EXPECT_EQ(c.ajustes.binance_segredo, "s");
    // The count after the load is the baseline, so the test does not depend on how many reads a
    // load makes.
    const int leituras = cofre->leituras;
    for (int i = 0; i < 3; ++i) {
        // Gives true, false, true. The default is false, so every save carries a real change and
        // still must not reach the store.
        c.ajustes.ranking.crescente = i % 2 == 0;
        ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    }
    EXPECT_EQ(cofre->leituras, leituras);
    EXPECT_EQ(cofre->gravacoes, 0);

    // Clearing the field removes the secret from the store.
    c.ajustes.binance_segredo.clear();
    ASSERT_TRUE(guarda.gravar(c.ajustes).has_value());
    EXPECT_EQ(cofre->guardado, "");
    // Removal is a single write of an empty secret.
    EXPECT_EQ(cofre->gravacoes, 1);
}

// The cache folder always stays local, since it belongs to this computer. An imported key or
// secret replaces the local one only if it is not empty, and a missing line counts as empty.
TEST_F(ConfigToml, AjustesImportadosGuardamCacheChaveESegredoLocais) {
    Ajustes local = Ajustes::padrao();
    local.cache = "/local/cache";
    local.binance_chave = "chave-local";
    local.binance_segredo = "segredo-local";
    const struct {
        const char* texto;
        const char* chave;
        const char* segredo;
    } casos[] = {
        {"cache = '/outro'\nbinance_chave = \"\"\nbinance_segredo = \"\"\n", "chave-local", "segredo-local"},
        {"binance_chave = \"chave-nova\"\n", "chave-nova", "segredo-local"},
        {"binance_chave = \" \"\nbinance_segredo = \"s2\"\n", " ", "s2"},
    };
    // The emptiness test does not trim: in the third case a key of one blank replaces
    // "chave-local".
    for (const auto& c : casos) {
        auto a = ajustes_importados(c.texto, local);
        ASSERT_TRUE(a.has_value()) << c.texto;
        EXPECT_EQ(a->cache, local.cache);
        EXPECT_EQ(a->binance_chave, c.chave);
        EXPECT_EQ(a->binance_segredo, c.segredo);
    }
    // Unreadable text gives an error, not the local settings, so the caller can tell a failed
    // import from one that changed nothing.
    EXPECT_FALSE(ajustes_importados("coluna = ", local).has_value());
}

// ---- state files and the credential file ----

using ArquivoDeEstado = AmbienteQor;

TEST_F(ArquivoDeEstado, IlegivelDaAvisoEGuardaCopia) {
    const fs::path p = pasta_de_estado() / "futuros-qor.json";
    // The loader is handed the parser and the empty record to start from, so it does not depend on
    // what a given state file contains.
    const auto ler = [](std::string_view t) { return qor::data::json::Valor::ler(t); };
    auto ausente = carregar_arquivo_de_estado(p, ler, qor::data::json::Valor{});
    EXPECT_FALSE(ausente.aviso.has_value());

    // The text is written as given, without being parsed, which is how broken JSON can be put in
    // place here.
    ASSERT_TRUE(gravar_arquivo_de_estado(p, "{\"a\": [1,]}").has_value());  // creates the folder
    auto lido = carregar_arquivo_de_estado(p, ler, qor::data::json::Valor{});
    EXPECT_TRUE(lido.registro.e_nulo());
    ASSERT_TRUE(lido.aviso.has_value());
    // The column is that of the bracket after the comma: in {"a": [1,]} it is the tenth character.
    EXPECT_EQ(*lido.aviso,
              "futuros-qor.json está ilegível (trailing comma at line 1 column 10) e começou vazio; "
              "uma cópia dele está em futuros-qor.json.ilegivel.");
    EXPECT_EQ(conteudo(pasta_de_estado() / "futuros-qor.json.ilegivel"), "{\"a\": [1,]}");
}

TEST_F(ArquivoDeEstado, SemPermissaoDeLeituraFicaDeLadoEAGravacaoNaoOSubstitui) {
    const fs::path p = pasta_de_estado() / "pontas-btc.json";
    escrever(p, "{\"dados\": 1}");
    // Opens every folder from the file's own up to and including the temporary one. The child runs
    // as another user and needs to pass through them and create and rename files there.
    for (fs::path d = p.parent_path(); d != pasta_.caminho().parent_path(); d = d.parent_path())
        fs::permissions(d, fs::perms::all);
    // Blocks reading the content but not renaming, which depends on the folder's permissions. In
    // the child the group is changed before the user, because an ordinary user could no longer
    // change it.
    fs::permissions(p, fs::perms::none);
    // Root reads past any permission: the load runs in a child process as an ordinary user.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
            const auto ler = [](std::string_view t) { return qor::data::json::Valor::ler(t); };
            auto lido = carregar_arquivo_de_estado(p, ler, qor::data::json::Valor{});
            const std::string esperado =
                "pontas-btc.json está ilegível (sem permissão de acesso) e começou vazio; ele foi guardado à parte como "
                "pontas-btc.json.ilegivel.";
            if (lido.aviso.value_or("") != esperado) {
                std::fprintf(stderr, "aviso: %s\n", lido.aviso.value_or("(nenhum)").c_str());
                // Each failure has its own exit code: 2 if the user could not be changed, 3 for a
                // wrong notice, 4 for a failed save.
                std::_Exit(3);
            }
            std::_Exit(gravar_arquivo_de_estado(p, "{}").has_value() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    // A file that cannot be read cannot be copied either, so it is set aside whole under the new
    // name, and the save then creates a fresh file under the old one.
    EXPECT_EQ(conteudo(pasta_de_estado() / "pontas-btc.json.ilegivel"), "{\"dados\": 1}");
    EXPECT_EQ(conteudo(p), "{}");
}

TEST_F(ArquivoDeEstado, CofreEmArquivoGravaLeEApaga) {
    plataforma::CredenciaisEmArquivo cofre{pasta_ / "c" / "credenciais.json"};
    // A store file that does not exist yet is not an error: the call succeeds and holds no value.
    EXPECT_EQ(*cofre.ler("x"), std::nullopt);
    ASSERT_TRUE(cofre.gravar("x", "um"));
    ASSERT_TRUE(cofre.gravar("y", "dois"));
    EXPECT_EQ(cofre.ler("x")->value_or(""), "um");
    // Writing an empty secret removes the entry, so a later read finds nothing instead of an empty
    // text.
    ASSERT_TRUE(cofre.gravar("x", ""));
    EXPECT_EQ(*cofre.ler("x"), std::nullopt);
    // Each write changes one entry and must carry the others over.
    EXPECT_EQ(cofre.ler("y")->value_or(""), "dois");
    // Without a session bus the system store is the file.
    EXPECT_FALSE(plataforma::CredenciaisSecretService::disponivel());
}
