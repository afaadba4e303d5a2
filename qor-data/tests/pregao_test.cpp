/*
 * Checks a B3 session assembled from two texts: the quotes file (cotahist) and the open positions,
 * which come either from the reserve file or from the BDI. Option records are matched to quotes by
 * symbol, and each source fills what the other lacks, such as a strike or an expiry. The resulting
 * Pregao is then queried by underlying for series, spot, volume and index status, and through the
 * FonteDeMercado interface. Most cases start from the same fixture texts, so changing one line
 * there can alter the counts and lists expected in several tests.
 */
#include "b3/pregao.hpp"

#include <gtest/gtest.h>

#include "b3/bdi/bdi.hpp"
#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using teste::LinhaCotahist;
using teste::RegistroFalso;

constexpr year_month_day kDia = 2024y / March / 15;
// Must stay equal to the "20240419" written by hand in the position records, or quotes and records
// would disagree about the expiry.
constexpr year_month_day kVenc = 2024y / April / 19;

// A session built from the reserve file: PETR4 and VALE3 with cash lines, an index IBOV
// with index options, and records that exercise each rule.
class PregaoReserva : public ::testing::Test {
protected:
    std::string cotahist = teste::arquivo_cotahist({
        LinhaCotahist::acao("PETR4", 38.5, 5e8).negocios(12345),
        LinhaCotahist::acao("VALE3", 60.0, 9e8),
        LinhaCotahist::acao("TAEE11", 35.0),
        LinhaCotahist::opcao("PETRD400", false, 40.0, 1.2, kVenc).negocios(77),
        LinhaCotahist::opcao("PETRP350", true, 0.0, 0.8, kVenc),   // strike only in the record
        LinhaCotahist::opcao("PETRD450", false, 45.0, 0.0, kVenc),  // no trade: no price
        LinhaCotahist::opcao("PETRD300", false, 30.0, 9.0, 2024y / May / 17),
        LinhaCotahist::opcao("IBOVD125", false, 125.0, 3.0, kVenc).codbdi("74").fator(10),  // 12.5 and 0.3 per unit
        LinhaCotahist::acao("IBOV11", 12.8).fator(10),
    });
    // The values after the symbol are strike, company, mer, espPap, poCob, posTr, posDe, posTo,
    // expiry and market code. PETRD400 has strike 0 here and 40 in its quote, while PETRP350 is
    // the reverse, so each needs the other source.
    std::string posicoes = teste::arquivo_posicoes({
        {"PETR",
         {{"PETRD400", 0, "PETROBRAS", " PETR ", " pn ", 0, 40, 100, 500, "20240419", "70"},
          {"PETRP350", 35, "PETROBRAS", "PETR", "PN", 0, 0, 0, 0, "20240419", "80"},
          {"PETRD450", 45, "PETROBRAS", "PETR", "PN", 0, 0, 10, 10, "20240419", "70"},
          {"PETRD300", 30, "PETROBRAS", "PETR", "PN", 0, 0, 5, 5, "2024-05-17", "70"},  // expiry from the quote
          {"PETRX999", 50, "PETROBRAS", "PETR", "PN", 0, 0, 5, 5, "2024-05-17", "70"},  // no quote, bad date
          {"PETRZ000", 0, "PETROBRAS", "PETR", "PN", 0, 0, 5, 5, "20240419", "70"},     // no quote, no strike
          {"PETRT100", 10, "PETROBRAS", "PETR", "PN", 0, 0, 5, 5, "20240419", "30"},    // not an option
          {"PETRN100", 10, "PETROBRAS", "PETR", "PNE", 0, 0, 5, 5, "20240419", "70"}}},  // unknown class
        {"TAEE", {{"TAEED350", 35, "TAESA", "TAEE", "UNT", 0, 0, 1, 2, "20240419", "70"}}},
        {"IBOV", {{"IBOVD125", 0, "IBOVESPA", "IBOV", "UNT", 0, 0, 3, 3, "20240419", "70"}}},
        {"VALE", {{"VALEX600", 60, "VALE", "VALE", "ON", 0, 0, 1, 1, "20240419", "70"}}},
        {"BDR", {{"AAPLD100", 100, "APPLE", "AAPL", "DRN", 0, 0, 1, 1, "20240419", "70"}}},
    });

