/*
 * Tests the trading rules of the futures setup, from the arithmetic shared by setups up to a whole
 * session of maps. decidir takes the parameters, a gamma map, the open trade if there is one and
 * the time of the last close, and returns an opening, a closing or a message. A Carteira keeps the
 * state between maps: avaliar_mapa applies the decision, and conferir_stop checks the stop from a
 * price alone. A positive total dampens and leads to trades against a wall; zero or less amplifies
 * and leads to trades through it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "futuros/regras.hpp"
#include "setups/comum.hpp"

namespace qor::app::futuros {
namespace {

using namespace std::chrono;
// GoogleTest's fixtures have a member named like the parameters record.
using Parametros = futuros::Setup;

constexpr DataHora kT0 = local_days{2026y / December / 14d} + 13h;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes the put wall before the call wall, the order in which they lie on the price axis, while
// the record stores the call wall first. Swapping them in a call gives an incomplete map, not a
// compile error.
Mapa mapa(double spot, double put, double call, double total, std::optional<double> virada = std::nullopt,
          DataHora quando = kT0) {
    return Mapa{quando, spot, call, put, virada, total};
}

// For a decision of another kind it returns a fixed text, so a wrong outcome shows up as a
// readable mismatch instead of an exception.
std::string recado(const Decisao& d) {
    const auto* r = std::get_if<Recado>(&d);
    return r ? r->texto : std::string("(não é recado)");
}

// The quantity is the smaller of two limits, cut down to whole lots of 0.001. The risk is 1 % of
// 10000, so 100, and over a distance of 690 that gives 0.1449, or 144 lots. Over a distance of 10
// it would give 10 units, far above the 0.3 that the leverage allows.
TEST(SetupsComum, MinutosInteirosLoteEFunding) {
    EXPECT_EQ(setups::minutos_inteiros(kT0, kT0 + 119s), 1);
    EXPECT_EQ(setups::minutos_inteiros(kT0, kT0 + 59s + 999ms), 0);
    // Rounds towards zero: −119 s is −1 and not −2.
    EXPECT_EQ(setups::minutos_inteiros(kT0 + 119s, kT0), -1);
    EXPECT_EQ(setups::minutos_inteiros(kT0, kT0 + 16h), 960);

    // capital 10000, risk 1 %, leverage 3, entry 100000 and a 690 stop distance: the risk's 0.1449… wins.
    EXPECT_DOUBLE_EQ(setups::quantidade_pelo_risco(10000, 1, 3, 100000, 99310), 144 * 0.001);
    // A near stop: the leverage cap, 30000 / 100000.
    EXPECT_DOUBLE_EQ(setups::quantidade_pelo_risco(10000, 1, 3, 100000, 99990), 300 * 0.001);
    // Zero means that no trade can be sized. It covers a stop at the entry price, an entry of zero
    // and a NaN, and the case where 0.10 of risk over 800 gives 0.000125, less than one lot.
    EXPECT_EQ(setups::quantidade_pelo_risco(10000, 1, 3, 100000, 100000), 0.0);
    EXPECT_EQ(setups::quantidade_pelo_risco(10000, 1, 3, 0, 1), 0.0);
    EXPECT_EQ(setups::quantidade_pelo_risco(100, 0.1, 3, 100000, 99200), 0.0);  // below the minimum lot
    EXPECT_EQ(setups::quantidade_pelo_risco(kNaN, 1, 3, 100000, 99200), 0.0);

    // 16 hours: quantity × entry × rate × 2, paid by a long, received by a short; a negative span is none.
    EXPECT_DOUBLE_EQ(setups::funding(Lado::Comprado, 0.1, 100000, 0.01, 960), 2.0);
    // One period of eight hours costs 0.1 × 100000 × 0.01 % = 1, so the 960 minutes make 2, and
    // the sign depends on the side.
    EXPECT_DOUBLE_EQ(setups::funding(Lado::Vendido, 0.1, 100000, 0.01, 960), -2.0);
    EXPECT_EQ(setups::funding(Lado::Comprado, 0.1, 100000, 0.01, -30), 0.0);
}

// The first two cases each break two rules and expect only one message, so the order of the checks
// is part of the behaviour: the theses, then the stop, then the rest.
TEST(FuturosRegras, ValidarNaOrdem) {
    struct Caso {
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*mexer)(Parametros&);
        const char* texto;
    };
    const Caso casos[] = {
        {[](Parametros& s) { s.faixa = s.rompimento = false; s.stop_pct = 0; }, "Sem nenhuma das duas teses ligadas, o setup nunca opera."},
        {[](Parametros& s) { s.stop_pct = 0; s.capital = 0; }, "O stop tem de ser maior que zero."},
        {[](Parametros& s) { s.risco_pct = 0; }, "O risco por operação tem de ficar entre 0 e 100%."},
        {[](Parametros& s) { s.risco_pct = 100.5; }, "O risco por operação tem de ficar entre 0 e 100%."},
        {[](Parametros& s) { s.capital = -1; }, "O capital tem de ser maior que zero."},
        {[](Parametros& s) { s.alvo_r = 0; }, "O alvo do rompimento tem de ser maior que zero."},
    };
    for (const Caso& c : casos) {
        Parametros s;
        c.mexer(s);
        EXPECT_EQ(validar(s), std::optional<std::string>(c.texto));
    }
    // The upper bound is included: 100 passes where 100.5 was refused.
    Parametros cem;
    cem.risco_pct = 100;
    EXPECT_FALSE(validar(cem));
    EXPECT_FALSE(validar(Parametros{}));
}

// Follows an opening through all its numbers. For the first case the stop lies 0.6 % of the spot
// beyond the wall, 99800 − 600 = 99200. The entry is the spot moved by the slippage, 100020, which
// leaves a distance of 820, and 100 / 820 = 0.1219 is cut to 0.121.
TEST(FuturosRegras, EntradasPelasDuasTeses) {
    Parametros padrao;
    Parametros sem_escorregada;
    sem_escorregada.escorregada_pct = 0;
    // The walls at 99800 and 100200 are about 0.4 % of the spot apart, under the default minimum
    // of 1.5 %, so that case needs a lower limit to get as far as an entry.
    Parametros faixa_estreita;
    faixa_estreita.faixa_minima_pct = 0.3;
    Parametros meio;
    meio.alvo = Alvo::MeioDaFaixa;
    Parametros oposta;
    oposta.alvo = Alvo::ParedeOposta;
    // With a trigger of zero, a spot exactly on the wall must still count as touching it, so the
    // comparison includes equality.
    Parametros gatilho_zero;
    gatilho_zero.gatilho_pct = 0;

    struct Caso {
        const char* nome;
        Parametros setup;
        Mapa mapa;
        std::optional<Abrir> abre;  // else the message
        std::string texto;
    };
    // Slippage works against the trade: 0.02 % makes a buy dearer and a sale cheaper.
    const double e = 1.0002;  // the default slippage against a buy
    const double v = 0.9998;  // … against a sell
    // In the breakout cases the risk that is doubled for the target is measured from the spot and
    // not from the slipped entry: 100300 − 99398.2 = 901.8, so the target is 100300 + 1803.6 =
    // 102103.6. The quantity does use the slipped entry, with a distance of about 921.86 and so
    // 0.108. A total of zero is already on the amplifying side.
    const Caso casos[] = {
        {"compra na parede de put, alvo na virada", padrao, mapa(100000, 99800, 104000, 5e6, 102000),
         Abrir{"QOR +5.000.000 (amortece): spot a 0,20% da parede de put em 99.800,00; alvo a virada em 102.000,00.", 100000 * e,
               0.121, 99200, 102000, 99800, Lado::Comprado, Tese::Faixa},
         ""},
        {"venda na parede de call", padrao, mapa(100000, 95000, 100300, 1, 97000),
         Abrir{"QOR +1 (amortece): spot a 0,30% da parede de call em 100.300,00; alvo a virada em 97.000,00.", 100000 * v,
               0.108, 100900, 97000, 100300, Lado::Vendido, Tese::Faixa},
         ""},
        {"as duas paredes no gatilho: a de put ganha; sem virada, o meio", faixa_estreita,
         mapa(99900, 99800, 100200, 3.5),
         Abrir{"QOR +4 (amortece): spot a 0,10% da parede de put em 99.800,00; alvo a virada em 100.000,00.", 99900 * e,
               0.139, 99800 - 99900 * 0.006, 100000, 99800, Lado::Comprado, Tese::Faixa},
         ""},
        {"spot na parede com gatilho zero", gatilho_zero, mapa(99800, 99800, 104000, 2, 102000),
         Abrir{"QOR +2 (amortece): spot a 0,00% da parede de put em 99.800,00; alvo a virada em 102.000,00.", 99800 * e, 0.161,
               99800 - 99800 * 0.006, 102000, 99800, Lado::Comprado, Tese::Faixa},
         ""},
        {"alvo no meio da faixa", meio, mapa(100000, 99800, 104000, 5e6, 102000),
         Abrir{"QOR +5.000.000 (amortece): spot a 0,20% da parede de put em 99.800,00; alvo o meio da faixa em 101.900,00.",
               100000 * e, 0.121, 99200, 101900, 99800, Lado::Comprado, Tese::Faixa},
         ""},
        {"alvo na parede oposta", oposta, mapa(100000, 95000, 100300, 1, 97000),
         Abrir{"QOR +1 (amortece): spot a 0,30% da parede de call em 100.300,00; alvo a parede oposta em 95.000,00.",
               100000 * v, 0.108, 100900, 95000, 100300, Lado::Vendido, Tese::Faixa},
         ""},
        {"rompimento para cima com total zero", padrao, mapa(100300, 95000, 100000, 0),
         Abrir{"QOR 0 (amplifica): spot 100.300,00 passou a parede de call em 100.000,00; alvo a 2,0× o risco.", 100300 * e,
               0.108, 100000 - 100300 * 0.006, 100300 + (100300 - (100000 - 100300 * 0.006)) * 2, 100000,
               Lado::Comprado, Tese::Rompimento},
         ""},
        {"rompimento para baixo", padrao, mapa(94700, 95000, 100000, -2e6),
         Abrir{"QOR -2.000.000 (amplifica): spot 94.700,00 passou a parede de put em 95.000,00; alvo a 2,0× o risco.", 94700 * v,
               0.112, 95000 + 94700 * 0.006, 94700 - (95000 + 94700 * 0.006 - 94700) * 2, 95000, Lado::Vendido,
               Tese::Rompimento},
         ""},
        {"paredes perto demais", padrao, mapa(100000, 99500, 100500, 1), std::nullopt,
         "Paredes a 1,00% uma da outra, menos que o mínimo de 1,50%."},
        {"meio da faixa", padrao, mapa(101000, 99000, 104000, 1), std::nullopt,
         "No meio da faixa: 1,98% da parede de put e 2,97% da de call, gatilho em 0,35%."},
        {"spot fora das paredes amortecendo", padrao, mapa(105000, 99000, 104000, 1), std::nullopt,
         "Spot fora das paredes no regime que amortece: a faixa não vale."},
        {"virada abaixo do spot numa compra", padrao, mapa(100000, 99800, 104000, 1, 99000), std::nullopt,
         "O alvo (a virada) está do lado errado do spot para esta entrada."},
        {"ainda dentro das paredes amplificando", padrao, mapa(100200, 95000, 100000, -1e6), std::nullopt,
         "QOR -1.000.000 (amplifica), mas o spot ainda está dentro das paredes (95.000,00 a 100.000,00)."},
        {"risco não paga o lote mínimo", [] { Parametros s; s.escorregada_pct = 0; s.capital = 100; s.risco_pct = 0.1; return s; }(),
         mapa(100000, 99800, 104000, 1, 102000), std::nullopt,
         "Risco de 0,10 USDT não paga o lote mínimo com stop a 800,00 de distância."},
        {"tese da faixa desligada", [] { Parametros s; s.faixa = false; return s; }(), mapa(100000, 99800, 104000, 1),
         std::nullopt, "Regime amortece e a tese da faixa está desligada."},
        {"tese do rompimento desligada", [] { Parametros s; s.rompimento = false; return s; }(),
         mapa(100300, 95000, 100000, -1), std::nullopt, "Regime amplifica e a tese do rompimento está desligada."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // No open trade and no earlier close, so neither the exits nor the pause can interfere
        // with the entry rules.
        const Decisao d = decidir(c.setup, c.mapa, nullptr, std::nullopt);
        if (!c.abre) {
            EXPECT_EQ(recado(d), c.texto);
            continue;
        }
        const auto* a = std::get_if<Abrir>(&d);
        ASSERT_TRUE(a) << recado(d);
        EXPECT_EQ(a->porque, c.abre->porque);
        EXPECT_DOUBLE_EQ(a->preco, c.abre->preco);
        // Quantities are multiples of 0.001, which a double cannot hold exactly, so they get a
        // small tolerance.
        EXPECT_NEAR(a->quantidade, c.abre->quantidade, 1e-12);
        EXPECT_DOUBLE_EQ(a->stop, c.abre->stop);
        EXPECT_DOUBLE_EQ(a->alvo, c.abre->alvo);
        // The wall is carried over from the map without arithmetic, so it can be compared exactly.
        EXPECT_EQ(a->parede, c.abre->parede);
        EXPECT_EQ(a->lado, c.abre->lado);
        EXPECT_EQ(a->tese, c.abre->tese);
    }
    // Calls the sizing step directly with the stop equal to the spot. The zero slippage matters:
    // with the default one the entry would be 100.02 and there would be a distance to risk.
    EXPECT_EQ(recado(dimensionar(sem_escorregada, 100, Lado::Comprado, Tese::Faixa, 100, 110, 99, "x")),
              "Stop no próprio preço de entrada: nada a arriscar.");
}

TEST(FuturosRegras, MapaIncompletoParametrosInvalidosEEspera) {
    Parametros padrao;
    const Mapa bom = mapa(100000, 99800, 104000, 5e6, 102000);
    const std::string incompleto = "Mapa de gamma incompleto: sem paredes dos dois lados.";
    // Each map breaks one condition: a spot that is zero, NaN or infinite, a missing put wall,
    // walls in the wrong order, or a total that is NaN.
    for (const Mapa& m : {mapa(0, 99800, 104000, 1), mapa(kNaN, 99800, 104000, 1), mapa(100000, 0, 104000, 1),
                          mapa(100000, 104000, 99800, 1), mapa(100000, 99800, 104000, kNaN),
                          mapa(std::numeric_limits<double>::infinity(), 99800, 104000, 1)}) {
        EXPECT_EQ(recado(decidir(padrao, m, nullptr, std::nullopt)), incompleto);
    }
    Parametros sem_teses;
    sem_teses.faixa = sem_teses.rompimento = false;
    EXPECT_EQ(recado(decidir(sem_teses, bom, nullptr, std::nullopt)),
              "Sem nenhuma das duas teses ligadas, o setup nunca opera.");

    // 30 minutes of pause after a close 10 minutes before the map; none once they have passed, or with 0.
    EXPECT_EQ(recado(decidir(padrao, bom, nullptr, kT0 - 10min)), "Esperando 20 min desde a última operação.");
    // The pause counts whole minutes from the last close to the time of the map: 29 min 59 s are
    // 29, so one minute is left.
    EXPECT_EQ(recado(decidir(padrao, bom, nullptr, kT0 - 29min - 59s)), "Esperando 1 min desde a última operação.");
    // Exactly 30 minutes is enough.
    EXPECT_TRUE(std::holds_alternative<Abrir>(decidir(padrao, bom, nullptr, kT0 - 30min)));
    Parametros sem_espera;
    sem_espera.espera_minutos = 0;
    EXPECT_TRUE(std::holds_alternative<Abrir>(decidir(sem_espera, bom, nullptr, kT0)));
    // A close stamped after the map (the clock went back) only lengthens the pause.
    EXPECT_EQ(recado(decidir(padrao, bom, nullptr, kT0 + 5min)), "Esperando 35 min desde a última operação.");
}

// An open long of the range: entry 100020 against the put wall at 99800.
Aberta compra_na_faixa() { return Aberta{kT0, Lado::Comprado, Tese::Faixa, 100020, 0.121, 99200, 102000, 99800, true}; }

// The exits are tried in a fixed order and the first that applies wins. In the first case the put
// wall has also moved from 99800 to 96000, far beyond the tolerance, yet the reason given is the
// stop. Stop and target close at their own level, however far the spot has gone, and the other
// exits at the spot. Slippage then works against the trade, down for a long that sells and up for
// a short that buys back.
TEST(FuturosRegras, SaidasNaOrdemStopAlvoRegimeParedeTempo) {
    Parametros padrao;
    Parametros sem_regime;
    sem_regime.fechar_se_regime_virar = false;
    Parametros sem_tempo;
    sem_tempo.minutos_maximos = 0;
    const Aberta longa = compra_na_faixa();
    // A short of the breakout with the put wall at 95000. Its stop and target are those of the
    // downward case above: 95000 + 568.2, and 94700 less twice the 868.2 of risk.
    const Aberta curta{kT0, Lado::Vendido, Tese::Rompimento, 94681, 0.11, 95568.2, 92963.6, 95000, false};
    struct Caso {
        const char* nome;
        Parametros setup;
        Aberta aberta;
        Mapa mapa;
        std::optional<Fechar> fecha;
        std::string texto;
    };
    // The wall that matters is the one the trade was opened on. From 99800 to 98500 is a move of
    // 1.3 % and closes the long, and from 95000 to 93900 is about 1.16 % and closes the short. The
    // time limit is reached at exactly 240 minutes.
    const Caso casos[] = {
        {"spot muito abaixo do stop: sai no stop, não no spot", padrao, longa, mapa(97000, 96000, 104000, 5e6),
         Fechar{Motivo::Stop, 99200 * 0.9998}, ""},
        {"alvo", padrao, longa, mapa(102500, 99800, 104000, 5e6), Fechar{Motivo::Alvo, 102000 * 0.9998}, ""},
        {"regime virou", padrao, longa, mapa(100500, 99800, 104000, -1), Fechar{Motivo::RegimeVirou, 100500 * 0.9998},
         ""},
        {"regime virou, mas a regra está desligada", sem_regime, longa, mapa(100500, 99800, 104000, 0),
         std::nullopt, "Posição comprado de pé: stop 99.200,00, alvo 102.000,00."},
        {"parede de put andou mais de 1%", padrao, longa, mapa(100000, 98500, 104000, 1),
         Fechar{Motivo::ParedeMudou, 100000 * 0.9998}, ""},
        {"parede de call andou, mas a compra da faixa olha a de put", padrao, longa, mapa(100000, 99800, 110000, 1),
         std::nullopt, "Posição comprado de pé: stop 99.200,00, alvo 102.000,00."},
        {"tempo máximo", padrao, longa, mapa(100000, 99800, 104000, 1, std::nullopt, kT0 + 240min),
         Fechar{Motivo::Tempo, 100000 * 0.9998}, ""},
        {"sem tempo máximo", sem_tempo, longa, mapa(100000, 99800, 104000, 1, std::nullopt, kT0 + 9000min),
         std::nullopt, "Posição comprado de pé: stop 99.200,00, alvo 102.000,00."},
        {"venda do rompimento: stop acima", padrao, curta, mapa(95600, 93000, 97000, -1),
         Fechar{Motivo::Stop, 95568.2 * 1.0002}, ""},
        {"venda do rompimento: alvo abaixo", padrao, curta, mapa(92900, 93000, 95000, -1),
         Fechar{Motivo::Alvo, 92963.6 * 1.0002}, ""},
        {"venda do rompimento olha a parede de put", padrao, curta, mapa(94000, 93900, 100000, -1),
         Fechar{Motivo::ParedeMudou, 94000 * 1.0002}, ""},
        {"venda de pé", padrao, curta, mapa(94000, 95000, 100000, -1), std::nullopt,
         "Posição vendido de pé: stop 95.568,20, alvo 92.963,60."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The open trade is passed by address, and its presence is what makes decidir look for an
        // exit and not an entry.
        const Decisao d = decidir(c.setup, c.mapa, &c.aberta, std::nullopt);
        if (!c.fecha) {
            EXPECT_EQ(recado(d), c.texto);
            continue;
        }
        const auto* f = std::get_if<Fechar>(&d);
        ASSERT_TRUE(f) << recado(d);
        EXPECT_EQ(f->motivo, c.fecha->motivo);
        EXPECT_DOUBLE_EQ(f->preco, c.fecha->preco);
    }
}

TEST(FuturosRegras, StopValeComMapaIncompletoEParametrosInvalidos) {
    const Aberta longa = compra_na_faixa();
    Parametros invalido;
    invalido.faixa = invalido.rompimento = false;
    invalido.capital = 0;
    const Fechar no_stop{Motivo::Stop, 99200 * 0.9998};
    // The spot of 99000 is under the stop at 99200 in all three maps, while the walls or the total
    // are unusable. The stop needs only the spot, so it must be tested before the map is judged.
    for (const Mapa& m : {mapa(99000, 0, 104000, 1), mapa(99000, 104000, 99800, 1), mapa(99000, 99800, 104000, kNaN)}) {
        EXPECT_EQ(decidir(Parametros{}, m, &longa, std::nullopt), Decisao{no_stop});
    }
    // The parameters break two rules here, and the stop still comes first. A losing trade must
    // stay protected while the settings are being changed.
    EXPECT_EQ(decidir(invalido, mapa(99100, 99800, 104000, 1), &longa, std::nullopt), Decisao{no_stop});
    // Short of the stop, the broken parameters or the broken map are what the setup says.
    EXPECT_EQ(recado(decidir(invalido, mapa(99300, 99800, 104000, 1), &longa, std::nullopt)),
              "Sem nenhuma das duas teses ligadas, o setup nunca opera.");
    EXPECT_EQ(recado(decidir(Parametros{}, mapa(kNaN, 99800, 104000, 1), &longa, std::nullopt)),
              "Mapa de gamma incompleto: sem paredes dos dois lados.");
}

TEST(FuturosRegras, ResultadoComTaxasEFunding) {
    Parametros s;  // fee 0.05 % a side, funding 0.01 % per 8 h
    const Aberta longa{kT0, Lado::Comprado, Tese::Faixa, 100000, 0.1, 99000, 101000, 99800, true};
    Aberta curta = longa;
    curta.lado = Lado::Vendido;
    // 100 gross, 10.05 of fees, 2 of funding over 16 h.
    EXPECT_NEAR(resultado(longa, 101000, kT0 + 16h + 59s, s), 87.95, 1e-9);
    // The short loses the 100 that the long gained and pays the same fees, 0.05 % of 0.1 × (100000
    // + 101000) = 10.05, but it receives the funding instead of paying it.
    EXPECT_NEAR(resultado(curta, 101000, kT0 + 16h, s), -100 - 10.05 + 2, 1e-9);
    EXPECT_NEAR(resultado(longa, 101000, kT0 - 1h, s), 100 - 10.05, 1e-9);  // no funding on a negative span
}

TEST(FuturosRegras, EstatisticasDasOperacoes) {
    // Sets only the fields the statistics use: when the trade was opened and closed, its result
    // and its reason.
    auto fechada = [](double r, Motivo m, minutes duracao) {
        Operacao o;
        o.aberta.quando = kT0;
        o.fim = kT0 + duracao;
        o.resultado = r;
        o.motivo = m;
        return o;
    };
    Carteira c;
    c.operacoes = {fechada(10, Motivo::Alvo, 30min), fechada(-20, Motivo::Stop, 60min), fechada(5, Motivo::Tempo, 45min)};
    // Still open, so it must not change the counts, the mean duration or the reasons.
    Operacao aberta;
    aberta.aberta.quando = kT0;
    c.operacoes.push_back(aberta);
    const EstatisticasFuturos e = estatisticas_das_operacoes(c);
    EXPECT_EQ(e.fechadas, 3u);
    EXPECT_EQ(e.ganhadoras, 2u);
    EXPECT_EQ(e.perdedoras, 1u);
    EXPECT_DOUBLE_EQ(e.resultado_liquido, -5);
    // The running sum goes 10, −10, −5. The deepest fall is from the peak of 10 down to −10.
    EXPECT_DOUBLE_EQ(e.rebaixamento, 20);
    // Gains over losses, 15 / 20.
    EXPECT_DOUBLE_EQ(e.fator_de_lucro, 0.75);
    EXPECT_DOUBLE_EQ(e.expectativa, -5.0 / 3);
    EXPECT_DOUBLE_EQ(e.duracao_media, 45);
    // A percentage and not a fraction: −5 on a capital of 10000 is −0.05 %.
    EXPECT_DOUBLE_EQ(e.sobre_capital, -0.05);
    EXPECT_EQ(e.por_motivo, (std::array<std::uint64_t, 6>{1, 1, 0, 0, 1, 0}));

    Carteira so_ganhos;
    so_ganhos.operacoes = {fechada(0, Motivo::Mao, 1min), fechada(3, Motivo::Alvo, 2min)};
    so_ganhos.operacoes[0].resultado.reset();  // a missing result counts as 0, a win
    const EstatisticasFuturos g = estatisticas_das_operacoes(so_ganhos);
    EXPECT_EQ(g.ganhadoras, 2u);
    // With gains and no losses the ratio is infinite, so whoever displays it has to handle that.
    EXPECT_TRUE(std::isinf(g.fator_de_lucro));
    // Without capital there is nothing to divide by, and the percentage is given as 0.
    so_ganhos.setup.capital = 0;
    EXPECT_EQ(estatisticas_das_operacoes(so_ganhos).sobre_capital, 0.0);

    // With no closed trade the ratios and means are 0, where a plain division would give NaN.
    const EstatisticasFuturos nada = estatisticas_das_operacoes(Carteira{});
    EXPECT_EQ(nada.fator_de_lucro, 0.0);
    EXPECT_EQ(nada.duracao_media, 0.0);
    EXPECT_EQ(nada.expectativa, 0.0);
}

// A session of maps through the setup, as the window hands them over.
TEST(FuturosRegras, SequenciaDeMapas) {
    Carteira c;
    struct Passo {
        Mapa mapa;
        bool mudou;
        std::string recado;
    };
    const Passo desligado{mapa(100000, 99800, 104000, 5e6, 102000), false, "Setup desligado."};
    // While the setup is off, a map is still stored and explained, but nothing is opened, and
    // false says that the trades did not change.
    EXPECT_FALSE(c.avaliar_mapa(desligado.mapa));
    EXPECT_EQ(c.ultimo_recado, desligado.recado);
    EXPECT_EQ(c.ultimo_mapa, desligado.mapa);
    c.ligado = true;
    // Switches the time limit off, so the exits below come from the price or the regime.
    c.setup.minutos_maximos = 0;

    // The steps depend on one another through c and must stay in this order. The close at minute 3
    // starts the pause: at minute 13 there are 20 of the 30 minutes left, and at minute 33 the
    // pause has just ended, so a new trade may open.
    const Passo passos[] = {
        // Touches the put wall while dampening: buys.
        {mapa(100000, 99800, 104000, 5e6, 102000, kT0), true,
         "Abriu comprado: QOR +5.000.000 (amortece): spot a 0,20% da parede de put em 99.800,00; alvo a virada em 102.000,00."},
        {mapa(101000, 99800, 104000, 5e6, 102000, kT0 + 1min), false, "Posição comprado de pé: stop 99.200,00, alvo 102.000,00."},
        // A map without a total keeps the position as it is.
        {mapa(101000, 99800, 104000, kNaN, 102000, kT0 + 2min), false,
         "Mapa de gamma incompleto: sem paredes dos dois lados."},
        // Reaches the flip: closes at the target, and the same map opens nothing.
        {mapa(102100, 102000, 106000, 5e6, 102500, kT0 + 3min), true, "Fechou por alvo."},
        {mapa(102000, 102000, 106000, 5e6, 104000, kT0 + 13min), false, "Esperando 20 min desde a última operação."},
        // The regime turns to amplifying with the total at 0 and the spot through the call wall: breakout buy.
        {mapa(106400, 102000, 106000, 0, std::nullopt, kT0 + 33min), true,
         "Abriu comprado: QOR 0 (amplifica): spot 106.400,00 passou a parede de call em 106.000,00; alvo a 2,0× o risco."},
        // The total turns positive: the trade opened at 0 did not dampen, so the regime turned.
        {mapa(106500, 102000, 106000, 1, std::nullopt, kT0 + 40min), true, "Fechou por regime virou."},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.recado);
        EXPECT_EQ(c.avaliar_mapa(p.mapa), p.mudou);
        EXPECT_EQ(c.ultimo_recado, p.recado);
        // Only the time is compared, because a NaN in the total is not equal to itself and would
        // fail a comparison of whole maps.
        EXPECT_EQ(c.ultimo_mapa->quando, p.mapa.quando);  // stored as it came, NaN and all
    }
    ASSERT_EQ(c.operacoes.size(), 2u);
    const Operacao& primeira = c.operacoes[0];
    // The trade keeps the map that opened it, not the latest one.
    EXPECT_EQ(primeira.mapa, passos[0].mapa);
    EXPECT_TRUE(primeira.aberta.amortecia);
    EXPECT_EQ(primeira.motivo, Motivo::Alvo);
    EXPECT_EQ(primeira.fim, kT0 + 3min);
    // The map that closed it had the spot at 102100, but the sale is booked at the target of
    // 102000 less slippage.
    EXPECT_DOUBLE_EQ(*primeira.preco_saida, 102000 * 0.9998);
    EXPECT_DOUBLE_EQ(*primeira.resultado, resultado(primeira.aberta, 102000 * 0.9998, kT0 + 3min, c.setup));
    const Operacao& segunda = c.operacoes[1];
    EXPECT_FALSE(segunda.aberta.amortecia);
    EXPECT_EQ(segunda.aberta.tese, Tese::Rompimento);
    EXPECT_EQ(segunda.motivo, Motivo::RegimeVirou);
    // Closing on a change of regime has no level of its own, so the spot of that map is used.
    EXPECT_DOUBLE_EQ(*segunda.preco_saida, 106500 * 0.9998);
    EXPECT_EQ(c.aberta(), nullptr);
    // A closed trade is measured to its own end, 40 − 33 = 7 minutes, and the later time passed in
    // is ignored.
    EXPECT_EQ(minutos(segunda, kT0 + 10h), 7);
    // With nothing open, closing by hand reports false and adds no trade.
    EXPECT_FALSE(c.fechar_operacao(Motivo::Mao, 1, kT0));
}

TEST(FuturosRegras, MapaSemParedeAindaFazValerOStop) {
    Carteira c;
    c.ligado = true;
    ASSERT_TRUE(c.avaliar_mapa(mapa(100000, 99800, 104000, 5e6, 102000)));
    // The trade opened above has its stop at 99200, so 99300 leaves it open.
    EXPECT_FALSE(c.conferir_stop(99300, kT0 + 1min));
    EXPECT_FALSE(c.conferir_stop(kNaN, kT0 + 1min));
    // A zero price lies below the stop, yet it must count as no price at all, as NaN does, or a
    // gap in the data would close the trade.
    EXPECT_FALSE(c.conferir_stop(0, kT0 + 1min));
    ASSERT_NE(c.aberta(), nullptr);
    EXPECT_TRUE(c.conferir_stop(99100, kT0 + 2min));
    EXPECT_EQ(c.operacoes[0].motivo, Motivo::Stop);
    // Booked at the stop level less slippage, as in decidir, and not at the 99100 that set it off.
    EXPECT_DOUBLE_EQ(*c.operacoes[0].preco_saida, 99200 * 0.9998);
    EXPECT_EQ(c.ultimo_recado, "Fechou por stop.");
    EXPECT_FALSE(c.conferir_stop(90000, kT0 + 3min));  // nothing open any more
}

}  // namespace
}  // namespace qor::app::futuros
