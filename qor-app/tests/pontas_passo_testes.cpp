// The simulation step of the tips setup, driven as scenarios over sequences of candle readings.
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "fmt.hpp"
#include "numero_curto.hpp"
#include "pontas/passo.hpp"

using namespace qor::app::pontas;
using namespace std::chrono;
using qor::data::Candle;
using qor::data::ComandoFuturos;

namespace {

// A fixed calendar day keeps the texts predictable, such as "candle de 14/12 10:00". The date
// matters only through those texts and the differences between moments.
const local_days kDia{2026y / December / 14};

// The 5-minute candle number `n` after 10:00.
Candle candle(int n, double abertura, double maxima, double minima, double fechamento) {
    // Number 0 opens at 10:00, 1 at 10:05, and -1 gives 09:55, the closed candle that goes with a
    // first reading taken during candle 0.
    Candle c;
    c.hora = kDia + 10h + minutes{5 * n};
    c.abertura = abertura;
    c.maxima = maxima;
    c.minima = minima;
    c.fechamento = fechamento;
    return c;
}

// The offset counts from 10:00, not from the candle being read: as(5min, 1s) is one second into
// candle 1, and as(10min, 30s) is thirty seconds into candle 2.
DataHora as(minutes m, nanoseconds s = 0s) { return kDia + 10h + m + s; }

// One reading: the closed candle, the forming one and the clock.
struct Leitura_ {
    Candle anterior;
    Candle atual;
    DataHora agora;
};

// Settings stay at their defaults, and the expected prices below depend on them: stop 0.69 %,
// target 0.25 %, minimum distance 0.02 %. Changing a default in Setup changes the numbers in these
// tests.
Carteira ligada() {
    Carteira c;
    c.ligado = true;
    return c;
}

// The closed candle 0 (high 100 500, low 99 500) and candle 1 forming from 100 000.
const Candle kFechado = candle(0, 100000, 100500, 99500, 100000);

// Drives the first reading (nothing decided) and the new candle 1 that arms the pair.
void armar_no_candle_1(Carteira& c, const Candle& primeiro_atual) {
    // The first reading has candle 0 still forming, so the second one, with candle 1 forming, is
    // what shows a new candle and arms 99 500 / 100 500 from candle 0. A failed ASSERT here leaves
    // this helper but not the calling test, which is why callers that read the pair check it
    // again.
    ASSERT_FALSE(c.passo_simulado(candle(-1, 100000, 100100, 99900, 100000), kFechado, as(4min)));
    EXPECT_EQ(c.ultimo_recado, "Primeira leitura do candle: o setup começa a decidir na próxima.");
    EXPECT_FALSE(c.armadas);
    // The result is left unchecked because callers pass their own forming candle. Its range has to
    // stay between the two tips, or the pair would fill in this same reading.
    c.passo_simulado(kFechado, primeiro_atual, as(5min, 1s));
}

}  // namespace

// Follows one pair from arming to replacement without a fill, then checks that switching off stops
// decisions but not the price shown on the screen.
TEST(PontasPasso, ArmaNoCandleNovoEContaOsQueNaoExecutam) {
    Carteira c = ligada();
    armar_no_candle_1(c, candle(1, 100000, 100010, 99990, 100000));
    // ASSERT rather than EXPECT: the next lines dereference the optional.
    ASSERT_TRUE(c.armadas);
    EXPECT_EQ(c.armadas->venda, 100500.0);
    EXPECT_EQ(c.armadas->compra, 99500.0);
    EXPECT_EQ(c.ultimo_recado, "Compra em 99.500,00 e venda em 100.500,00, as pontas do candle de 10:00.");
    EXPECT_EQ(c.ultimo_preco, 100000.0);

    // Candle 2 with the pair never filled: it counts and a new pair replaces it.
    EXPECT_FALSE(c.passo_simulado(candle(1, 100000, 100200, 99800, 100100), candle(2, 100100, 100100, 100100, 100100),
                                  as(10min, 1s)));
    // Candle 1 ranged from 99 800 to 100 200, short of both tips, so it counts as a candle without
    // a fill and its own extremes become the next pair.
    EXPECT_EQ(c.candles_sem_execucao, 1u);
    EXPECT_EQ(c.armadas->venda, 100200.0);
    EXPECT_EQ(c.armadas->compra, 99800.0);
    EXPECT_EQ(c.ultimo_preco, 100100.0);

    // Switched off: only the price is read.
    c.ligado = false;
    // The closed candle is full of ones and the forming close is 101, so the last price can only
    // have come from the forming candle.
    EXPECT_FALSE(c.passo_simulado(candle(2, 1, 1, 1, 1), candle(3, 1, 1, 1, 101), as(15min)));
    EXPECT_EQ(c.ultimo_recado, "Desligado.");
    EXPECT_EQ(c.ultimo_preco, 101.0);
}

