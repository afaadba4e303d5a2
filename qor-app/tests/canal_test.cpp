/*
 * Checks a channel whose closing follows the lifetime of its handles. Messages leave in the order
 * they were sent, what is queued is still delivered after the senders go, and only then does
 * receiving give nullopt. Sending without a receiver hands the message back as the error.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "worker/canal.hpp"

using qor::app::Canal;

TEST(Canal, EntregaNaOrdemDeEnvio) {
    auto [tx, rx] = Canal<int>::criar();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.enviar(i));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rx.receber(), i);
    EXPECT_EQ(rx.tentar_receber(), std::nullopt);
}

TEST(Canal, FechaQuandoTodosOsRemetentesSaemDepoisDeEntregarOQueFicou) {
    auto [tx, rx] = Canal<std::string>::criar();
    {
        auto copia = tx;
        ASSERT_TRUE(copia.enviar("a"));
        auto dummy = std::move(tx);  // the original handle leaves too
        ASSERT_TRUE(dummy.enviar("b"));
    }
    EXPECT_EQ(rx.receber(), "a");
    EXPECT_EQ(rx.receber(), "b");
    EXPECT_EQ(rx.receber(), std::nullopt);
}

TEST(Canal, EnvioFalhaEDevolveAMensagemQuandoOReceptorSaiu) {
    auto [tx, rx] = Canal<std::string>::criar();
    { auto morto = std::move(rx); }
    auto r = tx.enviar("perdida");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "perdida");
}

TEST(Canal, RecepcaoBloqueadaAcordaQuandoOUltimoRemetenteSai) {
    auto [tx, rx] = Canal<int>::criar();
    // Starts at 42 so that the final nullopt can only have come from receber.
    std::optional<int> recebido{42};
    std::thread t([&, r = std::move(rx)]() mutable { recebido = r.receber(); });
    { auto fim = std::move(tx); }
    t.join();
    EXPECT_EQ(recebido, std::nullopt);
}

TEST(Canal, MuitosProdutoresMantemAOrdemDeCadaUm) {
    auto [tx, rx] = Canal<std::pair<int, int>>::criar();
    constexpr int produtores = 8, mensagens = 2000;
    std::vector<std::thread> ts;
    for (int p = 0; p < produtores; ++p)
        ts.emplace_back([p, meu = tx] {
            for (int i = 0; i < mensagens; ++i) ASSERT_TRUE(meu.enviar({p, i}));
        });
    { auto fim = std::move(tx); }
    std::vector<int> proximo(produtores, 0);
    int total = 0;
    while (auto m = rx.receber()) {
        // Producers may interleave, so each one has its own next expected index.
        EXPECT_EQ(m->second, proximo[m->first]++);
        ++total;
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(total, produtores * mensagens);
}