    // The first option is the risk-free rate, the third the contract multiplier and the fourth the
    // choice of open interest. A test passes its own set to vary just one of them.
    Pregao montar(OpcoesPregao o = {0.1, std::nullopt, 1.0, BaseOi::Total, {}}) {
        auto p = montar_pela_reserva(kDia, o, posicoes, cotahist);
        EXPECT_TRUE(p) << p.error().texto();
        return std::move(*p);
    }
};

// Of the eight records in the PETR group four remain. PETRX999 has no usable expiry, PETRZ000 no
// strike, PETRT100 is not an option and the class of PETRN100 gives no underlying. PETRP350 stays
// despite zero open interest, and PETRD450 stays without a price because its quote is 0.
TEST_F(PregaoReserva, SeriesDoAtivoSeguemAsRegras) {
    const auto p = montar();
    const auto s = p.series_do_ativo("petr4");
    ASSERT_TRUE(s) << s.error().texto();
    ASSERT_EQ(s->size(), 4u);
    const std::vector<core::SerieOpcao> esperadas = {
        {1.2, std::nullopt, "PETRD400", "PETR4", 40.0, 500, 1.0, kVenc, false},
        {0.8, std::nullopt, "PETRP350", "PETR4", 35.0, 0, 1.0, kVenc, true},
        {std::nullopt, std::nullopt, "PETRD450", "PETR4", 45.0, 10, 1.0, kVenc, false},
        {9.0, std::nullopt, "PETRD300", "PETR4", 30.0, 5, 1.0, 2024y / May / 17, false},
    };
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        const auto& a = (*s)[i];
        const auto& e = esperadas[i];
        EXPECT_EQ(a.simbolo, e.simbolo);
        EXPECT_EQ(a.ativo, e.ativo);
        EXPECT_EQ(a.preco, e.preco) << a.simbolo;
        EXPECT_FALSE(a.iv);
        EXPECT_DOUBLE_EQ(a.strike, e.strike) << a.simbolo;
        EXPECT_DOUBLE_EQ(a.oi, e.oi) << a.simbolo;
        EXPECT_DOUBLE_EQ(a.multiplicador, e.multiplicador);
        EXPECT_EQ(a.vencimento, e.vencimento) << a.simbolo;
        EXPECT_EQ(a.put, e.put) << a.simbolo;
    }
    // Lookup ignores case, but the error repeats the name as the caller wrote it.
    EXPECT_EQ(p.series_do_ativo("xpto3").error(), ErroDados(ErroDados::AtivoNaoEncontrado{"xpto3"}));
    // Neither this series nor the TAEE11 one has a quote: the strike and date in the record are
    // enough to keep it.
    EXPECT_EQ(p.series_do_ativo("AAPL34")->size(), 1u);  // class DRN gives 34
    EXPECT_EQ(p.series_do_ativo("TAEE11")->size(), 1u);
}

TEST_F(PregaoReserva, BaseDeOpenInterest) {
    struct Caso {
        BaseOi base;
        double oi;
    };
    // All three read PETRD400, the first series: posTo is 500, posDe is 100, and DescobertoTrava
    // adds posTr to posDe, 100 + 40 = 140.
    for (const auto& c : {Caso{BaseOi::Total, 500}, Caso{BaseOi::Descoberto, 100}, Caso{BaseOi::DescobertoTrava, 140}}) {
        const auto p = montar({0.1, std::nullopt, 1.0, c.base, {}});
        EXPECT_DOUBLE_EQ(p.series_do_ativo("PETR4")->front().oi, c.oi);
    }
}