// Takes one trade through its whole life over five minute candles: armed, filled, reported,
// carried into a new candle, closed at the target, and armed again. The order of the readings
// matters because each step depends on the state the previous one left in the wallet.
TEST(PontasPasso, CompraExecutaNoMesmoCandleEFechaNoAlvo) {
    Carteira c = ligada();
    armar_no_candle_1(c, candle(1, 100000, 100010, 99990, 100000));
    // The low trades through 99 500 × (1 − 0.01 %) = 99 490.05: filled at the tip's own price.
    ASSERT_TRUE(c.passo_simulado(kFechado, candle(1, 100000, 100010, 99490.05, 99600), as(6min, 500ms)));
    ASSERT_EQ(c.operacoes.size(), 1u);
    const Operacao& o = c.operacoes[0];
    EXPECT_EQ(o.aberta.lado, Lado::Comprado);
    // The low must go 0.01 % beyond the tip to count as a fill, but the entry is booked at the
    // tip. The stop and target are then measured from that entry: 99 500 × 0.9931 = 98 813.45 and
    // 99 500 × 1.0025 = 99 748.75.
    EXPECT_EQ(o.aberta.preco, 99500.0);
    EXPECT_DOUBLE_EQ(o.aberta.stop, 99500.0 * (1 - 0.0069));
    EXPECT_DOUBLE_EQ(o.aberta.alvo, 99500.0 * (1 + 0.0025));
    EXPECT_EQ(o.aberta.quando, as(6min, 500ms));
    // The trade records the candle whose low set the tip, the one of 10:00, not the 10:05 candle
    // in which the order filled.
    EXPECT_EQ(o.candle, kFechado.hora);
    EXPECT_EQ(o.porque, "Executou a ordem da mínima do candle de 14/12 10:00 (99.500,00).");
    EXPECT_FALSE(c.armadas);
    EXPECT_EQ(c.ultimo_recado, fmt::format("comprado {} BTC a 99.500,00. Alvo {}, stop {}.",
                                           qor::core::formatar_numero(o.aberta.quantidade, 3),
                                           qor::core::formatar_numero(o.aberta.alvo, 2),
                                           qor::core::formatar_numero(o.aberta.stop, 2)));

    // The next reading only reports the position.
    EXPECT_FALSE(c.passo_simulado(kFechado, candle(1, 100000, 100010, 99490.05, 99700), as(7min)));
    // The distance is taken from the current price to the target: (99 748.75 − 99 700) / 99 700 is
    // about 0.049 %, shown as 0,05%.
    EXPECT_EQ(c.ultimo_recado, "comprado a 99.500,00, alvo em 99.748,75 (0,05% daqui), stop em 98.813,45.");
    // A new candle with a trade open arms nothing.
    EXPECT_FALSE(c.passo_simulado(candle(1, 100000, 100010, 99490, 99700), candle(2, 99700, 99700, 99700, 99700),
                                  as(10min)));
    // One trade at a time: while it is open, a new candle brings no pair, and the message goes on
    // describing the position.
    EXPECT_FALSE(c.armadas);
    EXPECT_EQ(c.ultimo_recado, "comprado a 99.500,00, alvo em 99.748,75 (0,05% daqui), stop em 98.813,45.");

    // The high reaches the target: closed there, maker fee at both ends.
    ASSERT_TRUE(c.passo_simulado(candle(1, 100000, 100010, 99490, 99700), candle(2, 99700, 99748.75, 99700, 99740),
                                 as(11min)));
    const Operacao& f = c.operacoes[0];
    EXPECT_EQ(f.motivo, Motivo::Alvo);
    // A high exactly equal to the target is enough, and the exit is booked at the target itself,
    // with no slippage.
    EXPECT_EQ(f.preco_saida, 99748.75);
    EXPECT_EQ(f.fim, as(11min));
    EXPECT_DOUBLE_EQ(*f.resultado, f.aberta.resultado(99748.75, Motivo::Alvo, as(11min), c.setup));
    EXPECT_EQ(c.ultimo_recado, "Fechou por alvo a 99.748,75: " + qor::core::formatar_com_sinal(*f.resultado, 2) + " USDT.");
    // Flat again: the next new candle arms.
    c.passo_simulado(candle(2, 99700, 99748.75, 99700, 99740), candle(3, 99740, 99740, 99740, 99740), as(15min));
    // The trade closed in the middle of candle 2, which had already been read at 10 min, so the
    // wallet waits for candle 3 before arming a new pair from candle 2.
    EXPECT_TRUE(c.armadas);
}

