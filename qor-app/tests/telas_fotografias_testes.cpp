// The market screens in a real window under Xvfb, with sample data, saved as PNGs beside the test binary to
// be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_grafico.hpp"
#include "telas/tela_ranking.hpp"

namespace qor::app::telas {
namespace {

TEST(FotografiaDasTelas, RankingEDetalheComDadosDeAmostra) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const std::vector<LinhaRanking> linhas = teste::amostra_do_ranking();
    FiltrosRanking filtros;
    filtros.esconder_iliquidos = false;
    VistaDoRanking vista{std::string("VALE3")};
    teste::Fotografia foto;
    foto.largura = 1300;
    foto.altura = 760;
    foto.tema_escuro = true;
    auto ranking = teste::fotografar(
        foto, [&] { tela_ranking(linhas, filtros, vista, {"Pregão de 11/12/2026", "B3 · fechamento D-1"}, false); },
        "tela-ranking.png");
    ASSERT_TRUE(ranking) << ranking.error();

    const CalculoDoAtivo c = teste::amostra_do_detalhe();
    const std::vector<std::string> ativos{"PETR4", "VALE3"};
    foto.tema_escuro = false;
    foto.altura = 1000;
    auto detalhe = teste::fotografar(
        foto, [&] { tela_detalhe(ativos, "PETR4", &c, "Fechamento D-1 · 11/12/2026 18:00"); }, "tela-detalhe.png");
    ASSERT_TRUE(detalhe) << detalhe.error();
    EXPECT_EQ(detalhe->largura, 1300);
    // The chosen asset's map failed: its failure, not another asset's numbers.
    foto.largura = 1280;
    foto.altura = 800;
    auto falhou = teste::fotografar(
        foto,
        [&] {
            tela_detalhe(ativos, "VALE3", nullptr, "Fechamento D-1 · 11/12/2026 18:00",
                         "Não consegui o mapa de VALE3: VALE3 não tem opções negociadas no pregão de 11/12/2026.");
        },
        "tela-detalhe-falhou.png");
    ASSERT_TRUE(falhou) << falhou.error();
    foto.largura = 1300;
    foto.altura = 1000;

    // Two B3 sessions of 5-minute candles around the detail's levels.
    const std::vector<data::Candle> velas = teste::amostra_de_velas_5_min();
    const SerieDeCandles serie{"PETR4", 5, velas};
    VistaDoGrafico vista_do_grafico;
    foto.tema_escuro = true;
    foto.altura = 760;
    auto grafico = teste::fotografar(
        foto,
        [&] { tela_grafico("PETR4", 5, &serie, &c, std::chrono::year{2026} / 12 / 11, false, vista_do_grafico); },
        "tela-grafico.png");
    ASSERT_TRUE(grafico) << grafico.error();
}

}  // namespace
}  // namespace qor::app::telas
