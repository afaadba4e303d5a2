// The one rule of whose part of the account's net position is whose: the setup's part S and the
// user's part U, folded over the account's fills in the exchange's order.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "pontas/partes.hpp"
#include "pontas_suporte.hpp"

namespace qor::app::pontas {
namespace {

using data::Lado;
using data::NegocioFuturos;

// The setup's orders in these cases: its tips, its target, the order its stop became, and its
// closes at market for the time limit and by hand. Orders from 100 on are the user's.
constexpr std::int64_t kCompra = 1, kVenda = 2, kAlvo = 3, kStop = 4, kTempo = 5, kFechar = 6;

OrdensDoSetup ordens_do_setup(std::vector<PontaSemResposta> sem_resposta = {}, std::vector<PontaSemResposta> par = {}) {
    return {{{kCompra, std::nullopt},
             {kVenda, std::nullopt},
             {kAlvo, Motivo::Alvo},
             {kStop, Motivo::Stop},
             {kTempo, Motivo::Tempo},
             {kFechar, Motivo::Mao}},
            std::move(sem_resposta),
            std::move(par)};
}

// A fill of an order resting on the book; trade ids follow the time unless given.
NegocioFuturos f(std::uint64_t hora, std::int64_t ordem, bool compra, double qtd, double preco = 100.0,
                 double comissao = 0.0, std::int64_t id = 0) {
    NegocioFuturos n = teste::negocio(hora, preco, qtd, compra, true, comissao);
    n.id = id != 0 ? id : std::int64_t(hora);
    n.id_ordem = ordem;
    return n;
}

// The same fill by an order that took from the book (a market order, one by hand).
NegocioFuturos tomador(NegocioFuturos n) {
    n.maker = false;
    return n;
}

struct Trecho {
    Lado lado;
    double entrou;
    bool aberto;
    std::optional<Motivo> motivo;
};

struct Caso {
    const char* nome;
    Partes inicio;
    std::vector<NegocioFuturos> negocios;
    std::vector<PontaSemResposta> sem_resposta;
    Partes esperado;
    std::vector<Trecho> trechos;
    double corrida = 0.0;  // how much of U the setup's fills took in all
    std::vector<PontaSemResposta> par = {};  // the pair resting now
};

const Caso kCasos[] = {
    {"a ponta de compra executa com a conta zerada", {}, {f(10, kCompra, true, 0.24)}, {}, {0.24, 0.0},
     {{Lado::Comprado, 0.24, true, std::nullopt}}},
    {"o alvo leva a parte do setup", {}, {f(10, kCompra, true, 0.24), f(20, kAlvo, false, 0.24)}, {}, {0.0, 0.0},
     {{Lado::Comprado, 0.24, false, Motivo::Alvo}}},
    {"o usuário vendido 0,038 e a ponta de compra de 0,240: só 0,202 é do setup, e o stop dele nunca leva a compra "
     "à mão",
     {},
     {f(10, 100, false, 0.038), f(20, kCompra, true, 0.24), f(30, 101, true, 0.05), f(40, kStop, false, 0.202)},
     {},
     {0.0, 0.05},
     {{Lado::Comprado, 0.202, false, Motivo::Stop}},
     0.038},
    {"a venda à mão leva primeiro a parte do usuário, depois a do setup",
     {},
     {f(10, kCompra, true, 0.24), f(20, 100, true, 0.05), f(30, 101, false, 0.10)},
     {},
     {0.19, 0.0},
     {{Lado::Comprado, 0.24, true, Motivo::Mao}}},
    {"a venda do usuário que zera a operação é à mão, não stop", {},
     {f(10, kCompra, true, 0.24), f(20, 100, false, 0.24)}, {}, {0.0, 0.0},
     {{Lado::Comprado, 0.24, false, Motivo::Mao}}},
    {"a saída do setup do tamanho de S nunca toca U", {},
     {f(10, kCompra, true, 0.10), f(20, 100, true, 0.05), f(30, kStop, false, 0.10)}, {}, {0.0, 0.05},
     {{Lado::Comprado, 0.10, false, Motivo::Stop}}},
    {"uma saída maior que S leva também U (o que o setup nunca pode pedir)", {},
     {f(10, kCompra, true, 0.10), f(20, 100, true, 0.05), f(30, kStop, false, 0.15)}, {}, {0.0, 0.0},
     {{Lado::Comprado, 0.10, false, Motivo::Stop}}, 0.05},
    {"a ponta do outro lado passa da saída: fecha a operação e abre a do outro lado", {},
     {f(10, kCompra, true, 0.10), f(20, kVenda, false, 0.15)}, {}, {-0.05, 0.0},
     {{Lado::Comprado, 0.10, false, Motivo::Alvo}, {Lado::Vendido, 0.05, true, std::nullopt}}},
    {"o fechamento pelo tempo", {}, {f(10, kVenda, false, 0.10), f(20, kTempo, true, 0.10)}, {}, {0.0, 0.0},
     {{Lado::Vendido, 0.10, false, Motivo::Tempo}}},
    {"o fechamento pedido no app é à mão", {}, {f(10, kVenda, false, 0.10), f(20, kFechar, true, 0.10)}, {}, {0.0, 0.0},
     {{Lado::Vendido, 0.10, false, Motivo::Mao}}},
    {"alvo em parte, stop no resto: o motivo é o da ordem que fechou", {},
     {f(10, kCompra, true, 0.10), f(20, kAlvo, false, 0.07), f(30, kStop, false, 0.03)}, {}, {0.0, 0.0},
     {{Lado::Comprado, 0.10, false, Motivo::Stop}}},
    {"a ponta executa contra a posição do usuário antes do cancelamento chegar", {0.0, 0.30},
     {f(10, kVenda, false, 0.10)}, {}, {0.0, 0.20}, {}, 0.10},
    {"a ponta passa da posição do usuário: o resto é do setup", {0.0, 0.05}, {f(10, kVenda, false, 0.24)}, {},
     {-0.19, 0.0}, {{Lado::Vendido, 0.19, true, std::nullopt}}, 0.05},
    {"no mesmo milissegundo vale o id do negócio", {},
     {f(10, kCompra, true, 0.10, 100.0, 0.0, 12), f(10, 100, false, 0.10, 100.0, 0.0, 11)}, {}, {0.0, 0.0}, {},
     0.10},
    {"a conta zerada: cada dono soma o seu", {}, {f(10, 100, true, 0.1), f(20, 101, false, 0.1)}, {}, {0.0, 0.0}, {}},
    {"ponta sem resposta: a primeira ordem no lado e preço dela, depois do envio, é dela com todos os negócios",
     {},
     {f(5, 100, true, 0.01, 60000.0), f(3600, 77, true, 0.10, 60000.0), f(3700, 77, true, 0.14, 60000.0),
      f(3800, 78, true, 0.02, 60000.0)},
     {{true, 60000.0, 1000}},
     {0.24, 0.03},
     {{Lado::Comprado, 0.24, true, std::nullopt}}},
    {"ponta sem resposta: outro preço ou outro lado é do usuário", {},
     {f(3600, 77, true, 0.10, 60150.0), f(3700, 78, false, 0.02, 60000.0)}, {{true, 60000.0, 1000}}, {0.0, 0.08}, {}},
    {"ponta sem resposta: um negócio que tomou do livro no preço dela é do usuário (a ponta só entra no livro)", {},
     {tomador(f(3600, 77, true, 0.10, 60000.0)), f(3700, 78, true, 0.14, 60000.0)}, {{true, 60000.0, 1000}},
     {0.14, 0.10}, {{Lado::Comprado, 0.14, true, std::nullopt}}},
    {"o par no livro: a ponta conhecida que executa no preço dele é a dele, e a venda à mão no mesmo preço depois é do "
     "usuário",
     {},
     {f(3600, kVenda, false, 0.235, 61457.0), f(3700, 100, false, 0.042, 61457.0), f(3700, 101, true, 0.042, 61277.0, 0.0, 3701)},
     {},
     {-0.235, 0.0},
     {{Lado::Vendido, 0.235, true, std::nullopt}},
     0.0,
     {{false, 61457.0, 1000}, {true, 61129.0, 1000}}},
    {"o par no livro: a venda à mão no preço da ponta antes dela executar é do usuário", {},
     {f(3600, 100, false, 0.042, 61457.0), f(3700, kVenda, false, 0.235, 61457.0)}, {}, {-0.235, -0.042},
     {{Lado::Vendido, 0.235, true, std::nullopt}}, 0.0, {{false, 61457.0, 1000}}},
    {"o par no livro sem o id da ponta (o app fechou antes da resposta): a primeira ordem no preço dela é dela", {},
     {f(3600, 77, false, 0.235, 61457.0), f(3700, 100, false, 0.042, 61457.0)}, {}, {-0.235, -0.042},
     {{Lado::Vendido, 0.235, true, std::nullopt}}, 0.0, {{false, 61457.0, 1000}}},
};

TEST(PontasPartes, TabelaDeQuemEhCadaParte) {
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const Razao r = repartir_posicao(c.inicio, c.negocios, ordens_do_setup(c.sem_resposta, c.par));
        EXPECT_NEAR(r.partes.setup, c.esperado.setup, 1e-9);
        EXPECT_NEAR(r.partes.usuario, c.esperado.usuario, 1e-9);
        double corrida = 0.0;
        for (const Lancamento& l : r.lancamentos) {
            // S + U = P after every fill, and the parts never of opposite signs.
            EXPECT_GE(l.depois.setup * l.depois.usuario, 0.0);
            const double q = l.negocio.comprador ? l.negocio.quantidade : -l.negocio.quantidade;
            EXPECT_NEAR(l.depois.posicao(), l.antes.posicao() + q, 1e-9);
            corrida += l.tirou_do_usuario;
        }
        EXPECT_NEAR(corrida, c.corrida, 1e-9);
        ASSERT_EQ(r.trechos.size(), c.trechos.size());
        for (std::size_t i = 0; i < c.trechos.size(); ++i) {
            EXPECT_EQ(r.trechos[i].lado, c.trechos[i].lado) << i;
            EXPECT_NEAR(r.trechos[i].entrou, c.trechos[i].entrou, 1e-9) << i;
            EXPECT_EQ(r.trechos[i].aberto(), c.trechos[i].aberto) << i;
            EXPECT_EQ(r.trechos[i].motivo, c.trechos[i].motivo) << i;
        }
    }
}

TEST(PontasPartes, OsNumerosDaOperacaoSaemDosNegociosQueMexeramNoSetup) {
    // The user holds 0.05 of his own; the tip buys 0.10 in two fills, the user's sale of 0.08
    // takes his 0.05 and 0.03 of the setup's, and the target takes the other 0.07.
    const std::vector<NegocioFuturos> negocios = {
        f(10, 100, true, 0.05, 59000.0, 1.0),          f(20, kCompra, true, 0.04, 60000.0, 0.4),
        f(30, kCompra, true, 0.06, 60100.0, 0.6),      f(40, 101, false, 0.08, 60200.0, 0.8),
        f(50, kAlvo, false, 0.07, 60300.0, 0.7),
    };
    const Razao r = repartir_posicao({}, negocios, ordens_do_setup());
    ASSERT_EQ(r.trechos.size(), 1u);
    const TrechoDoSetup& t = r.trechos[0];
    EXPECT_EQ(t.lado, Lado::Comprado);
    EXPECT_NEAR(t.entrou, 0.10, 1e-12);
    EXPECT_NEAR(t.preco_entrada, 60060.0, 1e-6);
    EXPECT_EQ(t.inicio_ms, 20u);
    EXPECT_EQ(t.fim_ms, std::optional<std::uint64_t>{50});
    EXPECT_NEAR(t.saiu, 0.10, 1e-12);
    EXPECT_NEAR(t.preco_saida, (0.03 * 60200.0 + 0.07 * 60300.0) / 0.10, 1e-6);
    EXPECT_EQ(t.motivo, Motivo::Alvo);
    // The hand sale's fee is shared by quantity: 0.03 of its 0.08 was the setup's.
    const double taxas = 0.4 + 0.6 + 0.8 * 0.03 / 0.08 + 0.7;
    EXPECT_NEAR(t.taxas, taxas, 1e-9);
    EXPECT_NEAR(t.resultado, (t.preco_saida - 60060.0) * 0.10 - taxas, 1e-6);
    // The hand sale is booked as leaving the setup's part by hand.
    ASSERT_EQ(r.lancamentos.size(), 5u);
    EXPECT_FALSE(r.lancamentos[3].do_setup);
    EXPECT_NEAR(r.lancamentos[3].tirou_do_setup, 0.03, 1e-12);
    EXPECT_EQ(r.lancamentos[3].motivo, Motivo::Mao);
    EXPECT_EQ(r.partes, (Partes{0.0, 0.0}));
}

TEST(PontasPartes, UmaVendidaFechaComResultadoDoLadoCerto) {
    const std::vector<NegocioFuturos> negocios = {f(10, kVenda, false, 0.1, 60000.0), f(20, kStop, true, 0.1, 60500.0)};
    const Razao r = repartir_posicao({}, negocios, ordens_do_setup());
    ASSERT_EQ(r.trechos.size(), 1u);
    EXPECT_NEAR(r.trechos[0].resultado, -50.0, 1e-9);
    EXPECT_EQ(r.trechos[0].motivo, Motivo::Stop);
}

// The tip fills 0.10 at 60 000, the user's sale takes 0.04 of it at 60 500, then the rest of the
// tip adds 0.10 at 61 000 and the target takes all 0.16 at 61 200. The closed trade made what its
// exits brought in less what its entries cost, however they interleaved.
TEST(PontasPartes, ResultadoComEntradaDepoisDeUmaSaida) {
    const std::vector<NegocioFuturos> negocios = {f(10, kCompra, true, 0.10, 60000.0), f(20, 101, false, 0.04, 60500.0),
                                                  f(30, kCompra, true, 0.10, 61000.0), f(40, kAlvo, false, 0.16, 61200.0)};
    const Razao r = repartir_posicao({}, negocios, ordens_do_setup());
    ASSERT_EQ(r.trechos.size(), 1u);
    const TrechoDoSetup& t = r.trechos[0];
    EXPECT_NEAR(t.entrou, 0.20, 1e-12);
    EXPECT_NEAR(t.preco_entrada, 60500.0, 1e-6);
    EXPECT_NEAR(t.resultado, (0.04 * 60500.0 + 0.16 * 61200.0) - (0.10 * 60000.0 + 0.10 * 61000.0), 1e-6);
}

}  // namespace
}  // namespace qor::app::pontas
