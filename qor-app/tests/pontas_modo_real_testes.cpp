// The real tips setup's step on account readings, case by case: arming on a new candle,
// taking its own fill, protecting, booking the exit, and the cases where it must not touch
// anything (a position it did not open, a side that disagrees with its scoreboard).
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "binance_ordens/assinatura.hpp"
#include "pontas/arquivo.hpp"
#include "pontas/conta_real.hpp"
#include "pontas/modo_real.hpp"
#include "pontas/passo.hpp"
#include "pontas_suporte.hpp"

namespace qor::app::pontas {
namespace {

using namespace std::chrono;
using data::ComandoFuturos;
using data::NegocioFuturos;
using data::OrdemAberta;
using data::PapelOrdem;
using teste::negocio;
constexpr auto candle = teste::candle_das_dez;

const DataHora kAgora = local_days{2026y / December / 14} + hours{10} + minutes{7};

// The closed candle at 10:00 sets the tips (sell 60300, buy 59700); the one at 10:05 forms.
const data::Candle kAnterior = candle(0, 60000, 60300, 59700, 60000);
const data::Candle kAtual = candle(5, 60000, 60010, 59990, 60005);
const data::Candle kMesmoDeAntes = candle(0, 60000, 60300, 59700, 60001);

Carteira real_ligado() {
    Carteira c;
    c.modo_real = true;
    c.ligado = true;
    return c;
}

// Read once on the 10:00 candle, so that 10:05 is a new candle.
Carteira lido_antes() {
    Carteira c = real_ligado();
    c.candle_lido = DataHora{kAnterior.hora};
    return c;
}

// A target or stop sells, closing the long trades of these cases.
OrdemAberta ordem(PapelOrdem papel) {
    OrdemAberta o;
    o.papel = papel;
    o.id_cliente = std::string("qorp-") + data::codigo_do_papel(papel) + "-1";
    o.vende = papel != PapelOrdem::PontaCompra;
    return o;
}

data::ContaFuturos conta(double posicao = 0.0, double entrada = 0.0, double alavancagem = 3.0) {
    data::ContaFuturos c;
    c.posicao.simbolo = "BTCUSDT";
    c.posicao.quantidade = posicao;
    c.posicao.preco_entrada = entrada;
    c.posicao.preco_marca = 60000.0;
    c.posicao.alavancagem = alavancagem;
    return c;
}

Armadas armadas_de_antes() {
    Armadas a;
    a.candle = DataHora{kAnterior.hora};
    a.maxima = 60300;
    a.minima = 59700;
    a.compra = 59700.0;
    a.venda = 60300.0;
    return a;
}

Operacao aberta(Lado lado, double preco, double q = 0.01) {
    Operacao o;
    const double s = lado == Lado::Comprado ? 1.0 : -1.0;
    o.aberta = {kAgora - minutes{5}, lado, preco, q, preco * (1 - s * 0.0069), preco * (1 + s * 0.0025)};
    o.candle = DataHora{kAnterior.hora};
    o.porque = "x";
    o.apurado = true;
    o.inicio_ms = 1000;
    return o;
}

template <class T>
bool e(const ComandoFuturos& c) {
    return std::holds_alternative<T>(c.valor);
}

TEST(PontasModoReal, ArmaNoCandleNovoComUmaQuantidadeParaAsDuasPontas) {
    Carteira c = lido_antes();
    auto cmds = c.passo_real(conta(), kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 1u);
    const auto* a = std::get_if<ComandoFuturos::ArmarPontas>(&cmds[0].valor);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->compra, 59700.0);
    EXPECT_EQ(a->venda, 60300.0);
    // 1 % of 10 000 over the sell tip's stop distance (the larger price, the smaller size).
    EXPECT_NEAR(a->quantidade, 0.24, 1e-9);
    ASSERT_TRUE(c.no_livro);
    EXPECT_EQ(c.no_livro->venda, 60300.0);
    EXPECT_EQ(c.ultimo_recado, "Compra em 59.700,00 e venda em 60.300,00, as pontas do candle de 10:00.");
    EXPECT_EQ(c.ultimo_preco, 60005.0);
    // Fills are read from the pair's send (13:07 UTC), less the window the exchange's clock may
    // run ahead in, on.
    EXPECT_EQ(c.negocios_desde_ms, std::uint64_t(duration_cast<milliseconds>(
                                                     (sys_days{2026y / December / 14} + hours{13} + minutes{7})
                                                         .time_since_epoch())
                                                     .count()) -
                                       data::kJanelaDeRecepcaoMs);
}

Carteira sem_livro_no_mesmo_candle() {
    Carteira c = lido_antes();
    c.candle_lido = DataHora{kAtual.hora};
    return c;
}

TEST(PontasModoReal, ContaSemPosicaoCasosDoCandle) {
    struct Caso {
        const char* nome;
        Carteira carteira;
        data::ContaFuturos conta;
        data::Candle anterior, atual;
        std::vector<std::size_t> tipos;  // variant index of each command
        const char* recado = nullptr;  // nullptr: not checked
        std::uint64_t sem_execucao = 0;
    };
    auto com_ordens = [](data::ContaFuturos c, std::vector<PapelOrdem> papeis) {
        for (auto p : papeis) c.ordens.push_back(ordem(p));
        return c;
    };
    Carteira armada = lido_antes();
    armada.no_livro = armadas_de_antes();
    armada.candle_lido = DataHora{kAtual.hora};
    Carteira sem_risco = lido_antes();
    sem_risco.setup.risco_pct = 0.0001;
    Carteira perto = lido_antes();
    perto.setup.distancia_minima_pct = 1.0;
    Carteira meia = lido_antes();
    meia.setup.alavancagem_maxima = 2.5;
    Carteira pouca = lido_antes();
    pouca.setup.alavancagem_maxima = 0.4;
    const std::size_t CP = 0, CT = 1, AP = 2, AL = 5, CO = 10;
    const Caso casos[] = {
        {"primeira leitura depois de abrir", real_ligado(), conta(), kAnterior, kAtual, {},
         "Primeira leitura depois de abrir: o setup arma no candle que vem."},
        {"pontas do candle anterior não executaram", lido_antes(),
         com_ordens(conta(), {PapelOrdem::PontaCompra, PapelOrdem::PontaVenda}), kAnterior, kAtual, {CP, AP}, nullptr, 1},
        {"alavancagem 2 na conta e 3 no setup", lido_antes(), conta(0, 0, 2.0), kAnterior, kAtual, {AL, AP}},
        {"sobrou só um stop nosso", lido_antes(), com_ordens(conta(), {PapelOrdem::Stop}), kAnterior, kAtual, {CT, AP}},
        {"as duas pontas coladas no preço", perto, conta(), kAnterior, kAtual, {},
         "Nenhuma ordem neste candle: a máxima está colada no preço e a mínima está colada no preço."},
        {"nem o lote mínimo", sem_risco, conta(), kAnterior, kAtual, {},
         "Nem o lote mínimo cabe no risco do setup: nenhuma ordem foi enviada."},
        {"mesmo candle, pontas no livro", armada, com_ordens(conta(), {PapelOrdem::PontaCompra}), kAnterior, kAtual, {},
         nullptr},
        // A stop left by a trade that ended (its cancel refused) beside the tips resting now goes
        // alone: it would act on what comes next.
        {"mesmo candle, pontas no livro e um stop que sobrou", armada,
         com_ordens(conta(), {PapelOrdem::PontaCompra, PapelOrdem::Stop}), kAnterior, kAtual, {CO}, nullptr},
        {"candle novo, pontas no livro e um alvo que sobrou", lido_antes(),
         com_ordens(conta(), {PapelOrdem::PontaCompra, PapelOrdem::Alvo}), kAnterior, kAtual, {CO, CP, AP}, nullptr, 1},
        {"mesmo candle, as pontas saíram do livro", armada, conta(), kAnterior, kAtual, {},
         "Nenhuma ponta ficou no livro neste candle."},
        {"alavancagem 2,5 vira 3", meia, conta(0, 0, 1.0), kAnterior, kAtual, {AL, AP}},
        {"alavancagem 0,4 vira 1", pouca, conta(0, 0, 2.0), kAnterior, kAtual, {AL, AP}},
        // Tips the setup no longer counts as resting were left by a lost cancel.
        {"primeira leitura com ponta que sobrou", real_ligado(), com_ordens(conta(), {PapelOrdem::PontaCompra}),
         kAnterior, kAtual, {CP}},
        {"mesmo candle, ponta que sobrou", sem_livro_no_mesmo_candle(),
         com_ordens(conta(), {PapelOrdem::PontaVenda}), kAnterior, kAtual, {CP}},
    };
    for (Caso c : casos) {
        auto cmds = c.carteira.passo_real(c.conta, c.anterior, c.atual, kAgora);
        std::vector<std::size_t> tipos;
        for (const auto& x : cmds) tipos.push_back(x.valor.index());
        EXPECT_EQ(tipos, c.tipos) << c.nome;
        if (c.recado) {
            EXPECT_EQ(c.carteira.ultimo_recado, c.recado) << c.nome;
        }
        EXPECT_EQ(c.carteira.candles_sem_execucao, c.sem_execucao) << c.nome;
        if (!tipos.empty() && tipos.front() == AL) {
            const std::uint32_t esperado = std::string(c.nome).find("0,4") != std::string::npos ? 1 : 3;
            EXPECT_EQ(std::get<ComandoFuturos::Alavancagem>(cmds.front().valor).vezes, esperado) << c.nome;
        }
    }
}

TEST(PontasModoReal, SoAPontaDoSetupViraOperacaoDoPlacar) {
    // The buy tip rested at 59700 and filled as maker: the trade is booked and protected.
    Carteira c = lido_antes();
    c.no_livro = armadas_de_antes();
    c.candle_lido = DataHora{kAtual.hora};
    data::ContaFuturos cf = conta(0.01, 59700.0);
    cf.ordens.push_back(ordem(PapelOrdem::PontaVenda));
    cf.negocios = {negocio(5000, 59700.0, 0.01, true, true, 0.12)};
    auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
    // The protection goes first: a cancel that fails never holds it back.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_TRUE(e<ComandoFuturos::CancelarPontas>(cmds[1]));
    const auto& p = std::get<ComandoFuturos::Proteger>(cmds[0].valor);
    EXPECT_EQ(p.quantidade, 0.01);
    EXPECT_NEAR(p.alvo, 59700.0 * 1.0025, 1e-6);
    EXPECT_NEAR(p.stop, 59700.0 * (1 - 0.0069), 1e-6);
    ASSERT_EQ(c.operacoes.size(), 1u);
    const Operacao& o = c.operacoes[0];
    EXPECT_EQ(o.aberta.lado, Lado::Comprado);
    EXPECT_TRUE(o.apurado);
    EXPECT_EQ(o.inicio_ms, 5000u);
    EXPECT_EQ(o.taxas, 0.12);
    EXPECT_EQ(o.porque, "Executou na Binance a ordem da mínima do candle de 14/12 10:00 (59.700,00).");
    EXPECT_FALSE(c.no_livro);
    EXPECT_EQ(c.ultimo_recado, "comprado 0,010 BTC a 59.700,00 na Binance. Alvo 59.849,25, stop 59.288,07.");

    // The same position bought by hand at market, while the tip still rests: not ours, and the
    // tip leaves the book, since filled it would trade on the user's position.
    Carteira mao = lido_antes();
    mao.no_livro = armadas_de_antes();
    mao.candle_lido = DataHora{kAtual.hora};
    data::ContaFuturos manual = conta(0.01, 60020.0);
    manual.ordens.push_back(ordem(PapelOrdem::PontaCompra));
    manual.negocios = {negocio(5000, 60020.0, 0.01, true, false, 0.3)};
    const auto a_mao = mao.passo_real(manual, kAnterior, kAtual, kAgora);
    ASSERT_EQ(a_mao.size(), 1u);
    EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(a_mao[0]));
    EXPECT_TRUE(mao.operacoes.empty());
    EXPECT_TRUE(mao.no_livro);
    EXPECT_EQ(mao.ultimo_recado,
              "A conta está comprado 0,010 BTC a 60.020,00, e o app não pôs esta posição. Nada foi gravado no placar: "
              "resolva na Binance antes de continuar. O setup não arma pontas enquanto houver posição sua na conta. "
              "As pontas do setup saem do livro: executadas, elas mexeriam na sua posição.");