// Each case starts from the same short and applies one further reading, to show which exit wins
// and at what price. Exits by stop or time buy back 0.02 % higher than the reference price; the
// target exit has no such slippage.
TEST(PontasPasso, CenariosDeSaida) {
    // A short filled at 100 500: stop 101 193.45, target 100 248.75.
    struct Caso {
        const char* nome;
        Candle leitura;  // the reading after the fill (candle 1 unless said)
        minutes quando;
        // Zero turns the time limit off, as the case at 600 minutes checks.
        std::int64_t minutos_maximos;
        std::optional<Motivo> motivo;
        double preco_saida;
    };
    // For a short the stop is above the entry and the target below it: 100 500 × 1.0069 = 101
    // 193.45 and 100 500 × 0.9975 = 100 248.75.
    const double stop = 100500 * 1.0069, alvo = 100500 * 0.9975;
    // The fill comes at 5 min 30 s and the readings also land on second 30, so a 30-minute limit
    // is met exactly at 35 min and missed at 34. When the price is found past the stop at 101 300
    // with the high unmoved, the exit uses 101 300 and not the stop level.
    const Caso casos[] = {
        {"stop e alvo na mesma leitura: vale o stop", candle(1, 100000, 101200, 100200, 100600), 7min, 0, Motivo::Stop,
         stop * 1.0002},
        {"máxima guardada acima do stop, sem subir e preço abaixo: nada", candle(1, 100000, 100520, 99990, 101000), 7min, 0,
         std::nullopt, 0},
        {"preço já além do stop sem a máxima subir: fecha no preço", candle(1, 100000, 100520, 99990, 101300), 7min, 0,
         Motivo::Stop, 101300 * 1.0002},
        {"tempo desligado com zero", candle(1, 100000, 100520, 99990, 100400), 600min, 0, std::nullopt, 0},
        {"tempo de 30 min cumprido", candle(7, 100400, 100400, 100400, 100400), 35min, 30, Motivo::Tempo,
         100400 * 1.0002},
        {"tempo de 30 min ainda não cumprido", candle(6, 100400, 100400, 100400, 100400), 34min, 30, std::nullopt, 0},
        {"alvo", candle(2, 100300, 100300, 100248.75, 100260), 10min, 0, Motivo::Alvo, alvo},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Carteira c = ligada();
        c.setup.minutos_maximos = caso.minutos_maximos;
        // The fill that follows leaves candle 1 with a low of 99 990, already under the target of
        // 100 248.75. That low was there before the entry, so the cases that repeat it must not
        // close by target.
        armar_no_candle_1(c, candle(1, 100000, 100010, 99990, 100000));
        // The high passes 100 500 × 1.0001 and stays at 100 510 (below the stop).
        ASSERT_TRUE(c.passo_simulado(kFechado, candle(1, 100000, 100520, 99990, 100400), as(5min, 30s)));
        ASSERT_EQ(c.operacoes.back().aberta.lado, Lado::Vendido);
        // Readings inside candle 1 keep candle 0 as the closed one. Later readings get a closed
        // candle of zeros: the 34-minute case expects no exit even though that zero low lies under
        // the short's target.
        const Candle anterior = caso.leitura.hora == kFechado.hora + 5min ? kFechado : candle(1, 0, 0, 0, 0);
        const bool mudou = c.passo_simulado(anterior, caso.leitura, as(caso.quando, 30s));
        const Operacao& o = c.operacoes.back();
        // The step returns true exactly when the trade closed, so a caller can tell a changed
        // trade from a reading that merely updated the message.
        EXPECT_EQ(mudou, caso.motivo.has_value());
        EXPECT_EQ(o.motivo, caso.motivo);
        if (caso.motivo) {
            EXPECT_DOUBLE_EQ(*o.preco_saida, caso.preco_saida);
        }
    }
}

