#include "gui/amostras_das_telas.hpp"

#include <chrono>
#include <cmath>
#include <string_view>

#include "telas/candidatos/textos.hpp"

namespace qor::teste {

std::vector<app::LinhaRanking> amostra_do_ranking() {
    const char* nomes[] = {"PETR4", "VALE3", "BOVA11", "ITUB4", "BBDC4", "ABEV3", "BBAS3", "MGLU3", "WEGE3",
                           "B3SA3", "SUZB3", "GGBR4", "PRIO3", "RENT3", "ELET3", "CSNA3", "HAPV3", "COGN3"};
    std::vector<app::LinhaRanking> r;
    int i = 0;
    for (const char* n : nomes) {
        app::LinhaRanking l;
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

app::CalculoDoAtivo amostra_do_detalhe(std::size_t strikes) {
    app::CalculoDoAtivo c;
    c.ativo = "PETR4";
    c.moeda = "R$";
    c.unidade = "R$";
    c.spot = 38.5;
    const double passo = 30.0 / static_cast<double>(std::max<std::size_t>(strikes, 1));
    for (std::size_t i = 0; i < strikes; ++i) {
        core::LinhaStrike l;
        l.strike = 26.0 + static_cast<double>(i) * passo;
        l.qor_call = std::exp(-std::pow((l.strike - 41.0) / 3.0, 2.0)) * 4.2e7;
        l.qor_put = -std::exp(-std::pow((l.strike - 35.0) / 3.5, 2.0)) * 3.1e7;
        l.qor_total = l.qor_call + l.qor_put;
        l.oi_call = 12000.0 + 300.0 * static_cast<double>(i);
        l.oi_put = 9000.0 + 250.0 * static_cast<double>(i);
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
    c.vencimentos = {{std::chrono::year{2026} / 12 / 18, 0.5113},
                     {std::chrono::year{2027} / 1 / 15, 0.3},
                     {std::chrono::year{2027} / 2 / 19, 0.1887}};
    c.vencimento = std::chrono::year{2026} / 12 / 18;
    return c;
}

simulador::Carteira amostra_da_carteira() {
    using namespace std::chrono;
    using simulador::Criterio;
    using simulador::Operacao;
    using simulador::Perna;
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
                const double entrada = app::telas::candidatos::premio_pago(o);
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

}  // namespace qor::teste
