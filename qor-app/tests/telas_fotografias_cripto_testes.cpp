// The options tab and the Bitcoin detail in a real window under Xvfb, from a sample chain priced with the
// option math, saved as PNGs beside the test binary to be looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "binance/fonte_cripto.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "precificacao.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_opcoes.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

const core::DataHora kAgora = teste::AGORA_BTC;

TEST(FotografiaDasTelasCripto, OpcoesEDetalheDoBitcoin) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const RetratoDeOpcoes r = teste::amostra_do_retrato_btc();
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto opcoes = teste::fotografar(foto, [&] { tela_opcoes(&r, 2026y / 12 / 25, kAgora, {}); }, "tela-opcoes.png");
    ASSERT_TRUE(opcoes) << opcoes.error();
    foto.largura = 1600;
    foto.altura = 1000;
    foto.tema_escuro = false;
    auto grande = teste::fotografar(foto, [&] { tela_opcoes(&r, std::nullopt, kAgora, {}); }, "tela-opcoes-grande.png");
    ASSERT_TRUE(grande) << grande.error();

    // The live feed down, the chain read over REST on screen with the feed's failure.
    RetratoDeOpcoes caido = r;
    caido.vivo = false;
    caido.erro = "falha ao conectar: o servidor recusou a conexão; nova tentativa em 5 s";
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto fluxo = teste::fotografar(foto, [&] { tela_opcoes(&caido, 2026y / 12 / 25, kAgora, {}); },
                                   "tela-opcoes-fluxo-caido.png");
    ASSERT_TRUE(fluxo) << fluxo.error();

    // The Bitcoin map as the worker computes it from a chain of the same rows.
    data::CadeiaCripto cadeia;
    cadeia.indice = r.indice;
    cadeia.taxa = 0.045;
    cadeia.quando = kAgora;
    for (const Data v : {2026y / 12 / 18, 2026y / 12 / 25, 2027y / 1 / 29}) {
        auto s = filtrar_series_vencimento(r.series, v);
        cadeia.series.insert(cadeia.series.end(), s.begin(), s.end());
    }
    const data::FonteCripto fonte(cadeia, false);
    auto calculo = calcular_mapa_do_ativo(fonte, "BTC", EscolhaVencimento::maior_oi(), false, "US$", 0.01);
    ASSERT_TRUE(calculo) << calculo.error();
    const std::vector<std::string> ativos{"BTC"};
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto detalhe = teste::fotografar(
        foto, [&] { tela_detalhe(ativos, "BTC", &*calculo, "14/12/2026 13:00 — intradiário (UTC)"); }, "tela-detalhe-btc.png");
    ASSERT_TRUE(detalhe) << detalhe.error();
}

}  // namespace
}  // namespace qor::app::telas
