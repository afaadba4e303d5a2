// What the real tips setup reads out of a futures-account reading: the leverage it asks for and
// its orders by role.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pontas/conta_real.hpp"
#include "pontas_suporte.hpp"

namespace qor::app::pontas {
namespace {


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