    // A short of 0.01 while only a buy tip was armed.
    Carteira so_compra = lido_antes();
    so_compra.no_livro = armadas_de_antes();
    so_compra.no_livro->venda.reset();
    EXPECT_TRUE(so_compra.passo_real(conta(-0.01, 60300.0), kAnterior, kAtual, kAgora).empty());
    EXPECT_TRUE(so_compra.operacoes.empty());
    EXPECT_NE(so_compra.ultimo_recado.find("A conta está vendido 0,010 BTC a 60.300,00"), std::string::npos);
}

TEST(PontasModoReal, PosicaoComOperacaoAberta) {
    // Scoreboard short, account long, and no fill to say how: the short is no longer in the
    // account, so it is booked closed at the price of now, saying that its exit was not read;
    // the long is the user's, and nothing is sent over it.
    Carteira lados = lido_antes();
    lados.operacoes.push_back(aberta(Lado::Vendido, 60300.0));
    EXPECT_TRUE(lados.passo_real(conta(0.01, 60300.0), kAnterior, kAtual, kAgora).empty());
    ASSERT_EQ(lados.operacoes.size(), 1u);
    EXPECT_FALSE(lados.operacoes[0].em_aberto());
    EXPECT_FALSE(lados.operacoes[0].apurado);
    EXPECT_NE(lados.ultimo_recado.find("o extrato da conta ainda não trouxe o negócio de saída"), std::string::npos);
    EXPECT_NE(lados.ultimo_recado.find("A posição que ficou na Binance (0,010 BTC) não é do setup"), std::string::npos)
        << lados.ultimo_recado;

    // Only the stop rests: the target goes back alone, the stop stays where it is.
    Carteira sem_alvo = lido_antes();
    sem_alvo.operacoes.push_back(aberta(Lado::Comprado, 59700.0));
    data::ContaFuturos so_stop = conta(0.01, 59700.0);
    so_stop.ordens.push_back(ordem(PapelOrdem::Stop));
    auto cmds = sem_alvo.passo_real(so_stop, kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(std::get<ComandoFuturos::ColocarAlvo>(cmds[0].valor),
              (ComandoFuturos::ColocarAlvo{0.01, sem_alvo.operacoes[0].aberta.alvo, Lado::Comprado}));
    EXPECT_EQ(sem_alvo.ultimo_recado, "comprado a 59.700,00, sem alvo no livro: repondo a proteção.");

    // Both in place.
    so_stop.ordens.push_back(ordem(PapelOrdem::Alvo));
    EXPECT_TRUE(sem_alvo.passo_real(so_stop, kAnterior, kAtual, kAgora).empty());
    EXPECT_EQ(sem_alvo.ultimo_recado,
              "comprado a 59.700,00 na Binance, alvo em 59.849,25 (0,26% daqui), stop em 59.288,07, os dois no livro.");

    // The time limit closes at market once; a close already pending is not asked again.
    Carteira tempo = lido_antes();
    tempo.setup.minutos_maximos = 5;
    tempo.operacoes.push_back(aberta(Lado::Comprado, 59700.0));
    cmds = tempo.passo_real(so_stop, kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_TRUE(e<ComandoFuturos::FecharAMercado>(cmds[0]));  // the close first, the stop stays until it went
    EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(cmds[1]));
    EXPECT_EQ(tempo.motivo_pedido, Motivo::Tempo);
    EXPECT_TRUE(tempo.passo_real(so_stop, kAnterior, kAtual, kAgora).empty());
}

// A long trade of 0.01 from the buy tip; the sell tip, whose cancel the market beat, fills 0.015:
// 0.01 of it is the trade's exit, and the rest a short of the setup's own. The trade is booked
// closed at the tip's price, the short is a new trade protected at once, and only then the long's
// stop and target (selling, the wrong side now) leave. The fill's fee is shared by quantity.
TEST(PontasModoReal, PontaDoOutroLadoQuePassaDaSaidaAbreAOperacaoNova) {
    Carteira c = lido_antes();
    c.operacoes.push_back(aberta(Lado::Comprado, 59700.0, 0.01));
    c.pontas_enviadas = {{11, "qorp-pc-1"}, {12, "qorp-pv-1"}};
    data::ContaFuturos cf = conta(-0.005, 60300.0);
    NegocioFuturos entrada = negocio(1000, 59700.0, 0.01, true, true, 0.12);
    entrada.id_ordem = 11;
    NegocioFuturos virada = negocio(2000, 60300.0, 0.015, false, true, 0.18, 6.0);
    virada.id_ordem = 12;
    cf.negocios = {entrada, virada};
    cf.ordens = {ordem(PapelOrdem::Stop), ordem(PapelOrdem::Alvo)};
    const auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_EQ(c.operacoes.size(), 2u) << c.ultimo_recado;
    const Operacao& velha = c.operacoes[0];
    ASSERT_TRUE(velha.fim);
    EXPECT_EQ(velha.preco_saida, 60300.0);
    EXPECT_NEAR(*velha.taxas, 0.12 + 0.18 * 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(*velha.resultado, 6.0 - 0.12 - 0.12, 1e-9);
    const Operacao& nova = c.operacoes[1];
    EXPECT_FALSE(nova.fim);
    EXPECT_EQ(nova.aberta.lado, Lado::Vendido);
    EXPECT_NEAR(nova.aberta.quantidade, 0.005, 1e-12);
    EXPECT_NEAR(nova.aberta.preco, 60300.0, 1e-9);
    EXPECT_NEAR(*nova.taxas, 0.06, 1e-9);
    // The long's exits, on the wrong side now, leave first (a refused protection stops its batch),
    // then the short's protection goes in,
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(std::get<ComandoFuturos::CancelarOrdens>(cmds[0].valor).ids_cliente,
              (std::vector<std::string>{"qorp-st-1", "qorp-al-1"}));
    const auto& proteger = std::get<ComandoFuturos::Proteger>(cmds[1].valor);
    EXPECT_EQ(proteger.lado, Lado::Vendido);
    EXPECT_NEAR(proteger.quantidade, 0.005, 1e-12);
    // and the tips of the candle, whether listed or not.
    EXPECT_TRUE(e<ComandoFuturos::CancelarPontas>(cmds[2]));
    EXPECT_NE(c.ultimo_recado.find("A ponta de venda passou da saída e abriu uma operação nova"), std::string::npos)
        << c.ultimo_recado;

    // Another sell tip of the setup's then fills 0.02 (its cancel lost too): the short grows by it,
    // to 0.025, not by the 0.01 of the crossing fill that closed the long.
    data::ContaFuturos cresceu = cf;
    cresceu.posicao.quantidade = -0.025;
    NegocioFuturos outra = negocio(3000, 60300.0, 0.02, false, true, 0.24);
    outra.id_ordem = 13;
    c.pontas_enviadas.push_back({13, "qorp-pv-2"});
    cresceu.negocios.push_back(outra);
    cresceu.ordens.clear();
    c.passo_real(cresceu, kAnterior, kAtual, kAgora);
    ASSERT_TRUE(c.operacao_aberta());
    EXPECT_NEAR(c.operacao_aberta()->aberta.quantidade, 0.025, 1e-12) << c.ultimo_recado;
    EXPECT_NEAR(c.partes_lidas->setup, -0.025, 1e-12);
}

// The pair of the candle before filled on both sides as its cancels went out (no longer counted
// as resting), and the user then sold 0.004 by hand: the sell tip's fill is not that position's
// entry. The round trip is booked, and nothing is protected or closed over the user's short.
TEST(PontasModoReal, ParAntigoQueSeDesfezNaoTomaAPosicaoAMao) {
    Carteira c = lido_antes();
    c.pontas_enviadas = {{11, "qorp-pc-1"}, {12, "qorp-pv-1"}};
    data::ContaFuturos cf = conta(-0.004, 60000.0);
    NegocioFuturos compra = negocio(1000, 59700.0, 0.01, true, true);
    compra.id_ordem = 11;
    NegocioFuturos venda = negocio(2000, 60300.0, 0.01, false, true, 0.0, 6.0);
    venda.id_ordem = 12;
    NegocioFuturos a_mao = negocio(3000, 60000.0, 0.004, false, false);
    a_mao.id_ordem = 99;
    cf.negocios = {compra, venda, a_mao};
    auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
    EXPECT_TRUE(std::ranges::none_of(cmds, [](const ComandoFuturos& x) {
        return e<ComandoFuturos::Proteger>(x) || e<ComandoFuturos::FecharAMercado>(x);
    })) << c.ultimo_recado;
    cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_FALSE(c.operacoes.empty());
    EXPECT_FALSE(c.operacao_aberta()) << c.ultimo_recado;
    EXPECT_NEAR(*c.operacoes.back().resultado, 6.0, 1e-9);
    EXPECT_TRUE(std::ranges::none_of(cmds, [](const ComandoFuturos& x) {
        return e<ComandoFuturos::Proteger>(x) || e<ComandoFuturos::FecharAMercado>(x);
    }));
}

TEST(PontasModoReal, SaidaNaContaLancadaNoPlacar) {
    struct Caso {
        const char* nome;
        std::vector<NegocioFuturos> negocios;
        std::optional<Motivo> pedido;
        Motivo motivo;
        double preco;
        bool apurado;
        const char* recado;
    };
    // The entry is the buy tip's (order 11); the exit, the target's (21) or the close's (22).
    const auto da_ordem = [](NegocioFuturos n, std::int64_t id_ordem, std::int64_t id) {
        n.id_ordem = id_ordem;
        n.id = id;
        return n;
    };
    const NegocioFuturos entrada = da_ordem(negocio(1000, 100.0, 0.01, true, true, 0.1), 11, 1);
    const std::vector<NegocioFuturos> alvo = {entrada, da_ordem(negocio(2000, 100.0, 0.004, false, true, 0.2, 0.3), 21, 2),
                                              da_ordem(negocio(2001, 110.0, 0.006, false, true, 0.3, 0.6), 21, 3)};
    std::vector<NegocioFuturos> a_mao = alvo;
    for (std::size_t i = 1; i < a_mao.size(); ++i) a_mao[i].id_ordem = 22;
    const Caso casos[] = {
        {"alvo executado", alvo, std::nullopt, Motivo::Alvo, 106.0, true,
         "Fechou por alvo a 106,00 na Binance: -0,54 USDT, com 0,60 de taxa."},
        {"fechada à mão", a_mao, Motivo::Mao, Motivo::Mao, 106.0, true, nullptr},
        {"sem o negócio de saída ainda", {entrada}, std::nullopt, Motivo::Stop,
         121.0, false,
         "Fechou por stop a 121,00 na Binance: -0,10 USDT, com 0,10 de taxa. (o extrato da conta ainda não trouxe o "
         "negócio de saída)"},
    };
    for (const Caso& c : casos) {
        Carteira cart = lido_antes();
        cart.ultimo_preco = 0;
        cart.operacoes.push_back(aberta(Lado::Comprado, 100.0));
        cart.motivo_pedido = c.pedido;
        cart.pontas_enviadas = {{11, "qorp-pc-1"}};
        cart.saidas_da_operacao = {21, 22};
        cart.alvos_da_operacao = {21};
        cart.fechamentos_da_operacao = {22};
        data::ContaFuturos cf = conta();
        cf.posicao.preco_marca = 120.0;
        cf.negocios = c.negocios;
        cf.ordens.push_back(ordem(PapelOrdem::Alvo));
        const data::Candle atual = candle(5, 121, 121, 121, 121);
        auto cmds = cart.passo_real(cf, kAnterior, atual, kAgora);
        ASSERT_EQ(cmds.size(), 1u) << c.nome;  // the target left over goes
        EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(cmds[0]));
        const Operacao& o = cart.operacoes.back();
        EXPECT_EQ(o.motivo, c.motivo) << c.nome;
        EXPECT_NEAR(*o.preco_saida, c.preco, 1e-9) << c.nome;
        EXPECT_EQ(o.apurado, c.apurado) << c.nome;
        EXPECT_EQ(o.fim, kAgora);
        EXPECT_FALSE(cart.motivo_pedido);
        // The next readings start after the last fill read, the setup flat there.
        EXPECT_EQ(cart.negocios_desde_ms, c.negocios.back().hora_ms) << c.nome;
        EXPECT_EQ(cart.negocios_desde_id, c.negocios.back().id) << c.nome;
        if (c.recado) {
            EXPECT_EQ(cart.ultimo_recado, c.recado) << c.nome;
        }
    }
}

TEST(PontasModoReal, DesligadoSoCuidaDoQueEDeleNaCorretora) {
    // Nothing of its own: "Desligado." and nothing sent, whatever the account holds.
    Carteira nada = lido_antes();
    nada.ligado = false;
    EXPECT_TRUE(nada.passo_real(conta(0.5, 61000.0), kAnterior, kAtual, kAgora).empty());
    EXPECT_EQ(nada.ultimo_recado, "Desligado.");

    // Tips of its own still resting after a switch-off: they go, and are forgotten once gone.
    Carteira pontas = lido_antes();
    pontas.ligado = false;
    pontas.no_livro = armadas_de_antes();
    data::ContaFuturos com_pontas = conta();
    com_pontas.ordens.push_back(ordem(PapelOrdem::PontaCompra));
    auto cmds = pontas.passo_real(com_pontas, kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(cmds[0]));
    EXPECT_TRUE(pontas.no_livro);
    EXPECT_TRUE(pontas.passo_real(conta(), kAnterior, kAtual, kAgora).empty());
    EXPECT_FALSE(pontas.no_livro);

    // A tip that filled while the cancellation was on its way is its own: protected, not armed again.
    Carteira corrida = lido_antes();
    corrida.ligado = false;
    corrida.no_livro = armadas_de_antes();
    data::ContaFuturos vendida = conta(-0.01, 60300.0);
    vendida.negocios = {negocio(5000, 60300.0, 0.01, false, true, 0.12)};
    cmds = pontas::conferir_sem_candles(corrida, vendida, kAgora);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_TRUE(e<ComandoFuturos::Proteger>(cmds[0]));
    EXPECT_EQ(corrida.operacoes.size(), 1u);
    EXPECT_FALSE(corrida.ligado);
}

// A position grown by hand on the same side while the setup's trade is open: the setup
// protects and closes only its own quantity, and books its exit when only the user's part is left.
TEST(PontasModoReal, PosicaoCrescidaAMaoFicaComAParteDoUsuario) {
    auto ordem_de = [](PapelOrdem papel, double q) {
        OrdemAberta o = ordem(papel);
        o.quantidade = q;
        return o;
    };
    {
        // A stop that closes the whole position (listed without a quantity) is not the setup's
        // protection of a grown position: one of the trade's quantity goes in, then it leaves.
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        data::ContaFuturos cf = conta(0.03, 60100.0);
        cf.ordens = {ordem_de(PapelOrdem::Alvo, 0.01), ordem_de(PapelOrdem::Stop, 0.0)};
        auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(std::get<ComandoFuturos::ColocarStop>(cmds[0].valor).quantidade, 0.01);
        EXPECT_EQ(std::get<ComandoFuturos::CancelarOrdens>(cmds[1].valor).ids_cliente,
                  std::vector<std::string>{"qorp-st-1"});
        EXPECT_NE(c.ultimo_recado.find("0,020 BTC além dos 0,010 do setup são seus"), std::string::npos)
            << c.ultimo_recado;
    }
    {
        // A target as large as the stop that leaves goes in the same batch, before the new stop:
        // filled, it would sell the user's part, and a refused stop (which ends the batch) must
        // not keep it on the book. The next reading puts one of the part back.
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        data::ContaFuturos cf = conta(0.03, 60100.0);
        cf.ordens = {ordem_de(PapelOrdem::Alvo, 0.02), ordem_de(PapelOrdem::Stop, 0.02)};
        auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
        ASSERT_EQ(cmds.size(), 3u);
        EXPECT_EQ(std::get<ComandoFuturos::CancelarOrdens>(cmds[0].valor).ids_cliente,
                  std::vector<std::string>{"qorp-al-1"});
        EXPECT_EQ(std::get<ComandoFuturos::ColocarStop>(cmds[1].valor).quantidade, 0.01);
        EXPECT_EQ(std::get<ComandoFuturos::CancelarOrdens>(cmds[2].valor).ids_cliente,
                  std::vector<std::string>{"qorp-st-1"});
    }
    {
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        data::ContaFuturos cf = conta(0.03, 60100.0);
        cf.ordens = {ordem_de(PapelOrdem::Alvo, 0.01), ordem_de(PapelOrdem::Stop, 0.01)};
        EXPECT_TRUE(c.passo_real(cf, kAnterior, kAtual, kAgora).empty());
        // The time limit closes the trade's quantity only, and takes the target off first: one
        // filling meanwhile stops the run before the close could take the user's part.
        c.setup.minutos_maximos = 1;
        auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
        ASSERT_EQ(cmds.size(), 3u);
        EXPECT_TRUE(e<ComandoFuturos::CancelarAlvo>(cmds[0]));
        EXPECT_EQ(std::get<ComandoFuturos::FecharAMercado>(cmds[1].valor).quantidade, 0.01);
        EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(cmds[2]));
    }
    {
        // The setup's stop filled (0.01 sold as taker, by the order it became); 0.02 of the user's stay.
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        c.saidas_da_operacao = {31};
        data::ContaFuturos cf = conta(0.02, 60100.0);
        cf.ordens = {ordem_de(PapelOrdem::Alvo, 0.01)};
        cf.negocios = {negocio(6000, 59586.0, 0.01, false, false, 0.3, -4.14)};
        cf.negocios[0].id_ordem = 31;
        auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(cmds[0]));
        const Operacao& o = c.operacoes.back();
        ASSERT_TRUE(o.fim);
        EXPECT_EQ(o.motivo, Motivo::Stop);
        EXPECT_EQ(o.preco_saida, 59586.0);
        EXPECT_NE(c.ultimo_recado.find("não é do setup"), std::string::npos) << c.ultimo_recado;
    }
}