TEST_F(PregaoReserva, OpcaoDeIndiceDesfazOFatorNoStrikeEPreco) {
    // The quote factor of 10 is undone in strike and price and moved into the multiplier, 2.0 / 10
    // = 0.2. The contract keeps its size: 125 x 0.2 equals 12.5 x 2.0, both 25.
    const auto p = montar({0.1, std::nullopt, 2.0, BaseOi::Total, {}});
    const auto s = p.series_do_ativo("IBOV11");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), 1u);
    EXPECT_DOUBLE_EQ(s->front().strike, 125.0);
    EXPECT_DOUBLE_EQ(*s->front().preco, 3.0);
    EXPECT_DOUBLE_EQ(s->front().multiplicador, 0.2);
    EXPECT_TRUE(p.ativo_e_indice("ibov11"));
    EXPECT_EQ(p.unidade("IBOV11"), "pts");
    EXPECT_DOUBLE_EQ(*p.cotacao_do_ativo("IBOV11"), 12.8);  // close 1.28 per unit times the factor
    EXPECT_FALSE(p.ativo_e_indice("PETR4"));
    EXPECT_FALSE(p.unidade("PETR4"));
    EXPECT_FALSE(p.ativo_e_indice("NADA3"));
}

TEST_F(PregaoReserva, ConsultasDeCotacaoEListagem) {
    const auto p = montar();
    // AAPL34 has a series but no cash line, so it is not listed; the names come out sorted.
    EXPECT_EQ(p.listar_ativos(), (std::vector<std::string>{"IBOV11", "PETR4", "TAEE11", "VALE3"}));
    EXPECT_DOUBLE_EQ(*p.cotacao_do_ativo("petr4"), 38.5);
    // A quoted option is not an underlying, so asking for its spot fails just like an unknown
    // name.
    EXPECT_EQ(p.cotacao_do_ativo("PETRD400").error(), ErroDados(ErroDados::AtivoNaoEncontrado{"PETRD400"}));
    EXPECT_EQ(p.cotacao_do_ativo("aapl34").error(), ErroDados(ErroDados::AtivoNaoEncontrado{"aapl34"}));
    // This is the traded value of the cash line, absent for an option. valor_do_ativo below
    // returns the number of trades instead, for shares and options alike, and 0 for an unknown
    // symbol.
    EXPECT_EQ(p.ativo_a_vista("petr4"), 5e8);
    EXPECT_FALSE(p.ativo_a_vista("PETRD400"));
    EXPECT_EQ(p.valor_do_ativo("PETR4"), 12345u);
    EXPECT_EQ(p.valor_do_ativo("petrd400"), 77u);
    EXPECT_EQ(p.valor_do_ativo("NADA"), 0u);
}

TEST_F(PregaoReserva, FonteDeMercadoB3) {
    const auto p = montar();
    // Calls go through the base reference, so the overrides are what is tested. The session's
    // moment is 18:00 local time on its own day, the same hour used for expiries.
    const FonteDeMercado& f = p;
    EXPECT_EQ(f.nome(), "B3");
    EXPECT_DOUBLE_EQ(*f.taxa_livre_de_risco(), 0.1);
    EXPECT_DOUBLE_EQ(*f.dividendo_do_ativo("PETR4"), 0.0);
    EXPECT_EQ(*f.instante(), local_days{kDia} + hours{18});
    EXPECT_EQ(f.hora_do_vencimento(), hours{18});
    const auto rotulo = f.rotulo_pregao();
    EXPECT_EQ(rotulo.detalhe, "B3, pregão de 15/03/2024 (arquivo de reserva: sem opções de índice)");
    EXPECT_EQ(rotulo.momento, local_days{kDia} + hours{18});
    EXPECT_EQ(rotulo.modo, ModoFonte::FechamentoD1);
    const auto m = f.mercado_do_ativo("PETR4");
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->spot, 38.5);
    EXPECT_DOUBLE_EQ(m->taxa, 0.1);
    EXPECT_DOUBLE_EQ(m->dividendo, 0.0);
    EXPECT_EQ(m->agora, local_days{kDia} + hours{18});

    // A session without a rate still builds; only the queries that need the rate fail.
    const auto sem_taxa = montar({std::nullopt, std::nullopt, 1.0, BaseOi::Total, {}});
    EXPECT_EQ(sem_taxa.taxa_livre_de_risco().error(), ErroDados(ErroDados::SemTaxa{}));
    EXPECT_EQ(sem_taxa.mercado_do_ativo("PETR4").error(), ErroDados(ErroDados::SemTaxa{}));
    // The spot is checked first.
    EXPECT_EQ(sem_taxa.mercado_do_ativo("XPTO3").error(), ErroDados(ErroDados::AtivoNaoEncontrado{"XPTO3"}));
}

