/*
 * Checks how one optional base address steers the services the worker uses: without it the
 * defaults stand, with it Yahoo and the crypto exchanges point there. The second test passes the
 * resulting crypto services to the signed Binance clients, which over plain HTTP accept the
 * loopback address and refuse the remote one.
 */
#include <gtest/gtest.h>

#include "aplicativo/programa.hpp"
#include "binance_futuros/cliente_futuros.hpp"
#include "binance_ordens/cliente_ordens.hpp"

namespace qor::app {
namespace {

TEST(ServicosDoPrograma, UmaBaseApontaTodosOsServicosInclusiveAsCorretoras) {
    const auto reais = servicos_do_worker(std::nullopt);
    EXPECT_EQ(reais.cripto, data::ServicosCripto{});
    // An empty text counts as no base at all, so a blank setting keeps the default addresses.
    EXPECT_EQ(servicos_do_worker(std::string{}).cripto, data::ServicosCripto{});

    const auto locais = servicos_do_worker(std::string("http://127.0.0.1:9"));
    EXPECT_EQ(locais.yahoo.base, "http://127.0.0.1:9");
    EXPECT_EQ(locais.cripto, data::ServicosCripto::todos_em("http://127.0.0.1:9"));
    EXPECT_EQ(locais.cripto.fluxo_futuros, "ws://127.0.0.1:9");
}

// A base address of another machine in plain HTTP points the exchanges there too, but no
// signed client is built for it: the key would travel in the clear.
TEST(ServicosDoPrograma, BaseRemotaSemTlsNaoLevaAChaveDaBinance) {
    for (const std::string base : {"http://servicos.exemplo.com.br", "http://127.0.0.1:9"}) {
        const bool local = base.find("127.0.0.1") != std::string::npos;
        const auto cripto = servicos_do_worker(base).cripto;
        for (auto ambiente : {data::Ambiente::Demo, data::Ambiente::Real}) {
            auto opcoes = data::ClienteOrdens::novo(ambiente, "k", "s", data::servico_opcoes_binance(cripto));
            auto futuros = data::ClienteFuturos::novo(ambiente, "k", "s", data::servico_futuros_binance(cripto));
            EXPECT_EQ(opcoes.has_value(), local) << base;
            EXPECT_EQ(futuros.has_value(), local) << base;
            if (!local) {
                EXPECT_NE(opcoes.error().texto().find("https://"), std::string::npos) << opcoes.error().texto();
            }
        }
    }
}

}  // namespace
}  // namespace qor::app