// An entry tip whose cancel was lost goes on the next reading, whatever the trade is doing.
// Switched off with nothing of ours left on the book, the account holds a position that a
// known tip of the setup's filled (its cancel lost to the market): it is the setup's own, booked
// and protected. A position no tip of ours explains is still left alone.
TEST(PontasModoReal, DesligadoAindaProtegeOQueAPontaDoSetupExecutou) {
    Carteira c = real_ligado();
    c.ligado = false;
    c.pontas_enviadas = {{11, "qorp-pc-1"}};
    data::ContaFuturos cf = conta(0.01, 59700.0);
    NegocioFuturos n = negocio(1000, 59700.0, 0.01, true, true);
    n.id_ordem = 11;
    cf.negocios = {n};
    const auto cmds = conferir_sem_candles(c, cf, kAgora);
    ASSERT_TRUE(c.operacao_aberta()) << c.ultimo_recado;
    EXPECT_NEAR(c.operacao_aberta()->aberta.quantidade, 0.01, 1e-12);
    ASSERT_FALSE(cmds.empty());
    EXPECT_TRUE(std::ranges::any_of(cmds, [](const ComandoFuturos& x) { return e<ComandoFuturos::Proteger>(x); }));

    Carteira alheia = real_ligado();
    alheia.ligado = false;
    alheia.pontas_enviadas = {{11, "qorp-pc-1"}};
    cf.negocios[0].id_ordem = 99;
    cf.negocios[0].maker = false;
    EXPECT_TRUE(conferir_sem_candles(alheia, cf, kAgora).empty());
    EXPECT_EQ(alheia.ultimo_recado, "Desligado.");
}