// To reach the stop the price must first cross the tip, so a candle that spans both has filled and
// stopped out, whatever its close says. With the buy tip at 99 500, a low of 98 800 passes the
// stop of 98 813.45, while 98 900 leaves the trade open.
TEST(PontasPasso, LeituraQueExecutaEPassaDoStopFechaNelaMesma) {
    // The pair of candle 0: buy 99 500 (stop 98 813.45, target 99 748.75), sell 100 500 (stop 101 193.45).
    const double stop_compra = 99500 * (1 - 0.0069), stop_venda = 100500 * 1.0069;
    struct Caso {
        const char* nome;
        Candle execucao;  // the reading that fills a tip
        Candle depois;    // the next reading, a new candle whose price came back past the target
        std::optional<Motivo> motivo;
        double preco_saida;
    };
    const Caso casos[] = {
        {"compra: a mínima passa do stop e o preço volta", candle(1, 100000, 100010, 98800, 99600),
         candle(2, 99600, 99800, 99550, 99790), Motivo::Stop, stop_compra * 0.9998},
        {"venda: a máxima passa do stop e o preço volta", candle(1, 100000, 101200, 99990, 100400),
         candle(2, 100400, 100400, 100200, 100210), Motivo::Stop, stop_venda * 1.0002},
        {"compra que para antes do stop segue aberta e vai ao alvo", candle(1, 100000, 100010, 98900, 99600),
         candle(2, 99600, 99800, 99550, 99790), Motivo::Alvo, 99500 * 1.0025},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Filled in a later reading of candle 1, and filled in the very reading that arms the pair.
        for (const bool na_armacao : {false, true}) {
            SCOPED_TRACE(na_armacao ? "na leitura que arma" : "numa leitura seguinte");
            Carteira c = ligada();
            if (na_armacao) {
                ASSERT_FALSE(c.passo_simulado(candle(-1, 100000, 100100, 99900, 100000), kFechado, as(4min)));
                ASSERT_TRUE(c.passo_simulado(kFechado, caso.execucao, as(5min, 30s)));
            } else {
                armar_no_candle_1(c, candle(1, 100000, 100010, 99990, 100000));
                ASSERT_TRUE(c.passo_simulado(kFechado, caso.execucao, as(5min, 30s)));
            }
            ASSERT_EQ(c.operacoes.size(), 1u);
            // The next candle recovers past the target, which would turn the loss into a gain if
            // the stop had been missed. It also stays inside the extremes of the candle before it,
            // so no second trade opens and back() is still the same one.
            c.passo_simulado(caso.execucao, caso.depois, as(10min, 30s));
            const Operacao& o = c.operacoes.back();
            EXPECT_EQ(o.motivo, caso.motivo);
            if (caso.motivo && o.preco_saida) {
                EXPECT_DOUBLE_EQ(*o.preco_saida, caso.preco_saida);
            }
            if (caso.motivo == Motivo::Stop) {
                // The end time separates a stop taken at the fill from one noticed five minutes
                // later.
                EXPECT_EQ(o.fim, as(5min, 30s)) << "closed on the reading that filled";
                EXPECT_LT(*o.resultado, 0.0);
            }
        }
    }
}

