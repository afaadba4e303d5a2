// The Candidatos tab in a real window under Xvfb, with a sample Carteira, saved as PNGs beside the test binary
// to be looked at.
#include <gtest/gtest.h>

#include <string_view>

#include "gui/janela_de_teste.hpp"
#include "telas/candidatos/tela_candidatos.hpp"
#include "telas/candidatos/textos.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;
using simulador::Criterio;
using simulador::Operacao;
using simulador::Perna;


simulador::Carteira amostra_da_carteira() {
    simulador::Carteira c;
    const year_month_day hoje = 2026y / December / 11d;
    const year_month_day ontem = 2026y / December / 10d;
    c.listas.push_back({ontem, 2026y / December / 9d, 985, false, 58, 4, local_days{ontem} + 16h + 31min});
    c.listas.push_back({hoje, 2026y / December / 9d, 980, true, 61, 3, local_days{hoje} + 16h + 12min});
    const year_month_day venc = 2026y / December / 18d;
    const year_month_day venc2 = 2027y / January / 15d;
    struct Linha {
        const char* ticker;
        Criterio c;
        double preco;
        double nivel;
        std::vector<Perna> pernas;
    };
    const std::vector<Linha> do_dia = {
        {"BBAS3", Criterio::C1, 27.84, 28.0, {{"BBASX280", false, 28.0, venc, 0.62, 412}}},
        {"PETR4", Criterio::C1, 38.91, 39.0, {{"PETRX390", false, 39.0, venc, 0.95, 1890}}},
        {"VALE3", Criterio::C2, 61.12, 61.0, {{"VALEL610", true, 61.0, venc2, 1.84, 12}}},
        {"ITUB4", Criterio::C3Alta, 33.40, 33.1, {{"ITUBL335", true, 33.5, venc, 0.71, 233}}},
        {"B3SA3", Criterio::C3Baixa, 11.05, 11.2, {}},
        {"MGLU3", Criterio::C4, 9.98, 10.0,
         {{"MGLUL100", true, 10.0, venc, 0.41, 97}, {"MGLUX100", false, 10.0, venc, 0.38, 64}}},
    };
    for (const year_month_day d : {ontem, hoje}) {
        for (const Linha& l : do_dia) {
            Operacao o;
            o.data = d;
            o.ticker = l.ticker;
            o.criterio = l.c;
            o.preco_sinal = l.preco;
            o.nivel = l.nivel;
            o.pernas = l.pernas;
            if (d == ontem) {
                const double entrada = telas::candidatos::premio_pago(o);
                if (l.pernas.empty()) {
                    o.estado = simulador::SemNegocio{"sem opção sugerida"};
                } else if (std::string_view(l.ticker) == "ITUB4") {
                    o.estado = simulador::SemNegocio{"ITUBL335 não negociou em 11/12"};
                } else {
                    const double saida = entrada * (std::string_view(l.ticker) < "P" ? 1.18 : 0.86);
                    o.estado = simulador::Fechada{entrada, std::string_view(l.ticker) == "VALE3", saida,
                                                  hoje, 0.004 * (l.preco - 30.0) / 10.0};
                }
            }
            c.operacoes.push_back(std::move(o));
        }
    }
    return c;
}

TEST(FotografiaDasTelas, CandidatosComListaPlacarEHistorico) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const simulador::Carteira c = amostra_da_carteira();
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
