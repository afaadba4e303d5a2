// The market screens in a real window under Xvfb, with sample data, saved as PNGs beside the test binary to
// be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/janela_de_teste.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_grafico.hpp"
#include "telas/tela_ranking.hpp"

namespace qor::app::telas {
namespace {

std::vector<LinhaRanking> amostra_do_ranking() {
    const char* nomes[] = {"PETR4", "VALE3", "BOVA11", "ITUB4", "BBDC4", "ABEV3", "BBAS3", "MGLU3", "WEGE3",
                           "B3SA3", "SUZB3", "GGBR4", "PRIO3", "RENT3", "ELET3", "CSNA3", "HAPV3", "COGN3"};
    std::vector<LinhaRanking> r;
    int i = 0;
    for (const char* n : nomes) {
        LinhaRanking l;
        l.ticker = n;
        l.spot = 8.0 + 7.3 * i;
        l.volume = (i == 7 || i == 16) ? 3.2e6 : 2.5e7 + 4.1e7 * ((i * 7) % 11);
        l.series = 12 + static_cast<unsigned>((i * 13) % 80);
        l.qor_total = std::sin(1.7 * i + 0.4) * 9e7;
        l.normalizado = l.qor_total / l.volume;
        l.regime_negativo = l.qor_total < 0.0;
        if (i % 5 != 3) {
            l.virada = l.spot * (1.0 + 0.012 * ((i % 7) - 3));
            l.distancia_virada = (*l.virada - l.spot) / l.spot;
        }
        l.parede_call = std::round(l.spot * 1.08);
        if (i % 6 != 2) {
            l.parede_put = std::round(l.spot * 0.93);
        }
        l.vencimento = std::chrono::year{2026} / 12 / 18;
        r.push_back(std::move(l));
        ++i;
    }
    return r;
}

CalculoDoAtivo amostra_do_detalhe() {
    CalculoDoAtivo c;
    c.ativo = "PETR4";
    c.moeda = "R$";
    c.unidade = "R$";
    c.spot = 38.5;
    for (int i = 0; i < 60; ++i) {
        core::LinhaStrike l;
        l.strike = 26.0 + i * 0.5;
        l.qor_call = std::exp(-std::pow((l.strike - 41.0) / 3.0, 2.0)) * 4.2e7;
        l.qor_put = -std::exp(-std::pow((l.strike - 35.0) / 3.5, 2.0)) * 3.1e7;
        l.qor_total = l.qor_call + l.qor_put;
        l.oi_call = 12000.0 + 300.0 * i;
        l.oi_put = 9000.0 + 250.0 * i;
        l.iv_media = 0.28 + 0.002 * std::fabs(l.strike - 38.5);
        l.gamma_media = 0.09 * std::exp(-std::pow((l.strike - 38.5) / 5.0, 2.0));
        c.mapa.linhas.push_back(l);
    }
    for (int i = 0; i <= 160; ++i) {
        const double preco = c.spot * (0.8 + 0.4 * i / 160.0);
        c.mapa.perfil.emplace_back(preco, std::tanh((preco - 37.2) / 3.0) * 6e8);
    }
    c.mapa.virada = 37.2;
    c.mapa.parede_call = 41.0;
    c.mapa.parede_put = 35.0;
    c.mapa.qor_total = 2.1e8;
    c.mapa.series_usadas = 312;
    c.mapa.series_descartadas = 28;
    c.vencimentos = {{std::chrono::year{2026} / 12 / 18, 0.382}, {std::chrono::year{2027} / 1 / 15, 0.618}};
    c.vencimento = std::chrono::year{2026} / 12 / 18;
    return c;
}

TEST(FotografiaDasTelas, RankingEDetalheComDadosDeAmostra) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const std::vector<LinhaRanking> linhas = amostra_do_ranking();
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

    const CalculoDoAtivo c = amostra_do_detalhe();
    const std::vector<std::string> ativos{"PETR4", "VALE3"};
    foto.tema_escuro = false;
    foto.altura = 1000;
    auto detalhe = teste::fotografar(
        foto, [&] { tela_detalhe(ativos, "PETR4", &c, "Fechamento D-1 · 11/12/2026 18:00"); }, "tela-detalhe.png");
    ASSERT_TRUE(detalhe) << detalhe.error();
    EXPECT_EQ(detalhe->largura, 1300);

    // Two B3 sessions of 5-minute candles around the detail's levels.
    std::vector<data::Candle> velas;
    double preco = 37.6;
    for (const auto dia : {std::chrono::year{2026} / 12 / 10, std::chrono::year{2026} / 12 / 11}) {
        for (int i = 0; i < 84; ++i) {
            data::Candle v;
            v.hora = std::chrono::local_days{dia} + std::chrono::hours{10} + std::chrono::minutes{5 * i};
            v.abertura = preco;
            preco += 0.06 * std::sin(i * 0.7 + preco) + 0.012;
            v.fechamento = preco;
            v.maxima = std::max(v.abertura, v.fechamento) + 0.04;
            v.minima = std::min(v.abertura, v.fechamento) - 0.04;
            v.volume = 150000 + 1000 * i;
            velas.push_back(v);
        }
    }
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