// An open trade must stay protected when the setup cannot decide anything new: on the first
// reading after a start, or with invalid settings. In both situations the current price alone is
// compared with the stop.
TEST(PontasPasso, StopJaPassadoFechaNaPrimeiraLeituraEComAjustesInvalidos) {
    // A long of 0.1 BTC at 100 000 with its stop at 99 310, left open in the file.
    auto com_operacao = [] {
        // No candle has been read by this wallet, as after a restart, so the reading in the loop
        // counts as its first.
        Carteira c = ligada();
        Operacao o;
        o.aberta = {as(0min), Lado::Comprado, 100000, 0.1, 99310, 100250};
        o.candle = as(-5min);
        o.porque = "x";
        c.operacoes.push_back(o);
        return c;
    };
    struct Caso {
        const char* nome;
        void (*preparar)(Carteira&);
        double preco;
        bool fecha;
        const char* recado;
    };
    // The forming low of 98 900 is under the stop of 99 310 in every case, yet a price of 99 400
    // does not close: that low may be older than this watch. A price equal to the stop, 99 310,
    // does close.
    const Caso casos[] = {
        {"depois de abrir o app, preço além do stop", [](Carteira&) {}, 99000, true, nullptr},
        {"depois de abrir o app, preço aquém do stop", [](Carteira&) {}, 99400, false,
         "Primeira leitura do candle: o setup começa a decidir na próxima."},
        {"ajustes inválidos, preço além do stop", [](Carteira& c) { c.setup.minutos = 7; }, 99310, true, nullptr},
        {"ajustes inválidos, preço aquém do stop", [](Carteira& c) { c.setup.capital = 0; }, 99400, false,
         "O capital tem de ser maior que zero."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Carteira c = com_operacao();
        caso.preparar(c);
        // The candle's low never moved in this reading (it is the first one), only the close tells.
        const bool mudou = c.passo_simulado(kFechado, candle(1, 99500, 99600, 98900, caso.preco), as(20min));
        EXPECT_EQ(mudou, caso.fecha);
        const Operacao& o = c.operacoes.back();
        if (caso.fecha) {
            EXPECT_EQ(o.motivo, Motivo::Stop);
            // The exit is the price found, less 0.02 %, and not the stop level: at 99 000 the
            // trade leaves at 98 980.20.
            EXPECT_DOUBLE_EQ(*o.preco_saida, caso.preco * (1 - 0.0002));
            EXPECT_TRUE(c.ultimo_recado.starts_with("Fechou por stop a ")) << c.ultimo_recado;
        } else {
            EXPECT_TRUE(o.em_aberto());
            EXPECT_EQ(c.ultimo_recado, caso.recado);
        }
        EXPECT_FALSE(c.armadas);
    }
}

// Invalid settings stop the step before any decision, with the reason as the message, while the
// last price is still updated.
TEST(PontasPasso, AjustesInvalidosNaoArmamNemExecutam) {
    using qor::app::pontas::Setup;
    // Each entry spoils one field of a valid setup, so the text identifies the check that refused
    // it. The NaN capital matters because every ordering comparison with NaN is false, and a check
    // written as capital <= 0 would let it through.
    const std::pair<void (*)(Setup&), const char*> casos[] = {
        {[](Setup& s) { s.minutos = 15; }, "O tempo gráfico do BTC na Binance é 1, 5 ou 30 min."},
        {[](Setup& s) { s.alvo_pct = 0; }, "O alvo tem de ser maior que zero."},
        {[](Setup& s) { s.stop_pct = -1; }, "O stop tem de ser maior que zero."},
        {[](Setup& s) { s.risco_pct = 100.5; }, "O risco por operação tem de ficar entre 0 e 100%."},
        {[](Setup& s) { s.capital = std::nan(""); }, "O capital tem de ser maior que zero."},
        {[](Setup& s) { s.alavancagem_maxima = 0; }, "A alavancagem máxima tem de ser maior que zero."},
    };
    for (const auto& [estragar, texto] : casos) {
        Carteira c = ligada();
        estragar(c.setup);
        EXPECT_FALSE(c.passo_simulado(kFechado, candle(1, 1, 1, 1, 7), as(5min)));
        EXPECT_EQ(c.ultimo_recado, texto);
        EXPECT_EQ(c.ultimo_preco, 7.0);
        // The candle is not marked as read, so the refused reading leaves no trace that could pass
        // for a first reading.
        EXPECT_FALSE(c.candle_lido);
    }
    // validar returns something convertible to true when there is an error, so false here means
    // the default settings are accepted.
    EXPECT_FALSE(qor::app::pontas::Setup{}.validar());
}

TEST(PontasPasso, AmbiguaELoteQueNaoCabe) {
    Carteira c = ligada();
    armar_no_candle_1(c, candle(1, 100000, 100010, 99990, 100000));
    // High exactly at 100 500 × 1.0001 and low through the buy tip: both touched.
    EXPECT_FALSE(c.passo_simulado(kFechado, candle(1, 100000, 100500 * 1.0001, 99400, 100000), as(6min)));
    // The high equals 100 510.05, the sell tip's fill threshold, and the low is under 99 490.05.
    // The order of the two fills is unknown, so the pair is dropped and counted instead of a side
    // being guessed.
    EXPECT_EQ(c.candles_ambiguos, 1u);
    EXPECT_FALSE(c.armadas);
    EXPECT_EQ(c.ultimo_recado, "As duas pontas foram tocadas na mesma janela: o candle não diz qual executou primeiro, "
                               "e o candle foi perdido.");
    EXPECT_TRUE(c.operacoes.empty());

    Carteira pequena = ligada();
    // The risk is 1 % of 10, or 0.10 USDT, against a stop distance of 693.45 per BTC. That gives
    // about 0.00014 BTC, below the 0.001 lot, so no trade opens, and the pair is still consumed.
    pequena.setup.capital = 10;
    armar_no_candle_1(pequena, candle(1, 100000, 100010, 99990, 100000));
    EXPECT_FALSE(pequena.passo_simulado(kFechado, candle(1, 100000, 100500 * 1.0001, 99990, 100000), as(6min)));
    EXPECT_EQ(pequena.ultimo_recado, "A ponta executou, mas nem o lote mínimo cabe no risco do setup.");
    EXPECT_TRUE(pequena.operacoes.empty());
    EXPECT_FALSE(pequena.armadas);
}

// Checks armar on its own, without a wallet. The setback moves both tips away from the price, and
// a tip too close to the price is left out with its reason in the text.
TEST(PontasPasso, Armacao) {
    struct Caso {
        const char* nome;
        Lados lados;
        double recuo, distancia, preco;
        std::optional<double> compra, venda;
        const char* texto;
    };
    // At a price of 99 510 the low is about 0.01 % away, inside the 0.02 % minimum, so the buy is
    // refused. The limit itself is refused too: 100 500 / 1.0002 puts the sell exactly 0.02 %
    // away. With a minimum of 1 %, tips 0.5 % away both go.
    const Caso casos[] = {
        {"as duas", Lados::AsDuas, 0, 0.02, 100000, 99500, 100500,
         "Compra em 99.500,00 e venda em 100.500,00, as pontas do candle de 10:00."},
        {"recuo de 0,1%", Lados::AsDuas, 0.1, 0.02, 100000, 99500 * 0.999, 100500 * 1.001,
         "Compra em 99.400,50 e venda em 100.600,50, as pontas do candle de 10:00."},
        {"só compra, recusada", Lados::SoComprado, 0, 0.02, 99510, std::nullopt, std::nullopt,
         "Nenhuma ordem neste candle: a mínima está colada no preço."},
        {"as duas recusadas", Lados::AsDuas, 0, 1.0, 100000, std::nullopt, std::nullopt,
         "Nenhuma ordem neste candle: a máxima está colada no preço e a mínima está colada no preço."},
        {"venda a exatos 0,02% do preço é recusada", Lados::AsDuas, 0, 0.02, 100500 / 1.0002, 99500, std::nullopt,
         "Só compra, em 99.500,00. Uma ponta ficou de fora: a máxima está colada no preço."},
        {"só venda", Lados::SoVendido, 0, 0.02, 100000, std::nullopt, 100500, "Só venda, em 100.500,00."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        qor::app::pontas::Setup s;
        s.lados = caso.lados;
        s.recuo_pct = caso.recuo;
        s.distancia_minima_pct = caso.distancia;
        const Armadas a = armar(s, kFechado, caso.preco);
        EXPECT_EQ(a.compra.has_value(), caso.compra.has_value());
        if (caso.compra) {
            EXPECT_DOUBLE_EQ(*a.compra, *caso.compra);
        }
        EXPECT_EQ(a.venda.has_value(), caso.venda.has_value());
        if (caso.venda) {
            EXPECT_DOUBLE_EQ(*a.venda, *caso.venda);
        }
        EXPECT_EQ(texto_das_armadas(a), caso.texto);
        // The candle is recorded even when both tips were refused.
        EXPECT_EQ(a.candle, kFechado.hora);
    }
}

TEST(PontasPasso, TamanhoEResultado) {
    qor::app::pontas::Setup s;  // capital 10 000, risk 1 %, leverage 3, stop 0.69 %
    const Executou e = abrir(s, Lado::Comprado, 100000, armar(s, kFechado, 100000));
    // q1 = 100 / 690 ≈ 0.145, q2 = 0.3: 144 lots, the float product as it comes.
    EXPECT_EQ(e.quantidade, std::floor((100.0 / 690.0) / 0.001) * 0.001);
    // The full text pins the unrounded product: 144 × 0.001 in doubles is not exactly 0.144, and
    // the quantity is kept that way.
    EXPECT_EQ(qor::core::texto_numero(e.quantidade), "0.14400000000000002");
    // The leverage cap: 5 % risk would want 0.72 BTC, the notional allows 0.3.
    s.risco_pct = 5;
    // The expected value repeats the division and floor because 0.3 / 0.001 depends on rounding in
    // doubles, where a literal 0.3 could be one lot off.
    EXPECT_DOUBLE_EQ(quantidade_da_ponta(s, 100000, 99310), std::floor(0.3 / 0.001) * 0.001);
    // A zero price, or a stop equal to the entry, leaves nothing valid to divide by; the size is
    // then zero instead of infinite.
    EXPECT_EQ(quantidade_da_ponta(s, 0, 1), 0.0);
    EXPECT_EQ(quantidade_da_ponta(s, 100, 100), 0.0);

    // A long held 16 hours to its target: maker at both ends, two funding periods.
    qor::app::pontas::Setup padrao;
    const Aberta a{as(0min), Lado::Comprado, 100000, 0.1, 99310, 100250};
    // Worked out: 25 gross, less fees of 2 and 2.005, less two funding periods of 1 each, gives
    // 18.995. Funding is charged on the entry notional, once per eight hours held.
    const double esperado = (100250 - 100000) * 0.1 - (0.0002 * 100000 * 0.1 + 0.0002 * 100250 * 0.1) -
                            0.1 * 100000 * 0.0001 * 2;
    EXPECT_DOUBLE_EQ(a.resultado(100250, Motivo::Alvo, as(16h), padrao), esperado);
    // A short receives the funding; any other exit pays taker; a moment before the entry counts no funding.
    const Aberta v{as(0min), Lado::Vendido, 100000, 0.1, 100690, 99750};
    // The loss of 69 plus fees of 2 and 5.0345, with 1 of funding received, gives −75.0345.
    EXPECT_DOUBLE_EQ(v.resultado(100690, Motivo::Stop, as(8h), padrao),
                     -69.0 - (0.0002 * 100000 * 0.1 + 0.0005 * 100690 * 0.1) + 0.1 * 100000 * 0.0001);
    EXPECT_DOUBLE_EQ(v.resultado(100000, Motivo::Mao, as(-1h), padrao),
                     -(0.0002 * 100000 * 0.1 + 0.0005 * 100000 * 0.1));

    Operacao o;
    o.aberta.quando = as(0min, 30s);
    // Whole minutes, truncated toward zero: 12 min 59 s gives 12, and −1 min 30 s gives −1, not
    // −2. Once the trade has an end, the clock passed in is ignored and the end is used.
    EXPECT_EQ(o.minutos(as(13min, 29s)), 12);
    EXPECT_EQ(o.minutos(as(-1min)), -1);
    o.fim = as(14min, 30s);
    EXPECT_EQ(o.minutos(as(99min)), 14);
}

// The same actions behave differently by mode: the simulation changes the wallet at once, while
// real mode returns commands and leaves the trade open until the exit is booked.
TEST(PontasPasso, AcoesDaTela) {
    auto aberta = [](bool real) {
        Carteira c = ligada();
        c.modo_real = real;
        c.operacoes.push_back({});
        c.operacoes.back().aberta = {as(0min), Lado::Vendido, 100000, 0.2, 100690, 99750};
        c.no_livro = Armadas{};
        c.armadas = Armadas{};
        // A finished trade goes in front of the open one, so the checks can tell whether clearing
        // keeps the open trade and whether the actions work on the last.
        c.operacoes.insert(c.operacoes.begin(), Operacao{});
        c.operacoes.front().fim = as(-1min);
        c.candles_ambiguos = 3;
        c.desde = as(-60min);
        return c;
    };
    // Simulation: switching off with no price leaves the trade open; with one, closes by hand.
    Carteira c = aberta(false);
    // Price 0 means none is known yet, so there is nothing to close at; the pair still goes and
    // the switch still turns off.
    EXPECT_TRUE(c.desligar(0, as(5min)).empty());
    EXPECT_FALSE(c.ligado);
    EXPECT_FALSE(c.armadas);
    EXPECT_TRUE(c.operacoes.back().em_aberto());
    EXPECT_EQ(c.desde, as(-60min));
    EXPECT_TRUE(c.fechar_a_mao(100000, as(6min)).empty());
    EXPECT_EQ(c.operacoes.back().motivo, Motivo::Mao);
    EXPECT_DOUBLE_EQ(*c.operacoes.back().preco_saida, 100000 * 1.0002);

    c = aberta(false);
    c.apagar_placar();
    EXPECT_TRUE(c.operacoes.empty());
    EXPECT_FALSE(c.desde);
    EXPECT_FALSE(c.no_livro);
    EXPECT_EQ(c.candles_ambiguos, 0u);
    // Clearing the simulated scoreboard drops even the open trade, but does not switch the setup
    // off.
    EXPECT_TRUE(c.ligado);

    // Real mode: the exchange is asked, the close before any cancel; the scoreboard books the exit later.
    // The close goes only while the account holds the position the last reading showed.
    c = aberta(true);
    // The position is signed, so a short of 0.2 is −0.2. The same value travels in the close
    // command as the condition for sending it.
    c.posicao_lida = -0.2;
    const std::vector<ComandoFuturos> fechar = {{ComandoFuturos::FecharAMercado{0.2, Lado::Vendido, -0.2}},
                                                {ComandoFuturos::CancelarTudo{}}};
    EXPECT_EQ(c.fechar_a_mao(100000, as(5min)), fechar);
    // The reason is remembered because the exit is booked later, when the request itself is gone.
    EXPECT_EQ(c.motivo_pedido, Motivo::Mao);
    EXPECT_TRUE(c.operacoes.back().em_aberto());
    EXPECT_EQ(c.ultimo_recado, "Fechando a mercado na Binance.");
    c = aberta(true);
    c.posicao_lida = -0.2;
    EXPECT_EQ(c.desligar(100000, as(5min)), fechar);
    // Not read since the start: the close carries no position, and waits for a reading.
    Carteira nao_lida = aberta(true);
    const auto sem_leitura = nao_lida.fechar_a_mao(100000, as(5min));
    ASSERT_FALSE(sem_leitura.empty());
    const auto& f = std::get<ComandoFuturos::FecharAMercado>(sem_leitura[0].valor);
    ASSERT_TRUE(f.se_a_posicao_for);
    // NaN is unequal to everything, itself included, so it must be tested with isnan; comparing
    // the whole command list as above could not succeed.
    EXPECT_TRUE(std::isnan(*f.se_a_posicao_for));
    // These checks return to c, switched off before nao_lida was created. Its resting pair is
    // still recorded because the cancel has only been requested.
    EXPECT_FALSE(c.ligado);
    EXPECT_TRUE(c.no_livro);
    EXPECT_EQ(c.ultimo_recado, "Desligando: cancelando as ordens e zerando a posição na Binance.");
    Carteira parada = ligada();
    parada.modo_real = true;
    EXPECT_TRUE(parada.fechar_a_mao(1, as(0min)).empty());
    // With no trade open there is nothing to close, but switching off still asks for the cancel,
    // since orders may be resting on the book.
    EXPECT_EQ(parada.desligar(1, as(0min)), std::vector<ComandoFuturos>{{ComandoFuturos::CancelarTudo{}}});

    // Clearing the real scoreboard keeps what lives at the exchange.
    c = aberta(true);
    c.apagar_placar();
    // The finished trade is gone and the open one stays, along with the pair on the book; dropping
    // either would lose track of something real.
    ASSERT_EQ(c.operacoes.size(), 1u);
    EXPECT_TRUE(c.operacoes.back().em_aberto());
    EXPECT_TRUE(c.no_livro);
    EXPECT_EQ(c.candles_ambiguos, 0u);
}
