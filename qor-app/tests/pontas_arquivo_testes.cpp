/*
 * Checks how the tips instance is stored as JSON: the exact text written, which texts are read
 * back or refused, and what loading and saving do to the files on disk. One sample record and its
 * expected text anchor most cases. Text-level tests go through texto_das_pontas and ler_pontas
 * alone, while file-level ones go through gravar and carregar inside a temporary folder. The keys
 * added later are tested against the same sample text, which stands for the older layout, so a
 * change to the sample or to the key order moves several tests at once.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>

#include "arquivo_atomico.hpp"
#include "falhas_do_sistema.hpp"
#include "pasta_temporaria.hpp"
#include "pontas/arquivo.hpp"

using namespace qor::app::pontas;
using namespace std::chrono;
using qor::teste::PastaTemporaria;
namespace fs = std::filesystem;

namespace {

// Fixes year and month at December 2026, so a call gives only the day and the clock time. Seconds
// and fractions go in `extra`: em(14, 9h, 30min, 7s) is 09:30:07.
DataHora em(int dia, hours h, minutes m, nanoseconds extra = nanoseconds{0}) {
    return local_days{2026y / December / dia} + h + m + extra;
}

// Replaces whatever the file held. Binary mode keeps the bytes equal to the text, and the unnamed
// stream closes at the end of its statement, so the file is complete when a test loads it.
void escrever(const fs::path& p, std::string_view texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

// A closed long, an open short, tips resting at the exchange, an accented text with a tab.
Carteira exemplo() {
    Carteira c;
    c.setup.minutos = 1;
    c.setup.capital = 2500.0;
    c.setup.lados = Lados::SoVendido;
    // A negative limit has to survive writing and reading, so this field is signed, unlike the
    // counters, where -1 is refused.
    c.setup.minutos_maximos = -3;
    c.ligado = true;
    // The sample covers three widths of fraction: nine digits here, ".500" for the 500 ms of the
    // first trade, and none at all for whole seconds.
    c.desde = em(14, 9h, 30min, 123456789ns);
    Operacao fechada;
    fechada.aberta = {em(14, 9h, 41min, 500ms), Lado::Comprado, 100000.0, 0.144, 99310.0, 100250.0};
    fechada.candle = em(14, 9h, 40min);
    fechada.maxima = 100400.5;
    fechada.minima = 100000.0;
    fechada.porque = "Executou a ordem da mínima do candle de 14/12 09:40 (100000.00).";
    fechada.fim = em(14, 10h, 2min);
    fechada.preco_saida = 100250.0;
    fechada.motivo = Motivo::Alvo;
    fechada.resultado = 30.1;
    Operacao aberta;
    aberta.aberta = {em(14, 11h, 0min), Lado::Vendido, 101000.0, 0.003, 101696.9, 100747.5};
    aberta.candle = em(14, 10h, 59min);
    aberta.maxima = 101000.0;
    aberta.minima = 100800.0;
    // The tab must leave as the two characters backslash and t. The raw string of the expected
    // text holds just those two, not a real tab.
    aberta.porque = "a\tb";
    aberta.apurado = true;
    aberta.inicio_ms = 1765717200000;
    c.operacoes = {fechada, aberta};
    c.candles_sem_execucao = 7;
    c.candles_ambiguos = 2;
    c.ultimo_recado = "Só venda, em 101000.00.";
    c.ultimo_preco = 100990.25;
    // With only selling allowed there is no buy tip, so the pair also covers a price written as
    // null beside one that is present, and an empty message that stays an empty string.
    c.no_livro = Armadas{em(14, 11h, 1min), 101100.0, 100900.0, std::nullopt, 101100.0, ""};
    c.negocios_desde_ms = 1765717200001;
    c.ambiente = qor::data::Ambiente::Demo;
    return c;
}

// The exact bytes expected for exemplo(): two-space indentation, fixed key order, a decimal point
// even in whole doubles, and no newline after the last brace. Optional fields of a trade appear as
// null, while the later top-level keys are absent because the sample has nothing for them. Tests
// that add such a key cut the final newline and brace, so the text must keep ending in those two
// characters.
constexpr std::string_view kExemplo = R"({
  "setup": {
    "minutos": 1,
    "alvo_pct": 0.25,
    "stop_pct": 0.69,
    "lados": "SoVendido",
    "recuo_pct": 0.0,
    "furo_pct": 0.01,
    "distancia_minima_pct": 0.02,
    "minutos_maximos": -3,
    "risco_pct": 1.0,
    "capital": 2500.0,
    "alavancagem_maxima": 3.0,
    "taxa_maker_pct": 0.02,
    "taxa_taker_pct": 0.05,
    "escorregada_pct": 0.02,
    "funding_pct": 0.01
  },
  "ligado": true,
  "desde": "2026-12-14T09:30:00.123456789",
  "operacoes": [
    {
      "aberta": {
        "quando": "2026-12-14T09:41:00.500",
        "lado": "Comprado",
        "preco": 100000.0,
        "quantidade": 0.144,
        "stop": 99310.0,
        "alvo": 100250.0
      },
      "candle": "2026-12-14T09:40:00",
      "maxima": 100400.5,
      "minima": 100000.0,
      "porque": "Executou a ordem da mínima do candle de 14/12 09:40 (100000.00).",
      "fim": "2026-12-14T10:02:00",
      "preco_saida": 100250.0,
      "motivo": "Alvo",
      "resultado": 30.1,
      "apurado": false,
      "inicio_ms": 0,
      "taxas": null
    },
    {
      "aberta": {
        "quando": "2026-12-14T11:00:00",
        "lado": "Vendido",
        "preco": 101000.0,
        "quantidade": 0.003,
        "stop": 101696.9,
        "alvo": 100747.5
      },
      "candle": "2026-12-14T10:59:00",
      "maxima": 101000.0,
      "minima": 100800.0,
      "porque": "a\tb",
      "fim": null,
      "preco_saida": null,
      "motivo": null,
      "resultado": null,
      "apurado": true,
      "inicio_ms": 1765717200000,
      "taxas": null
    }
  ],
  "candles_sem_execucao": 7,
  "candles_ambiguos": 2,
  "ultimo_recado": "Só venda, em 101000.00.",
  "ultimo_preco": 100990.25,
  "no_livro": {
    "candle": "2026-12-14T11:01:00",
    "maxima": 101100.0,
    "minima": 100900.0,
    "compra": null,
    "venda": 101100.0,
    "recado": ""
  },
  "negocios_desde_ms": 1765717200001,
  "ambiente": "Demo"
})";

// The least a trade can hold and still load: no exit fields, fees, apurado or inicio_ms. Prices
// are whole numbers on purpose, and "porque" comes last so that a test can cut it out and still
// have valid JSON.
constexpr std::string_view kOperacaoCurta =
    R"({"aberta": {"quando": "2026-12-14T11:00:00", "lado": "Vendido", "preco": 1, "quantidade": 0.001,)"
    R"( "stop": 2, "alvo": 0.5}, "candle": "2026-12-14T10:59:00", "maxima": 1, "minima": 1, "porque": "x"})";

}  // namespace

TEST(PontasArquivo, ExemploByteAByteEIdaEVolta) {
    EXPECT_EQ(texto_das_pontas(exemplo()), kExemplo);
    auto lido = ler_pontas(kExemplo);
    // An ASSERT, because the next line dereferences the result. The reader's own message is
    // printed if it refuses the sample.
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_TRUE(mesmo_registro_gravado(*lido, exemplo()));
    // An empty trade list is still written, on one line, unlike the optional keys tested further
    // down, which vanish when they hold nothing.
    EXPECT_NE(texto_das_pontas(Carteira{}).find("\"operacoes\": [],"), std::string::npos);
}

TEST(PontasArquivo, EntradasAceitas) {
    struct Caso {
        const char* nome;
        std::string texto;
        // A plain function pointer, so the checks are lambdas without captures. An ASSERT that
        // fails inside one leaves only that lambda, and the loop goes on to the next case.
        void (*conferir)(const Carteira&);
    };
    const Caso casos[] = {
        {"objeto vazio", "{}", [](const Carteira& c) { EXPECT_TRUE(mesmo_registro_gravado(c, Carteira{})); }},
        {"setup só com capital", R"({"setup": {"capital": 777.5}})",
         [](const Carteira& c) {
             // Qualified because the test body is a member of a class derived from testing::Test,
             // where the bare name Setup would find gtest's own member first.
             qor::app::pontas::Setup s;
             s.capital = 777.5;
             EXPECT_EQ(c.setup, s);
         }},
        {"número escrito como inteiro", R"({"setup": {"capital": 10000}, "ultimo_preco": 5})",
         [](const Carteira& c) {
             // A whole number is accepted for a double field, and the next write gives it its
             // decimal point back: 10000 becomes 10000.0.
             EXPECT_EQ(c.setup.capital, 10000.0);
             EXPECT_NE(texto_das_pontas(c).find("\"capital\": 10000.0,"), std::string::npos);
         }},
        {"enumeração como objeto", R"({"setup": {"lados": {"SoComprado": null}}})",
         [](const Carteira& c) { EXPECT_EQ(c.setup.lados, Lados::SoComprado); }},
        {"forma de lista que para cedo", R"([{"minutos": 30}, true])",
         [](const Carteira& c) {
             // In list form values are taken by position, setup first and ligado second. What the
             // list stops short of keeps its default, which works only where the missing fields
             // have one: a no_livro list without its last element is refused.
             EXPECT_EQ(c.setup.minutos, 30u);
             EXPECT_TRUE(c.ligado);
             EXPECT_TRUE(c.operacoes.empty());
         }},
        {"fração de nove dígitos", R"({"desde": "2026-12-14T09:30:00.123456789"})",
         [](const Carteira& c) { EXPECT_EQ(c.desde, em(14, 9h, 30min, 123456789ns)); }},
        {"data-hora sem fração", R"({"desde": "2026-12-14T09:30:07"})",
         [](const Carteira& c) { EXPECT_EQ(c.desde, em(14, 9h, 30min, 7s)); }},
        {"chaves desconhecidas em todo nível",
         R"({"extra": 1, "setup": {"y": [1, {"z": null}]}, "operacoes": [)" + std::string(kOperacaoCurta).insert(1, R"("w": "?", )") + "]}",
         [](const Carteira& c) {
             // The unknown key was inserted at position 1, just after the trade's opening brace.
             // Unknown keys are skipped on reading and not carried over, so the next save drops
             // them.
             ASSERT_EQ(c.operacoes.size(), 1u);
             EXPECT_EQ(texto_das_pontas(c).find("\"w\""), std::string::npos);
             EXPECT_EQ(texto_das_pontas(c).find("\"extra\""), std::string::npos);
         }},
        // A file from before the environment was kept: the open trade's environment is unknown.
        {"sem o ambiente", R"({"negocios_desde_ms": 5, "operacoes": [)" + std::string(kOperacaoCurta) + "]}",
         [](const Carteira& c) { EXPECT_FALSE(c.ambiente); }},
        {"ambiente real", R"({"ambiente": "Real"})",
         [](const Carteira& c) { EXPECT_EQ(c.ambiente, qor::data::Ambiente::Real); }},
        {"operação sem apurado, inicio_ms e taxas", R"({"operacoes": [)" + std::string(kOperacaoCurta) + "]}",
         [](const Carteira& c) {
             // The size is asserted before indexing. Absent fields read as false, zero or empty,
             // and a trade without "fim" counts as open.
             ASSERT_EQ(c.operacoes.size(), 1u);
             EXPECT_FALSE(c.operacoes[0].apurado);
             EXPECT_EQ(c.operacoes[0].inicio_ms, 0u);
             EXPECT_FALSE(c.operacoes[0].taxas);
             EXPECT_TRUE(c.operacoes[0].em_aberto());
         }},
    };
    for (const Caso& caso : casos) {
        // Names the case in the failures raised in this pass of the loop, including those from
        // inside its conferir function.
        SCOPED_TRACE(caso.nome);
        auto r = ler_pontas(caso.texto);
        ASSERT_TRUE(r) << r.error().texto();
        caso.conferir(*r);
    }
}

// Each text carries one fault, often the near twin of an accepted one: 5.0 for an integer field,
// or a fraction of twelve digits instead of nine. 4294967296 is one more than an unsigned 32-bit
// field can hold.
TEST(PontasArquivo, EntradasRecusadas) {
    std::string sem_porque(kOperacaoCurta);
    // The 15 characters removed are the comma, the space, the key and its value. Taking the comma
    // too leaves valid JSON, so the refusal comes from the missing field and not from the syntax.
    sem_porque.replace(sem_porque.find(R"(, "porque": "x")"), 15, "");
    const std::pair<const char*, std::string> casos[] = {
        {"não é JSON", "pontas"},
        {"lixo depois do objeto", "{} x"},
        {"chave repetida", R"({"ligado": true, "ligado": false})"},
        {"chave repetida no setup", R"({"setup": {"capital": 1, "capital": 2}})"},
        {"operação sem porque", R"({"operacoes": [)" + sem_porque + "]}"},
        {"lados desconhecido", R"({"setup": {"lados": "Ambas"}})"},
        {"enumeração com outra caixa", R"({"setup": {"lados": "asduas"}})"},
        {"minutos com ponto", R"({"setup": {"minutos": 5.0}})"},
        {"minutos com expoente", R"({"setup": {"minutos": 5e0}})"},
        {"minutos acima de 32 bits", R"({"setup": {"minutos": 4294967296}})"},
        {"contador negativo", R"({"candles_ambiguos": -1})"},
        {"data-hora com espaço", R"({"desde": "2026-12-14 09:30:00"})"},
        {"data-hora com zona", R"({"desde": "2026-12-14T09:30:00Z"})"},
        // Not the form the file is written in: another program's file, not QOR's.
        {"fração de doze dígitos", R"({"desde": "2026-12-14T09:30:00.123456789999"})"},
        {"null em número obrigatório", R"({"ultimo_preco": null})"},
        {"texto onde vai número", R"({"setup": {"capital": "10000"}})"},
        {"ambiente desconhecido", R"({"ambiente": "Teste"})"},
        {"no_livro incompleto na forma de lista", R"({"no_livro": ["2026-12-14T11:01:00", 1, 2, null, null]})"},
    };
    for (const auto& [nome, texto] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(ler_pontas(texto));
    }
}

// A record loaded in real mode comes back off, while a simulated one keeps its state. The start
// time is cleared and the message replaced only when the real one had been on: saved off, both
// stay as they were.
TEST(PontasArquivo, RestauracaoDoModoReal) {
    PastaTemporaria pasta;
    struct Caso {
        bool modo_real;
        bool ligado;
        bool volta_ligado;
    };
    for (const Caso caso : {Caso{true, true, false}, Caso{true, false, false}, Caso{false, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "real " << caso.modo_real << " ligado " << caso.ligado);
        Carteira gravada = exemplo();
        gravada.ligado = caso.ligado;
        const fs::path arquivo = pasta / "p.json";
        ASSERT_TRUE(gravar(gravada, arquivo));
        auto lido = carregar(caso.modo_real, arquivo);
        // Coming back switched off is not a loading problem: it is told in ultimo_recado, and
        // aviso stays empty.
        EXPECT_FALSE(lido.aviso);
        const Carteira& c = lido.registro;
        // The mode comes from the argument of carregar, since the stored text has no key for it.
        // Loading a file with the wrong argument would therefore give the record the wrong mode.
        EXPECT_EQ(c.modo_real, caso.modo_real);
        EXPECT_EQ(c.ligado, caso.volta_ligado);
        EXPECT_EQ(c.operacoes, gravada.operacoes);
        EXPECT_EQ(c.candles_sem_execucao, 7u);
        // The resting tips are never forgotten: a later fill must still be known as ours.
        EXPECT_EQ(c.no_livro, gravada.no_livro);
        if (caso.modo_real && caso.ligado) {
            EXPECT_FALSE(c.desde);
            EXPECT_EQ(c.ultimo_recado,
                      "O app foi fechado com o setup ligado. No modo real ele volta desligado de propósito: ligue de "
                      "novo quando quiser que ele mande ordem. O que estiver no livro da Binance continua lá.");
        } else {
            EXPECT_EQ(c.desde, gravada.desde);
            EXPECT_EQ(c.ultimo_recado, gravada.ultimo_recado);
        }
    }
}

TEST(PontasArquivo, CadaModoNoSeuArquivo) {
    PastaTemporaria pasta;
    ASSERT_EQ(caminho_das_pontas(false).filename(), "pontas-btc.json");
    ASSERT_EQ(caminho_das_pontas(true).filename(), "pontas-btc-real.json");
    const fs::path simulado = pasta / "estado" / "pontas-btc.json";
    const fs::path real = pasta / "estado" / "pontas-btc-real.json";
    // A short known content in the other mode's file: if saving the simulated record touched it,
    // the comparison below would no longer find "{}".
    escrever(real, "{}");
    Carteira c = exemplo();
    ASSERT_TRUE(gravar(c, simulado));  // creates the folder
    EXPECT_EQ(*qor::data::ler_arquivo(real), "{}");
    // The file holds the text of texto_das_pontas and nothing more, not even a final newline.
    EXPECT_EQ(*qor::data::ler_arquivo(simulado), kExemplo);
    auto lido = carregar(false, simulado);
    EXPECT_TRUE(mesmo_registro_gravado(lido.registro, c));
    EXPECT_FALSE(lido.registro.modo_real);

    auto vazio = carregar(true, pasta / "nada" / "pontas-btc-real.json");  // missing: defaults, no notice
    // Equality here leaves modo_real out: records loaded in either mode compare equal to the same
    // defaults and the same sample, so the flag needs its own check on the next line.
    EXPECT_TRUE(mesmo_registro_gravado(vazio.registro, Carteira{}));
    EXPECT_TRUE(vazio.registro.modo_real);
    EXPECT_FALSE(vazio.aviso);
}

// A file that cannot be read is never lost in silence: loading gives the defaults, a notice that
// names the file, and the original bytes kept beside it under the same name plus ".ilegivel".
TEST(PontasArquivo, ArquivoInvalidoFicaGuardadoComAviso) {
    PastaTemporaria pasta;
    const fs::path arquivo = pasta / "pontas-btc.json";
    escrever(arquivo, R"({"setup": {"minutos": 5.0}})");
    auto lido = carregar(false, arquivo);
    EXPECT_TRUE(mesmo_registro_gravado(lido.registro, Carteira{}));
    ASSERT_TRUE(lido.aviso);
    EXPECT_NE(lido.aviso->find("pontas-btc.json"), std::string::npos);
    EXPECT_EQ(*qor::data::ler_arquivo(pasta / "pontas-btc.json.ilegivel"), R"({"setup": {"minutos": 5.0}})");
    // The next save writes the defaults over the bad file, whose copy stays.
    ASSERT_TRUE(gravar(lido.registro, arquivo));
    EXPECT_TRUE(fs::exists(pasta / "pontas-btc.json.ilegivel"));
}

TEST(PontasArquivo, QuedaNoMeioDaGravacaoDeixaOAntigoInteiro) {
    PastaTemporaria pasta;
    const fs::path arquivo = pasta / "pontas-btc-real.json";
    Carteira antiga = exemplo();
    // Saved switched off so that a real-mode load changes nothing. Switched on, it would lose its
    // start time and get a new message, and the whole-record comparisons below would fail.
    antiga.ligado = false;
    ASSERT_TRUE(gravar(antiga, arquivo));

    // What a crash after the temporary file and before the rename leaves behind.
    escrever(qor::data::caminho_parcial(arquivo), "{\"setup\": {");
    // The half-written temporary file left beside it is neither read nor reported as an error.
    EXPECT_TRUE(mesmo_registro_gravado(carregar(true, arquivo).registro, antiga));

    Carteira nova = antiga;
    // One trade fewer, so that the old and the new record can be told apart after each failed
    // save.
    nova.operacoes.pop_back();
    {
        // A full disk in the middle of the write.
        qor::teste::LimiteDeTamanhoDeArquivo limite(256);
        // The sample's text is far longer than 256 bytes, so the write itself fails. The block
        // ends the limit before the next save, which must get as far as the rename.
        EXPECT_FALSE(gravar(nova, arquivo));
    }
    // The second place a save can break: the temporary file is whole but cannot take the final
    // name. The fault is spent by one save, as the last gravar of this test succeeds without
    // resetting it.
    qor::teste::falhar_renomeacao_para(arquivo, EIO);
    auto r = gravar(nova, arquivo);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
    auto lido = carregar(true, arquivo);
    EXPECT_FALSE(lido.aviso);
    EXPECT_TRUE(mesmo_registro_gravado(lido.registro, antiga));

    // The failed attempts leave nothing that blocks a retry: the same record now goes in and
    // replaces the old one.
    ASSERT_TRUE(gravar(nova, arquivo));
    EXPECT_TRUE(mesmo_registro_gravado(carregar(true, arquivo).registro, nova));
}

TEST(PontasArquivo, NumeroQueNaoVoltaERecusado) {
    PastaTemporaria pasta;
    const fs::path arquivo = pasta / "pontas-btc.json";
    // A good file goes in first, so the last check can show that the refused saves did not change
    // a byte of it.
    ASSERT_TRUE(gravar(exemplo(), arquivo));
    Carteira ruim = exemplo();
    // JSON has no way to write infinity or NaN, so such a record could not be read back. Index 1
    // is reported as "operação 2", because the message counts trades from one.
    ruim.operacoes[1].aberta.stop = std::numeric_limits<double>::infinity();
    auto r = gravar(ruim, arquivo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "a operação 2 tem um número inválido");
    // Starts again from the good sample, so that the NaN is the only reason left for the refusal.
    ruim = exemplo();
    ruim.ultimo_preco = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(gravar(ruim, arquivo));
    EXPECT_EQ(*qor::data::ler_arquivo(arquivo), kExemplo);
}

// The tips the real instance placed are kept with its state, so a late fill of one of them is
// still known as the setup's after a restart. The key is written only when it holds a tip: a
// file with none keeps the older layout (and an older file, without the key, still loads).
TEST(PontasArquivo, PontasEnviadasVoltamDoArquivo) {
    PastaTemporaria pasta;
    Carteira c = exemplo();
    c.pontas_enviadas = {{1001, "qorp-pc-1765717200000"}, {1002, "qorp-pv-1765717200001"}};
    const std::string texto = texto_das_pontas(c);
    // Dropping the last two characters of the sample, the newline and the closing brace, lets the
    // new key follow "ambiente" after a comma. The test thus also pins its place at the end of the
    // object.
    const std::string esperado = std::string(kExemplo.substr(0, kExemplo.size() - 2)) +
                                 ",\n  \"pontas_enviadas\": [\n    {\n      \"id\": 1001,\n      \"id_cliente\": "
                                 "\"qorp-pc-1765717200000\"\n    },\n    {\n      \"id\": 1002,\n      \"id_cliente\": "
                                 "\"qorp-pv-1765717200001\"\n    }\n  ]\n}";
    EXPECT_EQ(texto, esperado);
    const fs::path arquivo = pasta / "pontas-btc-real.json";
    ASSERT_TRUE(gravar(c, arquivo));
    auto lido = carregar(true, arquivo);
    EXPECT_FALSE(lido.aviso);
    EXPECT_EQ(lido.registro.pontas_enviadas, c.pontas_enviadas);  // kept through the restore too
    // The whole record is compared through ler_pontas and not through the loaded one: this sample
    // is switched on, and carregar in real mode would have changed its state, start time and
    // message.
    EXPECT_TRUE(mesmo_registro_gravado(*ler_pontas(texto), c));

    auto antigo = ler_pontas(kExemplo);
    ASSERT_TRUE(antigo);
    EXPECT_TRUE(antigo->pontas_enviadas.empty());
    EXPECT_FALSE(ler_pontas(R"({"pontas_enviadas": [{"id": 1}]})"));  // a tip needs both ids
}

// What of a trade's first fills closed the trade before it is kept through a restart, written only
// when there is some: a file without it keeps the older layout.
TEST(PontasArquivo, EntradaDaAnteriorVoltaDoArquivo) {
    Carteira c = exemplo();
    c.entrada_da_anterior = 0.244;
    const std::string texto = texto_das_pontas(c);
    // As above, the key goes after the last one of the sample. No empty "pontas_enviadas" may
    // appear before it, since each optional key is left out on its own.
    EXPECT_EQ(texto, std::string(kExemplo.substr(0, kExemplo.size() - 2)) + ",\n  \"entrada_da_anterior\": 0.244\n}");
    auto lido = ler_pontas(texto);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->entrada_da_anterior, 0.244);
    EXPECT_TRUE(mesmo_registro_gravado(*lido, c));
    // Zero counts as nothing to keep: the key is not written, and a text without it reads back as
    // zero, so old files and new records agree.
    EXPECT_EQ(texto_das_pontas(exemplo()), kExemplo);
    EXPECT_EQ(ler_pontas(kExemplo)->entrada_da_anterior, 0.0);
}

// The id of a trade's first fill (two trades may start in one millisecond) is kept through a
// restart, for the trade and for a look-up of its stop, and written only when known: a trade
// without it keeps the older layout. So is what each stop of the open trade closes.
TEST(PontasArquivo, IdDoPrimeiroNegocioEStopsVoltamDoArquivo) {
    Carteira c = exemplo();
    // Set on the open trade alone, the last of the list. The closed one keeps zero and so writes
    // no such key.
    c.operacoes.back().inicio_id = 900002;
    c.saidas_a_conferir = {{"qorp-st-1765717200000", 1765717200000, 1003, 900002}};
    c.quantidade_do_stop = {{"qorp-st-1765717200000", 0.003}};
    const std::string texto = texto_das_pontas(c);
    // The expected piece runs up to the trade's closing brace, which pins "inicio_id" as the last
    // key, right after "taxas".
    EXPECT_NE(texto.find("\"taxas\": null,\n      \"inicio_id\": 900002\n    }"), std::string::npos) << texto;
    auto lido = ler_pontas(texto);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->operacoes.back().inicio_id, 900002);
    ASSERT_EQ(lido->saidas_a_conferir.size(), 1u);
    EXPECT_EQ(lido->saidas_a_conferir[0].inicio_id, 900002);
    EXPECT_EQ(lido->quantidade_do_stop, c.quantidade_do_stop);
    EXPECT_TRUE(mesmo_registro_gravado(*lido, c));
    // Zero stands for an unknown id, which is what a trade from a file without the key gets.
    EXPECT_EQ(ler_pontas(kExemplo)->operacoes.back().inicio_id, 0);
    EXPECT_TRUE(ler_pontas(kExemplo)->quantidade_do_stop.empty());
    EXPECT_FALSE(ler_pontas(R"({"quantidade_do_stop": [{"id_cliente": "qorp-st-1"}]})"));  // a stop needs both
}
