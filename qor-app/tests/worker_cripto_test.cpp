// The crypto requests on "qor-worker" and "qor-leve", against the loopback fakes of the exchanges.
#include <gtest/gtest.h>

#include "binance_falsa.hpp"
#include "binance/fonte_cripto.hpp"
#include "gui/amostras_das_telas.hpp"
#include "caches/candles.hpp"
#include "deribit_falsa.hpp"
#include "pasta_temporaria.hpp"
#include "threads_do_teste.hpp"
#include "websocket_falso.hpp"
#include "worker/calculo_do_ativo.hpp"
#include "worker/cripto.hpp"
#include "worker/worker.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// A Binance chain of one expiry a year ahead, strikes around an index of 100 000.
void cadeia_binance(teste::BinanceFalsa& b) {
    // Five strikes (80000 to 120000 in steps of 10000), each as a call and a put, give ten
    // symbols. The map test below counts on that ten.
    std::vector<teste::MarcaFalsa> marcas;
    std::vector<std::pair<std::string, std::string>> oi;
    for (int k = 80000; k <= 120000; k += 10000) {
        for (const char* lado : {"C", "P"}) {
            // The date inside the symbol runs year, month, day, so 301227 comes back as
            // 27/12/2030. Marks and open interest are built from this same text, so the two lists
            // name exactly the same series.
            const std::string s = "BTC-301227-" + std::to_string(k) + "-" + lado;
            marcas.push_back({s, "5000", "0.55", "0.045"});
            oi.emplace_back(s, "10");
        }
    }
    b.marcas(teste::lista_de_marcas(marcas));
    b.indice(R"({"indexPrice":"100000"})");
    b.open_interest("301227", teste::lista_open_interest(oi));
}

// One `estado` serves three requests in a row: a load that works, a load that fails, and a
// calculation. The calculation can only succeed if the failed load left the first chain in place.
TEST(TrabalhoCripto, CadeiaDaBinanceDepoisOMapaDoBitcoinEFalhaGuardaACadeiaAnterior) {
    teste::BinanceFalsa b;
    cadeia_binance(b);
    ServicosWorker servicos;
    servicos.cripto = b.servicos();
    EstadoCriptoDoTrabalho estado;
    teste::Coletor coletor;

    // The flag picks the exchange: false loads Binance, and the Deribit test below passes true.
    atender_cripto(CarregarCripto{false}, estado, coletor.saida, servicos);
    auto r = coletor.drenar();
    ASSERT_EQ(r.size(), 1u);
    const auto* carregada = std::get_if<CriptoCarregada>(&r[0]);
    ASSERT_TRUE(carregada) << teste::resumo(r)[0];
    EXPECT_EQ(carregada->resumo.ativos, std::vector<std::string>{"BTC"});
    EXPECT_EQ(carregada->resumo.selic, "informada pela Binance");
    // The rate is the last field given to each fake mark, carried through unchanged and not
    // derived from prices.
    EXPECT_EQ(carregada->resumo.taxa, 0.045);
    EXPECT_TRUE(carregada->resumo.rotulo.ends_with("(UTC)")) << carregada->resumo.rotulo;
    EXPECT_EQ(carregada->resumo.data, year_month_day{floor<days>(system_clock::now())});

    // The body is still a valid empty list, so it is the status 500 that has to turn this load
    // into a failure.
    b.marcas("[]", 500);
    atender_cripto(CarregarCripto{false}, estado, coletor.saida, servicos);
    EXPECT_TRUE(teste::resumo(coletor.drenar()).at(0).starts_with("E:Não consegui carregar a Binance: a Binance (opções) respondeu com erro"));

    // The fake still answers the marks with 500 at this point, so the figures below come from the
    // chain that the first load left in `estado`.
    CalcularAtivo pedido{Ajustes::padrao(), "BTC", EscolhaVencimento::maior_oi()};
    atender_cripto(pedido, estado, coletor.saida, servicos);
    r = coletor.drenar();
    ASSERT_EQ(r.size(), 1u);
    const auto* calculado = std::get_if<AtivoCalculado>(&r[0]);
    ASSERT_TRUE(calculado) << teste::resumo(r)[0];
    EXPECT_EQ(calculado->calculo.moeda, "US$");
    EXPECT_EQ(calculado->calculo.unidade, "US$");
    EXPECT_EQ(calculado->calculo.spot, 100000.0);
    EXPECT_EQ(calculado->calculo.vencimento, 2030y / 12 / 27);
    // Five strikes on two sides: no series of the fake chain is dropped on the way to the map.
    EXPECT_EQ(calculado->calculo.mapa.series_usadas, 10u);
    EXPECT_TRUE(calculado->calculo.mapa.parede_call);
}

