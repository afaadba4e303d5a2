#include <gtest/gtest.h>

#include <mutex>

#include <fmt/format.h>

#include <fstream>
#include <thread>

#include "binance/fluxo_candles.hpp"
#include "binance/tempo.hpp"
#include "binance_falsa.hpp"
#include "caches/candles.hpp"
#include "pasta_temporaria.hpp"
#include "threads_do_teste.hpp"
#include "websocket_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using teste::KlineFalsa;

constexpr std::int64_t kMinuto = 60'000;
// 2025-06-01 00:00 UTC in ms.
constexpr std::int64_t kT0 = 1748736000000;

std::vector<KlineFalsa> klines(std::int64_t inicio, std::size_t n, std::int64_t passo = kMinuto) {
    std::vector<KlineFalsa> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i].t = inicio + static_cast<std::int64_t>(i) * passo;
    return v;
}

core::DataHora brasilia(std::int64_t ms) { return *brasilia_de_ms(ms); }

TEST(Klines, LinhasDaPaginaVolumeFracionarioENegocios) {
    const auto v = json::Valor::ler(R"([
        [1748736000000,"100","110","90","105","0.4",1748736059999,"42.5",7],
        [1748736060000,"100","110","90","x","1",0,"1",1],
        [1748736120000,"100","110","90","105","2.5",0,"1"],
        [1.5,"100","110","90","105","1",0,"1",1],
        "lixo"])");
    const auto p = ler_pagina_klines(*v);
    EXPECT_EQ(p.linhas, 5u);
    ASSERT_EQ(p.candles.size(), 2u);
    EXPECT_EQ(p.candles[0].volume, 0);          // rounded as the cache keeps it
    EXPECT_EQ(p.candles[0].volume_base, 0.4);   // with its fraction in memory
    EXPECT_EQ(p.candles[0].volume_financeiro, 42.5);
    EXPECT_EQ(p.candles[0].negocios, 7);
    EXPECT_EQ(p.candles[0].hora, local_days{2025y / 5 / 31} + 21h);
    EXPECT_EQ(p.candles[1].volume, 3);  // halves away from zero
    EXPECT_EQ(p.candles[1].negocios, 0);
}

TEST(Klines, CandleDoFluxoExigeTempoEPrecos) {
    const auto bom = json::Valor::ler(R"({"t":1748736000000,"o":"1","h":"2","l":"0.5","c":"1.5","v":"0.25","n":3})");
    const auto c = candle_do_fluxo(*bom);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->volume_financeiro, 0.0);  // no "q"
    EXPECT_EQ(c->volume_base, 0.25);
    EXPECT_EQ(c->negocios, 3);
    EXPECT_FALSE(candle_do_fluxo(*json::Valor::ler(R"({"t":1748736000000,"h":"2","l":"0.5","c":"1.5"})")));
    EXPECT_FALSE(candle_do_fluxo(*json::Valor::ler(R"({"t":"1","o":"1","h":"2","l":"0.5","c":"1.5"})")));
}

// Found by fuzzing: an open time beyond the nanosecond clock (here year 7403) overflowed the
// conversion instead of being refused; the page reader shares it.
TEST(Klines, TempoForaDoRelogioERecusado) {
    EXPECT_FALSE(candle_do_fluxo(*json::Valor::ler(R"({"t":171452100600000,"o":"1","h":"2","l":"0.5","c":"1.5"})")));
    EXPECT_FALSE(candle_do_fluxo(*json::Valor::ler(R"({"t":-171452100600000,"o":"1","h":"2","l":"0.5","c":"1.5"})")));
    const auto p = ler_pagina_klines(*json::Valor::ler(R"([[171452100600000,"1","2","0.5","1.5","1",0,"1"]])"));
    EXPECT_EQ(p.linhas, 1u);
    EXPECT_TRUE(p.candles.empty());
}

