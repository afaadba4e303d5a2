// The Candidatos tab in a real window under Xvfb, with a sample Carteira, saved as PNGs beside the test binary
// to be looked at.
#include <gtest/gtest.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "telas/candidatos/tela_candidatos.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

TEST(FotografiaDasTelas, CandidatosComListaPlacarEHistorico) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const simulador::Carteira c = teste::amostra_da_carteira();
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    const auto desenho = [&] { candidatos::tela_candidatos(c, false, 2026y / December / 11d); };
    auto escura = teste::fotografar(foto, desenho, "tela-candidatos-1280.png");
    ASSERT_TRUE(escura) << escura.error();
    foto.largura = 1104;  // what the central panel gets of a 1280-point window beside the menu
    auto estreita = teste::fotografar(foto, desenho, "tela-candidatos-1104.png");
    ASSERT_TRUE(estreita) << estreita.error();
    foto.largura = 1600;
    foto.altura = 1000;
    foto.tema_escuro = false;
    auto clara = teste::fotografar(foto, desenho, "tela-candidatos-1600-clara.png");
    ASSERT_TRUE(clara) << clara.error();
}

}  // namespace
}  // namespace qor::app::telas
