// Every state file and config.toml, on the path the user's data takes: loaded at start, then saved over.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ajustes/ajustes.hpp"
#include "ajustes/pastas.hpp"
#include "ambiente_qor.hpp"
#include "analise/carteira_ia.hpp"
#include "candidatos/arquivo.hpp"
#include "falhas_do_sistema.hpp"
#include "futuros/arquivo.hpp"
#include "plataforma/credenciais.hpp"
#include "pontas/arquivo.hpp"
#include "simulador_btc/carteira.hpp"

namespace qor::app {
namespace {

namespace fs = std::filesystem;

// One file as its owner uses it: the load's notice, and a save of the owner's empty record.
struct Dono {
    std::string nome;
    std::function<std::optional<std::string>()> carregar;
    std::function<std::expected<void, std::string>()> gravar;
};

std::vector<Dono> donos() {
    const fs::path e = pasta_de_estado();
    const auto ajustes = [] { return GuardaDosAjustes(plataforma::credenciais_do_sistema(pasta_de_dados())); };
    return {
        {"simulador.json", [e] { return simulador::carregar(e / "simulador.json").aviso; },
         [e] { return simulador::gravar({}, e / "simulador.json"); }},
        {"simulador-btc-deribit.json", [e] { return simulador_btc::carregar(true, e).aviso; },
         [e] {
             simulador_btc::Carteira c;
             c.deribit = true;
             return simulador_btc::gravar(c, e);
         }},
        {"futuros-qor.json", [e] { return futuros::carregar(e / "futuros-qor.json").aviso; },
         [e] { return futuros::gravar({}, e / "futuros-qor.json"); }},
        {"pontas-btc-real.json", [e] { return pontas::carregar(true, e / "pontas-btc-real.json").aviso; },
         [e] { return pontas::gravar(pontas::carregar(true, e / "nenhum.json").registro, e / "pontas-btc-real.json"); }},
        {"simulador-ia.json", [e] { return ia::ler_simulador_ia(e).aviso; },
         [e] { return ia::gravar_simulador_ia(e, {}); }},
        {"config.toml", [ajustes] { return ajustes().carregar().aviso; },
         [ajustes] { return ajustes().gravar(Ajustes::padrao()); }},
    };
}

fs::path caminho_de(const std::string& nome) {
    return nome == "config.toml" ? pasta_de_dados() / nome : pasta_de_estado() / nome;
}

using ArquivosDeEstado = teste::AmbienteQor;

// A file that does not read could not be kept aside at start (the disk was full then): the owner
// started empty, and its first save, once the disk has room again, must not be the end of the
// user's only copy. The save keeps it aside first; when it still cannot, it writes nothing.
TEST_F(ArquivosDeEstado, IlegivelQueNaoFicouDeLadoNaPartidaSobreviveAGravacao) {
    const std::string ruim = "{\"operacoes\": [1, 2,";
    for (const Dono& d : donos()) {
        SCOPED_TRACE(d.nome);
        const fs::path p = caminho_de(d.nome);
        const fs::path copia = fs::path(p.string() + ".ilegivel");
        escrever(p, ruim);
        teste::falhar_renomeacao_para(copia, ENOSPC);
        const auto aviso = d.carregar();
        ASSERT_TRUE(aviso);
        EXPECT_NE(aviso->find("não consegui guardar uma cópia dele"), std::string::npos) << *aviso;
        ASSERT_FALSE(fs::exists(copia));

        // Still no room for the copy: the save is refused, and says why.
        teste::falhar_renomeacao_para(copia, ENOSPC);
        auto recusada = d.gravar();
        ASSERT_FALSE(recusada);
        EXPECT_NE(recusada.error().find(d.nome), std::string::npos) << recusada.error();
        EXPECT_EQ(conteudo(p), ruim);

        // Room again: the copy is made, then the file is replaced.
        ASSERT_TRUE(d.gravar());
        EXPECT_EQ(conteudo(copia), ruim);
        EXPECT_NE(conteudo(p), ruim);
        // The next save finds a file that reads and makes no other copy.
        ASSERT_TRUE(d.gravar());
        EXPECT_FALSE(fs::exists(fs::path(p.string() + ".ilegivel-2")));
    }
}

// A date or an instant in another form than the one QOR writes ("2025-12-2", ".50") is a file QOR did not
// write: it is kept aside with a notice, never read and written back in the other form.
TEST_F(ArquivosDeEstado, DataForaDaFormaGravadaFicaDeLadoSemSerReescrita) {
    using namespace std::chrono;
    ia::Carteira c;
    ia::Acompanhada a;
    a.registrada = ia::DataHora{local_days{2025y / December / 2}.time_since_epoch() + hours{10} + milliseconds{500}};
    a.pregao = 2025y / December / 2;
    a.ticker = "PETR4";
    c.analises.push_back(a);
    const fs::path p = pasta_de_estado() / "simulador-ia.json";
    ASSERT_TRUE(ia::gravar_simulador_ia(pasta_de_estado(), c));
    const std::string gravado = conteudo(p);
    ASSERT_NE(gravado.find("\"2025-12-02T10:00:00.500\""), std::string::npos) << gravado;
    ASSERT_NE(gravado.find("\"2025-12-02\""), std::string::npos) << gravado;
    // What the current version writes reads back whole.
    const auto lido = ia::ler_simulador_ia(pasta_de_estado());
    EXPECT_FALSE(lido.aviso) << *lido.aviso;
    EXPECT_EQ(lido.registro.analises, c.analises);
    const struct {
        const char* de;
        const char* para;
    } trocas[] = {
        {"\"2025-12-02\"", "\"2025-12-2\""},
        {"T10:00:00.500\"", "T10:00:00.50\""},
        {"T10:00:00.500\"", "T10:00:00.500000\""},
        {"T10:00:00.500\"", "T10:0:00.500\""},
        {"\"2025-12-02\"", "\"2025-12-02 \""},
    };
    for (const auto& t : trocas) {
        SCOPED_TRACE(t.para);
        std::string outro = gravado;
        outro.replace(outro.find(t.de), std::string(t.de).size(), t.para);
        escrever(p, outro);
        const auto r = ia::ler_simulador_ia(pasta_de_estado());
        ASSERT_TRUE(r.aviso);
        EXPECT_NE(r.aviso->find("simulador-ia.json"), std::string::npos) << *r.aviso;
        EXPECT_TRUE(r.registro.analises.empty());
        const fs::path copia = fs::path(p.string() + ".ilegivel");
        ASSERT_TRUE(fs::exists(copia));
        EXPECT_EQ(conteudo(copia), outro);
        fs::remove(copia);
    }
}

}  // namespace
}  // namespace qor::app