TEST(Klines, PaginasDeMilContinuamCurtaParaLinhaRuimNaoEncerraEFalhaDerrubaTudo) {
    teste::BinanceFalsa b;
    auto linhas = klines(kT0, 2500);
    linhas[10].c = "x";  // one malformed row in the first page
    b.klines(false, linhas);
    const auto r = buscar_klines(b.servicos(), false, 1, brasilia(kT0));
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(r->size(), 2499u);
    const auto p = b.servidor().pedidos();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].caminho, "/api/v3/klines");
    EXPECT_EQ(p[0].consulta, "symbol=BTCUSDT&interval=1m&limit=1000&startTime=" + std::to_string(kT0));
    EXPECT_EQ(p[1].consulta, "symbol=BTCUSDT&interval=1m&limit=1000&startTime=" + std::to_string(kT0 + 1000 * kMinuto));

    teste::BinanceFalsa curta;
    curta.klines(true, klines(kT0, 999, 5 * kMinuto));
    EXPECT_EQ(buscar_klines(curta.servicos(), true, 5, brasilia(kT0))->size(), 999u);
    EXPECT_EQ(curta.servidor().pedidos().at(0).caminho, "/fapi/v1/klines");
    EXPECT_EQ(curta.servidor().total_de_pedidos(), 1u);

    teste::BinanceFalsa falha;
    falha.klines(false, klines(kT0, 5000));
    falha.falhar_klines_a_partir_de(3);
    const auto f = buscar_klines(falha.servicos(), false, 1, brasilia(kT0));
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().texto(), "a Binance (mercado à vista) respondeu com erro: erro interno do servidor (HTTP 500)");
    EXPECT_EQ(buscar_klines(falha.servicos(), false, 15, brasilia(kT0)).error().texto(),
              "Binance: formato inesperado — tempo gráfico de 15 min sem candle");
}

// A page that is valid JSON but no list (a proxy's "{}", an error object served with 200) is a
// failed backfill, not the end of the candles: the live flow would otherwise start past a gap
// that no later backfill asks for again.
TEST(Klines, PaginaQueNaoEListaFalhaEmVezDeTerminarACarga) {
    const char* corpos[] = {"{}", R"({"code":-1001,"msg":"Internal error; unable to process your request. Please try again."})",
                            R"({"data":[[1748736000000,"1","1","1","1","1",1,"1",1]]})", "1748736000000"};
    for (const char* corpo : corpos) {
        SCOPED_TRACE(corpo);
        teste::BinanceFalsa b;
        b.servidor().responder("GET", "/fapi/v1/klines", {200, {}, corpo, {}});
        const auto r = buscar_klines(b.servicos(), true, 1, brasilia(kT0));
        ASSERT_FALSE(r) << r->size() << " candles, tomados como o fim da carga";
        EXPECT_EQ(r.error().texto(), "Binance: formato inesperado — klines: a resposta não é uma lista");
    }
}

Candle candle(local_seconds hora, double f) {
    Candle c;
    c.hora = hora;
    c.fechamento = f;
    return c;
}

// An open time beyond the years a date-time holds is no candle, in the REST page and in the
// stream alike, and never wraps into some other date.
TEST(Klines, HoraForaDosAnosQueADataGuardaNaoViraCandle) {
    for (const char* t : {"9000000000000000", "-9000000000000000", "9223372036854775807", "9214646400000000",
                          "-9224318016000000"}) {
        SCOPED_TRACE(t);
        const auto pagina = json::Valor::ler(fmt::format(R"([[{},"100","110","90","105","1",0,"1",1]])", t));
        ASSERT_TRUE(pagina);
        const auto p = ler_pagina_klines(*pagina);
        EXPECT_EQ(p.linhas, 1u);
        EXPECT_TRUE(p.candles.empty());
        const auto k = json::Valor::ler(fmt::format(R"({{"t":{},"o":"1","h":"2","l":"0.5","c":"1.5"}})", t));
        ASSERT_TRUE(k);
        EXPECT_FALSE(candle_do_fluxo(*k));
    }
}

