/*
 * Pins the exact Portuguese wording that errors and source stamps show, along with the date
 * conversions. Errors are built both as plain variants and through their helper functions, then
 * compared as whole strings, so a change in punctuation or accents fails here. The date tests
 * cover reading the compact form and writing the compact, ISO and Brazilian ones.
 */
#include "erro_dados.hpp"

#include <gtest/gtest.h>

#include "datas.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;

TEST(ErroDados, TextosDeCadaVariante) {
    struct Caso {
        ErroDados erro;
        const char* texto;
    };
    // The last two rows hand over a core::ErroCalculo where an ErroDados is expected: it converts
    // implicitly, and its own text gains the "cálculo: " prefix.
    const Caso casos[] = {
        {ErroDados::Io{"/tmp/x", "Permission denied"}, "erro de I/O em /tmp/x: Permission denied"},
        {ErroDados::Csv{"aspas sem par"}, "CSV inválido: aspas sem par"},
        {ErroDados::ColunaAusente{"strike"}, "coluna obrigatória ausente: strike"},
        {ErroDados::NaLinha{12, "vazia"}, "linha 12: vazia"},
        {ErroDados::Inconsistente{"PETR4", "2024-01-01", "2024-01-02", "data"},
         "PETR4: data inconsistente entre as linhas (2024-01-01 e 2024-01-02)"},
        {ErroDados::SemTaxa{}, "taxa livre de risco não informada: inclua a coluna `risk_free` ou passe um valor"},
        {ErroDados::formato("Binance", "conta sem saldo em USDT"),
         "Binance: formato inesperado — conta sem saldo em USDT"},
        {ErroDados::Mensagem{"qualquer coisa"}, "qualquer coisa"},
        {ErroDados::busca("https://x/y", "erro interno do servidor (HTTP 500)"),
         "o servidor respondeu com erro: erro interno do servidor (HTTP 500)"},
        {ErroDados::Recusado{-2019, "Margin is insufficient."}, "recusado (-2019): Margin is insufficient."},
        {ErroDados::SemPrompt{}, "a análise está indisponível: o servidor não entregou o prompt"},
        {ErroDados::sem_dados(2024y / May / 1), "sem dados para 01/05/2024"},
        {ErroDados::AtivoNaoEncontrado{"xpto3"}, "ativo não encontrado na fonte: xpto3"},
        {ErroDados::NaoSuportado{"candles"}, "não suportado por esta fonte: candles"},
        {core::ErroCalculo::nenhuma_serie(), "cálculo: nenhuma série utilizável após os filtros"},
        {core::ErroCalculo::parametro("prazo deve ser positivo e finito, recebido 0"),
         "cálculo: parâmetro inválido: prazo deve ser positivo e finito, recebido 0"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.erro.texto(), c.texto);
    }
}

TEST(ErroDados, ErroCalculoViraVarianteCalculo) {
    // The conversion wraps the original error unchanged, so callers can still get it back and
    // compare it.
    const ErroDados e = core::ErroCalculo::nao_convergiu();
    ASSERT_TRUE(e.e<ErroDados::Calculo>());
    EXPECT_EQ(e.como<ErroDados::Calculo>()->erro, core::ErroCalculo::nao_convergiu());
}

TEST(CarimboFonte, TextoComESemDetalhe) {
    const auto quando = momento(2024y / March / 15, hours{18});
    EXPECT_EQ(texto_data_hora({std::nullopt, quando, ModoFonte::FechamentoD1}), "15/03/2024 18:00 — fechamento (D-1)");
    EXPECT_EQ(texto_data_hora({"B3, pregão de 15/03/2024", quando, ModoFonte::FechamentoD1}),
              "15/03/2024 18:00 — fechamento (D-1) (B3, pregão de 15/03/2024)");
    // Seconds are cut off, not rounded: 08:05:59 prints as 08:05.
    EXPECT_EQ(texto_data_hora({"UTC", momento(2024y / January / 2, hours{8} + minutes{5} + seconds{59}),
                               ModoFonte::Intradiario}),
              "02/01/2024 08:05 — intradiário (UTC)");
    EXPECT_STREQ(texto_modo(ModoFonte::ImportacaoManual), "importação manual");
}

TEST(Datas, LerDataCompactaSoAceitaOitoDigitosDeUmaDataReal) {
    EXPECT_EQ(ler_data_compacta("20240229"), 2024y / February / 29);
    EXPECT_EQ(ler_data_compacta("99991231"), 9999y / December / 31);
    // Length and digits are not enough: 20230229 has the right shape but names no real day, as do
    // month 13 and day 00. Eight blanks, or a blank inside the number, must fail too and not be
    // read as a shorter number.
    for (const char* ruim : {"20230229", "2024-01-19", "2024011", "202401190", "", "        ", "2024 119",
                             "20241301", "20240100"}) {
        EXPECT_FALSE(ler_data_compacta(ruim)) << ruim;
    }
    EXPECT_EQ(texto_data_compacta(2024y / January / 5), "20240105");
    EXPECT_EQ(texto_data_iso(2024y / January / 5), "2024-01-05");
    EXPECT_EQ(texto_data_brasileira(2024y / January / 5), "05/01/2024");
}

}  // namespace
}  // namespace qor::data