// An expiry that has passed (08:00 UTC of its day) is never chosen nor listed; the one the user chose moves
// to the next live expiry and says so; with none left the failure names the cause. Time is fixed per case.
TEST(TrabalhoCripto, VencimentoExpiradoPassaParaOProximoVivoEDizPorque) {
    // The sample's series supply the rows, while index, rate and time are set by hand, so nothing
    // here depends on a fake exchange or on the real clock.
    const RetratoDeOpcoes amostra = teste::amostra_do_retrato_btc();
    data::CadeiaCripto cadeia;
    cadeia.indice = amostra.indice;
    cadeia.taxa = 0.045;
    cadeia.quando = teste::AGORA_BTC;
    const Data d18 = 2026y / 12 / 18, d25 = 2026y / 12 / 25, j29 = 2027y / 1 / 29;
    // Filtering one expiry at a time keeps only these three dates, whatever else the sample holds,
    // and leaves the rows in date order.
    for (const Data v : {d18, d25, j29}) {
        auto series = filtrar_series_vencimento(amostra.series, v);
        cadeia.series.insert(cadeia.series.end(), series.begin(), series.end());
    }
    // The meaning of `texto` follows `mapa`. With a date in `mapa`, `texto` is compared with the
    // notice, and none means that no notice may appear. Without a date the request must fail, and
    // `texto` has to be filled because the loop dereferences it.
    struct Caso {
        const char* nome;
        system_clock::time_point agora;
        EscolhaVencimento pedido;
        std::optional<Data> mapa;  // none: the request fails
        std::vector<Data> listados;
        std::optional<std::string> texto;  // the notice of the move, or the failure
    };
    // Adds an offset to midnight UTC of a day: `utc(d18, hours{8} - seconds{1})` is 07:59:59 on
    // 18/12/2026.
    const auto utc = [](Data d, std::chrono::seconds s) { return system_clock::time_point{sys_days{d} + s}; };
    // The first two rows sit on both sides of the limit: at 07:59:59 the expiry of the 18th is
    // still mapped and listed, at 08:00:00 it is gone and the 25th takes over. In the third row
    // the expiry changes without a notice, because the request named no date that could have been
    // moved.
    const Caso casos[] = {
        {"um segundo antes das 08:00", utc(d18, hours{8} - seconds{1}), EscolhaVencimento::na_data(d18), d18,
         {d18, d25, j29}, std::nullopt},
        {"às 08:00 o escolhido morreu", utc(d18, hours{8}), EscolhaVencimento::na_data(d18), d25, {d25, j29},
         "O vencimento de 18/12/2026 já expirou; o mapa passou para o de 25/12/2026."},
        {"maior contrato em aberto só entre os vivos", utc(d25, hours{9}), EscolhaVencimento::maior_oi(), j29, {j29},
         std::nullopt},
        {"nenhum vivo", utc(j29, hours{8}), EscolhaVencimento::na_data(j29), std::nullopt, {},
         "BTC: o vencimento de 29/01/2027 já expirou e a cadeia não tem outro vencimento vivo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EstadoCriptoDoTrabalho estado;
        // The source goes straight into the state, with no load request, which is why a default
        // `ServicosWorker` is enough for the calculation.
        estado.fonte_cripto = std::make_shared<const data::FonteCripto>(cadeia, false);
        // The clock is a hook of the state, so each row runs at its own instant. The lambda holds
        // a reference to `c`, which outlives `estado` within the iteration.
        estado.agora = [&] { return c.agora; };
        teste::Coletor coletor;
        atender_cripto(CalcularAtivo{Ajustes::padrao(), "BTC", c.pedido}, estado, coletor.saida, ServicosWorker{});
        const auto r = coletor.drenar();
        ASSERT_EQ(r.size(), 1u);
        if (!c.mapa) {
            // The summary marks a failure with the prefix "E:", so this checks both the kind of
            // the answer and its whole text.
            EXPECT_EQ(teste::resumo(r)[0], "E:" + *c.texto);
            continue;
        }
        const auto* calculado = std::get_if<AtivoCalculado>(&r[0]);
        ASSERT_TRUE(calculado) << teste::resumo(r)[0];
        EXPECT_EQ(calculado->calculo.vencimento, *c.mapa);
        std::vector<Data> listados;
        // Only the dates are copied, in the order received, so the comparison also fixes the order
        // of the list.
        for (const auto& [d, oi] : calculado->calculo.vencimentos) listados.push_back(d);
        EXPECT_EQ(listados, c.listados);
        EXPECT_EQ(calculado->calculo.recado, c.texto);
        // The map tells the time of its own figures, the chain's.
        EXPECT_EQ(calculado->calculo.rotulo, data::texto_data_hora(estado.fonte_cripto->rotulo_pregao()));
    }
}

// Loads the chain from Deribit and then asks for settlement prices with the same state, with both
// fakes behind one set of services.
TEST(TrabalhoCripto, CadeiaDaDeribitComTaxaDoFuturoELiquidacoes) {
    teste::DeribitFalsa d;
    d.indice(100000.0);
    teste::ResumoDeribitFalso r{"BTC-27DEC30-100000-C"};
    // The future stands at 104000 against an index of 100000, a ratio of 1.04 for an expiry still
    // ahead, so the implied rate must be positive. Its size shrinks or grows with the time left on
    // the day of the run, which is why the test checks only the sign.
    r.subjacente = 104000.0;
    d.livro({r});
    teste::BinanceFalsa b;
    // 1751011200000 ms is 27/06/2025 at 08:00 UTC, the day looked up at the end of the test.
    b.historico_exercicio(R"([{"expiryDate":1751011200000,"realStrikePrice":"107000"}])");
    ServicosWorker servicos;
    servicos.cripto = b.servicos();
    // Only the Deribit part is replaced; the rest still points at the Binance fake, so each
    // exchange answers from its own server.
    servicos.cripto.deribit = d.servicos().deribit;
    EstadoCriptoDoTrabalho estado;
    teste::Coletor coletor;

    atender_cripto(CarregarCripto{true}, estado, coletor.saida, servicos);
    auto rs = coletor.drenar();
    const auto* carregada = std::get_if<CriptoCarregada>(&rs.at(0));
    ASSERT_TRUE(carregada) << teste::resumo(rs)[0];
    EXPECT_EQ(carregada->resumo.selic, "implícita no futuro da Deribit");
    EXPECT_GT(carregada->resumo.taxa, 0.0);
    ASSERT_TRUE(estado.fonte_cripto);
    EXPECT_FALSE(estado.fonte_cripto->series_do_ativo("btc"));  // Deribit answers "BTC" only

    // A default request gets 107000, a price that only the Binance fake holds, although the chain
    // loaded is Deribit's. The request decides the exchange, not the chain in `estado`.
    atender_cripto(BuscarLiquidacoes{}, estado, coletor.saida, servicos);
    rs = coletor.drenar();
    const auto* liq = std::get_if<Liquidacoes>(&rs.at(0));
    ASSERT_TRUE(liq);
    EXPECT_EQ(liq->precos.at(2025y / 6 / 27), 107000.0);
}

// The state keeps one live feed at a time: asking for the other exchange drops the current one,
// and coming back builds it anew. The fakes serve one series on Binance and two on Deribit, so the
// size of a snapshot tells which feed answered.
TEST(LeveCripto, RetratoDaBinanceTrocaParaADeribitEVolta) {
    teste::WebSocketFalso ws;
    // Sent to each client as it connects, so the feed gets its single series without the test
    // having to push it.
    ws.ao_conectar({R"([{"s":"BTC-301227-100000-C","mp":"5000","i":"100000"}])"});
    teste::BinanceFalsa b;
    teste::DeribitFalsa d;
    d.indice(100000.0);
    d.livro({{"BTC-27DEC30-100000-C"}, {"BTC-27DEC30-100000-P"}});
    teste::ThreadsDoTeste threads;
    ServicosWorker servicos;
    servicos.cripto = b.servicos(ws.endereco());
    servicos.cripto.deribit = d.servicos().deribit;
    servicos.lancar = threads.lancar();
    teste::Coletor coletor;
    EstadoCriptoLeve estado;

    // Sends one snapshot request and returns its answer. Anything other than exactly one
    // `RetratoDeOpcoes` becomes none, so the polling below simply tries again.
    auto retrato = [&](bool deribit) -> std::optional<RetratoDeOpcoes> {
        atender_leve(LerRetratoDeOpcoes{deribit}, estado, coletor.saida, servicos);
        auto rs = coletor.drenar();
        if (rs.size() != 1) return std::nullopt;
        if (auto* r = std::get_if<RetratoDeOpcoes>(&rs[0])) return std::move(*r);
        return std::nullopt;
    };
    // The feed fills on its own threads, so the first answers may still be empty; the request is
    // repeated until the streamed row and index are there.
    ASSERT_TRUE(teste::ate([&] {
        auto r = retrato(false);
        return r && r->series.size() == 1 && r->vivo && r->indice == 100000.0;
    }));
    // Checked before the switch, while only the two Binance threads have been launched.
    EXPECT_EQ(threads.nomes, (std::vector<std::string>{"binance-opcoes", "binance-opcoes-oi"}));

    ASSERT_TRUE(teste::ate([&] {
        auto r = retrato(true);
        return r && r->series.size() == 2;
    }));
    EXPECT_FALSE(estado.opcoes_binance);
    EXPECT_TRUE(ws.esperar_abertas(0));  // the Binance stream was let go

    // Back on Binance: a fresh feed, which starts empty again.
    auto r = retrato(false);
    // Asserts only that an answer came; its rows are not checked, since the new feed may not have
    // received any yet.
    ASSERT_TRUE(r);
    EXPECT_FALSE(estado.poller_deribit);
    // The count covers the whole test: the first feed made one connection, so a second one proves
    // that the old feed was not reused.
    EXPECT_TRUE(ws.esperar_conexoes(2));
}

// The window asks for a snapshot every 0.9 s: one that shows nothing new is answered without waking it. Back
// on B3 the window lets the feeds go: the Deribit poller stops asking, and a later snapshot starts afresh.
TEST(LeveCripto, RetratoIgualNaoAcordaAJanelaESoltarParaOPoller) {
    teste::PortaFechada fechada;
    teste::DeribitFalsa d;
    d.indice(100000.0);
    d.livro({{"BTC-27DEC30-100000-C"}, {"BTC-27DEC30-100000-P"}});
    teste::ThreadsDoTeste threads;
    ServicosWorker servicos;
    // Every service is first pointed at a closed port and then only Deribit gets a working fake,
    // so two series can come from nowhere else.
    servicos.cripto = data::ServicosCripto::todos_em(fechada.endereco());
    servicos.cripto.deribit = d.servicos().deribit;
    servicos.lancar = threads.lancar();
    teste::Coletor coletor;
    EstadoCriptoLeve estado;
    // Asks for one Deribit snapshot. `std::get` throws on any other kind of message, so a failure
    // answer ends the test instead of passing for an empty snapshot.
    const auto retrato = [&] {
        atender_leve(LerRetratoDeOpcoes{true}, estado, coletor.saida, servicos);
        auto rs = coletor.drenar();
        EXPECT_EQ(rs.size(), 1u);
        return rs.empty() ? RetratoDeOpcoes{} : std::get<RetratoDeOpcoes>(rs[0]);
    };
    ASSERT_TRUE(teste::ate([&] { return retrato().series.size() == 2; }));
    // The baseline is taken once the two series have arrived. From here on the chain of the fake
    // does not change, so any further wake would come from an identical snapshot.
    const std::size_t acordou = coletor.janela->pedidos();
    EXPECT_EQ(retrato().series.size(), 2u);  // answered all the same
    EXPECT_EQ(retrato().series.size(), 2u);
    EXPECT_EQ(coletor.janela->pedidos(), acordou);

    // With `soltar` set the request only releases: no answer is sent, both feeds are gone and the
    // window is not woken.
    atender_leve(LerRetratoDeOpcoes{.deribit = false, .soltar = true}, estado, coletor.saida, servicos);
    EXPECT_TRUE(coletor.drenar().empty());
    EXPECT_FALSE(estado.poller_deribit);
    EXPECT_FALSE(estado.opcoes_binance);
    EXPECT_EQ(coletor.janela->pedidos(), acordou);

    // A crypto tab again: a new poller, whose first snapshot wakes the window.
    (void)retrato();
    EXPECT_TRUE(estado.poller_deribit);
    // Exactly one above the baseline: neither the repeated snapshots nor the release added a wake.
    EXPECT_EQ(coletor.janela->pedidos(), acordou + 1);
}

// A feed that cannot connect answers every snapshot with its failure, in Portuguese, and no rows: the tab
// says the live feed is down and shows the chain read over REST, with no notice repeated each second.
TEST(LeveCripto, FalhaSemLinhasVemNoRetratoEmPortuguesSemAvisoRepetido) {
    teste::PortaFechada fechada;
    teste::ThreadsDoTeste threads;
    ServicosWorker servicos;
    servicos.cripto = data::ServicosCripto::todos_em(fechada.endereco());
    servicos.lancar = threads.lancar();
    teste::Coletor coletor;
    EstadoCriptoLeve estado;

    // Declared outside the loop so that the snapshot that carried the error can be examined
    // afterwards.
    std::optional<RetratoDeOpcoes> r;
    // Connecting fails on another thread, so early snapshots may have no error yet. Each round
    // must still give exactly one message, and that message must be a snapshot rather than an
    // error; otherwise the window would get a notice on every request.
    ASSERT_TRUE(teste::ate([&] {
        atender_leve(LerRetratoDeOpcoes{false}, estado, coletor.saida, servicos);
        auto rs = coletor.drenar();
        EXPECT_EQ(rs.size(), 1u);
        if (rs.empty()) return false;
        EXPECT_TRUE(std::holds_alternative<RetratoDeOpcoes>(rs[0])) << teste::resumo(rs)[0];
        // Only a snapshot that carries an error is kept, and that ends the polling.
        if (auto* x = std::get_if<RetratoDeOpcoes>(&rs[0]); x && x->erro) r = std::move(*x);
        return r.has_value();
    }));
    EXPECT_TRUE(r->series.empty());
    EXPECT_FALSE(r->vivo);
    // Why, and not the stream's raw address.
    EXPECT_TRUE(r->erro->starts_with("falha ao conectar: o servidor recusou a conexão")) << *r->erro;
    EXPECT_EQ(r->erro->find("ws://"), std::string::npos) << *r->erro;
    // The English word would show that the system's own text had leaked into the message.
    EXPECT_EQ(r->erro->find("refused"), std::string::npos) << *r->erro;
}

// The spot flow has no cache and no server, so it can only report its failure; the perpetual flow
// has no server either, but finds candles on disk.
TEST(LeveCripto, CandlesDoBitcoinEUltimosDoPerpetuo) {
    teste::PortaFechada fechada;
    teste::PastaTemporaria pasta;
    teste::ThreadsDoTeste threads;
    ServicosWorker servicos;
    servicos.cripto = data::ServicosCripto::todos_em(fechada.endereco());
    servicos.lancar = threads.lancar();
    teste::Coletor coletor;
    EstadoCriptoLeve estado;

    // An empty spot flow whose backfill failed answers with that error.
    std::vector<std::string> r;
    // The backfill runs on its own thread and the error shows only after it has failed, hence the
    // repeated request.
    ASSERT_TRUE(teste::ate([&] {
        atender_leve(BuscarCandles{pasta.caminho(), "BTC", 5}, estado, coletor.saida, servicos);
        r = teste::resumo(coletor.drenar());
        return r.size() == 1 && r[0].starts_with("E:a Binance (mercado à vista) não respondeu");
    })) << (r.empty() ? "" : r[0]);

    // The perpetual's cache answers at once, the previous and the last candle.
    data::MapaCandles m;
    // Three hourly candles on one day with closes 0, 1 and 2, so the previous and the last are
    // told apart as 1 and 2.
    for (int i = 0; i < 3; ++i) {
        data::Candle c;
        c.fechamento = i;
        c.hora = local_days{2025y / 6 / 2} + hours{i};
        m[2025y / 6 / 2].push_back(c);
    }
    // Must be written before the first `LerFluxoDeCandles`: the answer is checked on the first
    // request, with no polling, and the port is closed.
    data::gravar_cache_candles(pasta.caminho() / "candles-BTCPERP-5m-v2.json", m);
    atender_leve(LerFluxoDeCandles{pasta.caminho(), 5}, estado, coletor.saida, servicos);
    auto rs = coletor.drenar();
    const auto* u = std::get_if<UltimosCandles>(&rs.at(0));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->anterior->fechamento, 1);
    EXPECT_EQ(u->atual->fechamento, 2);
    // One flow for spot and one for the perpetual, both of five minutes.
    EXPECT_EQ(estado.fluxos.size(), 2u);
    atender_leve(LerFluxoDeCandles{pasta.caminho(), 5}, estado, coletor.saida, servicos);
    EXPECT_EQ(estado.fluxos.size(), 2u);  // the same flow again
    // Three kinds of request were made many times over, yet each flow launched its thread once.
    EXPECT_EQ(threads.nomes, (std::vector<std::string>{"binance-candles-spot-5m", "binance-candles-perp-5m"}));
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// Covers the step from exchange rows to the rows of the calculation, and the map built on them,
// with no worker or fake server in between.
TEST(MapaCripto, SeriesDoVencimentoViramSeriesDoCalculoESemLinhasNaoHaMapa) {
    std::vector<data::SerieCripto> linhas;
    for (const bool put : {false, true}) {
        for (double k : {90000.0, 100000.0, 110000.0}) {
            data::SerieCripto s;
            // The strike goes through `int` because `std::to_string` of a double would write
            // 90000.000000 into the symbol.
            s.simbolo = "BTC-301227-" + std::to_string(static_cast<int>(k)) + (put ? "-P" : "-C");
            s.strike = k;
            s.put = put;
            s.vencimento = 2030y / 12 / 27;
            s.marca = 5000;
            s.iv_marca = put ? 0.0 : 0.5;  // no mark volatility: solved from the premium
            s.open_interest = 10;
            linhas.push_back(s);
        }
    }
    // Row order is kept: positions 0 to 2 are the calls and 3 to 5 the puts, which is what the
    // indexes below rely on.
    const auto series = filtrar_series_vencimento(linhas, 2030y / 12 / 27);
    ASSERT_EQ(series.size(), 6u);
    EXPECT_EQ(series[0].iv, 0.5);
    // A mark volatility of zero counts as absent, not as a volatility of 0, while the premium of
    // 5000 is kept.
    EXPECT_FALSE(series[3].iv);
    EXPECT_EQ(series[3].preco, 5000);
    EXPECT_EQ(series[0].ativo, "BTC");
    EXPECT_EQ(series[0].multiplicador, 1.0);
    const core::DataHora agora{local_days{2026y / 12 / 14}};
    // One day after the only expiry there are no rows, and the result is empty instead of a map
    // without series.
    EXPECT_FALSE(mapa_cripto(linhas, 100000, 0.04, 2030y / 12 / 28, false, agora));
    const auto mapa = mapa_cripto(linhas, 100000, 0.04, 2030y / 12 / 27, false, agora);
    ASSERT_TRUE(mapa);
    EXPECT_EQ(mapa->perfil.size(), 161u);
}

}  // namespace
}  // namespace qor::app
