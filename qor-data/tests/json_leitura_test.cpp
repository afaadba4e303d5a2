/*
 * Checks the JSON reader at three levels: whole documents parsed into a Valor, single values
 * pulled from a Leitor, and typed records built from ler_registro, ler_lista and ler_enumeracao.
 * Most tests are tables of input and exact error text, so wording, line and column are all part of
 * the contract. With a Leitor the caller steps through the text in order: open the container, ask
 * for the next key or element, then read or skip its value. ler_documento wraps such a reader
 * function and also refuses text left after the value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "json/registro.hpp"
#include "json/valor.hpp"

namespace fs = std::filesystem;
using namespace qor::data::json;

namespace {

// Binary mode keeps the bytes as stored, with no newline translation, which matters when the bytes
// themselves decide whether a document is valid. A file that can't be opened yields an empty
// string, not an error.
std::string ler_arquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Accepted input gives the marker "(aceito)", so a table row that should have failed shows up as a
// plain text mismatch and error() is read only when there is an error.
std::string erro_de(std::string_view texto) {
    auto v = Valor::ler(texto);
    return v ? std::string("(aceito)") : v.error().texto();
}

}  // namespace

TEST(JsonConformidade, AceitaTodoYERecusaTodoN) {
    const char* dados = std::getenv("QOR_DADOS_TESTE");
    // This has to stop the test, since the next line builds a path from the pointer.
    ASSERT_NE(dados, nullptr);
    const fs::path pasta = fs::path(dados) / "json-test-suite" / "test_parsing";
    int y = 0, n = 0;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        const std::string texto = ler_arquivo(e.path());
        auto v = Valor::ler(texto);
        // The name prefix decides what is expected: y_ must be accepted and n_ must be refused. A
        // file with any other prefix is still parsed, but its outcome is not checked.
        if (nome.starts_with("y_")) {
            ++y;
            // The streamed message is evaluated only when the check fails, so error() is not
            // touched on a successful parse.
            EXPECT_TRUE(v.has_value()) << nome << ": " << v.error().texto();
            if (v) {
                // What is written reads back to the same value.
                auto de_novo = Valor::ler(v->texto());
                ASSERT_TRUE(de_novo.has_value()) << nome;
                EXPECT_EQ(*de_novo, *v) << nome;
            }
        } else if (nome.starts_with("n_")) {
            ++n;
            EXPECT_FALSE(v.has_value()) << nome;
        }
    }
    // The exact counts keep the test from passing on an empty or partial folder, where the loop
    // would have little or nothing to check. They must change together with the data set.
    EXPECT_EQ(y, 95);
    EXPECT_EQ(n, 188);
}

TEST(JsonLeitor, TextosDeErroComLinhaEColuna) {
    // Lines count from 1, and the column is the number of bytes of that line taken so far, so
    // empty input fails at column 0. In "[1 2]" the unexpected 2 is the fourth byte, hence column
    // 4. Text that ends too early is told apart from a wrong byte: "tru" is an EOF error at column
    // 3, but "trux" is a bad ident at column 4.
    const struct {
        const char* entrada;
        const char* erro;
    } casos[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   \n  ", "EOF while parsing a value at line 2 column 2"},
        {"[1, 2", "EOF while parsing a list at line 1 column 5"},
        {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"[nan]", "expected ident at line 1 column 3"},
        {"[x]", "expected value at line 1 column 2"},
        {"[+1]", "expected value at line 1 column 2"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
        {"\"\\u12x4\"", "unexpected end of hex escape at line 1 column 6"},
        {"\"\\uD800x\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n{}", "trailing characters at line 2 column 1"},
        {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 2"},
    };
    for (const auto& c : casos) EXPECT_EQ(erro_de(c.entrada), c.erro) << c.entrada;
}

TEST(JsonLeitor, AninhamentoDe127NiveisPassaE128Recusa) {
    // The limit counts open containers. 127 brackets pass, and the 128th is refused as it is
    // opened, which is why the error points at column 128.
    const std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(Valor::ler(ok).has_value());
    const std::string demais = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(erro_de(demais), "recursion limit exceeded at line 1 column 128");
    // Skipping an unknown member obeys the same limit.
    const std::string membro = "{\"x\":" + demais + "}";
    Leitor l{membro};
    ASSERT_TRUE(l.abrir_objeto());
    ASSERT_TRUE(l.proxima_chave());
    // The value can be skipped only after the object is opened and its key taken. Skipping has to
    // track depth by itself, or deeply nested data under an unknown key would get past the limit.
    EXPECT_FALSE(l.pular_valor().has_value());
}

TEST(JsonLeitor, EspacoAposOValorEAceito) {
    EXPECT_TRUE(Valor::ler(" {\"a\": [1, 2]} \r\n\t ").has_value());
    // Only space, tab, line feed and carriage return are whitespace.
    EXPECT_FALSE(Valor::ler("\f[]").has_value());
}

TEST(JsonLeitor, TiposDosNumerosGenericos) {
    // The type follows the spelling and the size: unsigned 64-bit for non-negative integers,
    // signed 64-bit for negative ones, and double for a fraction, an exponent or an integer too
    // big for either. 18446744073709551615 is the largest unsigned value, so one more turns into a
    // double. Underflow is quiet (1e-400 reads as 0.0), unlike the overflow of 1e400, which is an
    // error.
    const struct {
        const char* entrada;
        Valor::Dado esperado;
    } casos[] = {
        {"5", std::uint64_t{5}},
        {"18446744073709551615", std::uint64_t{18446744073709551615ULL}},
        {"18446744073709551616", 18446744073709551616.0},
        {"-5", std::int64_t{-5}},
        {"-9223372036854775808", std::int64_t{INT64_MIN}},
        {"-9223372036854775809", -9223372036854775809.0},
        {"5.0", 5.0},
        {"1e2", 100.0},
        {"1e-400", 0.0},
    };
    for (const auto& c : casos) {
        auto v = Valor::ler(c.entrada);
        ASSERT_TRUE(v.has_value()) << c.entrada;
        EXPECT_EQ(v->dado(), c.esperado) << c.entrada;
    }
    // Integers have no negative zero, so "-0" must be kept as a double for its sign to survive
    // into the written text.
    auto menos_zero = Valor::ler("-0");
    ASSERT_TRUE(menos_zero.has_value());
    EXPECT_EQ(menos_zero->texto(), "-0.0");
}

TEST(JsonLeitor, TextosComEscapesEUtf8) {
    auto v = Valor::ler(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\uD834\uDD1E", "é"])");
    ASSERT_TRUE(v.has_value());
    const auto& l = *v->como_lista();
    EXPECT_EQ(*l[0].como_texto(), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(*l[1].como_texto(), "\xC3\xA9\xF0\x9D\x84\x9E");
    EXPECT_EQ(*l[2].como_texto(), "\xC3\xA9");
}

TEST(JsonLeitor, NuloEmCampoNumericoVoltaComoNaoNumero) {
    Leitor l{"[null, 2.5]"};
    ASSERT_TRUE(l.abrir_lista());
    // The outer result carries a read error and the bool inside says whether another element
    // follows. It must be asked before each element, as this call also moves past the comma.
    ASSERT_TRUE(*l.proximo_elemento());
    auto a = l.ler_numero();
    ASSERT_TRUE(a.has_value());
    // NaN compares unequal to itself, so an equality check could not be used here. Reading null as
    // NaN mirrors the writer, which puts out null for NaN.
    EXPECT_TRUE(std::isnan(*a));
    ASSERT_TRUE(*l.proximo_elemento());
    EXPECT_EQ(*l.ler_numero(), 2.5);

    // The same null has three outcomes depending on the call: NaN from ler_numero, an error from
    // the strict form, and nullopt from the optional one.
    Leitor estrito{"null"};
    EXPECT_EQ(estrito.ler_numero_estrito().error().texto(), "invalid type: null, expected f64 at line 1 column 4");
    Leitor opcional{"null"};
    EXPECT_EQ(*ler_numero_opcional(opcional), std::nullopt);
}

TEST(JsonLeitor, InteirosPorLarguraESinal) {
    // The range ends at 2^32 - 1 = 4294967295. A number with a fraction or exponent is refused
    // even when its value is whole, and the message shows the parsed double, so 1e3 is reported as
    // 1000.0.
    const struct {
        const char* entrada;
        const char* erro;  // nullptr: accepted
    } casos[] = {
        {"4294967295", nullptr},
        {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
        {"5.0", "invalid type: floating point `5.0`, expected u32 at line 1 column 3"},
        {"1e3", "invalid type: floating point `1000.0`, expected u32 at line 1 column 3"},
        {"\"5\"", "invalid type: string \"5\", expected u32 at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected u32 at line 1 column 4"},
        {"[5]", "invalid type: sequence, expected u32 at line 1 column 1"},
    };
    for (const auto& c : casos) {
        Leitor l{c.entrada};
        auto r = l.ler_u32();
        if (c.erro == nullptr) {
            EXPECT_TRUE(r.has_value()) << c.entrada;
        } else {
            ASSERT_FALSE(r.has_value()) << c.entrada;
            EXPECT_EQ(r.error().texto(), c.erro);
        }
    }
}

TEST(JsonValorParaInteiro, AceitaInteirosDe64BitsERecusaOResto) {
    // These messages carry no line or column because the conversion works on a finished Valor, not
    // on text. 9223372036854775808 parses as an unsigned integer but is one above the signed
    // maximum, so it fails only here. The valor column is compared only in accepted rows.
    const struct {
        const char* entrada;
        const char* erro;
        std::int64_t valor;
    } casos[] = {
        {"5", nullptr, 5},
        {"-5", nullptr, -5},
        {"9223372036854775807", nullptr, INT64_MAX},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64", 0},
        {"5.0", "invalid type: floating point `5.0`, expected i64", 0},
        {"\"5\"", "invalid type: string \"5\", expected i64", 0},
        {"null", "invalid type: null, expected i64", 0},
    };
    for (const auto& c : casos) {
        auto r = valor_para_inteiro(*Valor::ler(c.entrada));
        if (c.erro == nullptr) {
            ASSERT_TRUE(r.has_value()) << c.entrada;
            EXPECT_EQ(*r, c.valor);
        } else {
            ASSERT_FALSE(r.has_value()) << c.entrada;
            EXPECT_EQ(r.error().texto(), c.erro);
        }
    }
}

TEST(JsonDatas, LeituraEErros) {
    using namespace std::chrono;
    EXPECT_EQ(*ler_texto_data("2024-03-15"), 2024y / March / 15);
    // Every form the writer puts out reads back, and reads as the text it was.
    for (const char* texto : {"2024-03-15T10:20:30", "2024-03-15T10:20:30.250", "2024-03-15T10:20:30.000001",
                              "2024-03-15T10:20:30.000000001", "2024-03-15T10:20:30.123456789"}) {
        const auto t = ler_texto_data_hora(texto);
        ASSERT_TRUE(t.has_value()) << texto;
        EXPECT_EQ(texto_data_hora(*t), texto);
    }
    // Years are padded to four digits but may be longer or negative, and the text must survive the
    // round trip unchanged.
    for (const char* texto : {"0005-01-02", "12345-06-07", "-0044-03-15"}) {
        const auto d = ler_texto_data(texto);
        ASSERT_TRUE(d.has_value()) << texto;
        EXPECT_EQ(texto_data(*d), texto);
    }
    // Only the spelling the writer would produce is accepted. A fraction has 3, 6 or 9 digits,
    // whichever is the shortest that is exact, so .500000 is refused because .500 says the same,
    // and .000 because it would be left out. A field outside its range (month 13) is told apart
    // from fields that are fine alone but name no real day (February 30).
    const struct {
        const char* entrada;
        const char* erro;
        bool com_hora;
    } casos[] = {
        {"2024/03/15", "input contains invalid characters", false},
        {"2024-03", "premature end of input", false},
        {"2024-03-15x", "trailing input", false},
        {"2024-13-01", "input is out of range", false},
        {"2024-02-30", "no possible date and time matching input", false},
        {"2024-03-15 10:00:00", "input contains invalid characters", true},
        {"2024-03-15T10:00", "premature end of input", true},
        {"2024-03-15T24:00:00", "input is out of range", true},
        {"2023-02-29T10:00:00", "no possible date and time matching input", true},
        // Another form of a date or instant that reads: a file that holds it is not the file QOR wrote.
        {"2025-12-2", "premature end of input", false},
        {"2025-1-02", "input contains invalid characters", false},
        {"2024 -03 -15", "input contains invalid characters", false},
        {"2024-03-15 ", "trailing input", false},
        {"+2024-03-15", "input contains invalid characters", false},
        {"02024-03-15", "input contains invalid characters", false},
        {"2024-03-15T10:20:30.25", "premature end of input", true},
        {"2024-03-15T10:20:30.50", "premature end of input", true},
        {"2024-03-15T10:20:30.500000", "input contains invalid characters", true},
        {"2024-03-15T10:20:30.000", "input contains invalid characters", true},
        {"2024-03-15T10:20:30.1234567891", "trailing input", true},
        {"2024-03-15T9:20:30", "input contains invalid characters", true},
        {"2024-03-15T10:20:30Z", "trailing input", true},
        {"2024-03-15 T10:20:30", "input contains invalid characters", true},
    };
    for (const auto& c : casos) {
        // com_hora picks the reader. Both return a bare message, since they see only the text of
        // the value and not its place in a document.
        const std::string e = c.com_hora ? ler_texto_data_hora(c.entrada).error() : ler_texto_data(c.entrada).error();
        EXPECT_EQ(e, c.erro) << c.entrada;
    }
    Leitor l{"{\"d\": \"2024-02-30\"}"};
    ASSERT_TRUE(l.abrir_objeto());
    ASSERT_TRUE(l.proxima_chave());
    // The reader adds the position once the string is consumed: its closing quote is byte 18 of
    // the line.
    EXPECT_EQ(l.ler_data().error().texto(), "no possible date and time matching input at line 1 column 18");
    Leitor n{"5"};
    EXPECT_EQ(n.ler_data_hora().error().texto(),
              "invalid type: integer `5`, expected a formatted date and time string at line 1 column 1");
}

namespace {

struct Ponto {
    double spot = 0;
    std::optional<std::string> nome;
    std::string lado;
};

// The order matters: a name's position here is the index given to the field callback and its bit
// in the required mask. It is also the order of values when a record is written as an array.
constexpr std::string_view kCampos[] = {"spot", "nome", "lado"};
constexpr std::string_view kLados[] = {"Comprado", "Vendido"};
// Three names are needed to reach the "expected one of" wording, as two are joined with "or".
constexpr std::string_view kTeses[] = {"Faixa", "Rompimento", "Outra"};

Resultado<Ponto> ler_ponto(Leitor& l) {
    Ponto p;
    // Mask 0b101 makes fields 0 (spot) and 2 (lado) required; nome may be missing and then stays
    // nullopt. For each known key the callback must consume exactly one value, or the reader would
    // be out of step for the next key.
    auto vistos = ler_registro(l, "struct Ponto", kCampos, 0b101, [&](std::size_t i) -> Resultado<void> {
        switch (i) {
            case 0: {
                auto v = l.ler_numero();
                if (!v) return std::unexpected(v.error());
                p.spot = *v;
                return {};
            }
            case 1: {
                auto v = ler_texto_opcional(l);
                if (!v) return std::unexpected(v.error());
                p.nome = *v;
                return {};
            }
            default: {
                // The result is an index into kLados, so the stored text is the table's own
                // spelling.
                auto v = ler_enumeracao(l, "enum Lado", kLados);
                if (!v) return std::unexpected(v.error());
                p.lado = kLados[*v];
                return {};
            }
        }
    });
    if (!vistos) return std::unexpected(vistos.error());
    return p;
}

std::string erro_ponto(std::string_view texto) {
    auto r = ler_documento<Ponto>(texto, ler_ponto);
    return r ? std::string("(aceito)") : r.error().texto();
}

}  // namespace

TEST(JsonRegistro, RegrasDeChaves) {
    // Names match by exact case, so "Spot" is skipped as an unknown key and spot is reported
    // missing at the closing brace, column 30. A repeated key is an error rather than the last one
    // winning. A variant may also be written as an object with that one key and a null value.
    const struct {
        const char* entrada;
        const char* erro;
    } casos[] = {
        {R"({"lado": "Vendido", "spot": 1})", "(aceito)"},
        {R"({"spot": 1, "lado": "Comprado", "extra": {"a": [1, {"b": null}]}})", "(aceito)"},
        {R"([1, null, "Vendido"])", "(aceito)"},
        {R"({"Spot": 1, "lado": "Vendido"})", "missing field `spot` at line 1 column 30"},
        {R"({"spot": 1, "spot": 2, "lado": "Vendido"})", "duplicate field `spot` at line 1 column 19"},
        {R"({"spot": 1, "lado": "vendido"})",
         "unknown variant `vendido`, expected `Comprado` or `Vendido` at line 1 column 29"},
        {R"({"spot": 1, "lado": {"Vendido": null}})", "(aceito)"},
        {R"({"spot": "1", "lado": "Vendido"})", "invalid type: string \"1\", expected f64 at line 1 column 12"},
        {R"("x")", "invalid type: string \"x\", expected struct Ponto at line 1 column 3"},
        {R"({"spot": 1, "lado": "Vendido"} {})", "trailing characters at line 1 column 32"},
    };
    for (const auto& c : casos) EXPECT_EQ(erro_ponto(c.entrada), c.erro) << c.entrada;
}

TEST(JsonRegistro, UmElementoRuimDerrubaALista) {
    std::string texto = "[";
    for (int i = 0; i < 1000; ++i) texto += std::string(i ? "," : "") + R"({"spot": 1, "lado": "Vendido"})";
    texto += "]";
    const auto ler = [](Leitor& l) { return ler_lista<Ponto>(l, ler_ponto); };
    auto boa = ler_documento<std::vector<Ponto>>(texto, ler);
    ASSERT_TRUE(boa.has_value());
    EXPECT_EQ(boa->size(), 1000u);
    // rfind hits the last element, and 9 is the length of "Vendido" with its quotes. The 999 good
    // records before it must not be returned as a partial list.
    texto.replace(texto.rfind("\"Vendido\""), 9, "\"Nenhum\"");
    EXPECT_FALSE(ler_documento<std::vector<Ponto>>(texto, ler).has_value());
}

TEST(JsonRegistro, ListaDeNomesAceitosNoErroDeVariante) {
    EXPECT_EQ(erro_variante_desconhecida("faixa", kTeses),
              "unknown variant `faixa`, expected one of `Faixa`, `Rompimento`, `Outra`");
    Leitor l{R"({"Faixa": null})"};
    EXPECT_EQ(*ler_enumeracao(l, "enum Tese", kTeses), 0u);
}
