// The start-up failure box and the file dialogs through the platform layer, with the programs replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ambiente_qor.hpp"
#include "aplicativo/entrada.hpp"
#include "aplicativo/programa.hpp"
#include "plataforma/caixa_de_erro.hpp"
#include "plataforma/dialogos.hpp"
#include "plataforma/trava_da_pasta.hpp"

namespace qor::app {
namespace {

// Checks how the program reports a failed start, refuses to run twice on one data folder and asks
// zenity for boxes and file names. Most dialog tests pass in a function that records the call and
// answers with a fixed status and output, so they compare argument lists and no window opens. The
// fixture sets DISPLAY for its tests and puts it back; a test unsets it to take the path without a
// screen. The lock tests work on qor.trava in the data folder, through TravaDaPasta and through
// the whole executar_qor, which must return before it tries a window.
struct Chamada {
    std::string programa;
    std::vector<std::string> argumentos;
};

// Gives each test a DISPLAY that does not depend on the machine, and a record of the programs
// asked for.
class Plataforma : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        if (const char* d = std::getenv("DISPLAY")) display_ = d;
        ::setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override {
        // An empty optional means the variable did not exist, which is not the same as existing
        // with no text, so it is removed rather than set.
        if (display_) {
            ::setenv("DISPLAY", display_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        AmbienteQor::TearDown();
    }
    // The function returned holds this, so it must not outlive the fixture. It reports a program
    // that did start, even for a status other than 0; a program that cannot start needs another
    // function.
    plataforma::ExecutarPrograma gravar(int status, std::string saida) {
        return [this, status, saida](const std::string& p, const std::vector<std::string>& a)
                   -> std::expected<plataforma::SaidaDoPrograma, std::string> {
            chamadas.push_back({p, a});
            return plataforma::SaidaDoPrograma{status, saida};
        };
    }
    // In the order of the calls, across the functions made by gravar in one test: the second
    // dialog is at index 1.
    std::vector<Chamada> chamadas;
    std::optional<std::string> display_;
};

TEST_F(Plataforma, FalhaAoAbrirDeixaOArquivoInteiroEAMensagem) {
    // Longer than the new text, so writing over it without cutting the file would leave a tail of
    // x, which the comparison of the whole content would catch.
    escrever(dados() / kArquivoErroAoAbrir, std::string(5000, 'x'));
    const std::string detalhe = detalhe_da_falha_ao_abrir("GLX: no GLXFBConfigs");
    EXPECT_TRUE(detalhe.starts_with("Pelo OpenGL: GLX: no GLXFBConfigs\n\nO QOR precisa de OpenGL 3"));
    const std::string msg = registrar_falha_ao_abrir(detalhe, dados());
    EXPECT_EQ(conteudo(dados() / kArquivoErroAoAbrir), detalhe);
    EXPECT_EQ(msg, "O QOR não conseguiu abrir a janela.\n\n" + detalhe + "\n\nO mesmo texto ficou em " +
                       (dados() / kArquivoErroAoAbrir).string());
}

TEST_F(Plataforma, PastaQueNaoSeCriaAindaDaAMensagem) {
    // A plain file stands where a parent folder is needed, so the folder cannot be created.
    escrever(pasta_ / "arquivo", "x");
    const std::string msg = registrar_falha_ao_abrir("d", pasta_ / "arquivo" / "qor");
    EXPECT_NE(msg.find("O mesmo texto ficou em " + (pasta_ / "arquivo" / "qor" / kArquivoErroAoAbrir).string()),
              std::string::npos);
}

// A second copy of the program on the same data folder would write its older lists over the first
// one's records: it says so and opens nothing, not even its window.
TEST_F(Plataforma, SegundaCopiaNaoAbreEnquantoAPrimeiraVive) {
    ::unsetenv("DISPLAY");  // the box goes to the error output only; a window could not open either
    std::filesystem::create_directories(dados());
    // Locks the file directly, as another copy would. flock belongs to the open file, so a second
    // opening conflicts even within this process.
    const int primeira = ::open((dados() / "qor.trava").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(primeira, 0);
    // LOCK_NB makes a lock already held fail at once instead of hanging the test.
    ASSERT_EQ(::flock(primeira, LOCK_EX | LOCK_NB), 0);
    testing::internal::CaptureStderr();
    // Being refused still ends with 0.
    EXPECT_EQ(executar_qor(), 0);
    const std::string erro = testing::internal::GetCapturedStderr();
    ::close(primeira);
    EXPECT_NE(erro.find("O QOR já está aberto neste computador"), std::string::npos) << erro;
    // With no DISPLAY a window could not open, and the failure would have left this file; its
    // absence shows that the program stopped before that.
    EXPECT_FALSE(std::filesystem::exists(dados() / kArquivoErroAoAbrir)) << "tentou abrir a janela";
}

TEST_F(Plataforma, TravaDaPastaSoRecusaEnquantoOutraCopiaAGuarda) {
    auto primeira = plataforma::TravaDaPasta::tomar(dados());
    ASSERT_TRUE(primeira);
    auto segunda = plataforma::TravaDaPasta::tomar(dados());
    ASSERT_FALSE(segunda);
    EXPECT_NE(segunda.error().find("Use a janela que já está aberta"), std::string::npos);
    { auto solta = std::move(*primeira); }
    // The lock was moved into an object that died at the closing brace. primeira is still in
    // scope, so this also shows that a moved-from object holds nothing.
    EXPECT_TRUE(plataforma::TravaDaPasta::tomar(dados())) << "a trava some com quem a tinha";
    // A folder where no lock can be made (a file in the way) does not keep the program from running.
    escrever(pasta_ / "arquivo", "x");
    EXPECT_TRUE(plataforma::TravaDaPasta::tomar(pasta_ / "arquivo" / "qor"));
}

// A folder or a link where the lock file goes (even a link pointing nowhere) would let this copy and
// a second one both run unlocked and save over each other's lists: the program says so and opens
// nothing, as when another copy holds the lock, and never follows the link.
TEST_F(Plataforma, TravaQueNaoEArquivoDizPorQueENaoAbreNada) {
    ::unsetenv("DISPLAY");
    namespace fs = std::filesystem;
    const fs::path trava = dados() / "qor.trava";
    const fs::path alvo = pasta_ / "alvo-do-atalho";
    // preparar puts the obstacle in place, and motivo is the text expected right after the lock's
    // path in the error.
    const struct {
        const char* caso;
        std::function<void()> preparar;
        const char* motivo;
    } casos[] = {
        {"pasta", [&] { fs::create_directories(trava / "dentro"); }, "é uma pasta, não um arquivo"},
        {"atalho para nada", [&] { fs::create_symlink(alvo, trava); }, "é um atalho (link simbólico)"},
        {"atalho para um arquivo",
         [&] {
             escrever(alvo, "x");
             fs::create_symlink(alvo, trava);
         },
         "é um atalho (link simbólico)"},
        {"atalho para uma pasta",
         [&] {
             fs::create_directories(alvo);
             fs::create_symlink(alvo, trava);
         },
         "é um atalho (link simbólico)"},
    };
    for (const auto& c : casos) {
        // Each case starts from an empty folder. remove_all deletes a link itself, not what it
        // points to, so the target is removed separately.
        fs::remove_all(dados());
        fs::remove_all(alvo);
        fs::create_directories(dados());
        c.preparar();
        // Noted beforehand because only some cases have a target: opening a link to nowhere with
        // permission to create would bring the target into being.
        const bool alvo_existia = fs::exists(alvo);
        auto tomada = plataforma::TravaDaPasta::tomar(dados());
        ASSERT_FALSE(tomada) << c.caso;
        EXPECT_NE(tomada.error().find(trava.string() + " " + c.motivo), std::string::npos) << tomada.error();
        EXPECT_NE(tomada.error().find("duas cópias abertas gravariam uma por cima da outra"), std::string::npos);
        testing::internal::CaptureStderr();
        EXPECT_EQ(executar_qor(), 0);
        const std::string erro = testing::internal::GetCapturedStderr();
        EXPECT_NE(erro.find("O QOR não conseguiu travar a pasta de dados"), std::string::npos) << c.caso << ": " << erro;
        EXPECT_FALSE(fs::exists(dados() / kArquivoErroAoAbrir)) << c.caso << ": tentou abrir a janela";
        EXPECT_EQ(fs::exists(alvo), alvo_existia) << c.caso << ": seguiu o atalho";
        // The obstacle must still be there: the program neither deletes nor replaces it.
        EXPECT_TRUE(fs::is_symlink(trava) || fs::is_directory(trava)) << c.caso;
    }
}

TEST_F(Plataforma, CaixaDeErroSoAbreComTela) {
    plataforma::mostrar_caixa_de_erro("QOR", "falhou", gravar(0, ""));
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].programa, "zenity");
    // Without --no-markup zenity would read the text as markup, and a < or & in an error message
    // would not show as written.
    EXPECT_EQ(chamadas[0].argumentos,
              (std::vector<std::string>{"--error", "--no-markup", "--title=QOR", "--text=falhou"}));
    ::unsetenv("DISPLAY");
    plataforma::mostrar_caixa_de_erro("QOR", "falhou", gravar(0, ""));
    EXPECT_EQ(chamadas.size(), 1u);  // headless: only the error output
}

TEST_F(Plataforma, DialogosPeloZenityComListaDeArgumentos) {
    // zenity ends the path with a newline, which must go, while the space inside the name must
    // stay.
    plataforma::DialogosZenity d(gravar(0, "/home/u/qor exportado.json\n"));
    const auto r = d.escolher_para_gravar("Exportar do QOR", "qor-exportado.json", {"Exportado do QOR", {"json"}});
    // Two levels: the outer one says whether the dialog worked, the inner one whether a file was
    // chosen.
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, "/home/u/qor exportado.json");
    EXPECT_EQ(chamadas[0].argumentos,
              (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite", "--title=Exportar do QOR",
                                        "--filename=qor-exportado.json", "--file-filter=Exportado do QOR | *.json"}));

