/*
 * Checks the path from a COTAHIST archive to a queryable table: the ZIP is opened into text, the
 * text is cut into lines, each line is parsed by fixed column positions, and the accepted quotes
 * are stored by ticker. The cases start from well-formed lines and archives built by the test
 * helpers and then damage one thing at a time, so a failure points to a single rule. Field
 * positions are 1-based and lengths count bytes. A bad line yields an empty optional, while a bad
 * archive yields a typed error whose text is compared as well.
 */
#include "b3/cotahist.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "b3/cotacoes.hpp"
#include "cotahist_falso.hpp"
#include "zip_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using teste::LinhaCotahist;

// Gives most fields distinct values so that a reader taking the wrong columns is noticed. The
// opening price is not set here and is expected to equal the closing one, 1.23.
TEST(Cotahist, LinhaValidaDeOpcaoTrazCadaCampo) {
    const auto l = LinhaCotahist::opcao("PETRC400", false, 40.0, 1.23, 2024y / March / 15)
                       .melhor_compra(1.22)
                       .melhor_venda(1.25)
                       .volume(123456.78)
                       .negocios(42)
                       .data(2024y / February / 29);
    const auto c = ler_linha_cotahist(l);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ticker, "PETRC400");
    EXPECT_EQ(c->mercado, "070");
    EXPECT_DOUBLE_EQ(c->fechamento, 1.23);
    EXPECT_DOUBLE_EQ(c->abertura, 1.23);
    EXPECT_DOUBLE_EQ(c->melhor_compra, 1.22);
    EXPECT_DOUBLE_EQ(c->melhor_venda, 1.25);
    EXPECT_DOUBLE_EQ(c->volume, 123456.78);
    EXPECT_DOUBLE_EQ(c->exercicio, 40.0);
    EXPECT_DOUBLE_EQ(c->fator, 1.0);
    EXPECT_EQ(c->data, 2024y / February / 29);
    EXPECT_EQ(c->negocios, 42u);
    EXPECT_EQ(c->vencimento, 2024y / March / 15);
    EXPECT_FALSE(c->indice);
}

// Separates fields that decide whether a line survives from those that may be damaged. An
// unreadable trading date, closing price or ticker discards the line; a blank expiry or opening
// price does not. Length is a minimum: 244 bytes are refused, 245 and more are accepted. Bytes
// that are not UTF-8 matter only in columns that are read, which is why the damaged NOMRES line is
// kept.
TEST(Cotahist, LinhasDescartadasOuMantidas) {
    using Ajuste = std::function<void(std::string&)>;
    struct Caso {
        const char* nome;
        Ajuste ajuste;
        bool mantida;
    };
    // Overwrites as many bytes as the value has, so the line keeps its length and only the field's
    // content is under test. Position 25 with "080" replaces indexes 24 to 26.
    auto campo = [](std::size_t pos, std::string v) {
        return [pos, v](std::string& s) { s.replace(pos - 1, v.size(), v); };
    };
    const Caso casos[] = {
        {"245 bytes", [](std::string&) {}, true},
        {"244 bytes", [](std::string& s) { s.pop_back(); }, false},
        {"mais longa que 245", [](std::string& s) { s += "xyz"; }, true},
        {"cabeçalho 00", campo(1, "00"), false},
        {"rodapé 99", campo(1, "99"), false},
        {"mercado fracionário 020", campo(25, "020"), false},
        {"mercado a termo 030", campo(25, "030"), false},
        {"mercado de put 080", campo(25, "080"), true},
        {"DATPRE fora do calendário", campo(3, "20230229"), false},
        {"DATPRE em branco", campo(3, "        "), false},
        {"DATVEN em branco fica", campo(203, "        "), true},
        {"PREULT com branco", campo(115, " "), false},
        {"PREULT com sinal", campo(109, "-"), false},
        {"PREABE com branco fica", campo(60, " "), true},
        {"CODNEG não UTF-8", campo(15, "\xFF"), false},
        {"DATVEN não UTF-8", campo(203, "\xC3"), false},
        {"CODBDI não UTF-8", campo(11, "\x80"), false},
        {"NOMRES não UTF-8 não é lido", campo(28, "\xFF"), true},
    };
    for (const auto& c : casos) {
        // Each case gets a fresh valid line, so adjustments do not accumulate from one case to the
        // next.
        std::string linha = LinhaCotahist::acao("PETR4", 38.5).bytes();
        c.ajuste(linha);
        EXPECT_EQ(ler_linha_cotahist(linha).has_value(), c.mantida) << c.nome;
    }
}