// A candle a market cannot have (high below low, a price at or below zero or not finite, an open
// or close outside [low, high], a negative volume) is a broken print: no candle, in the REST page
// and in the stream alike.
TEST(Klines, CandleInsensatoNaoViraCandle) {
    const struct {
        const char *o, *h, *l, *c, *v, *q;
    } casos[] = {
        {"100", "90", "110", "105", "1", "1"},   // high below low
        {"100", "110", "90", "120", "1", "1"},   // close above the high
        {"80", "110", "90", "105", "1", "1"},    // open below the low
        {"100", "110", "-90", "105", "1", "1"},  // a negative low
        {"0", "0", "0", "0", "1", "1"},          // nothing trades at zero
        {"100", "1e400", "90", "105", "1", "1"}, // not finite
        {"100", "110", "90", "105", "-1", "1"},  // negative volume
        {"100", "110", "90", "105", "1", "-1"},
    };
    for (const auto& c : casos) {
        const auto pagina = json::Valor::ler(fmt::format(R"([[1748736000000,"{}","{}","{}","{}","{}",0,"{}",1]])", c.o,
                                                         c.h, c.l, c.c, c.v, c.q));
        const auto k = json::Valor::ler(fmt::format(R"({{"t":1748736000000,"o":"{}","h":"{}","l":"{}","c":"{}","v":"{}","q":"{}"}})",
                                                    c.o, c.h, c.l, c.c, c.v, c.q));
        ASSERT_TRUE(pagina && k);
        SCOPED_TRACE(k->como_objeto() ? std::string(c.o) + " " + c.h + " " + c.l + " " + c.c : "");
        EXPECT_EQ(ler_pagina_klines(*pagina).linhas, 1u);
        EXPECT_TRUE(ler_pagina_klines(*pagina).candles.empty());
        EXPECT_FALSE(candle_do_fluxo(*k));
    }
    // Open and close on the extremes are sound.
    EXPECT_TRUE(candle_do_fluxo(*json::Valor::ler(R"({"t":1748736000000,"o":"90","h":"110","l":"90","c":"110"})")));
}

// A cached candle further out than a date-time holds is dropped on reading, so the backfill's
// start never overflows.
TEST(MapaDeCandles, CacheComAnoForaDaFaixaNaoEstouraOInicioDaCarga) {
    teste::PastaTemporaria pasta;
    const auto caminho = pasta / "BTCUSDT_1m.json";
    const std::int64_t ano_3000 = local_days{3000y / 1 / 1}.time_since_epoch().count() * 86400;
    {
        std::ofstream f(caminho);
        f << fmt::format(R"([{{"t":{},"a":1,"h":2,"l":0.5,"f":1.5,"q":1}}])", ano_3000);
    }
    const MapaCandles mapa = ler_cache_candles(caminho);
    EXPECT_TRUE(mapa.empty());
    const core::DataHora agora{local_days{2025y / 6 / 10} + 12h};
    EXPECT_EQ(inicio_da_carga(mapa, agora, 1), agora - janela_de_carga(1));
}

TEST(MapaDeCandles, MesclaSubstituiAcrescentaEmOrdemEApara) {
    const auto d = local_days{2025y / 6 / 2};
    MapaCandles m;
    mesclar_candles(m, {candle(d + 10h, 1), candle(d + 9h, 2), candle(d + 10h, 3)});
    ASSERT_EQ(m.at(2025y / 6 / 2).size(), 2u);
    EXPECT_EQ(m.at(2025y / 6 / 2)[0].hora, d + 9h);
    EXPECT_EQ(m.at(2025y / 6 / 2)[1].fechamento, 3);
    mesclar_candles(m, {candle(d - days{1} + 23h, 4)});
    aparar_candles(m, core::DataHora{d + 9h + 30min});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.at(2025y / 6 / 2).size(), 1u);
}