TEST(ChaveDoAtivo, ClassesEAtivoResolvido) {
    struct Caso {
        const char* mer;
        const char* classe;
        std::optional<std::string> chave;
    };
    // Spaces are trimmed from both fields and the class is matched without regard to case, but mer
    // keeps its own case: "abcd" with ON gives "abcd3".
    const Caso casos[] = {
        {"PETR", "PN", "PETR4"},   {" PETR ", " pn ", "PETR4"}, {"TAEE", "UNT", "TAEE11"}, {"ABCD", "CI", "ABCD11"},
        {"ABCD", "DRN", "ABCD34"}, {"ABCD", "DR1", "ABCD31"},   {"ABCD", "PND", "ABCD8"},  {"ABCD", "PNE", std::nullopt},
        {"ABCD", "", std::nullopt}, {"abcd", "ON", "abcd3"},
    };
    for (const auto& c : casos) {
        Registro r;
        r.mer = c.mer;
        r.espPap = c.classe;
        EXPECT_EQ(chave_do_ativo(r), c.chave) << c.mer << "/" << c.classe;
    }
    // XYZ is no known class, so the key can only come from the underlying already resolved in
    // ativo.
    Registro r;
    r.mer = "ABCD";
    r.espPap = "XYZ";
    r.ativo = "ABCD34";
    EXPECT_EQ(chave_do_ativo(r), "ABCD34");
}

TEST(PregaoBdi, SessaoPeloBdiTemRotuloSemReservaEAtivoResolvido) {
    const auto cotahist = teste::arquivo_cotahist({
        LinhaCotahist::acao("ABCD4", 10.0, 2e7),
        LinhaCotahist::opcao("ABCDD100", false, 10.0, 0.5, kVenc),
    });
    // Two rows for one symbol must leave a single record. They carry no strike or date, so the
    // 10.0 and kVenc expected below come from the quote, and the open interest of 6 from the last
    // number of the second row.
    const auto bdi = texto_do_arquivo_bdi({{{"ABCDD100", "BRABCDACNPR1", "ABCD", false, 0, 0, 0, 0},
                                            {"ABCDD100", "BRABCD4CNPR1", "ABCD", false, 1, 2, 3, 6}}});
    const auto p = montar_pelo_bdi(kDia, {0.1, std::nullopt, 1.0, BaseOi::Total, {}}, bdi, cotahist);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_FALSE(p->reserva);
    EXPECT_EQ(p->rotulo_pregao().detalhe, "B3, pregão de 15/03/2024");
    ASSERT_EQ(p->registros.size(), 1u);
    const auto s = p->series_do_ativo("ABCD4");
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->at(0).strike, 10.0);
    EXPECT_EQ(s->at(0).vencimento, kVenc);
    EXPECT_DOUBLE_EQ(s->at(0).oi, 6.0);
    EXPECT_EQ(p->listar_ativos(), std::vector<std::string>{"ABCD4"});

    // A row without its fields fails the whole build with a format error; it is not skipped.
    const auto ruim = montar_pelo_bdi(kDia, {}, R"({"linhas":[{}]})", cotahist);
    ASSERT_FALSE(ruim);
    EXPECT_TRUE(ruim.error().e<ErroDados::Formato>());
}

// With no cash line for IBOV11 there is no spot, so the listing is empty even though its series
// can still be asked for by name.
TEST(PregaoBdi, SoIndiceSemLinhaAVistaNaoLista) {
    const auto cotahist = teste::arquivo_cotahist({LinhaCotahist::opcao("IBOVD125", false, 125, 3, kVenc)});
    const auto p = montar_pela_reserva(
        kDia, {}, teste::arquivo_posicoes({{"I", {{"IBOVD125", 125, "I", "IBOV", "UNT", 0, 0, 1, 1, "20240419", "70"}}}}),
        cotahist);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->listar_ativos().empty());
    EXPECT_TRUE(p->series_do_ativo("IBOV11"));
}

}  // namespace
}  // namespace qor::data