TEST(PontasModoReal, PontaQueSobrouECanceladaNaLeituraSeguinte) {
    auto protegida = [] {
        data::ContaFuturos cf = conta(0.01, 60000.0);
        cf.ordens = {ordem(PapelOrdem::Alvo), ordem(PapelOrdem::Stop), ordem(PapelOrdem::PontaVenda)};
        return cf;
    };
    Carteira c = lido_antes();
    c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
    auto cmds = c.passo_real(protegida(), kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_TRUE(e<ComandoFuturos::CancelarPontas>(cmds[0]));

    // Unprotected: the protection first, then the tip.
    data::ContaFuturos sem_protecao = conta(0.01, 60000.0);
    sem_protecao.ordens = {ordem(PapelOrdem::PontaVenda)};
    cmds = c.passo_real(sem_protecao, kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_TRUE(e<ComandoFuturos::Proteger>(cmds[0]));
    EXPECT_TRUE(e<ComandoFuturos::CancelarPontas>(cmds[1]));

    // Flat after the exit, with the tip still resting.
    data::ContaFuturos plana = conta();
    plana.ordens = {ordem(PapelOrdem::PontaVenda)};
    cmds = c.passo_real(plana, kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_TRUE(e<ComandoFuturos::CancelarTudo>(cmds[0]));
}

// What goes back when the protection is incomplete: the target alone while a stop of the
// trade stands; the whole protection when the stop is missing or is not the trade's.
TEST(PontasModoReal, SoOAlvoVoltaQuandoOStopEstaDePe) {
    auto ordem_de = [](PapelOrdem papel, double q) {
        OrdemAberta o = ordem(papel);
        o.quantidade = q;
        return o;
    };
    auto outro_id = [](OrdemAberta o, std::string id) {
        o.id_cliente = std::move(id);
        return o;
    };
    auto comprando = [&](OrdemAberta o, std::string id) {
        o.vende = false;
        return outro_id(std::move(o), std::move(id));
    };
    const std::string so_o_alvo = "pôr só o alvo de 0,010 BTC comprado em 60.150,00";
    const std::string proteger = "proteger 0,010 BTC comprado: alvo 60.150,00, stop 59.586,00";
    const std::string cancelar_tudo = "cancelar tudo o que é nosso";
    const struct {
        const char* nome;
        double posicao;
        std::vector<OrdemAberta> ordens;
        std::vector<std::string> esperado;
    } casos[] = {
        {"stop da quantidade", 0.01, {ordem_de(PapelOrdem::Stop, 0.01)}, {so_o_alvo}},
        {"stop da posição inteira", 0.01, {ordem_de(PapelOrdem::Stop, 0.0)}, {so_o_alvo}},
        {"ponta que sobrou sai antes",
         0.01,
         {ordem_de(PapelOrdem::Stop, 0.01), ordem_de(PapelOrdem::PontaVenda, 0.01)},
         {"cancelar as pontas", so_o_alvo}},
        // A stop for part of the trade stands; the rest gets its own protection, none is lifted.
        {"stop de outra quantidade", 0.01, {ordem_de(PapelOrdem::Stop, 0.004)},
         {"proteger 0,006 BTC comprado: alvo 60.150,00, stop 59.586,00"}},
        // A stop of the whole position would take the user's part too: one of the part goes in
        // first, and only then the old one leaves.
        {"posição crescida e stop da posição inteira",
         0.03,
         {ordem_de(PapelOrdem::Stop, 0.0)},
         {"trocar o stop por um de 0,010 BTC comprado em 59.586,00", "cancelar qorp-st-1"}},
        {"posição crescida e stop do setup", 0.03, {ordem_de(PapelOrdem::Stop, 0.01)}, {so_o_alvo}},
        {"sem stop, com alvo", 0.01, {ordem_de(PapelOrdem::Alvo, 0.01)}, {cancelar_tudo, proteger}},
        {"sem nada", 0.01, {}, {proteger}},
        // A stop larger than the setup's part would take the user's: one of the part goes in, and
        // only then the old one leaves.
        {"stop maior que a parte do setup",
         0.03,
         {ordem_de(PapelOrdem::Stop, 0.015), ordem_de(PapelOrdem::Alvo, 0.01)},
         {"trocar o stop por um de 0,010 BTC comprado em 59.586,00", "cancelar qorp-st-1"}},
        // The stop of the part went in at an earlier reading and the old one's cancel failed: the
        // old one leaves, and no third stop is added.
        {"stop da parte já no livro ao lado do maior",
         0.03,
         {ordem_de(PapelOrdem::Stop, 0.015), outro_id(ordem_de(PapelOrdem::Stop, 0.01), "qorp-st-2"),
          ordem_de(PapelOrdem::Alvo, 0.01)},
         {"cancelar qorp-st-1"}},
        // A target larger than the part (a stop of part of it filled) leaves; the stop holds, and
        // the next reading puts a target of the part back.
        {"alvo maior que a parte do setup",
         0.03,
         {ordem_de(PapelOrdem::Stop, 0.01), ordem_de(PapelOrdem::Alvo, 0.015)},
         {"cancelar qorp-al-1"}},
        // A stop and a target left by a short trade buy: they cover nothing of a long and leave
        // first, so that a refused protection (which stops the batch) never keeps them; a failed
        // cancel of theirs does not hold the protection back.
        {"stop e alvo do outro lado", 0.01, {comprando(ordem_de(PapelOrdem::Stop, 0.01), "qorp-st-2"),
                                             comprando(ordem_de(PapelOrdem::Alvo, 0.01), "qorp-al-2")},
         {"cancelar qorp-st-2, qorp-al-2", proteger}},
        {"stop do outro lado ao lado do stop certo",
         0.01,
         {ordem_de(PapelOrdem::Stop, 0.01), ordem_de(PapelOrdem::Alvo, 0.01),
          comprando(ordem_de(PapelOrdem::Stop, 0.01), "qorp-st-2")},
         {"cancelar qorp-st-2"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        data::ContaFuturos cf = conta(caso.posicao, 60000.0);
        cf.ordens = caso.ordens;
        std::vector<std::string> feitos;
        for (const auto& cmd : c.passo_real(cf, kAnterior, kAtual, kAgora)) feitos.push_back(data::rotulo_comando_futuros(cmd));
        EXPECT_EQ(feitos, caso.esperado);
    }
}

// The trade's exit is booked by the order that took the setup's part, its exits being known: a sale
// by hand is "à mão" (never "stop" for being a taker fill), and a target placed past the market,
// which fills at once as a taker, is the target.
TEST(PontasModoReal, MotivoDaSaidaPelaOrdemQueLevouAParteDoSetup) {
    struct Caso {
        const char* nome;
        NegocioFuturos saida;
        Motivo motivo;
    };
    NegocioFuturos mao = negocio(3000, 60050.0, 0.01, false, false, 0.3);
    mao.id_ordem = 500;  // the user's own order
    NegocioFuturos alvo = negocio(3000, 60200.0, 0.01, false, false, 0.3);
    alvo.id_ordem = 21;
    NegocioFuturos stop = negocio(3000, 59586.0, 0.01, false, false, 0.3);
    stop.id_ordem = 22;
    const Caso casos[] = {{"venda à mão", mao, Motivo::Mao},
                          {"alvo que executou a mercado", alvo, Motivo::Alvo},
                          {"stop", stop, Motivo::Stop}};
    for (const Caso& k : casos) {
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        c.pontas_enviadas = {{11, "qorp-pc-1"}};
        c.saidas_da_operacao = {21, 22};
        c.alvos_da_operacao = {21};
        c.stops_da_operacao = {"qorp-st-1"};
        data::ContaFuturos cf = conta();
        NegocioFuturos entrada = negocio(1000, 60000.0, 0.01, true, true, 0.1);
        entrada.id_ordem = 11;
        cf.negocios = {entrada, k.saida};
        OrdemAberta o = ordem(PapelOrdem::Stop);  // still listed: the exit is booked at once
        o.id_cliente = "qorp-st-1";
        cf.ordens = {o};
        c.passo_real(cf, kAnterior, kAtual, kAgora);
        ASSERT_TRUE(c.operacoes.back().fim) << k.nome;
        EXPECT_EQ(c.operacoes.back().motivo, k.motivo) << k.nome << ": " << c.ultimo_recado;
    }
}

// The user is short 0,038 by hand and the setup's buy tip fills 0,240: only the 0,202 left after
// the user's short is the setup's, at this reading and every later one, and its stop never grows
// to take what the user buys by hand afterwards.
TEST(PontasModoReal, AOperacaoNaoCresceAlemDaParteDoSetup) {
    Carteira c = lido_antes();
    c.no_livro = armadas_de_antes();
    c.pontas_enviadas = {{11, "qorp-pc-1"}};
    NegocioFuturos do_usuario = negocio(500, 59800.0, 0.038, false, false, 0.1);
    do_usuario.id_ordem = 500;
    NegocioFuturos da_ponta = negocio(1000, 59700.0, 0.24, true, true, 0.5);
    da_ponta.id_ordem = 11;
    data::ContaFuturos cf = conta(0.202, 59700.0);
    cf.negocios = {do_usuario, da_ponta};
    auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_TRUE(c.operacao_aberta());
    EXPECT_NEAR(c.operacao_aberta()->aberta.quantidade, 0.202, 1e-9);
    auto com_quantidade = [](PapelOrdem papel, double q) {
        OrdemAberta o = ordem(papel);
        o.quantidade = q;
        return o;
    };
    cf.ordens = {com_quantidade(PapelOrdem::Alvo, 0.202), com_quantidade(PapelOrdem::Stop, 0.202)};
    for (int leitura = 0; leitura < 2; ++leitura) {
        cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
        EXPECT_NEAR(c.operacao_aberta()->aberta.quantidade, 0.202, 1e-9) << c.ultimo_recado;
        for (const auto& x : cmds) {
            if (auto* p = std::get_if<ComandoFuturos::Proteger>(&x.valor)) ADD_FAILURE() << p->quantidade;
            if (auto* p = std::get_if<ComandoFuturos::ColocarStop>(&x.valor)) ADD_FAILURE() << p->quantidade;
        }
        // The user buys 0,050 by hand: the setup's part stays 0,202.
        NegocioFuturos compra = negocio(4000, 60000.0, 0.05, true, false, 0.1);
        compra.id_ordem = 501;
        cf.negocios.push_back(compra);
        cf.posicao.quantidade = 0.252;
    }
}

// A stop of the trade looked up and found at its end with no order of its own (finished with nothing
// executed, cancelled, expired, refused) is no longer watched: it is not asked again at every reading.
// The stop left the book and the account shows a sale no order explains. With a part of the
// user's in the account the two readings of it (the stop's exit or a sale by hand) leave different
// parts to the setup: until the look-up answers, a stop goes in only for what is the setup's in
// both (one of the larger part would close the user's if the old one filled), none leaves (the
// part may be the larger one), and the tab says what is bare or covered beyond the part meanwhile:
// with no stop standing, the whole part until the new one goes in (it may be refused).
// A sale the user's part alone could have made is looked up all the same. With nothing of the
// user's, the part is the same either way: it is protected, and the look-up goes along.
TEST(PontasModoReal, StopSumidoEmConferencia) {
    const std::string por = "pôr um stop de 0,006 BTC comprado em 59.586,00";
    const struct {
        const char* nome;
        double posicao;  // after the sale by no order of ours
        double venda;
        double de_pe;    // another stop of the trade still listed, 0 for none
        std::vector<std::string> comandos;
        const char* sem_stop;  // what the tab says is bare; null when protected
    } casos[] = {
        {"com 0,003 do usuário", 0.009, 0.004, 0.0, {"conferir o stop qorp-st-9", por},
         "Até o stop novo, de 0,006 BTC, entrar, 0,009 BTC do setup ficam sem stop. Até a resposta, 0,003 BTC do "
         "setup ficam sem stop."},
        // The other stop closes 0,010, more than the part either way: it stays until the answer
        // (taken off, it would leave the part bare if the old one did not fill), and the tab says so.
        {"stop no livro maior que a parte", 0.009, 0.004, 0.01, {"conferir o stop qorp-st-9"},
         "Até a resposta, o stop no livro fecha 0,010 BTC, mais que os 0,009 BTC do setup: se foi o stop que "
         "executou, só 0,006 BTC são do setup."},
        {"venda que cabe na parte do usuário", 0.03, 0.01, 0.0, {"conferir o stop qorp-st-9"},
         "Até a resposta, 0,010 BTC do setup ficam sem stop."},
        // The other stop closes just the part the ledger leaves, but read as the stop's, the sale
        // took the setup's 0,010 whole (or all but 0,002): what stands is then on the user's.
        {"stop no livro do tamanho da parte, e nada do setup se o stop vendeu", 0.003, 0.01, 0.003,
         {"conferir o stop qorp-st-9"},
         "Até a resposta, o stop no livro fecha 0,003 BTC: se foi o stop que executou, nada disso é do setup."},
        {"stop no livro do tamanho da parte, e menos do setup se o stop vendeu", 0.005, 0.008, 0.005,
         {"conferir o stop qorp-st-9"},
         "Até a resposta, o stop no livro fecha 0,005 BTC: se foi o stop que executou, só 0,002 BTC são do setup."},
        {"só do setup", 0.006, 0.004, 0.0,
         {"proteger 0,006 BTC comprado: alvo 60.150,00, stop 59.586,00", "conferir o stop qorp-st-9"}, nullptr},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        c.stops_da_operacao = {"qorp-st-9"};
        data::ContaFuturos cf = conta(k.posicao, 60000.0);
        if (k.de_pe > 0.0) {
            c.stops_da_operacao.push_back("qorp-st-1");
            cf.ordens = {ordem(PapelOrdem::Stop)};
            cf.ordens[0].quantidade = k.de_pe;
        }
        cf.negocios = {negocio(6000, 59900.0, k.venda, false, false, 0.1)};
        cf.negocios[0].id_ordem = 77;
        std::vector<std::string> rotulos;
        for (const auto& x : c.passo_real(cf, kAnterior, kAtual, kAgora)) rotulos.push_back(data::rotulo_comando_futuros(x));
        EXPECT_EQ(rotulos, k.comandos) << c.ultimo_recado;
        if (k.sem_stop) {
            EXPECT_NE(c.ultimo_recado.find(fmt::format("saída de {} BTC", texto_da_quantidade(k.venda))),
                      std::string::npos)
                << c.ultimo_recado;
            EXPECT_NE(c.ultimo_recado.find(k.sem_stop), std::string::npos) << c.ultimo_recado;
        }
    }
}

// A round trip of the user's (bought 0.003, sold it) was read, and a later reading still listed the
// stop: that sale cannot be the stop's. At the next reading the stop is gone, the user bought 0.005
// more and an order not the setup's sold 0.006. Read as the stop's, that sale left the setup 0.004,
// which gets a stop of its own while the look-up goes; the earlier sale takes nothing off it. (At
// the reading that first showed the round trip, the stop could have triggered between the listing
// of the book and that of the fills: only a later listing rules it out.)
TEST(PontasModoReal, StopSumidoNaoContaAVendaLidaComEleAindaNoLivro) {
    Carteira c = lido_antes();
    c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
    data::ContaFuturos cf = conta(0.01, 60000.0);
    OrdemAberta stop = ordem(PapelOrdem::Stop);
    stop.id_cliente = "qorp-st-9";
    stop.quantidade = 0.01;
    cf.ordens = {stop};
    cf.negocios = {negocio(5000, 60010.0, 0.003, true, false, 0.1), negocio(5500, 59990.0, 0.003, false, false, 0.1)};
    cf.negocios[0].id_ordem = 70;
    cf.negocios[1].id_ordem = 71;
    for (int leitura = 0; leitura < 2; ++leitura) c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_EQ(c.stops_da_operacao, std::vector<std::string>{"qorp-st-9"});
    cf.posicao.quantidade = 0.009;
    cf.ordens.clear();
    cf.negocios.push_back(negocio(6000, 60000.0, 0.005, true, false, 0.1));
    cf.negocios.push_back(negocio(6100, 59580.0, 0.006, false, false, 0.1));
    cf.negocios[2].id_ordem = 72;
    cf.negocios[3].id_ordem = 77;
    std::vector<std::string> rotulos;
    for (const auto& x : c.passo_real(cf, kAnterior, kAtual, kAgora)) rotulos.push_back(data::rotulo_comando_futuros(x));
    EXPECT_EQ(rotulos, (std::vector<std::string>{"conferir o stop qorp-st-9", "pôr um stop de 0,004 BTC comprado em 59.586,00"}))
        << c.ultimo_recado;
    EXPECT_NE(c.ultimo_recado.find("saída de 0,006 BTC"), std::string::npos) << c.ultimo_recado;
}

// The buy tip of order 50 was sent, and the account of `posicao` lists one stop of ours,
// "qorp-st-8", of `stop` BTC.
data::ContaFuturos com_o_stop_listado(Carteira& c, double posicao, double entrada, double stop) {
    c.pontas_enviadas.push_back({50, "qorp-pc-1"});
    data::ContaFuturos cf = conta(posicao, entrada);
    OrdemAberta o = ordem(PapelOrdem::Stop);
    o.id_cliente = "qorp-st-8";
    o.quantidade = stop;
    cf.ordens = {o};
    return cf;
}

data::NegocioFuturos da_ordem(std::int64_t id, data::NegocioFuturos n) {
    n.id_ordem = id;
    return n;
}

// The buy tip filled `parte` at 59 700, read with the stop "qorp-st-8" of `stop` BTC and the `outras`
// orders of ours listed, `leituras` times: the trade is open and that stop is its own. The account,
// for the next reading.
struct Listada {
    double stop;
    double parte = 0.01;
    std::vector<OrdemAberta> outras = {};
    int leituras = 1;
};
data::ContaFuturos aberta_com_o_stop_listado(Carteira& c, const Listada& l) {
    data::ContaFuturos cf = com_o_stop_listado(c, l.parte, 59700.0, l.stop);
    cf.ordens.insert(cf.ordens.end(), l.outras.begin(), l.outras.end());
    cf.negocios = {da_ordem(50, negocio(5000, 59700.0, l.parte, true, true, 0.1))};
    for (int i = 0; i < l.leituras; ++i) c.passo_real(cf, kAnterior, kAtual, kAgora);
    EXPECT_TRUE(c.operacao_aberta()) << c.ultimo_recado;
    EXPECT_NE(std::ranges::find(c.stops_da_operacao, "qorp-st-8"), c.stops_da_operacao.end());
    return cf;
}

// What one reading of `cf` sends, by the commands' labels.
std::vector<std::string> rotulos_da_leitura(Carteira& c, const data::ContaFuturos& cf) {
    std::vector<std::string> rotulos;
    for (const auto& x : c.passo_real(cf, kAnterior, kAtual, kAgora)) rotulos.push_back(data::rotulo_comando_futuros(x));
    return rotulos;
}

// A stop left on the book by an earlier trade (its cancel held back) stands on the closing side
// when the buy tip fills: the reading that opens the trade counts it as the trade's cover, so it
// is the trade's stop from that reading on. The user then buys 0.02 of his own and the market runs
// through that stop before another listing: its sale is looked up as the trade's stop's, not read
// as the user's (which would leave 0.01 of the user's taken for the setup's).
TEST(PontasModoReal, StopDeAntesContadoNaOperacaoNovaEDela) {
    Carteira c = lido_antes();
    data::ContaFuturos cf = aberta_com_o_stop_listado(c, {.stop = 0.01});
    ASSERT_TRUE(c.operacao_aberta());
    cf.posicao.quantidade = 0.02;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(71, negocio(6000, 60000.0, 0.02, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(6100, 59580.0, 0.01, false, false, 0.1)));
    const std::vector<std::string> rotulos = rotulos_da_leitura(c, cf);
    EXPECT_NE(std::ranges::find(rotulos, "conferir o stop qorp-st-8"), rotulos.end())
        << testing::PrintToString(rotulos) << " | " << c.ultimo_recado;
}

// The trade's 0.01 has a stop of only 0.004 on the book (the stop of the rest not in yet). The user
// buys 0.02 of his own, the stop triggers and sells 0.004, and the user sells by hand. Both sales are
// looked up as maybe the stop's, but a stop of 0.004 sold 0.004 at most. Read as the stop's, the
// setup keeps 0.006 and the user's sale takes his own part first: after a sale of 0.005 the setup
// keeps 0.006 either way, and that is the stop that goes in (not one of 0.001). After a sale of
// 0.025, more than his part, the last 0.001 is the setup's either way, and keeps a stop.
struct VendaDepoisDoStop {
    const char* nome;
    double venda;
    const char* stop;
};
void PrintTo(const VendaDepoisDoStop& caso, std::ostream* os) { *os << caso.nome; }

class StopSumidoComVendaDoUsuario : public ::testing::TestWithParam<VendaDepoisDoStop> {};

TEST_P(StopSumidoComVendaDoUsuario, NaoLevaMaisQueOQueOStopFechava) {
    const VendaDepoisDoStop& caso = GetParam();
    Carteira c = lido_antes();
    data::ContaFuturos cf = aberta_com_o_stop_listado(c, {.stop = 0.004, .leituras = 2});
    ASSERT_TRUE(c.operacao_aberta());
    cf.posicao.quantidade = 0.01 + 0.02 - 0.004 - caso.venda;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(71, negocio(6000, 60000.0, 0.02, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(6100, 59580.0, 0.004, false, false, 0.1)));
    cf.negocios.push_back(da_ordem(78, negocio(6200, 59570.0, caso.venda, false, false, 0.1)));
    EXPECT_EQ(rotulos_da_leitura(c, cf),
              (std::vector<std::string>{"conferir o stop qorp-st-8", fmt::format("pôr um stop de {} BTC comprado em 59.288,07", caso.stop)}))
        << c.ultimo_recado;
}

INSTANTIATE_TEST_SUITE_P(PontasModoReal, StopSumidoComVendaDoUsuario,
                         ::testing::Values(VendaDepoisDoStop{"dentro_da_parte_dele", 0.005, "0,006"},
                                           VendaDepoisDoStop{"alem_da_parte_dele", 0.025, "0,001"}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The buy tip filled 0.01 and the app sent the trade's stop of 0.01: placed, or without an answer
// (it reached the book later). The readings after it failed, so no listing ever showed it. The tip
// then fills 0.01 more, the user buys 0.02 of his own, the stop sells 0.01 and the user sells 0.005
// by hand: a stop sent to close 0.01 sold 0.01 at most, so read as the stop's the setup keeps 0.01,
// and that is the stop that goes in (not one of 0.005).
class StopNuncaListado : public ::testing::TestWithParam<bool> {};

TEST_P(StopNuncaListado, FechaNoMaximoOQueFoiMandado) {
    const bool sem_resposta = GetParam();
    Carteira c = lido_antes();
    c.pontas_enviadas.push_back({50, "qorp-pc-1"});
    data::ContaFuturos cf = conta(0.01, 59700.0);
    cf.negocios = {da_ordem(50, negocio(5000, 59700.0, 0.01, true, true, 0.1))};
    const std::vector<std::string> protecao = rotulos_da_leitura(c, cf);
    ASSERT_TRUE(c.operacao_aberta()) << c.ultimo_recado;
    const auto proteger = std::ranges::find_if(protecao, [](const std::string& r) { return r.starts_with("proteger "); });
    ASSERT_NE(proteger, protecao.end()) << testing::PrintToString(protecao);
    data::ResultadoComando r;
    r.rotulo = *proteger;
    r.quantidade_do_stop = 0.01;
    if (sem_resposta) {
        r.erro = fmt::format("o stop não entrou (sem resposta: a Binance não disse se a ordem entrou (qorp-st-8: HTTP 503, "
                             "código -1001; a consulta ainda não a acha, e ela pode chegar ao livro depois): {}); nenhum "
                             "stop nosso está no livro",
                             data::kEstadoDesconhecido);
    } else {
        data::OrdemFuturos stop;
        stop.id_cliente = "qorp-st-8";
        stop.situacao = "NEW";
        stop.id = 8;
        stop.papel = PapelOrdem::Stop;
        r.ordens = {stop};
    }
    anotar_resultados(c, {r});
    ASSERT_EQ(c.stops_da_operacao, std::vector<std::string>{"qorp-st-8"});

    cf.posicao.quantidade = 0.025;
    cf.negocios.push_back(da_ordem(50, negocio(5900, 59700.0, 0.01, true, true, 0.1)));
    cf.negocios.push_back(da_ordem(71, negocio(6000, 60000.0, 0.02, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(6100, 59580.0, 0.01, false, false, 0.1)));
    cf.negocios.push_back(da_ordem(78, negocio(6200, 59570.0, 0.005, false, false, 0.1)));
    const std::vector<std::string> rotulos = rotulos_da_leitura(c, cf);
    EXPECT_NE(std::ranges::find(rotulos, "pôr um stop de 0,010 BTC comprado em 59.288,07"), rotulos.end())
        << testing::PrintToString(rotulos) << " | " << c.ultimo_recado;
}

INSTANTIATE_TEST_SUITE_P(PontasModoReal, StopNuncaListado, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "sem_resposta" : "no_livro"); });

// The trade's 0.01 has its stop of 0.01 and its target (order 60) listed. Before the next reading
// the target sells the 0.01, the user buys 0.005 of his own, the rest of the buy tip fills 0.02 (a
// new trade) and the old stop, still resting, sells 0.01. Read as the user's, that sale took his
// 0.005 and left the new trade 0.015; read as the stop's, it took the new trade's part, which is
// 0.01. Until the answer the stop that goes in closes 0.01, not the 0.015 that would sell his.
TEST(PontasModoReal, StopVelhoQueVendeNaOperacaoNovaNaoLevaAParteDoUsuario) {
    Carteira c = lido_antes();
    OrdemAberta alvo = ordem(PapelOrdem::Alvo);
    alvo.id = 60;
    alvo.quantidade = 0.01;
    data::ContaFuturos cf = aberta_com_o_stop_listado(c, {.stop = 0.01, .outras = {alvo}});
    ASSERT_TRUE(c.operacao_aberta());

    cf.posicao.quantidade = 0.025;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(60, negocio(6000, 60060.0, 0.01, false, true, 0.1)));
    cf.negocios.push_back(da_ordem(71, negocio(6100, 60000.0, 0.005, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(50, negocio(6200, 59700.0, 0.02, true, true, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(6300, 59280.0, 0.01, false, false, 0.1)));
    EXPECT_EQ(rotulos_da_leitura(c, cf),
              (std::vector<std::string>{"conferir o stop qorp-st-8", "pôr um stop de 0,010 BTC comprado em 59.288,07"}))
        << c.ultimo_recado;
}

// The trade's 0.02 has its stop of 0.02 listed, and beside it a stop of 0.008 of ours that reached
// the book late. The user buys 0.03 of his own and the trade's stop sells 0.02 before the next
// listing. Read as the user's, that sale leaves the setup its 0.02, 0.012 of it bare; read as the
// stop's, nothing is the setup's, and the 0.008 that stands would sell the user's. Until the answer
// the tab says both.
TEST(PontasModoReal, StopSumidoDizOQueFicaSemStopEOQueOStopDePeFecha) {
    Carteira c = lido_antes();
    OrdemAberta outro = ordem(PapelOrdem::Stop);
    outro.id_cliente = "qorp-st-9";
    outro.quantidade = 0.008;
    data::ContaFuturos cf = aberta_com_o_stop_listado(c, {.stop = 0.02, .parte = 0.02, .outras = {outro}});
    ASSERT_TRUE(c.operacao_aberta());

    cf.posicao.quantidade = 0.03;
    cf.ordens = {outro};
    cf.negocios.push_back(da_ordem(71, negocio(6000, 60000.0, 0.03, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(6100, 59280.0, 0.02, false, false, 0.1)));
    const std::vector<std::string> rotulos = rotulos_da_leitura(c, cf);
    EXPECT_NE(std::ranges::find(rotulos, "conferir o stop qorp-st-8"), rotulos.end()) << testing::PrintToString(rotulos);
    EXPECT_NE(c.ultimo_recado.find("Até a resposta, 0,012 BTC do setup ficam sem stop, e o stop no livro fecha 0,008 BTC: "
                                   "se foi o stop que executou, nada disso é do setup."),
              std::string::npos)
        << c.ultimo_recado;
}

// The long trade's 0.2 sits beside the user's 0.3, with its stop of 0.2 on the book. The user sells
// 0.001 by hand while a close without an answer is looked up: those readings are held and tell
// nothing, but their listings still show the stop resting after that sale. The stop then triggers
// and sells 0.15: the sale of 0.001 came before it and cannot be the stop's, so read as the stop's
// the setup keeps 0.05, and that is the stop that goes in, not 0.049.
TEST(PontasModoReal, VendaLidaNaLeituraSeguradaNaoEDoStopQueSeguiaNoLivro) {
    Carteira c = lido_antes();
    data::ContaFuturos cf = com_o_stop_listado(c, 0.5, 59800.0, 0.2);
    cf.negocios = {da_ordem(40, negocio(4000, 59900.0, 0.3, true, false, 0.1)),
                   da_ordem(50, negocio(5000, 59700.0, 0.2, true, true, 0.1))};
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_TRUE(c.operacao_aberta()) << c.ultimo_recado;
    ASSERT_EQ(c.stops_da_operacao, std::vector<std::string>{"qorp-st-8"});

    c.fechamentos_sem_resposta = {"qorp-st-9"};
    cf.posicao.quantidade = 0.499;
    cf.negocios.push_back(da_ordem(77, negocio(6000, 59650.0, 0.001, false, false, 0.1)));
    for (int i = 0; i < 2; ++i) {
        c.fechamento_nao_achado = true;
        EXPECT_TRUE(c.passo_real(cf, kAnterior, kAtual, kAgora).empty()) << c.ultimo_recado;
        ASSERT_NE(c.ultimo_recado.find("Nada muda no livro até a resposta."), std::string::npos) << c.ultimo_recado;
    }

    c.fechamentos_sem_resposta.clear();
    cf.posicao.quantidade = 0.349;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(88, negocio(7000, 59300.0, 0.15, false, false, 0.1)));
    std::optional<double> stop_novo;
    for (const auto& x : c.passo_real(cf, kAnterior, kAtual, kAgora)) {
        if (const auto* s = std::get_if<ComandoFuturos::ColocarStop>(&x.valor)) stop_novo = s->quantidade;
    }
    ASSERT_TRUE(stop_novo) << c.ultimo_recado;
    EXPECT_NEAR(*stop_novo, 0.05, 1e-9) << c.ultimo_recado;
}

// A sale by no order of ours went past everything the account held (the setup's 0.01 and the
// user's 0.003) while a stop of the trade left the book. Whether it was that stop or a sale by
// hand, nothing of the setup's is left: its other stop, still listed, leaves with the look-up,
// even with a part of the user's in the account.
TEST(PontasModoReal, StopSumidoComAVendaQuePassaDeTudoTiraAsSaidas) {
    Carteira c = lido_antes();
    c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
    c.stops_da_operacao = {"qorp-st-9", "qorp-st-1"};
    data::ContaFuturos cf = conta(-0.002, 59900.0);
    OrdemAberta stop = ordem(PapelOrdem::Stop);
    stop.quantidade = 0.01;
    cf.ordens = {stop};
    cf.negocios = {negocio(6000, 59900.0, 0.015, false, false, 0.1)};
    cf.negocios[0].id_ordem = 77;
    auto cmds = c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(std::get<ComandoFuturos::ConferirStop>(cmds[0].valor).id_cliente, "qorp-st-9");
    EXPECT_EQ(std::get<ComandoFuturos::CancelarOrdens>(cmds[1].valor).ids_cliente, std::vector<std::string>{"qorp-st-1"});
}

// The pair is armed two minutes into its candle, and the buy tip's send has no answer. Neither
// it nor the pair fills before its send: the user's own round trip at the tip's price a minute
// before (bought, then sold) is his.
TEST(PontasModoReal, PontaSemRespostaNaoLevaONegocioDeAntesDoEnvio) {
    Carteira c = lido_antes();
    auto cmds = c.passo_real(conta(), kAnterior, kAtual, kAgora);
    ASSERT_TRUE(std::ranges::any_of(cmds, [](const ComandoFuturos& x) { return e<ComandoFuturos::ArmarPontas>(x); }));
    const std::uint64_t envio = ms_unix_de_brasilia(kAgora);
    anotar_resultados(c, {{"armar 0,010 BTC: compra em 59.700,00 e venda em 60.300,00",
                           {},
                           fmt::format("a compra: sem resposta: a Binance não disse se a ordem entrou (qorp-pc-{}: HTTP "
                                       "502): {}; a venda: recusado (-4131): o livro está sem contraparte",
                                       envio, data::kEstadoDesconhecido)}});
    ASSERT_EQ(c.pontas_sem_resposta.size(), 1u);
    EXPECT_TRUE(c.pontas_sem_resposta[0].compra);
    EXPECT_EQ(c.pontas_sem_resposta[0].desde_ms, envio - data::kJanelaDeRecepcaoMs);
    data::ContaFuturos cf = conta(0.0, 0.0);
    cf.negocios = {negocio(envio - 60'000, 59700.0, 0.01, true, false), negocio(envio - 50'000, 59750.0, 0.01, false, false)};
    cf.negocios[0].id = 1;
    cf.negocios[0].id_ordem = 98;
    cf.negocios[1].id = 2;
    cf.negocios[1].id_ordem = 99;
    c.passo_real(cf, kAnterior, kAtual, kAgora + seconds{5});
    EXPECT_TRUE(c.operacoes.empty()) << c.ultimo_recado;
}

// The user sold the setup's 0.01 by hand and bought 0.005 of his own; the target, still on the
// book, then sold that 0.005. The tab tells it as the target's doing, not a tip's.
TEST(PontasModoReal, AlvoQueFechaAParteDoUsuarioEDitoComoAlvo) {
    Carteira c = lido_antes();
    c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
    c.saidas_da_operacao = {31};
    c.alvos_da_operacao = {31};
    data::ContaFuturos cf = conta(0.0, 0.0);
    cf.negocios = {negocio(6000, 60100.0, 0.01, false, false), negocio(7000, 60200.0, 0.005, true, false),
                   negocio(8000, 60300.0, 0.005, false, true)};
    for (std::int64_t i = 0; i < 3; ++i) {
        cf.negocios[std::size_t(i)].id = i + 1;
        cf.negocios[std::size_t(i)].id_ordem = i == 2 ? 31 : 90 + i;
    }
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    EXPECT_NE(c.ultimo_recado.find("O alvo do setup executou depois que a parte do setup já tinha saído e fechou "
                                   "também 0,005 BTC que eram seus."),
              std::string::npos)
        << c.ultimo_recado;
    EXPECT_EQ(c.ultimo_recado.find("ponta"), std::string::npos) << c.ultimo_recado;
}

// Switched off, with nothing of the setup's in play: the user went short 0.239 by hand, and a buy
// tip left on the book (its cancel refused) filled 0.236 before the next cancel landed. That
// reading tells him what the tip closed of his.
TEST(PontasModoReal, PontaQueExecutaContraOUsuarioComOSetupDesligadoEDita) {
    Carteira c = lido_antes();
    c.ligado = false;
    c.pontas_enviadas = {{55, "qorp-pc-1"}};
    data::ContaFuturos cf = conta(-0.003, 61500.0);
    cf.negocios = {negocio(6000, 61500.0, 0.239, false, false), negocio(7000, 61210.6, 0.236, true, true)};
    cf.negocios[0].id = 1;
    cf.negocios[0].id_ordem = 90;
    cf.negocios[1].id = 2;
    cf.negocios[1].id_ordem = 55;
    EXPECT_TRUE(c.passo_real(cf, kAnterior, kAtual, kAgora).empty());
    EXPECT_EQ(c.ultimo_recado, "Desligado. A ponta de compra do setup executou contra a posição sua antes de sair do "
                               "livro e fechou também 0,236 BTC que eram seus.");
    // Told once: the next reading of the same fills says only that the setup is off.
    c.passo_real(cf, kAnterior, kAtual, kAgora + seconds{5});
    EXPECT_EQ(c.ultimo_recado, "Desligado.");
}

TEST(PontasModoReal, StopConferidoNoFimSemOrdemNaoEConferidoDeNovo) {
    using data::DesfechoDoStop;
    const struct {
        const char* situacao;
        DesfechoDoStop desfecho;
        bool conferido_de_novo;
    } casos[] = {
        {"FINISHED", DesfechoDoStop::SemExecucao, false}, {"CANCELED", DesfechoDoStop::SemExecucao, false},
        {"EXPIRED", DesfechoDoStop::SemExecucao, false},  {"REJECTED", DesfechoDoStop::SemExecucao, false},
        {"TRIGGERING", DesfechoDoStop::Pendente, true},   {"NEW", DesfechoDoStop::Pendente, true},
    };
    for (const auto& k : casos) {
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.01));
        c.stops_da_operacao = {"qorp-st-1"};
        data::OrdemFuturos o;
        o.id_cliente = "qorp-st-1";
        o.situacao = k.situacao;
        o.desfecho = k.desfecho;
        o.papel = PapelOrdem::Stop;
        anotar_resultados(c, {{"conferir o stop qorp-st-1", {o}, std::nullopt}});
        EXPECT_EQ(c.stops_da_operacao.empty(), !k.conferido_de_novo) << k.situacao;
    }
}

// The exchange stamps fills by the millisecond, and a burst can fill part of the buy tip, run the
// trade into its target and fill the tip's rest (its cancel not landed) within one. The trade of the rest starts in the same
// millisecond as the one booked, on the same side: it is a trade of its own, booked and protected,
// not taken for the one already closed.
TEST(PontasModoReal, DuasOperacoesNoMesmoMilissegundoSaoDuas) {
    Carteira c = lido_antes();
    OrdemAberta alvo = ordem(PapelOrdem::Alvo);
    alvo.id = 60;
    alvo.quantidade = 0.014;
    OrdemAberta resto = ordem(PapelOrdem::PontaCompra);
    resto.id = 50;
    resto.quantidade = 0.223;
    auto com_id = [](std::int64_t id, data::NegocioFuturos n) {
        n.id = id;
        return n;
    };
    data::ContaFuturos cf = com_o_stop_listado(c, 0.014, 59700.0, 0.014);
    cf.ordens.insert(cf.ordens.end(), {alvo, resto});
    cf.negocios = {com_id(900000, da_ordem(50, negocio(5000, 59700.0, 0.014, true, true, 0.1)))};
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_TRUE(c.operacao_aberta()) << c.ultimo_recado;
    cf.posicao.quantidade = 0.0;
    cf.ordens.clear();
    cf.negocios.push_back(com_id(900001, da_ordem(60, negocio(5000, 59849.0, 0.014, false, true, 0.1))));
    cf.ordens = {resto};  // its cancel did not land
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_EQ(c.operacoes.size(), 1u);
    EXPECT_EQ(c.operacoes[0].motivo, Motivo::Alvo) << c.ultimo_recado;

    cf.posicao.quantidade = 0.223;
    cf.ordens.clear();
    cf.negocios.push_back(com_id(900002, da_ordem(50, negocio(5000, 59700.0, 0.223, true, true, 0.1))));
    const std::vector<std::string> rotulos = rotulos_da_leitura(c, cf);
    ASSERT_EQ(c.operacoes.size(), 2u) << c.ultimo_recado;
    EXPECT_TRUE(c.operacao_aberta());
    EXPECT_EQ(c.operacoes[1].aberta.quantidade, 0.223);
    EXPECT_EQ(c.operacoes[1].inicio_id, 900002);
    EXPECT_NE(std::ranges::find_if(rotulos, [](const std::string& r) { return r.starts_with("proteger 0,223 BTC"); }),
              rotulos.end())
        << testing::PrintToString(rotulos) << " | " << c.ultimo_recado;
}

// The app closed and opened again: the instance as its file kept it, read on the candle of 10:05.
void reiniciar(Carteira& c) {
    auto lida = ler_pontas(texto_das_pontas(c));
    ASSERT_TRUE(lida);
    c = std::move(*lida);
    c.modo_real = true;
    c.candle_lido = DataHora{kAtual.hora};
}

// The sell tip filled 0.243 and the user bought 0.011 and sold 0.011 by hand: the setup's part is
// 0.232, and its stop of 0.232 goes in after those fills. The app restarts (nothing read beside the
// stop is known then), reads the stop resting, and before the next reading the user sells 0.247 and
// the market runs through the stop. Read as the stop's, its purchase took the whole part: nothing is
// the setup's either way, and no stop of the setup's goes in. The user's purchase of before the
// stop was sent cannot be the stop's, and is not taken as such.
TEST(PontasModoReal, StopSumidoDepoisDeReiniciarNaoContaONegocioDeAntesDoEnvio) {
    Carteira c = lido_antes();
    c.pontas_enviadas.push_back({50, "qorp-pv-1"});
    data::ContaFuturos cf = conta(-0.243, 60300.0);
    cf.negocios = {da_ordem(50, negocio(5000, 60300.0, 0.243, false, true, 0.1)),
                   da_ordem(71, negocio(6000, 60250.0, 0.011, true, false, 0.1)),
                   da_ordem(72, negocio(6000, 60260.0, 0.011, false, false, 0.1))};
    const std::vector<std::string> protecao = rotulos_da_leitura(c, cf);
    ASSERT_TRUE(c.operacao_aberta()) << c.ultimo_recado;
    ASSERT_NE(std::ranges::find_if(protecao, [](const std::string& r) { return r.starts_with("proteger 0,232 BTC"); }),
              protecao.end())
        << testing::PrintToString(protecao);

    ASSERT_NO_FATAL_FAILURE(reiniciar(c));
    OrdemAberta stop = ordem(PapelOrdem::Stop);
    stop.id_cliente = "qorp-st-70000";
    stop.vende = false;
    stop.quantidade = 0.232;
    cf.ordens = {stop};
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_NE(std::ranges::find(c.stops_da_operacao, "qorp-st-70000"), c.stops_da_operacao.end()) << c.ultimo_recado;

    cf.posicao.quantidade = -0.258;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(73, negocio(80000, 60400.0, 0.247, false, false, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(80000, 60716.0, 0.232, true, false, 0.1)));
    EXPECT_EQ(rotulos_da_leitura(c, cf), std::vector<std::string>{"conferir o stop qorp-st-70000"}) << c.ultimo_recado;
}

// The short trade's 0.03 has its stop of 0.03 listed, and the app restarts. Before any listing
// after it the rest of the sell tip fills 0.217, the user sells 0.062 by hand, the stop buys its
// 0.03 and the user buys 0.057. What the stop closes came through the restart with the trade: read
// as the stop's, only 0.03 of those purchases is its own, the setup keeps 0.217 either way, and that
// is the stop that goes in (not one of 0.160, which takes the user's purchase for the stop's too).
TEST(PontasModoReal, QuantidadeDoStopPassaPeloReinicio) {
    Carteira c = lido_antes();
    c.pontas_enviadas.push_back({50, "qorp-pv-1"});
    data::ContaFuturos cf = conta(-0.03, 60300.0);
    OrdemAberta stop = ordem(PapelOrdem::Stop);
    stop.id_cliente = "qorp-st-6000";
    stop.vende = false;
    stop.quantidade = 0.03;
    cf.ordens = {stop};
    cf.negocios = {da_ordem(50, negocio(5000, 60300.0, 0.03, false, true, 0.1))};
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    ASSERT_TRUE(c.operacao_aberta()) << c.ultimo_recado;

    ASSERT_NO_FATAL_FAILURE(reiniciar(c));
    cf.posicao.quantidade = -0.222;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(71, negocio(7900, 60290.0, 0.062, false, false, 0.1)));
    cf.negocios.push_back(da_ordem(50, negocio(8000, 60300.0, 0.217, false, true, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(8100, 60720.0, 0.03, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(78, negocio(8200, 60720.0, 0.057, true, false, 0.1)));
    EXPECT_EQ(rotulos_da_leitura(c, cf),
              (std::vector<std::string>{"conferir o stop qorp-st-6000", "pôr um stop de 0,217 BTC vendido em 60.716,07"}))
        << c.ultimo_recado;
}

// The long trade's 0.01 has its stop listed, and the sell tip of its pair (order 51) still rests:
// its cancel was refused. The user buys 0.005, the stop sells the 0.01 and the sell tip sells 0.015
// before the next reading. Until the stop's look-up answers, the ledger reads the stop's sale as
// the user's, and the tip's as closing the trade and opening a short one past it, which is
// protected meanwhile; once it says the stop sold, the tip's sale took the user's 0.005, and that
// reading tells it.
TEST(PontasModoReal, CorridaDaPontaQueAConsultaDoStopMostraEDita) {
    Carteira c = lido_antes();
    c.pontas_enviadas.push_back({51, "qorp-pv-2"});
    OrdemAberta venda = ordem(PapelOrdem::PontaVenda);
    venda.id = 51;
    venda.id_cliente = "qorp-pv-2";
    venda.quantidade = 0.015;
    data::ContaFuturos cf = aberta_com_o_stop_listado(c, {.stop = 0.01, .outras = {venda}});
    ASSERT_TRUE(c.operacao_aberta());
    cf.posicao.quantidade = -0.01;
    cf.ordens.clear();
    cf.negocios.push_back(da_ordem(71, negocio(6000, 60000.0, 0.005, true, false, 0.1)));
    cf.negocios.push_back(da_ordem(77, negocio(6100, 59280.0, 0.01, false, false, 0.1)));
    cf.negocios.push_back(da_ordem(51, negocio(6200, 60300.0, 0.015, false, true, 0.1)));
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    EXPECT_EQ(c.ultimo_recado.find("que eram seus"), std::string::npos) << c.ultimo_recado;

    data::OrdemFuturos stop;
    stop.id_cliente = "qorp-st-8";
    stop.situacao = "FINISHED";
    stop.desfecho = data::DesfechoDoStop::Executou;
    stop.id = 77;
    stop.executada = 0.01;
    stop.papel = PapelOrdem::Stop;
    anotar_resultados(c, {{"conferir o stop qorp-st-8", {stop}, std::nullopt}});
    c.passo_real(cf, kAnterior, kAtual, kAgora);
    EXPECT_NE(c.ultimo_recado.find("A ponta de venda do setup executou contra a posição sua antes de sair do livro e "
                                   "fechou também 0,005 BTC que eram seus."),
              std::string::npos)
        << c.ultimo_recado;
}

// A time exit whose close did not go: the target's cancel before it failed, and the batch stopped
// there. The notice and the tab's line say what stands: the stop, where the last listing showed
// one, or else the setup's part without a stop, never that it is protected.
TEST(PontasModoReal, FechamentoPeloTempoQueNaoSaiDizOQueFicaNoLivro) {
    const struct {
        std::vector<std::string> no_livro;
        const char* fica;
    } casos[] = {
        {{"qorp-st-1", "qorp-al-1"}, "O stop e o alvo do setup continuam no livro da Binance e a posição segue protegida;"},
        {{"qorp-al-1"}, "Nenhum stop do setup está no livro da Binance: 0,243 BTC do setup ficam sem stop;"},
    };
    for (const auto& k : casos) {
        Carteira c = lido_antes();
        c.operacoes.push_back(aberta(Lado::Comprado, 60000.0, 0.249));
        c.partes_lidas = Partes{.setup = 0.243, .usuario = 0.006};
        c.ordens_no_livro = k.no_livro;
        c.motivo_pedido = Motivo::Tempo;
        c.ultimo_recado = std::string(kFechandoPeloTempo) + " A posição na Binance tem 0,249 BTC.";
        const auto aviso =
            anotar_resultados(c, {{"cancelar o alvo", {}, "recusado (-1003): a Binance recusou o pedido"}});
        ASSERT_TRUE(aviso);
        EXPECT_NE(aviso->find(std::string(k.fica) + " o fechamento pelo tempo é pedido de novo na próxima leitura."),
                  std::string::npos)
            << *aviso;
        EXPECT_NE(c.ultimo_recado.find(k.fica), std::string::npos) << c.ultimo_recado;
        EXPECT_FALSE(c.motivo_pedido);
    }
}

}  // namespace
}  // namespace qor::app::pontas
