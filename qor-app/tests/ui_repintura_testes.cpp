#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ui/repintura.hpp"

namespace qor::app::ui {
namespace {

using namespace std::chrono_literals;

// The loop is woken only when a request makes the pending deadline earlier: asking again for a later or the
// same moment (a screen asking every frame for a repaint in 30 s) leaves it asleep.
TEST(Repintura, GuardaOPrazoMaisCedoEAcordaOLacoSoQuandoEleAdianta) {
    std::atomic<int> acordou{0};
    PedidosDeRepintura::Relogio::time_point agora{};
    PedidosDeRepintura r([&] { ++acordou; }, [&] { return agora; });
    EXPECT_FALSE(r.proximo());
    r.repintar_depois(30s);
    EXPECT_EQ(acordou.load(), 1);
    agora += 1s;
    r.repintar_depois(30s);  // later than the pending one
    r.repintar_depois(60s);
    EXPECT_EQ(acordou.load(), 1);
    r.repintar_depois(5s);  // earlier: the loop must wake to shorten its wait
    EXPECT_EQ(acordou.load(), 2);
    ASSERT_TRUE(r.proximo());
    EXPECT_EQ(*r.proximo(), PedidosDeRepintura::Relogio::time_point{} + 6s);
    r.repintar_agora();
    EXPECT_EQ(acordou.load(), 3);
    // Once drawn, the next request starts a new deadline and wakes the loop again.
    r.atendidos_ate(agora);
    EXPECT_FALSE(r.proximo());
    r.repintar_depois(30s);
    EXPECT_EQ(acordou.load(), 4);
}

TEST(Repintura, EsperaDoLacoAtePrazoSemPrazoOuNenhuma) {
    using Modo = EsperaDoLaco::Modo;
    const PedidosDeRepintura::Relogio::time_point t0{};
    EXPECT_EQ(espera_do_laco(std::nullopt, t0, false).modo, Modo::SemPrazo);
    EXPECT_EQ(espera_do_laco(std::nullopt, t0, true).modo, Modo::Nenhuma);
    const auto e = espera_do_laco(t0 + 30s, t0, false);
    EXPECT_EQ(e.modo, Modo::AtePrazo);
    EXPECT_EQ(e.ate, t0 + 30s);
    EXPECT_EQ(espera_do_laco(t0 + 30s, t0, true).modo, Modo::Nenhuma);
    EXPECT_EQ(espera_do_laco(t0, t0 + 1s, false).modo, Modo::Nenhuma);  // a deadline already passed
}

TEST(Repintura, QuadroDesenhadoEsqueceSoPrazosVencidos) {
    PedidosDeRepintura r;
    r.repintar_depois(10s);
    r.atendidos_ate(PedidosDeRepintura::Relogio::now());
    EXPECT_TRUE(r.proximo());
    r.atendidos_ate(PedidosDeRepintura::Relogio::now() + 11s);
    EXPECT_FALSE(r.proximo());
    r.repintar_depois(-5s);  // a negative delay is "now"
    ASSERT_TRUE(r.proximo());
    EXPECT_LE(*r.proximo(), PedidosDeRepintura::Relogio::now());
}

TEST(Repintura, PedidosDeVariasThreadsEDepoisDeDesligar) {
    std::atomic<int> acordou{0};
    PedidosDeRepintura r([&] { ++acordou; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 100; ++k) {
                r.repintar_depois(1ms * k);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Each wake made the deadline earlier; the first certainly did.
    const int acordadas = acordou.load();
    EXPECT_GE(acordadas, 1);
    EXPECT_LE(acordadas, 400);
    r.atendidos_ate(PedidosDeRepintura::Relogio::now() + 1s);
    r.desligar();
    r.repintar_agora();
    EXPECT_EQ(acordou.load(), acordadas);  // the window is gone: nobody is woken
}

}  // namespace
}  // namespace qor::app::ui
