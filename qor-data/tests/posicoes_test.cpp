/*
 * Checks how the JSON of B3 open positions becomes a flat list of Registro. Each test builds a
 * small document as text, hands it to ler_posicoes_b3 and compares the records that come back. For
 * input that cannot be read it looks in two places: the returned error, which has a fixed text,
 * and stderr, which carries the precise reason. The tests share no state, only the helper that
 * writes one record.
 */
#include "b3/posicoes.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "b3_falsa.hpp"

namespace qor::data {
namespace {

// Splices extra between posDe and dtVen, so a case can retype posTo or add keys after it. The
// template already puts a comma on each side, so extra must be whole members with no comma at
// either end.
std::string registro(std::string_view ser, std::string_view extra = R"("posTo":10)") {
    return fmt::format(
        R"({{"ser":"{}","prEx":30.5,"nmEmp":"PETROBRAS","mer":"PETR","espPap":"PN","poCob":1,"posTr":2,"posDe":3,{},"dtVen":"20240419","tMerc":"70","qtdClTit":4,"qtdClLan":5}})",
        ser, extra);
}

TEST(PosicoesB3, RegistroCompletoEGruposEmOrdemDeChave) {
    // Both byte order marks must be skipped and the key Outro ignored. Group b is written before
    // a, yet A1 comes out first: groups follow key order, while B1 and B2 keep their order inside
    // the group.
    const auto texto = "\xEF\xBB\xBF\xEF\xBB\xBF" + fmt::format(R"({{"Outro":1,"Empresa":{{"b":[{},{}],"a":[{}]}}}})",
                                                                 registro("B1"), registro("B2"), registro("A1"));
    const auto r = ler_posicoes_b3(texto);
    ASSERT_TRUE(r) << r.error().texto();
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0].ser, "A1");
    EXPECT_EQ((*r)[1].ser, "B1");
    EXPECT_EQ((*r)[2].ser, "B2");
    // The numeric values all differ, so two swapped fields would show up.
    const Registro esperado{"A1", 30.5, "PETROBRAS", "PETR", "PN", 1, 2, 3, 10, "20240419", "70", 4, 5, std::nullopt};
    EXPECT_EQ((*r)[0], esperado);
}

TEST(PosicoesB3, CasosDoArquivo) {
    // A case without pos_to must set erro, because the failing branch passes it to
    // std::string::find, which needs a real string.
    struct Caso {
        const char* nome;
        std::string texto;
        std::optional<double> pos_to;       // of the only record, when the file reads
        const char* erro = nullptr;         // expected detail, when it fails
    };
    const auto um = [](std::string reg) { return R"({"Empresa":{"g":[)" + reg + "]}}"; };
    // In text a dot groups thousands and a comma marks decimals, so "1.500" is 1500 and " 1,5 " is
    // 1.5. A record written as a list is read by position: posTo is the ninth value, 9. In the
    // last case, replace(7, 3, ...) swaps the three characters "X", quotes included, for a bare
    // number.
    const Caso casos[] = {
        {"texto 1.500", um(registro("X", R"("posTo":"1.500")")), 1500.0},
        {"texto 1,5", um(registro("X", R"("posTo":" 1,5 ")")), 1.5},
        {"texto 1.234,5", um(registro("X", R"("posTo":"1.234,5")")), 1234.5},
        {"inteiro", um(registro("X", R"("posTo":7)")), 7.0},
        {"nulo", um(registro("X", R"("posTo":null)")), {}, "esperava número, veio null at line 1 column "},
        {"lista", um(registro("X", R"("posTo":[1, 2])")), {}, "esperava número, veio [1,2] at line 1 column "},
        {"texto que não é número", um(registro("X", R"("posTo":"abc")")), {}, "invalid float literal"},
        {"sem posDe",
         um(R"({"ser":"X","prEx":1,"nmEmp":"","mer":"","espPap":"","poCob":1,"posTr":2,"posTo":3,"dtVen":"","tMerc":""})"),
         {}, "missing field `posDe`"},
        {"sem qtdClLan e qtdClTit",
         um(R"({"ser":"X","prEx":1,"nmEmp":"","mer":"","espPap":"","poCob":1,"posTr":2,"posDe":0,"posTo":3,"dtVen":"","tMerc":""})"),
         3.0},
        {"chave a mais", um(registro("X", R"("posTo":2,"novo":{"a":[1]})")), 2.0},
        {"registro como lista", um(R"(["X",1,"","PETR","PN",0,0,0,9,"20240419","80"])"), 9.0},
        {"Empresa ausente", R"({"empresa":{}})", {}, "missing field `Empresa`"},
        {"Empresa duas vezes", R"({"Empresa":{},"Empresa":{}})", {}, "duplicate field `Empresa`"},
        {"lixo depois", um(registro("X")) + " x", {}, "trailing characters"},
        {"ser numérico", um(registro("X").replace(7, 3, "123")), {}, "invalid type"},
    };
    // Capture starts before the read and is collected before any assertion can leave the loop;
    // gtest allows only one stderr capture at a time.
    for (const auto& c : casos) {
        ::testing::internal::CaptureStderr();
        const auto r = ler_posicoes_b3(c.texto);
        const std::string diagnostico = ::testing::internal::GetCapturedStderr();
        if (c.pos_to) {
            ASSERT_TRUE(r) << c.nome << ": " << r.error().texto();
            ASSERT_EQ(r->size(), 1u) << c.nome;
            EXPECT_DOUBLE_EQ(r->front().posTo, *c.pos_to) << c.nome;
        } else {
            ASSERT_FALSE(r) << c.nome;
            const auto* f = r.error().como<ErroDados::Formato>();
            ASSERT_TRUE(f) << c.nome;
            EXPECT_EQ(f->fonte, "posições em aberto (B3)");
            EXPECT_EQ(f->detalhe, "resposta ilegível") << c.nome;
            EXPECT_NE(diagnostico.find(c.erro), std::string::npos) << c.nome << ": " << diagnostico;
        }
    }
}

TEST(PosicoesB3, GrupoRepetidoFicaComOUltimoEEmpresaVaziaNaoTemRegistros) {
    const auto r = ler_posicoes_b3(fmt::format(R"({{"Empresa":{{"a":[{}],"a":[{}]}}}})", registro("V1"), registro("V2")));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(r->front().ser, "V2");
    EXPECT_TRUE(ler_posicoes_b3(R"({"Empresa":{}})")->empty());
    // A list at the top level is also read by position, its first element standing for Empresa.
    EXPECT_TRUE(ler_posicoes_b3(R"([{}])")->empty());
}

// Keeps the builder used by other tests in step with the reader. No qtdClTit is given here, so the
// 3 comes from the builder.
TEST(PosicoesB3, ArquivoDoConstrutorDeTestesLe) {
    const auto texto = teste::arquivo_posicoes(
        {{"PETR", {{"PETRD300", 30, "PETROBRAS", "PETR", "PN", 0, 5, 10, 20, "20240419", "70"}}}});
    const auto r = ler_posicoes_b3(texto);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(r->at(0).ser, "PETRD300");
    EXPECT_EQ(r->at(0).qtdClLan, 0.0);
    EXPECT_EQ(r->at(0).qtdClTit, 3.0);
}

}  // namespace
}  // namespace qor::data
