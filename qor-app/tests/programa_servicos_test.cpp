#include <gtest/gtest.h>

#include "aplicativo/programa.hpp"

namespace qor::app {
namespace {

TEST(ServicosDoPrograma, UmaBaseApontaTodosOsServicosInclusiveAsCorretoras) {
    const auto reais = servicos_do_worker(std::nullopt);
    EXPECT_EQ(reais.cripto, data::ServicosCripto{});
    EXPECT_EQ(servicos_do_worker(std::string{}).cripto, data::ServicosCripto{});

    const auto locais = servicos_do_worker(std::string("http://127.0.0.1:9"));
    EXPECT_EQ(locais.yahoo.base, "http://127.0.0.1:9");
    EXPECT_EQ(locais.cripto, data::ServicosCripto::todos_em("http://127.0.0.1:9"));
    EXPECT_EQ(locais.cripto.fluxo_futuros, "ws://127.0.0.1:9");
}

}  // namespace
}  // namespace qor::app
