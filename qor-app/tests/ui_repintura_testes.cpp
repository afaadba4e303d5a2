#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ui/repintura.hpp"

namespace qor::app::ui {
namespace {

using namespace std::chrono_literals;

TEST(Repintura, GuardaOPrazoMaisCedoEAcordaOLaco) {
    std::atomic<int> acordou{0};
    PedidosDeRepintura r([&] { ++acordou; });
    EXPECT_FALSE(r.proximo());
    const auto antes = PedidosDeRepintura::Relogio::now();
    r.repintar_depois(30s);
    r.repintar_depois(5s);
    r.repintar_depois(60s);
    ASSERT_TRUE(r.proximo());
    EXPECT_LT(*r.proximo() - antes, 6s);
    EXPECT_GE(*r.proximo() - antes, 5s);
    EXPECT_EQ(acordou.load(), 3);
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
    EXPECT_EQ(acordou.load(), 400);
    r.desligar();
    r.repintar_agora();
    EXPECT_EQ(acordou.load(), 400);  // the window is gone: nobody is woken
}

}  // namespace
}  // namespace qor::app::ui
