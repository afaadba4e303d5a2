// The Futuros tab in a real window under Xvfb, from a sample day of the gamma-map setup, saved as PNGs beside
// the test binary to be looked at.
#include <gtest/gtest.h>

#include "futuros/regras.hpp"
#include "gui/janela_de_teste.hpp"
#include "telas/futuros/tela_futuros.hpp"

namespace qor::app::futuros {
namespace {

using namespace std::chrono;

constexpr DataHora kInicio = local_days{2026y / 12 / 14} + 8h;

// A morning of maps through the rules: range trades at the walls, a breakout once the regime turned, one
// trade still open, and the last map behind it.
Carteira amostra() {
    Carteira c;
    c.ligado = true;
    c.desde = kInicio;
    c.setup.espera_minutos = 10;
    const auto m = [](int minuto, double spot, double put, double call, double total, std::optional<double> virada) {
        return Mapa{kInicio + minutes{minuto}, spot, call, put, virada, total};
    };
    const Mapa mapas[] = {
        m(0, 101950, 101800, 106000, 8.4e6, 104000),   m(15, 102600, 101800, 106000, 8.1e6, 104000),
        m(30, 104100, 101800, 106000, 7.9e6, 104000),  m(45, 105800, 101900, 106000, 6.2e6, 104200),
        m(60, 104700, 102000, 106000, 5.0e6, 104200),  m(80, 105900, 102000, 106000, 4.8e6, std::nullopt),
        m(95, 107000, 102000, 106000, 4.1e6, std::nullopt), m(120, 106400, 102000, 106000, -2.2e6, std::nullopt),
        m(130, 107200, 102000, 106000, -3.1e6, std::nullopt), m(150, 106900, 102000, 106000, -2.9e6, std::nullopt),
        m(200, 101600, 102000, 106000, -1.5e6, std::nullopt), m(215, 101500, 101700, 105500, -1.8e6, std::nullopt),
        m(219, 101200, 101700, 105500, -1.9e6, std::nullopt),
    };
    for (const Mapa& mapa : mapas) c.avaliar_mapa(mapa);
    return c;
}

TEST(FotografiaDaTelaFuturos, AbaComPlacarPosicaoERegras) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    Carteira c = amostra();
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
