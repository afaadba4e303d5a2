// The Futuros tab in a real window under Xvfb, from a sample morning of the gamma-map setup, saved as PNGs beside
// the test binary to be looked at.
#include <gtest/gtest.h>

#include "futuros/regras.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "telas/futuros/tela_futuros.hpp"

namespace qor::app::futuros {
namespace {

using namespace std::chrono;

constexpr DataHora kInicio = local_days{2026y / 12 / 14} + 8h;

TEST(FotografiaDaTelaFuturos, AbaComPlacarPosicaoERegras) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    Carteira c = teste::amostra_do_setup_futuros();
    ASSERT_GE(c.operacoes.size(), 4u);
    ASSERT_NE(c.aberta(), nullptr);
    const DataHora agora = kInicio + 222min + 14s;
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto escura = teste::fotografar(foto, [&] { cabecalho(c, agora, true); }, "tela-futuros.png");
    ASSERT_TRUE(escura) << escura.error();
    foto.largura = 1600;
    foto.altura = 1000;
    foto.tema_escuro = false;
    auto clara = teste::fotografar(foto, [&] { cabecalho(c, agora, true); }, "tela-futuros-grande.png");
    ASSERT_TRUE(clara) << clara.error();
    // The central panel of a 1280-pixel window, beside the side menu, and a setup with nothing recorded yet.
    Carteira vazia;
    foto.largura = 1100;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto estreita = teste::fotografar(foto, [&] { cabecalho(vazia, agora, false); }, "tela-futuros-vazia.png");
    ASSERT_TRUE(estreita) << estreita.error();
}

}  // namespace
}  // namespace qor::app::futuros
