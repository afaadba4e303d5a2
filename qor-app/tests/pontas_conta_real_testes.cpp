// What the real tips setup reads out of a futures-account reading: the leverage it asks for,
// its orders by role, the fill of its own tip (never a position opened by hand) and the booking
// of an exit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pontas/conta_real.hpp"
#include "pontas_suporte.hpp"

namespace qor::app::pontas {
namespace {

using data::Lado;
using data::NegocioFuturos;
using teste::negocio;

TEST(PontasContaReal, AlavancagemInteiraArredondaMeiosParaLongeDoZero) {
    const struct {
        double x;
        std::uint32_t esperado;
    } casos[] = {{3.0, 3}, {2.5, 3}, {2.49, 2}, {0.4, 0}, {0.5, 1}, {-2.0, 0},
                 {std::nan(""), 0}, {1e12, std::numeric_limits<std::uint32_t>::max()}};
    for (const auto& c : casos) EXPECT_EQ(alavancagem_inteira(c.x), c.esperado) << c.x;
}

TEST(PontasContaReal, OrdensNossasPorPapelIgnoramAsSemMarca) {
    std::vector<data::OrdemAberta> ordens(3);
    ordens[0].papel = data::PapelOrdem::PontaVenda;
    ordens[1].papel = data::PapelOrdem::Stop;
    // ordens[2] has no role: another program's order, never counted
    const OrdensNossas n = ordens_nossas(ordens);
    EXPECT_FALSE(n.ponta_compra);
    EXPECT_TRUE(n.ponta_venda);
    EXPECT_FALSE(n.alvo);
    EXPECT_TRUE(n.stop);
    EXPECT_TRUE(n.alguma_ponta());
    EXPECT_TRUE(n.protecao());
    EXPECT_FALSE(ordens_nossas({}).alguma_ponta());
}

TEST(PontasContaReal, SoAPosicaoQueAPontaAbriuEDoSetup) {
    const double ponta = 60000.0;
    const struct {
        const char* caso;
        std::vector<NegocioFuturos> negocios;
        Lado lado;
        double posicao;
        bool nossa;
    } casos[] = {
        {"a ponta de compra executou inteira", {negocio(10, 60000.0, 0.01, true, true, 0.12)}, Lado::Comprado, 0.01, true},
        {"em duas partes", {negocio(11, 60000.0, 0.004, true, true), negocio(10, 60000.0, 0.006, true, true)},
         Lado::Comprado, 0.01, true},
        {"preço no tick abaixo da ponta", {negocio(10, 59999.9, 0.01, true, true)}, Lado::Comprado, 0.01, true},
        {"a mercado, à mão", {negocio(10, 60000.0, 0.01, true, false)}, Lado::Comprado, 0.01, false},
        {"outro preço, à mão", {negocio(10, 60150.0, 0.01, true, true)}, Lado::Comprado, 0.01, false},
        {"lado errado", {negocio(10, 60000.0, 0.01, false, true)}, Lado::Comprado, 0.01, false},
        // The tip filled on top of a position grown by hand: the tip's 0.01 is the setup's.
        {"a mão aumentou a posição", {negocio(10, 60000.0, 0.01, true, true), negocio(12, 60400.0, 0.02, true, false)},
         Lado::Comprado, 0.01, true},
        {"sem negócio nenhum no extrato", {}, Lado::Comprado, 0.01, false},
        {"a ponta de venda, posição vendida", {negocio(10, 60000.0, 0.01, false, true)}, Lado::Vendido, -0.01, true},
    };
    for (const auto& c : casos) {
        auto e = entrada_da_ponta(c.negocios, c.lado, ponta, {});
        EXPECT_EQ(e.has_value(), c.nossa) << c.caso;
        if (e) {
            EXPECT_NEAR(e->quantidade, std::abs(c.posicao), 1e-12) << c.caso;
        }
    }
    auto e = entrada_da_ponta(casos[1].negocios, Lado::Comprado, ponta, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->inicio_ms, 10u);
    EXPECT_NEAR(e->quantidade, 0.01, 1e-12);
    EXPECT_NEAR(e->preco, 60000.0, 1e-9);
    // A tip the setup saw placed is its own by its order id, at whatever price it filled; a
    // start time leaves earlier fills out.
    std::vector<NegocioFuturos> pelo_id = {negocio(10, 60010.0, 0.004, true, false)};
    pelo_id[0].id_ordem = 77;
    EXPECT_FALSE(entrada_da_ponta(pelo_id, Lado::Comprado, ponta, {}));
    ASSERT_TRUE(entrada_da_ponta(pelo_id, Lado::Comprado, std::nullopt, {77}));
    EXPECT_FALSE(entrada_da_ponta(pelo_id, Lado::Comprado, ponta, {77}, 11));
    EXPECT_FALSE(entrada_da_ponta(pelo_id, Lado::Vendido, ponta, {77}));
}

TEST(PontasContaReal, SaidaPelosNegociosOuPelaMarca) {
    // A long closed by two maker sells, 0.004 at 100 and 0.006 at 110: 106, all maker.
    std::vector<NegocioFuturos> alvo = {negocio(5, 90.0, 0.01, true, true, 0.5),  // before the trade: left out
                                        negocio(20, 95.0, 0.01, true, true, 0.1),  // the entry
                                        negocio(30, 100.0, 0.004, false, true, 0.2, 0.02),
                                        negocio(31, 110.0, 0.006, false, true, 0.3, 0.09)};
    SaidaNaConta s = apurar_saida(alvo, 20, Lado::Comprado, 95.0, 120.0, 121.0);
    EXPECT_TRUE(s.negocios_de_saida);
    EXPECT_TRUE(s.todos_maker);
    EXPECT_NEAR(s.preco, 106.0, 1e-9);
    EXPECT_NEAR(s.taxas, 0.6, 1e-12);
    EXPECT_NEAR(s.pnl, 0.11, 1e-12);
    EXPECT_EQ(s.ultimo_ms, 31u);

    // A taker exit trade is the stop.
    alvo.back().maker = false;
    EXPECT_FALSE(apurar_saida(alvo, 20, Lado::Comprado, 95.0, 120.0, 121.0).todos_maker);

    // With no exit trade: the larger of mark and last price, or the one that is a number.
    const std::vector<NegocioFuturos> so_entrada = {negocio(20, 95.0, 0.01, false, true)};
    const struct {
        double marca, ultimo, esperado;
    } casos[] = {{120.0, 121.0, 121.0}, {122.0, 121.0, 122.0}, {std::nan(""), 121.0, 121.0}, {120.0, std::nan(""), 120.0}};
    for (const auto& c : casos) {
        s = apurar_saida(so_entrada, 20, Lado::Vendido, 95.0, c.marca, c.ultimo);
        EXPECT_FALSE(s.negocios_de_saida);
        EXPECT_EQ(s.preco, c.esperado);
    }
    // Exit trades that add up to nothing give the entry price.
    s = apurar_saida({negocio(30, 100.0, 0.0, false, true)}, 0, Lado::Comprado, 95.0, 120.0, 121.0);
    EXPECT_EQ(s.preco, 95.0);
}

TEST(PontasContaReal, MilissegundosUnixDoRelogioDeBrasilia) {
    using namespace std::chrono;
    const auto t = local_days{2026y / December / 14} + hours{12};  // 15:00 UTC
    EXPECT_EQ(ms_unix_de_brasilia(t), std::uint64_t(duration_cast<milliseconds>(
                                          (sys_days{2026y / December / 14} + hours{15}).time_since_epoch())
                                                         .count()));
    EXPECT_EQ(ms_unix_de_brasilia(local_days{1969y / December / 31}), 0u);
}

}  // namespace
}  // namespace qor::app::pontas
