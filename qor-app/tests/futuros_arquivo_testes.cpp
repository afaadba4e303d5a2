/*
 * Pins down the file that holds the futures setup: its exact text, what the reader accepts, and
 * what happens when loading or saving goes wrong. texto_do_setup and ler_setup convert between a
 * Carteira and text, while carregar and gravar add the disk rules around them. A bad file is set
 * aside with a warning, a file with unknown keys is read but not replaced, and a save goes through
 * a temporary and a rename so that the old file stays whole on failure. The tests share one
 * example Carteira and its expected text, which must be changed together.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <limits>

#include "arquivo_atomico.hpp"
#include "falhas_do_sistema.hpp"
#include "futuros/arquivo.hpp"
#include "pasta_temporaria.hpp"

namespace qor::app::futuros {
namespace {

using namespace std::chrono;
using teste::PastaTemporaria;

constexpr DataHora kAbertura = local_days{2026y / December / 14d} + 13h + 5min;

// No flip and a negative total: the flip must come out as null and the total with its sign.
Mapa mapa_exemplo() { return Mapa{kAbertura, 100250.5, 104000.0, 98000.0, std::nullopt, -1250000.0}; }

// A closed short of the breakout, an open long of the range, and a last map with a flip.
Carteira exemplo() {
    Carteira c;
    c.ligado = true;
    c.desde = local_days{2026y / December / 14d} + 12h + 500ms;
    Operacao fechada;
    fechada.aberta = Aberta{kAbertura, Lado::Vendido, Tese::Rompimento, 97980.0, 0.145, 98600.0, 96700.0, 98000.0, false};
    fechada.mapa = mapa_exemplo();
    // The inner quotes have to be escaped in the file and restored on reading.
    fechada.porque = "QOR -1250000 (amplifica): \"furo\"";
    // 13:05 plus 47 minutes and one microsecond is written as 13:52:00.000001. With the 500 ms of
    // desde and the 1 ns of the last map, the example covers fractions of three, six and nine
    // digits.
    fechada.fim = kAbertura + 47min + 1us;
    fechada.preco_saida = 96719.34;
    fechada.motivo = Motivo::Alvo;
    fechada.resultado = 172.25;
    c.operacoes.push_back(fechada);
    // Its closing fields stay empty, and each of the four is still written, as null.
    Operacao aberta;
    aberta.aberta = Aberta{kAbertura + 2h, Lado::Comprado, Tese::Faixa, 98020.0, 0.3, 97400.0, 101000.0, 98000.0, true};
    aberta.mapa = Mapa{kAbertura + 2h, 98000.0, 104000.0, 98000.0, 101000.0, 5.0e6};
    aberta.porque = "faixa";
    c.operacoes.push_back(aberta);
    c.ultimo_mapa = Mapa{kAbertura + 2h + 1min + 1ns, 98100.0, 104000.0, 98000.0, 101000.0, 5.0e6};
    c.ultimo_recado = "Posição comprado de pé: stop 97400, alvo 101000.";
    return c;
}

// exemplo leaves the parameters alone, so the setup block here is the set of defaults, and
// changing a default means changing this text. Reals carry a decimal part even when whole, as in
// 2.0, while the two minute counts are plain integers.
constexpr std::string_view kExemplo = R"({
  "setup": {
    "faixa": true,
    "rompimento": true,
    "gatilho_pct": 0.35,
    "furo_pct": 0.25,
    "stop_pct": 0.6,
    "alvo": "Virada",
    "alvo_r": 2.0,
    "faixa_minima_pct": 1.5,
    "tolerancia_parede_pct": 1.0,
    "fechar_se_regime_virar": true,
    "minutos_maximos": 240,
    "espera_minutos": 30,
    "risco_pct": 1.0,
    "capital": 10000.0,
    "alavancagem_maxima": 3.0,
    "taxa_pct": 0.05,
    "escorregada_pct": 0.02,
    "funding_pct": 0.01
  },
  "ligado": true,
  "desde": "2026-12-14T12:00:00.500",
  "operacoes": [
    {
      "aberta": {
        "quando": "2026-12-14T13:05:00",
        "lado": "Vendido",
        "tese": "Rompimento",
        "preco": 97980.0,
        "quantidade": 0.145,
        "stop": 98600.0,
        "alvo": 96700.0,
        "parede": 98000.0,
        "amortecia": false
      },
      "mapa": {
        "quando": "2026-12-14T13:05:00",
        "spot": 100250.5,
        "parede_call": 104000.0,
        "parede_put": 98000.0,
        "virada": null,
        "qor_total": -1250000.0
      },
      "porque": "QOR -1250000 (amplifica): \"furo\"",
      "fim": "2026-12-14T13:52:00.000001",
      "preco_saida": 96719.34,
      "motivo": "Alvo",
      "resultado": 172.25
    },
    {
      "aberta": {
        "quando": "2026-12-14T15:05:00",
        "lado": "Comprado",
        "tese": "Faixa",
        "preco": 98020.0,
        "quantidade": 0.3,
        "stop": 97400.0,
        "alvo": 101000.0,
        "parede": 98000.0,
        "amortecia": true
      },
      "mapa": {
        "quando": "2026-12-14T15:05:00",
        "spot": 98000.0,
        "parede_call": 104000.0,
        "parede_put": 98000.0,
        "virada": 101000.0,
        "qor_total": 5000000.0
      },
      "porque": "faixa",
      "fim": null,
      "preco_saida": null,
      "motivo": null,
      "resultado": null
    }
  ],
  "ultimo_mapa": {
    "quando": "2026-12-14T15:06:00.000000001",
    "spot": 98100.0,
    "parede_call": 104000.0,
    "parede_put": 98000.0,
    "virada": 101000.0,
    "qor_total": 5000000.0
  },
  "ultimo_recado": "Posição comprado de pé: stop 97400, alvo 101000."
})";

void escrever(const std::filesystem::path& p, std::string_view t) {
    // Binary mode keeps line breaks as they are on Windows too, so the bytes on disk match the
    // text passed in.
    std::ofstream f(p, std::ios::binary);
    f << t;
}

TEST(FuturosArquivo, ExemploByteAByteEIdaEVolta) {
    // Compared as raw text, so key order, indentation and number format are all fixed by this
    // line.
    EXPECT_EQ(texto_do_setup(exemplo()), kExemplo);
    auto lido = ler_setup(kExemplo);
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_EQ(*lido, exemplo());
    // Cuts off the parameters, which the example already covers, and checks how an empty Carteira
    // writes its absent values and its empty list.
    EXPECT_EQ(texto_do_setup(Carteira{}).substr(texto_do_setup(Carteira{}).find("\"ligado\"")),
              "\"ligado\": false,\n  \"desde\": null,\n  \"operacoes\": [],\n  \"ultimo_mapa\": null,\n"
              "  \"ultimo_recado\": \"\"\n}");
}

TEST(FuturosArquivo, RegrasDeLeitura) {
    Carteira so_ligado;
    so_ligado.ligado = true;
    Carteira meio_da_faixa;
    meio_da_faixa.setup.alvo = Alvo::MeioDaFaixa;
    Carteira capital_baixo;
    capital_baixo.setup.capital = 50.0;
    capital_baixo.setup.taxa_pct = 3.0;
    Carteira em_lista;  // a record as an array of its values, the state and the parameters stopping early
    // Only the first parameter is given in the list form, so the others must keep their defaults.
    em_lista.setup.faixa = false;
    em_lista.ligado = true;

    struct Caso {
        const char* nome;
        std::string texto;
        std::optional<Carteira> esperado;  // none: the text is refused
    };
    // Holds the required keys of an operation and leaves out the flip and the four closing keys,
    // which may be absent. Each variant made by sem below therefore fails for one reason only.
    const std::string op_sem = R"({"operacoes": [{"aberta": {"quando": "2026-12-14T13:05:00", "lado": "Comprado",
        "tese": "Faixa", "preco": 1, "quantidade": 1, "stop": 1, "alvo": 1, "parede": 1, "amortecia": true},
        "mapa": {"quando": "2026-12-14T13:05:00", "spot": 1, "parede_call": 2, "parede_put": 1, "qor_total": 1},
        "porque": "x"}]})";
    // Renames a key instead of deleting it: "porque" becomes "zporque", which is skipped as
    // unknown. The text stays valid JSON, so the refusal comes from the missing key and not from
    // broken syntax. A key that is not in op_sem makes replace throw out_of_range.
    auto sem = [&](std::string_view chave) {
        std::string t = op_sem;
        const auto i = t.find(std::string("\"") + std::string(chave) + "\":");
        t.replace(i, 1, "\"z");
        return t;
    };
    const Caso casos[] = {
        {"só ligado", R"({"ligado": true})", so_ligado},
        {"vazio", "{}", Carteira{}},
        {"chaves desconhecidas puladas", R"({"versao": 3, "setup": {"novo": [1, {"a": null}]}, "ligado": true})",
         so_ligado},
        {"alvo como texto", R"({"setup": {"alvo": "MeioDaFaixa"}})", meio_da_faixa},
        {"alvo como objeto", R"({"setup": {"alvo": {"MeioDaFaixa": null}}})", meio_da_faixa},
        {"alvo em minúsculas", R"({"setup": {"alvo": "meiodafaixa"}})", std::nullopt},
        {"alvo desconhecido", R"({"setup": {"alvo": "Meio"}})", std::nullopt},
        {"espera negativa", R"({"setup": {"espera_minutos": -1}})", std::nullopt},
        {"espera com ponto", R"({"setup": {"espera_minutos": 30.0}})", std::nullopt},
        {"tempo com expoente", R"({"setup": {"minutos_maximos": 1e3}})", std::nullopt},
        {"real aceita inteiro", R"({"setup": {"capital": 50, "taxa_pct": 3}})", capital_baixo},
        {"chave repetida", R"({"ligado": true, "ligado": false})", std::nullopt},
        {"lixo depois do fim", R"({"ligado": true} x)", std::nullopt},
        {"tipo errado", R"({"ligado": "sim"})", std::nullopt},
        {"não é JSON", "futuros", std::nullopt},
        {"real nulo num campo obrigatório", R"({"setup": {"capital": null}})", std::nullopt},
        {"registros em lista", R"({"setup": [false], "ligado": true})", em_lista},
        {"carteira em lista parando cedo", R"([{"faixa": false}, true])", em_lista},
        {"operação sem porque", sem("porque"), std::nullopt},
        {"operação sem mapa", sem("mapa"), std::nullopt},
        {"operação sem aberta", sem("aberta"), std::nullopt},
        {"mapa sem spot", sem("spot"), std::nullopt},
        {"mapa em lista incompleta",
         R"({"ultimo_mapa": ["2026-12-14T13:05:00", 1, 2, 1]})", std::nullopt},
        {"data e hora com zona", R"({"desde": "2026-12-14T13:05:00Z"})", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto r = ler_setup(c.texto);
        // For a refused text only the refusal is checked, not the wording of the error.
        if (!c.esperado) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r) << r.error().texto();
        // The whole Carteira is compared, so keys absent from the text must have kept their
        // defaults.
        EXPECT_EQ(*r, *c.esperado);
    }

    // An open operation without its four closing keys reads them as absent, and writes them back as null.
    auto aberta = ler_setup(op_sem);
    ASSERT_TRUE(aberta) << aberta.error().texto();
    ASSERT_EQ(aberta->operacoes.size(), 1u);
    // The addresses are compared: aberta() points into the operacoes vector and does not return a
    // copy, so the pointer is lost if the vector reallocates.
    EXPECT_EQ(aberta->aberta(), &aberta->operacoes[0]);
    EXPECT_FALSE(aberta->operacoes[0].mapa.virada);
    EXPECT_NE(texto_do_setup(*aberta).find("\"fim\": null,\n      \"preco_saida\": null,\n      \"motivo\": null,\n"
                                           "      \"resultado\": null"),
              std::string::npos);
}

// A missing file is the normal first start, so it gives defaults and no warning, unlike a file
// that is there and cannot be read.
TEST(FuturosArquivo, CarregarSemArquivoDaOPadraoSemAviso) {
    PastaTemporaria pasta;
    auto lido = carregar(pasta / "futuros-qor.json");
    EXPECT_EQ(lido.registro, Carteira{});
    EXPECT_FALSE(lido.aviso);
    EXPECT_FALSE(lido.registro.ligado);
    EXPECT_EQ(lido.registro.setup.minutos_maximos, 240u);
}

TEST(FuturosArquivo, GravarCriaAPastaEVoltaIgual) {
    PastaTemporaria pasta;
    // Neither of the two folders exists yet; the save has to create both levels.
    const auto arquivo = pasta / "contas" / "sem-conta" / "futuros-qor.json";
    ASSERT_TRUE(gravar(exemplo(), arquivo));
    EXPECT_EQ(*data::ler_arquivo(arquivo), kExemplo);
    auto lido = carregar(arquivo);
    EXPECT_EQ(lido.registro, exemplo());
    EXPECT_FALSE(lido.aviso);
}

TEST(FuturosArquivo, ArquivoInvalidoFicaGuardadoComAviso) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "futuros-qor.json";
    // The first 900 bytes end inside the first operation, so the parameters before it are whole.
    // They are still not used: the result is a default Carteira.
    const std::string truncado(kExemplo.substr(0, 900));
    escrever(arquivo, truncado);
    auto lido = carregar(arquivo);
    EXPECT_EQ(lido.registro, Carteira{});
    ASSERT_TRUE(lido.aviso);
    EXPECT_NE(lido.aviso->find("futuros-qor.json"), std::string::npos);
    // The copy that is kept is the bad text byte for byte.
    EXPECT_EQ(*data::ler_arquivo(pasta / "futuros-qor.json.ilegivel"), truncado);
    // The next save replaces the bad file; the kept copy stays.
    ASSERT_TRUE(gravar(Carteira{}, arquivo));
    EXPECT_EQ(*data::ler_arquivo(pasta / "futuros-qor.json.ilegivel"), truncado);
}

TEST(FuturosArquivo, ArquivoDeVersaoMaisNovaELidoMasNuncaRegravado) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "futuros-qor.json";
    // A later version added a member deep in an operation and a mark at the top.
    std::string novo(kExemplo);
    // Goes before the first "amortecia", inside the open data of the first operation, which shows
    // that unknown keys are noticed at depth.
    novo.insert(novo.find("\"amortecia\""), "\"trava\": {\"ate\": 3},\n        ");
    // The last brace closes the root object, so this mark comes after the other one in the text.
    // The messages below name only "trava", the first of the two.
    novo.insert(novo.rfind('}'), ",\n  \"versao\": 2\n");
    escrever(arquivo, novo);
    auto lido = carregar(arquivo);
    // Unknown keys do not stop the known values from being read in full.
    EXPECT_EQ(lido.registro, exemplo());
    ASSERT_TRUE(lido.aviso);
    EXPECT_EQ(*lido.aviso,
              "futuros-qor.json foi gravado por uma versão mais nova do QOR (traz \"trava\", que esta versão não "
              "conhece): ele foi lido, mas esta versão não vai regravá-lo, para não perder o que a outra guardou. Use "
              "a versão mais nova para mexer nele.");
    // The Carteira passed in has nothing to do with the one on disk, so the refusal must come from
    // looking at the existing file before replacing it.
    auto r = gravar(Carteira{}, arquivo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "futuros-qor.json foi gravado por uma versão mais nova do QOR (traz \"trava\", que esta versão não "
              "conhece); esta versão não o substitui, para não perder o que a outra guardou");
    EXPECT_EQ(*data::ler_arquivo(arquivo), novo);
    // A newer file is not an unreadable one, so no copy is set aside.
    EXPECT_FALSE(std::filesystem::exists(pasta / "futuros-qor.json.ilegivel"));
}

TEST(FuturosArquivo, QuedaNoMeioDaGravacaoDeixaOAntigoInteiro) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "futuros-qor.json";
    ASSERT_TRUE(gravar(exemplo(), arquivo));
    // A crash after the temporary file was written and before the rename.
    escrever(data::caminho_parcial(arquivo), "{\"ligado\": tr");
    // Loading looks only at the real name, so the half-written temporary beside it has no effect.
    EXPECT_EQ(carregar(arquivo).registro, exemplo());
    // A rename that fails: the save says why and the old file stays whole.
    Carteira nova = exemplo();
    nova.operacoes.clear();
    // Makes a rename onto this path fail with an I/O error. It applies to one attempt: the save at
    // the end of the test succeeds without any reset.
    teste::falhar_renomeacao_para(arquivo, EIO);
    auto r = gravar(nova, arquivo);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
    auto lido = carregar(arquivo);
    EXPECT_EQ(lido.registro, exemplo());
    // The failed save must not leave anything that a later load would report.
    EXPECT_FALSE(lido.aviso);
    ASSERT_TRUE(gravar(nova, arquivo));
    EXPECT_EQ(carregar(arquivo).registro, nova);
}

TEST(FuturosArquivo, MapaComSpotNaoFinitoNuncaApagaAsOperacoes) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "futuros-qor.json";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Carteira c = exemplo();
    // JSON has no NaN. The last map is dropped on the way through the file, since the next map
    // replaces it anyway, and the trades come back untouched.
    c.ultimo_mapa->spot = nan;
    ASSERT_TRUE(gravar(c, arquivo));
    auto lido = carregar(arquivo);
    EXPECT_FALSE(lido.aviso);
    EXPECT_EQ(lido.registro.operacoes, exemplo().operacoes);
    EXPECT_FALSE(lido.registro.ultimo_mapa);

    // A trade holding a number that could not be read back is refused; the file keeps what it had.
    Carteira ruim = exemplo();
    // A trade cannot be rebuilt from a later map, so here the whole save is refused and not just
    // the one number. The error names the trade by its opening time.
    ruim.operacoes[0].resultado = std::numeric_limits<double>::infinity();
    auto r = gravar(ruim, arquivo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "a operação aberta em 2026-12-14T13:05:00 tem um número inválido");
    EXPECT_EQ(carregar(arquivo).registro.operacoes, exemplo().operacoes);
}

}  // namespace
}  // namespace qor::app::futuros