TEST(MapaDeCandles, InicioDaCargaPelaJanela) {
    const core::DataHora agora{local_days{2025y / 6 / 10} + 12h};
    const auto limite = agora - janela_de_carga(1);
    EXPECT_EQ(janela_de_carga(1), seconds{604800});
    EXPECT_EQ(janela_de_carga(5), seconds{5184000});
    EXPECT_EQ(inicio_da_carga({}, agora, 1), limite);
    MapaCandles recente;
    mesclar_candles(recente, {candle(floor<seconds>(limite) + 60s, 1)});
    EXPECT_EQ(inicio_da_carga(recente, agora, 1), limite);
    MapaCandles antigo;
    mesclar_candles(antigo, {candle(floor<seconds>(limite) - 60s, 1), candle(local_days{2025y / 6 / 10} + 11h, 2)});
    EXPECT_EQ(inicio_da_carga(antigo, agora, 1), core::DataHora{local_days{2025y / 6 / 10} + 11h});
}

TEST(CachesBtc, TresIntervalosMesmoSemArquivoESoOsDoSpot) {
    teste::PastaTemporaria pasta;
    MapaCandles m;
    mesclar_candles(m, {candle(local_days{2025y / 6 / 2} + 9h, 1), candle(local_days{2025y / 6 / 3} + 9h, 2)});
    gravar_cache_candles(pasta.caminho() / "candles-BTC-5m-v2.json", m);
    gravar_cache_candles(pasta.caminho() / "candles-BTCPERP-1m-v2.json", m);
    const auto r = ler_caches_btc(pasta.caminho());
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].first, 1u);
    EXPECT_TRUE(r[0].second.empty());
    EXPECT_EQ(r[1].first, 5u);
    EXPECT_EQ(r[1].second.size(), 2u);
    EXPECT_EQ(r[2].first, 30u);
    EXPECT_TRUE(r[2].second.empty());
}

using Threads = teste::ThreadsDoTeste;
using teste::ate;

// Threads the test joins, reads cut short, waits that take no time and a fixed now.
OpcoesDoFluxoCandles opcoes_de_teste(Threads& threads, sys_time<milliseconds> agora) {
    OpcoesDoFluxoCandles o;
    o.lancar = threads.lancar();
    o.ritmo.fatia = 10ms;
    o.relogio.dormir = [](milliseconds) { std::this_thread::sleep_for(1ms); };
    o.agora_utc = [agora] { return agora; };
    return o;
}

TEST(FluxoDeCandles, CargaFluxoAoVivoCacheGravadoEReconexaoComNovaCarga) {
    teste::PastaTemporaria pasta;
    teste::WebSocketFalso ws;
    teste::BinanceFalsa b;
    const auto agora = sys_time<milliseconds>{milliseconds{kT0 + 100 * kMinuto}};
    b.klines(true, klines(kT0 + 90 * kMinuto, 10));
    Threads threads;
    OpcoesDoFluxoCandles o = opcoes_de_teste(threads, agora);
    auto fluxo = iniciar_fluxo_candles(true, 1, pasta.caminho(), b.servicos(ws.endereco()), o);
    ASSERT_TRUE(ws.esperar_conexoes(1));
    EXPECT_EQ(ws.caminhos()[0], "/market/ws/btcusdt@kline_1m");
    EXPECT_EQ(copiar_lista_do_fluxo(*fluxo).size(), 10u);
    EXPECT_EQ(b.servidor().pedidos().at(0).caminho, "/fapi/v1/klines");

    // An update of the last candle replaces it; a new open time adds one.
    ws.empurrar(R"({"e":"kline","k":{"t":1748741940000,"o":"1","h":"12","l":"0.5","c":"9","v":"0.3"}})");
    ws.empurrar(R"({"e":"kline","k":{"t":1748742000000,"o":"1","h":"12","l":"0.5","c":"10","v":"0.3"}})");
    ASSERT_TRUE(ate([&] { return copiar_lista_do_fluxo(*fluxo).size() == 11u; }));
    auto ultimos = ultimos_candles_do_fluxo(*fluxo, 2);
    ASSERT_EQ(ultimos.size(), 2u);
    EXPECT_EQ(ultimos[0].fechamento, 9);
    EXPECT_EQ(ultimos[1].fechamento, 10);
    EXPECT_EQ(ultimos[1].volume_base, 0.3);
    EXPECT_TRUE(ler_situacao_fluxo(*fluxo).vivo);

    ws.encerrar();
    ASSERT_TRUE(ws.esperar_conexoes(2));
    // The forced write at the connection's end left the cache; the new cycle backfilled again.
    EXPECT_EQ(ler_cache_candles(pasta.caminho() / "candles-BTCPERP-1m-v2.json").begin()->second.size(), 11u);
    EXPECT_GE(b.servidor().total_de_pedidos(), 2u);
    fluxo.reset();
}

