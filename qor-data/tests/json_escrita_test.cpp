/*
 * Checks the JSON writer, and the value tree that is saved through it, by comparing whole output
 * strings. The writer tests make their calls in document order (open, key, value, close) and then
 * read the text with resultado(). Commas, line breaks and indentation are not passed in, so the
 * writer has to derive them from the nesting. The last test starts from parsed text instead and
 * writes the tree back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/escritor.hpp"
#include "json/valor.hpp"

using namespace qor::data::json;

TEST(JsonEscritor, NumerosNaFormaCurta) {
    // The rows pin where plain digits give way to an exponent: 1e15 is written out but 1e16 is
    // not, and 1e-5 is written out but 1e-6 is not. NaN and the infinities become null because
    // JSON has no literal for them.
    const struct {
        double x;
        const char* texto;
    } casos[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {100.0, "100.0"},
        {12.5, "12.5"},
        {0.25, "0.25"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1e-5, "0.00001"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {2.5e20, "2.5e+20"},
        {-3.75, "-3.75"},
        {123456789.125, "123456789.125"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : casos) {
        Escritor e;
        e.numero(c.x);
        EXPECT_EQ(e.resultado(), c.texto) << c.texto;
    }
}

TEST(JsonEscritor, EscapesDeTexto) {
    Escritor e;
    e.texto("a\tb\nc\"d\\e/f\x7f\x01\x1f\b\f\r\xC3\xA9");
    EXPECT_EQ(e.resultado(), "\"a\\tb\\nc\\\"d\\\\e/f\x7f\\u0001\\u001f\\b\\f\\r\xC3\xA9\"");
}

TEST(JsonEscritor, LayoutBonitoComDoisEspacos) {
    Escritor e;
    e.abrir_objeto();
    e.chave("analises");
    e.abrir_lista();
    e.abrir_objeto();
    e.chave("ticker");
    e.texto("PETR4");
    e.chave("pontos");
    // An empty list or object must close on the same line, as [] or {}, with no line break inside.
    e.abrir_lista();
    e.fechar_lista();
    e.chave("extra");
    e.abrir_objeto();
    e.fechar_objeto();
    e.chave("precos");
    e.abrir_lista();
    e.numero(1.0);
    e.inteiro(-2);
    e.nulo();
    e.fechar_lista();
    e.fechar_objeto();
    e.fechar_lista();
    e.chave("ok");
    e.booleano(true);
    e.fechar_objeto();
    EXPECT_EQ(e.resultado(),
              "{\n"
              "  \"analises\": [\n"
              "    {\n"
              "      \"ticker\": \"PETR4\",\n"
              "      \"pontos\": [],\n"
              "      \"extra\": {},\n"
              "      \"precos\": [\n"
              "        1.0,\n"
              "        -2,\n"
              "        null\n"
              "      ]\n"
              "    }\n"
              "  ],\n"
              "  \"ok\": true\n"
              "}");
}

TEST(JsonEscritor, CompactoSemEspacos) {
    Escritor e{Escritor::Estilo::Compacto};
    e.abrir_lista();
    e.abrir_objeto();
    e.chave("t");
    e.inteiro(1);
    e.chave("a");
    e.numero(2.5);
    e.fechar_objeto();
    e.fechar_lista();
    EXPECT_EQ(e.resultado(), R"([{"t":1,"a":2.5}])");
}

TEST(JsonEscritor, DatasEFracoesDeSegundo) {
    using namespace std::chrono;
    // A local time carries no zone, so the expected texts end without a Z or an offset.
    const auto base = local_days{2024y / March / 5} + 9h + 7min + 3s;
    const struct {
        DataHora t;
        const char* texto;
    } casos[] = {
        {base, "\"2024-03-05T09:07:03\""},
        {base + 500ms, "\"2024-03-05T09:07:03.500\""},
        {base + 1us, "\"2024-03-05T09:07:03.000001\""},
        {base + 1ns, "\"2024-03-05T09:07:03.000000001\""},
    };
    for (const auto& c : casos) {
        Escritor e;
        e.data_hora(c.t);
        EXPECT_EQ(e.resultado(), c.texto);
    }
    Escritor d;
    d.data(year{987} / January / 2);
    EXPECT_EQ(d.resultado(), "\"0987-01-02\"");
}

TEST(JsonValor, GravadoDeVoltaComChavesOrdenadas) {
    auto v = Valor::ler(R"({"b": [1, -2, 2.50, 1e16], "a": {"z": null, "y": "\u00e9"}, "B": false})");
    ASSERT_TRUE(v.has_value());
    // Keys come out in byte order, so "B" (0x42) precedes "a" (0x61). The integer 1 gains no ".0",
    // while 1e16 was read as a double and is written as one.
    EXPECT_EQ(v->texto(Escritor::Estilo::Compacto), R"({"B":false,"a":{"y":"é","z":null},"b":[1,-2,2.5,1e+16]})");
    EXPECT_EQ(v->membro("b")->como_lista()->size(), 4u);
    EXPECT_EQ(*v->membro("b")->como_lista()->at(2).como_numero(), 2.5);
    EXPECT_EQ(v->membro("nada"), nullptr);
}