    // zenity exits with 1 when the user cancels: that is a good answer without a path, not an
    // error.
    plataforma::DialogosZenity cancelado(gravar(1, ""));
    const auto c = cancelado.escolher_para_abrir("Importar para o QOR", {"Exportado do QOR", {"json", "toml"}});
    ASSERT_TRUE(c.has_value());
    EXPECT_FALSE(c->has_value());
    // Each extension becomes a pattern, separated by spaces, in a single argument; no shell takes
    // part, so nothing is quoted.
    EXPECT_EQ(chamadas[1].argumentos.back(), "--file-filter=Exportado do QOR | *.json *.toml");

}

// A machine without zenity: the real start of the missing program, and a Portuguese text that says what
// to install, with no English word of the operating system.
TEST_F(Plataforma, DialogoSemZenityDizComoInstalarEmPortugues) {
    plataforma::DialogosZenity sem_programa([](const std::string&, const std::vector<std::string>& argumentos) {
        // Only the program's name is changed; the arguments and the attempt to start it are real,
        // and so is the error.
        return plataforma::executar_programa("zenity-que-nao-existe-qor", argumentos);
    });
    const auto e = sem_programa.escolher_para_abrir("Importar para o QOR", {"Exportado do QOR", {"json"}});
    ASSERT_FALSE(e.has_value());
    EXPECT_TRUE(e.error().starts_with(plataforma::kSemZenity)) << e.error();
    EXPECT_NE(e.error().find("sudo apt-get install zenity"), std::string::npos);
    EXPECT_NE(e.error().find("arquivo ou programa não encontrado"), std::string::npos) << e.error();
    EXPECT_EQ(e.error().find("No such file"), std::string::npos) << e.error();
}

TEST(InstalarDependencias, InstalaOZenityDasJanelasDeArquivo) {
    const char* dados = std::getenv("QOR_DADOS_TESTE");  // <repository>/tests/dados
    ASSERT_NE(dados, nullptr);
    std::ifstream f(std::filesystem::path(dados) / ".." / ".." / "scripts" / "instalar-dependencias.sh");
    ASSERT_TRUE(f) << "script não encontrado";
    std::stringstream texto;
    texto << f.rdbuf();
    // The line breaks and the indentation make it match only a line holding just the package, not
    // a mention in other text.
    EXPECT_NE(texto.str().find("\n  zenity\n"), std::string::npos);
}

TEST(ExecutarPrograma, LeASaidaEOStatus) {
    // A status other than 0 is still a result, with the output kept; only a program that does not
    // start gives an error.
    const auto r = plataforma::executar_programa("sh", {"-c", "printf 'a b'; exit 3"});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->texto, "a b");
    EXPECT_EQ(r->status, 3);
    const auto nada = plataforma::executar_programa("programa-que-nao-existe-qor", {});
    ASSERT_FALSE(nada.has_value());
    EXPECT_NE(nada.error().find("não consegui iniciar"), std::string::npos);
}

}  // namespace
}  // namespace qor::app
