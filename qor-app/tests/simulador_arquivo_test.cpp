/*
 * Checks how the simulator portfolio becomes JSON text, how that text is read back and how it is
 * kept on disk. One sample portfolio and its exact text anchor the tests: some compare the two
 * directly, others change one piece of the text or of the portfolio and look at what the reader
 * accepts. The disk tests go through gravar and carregar inside a temporary folder, covering a
 * missing file, a broken one, an interrupted save and a folder without write permission.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <limits>

#include "arquivo_atomico.hpp"
#include "candidatos/arquivo.hpp"
#include "pasta_temporaria.hpp"

using namespace qor::simulador;
using namespace std::chrono;
using qor::teste::PastaTemporaria;

namespace {

// The list of Friday 10 May 2024 with one C2 operation closed on Monday 13 May.
Carteira exemplo() {
    // Must agree field by field with kExemplo below. A change to a value here needs the same
    // change in the text, or the byte comparison fails.
    Carteira c;
    c.listas.push_back({2024y / May / 10d, 2024y / May / 9d, 985, false, 120, 3,
                        local_days{2024y / May / 10d} + 16h + 31min + 7s});
    Operacao o;
    o.data = 2024y / May / 10d;
    o.ticker = "ABCD4";
    o.criterio = Criterio::C2;
    o.preco_sinal = 31.5;
    o.nivel = 31.2;
    // The leg strike, 31.5, equals the signal price but not the level, 31.2, so a reader that
    // mixed up preco_sinal and nivel would be caught.
    o.pernas.push_back({"ABCDE315", true, 31.5, 2024y / June / 21d, 0.84, 412});
    o.estado = Fechada{0.84, false, 1.02, 2024y / May / 13d, 0.02};
    c.operacoes.push_back(o);
    return c;
}

// Compared byte for byte, so key order, the two-space indentation and the lack of a final newline
// are part of the expected format.
constexpr std::string_view kExemplo = R"({
  "listas": [
    {
      "data": "2024-05-10",
      "pregao_niveis": "2024-05-09",
      "hora_sinal": 985,
      "parcial": false,
      "analisados": 120,
      "sem_candles": 3,
      "gerada_em": "2024-05-10T16:31:07"
    }
  ],
  "operacoes": [
    {
      "data": "2024-05-10",
      "ticker": "ABCD4",
      "criterio": "C2",
      "preco_sinal": 31.5,
      "nivel": 31.2,
      "pernas": [
        {
          "simbolo": "ABCDE315",
          "call": true,
          "strike": 31.5,
          "vencimento": "2024-06-21",
          "preco_ref": 0.84,
          "negocios": 412
        }
      ],
      "estado": {
        "Fechada": {
          "entrada": 0.84,
          "entrada_estimada": false,
          "saida": 1.02,
          "data_saida": "2024-05-13",
          "ret_ativo": 0.02
        }
      }
    }
  ]
})";

void escrever(const std::filesystem::path& p, std::string_view t) {
    // Binary mode keeps the bytes as given. The stream closes when the function returns, so the
    // content is on file before the caller loads it.
    std::ofstream f(p, std::ios::binary);
    f << t;
}

}  // namespace

TEST(SimuladorArquivo, ExemploByteAByteEIdaEVolta) {
    // Writing and reading are checked apart against the fixed text. A round trip alone would miss
    // a key misspelled the same way on both sides.
    EXPECT_EQ(texto_do_simulador(exemplo()), kExemplo);
    auto lido = ler_simulador(kExemplo);
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_EQ(*lido, exemplo());
    EXPECT_EQ(texto_do_simulador(Carteira{}), "{\n  \"listas\": [],\n  \"operacoes\": []\n}");
}

TEST(SimuladorArquivo, EstadosEDataHoraVoltamIguais) {
    Carteira c = exemplo();
    Operacao aberta = c.operacoes[0];
    aberta.estado = Aberta{};
    Operacao sem = c.operacoes[0];
    sem.criterio = Criterio::C3Baixa;
    // The message mixes accented letters, quotes and a final backslash, so the escaping has to
    // keep the closing quote of the JSON string intact.
    sem.estado = SemNegocio{"ABCDE315 não negociou em 13/05 \"já\"\\"};
    Operacao sem_ret = c.operacoes[0];
    sem_ret.criterio = Criterio::C4;
    sem_ret.estado = Fechada{0.84, true, 1.0, 2024y / May / 13d, std::nullopt};
    c.operacoes.insert(c.operacoes.end(), {aberta, sem, sem_ret});
    // The fractions go from none down to a single nanosecond. The last one survives only if the
    // text carries nine decimal places of the second.
    for (nanoseconds fracao : {nanoseconds{0}, nanoseconds{500ms}, nanoseconds{1us}, nanoseconds{1}}) {
        c.listas[0].gerada_em = local_days{2024y / May / 10d} + 16h + fracao;
        const std::string t = texto_do_simulador(c);
        auto lido = ler_simulador(t);
        ASSERT_TRUE(lido) << lido.error().texto();
        EXPECT_EQ(*lido, c);
    }
    EXPECT_NE(texto_do_simulador(c).find("não"), std::string::npos);  // UTF-8 kept, not escaped
    EXPECT_NE(texto_do_simulador(c).find("\"ret_ativo\": null"), std::string::npos);
}

TEST(SimuladorArquivo, RegrasDeLeitura) {
    const std::string base = std::string(kExemplo);
    // Changes the first occurrence only. The searched text has to exist in the sample: otherwise
    // find gives npos and replace throws out_of_range, which shows up as a failed test rather than
    // a case that silently tests nothing.
    const auto trocar = [&](std::string_view de, std::string_view para) {
        std::string s = base;
        s.replace(s.find(de), de.size(), para);
        return s;
    };
    Carteira com_aberta = exemplo();
    com_aberta.operacoes[0].estado = Aberta{};
    const std::string aberta = texto_do_simulador(com_aberta);
    // Relies on the writer giving the open state as a bare string. The cases then swap that string
    // for other spellings of the same state.
    const auto na_aberta = [&](std::string_view para) {
        std::string t = aberta;
        const std::string_view de = "\"estado\": \"Aberta\"";
        t.replace(t.find(de), de.size(), para);
        return t;
    };
    std::string sem_opcionais = trocar("\"entrada_estimada\": false,", "");
    // The 29 is the length of the removed piece: comma, newline and ten spaces make 12, and the
    // key with its value makes 17. The comma goes too, since one left before the closing brace
    // would be invalid JSON.
    sem_opcionais.replace(sem_opcionais.find(",\n          \"ret_ativo\": 0.02"), 29, "");
    struct Caso {
        const char* nome;
        std::string texto;
        bool valido;
    };
    // Missing lists, unknown keys and absent optional fields are tolerated, while a missing
    // required field, a repeated key or a value of the wrong kind rejects the whole text. The
    // limit case uses 4294967296, which is 2^32, one more than an unsigned 32-bit integer holds.
    // The impossible date, 30 February, is well formed as text and fails only against the
    // calendar.
    const std::vector<Caso> casos = {
        {"objeto vazio", "{}", true},
        {"chave desconhecida", trocar("\"nivel\": 31.2,", "\"nivel\": 31.2, \"extra\": {\"a\": [1]},"), true},
        {"sem negocios", trocar(",\n          \"negocios\": 412", ""), true},
        {"sem ret_ativo nem entrada_estimada", sem_opcionais, true},
        {"Aberta como objeto", na_aberta("\"estado\": {\"Aberta\": null}"), true},
        {"critério como objeto", trocar("\"C2\"", "{\"C2\": null}"), true},
        {"sem nivel", trocar("\"nivel\": 31.2,", ""), false},
        {"variante desconhecida", trocar("\"C2\"", "\"C5\""), false},
        {"chave repetida", trocar("\"nivel\": 31.2,", "\"nivel\": 31.2, \"nivel\": 31.2,"), false},
        {"segundo valor no topo", base + " {}", false},
        {"hora_sinal negativa", trocar("985", "-1"), false},
        {"hora_sinal acima de 32 bits", trocar("985", "4294967296"), false},
        {"data impossível", trocar("2024-05-13", "2024-02-30"), false},
        {"null num número obrigatório", trocar("\"preco_sinal\": 31.5", "\"preco_sinal\": null"), false},
        {"contagem fracionária", trocar("\"analisados\": 120", "\"analisados\": 120.5"), false},
        {"Fechada sem campos", na_aberta("\"estado\": \"Fechada\""), false},
        {"Aberta com campos", na_aberta("\"estado\": {\"Aberta\": {}}"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto r = ler_simulador(c.texto);
        // The error and the full text are printed on a mismatch, because the case name alone
        // doesn't show what the substitution produced.
        EXPECT_EQ(r.has_value(), c.valido) << (r ? "" : r.error().texto()) << "\n" << c.texto;
    }
    // The optional fields read back with their defaults.
    auto sem_negocios = ler_simulador(trocar(",\n          \"negocios\": 412", ""));
    ASSERT_TRUE(sem_negocios);
    EXPECT_EQ(sem_negocios->operacoes[0].pernas[0].negocios, 0u);
    auto opcionais = ler_simulador(sem_opcionais);
    ASSERT_TRUE(opcionais);
    // The absent estimate flag reads as false and the absent return as nullopt, not as 0, which
    // would mean an asset that didn't move.
    const Estado esperado = Fechada{0.84, false, 1.02, 2024y / May / 13d, std::nullopt};
    EXPECT_EQ(opcionais->operacoes[0].estado, esperado);
}

TEST(SimuladorArquivo, CarregarEGravar) {
    PastaTemporaria pasta;
    // Neither intermediate folder exists yet, so the load below meets a missing path and the save
    // has to create both levels.
    const auto arquivo = pasta / "estado" / "fundo" / "simulador.json";

    auto vazio = carregar(arquivo);  // missing: empty, no notice
    EXPECT_EQ(vazio.registro, Carteira{});
    EXPECT_FALSE(vazio.aviso);

    ASSERT_TRUE(gravar(exemplo(), arquivo));  // creates the folders
    EXPECT_EQ(*qor::data::ler_arquivo(arquivo), kExemplo);
    auto lido = carregar(arquivo);
    EXPECT_EQ(lido.registro, exemplo());
    EXPECT_FALSE(lido.aviso);

    // A number that could not be read back is refused and the good file stays.
    Carteira ruim = exemplo();
    // JSON has no way to write NaN, so the save must fail before it touches the file already
    // there.
    ruim.operacoes[0].nivel = std::numeric_limits<double>::quiet_NaN();
    auto r = gravar(ruim, arquivo);
    ASSERT_FALSE(r);
    // The error carries the ticker, which tells the user which operation holds the bad number.
    EXPECT_NE(r.error().find("ABCD4"), std::string::npos);
    EXPECT_EQ(*qor::data::ler_arquivo(arquivo), kExemplo);
}

TEST(SimuladorArquivo, ArquivoInvalidoFicaGuardadoComAviso) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "simulador.json";
    // The array is closed by a brace, so the text fails as JSON before any field is looked at.
    escrever(arquivo, "{\"listas\": [}");
    auto lido = carregar(arquivo);
    EXPECT_EQ(lido.registro, Carteira{});
    ASSERT_TRUE(lido.aviso);
    EXPECT_NE(lido.aviso->find("simulador.json"), std::string::npos);
    // The unreadable bytes stay available under the added suffix, so a later save to the normal
    // name doesn't destroy them.
    EXPECT_EQ(*qor::data::ler_arquivo(pasta / "simulador.json.ilegivel"), "{\"listas\": [}");
}

TEST(SimuladorArquivo, QuedaEntreOTemporarioEORenomeDeixaOAntigoLegivel) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "simulador.json";
    ASSERT_TRUE(gravar(exemplo(), arquivo));
    // What a crash after writing the temporary file and before the rename leaves behind.
    escrever(qor::data::caminho_parcial(arquivo), "{\"listas\": [");
    // The load goes by the final name, so the truncated partial file neither changes the result
    // nor raises a notice.
    auto lido = carregar(arquivo);
    EXPECT_EQ(lido.registro, exemplo());
    EXPECT_FALSE(lido.aviso);
    // The next save goes through and replaces the leftover.
    Carteira nova = exemplo();
    // Without operations the new portfolio differs from the saved one, so the last check can't
    // pass on old content.
    nova.operacoes.clear();
    ASSERT_TRUE(gravar(nova, arquivo));
    EXPECT_EQ(carregar(arquivo).registro, nova);
}

TEST(SimuladorArquivo, FalhaDeGravacaoDizACausa) {
    // Permission bits don't stop root, so the save would succeed and the test would fail for no
    // good reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    PastaTemporaria pasta;
    const auto trancada = pasta / "trancada";
    std::filesystem::create_directories(trancada);
    ::chmod(trancada.c_str(), 0500);
    // The result is kept and write permission given back before the assertions, because a failed
    // ASSERT leaves the test at once and the folder would stay locked.
    auto r = gravar(exemplo(), trancada / "simulador.json");
    ::chmod(trancada.c_str(), 0700);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
}