TEST(Cotahist, CamposNumericosEspeciais) {
    struct Caso {
        const char* nome;
        LinhaCotahist linha;
        std::function<void(const Cotacao&)> confere;
    };
    const Caso casos[] = {
        {"FATCOT zerado vale 1", LinhaCotahist::acao("X", 5).fator(0),
         [](const Cotacao& c) { EXPECT_DOUBLE_EQ(c.fator, 1.0); }},
        {"FATCOT 1000 divide os preços e não o volume",
         LinhaCotahist::acao("X", 5, 200).fator(1000).exercicio(12).melhor_compra(3).melhor_venda(4),
         [](const Cotacao& c) {
             EXPECT_DOUBLE_EQ(c.fator, 1000.0);
             EXPECT_DOUBLE_EQ(c.fechamento, 0.005);
             EXPECT_DOUBLE_EQ(c.abertura, 0.005);
             EXPECT_DOUBLE_EQ(c.exercicio, 0.012);
             EXPECT_DOUBLE_EQ(c.melhor_compra, 0.003);
             EXPECT_DOUBLE_EQ(c.melhor_venda, 0.004);
             EXPECT_DOUBLE_EQ(c.volume, 200.0);
         }},
        {"FATCOT não numérico vale 1", LinhaCotahist::acao("X", 5).texto(211, 7, "abc"),
         [](const Cotacao& c) { EXPECT_DOUBLE_EQ(c.fator, 1.0); }},
        {"DATVEN 9999-12-31", LinhaCotahist::acao("X", 5).vencimento(9999y / December / 31),
         [](const Cotacao& c) { EXPECT_EQ(c.vencimento, 9999y / December / 31); }},
        {"DATVEN em branco", LinhaCotahist::acao("X", 5).texto(203, 8, ""),
         [](const Cotacao& c) { EXPECT_FALSE(c.vencimento); }},
        {"CODBDI 74", LinhaCotahist::acao("X", 5).codbdi("74"), [](const Cotacao& c) { EXPECT_TRUE(c.indice); }},
        {"CODBDI 75", LinhaCotahist::acao("X", 5).codbdi("75"), [](const Cotacao& c) { EXPECT_TRUE(c.indice); }},
        {"CODBDI 78", LinhaCotahist::acao("X", 5).codbdi("78"), [](const Cotacao& c) { EXPECT_FALSE(c.indice); }},
        {"CODBDI 82", LinhaCotahist::acao("X", 5).codbdi("82"), [](const Cotacao& c) { EXPECT_FALSE(c.indice); }},
        {"TOTNEG 00007", LinhaCotahist::acao("X", 5).texto(148, 5, "00007"),
         [](const Cotacao& c) { EXPECT_EQ(c.negocios, 7u); }},
        {"TOTNEG em branco", LinhaCotahist::acao("X", 5).texto(148, 5, ""),
         [](const Cotacao& c) { EXPECT_EQ(c.negocios, 0u); }},
        {"TOTNEG -0001", LinhaCotahist::acao("X", 5).texto(148, 5, "-0001"),
         [](const Cotacao& c) { EXPECT_EQ(c.negocios, 0u); }},
        {"TOTNEG +0007", LinhaCotahist::acao("X", 5).texto(148, 5, "+0007"),
         [](const Cotacao& c) { EXPECT_EQ(c.negocios, 7u); }},
        {"PREABE com branco vale 0", LinhaCotahist::acao("X", 5).texto(60, 1, " "),
         [](const Cotacao& c) { EXPECT_DOUBLE_EQ(c.abertura, 0.0); }},
        {"PREULT zerado", LinhaCotahist::acao("X", 0), [](const Cotacao& c) { EXPECT_DOUBLE_EQ(c.fechamento, 0.0); }},
        {"VOLTOT de 18 dígitos", LinhaCotahist::acao("X", 5).texto(171, 18, "999999999999999999"),
         [](const Cotacao& c) { EXPECT_DOUBLE_EQ(c.volume, 9999999999999999.99); }},
        {"ticker aparado com acento", LinhaCotahist::acao("X", 5).texto(13, 12, "  ÇÃO1 "),
         [](const Cotacao& c) { EXPECT_EQ(c.ticker, "ÇÃO1"); }},
    };
    for (const auto& c : casos) {
        const auto r = ler_linha_cotahist(c.linha);
        // Stops the test here because the next lines dereference the result.
        ASSERT_TRUE(r) << c.nome;
        // The check functions do not know which case they belong to; the trace adds its name to
        // any failure they report.
        SCOPED_TRACE(c.nome);
        c.confere(*r);
    }
}