// The stream takes only BTCUSDT candles of its own interval, with sound values, and never one
// opened before the newest it holds: each frame below is dropped, never merged into the map the
// setups read, and the frame after it is taken.
TEST(FluxoDeCandles, QuadroDeOutroSimboloIntervaloOuHoraEDescartado) {
    teste::PastaTemporaria pasta;
    teste::WebSocketFalso ws;
    teste::BinanceFalsa b;
    const auto agora = sys_time<milliseconds>{milliseconds{kT0 + 100 * kMinuto}};
    b.klines(true, klines(kT0 + 90 * kMinuto, 10));  // the newest opens at kT0 + 99 min
    Threads threads;
    OpcoesDoFluxoCandles o = opcoes_de_teste(threads, agora);
    auto fluxo = iniciar_fluxo_candles(true, 1, pasta.caminho(), b.servicos(ws.endereco()), o);
    ASSERT_TRUE(ws.esperar_conexoes(1));

    const auto quadro = [](const char* s, const char* ks, const char* i, std::int64_t t, const char* h, const char* l,
                           double c) {
        return fmt::format(R"({{"e":"kline",{}"k":{{"t":{},{}{}"o":"100","h":"{}","l":"{}","c":"{}","v":"1"}}}})", s, t,
                           ks, i, h, l, c);
    };
    const std::int64_t ultimo = kT0 + 99 * kMinuto;
    const struct {
        const char* nome;
        std::string texto;
    } ruins[] = {
        {"ETHUSDT", quadro(R"("s":"ETHUSDT",)", R"("s":"ETHUSDT",)", R"("i":"1m",)", ultimo + kMinuto, "3102", "90", 3100)},
        {"ETHUSDT no kline", quadro("", R"("s":"ETHUSDT",)", "", ultimo + kMinuto, "3102", "90", 3100)},
        {"5 m", quadro(R"("s":"BTCUSDT",)", R"("s":"BTCUSDT",)", R"("i":"5m",)", ultimo + 5 * kMinuto, "130", "90", 120)},
        {"mais velho", quadro("", "", R"("i":"1m",)", ultimo - 5 * kMinuto, "130", "90", 120)},
        {"máxima abaixo da mínima", quadro("", "", "", ultimo + kMinuto, "90", "110", 100)},
        {"fechamento acima da máxima", quadro("", "", "", ultimo + kMinuto, "110", "90", 120)},
    };
    double marca = 101;
    for (const auto& r : ruins) {
        SCOPED_TRACE(r.nome);
        ws.empurrar(r.texto);
        ws.empurrar(quadro(R"("s":"BTCUSDT",)", R"("s":"BTCUSDT",)", R"("i":"1m",)", ultimo, "130", "90", marca));
        ASSERT_TRUE(ate([&] { return ultimos_candles_do_fluxo(*fluxo, 1).at(0).fechamento == marca; }));
        const auto todos = copiar_lista_do_fluxo(*fluxo);
        EXPECT_EQ(todos.size(), 10u);
        for (const Candle& c : todos) {
            EXPECT_LE(c.minima, c.maxima);
            EXPECT_LT(c.fechamento, 3000);
        }
        EXPECT_EQ(todos.at(4).fechamento, 105);  // the older candle the stale frame named is untouched
        marca += 1;
    }
}

