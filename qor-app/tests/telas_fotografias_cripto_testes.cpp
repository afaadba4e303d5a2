// The options tab and the Bitcoin detail in a real window under Xvfb, from a sample chain priced with the
// option math, saved as PNGs beside the test binary to be looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "binance/fonte_cripto.hpp"
#include "gui/janela_de_teste.hpp"
#include "precificacao.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_opcoes.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

const core::DataHora kAgora{local_days{2026y / 12 / 14} + 13h};

// Three expiries around an index of 104 250, smile-shaped volatilities, open interest heavier near the money.
RetratoDeOpcoes amostra_do_retrato() {
    RetratoDeOpcoes r;
    r.indice = 104250.37;
    r.vivo = true;
    for (const Data v : {2026y / 12 / 18, 2026y / 12 / 25, 2027y / 1 / 29}) {
        const double t = duration_cast<seconds>(local_days{v} + 8h - kAgora).count() / 86400.0 / 365.0;
        for (double k = 86000; k <= 124000; k += 2000) {
            for (const bool put : {false, true}) {
                const double m = std::log(k / r.indice);
                const double iv = 0.48 + 0.9 * m * m + (put ? 0.02 : 0.0);
                const core::EntradaPreco e{r.indice, k, 0.0, 0.0, iv, t};
                data::SerieCripto s;
                s.simbolo = fmt::format("BTC-{:02}{:02}{:02}-{}-{}", static_cast<int>(v.year()) % 100,
                                        static_cast<unsigned>(v.month()), static_cast<unsigned>(v.day()),
                                        static_cast<int>(k), put ? "P" : "C");
                s.strike = k;
                s.put = put;
                s.vencimento = v;
                s.iv_marca = iv;
                s.marca = *core::calcular_preco(e, put);
                const double meio_spread = std::max(5.0, s.marca * (std::abs(m) > 0.12 ? 0.14 : 0.03));
                s.bid = s.marca > 2 * meio_spread ? s.marca - meio_spread : 0.0;
                s.ask = s.marca + meio_spread;
                s.delta = *core::calcular_delta(e, put);
                s.gamma = *core::calcular_gamma(e);
                s.open_interest = std::round(400.0 * std::exp(-40.0 * m * m) * (put ? 0.8 : 1.0) * 4) / 4;
                r.series.push_back(std::move(s));
            }
        }
    }
    return r;
}

TEST(FotografiaDasTelasCripto, OpcoesEDetalheDoBitcoin) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const RetratoDeOpcoes r = amostra_do_retrato();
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