TEST(Cotahist, CampoInteiro) {
    struct Caso {
        const char* campo;
        std::optional<std::uint64_t> valor;
    };
    const Caso casos[] = {
        {"42", 42},      {" 42 ", 42}, {"+7", 7},   {"", std::nullopt}, {"   ", std::nullopt}, {"+", std::nullopt},
        {"-1", std::nullopt}, {"1 2", std::nullopt}, {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : casos) {
        // The two-byte prefix makes the field start at position 3 and run to the end of the line.
        // For the empty case the field has length 0 and starts just past the last byte, which must
        // give no value instead of reading outside the line. The largest 64-bit number is accepted
        // and the next one, which would overflow, gives no value.
        const std::string linha = std::string("ab") + c.campo;
        EXPECT_EQ(campo_inteiro(linha, 3, linha.size() - 2), c.valor) << c.campo;
    }
    // Only the ends are trimmed; the space between x and y stays.
    EXPECT_EQ(campo_texto(" \t x y \r", 1, 8), "x y");
    // C2 A0 is the UTF-8 form of the no-break space, so trimming has to work on whole characters:
    // five bytes go in and one comes out.
    EXPECT_EQ(campo_texto("\xC2\xA0x\xC2\xA0", 1, 5), "x");
    EXPECT_FALSE(campo_texto("a\xFFz", 1, 3));
}

TEST(Cotahist, LinhasCortadasEmLfComCrRemovido) {
    std::vector<std::string> vistas;
    // Each view is copied into a string. The blank line is delivered as an empty one, and the last
    // piece arrives without a line feed and still loses its carriage return.
    para_cada_linha("a\r\nb\n\nc\r", [&](std::string_view l) { vistas.emplace_back(l); });
    EXPECT_EQ(vistas, (std::vector<std::string>{"a", "b", "", "c"}));

    const std::string acao = LinhaCotahist::acao("VALE3", 60.0);
    const std::string opcao = LinhaCotahist::opcao("VALEC600", false, 60, 2, 2024y / April / 19);
    // Last line without line feed, and a CRLF line.
    const auto tabela = ler_cotacoes(acao + "\r\n" + opcao);
    EXPECT_EQ(tabela.size(), 2u);
    ASSERT_TRUE(tabela.achar("VALEC600"));
    EXPECT_DOUBLE_EQ(tabela.achar("VALE3")->fechamento, 60.0);
}

TEST(TabelaCotacoes, LinhaPosteriorSubstituiEAcheSobreviveAoCrescimento) {
    std::vector<std::string> linhas;
    for (int i = 0; i < 3000; ++i) {
        linhas.push_back(LinhaCotahist::acao(fmt::format("T{:05}", i), 1.0 + i));
    }
    // Repeats a ticker first stored at 8.0. The count must stay at 3000 and the later 99.0 must
    // win, so storing a quote replaces the earlier one under the same ticker.
    linhas.push_back(LinhaCotahist::acao("T00007", 99.0));
    const auto tabela = ler_cotacoes(teste::arquivo_cotahist(linhas));
    EXPECT_EQ(tabela.size(), 3000u);
    EXPECT_DOUBLE_EQ(tabela.achar("T00007")->fechamento, 99.0);
    EXPECT_DOUBLE_EQ(tabela.achar("T02999")->fechamento, 3000.0);
    EXPECT_EQ(tabela.achar("T03000"), nullptr);
    // Looking up in a table that never received a quote gives null, like an unknown ticker.
    EXPECT_EQ(TabelaCotacoes{}.achar("X"), nullptr);
}

TEST(CotahistZip, AberturaDoArquivo) {
    const std::string texto = teste::arquivo_cotahist({LinhaCotahist::acao("PETR4", 38.5)});
    struct Caso {
        const char* nome;
        std::string zip;
        std::optional<std::string> conteudo;
        std::optional<ErroDados> erro;
        const char* prefixo_do_detalhe = nullptr;
    };
    const auto formato = [](const char* d) { return ErroDados::formato("COTAHIST", d); };
    // The sound archive also serves as the base for the encrypted, unknown-method and truncated
    // cases, so each differs from it by one defect.
    const auto bom = teste::montar_zip({{"COTAHIST_D15032024.TXT", texto}});
    // The entry's name plays no part: any name is accepted, and with two entries the first in
    // archive order is read, b.txt before a.txt.
    const Caso casos[] = {
        {"comprimido", bom, texto, {}},
        {"guardado", teste::montar_zip({{"qualquer.txt", texto, false}}), texto, {}},
        {"só a primeira entrada", teste::montar_zip({{"b.txt", "primeiro"}, {"a.txt", "segundo"}}), "primeiro", {}},
        {"entrada vazia", teste::montar_zip({{"a.txt", ""}}), "", {}},
        {"sem entradas", teste::zip_vazio(), {}, formato("ZIP sem nenhum arquivo dentro")},
        // The cause in Portuguese, the reader's fixed description beside it.
        {"cifrado", teste::zip_cifrado(bom), {},
         formato("o ZIP está protegido por senha (unsupported Zip archive: Password required to decrypt file)")},
        {"método desconhecido", teste::zip_com_metodo(bom, 6), {},
         formato("o ZIP usa um método de compressão que o app não lê (unsupported Zip archive: Compression method not "
                 "supported)")},
        {"não é ZIP", "PK isto não é um zip", {}, formato("ZIP inválido: não é um arquivo ZIP inteiro")},
        {"página HTML", "<html><body>Serviço indisponível</body></html>", {},
         formato("ZIP inválido: não é um arquivo ZIP inteiro")},
        {"vazio", "", {}, formato("ZIP inválido: não é um arquivo ZIP inteiro")},
        {"cortado pela metade", bom.substr(0, bom.size() / 2), {}, formato("ZIP inválido: não é um arquivo ZIP inteiro")},
    };
    for (const auto& c : casos) {
        const auto r = abrir_cotahist_zip(c.zip);
        // Tests whether content is expected, not whether it is non-empty: the empty entry holds an
        // empty string here and must open successfully.
        if (c.conteudo) {
            ASSERT_TRUE(r) << c.nome << ": " << r.error().texto();
            EXPECT_EQ(*r, *c.conteudo) << c.nome;
        } else if (c.erro) {
            ASSERT_FALSE(r) << c.nome;
            EXPECT_EQ(r.error(), *c.erro) << c.nome << ": " << r.error().texto();
        } else {
            ASSERT_FALSE(r) << c.nome;
            const auto* f = r.error().como<ErroDados::Formato>();
            ASSERT_TRUE(f) << c.nome << ": " << r.error().texto();
            EXPECT_EQ(f->fonte, "COTAHIST");
            EXPECT_TRUE(f->detalhe.starts_with(c.prefixo_do_detalhe)) << f->detalhe;
            EXPECT_GT(f->detalhe.size(), std::string_view(c.prefixo_do_detalhe).size()) << c.nome;
        }
    }
}

// A checksum mismatch must surface as an Io error, not as the Formato error used for archives that
// cannot be read as ZIP, and the unpacked text must not be returned.
TEST(CotahistZip, ChecksumErradoEErroDeLeitura) {
    const std::string texto(100000, 'x');
    const auto r = abrir_cotahist_zip(teste::zip_com_crc_errado(teste::montar_zip({{"a.txt", texto}})));
    ASSERT_FALSE(r);
    const auto* io = r.error().como<ErroDados::Io>();
    ASSERT_TRUE(io) << r.error().texto();
    EXPECT_EQ(io->alvo, "COTAHIST (dentro do ZIP)");
    EXPECT_EQ(io->erro, "o conteúdo não confere com a soma de verificação do ZIP: arquivo danificado");
}

// A few kilobytes of archive can unpack to gigabytes: the entry's size is capped whatever the
// archive declares, with a readable error instead of a process out of memory.
TEST(CotahistZip, ConteudoDescompactadoAlemDoLimiteERecusado) {
    const std::string grande(300 * 1024, '0');
    const auto zip = teste::montar_zip({{"a.txt", grande}});
    // Confirms the premise of the test: 300 KiB of one repeated character really shrink below 4
    // KiB.
    ASSERT_LT(zip.size(), 4096u);
    const auto passa_de = [](const char* limite) {
        return ErroDados::formato("COTAHIST", std::string("arquivo descompactado passa de ") + limite);
    };
    struct Caso {
        const char* nome;
        std::string zip;
        std::size_t limite;
        std::optional<ErroDados> erro;
    };
    // The limit is inclusive: 307200 bytes pass under a limit of 307200 and fail under 307199. An
    // entry declaring 10 bytes is still stopped at 64 KiB, so the bytes actually unpacked are
    // counted. One declaring 300 MiB is refused although it carries only 300 KiB, so the declared
    // size counts too. The message shows whole KiB or MiB when the limit is an exact multiple, and
    // bytes otherwise.
    const Caso casos[] = {
        {"cabe no limite", zip, grande.size(), {}},
        {"um byte além", zip, grande.size() - 1, passa_de("307199 bytes")},
        {"bem além", zip, 64 * 1024, passa_de("64 KiB")},
        {"declara menos do que traz", teste::zip_com_tamanho_declarado(zip, 10), 64 * 1024, passa_de("64 KiB")},
        {"declara mais que um pregão", teste::zip_com_tamanho_declarado(zip, 300u << 20), kLimiteCotahist,
         passa_de("256 MiB")},
    };
    for (const auto& c : casos) {
        const auto r = abrir_cotahist_zip(c.zip, c.limite);
        if (!c.erro) {
            ASSERT_TRUE(r) << c.nome << ": " << r.error().texto();
            EXPECT_EQ(r->size(), grande.size()) << c.nome;
        } else {
            ASSERT_FALSE(r) << c.nome;
            EXPECT_EQ(r.error(), *c.erro) << c.nome << ": " << r.error().texto();
        }
    }
    // Pins the production limit at 268435456 bytes, the value behind the "256 MiB" text expected
    // above.
    EXPECT_EQ(kLimiteCotahist, std::size_t{256} << 20);
}

}  // namespace
}  // namespace qor::data
