#include <gtest/gtest.h>

#include "binance/servicos.hpp"

namespace qor::data {
namespace {

TEST(ServicosCripto, PadraoSaoOsHostsReaisETodosEmApontaCadaUmParaABase) {
    const ServicosCripto real;
    for (const auto* h : {&real.opcoes, &real.opcoes_teste, &real.futuros, &real.futuros_teste, &real.spot,
                          &real.arquivo, &real.deribit}) {
        EXPECT_TRUE(h->starts_with("https://")) << *h;
    }
    EXPECT_EQ(real.fluxo_spot, "wss://stream.binance.com:9443");
    EXPECT_TRUE(real.fluxo_futuros.starts_with("wss://"));

    const auto local = ServicosCripto::todos_em("http://127.0.0.1:9");
    for (const auto* h : {&local.opcoes, &local.opcoes_teste, &local.futuros, &local.futuros_teste, &local.spot,
                          &local.arquivo, &local.deribit}) {
        EXPECT_EQ(*h, "http://127.0.0.1:9");
    }
    // The stream addresses keep the host and port but take the matching WebSocket scheme: http
    // becomes ws, and https becomes wss.
    EXPECT_EQ(local.fluxo_spot, "ws://127.0.0.1:9");
    EXPECT_EQ(local.fluxo_futuros, "ws://127.0.0.1:9");
    EXPECT_EQ(ServicosCripto::todos_em("https://h").fluxo_futuros, "wss://h");
}

}  // namespace
}  // namespace qor::data
