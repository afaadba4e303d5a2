// What a later look-up of an order of unknown outcome writes into its structure's runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/conferencia.hpp"
#include "simulador_btc/envio_de_pernas.hpp"
#include "simulador_btc/payoff.hpp"

namespace qor::app::simulador_btc {
namespace {

using namespace std::chrono;

constexpr Data kVencimento{year{2026}, month{12}, day{25}};
const std::string kA = "BTC-261225-100000-C", kB = "BTC-261225-110000-C";
constexpr const char* kId = "qorTravacom1790000000001";

Preenchimento ordem(std::string simbolo, bool comprada, double quantidade, double preco, std::string situacao,
                    std::string id = "qorTravacom1790000000000") {
    return {std::move(simbolo), comprada, 7, std::move(id), std::move(situacao), quantidade, preco, 0.0};
}

// Bought A filled; the sale of B stayed of unknown outcome and the run stopped there.
Acompanhada com_duvida() {
    Acompanhada a;
    a.registrada = DataHora{local_days{2026y / 12 / 10} + 15h};
    a.vencimento = kVencimento;
    a.nome = "Trava com dúvida";
    a.execucao = Envio{Ambiente::Demo,
                       a.registrada,
                       kVencimento,
                       {ordem(kA, true, 1, 1200, "FILLED"), {kB, false, 0, kId, kSituacaoDesconhecida, 0, 700, 0}},
                       {},
                       "BTC-261225-110000-C: estado desconhecido — confira na Binance.",
                       Proposito::Montar,
                       a.registrada};
    return a;
}

TEST(Conferencia, RespostaDaBinanceEntraNoLugarDaOrdemEmDuvida) {
    const struct {
        const char* nome;
        Preenchimento achada;
        bool aceita;
        PosicaoAberta aberta;  // after it, when accepted
        const char* nota;      // returned, and appended to the run's failure text
    } casos[] = {
        {"casou inteira: conta na posição, no caixa e na zeragem",
         {kB, true, 99, kId, "FILLED", 1, 710, 0.3}, true, {{kA, 1.0}, {kB, -1.0}},
         "BTC-261225-110000-C executada, 1,00 contratos a 710,0"},
        {"casou em parte: só a parte executada", {kB, false, 99, kId, "PARTIALLY_FILLED", 0.5, 705, 0.1}, true,
         {{kA, 1.0}, {kB, -0.5}}, "BTC-261225-110000-C executada, 0,50 contratos a 705,0"},
        {"expirou sem casar", {kB, false, 99, kId, "EXPIRED", 0, 700, 0}, true, {{kA, 1.0}},
         "BTC-261225-110000-C não executada (EXPIRED)"},
        {"cancelada", {kB, false, 99, kId, "CANCELLED", 0, 700, 0}, true, {{kA, 1.0}},
         "BTC-261225-110000-C não executada (CANCELLED)"},
        {"a Binance não tem a ordem", {kB, false, 0, kId, data::kSituacaoInexistente, 0, 700, 0}, true, {{kA, 1.0}},
         "BTC-261225-110000-C não chegou à Binance"},
        {"ainda aberta na Binance", {kB, false, 99, kId, "ACCEPTED", 0, 700, 0}, false, {}, nullptr},
        {"resposta sem situação", {kB, false, 99, kId, kSituacaoDesconhecida, 0, 700, 0}, false, {}, nullptr},
        {"outra ordem", {kB, false, 99, "qorOutra1", "FILLED", 1, 700, 0}, false, {}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Acompanhada a = com_duvida();
        const std::string id = c.achada.id_cliente;
        auto r = aplicar_conferencia(a, id, c.achada);
        if (!c.aceita) {
            ASSERT_FALSE(r);
            EXPECT_EQ(a, com_duvida());  // nothing changed
            EXPECT_EQ(ordens_em_duvida(a).size(), 1u);
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, c.nota);
        EXPECT_TRUE(ordens_em_duvida(a).empty());
        EXPECT_EQ(posicao_aberta(a), c.aberta);
        const Preenchimento& p = a.execucao->pernas[1];
        EXPECT_FALSE(p.comprada);  // the side sent, whatever the reply spells
        EXPECT_EQ(p.id_cliente, kId);
        EXPECT_EQ(p.situacao, c.achada.situacao);
        EXPECT_TRUE(a.execucao->falha->ends_with(std::string(" Conferida depois na Binance: ") + c.nota + "."));
        // Known now, it counts in the cash like any fill.
        EXPECT_DOUBLE_EQ(soma_preenchidas(*a.execucao),
                         -1200.0 + (executada(p) ? p.quantidade * p.preco - p.taxa : 0.0));
        // A second answer about the same order changes nothing.
        EXPECT_FALSE(aplicar_conferencia(a, kId, c.achada));
    }
}

// An order of unknown outcome in the zeroing run, or an undoing, is looked up the same way.
TEST(Conferencia, OrdensEmDuvidaDeAmbasAsExecucoes) {
    Acompanhada a = com_duvida();
    a.execucao->pernas[1] = ordem(kB, false, 1, 700, "FILLED");
    a.execucao->desmontadas = {{kB, true, 0, "qorDesfaz1", kSituacaoDesconhecida, 0, 720, 0}};
    a.zeragem = Envio{Ambiente::Demo, a.registrada, kVencimento, {{kA, false, 0, "qorZera1", kSituacaoDesconhecida, 0, 1100, 0}},
                      {}, std::nullopt, Proposito::Zerar, a.registrada};
    const std::vector<OrdemEmDuvida> duvidas = {{kB, "qorDesfaz1", true, 720, Ambiente::Demo},
                                                {kA, "qorZera1", false, 1100, Ambiente::Demo}};
    EXPECT_EQ(ordens_em_duvida(a), duvidas);
    ASSERT_TRUE(aplicar_conferencia(a, "qorZera1", {kA, false, 5, "qorZera1", "FILLED", 1, 1100, 0.2}));
    EXPECT_EQ(a.zeragem->falha, "Conferida depois na Binance: BTC-261225-100000-C executada, 1,00 contratos a 1.100,0.");
    EXPECT_EQ(posicao_aberta(a), (PosicaoAberta{{kB, -1.0}}));
}

// Zeroing a structure that holds an order of unknown outcome would close only what is known:
// it is refused until that order is looked up.
TEST(Conferencia, ZerarEsperaAOrdemEmDuvidaSerConferida) {
    const std::vector<data::SerieCripto> linhas = [] {
        std::vector<data::SerieCripto> v(2);
        v[0].simbolo = kA;
        v[1].simbolo = kB;
        for (auto& l : v) l.bid = 10, l.ask = 12;
        return v;
    }();
    Acompanhada a = com_duvida();
    auto r = pernas_para_zerar(a, linhas);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "Antes de zerar, confira na Binance a ordem de estado desconhecido de BTC-261225-110000-C (botão "
              "\"Conferir na Binance\"): sem saber se ela casou, a zeragem fecharia só parte da posição. Não enviei nada.");
    ASSERT_TRUE(aplicar_conferencia(a, kId, {kB, false, 9, kId, "FILLED", 1, 700, 0}));
    r = pernas_para_zerar(a, linhas);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->size(), 2u);  // both legs closed now
}

}  // namespace
}  // namespace qor::app::simulador_btc