// Live means candles arriving, not an open socket: a connection that brings nothing, or only
// pings, never shows the flow live and is given up for dead after the silence limit.
TEST(FluxoDeCandles, ConexaoSemCandlesNuncaFicaAoVivo) {
    for (const std::size_t pings : {std::size_t{0}, std::size_t{50}}) {
        SCOPED_TRACE(pings);
        teste::PastaTemporaria pasta;
        teste::WebSocketFalso ws;
        ws.pingar_ao_conectar(pings);
        teste::BinanceFalsa b;
        const auto agora = sys_time<milliseconds>{milliseconds{kT0 + 100 * kMinuto}};
        b.klines(true, klines(kT0 + 90 * kMinuto, 10));
        Threads threads;
        OpcoesDoFluxoCandles o = opcoes_de_teste(threads, agora);
        o.relogio.agora = teste::relogio_que_anda(10s);
        auto fluxo = iniciar_fluxo_candles(true, 1, pasta.caminho(), b.servicos(ws.endereco()), o);
        bool viu_vivo = false;
        ASSERT_TRUE(ate([&] {
            viu_vivo = viu_vivo || ler_situacao_fluxo(*fluxo).vivo;
            return ws.conexoes() >= 2;
        }));
        EXPECT_FALSE(viu_vivo);
    }
}

TEST(FluxoDeCandles, IntervaloSemNomeFicaNoErroETentaDeNovo) {
    teste::PastaTemporaria pasta;
    teste::BinanceFalsa b;
    Threads threads;
    OpcoesDoFluxoCandles o;
    o.lancar = threads.lancar();
    o.relogio.dormir = [](milliseconds) { std::this_thread::sleep_for(1ms); };
    auto fluxo = iniciar_fluxo_candles(false, 15, pasta.caminho(), b.servicos(), o);
    ASSERT_TRUE(ate([&] { return ler_situacao_fluxo(*fluxo).erro.has_value(); }));
    // The status says when the next attempt goes.
    EXPECT_TRUE(ler_situacao_fluxo(*fluxo).erro->starts_with(
        "Binance: formato inesperado — tempo gráfico de 15 min sem candle; nova tentativa em "))
        << *ler_situacao_fluxo(*fluxo).erro;
    EXPECT_TRUE(copiar_lista_do_fluxo(*fluxo).empty());
    EXPECT_TRUE(ultimos_candles_do_fluxo(*fluxo, 2).empty());
}

// A backfill that keeps failing (a 503, a page that is not a list) is asked again after a wait
// that doubles each time, not every 5 s, and the status says when.
TEST(FluxoDeCandles, CargaQueFalhaEsperaCadaVezMais) {
    teste::PastaTemporaria pasta;
    teste::BinanceFalsa b;
    std::mutex trava;
    milliseconds dormido{0};
    std::vector<milliseconds> nos_pedidos;
    b.servidor().responder_com([&](const teste::PedidoGravado&) -> teste::RespostaFalsa {
        std::lock_guard g(trava);
        nos_pedidos.push_back(dormido);
        return nos_pedidos.size() % 2 ? teste::RespostaFalsa{503, {{"Content-Type", "application/json"}}, R"({"code":-1,"msg":"x"})", {}}
                                      : teste::RespostaFalsa{200, {{"Content-Type", "text/html"}}, "<html></html>", {}};
    });
    Threads threads;
    OpcoesDoFluxoCandles o;
    o.lancar = threads.lancar();
    o.relogio.dormir = [&](milliseconds d) {
        {
            std::lock_guard g(trava);
            dormido += d;
        }
        std::this_thread::sleep_for(1ms);
    };
    auto fluxo = iniciar_fluxo_candles(true, 1, pasta.caminho(), b.servicos(), o);
    ASSERT_TRUE(ate([&] {
        std::lock_guard g(trava);
        return nos_pedidos.size() >= 4;
    }));
    fluxo.reset();
    std::lock_guard g(trava);
    EXPECT_GE(nos_pedidos[1] - nos_pedidos[0], 5s);
    EXPECT_GE(nos_pedidos[2] - nos_pedidos[1], 10s);
    EXPECT_GE(nos_pedidos[3] - nos_pedidos[2], 20s);
}

}  // namespace
}  // namespace qor::data
