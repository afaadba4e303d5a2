#include "recuo.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qor::data {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Failures in a row double the wait up to the ceiling; a longer wait the service asked for is
// honoured whatever the step; a success starts again from the first wait.
TEST(Recuo, DobraAteOTetoRespeitaOPedidoEZeraNoSucesso) {
    Recuo r(5s, 60s);
    std::vector<milliseconds> esperas;
    for (int i = 0; i < 6; ++i) esperas.push_back(r.falhou());
    EXPECT_EQ(esperas, (std::vector<milliseconds>{5s, 10s, 20s, 40s, 60s, 60s}));
    EXPECT_EQ(r.falhou(milliseconds{90s}), 90s);  // asked for more than the ceiling
    EXPECT_EQ(r.falhou(milliseconds{1s}), 60s);   // asked for less than the step
    r.conseguiu();
    EXPECT_EQ(r.seguidas(), 0u);
    EXPECT_EQ(r.falhou(), 5s);
    EXPECT_EQ(r.falhou(milliseconds{30s}), 30s);
}

TEST(Recuo, EsperaPedidaETextoDaNovaTentativa) {
    EXPECT_EQ(espera_pedida(std::string_view{"30"}), 30s);
    EXPECT_EQ(espera_pedida(std::nullopt), std::nullopt);
    EXPECT_EQ(texto_da_nova_tentativa(40s), "; nova tentativa em 40 s");
    EXPECT_EQ(texto_da_nova_tentativa(1500ms), "; nova tentativa em 2 s");
}

}  // namespace
}  // namespace qor::data
