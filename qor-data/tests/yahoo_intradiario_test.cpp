/*
 * Checks the Yahoo intraday candle code from the inside out: reading a chart reply, filtering bars
 * to the interval's grid, downloading, merging with the disk cache, and the 5-minute open/close
 * window. The reader and filter tests hand text or bars straight to the functions. The fixture
 * tests set a canned reply on a loopback server, call through a client whose clock is fixed, then
 * check both the result and the requests the server recorded. The client copies the fixture's
 * settings when it is built, so a test that changes one must do so before calling cliente().
 */
#include "yahoo/intradiario.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "caches/candles.hpp"
#include "grafico_yahoo_falso.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::PontoGrafico;
using teste::resposta_grafico;
using teste::RespostaFalsa;
using teste::unix_mercado;

// Two consecutive days, with the fixture's clock set on the second. Many cases depend on kHoje
// being the newest day in the reply or the cache, because older days are treated differently.
constexpr year_month_day kOntem = 2024y / March / 14;
constexpr year_month_day kHoje = 2024y / March / 15;
// The path carries the ".SA" suffix that the client adds, while the tests pass the bare exchange
// symbol "PETR4".
const std::string kCaminhoPetr = "/v8/finance/chart/PETR4.SA";

// Gives the market-clock time that a Candle holds, with no zone conversion. The seconds sent in a
// reply come from unix_mercado instead; mixing the two would shift a bar by three hours.
local_seconds hora(year_month_day d, seconds s) { return local_days{d} + s; }

// Builds a chart position whose prices keep the PontoGrafico defaults, which the merge test below
// expects to come out as 10, 11, 9 and 10.5. The volume is text because it is written into the
// JSON as it stands, so a case can also pass something that is not a number.
PontoGrafico ponto(year_month_day d, seconds s, std::string v = "100") {
    PontoGrafico p;
    p.t = unix_mercado(d, s);
    p.v = std::move(v);
    return p;
}

// Reads in binary so that two calls can be compared byte for byte, without newline translation
// hiding a difference. A file that cannot be opened gives an empty string rather than an error.
std::string texto_de(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// ---------------------------------------------------------------- reading a reply

TEST(LerRespostaIntradiaria, RespostaRealAgrupaPorDiaNoRelogioDaB3) {
    // 22:30 of the 14th on the market clock is already the 15th in UTC: it stays on the 14th.
    std::vector<PontoGrafico> pontos = {ponto(kOntem, 22h + 30min, "7"), ponto(kHoje, 10h), ponto(kHoje, 10h + 15min)};
    // The four prices and the volume are all different, so a reader that swapped two columns would
    // fail the comparison with esperado.
    pontos[1].a = "36.5";
    pontos[1].h = "37.25";
    pontos[1].l = "36.1";
    pontos[1].f = "37";
    pontos[1].v = "1200";
    const auto mapa = ler_resposta_intradiaria(resposta_grafico(pontos));
    ASSERT_TRUE(mapa) << mapa.error().texto();
    ASSERT_EQ(mapa->size(), 2u);
    ASSERT_EQ(mapa->at(kOntem).size(), 1u);
    EXPECT_EQ(mapa->at(kOntem)[0].hora, hora(kOntem, 22h + 30min));
    EXPECT_EQ(mapa->at(kOntem)[0].volume, 7);
    ASSERT_EQ(mapa->at(kHoje).size(), 2u);
    // The zeros in the fifth and seventh places are what a candle read from a chart reply is
    // expected to hold there.
    const Candle esperado{36.5, 37.25, 36.1, 37.0, 0.0, 1200, 0, hora(kHoje, 10h)};
    EXPECT_EQ(mapa->at(kHoje)[0], esperado);
    EXPECT_EQ(mapa->at(kHoje)[1].hora, hora(kHoje, 10h + 15min));
}

// An unusable price or timestamp drops its own position and the reply still succeeds; an unusable
// volume keeps the bar and counts as 0. A negative integer volume is not unusable: -3 comes out as
// -3.
TEST(LerRespostaIntradiaria, PosicoesInutilizaveisSaoPuladasEVolumeEstranhoViraZero) {
    struct Caso {
        const char* nome;
        PontoGrafico ponto;
        bool mantida;
        std::int64_t volume;
    };
    // Starts from a valid 10:00 position and applies one change, so the outcome of a case depends
    // on that change alone.
    const auto com = [](auto&& mudar) {
        PontoGrafico p = ponto(kHoje, 10h);
        mudar(p);
        return p;
    };
    // Timestamps must be written as plain integers: 1.7105076e9 is exactly 10:00 on kHoje, yet it
    // is dropped for its spelling, while a price of 1e2 is accepted. Two timestamps fit in 64 bits
    // and must still be dropped: the smallest integer, from which the three-hour shift cannot be
    // subtracted without overflow, and the largest, whose date lies beyond the calendar's years.
    const Caso casos[] = {
        {"fechamento nulo", com([](auto& p) { p.f = "null"; }), false, 0},
        {"abertura em texto", com([](auto& p) { p.a = "\"10\""; }), false, 0},
        {"maxima ausente", com([](auto& p) { p.h = ""; }), false, 0},
        {"minima booleana", com([](auto& p) { p.l = "true"; }), false, 0},
        {"horario fracionario", com([](auto& p) { p.t += ".0"; }), false, 0},
        {"horario com expoente", com([](auto& p) { p.t = "1.7105076e9"; }), false, 0},
        {"horario acima de 64 bits com sinal", com([](auto& p) { p.t = "9223372036854775808"; }), false, 0},
        {"horario no menor inteiro", com([](auto& p) { p.t = "-9223372036854775808"; }), false, 0},
        {"horario fora do calendario", com([](auto& p) { p.t = "9223372036854775807"; }), false, 0},
        {"horario nulo", com([](auto& p) { p.t = "null"; }), false, 0},
        {"preco com expoente vale", com([](auto& p) { p.f = "1e2"; }), true, 100},
        {"volume nulo", com([](auto& p) { p.v = "null"; }), true, 0},
        {"volume fracionario", com([](auto& p) { p.v = "12.5"; }), true, 0},
        {"volume ausente", com([](auto& p) { p.v = ""; }), true, 0},
        {"volume negativo", com([](auto& p) { p.v = "-3"; }), true, -3},
        {"horario antes de 1970", com([](auto& p) { p.t = "-1"; }), true, 100},
    };
    for (const auto& c : casos) {
        const auto mapa = ler_resposta_intradiaria(resposta_grafico({c.ponto}));
        ASSERT_TRUE(mapa) << c.nome << ": " << mapa.error().texto();
        // A day whose positions were all dropped gets no entry in the map, so the expected size is
        // 0 and not one day with an empty list.
        EXPECT_EQ(mapa->size(), c.mantida ? 1u : 0u) << c.nome;
        // The size is tested again because EXPECT_EQ does not stop the test, and begin() of an
        // empty map must not be dereferenced.
        if (c.mantida && mapa->size() == 1) {
            EXPECT_EQ(mapa->begin()->second.at(0).volume, c.volume) << c.nome;
        }
    }
    // The instant before 1970 lands on the market-clock day before.
    const auto antigo = ler_resposta_intradiaria(resposta_grafico({com([](auto& p) { p.t = "-1"; })}));
    ASSERT_TRUE(antigo);
    // One second before the epoch is 23:59:59 UTC on 31 December; three hours less gives 20:59:59
    // on the same date. Splitting a negative count into day and time has to round down, not toward
    // zero.
    EXPECT_EQ(antigo->begin()->second.at(0).hora, hora(1969y / December / 31, 20h + 59min + 59s));
    // Only the bad position is skipped.
    const auto mapa = ler_resposta_intradiaria(
        resposta_grafico({ponto(kHoje, 10h), com([](auto& p) { p.f = "null"; }), ponto(kHoje, 10h + 30min)}));
    ASSERT_TRUE(mapa);
    EXPECT_EQ(mapa->at(kHoje).size(), 2u);
}

// Shared by the format tests of both readers, the candle one here and the window one near the end.
// The detalhe text is compared exactly, accents included.
struct CasoFormato {
    const char* nome;
    std::string corpo;
    std::string detalhe;
};

// An unfinished JSON text that stops just inside the quote list. Each use must add the quote
// object and then close everything still open with ]}}]}}, or the case would test broken JSON
// instead of a missing column.
const std::string kSoTempos = R"({"chart":{"result":[{"timestamp":[1],"indicators":{"quote":[)";

// The checks run from the outside in: result, timestamp, quote, then the columns open, high, low,
// close and volume. The first one missing is reported, so an empty quote object, which lacks all
// five columns, says "open". A result without a timestamp list is a failure, unlike a reply with
// no positions, which reads as an empty map. A column that is null counts as missing.
TEST(LerRespostaIntradiaria, FalhasDeFormatoDizemOQueFalta) {
    const CasoFormato casos[] = {
        {"lista vazia", R"({"chart":{"result":[],"error":null}})", "sem resultado"},
        {"resultado nulo com erro do servico",
         R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found"}}})", "sem resultado"},
        {"sem chart", R"({"finance":{}})", "sem resultado"},
        {"lista no topo", "[]", "sem resultado"},
        {"resposta vazia do servico", R"({"chart":{"result":[{"meta":{},"indicators":{"quote":[{}]}}],"error":null}})",
         "sem timestamp"},
        {"timestamp nao lista", R"({"chart":{"result":[{"timestamp":5}]}})", "sem timestamp"},
        {"sem indicators", R"({"chart":{"result":[{"timestamp":[]}]}})", "sem cotações"},
        {"quote vazio", R"({"chart":{"result":[{"timestamp":[],"indicators":{"quote":[]}}]}})", "sem cotações"},
        {"sem open", kSoTempos + R"({}]}}]}})", "open"},
        {"sem high", kSoTempos + R"({"open":[]}]}}]}})", "high"},
        {"sem low", kSoTempos + R"({"open":[],"high":[]}]}}]}})", "low"},
        {"sem close", kSoTempos + R"({"open":[],"high":[],"low":[]}]}}]}})", "close"},
        {"sem volume", kSoTempos + R"({"open":[],"high":[],"low":[],"close":[]}]}}]}})", "volume"},
        {"volume nulo", kSoTempos + R"({"open":[],"high":[],"low":[],"close":[],"volume":null}]}}]}})", "volume"},
    };
    for (const auto& c : casos) {
        const auto r = ler_resposta_intradiaria(c.corpo);
        ASSERT_FALSE(r) << c.nome;
        EXPECT_EQ(r.error(), ErroDados::formato("candles do Yahoo", c.detalhe)) << c.nome;
    }
    // Fixes the full wording once; the loop above compares only the error values.
    EXPECT_EQ(ler_resposta_intradiaria(casos[0].corpo).error().texto(),
              "candles do Yahoo: formato inesperado — sem resultado");
}

// The error returned to the caller keeps a fixed detail, "resposta ilegível", while the position
// of the JSON fault goes to stderr. Both halves are checked.
TEST(LerRespostaIntradiaria, JsonQuebradoTrazLinhaEColuna) {
    for (const std::string& corpo : {std::string("{\"chart\":\n[1,}"), std::string("<html>erro</html>"),
                                    std::string()}) {
        ::testing::internal::CaptureStderr();
        const auto r = ler_resposta_intradiaria(corpo);
        // Fetched before any ASSERT, because this call also ends the capture. An ASSERT that
        // returned earlier would leave stderr captured, and the next CaptureStderr would abort the
        // run.
        const std::string diagnostico = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(r);
        const auto* f = r.error().como<ErroDados::Formato>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->fonte, "candles do Yahoo");
        EXPECT_EQ(f->detalhe, "resposta ilegível");
        EXPECT_NE(diagnostico.find(" at line "), std::string::npos) << diagnostico;
    }
    ::testing::internal::CaptureStderr();
    (void)ler_resposta_intradiaria("{\"chart\":\n[1,}");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("at line 2 column"), std::string::npos);
}

// ---------------------------------------------------------------- the grid filter

TEST(FiltrarBarras, MantemAsDaGradeComVolume) {
    // The flag tem_volume is passed in and not worked out from the list, since each list here
    // holds a single bar and could not tell whether other bars had volume.
    struct Caso {
        seconds hora;
        std::int64_t volume;
        std::uint32_t minutos;
        bool tem_volume;
        bool mantida;
    };
    // A bar stays when its second is 0 and its minute falls on a multiple of the interval. For
    // example 10:05 leaves 5 over when divided by 15 and is refused, and 11:30 leaves 30 over with
    // 60. The row with interval 0 guards against a division by zero.
    const Caso casos[] = {
        {10h, 5, 15, true, true},
        {10h + 15min, 5, 15, true, true},
        {10h + 30min, 5, 15, true, true},
        {10h + 5min, 5, 15, true, false},          // off the 15-minute grid
        {10h + 15min + 30s, 5, 15, true, false},   // second not 0
        {10h + 30min, 0, 15, true, false},         // no volume while others have
        {10h + 30min, 0, 15, false, true},         // no bar has volume: volume is no test
        {10h + 7min, 1, 1, true, true},
        {10h + 7min, 1, 0, true, true},            // interval 0 counts as 1 minute
        {10h + 7min + 1s, 1, 0, true, false},
        {11h, 1, 60, true, true},
        {11h + 30min, 1, 60, true, false},
    };
    for (const auto& c : casos) {
        Candle barra;
        barra.hora = hora(kHoje, c.hora);
        barra.volume = c.volume;
        std::vector<Candle> dia = {barra};
        // The list is filtered in place and the refused bars are handed back, because the download
        // step still needs them to rebuild the bar in formation.
        const auto recusadas = filtrar_barras(dia, c.minutos, c.tem_volume);
        EXPECT_EQ(dia.size(), c.mantida ? 1u : 0u) << c.hora.count() << "s " << c.minutos << "m";
        EXPECT_EQ(recusadas.size(), c.mantida ? 0u : 1u);
    }
    // Kept and refused bars keep their order.
    std::vector<Candle> dia(4);
    // Deliberately not in time order: the filter keeps 10:30 before 10:00 and refuses 10:20 before
    // 10:05, so it must not sort.
    const seconds horas[] = {10h + 30min, 10h + 20min, 10h, 10h + 5min};
    for (std::size_t i = 0; i < 4; ++i) {
        dia[i].hora = hora(kHoje, horas[i]);
        dia[i].volume = 1;
    }
    const auto recusadas = filtrar_barras(dia, 15, true);
    ASSERT_EQ(dia.size(), 2u);
    EXPECT_EQ(dia[0].hora, hora(kHoje, 10h + 30min));
    EXPECT_EQ(dia[1].hora, hora(kHoje, 10h));
    ASSERT_EQ(recusadas.size(), 2u);
    EXPECT_EQ(recusadas[0].hora, hora(kHoje, 10h + 20min));
}

// ---------------------------------------------------------------- against the loopback service

class YahooFalso : public ::testing::Test {
protected:
    teste::ServidorFalso servidor;
    teste::PastaTemporaria pasta;
    system_clock::time_point agora = sys_days{kHoje} + 18h;  // 15:00 on the market clock
    // The same instant as agora, in Unix seconds: 1710525600. The expected period values are
    // computed from it, so both must change together.
    std::int64_t agora_unix = (sys_days{kHoje} + 18h).time_since_epoch() / 1s;
    milliseconds total = 5s;

    // Builds a client aimed at the loopback server. The clock lambda copies agora, so changing the
    // member later does not move the time of a client already built. The pause callback fails the
    // test, because the intraday path must not wait between requests.
    ClienteYahoo cliente() {
        ServicoYahoo s;
        s.base = servidor.endereco();
        s.total = total;
        s.agora = [t = agora] { return t; };
        s.pausar = [](milliseconds) { ADD_FAILURE() << "o intradiário não pausa"; };
        auto c = cliente_yahoo(std::move(s));
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(c);
        return std::move(*c);
    }
    // Error values carry the full address including the server's base, which is known only at run
    // time, so the expected text is put together here.
    std::string url(std::string_view caminho_e_consulta) const { return servidor.endereco() + std::string(caminho_e_consulta); }
};

using BaixarCandles = YahooFalso;

// Without a start the query asks for a fixed range: 7d for intervals below 2 minutes, 60d from 2
// up. With a start it asks for a period that ends one day after the clock, 1710525600 + 86400 =
// 1710612000. The interval and the start go out as given, even 0m and -5.
TEST_F(BaixarCandles, ConsultaSegueIntervaloEInicio) {
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico({}), {}});
    struct Caso {
        std::uint32_t minutos;
        bool desde_inicio;
        std::int64_t inicio;
        std::string consulta;
    };
    const Caso casos[] = {
        {15, false, 0, "range=60d&interval=15m"},
        {1, false, 0, "range=7d&interval=1m"},
        {0, false, 0, "range=7d&interval=0m"},
        {2, false, 0, "range=60d&interval=2m"},
        {5, false, 0, "range=60d&interval=5m"},
        {15, true, 1710000000, "period1=1710000000&period2=" + std::to_string(agora_unix + 86400) + "&interval=15m"},
        {1, true, -5, "period1=-5&period2=" + std::to_string(agora_unix + 86400) + "&interval=1m"},
    };
    const auto c = cliente();
    for (const auto& caso : casos) {
        // Clears the record so that the count of 1 below covers this case alone.
        servidor.esquecer_pedidos();
        const auto r = baixar_candles_yahoo("PETR4", caso.minutos, caso.desde_inicio, caso.inicio, c);
        ASSERT_TRUE(r) << r.error().texto();
        EXPECT_TRUE(r->empty());
        const auto pedidos = servidor.pedidos();
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0].metodo, "GET");
        EXPECT_EQ(pedidos[0].caminho, kCaminhoPetr);
        EXPECT_EQ(pedidos[0].consulta, caso.consulta);
        EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "Mozilla/5.0");
    }
}

TEST_F(BaixarCandles, IndiceVaiEscapadoComoBvsp) {
    // A reply of 500 to whatever path is asked makes the call fail, and the error then shows the
    // exact address that was used.
    servidor.responder_com([](const teste::PedidoGravado&) { return RespostaFalsa{500, {}, "falhou", {}}; });
    const auto c = cliente();
    struct Caso {
        const char* simbolo;
        std::string caminho;
        std::string endereco;
    };
    // Only the exchange's name IBOV11 is translated to the index symbol, and it gets no ".SA".
    // Passing "^BVSP" directly is treated as an ordinary symbol and does get the suffix. The caret
    // appears as %5E in the address and as itself in the recorded path.
    const Caso casos[] = {
        {"IBOV11", "/v8/finance/chart/^BVSP", "/v8/finance/chart/%5EBVSP?range=60d&interval=15m"},
        {"PETR4", kCaminhoPetr, "/v8/finance/chart/PETR4.SA?range=60d&interval=15m"},
        {"^BVSP", "/v8/finance/chart/^BVSP.SA", "/v8/finance/chart/%5EBVSP.SA?range=60d&interval=15m"},
    };
    for (const auto& caso : casos) {
        servidor.esquecer_pedidos();
        const auto r = baixar_candles_yahoo(caso.simbolo, 15, false, 0, c);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), ErroDados::busca(url(caso.endereco), "erro interno do servidor (HTTP 500)")) << caso.simbolo;
        ASSERT_EQ(servidor.pedidos().size(), 1u);
        EXPECT_EQ(servidor.pedidos()[0].caminho, caso.caminho);
    }
}

TEST_F(BaixarCandles, StatusForaDe2xxEBuscaComOEndereco) {
    auto c = cliente();
    const std::pair<int, const char*> casos[] = {
        {404, "endereço não encontrado no servidor (HTTP 404)"},
        {429, "limite de pedidos atingido (HTTP 429)"},
        {503, "serviço indisponível no momento (HTTP 503)"},
        {302, "o servidor mandou buscar em outro endereço (HTTP 302)"},  // a redirect without a destination is no reply
    };
    for (const auto& [status, texto] : casos) {
        c.servico.pausas = std::make_shared<PausasDaBinance>();  // a 429's pause is the next test's
        // The body is a valid chart with one bar, so the failure can come only from the status: a
        // good body must not rescue a bad status.
        servidor.responder("GET", kCaminhoPetr, {status, {}, resposta_grafico({ponto(kHoje, 10h)}), {}});
        const auto r = baixar_candles_yahoo("PETR4", 15, false, 0, c);
        ASSERT_FALSE(r) << status;
        EXPECT_EQ(r.error(), ErroDados::busca(url("/v8/finance/chart/PETR4.SA?range=60d&interval=15m"), texto));
    }
}

// A 429 pauses the chart service for its Retry-After (or a back-off): nothing is sent to it until
// the pause ends, and the refusal says how long it still holds.
TEST_F(BaixarCandles, PausaDoRetryAfterNaoMandaNadaAteAcabar) {
    sys_seconds agora = sys_days{kHoje} + 20h;
    auto c = cliente();
    // This clock captures the local variable by reference, unlike the fixture's, so the test moves
    // time forward by adding to it instead of sleeping. The local agora hides the member of the
    // same name.
    c.servico.agora = [&agora] { return agora; };
    servidor.responder("GET", kCaminhoPetr, {429, {{"Retry-After", "30"}}, "Too Many Requests", {}});
    ASSERT_FALSE(baixar_candles_yahoo("PETR4", 15, false, 0, c));
    agora += 10s;
    // The server would now answer with success, so the refusal that follows has to come from the
    // client. At 10 s into a 30 s pause, 20 s remain, and the request count must still be 1.
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico({ponto(kHoje, 10h)}), {}});
    const auto r = baixar_candles_yahoo("PETR4", 15, false, 0, c);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDados::busca(url("/v8/finance/chart/PETR4.SA?range=60d&interval=15m"),
                                          "o serviço de candles pediu pausa (HTTP 429) e o app não manda nada a ele por mais 20 s"));
    EXPECT_EQ(servidor.total_de_pedidos(), 1u);
    // 10 + 21 = 31 seconds after the 429, just past the 30 that were asked for.
    agora += 21s;
    EXPECT_TRUE(baixar_candles_yahoo("PETR4", 15, false, 0, c));
    EXPECT_EQ(servidor.total_de_pedidos(), 2u);
}

TEST_F(BaixarCandles, TempoEsgotadoEBuscaSemEsperarOServico) {
    // Has to be set before cliente() copies it. The reply is held back for 10 s, far beyond this
    // limit.
    total = 150ms;
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico({}), 10s});
    const auto r = baixar_candles_yahoo("PETR4", 15, false, 0, cliente());
    ASSERT_FALSE(r);
    const auto* b = r.error().como<ErroDados::Busca>();
    ASSERT_NE(b, nullptr) << r.error().texto();
    EXPECT_EQ(b->alvo, url("/v8/finance/chart/PETR4.SA?range=60d&interval=15m"));
    // The wording of a timeout is not fixed here; it only has to say something.
    EXPECT_FALSE(b->detalhe.empty());
}

// Status 200 with a body that is not JSON is a format error, not a fetch error, so callers can
// tell a service that failed from one that answered something else.
TEST_F(BaixarCandles, CorpoQueNaoEGraficoEFormato) {
    servidor.responder("GET", kCaminhoPetr, {200, {}, "<html>Will be right back</html>", {}});
    const auto r = baixar_candles_yahoo("PETR4", 15, false, 0, cliente());
    ASSERT_FALSE(r);
    const auto* f = r.error().como<ErroDados::Formato>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fonte, "candles do Yahoo");
}

// Whether volume counts is decided over the whole reply, not day by day. In the second half a
// single bar of kHoje with volume is enough to remove the bar of kOntem, a day in which no bar had
// any.
TEST_F(BaixarCandles, VolumeSoFiltraQuandoAlgumaBarraTemVolume) {
    // All bars without volume (an index): all kept.
    servidor.responder("GET", kCaminhoPetr,
                       {200, {}, resposta_grafico({ponto(kOntem, 10h, "0"), ponto(kHoje, 10h, "0"), ponto(kHoje, 10h + 15min, "0")}), {}});
    auto r = baixar_candles_yahoo("PETR4", 15, false, 0, cliente());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at(kOntem).size(), 1u);
    EXPECT_EQ(r->at(kHoje).size(), 2u);

    // One bar with volume 5: the bars without volume go; the older day is emptied and
    // removed; the newest day's bar after its last kept one is folded back as volume 0.
    servidor.responder("GET", kCaminhoPetr,
                       {200, {}, resposta_grafico({ponto(kOntem, 10h, "0"), ponto(kHoje, 10h, "5"),
                                                   ponto(kHoje, 10h + 15min, "0")}), {}});
    r = baixar_candles_yahoo("PETR4", 15, false, 0, cliente());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->contains(kOntem));
    ASSERT_EQ(r->at(kHoje).size(), 2u);
    EXPECT_EQ(r->at(kHoje)[0].volume, 5);
    EXPECT_EQ(r->at(kHoje)[1].hora, hora(kHoje, 10h + 15min));
    EXPECT_EQ(r->at(kHoje)[1].volume, 0);
}

TEST_F(BaixarCandles, PontasDoDiaMaisNovoViramABarraEmFormacao) {
    // The expected bar, with only the time of day; the comparison adds kHoje and the two zero
    // fields.
    struct Barra {
        seconds hora;
        double a, h, l, f;
        std::int64_t v;
    };
    const auto p = [](year_month_day d, seconds s, const char* a, const char* h, const char* l, const char* f,
                      const char* v) {
        PontoGrafico x = ponto(d, s, v);
        x.a = a;
        x.h = h;
        x.l = l;
        x.f = f;
        return x;
    };
    struct Caso {
        const char* nome;
        std::vector<PontoGrafico> pontos;
        std::vector<Barra> hoje;
        // 0 stands for a day that is absent from the map, as the loop reads a missing day as size
        // 0.
        std::size_t barras_ontem;
    };
    // A refused point of the newest day, unless it comes before the last kept bar, goes to the
    // start of its slot: 14:23:10 becomes 14:15. If that bar exists, its high and low widen and
    // its close is replaced, while open and volume stay: 10.5/11/10/10.8 with a point of
    // 10.8/12/8/11.5 gives 10.5/12/8/11.5 and still volume 20. If not, a bar is created with
    // volume 0. In the last case 14:16:10 precedes 14:20:05 once ordered, so the bar opens at 11
    // and closes at 12.5.
    const Caso casos[] = {
        {"ponto das 14:23 atualiza a barra das 14:15",
         {p(kHoje, 14h, "10", "11", "9", "10.5", "10"), p(kHoje, 14h + 15min, "10.5", "11", "10", "10.8", "20"),
          p(kHoje, 14h + 23min + 10s, "10.8", "12", "8", "11.5", "3")},
         {{14h, 10, 11, 9, 10.5, 10}, {14h + 15min, 10.5, 12, 8, 11.5, 20}},
         0},
        {"ponto das 14:23 sem barra das 14:15 cria uma com volume 0",
         {p(kHoje, 14h, "10", "11", "9", "10.5", "10"), p(kHoje, 14h + 23min + 10s, "10.8", "12", "8", "11.5", "3")},
         {{14h, 10, 11, 9, 10.5, 10}, {14h + 15min, 10.8, 12, 8, 11.5, 0}},
         0},
        {"o mesmo ponto num dia mais antigo cai",
         {p(kOntem, 14h, "10", "11", "9", "10.5", "10"), p(kOntem, 14h + 23min + 10s, "10.8", "12", "8", "11.5", "3"),
          p(kHoje, 10h, "20", "21", "19", "20.5", "1")},
         {{10h, 20, 21, 19, 20.5, 1}},
         1},
        {"ponto antes da ultima barra mantida cai",
         {p(kHoje, 13h + 50min + 30s, "1", "99", "1", "50", "3"), p(kHoje, 14h, "10", "11", "9", "10.5", "10")},
         {{14h, 10, 11, 9, 10.5, 10}},
         0},
        {"ponto na mesma faixa da ultima barra a atualiza",
         {p(kHoje, 14h, "10", "11", "9", "10.5", "10"), p(kHoje, 14h + 7min, "10.5", "10.9", "9.5", "10.2", "4")},
         {{14h, 10, 11, 9, 10.2, 10}},
         0},
        {"sem barra mantida todos os pontos contam, em ordem de horario",
         {p(kHoje, 14h + 20min + 5s, "12", "13", "11.5", "12.5", "2"), p(kHoje, 14h + 16min + 10s, "11", "12", "10", "11.5", "2"),
          p(kHoje, 14h + 31min, "12.5", "12.6", "12.4", "12.45", "2")},
         {{14h + 15min, 11, 13, 10, 12.5, 0}, {14h + 30min, 12.5, 12.6, 12.4, 12.45, 0}},
         0},
    };
    const auto c = cliente();
    for (const auto& caso : casos) {
        servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico(caso.pontos), {}});
        const auto r = baixar_candles_yahoo("PETR4", 15, false, 0, c);
        ASSERT_TRUE(r) << caso.nome << ": " << r.error().texto();
        EXPECT_EQ(r->contains(kOntem) ? r->at(kOntem).size() : 0u, caso.barras_ontem) << caso.nome;
        ASSERT_TRUE(r->contains(kHoje)) << caso.nome;
        const auto& hoje = r->at(kHoje);
        ASSERT_EQ(hoje.size(), caso.hoje.size()) << caso.nome;
        for (std::size_t i = 0; i < hoje.size(); ++i) {
            const auto& e = caso.hoje[i];
            // The parentheses around Candle{...} are needed: the preprocessor does not treat
            // braces as grouping, so the commas would split it into several macro arguments.
            EXPECT_EQ(hoje[i], (Candle{e.a, e.h, e.l, e.f, 0.0, e.v, 0, hora(kHoje, e.hora)})) << caso.nome << " #" << i;
        }
    }
}

// All three entry points, download, window and cached fetch, must refuse the symbol before it
// reaches an address or a file name. A caret is accepted at the start of a name, as "^BVSP" above
// shows, but not alone.
TEST_F(BaixarCandles, SimboloQueNaoEDaBolsaERecusadoAntesDoPedido) {
    const auto c = cliente();
    for (const char* simbolo : {"../../etc/passwd", "PETR4.SA", "PETR 4", "", "PETR4%2F", "PETR4?x=1", "^", "PETR4#",
                                "ÁGUA3", "PETR4/../VALE3"}) {
        const auto r = baixar_candles_yahoo(simbolo, 15, false, 0, c);
        ASSERT_FALSE(r) << simbolo;
        EXPECT_TRUE(r.error().e<ErroDados::Mensagem>()) << r.error().texto();
        EXPECT_NE(r.error().texto().find("símbolo inválido"), std::string::npos);
        EXPECT_FALSE(buscar_janela_yahoo(simbolo, c));
        const auto b = buscar_candles_yahoo(simbolo, 15, pasta.caminho(), c);
        ASSERT_FALSE(b);
        EXPECT_TRUE(b.error().e<ErroDados::Mensagem>());
    }
    // Checked after the whole loop: no symbol and no entry point may have sent a request or left a
    // file behind.
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));
}

// Checks the defaults twice, in the service description and in the options of the HTTP client
// built from it, so a value that is not passed on would show. No request is sent.
TEST(ClienteYahoo, EnderecoPadraoEOServicoReal) {
    const ServicoYahoo s;
    EXPECT_EQ(s.base, "https://query1.finance.yahoo.com");
    EXPECT_EQ(s.conexao, 10s);
    EXPECT_EQ(s.total, 30s);
    const auto c = cliente_yahoo();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->http.opcoes().agente, "Mozilla/5.0");
    EXPECT_EQ(c->http.opcoes().tempo_conexao, milliseconds{10s});
    EXPECT_EQ(c->http.opcoes().tempo_total, milliseconds{30s});
}

// ---------------------------------------------------------------- with the candle cache

class BuscarCandles : public YahooFalso {
protected:
    // Dereferences the result without a check, so use it just with symbols and intervals that have
    // a cache path.
    std::filesystem::path arquivo(std::string_view simbolo, std::uint32_t minutos) {
        return *caminho_cache_candles(pasta.caminho(), simbolo, minutos);
    }
    // Open and close are f, high is f + 1 and low is f - 1, which makes a bar of 31 easy to tell
    // from one of 32 in a failed comparison.
    static Candle barra(local_seconds h, double f, std::int64_t v) { return Candle{f, f + 1, f - 1, f, 0.0, v, 0, h}; }

    // A PETR4 15-minute cache of one bar, written a day ago: its map, path, text and time stamp.
    struct CacheGravado {
        MapaCandles mapa;
        std::filesystem::path caminho;
        std::string texto;
        std::filesystem::file_time_type marca;
    };
    CacheGravado cache_de_ontem() {
        CacheGravado c;
        c.mapa[kHoje] = {barra(hora(kHoje, 10h), 31, 1)};
        c.caminho = arquivo("PETR4", 15);
        gravar_cache_candles(c.caminho, c.mapa);
        c.texto = texto_de(c.caminho);
        // Set back a day so that a rewrite shows as a changed time stamp without the test having
        // to wait for the file clock to advance.
        std::filesystem::last_write_time(c.caminho, std::filesystem::file_time_type::clock::now() - 24h);
        // Read back from the file instead of reusing the value just set, since a file system may
        // store times with less precision.
        c.marca = std::filesystem::last_write_time(c.caminho);
        return c;
    }
};

TEST_F(BuscarCandles, CacheVazioPedeOIntervaloTodoEGrava) {
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico({ponto(kOntem, 10h), ponto(kHoje, 10h)}), {}});
    const auto r = buscar_candles_yahoo("PETR4", 15, pasta.caminho(), cliente());
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(servidor.pedidos().at(0).consulta, "range=60d&interval=15m");
    EXPECT_EQ(r->size(), 2u);
    EXPECT_EQ(ler_cache_candles(arquivo("PETR4", 15)), *r);
    // Exactly one entry: writing the cache must leave no temporary file next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.caminho()), {}), 1);
}

TEST_F(BuscarCandles, InicioDoDiaMaisNovoDecideEntrePeriodoEIntervalo) {
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico({}), {}});
    struct Caso {
        std::uint32_t minutos;
        seconds idade;  // of the newest cached day's first bar
        bool periodo;
    };
    // With a cache, the request starts at the newest day's earliest bar, provided that bar is less
    // than 6 days old for 1 minute or less than 55 days for 5 and 15. These limits lie inside the
    // 7 and 60 days of the range query. The cases one second short of the limit use the period,
    // and those exactly on it use the range.
    const Caso casos[] = {
        {1, days{5}, true},
        {1, days{6} - 1s, true},
        {1, days{6}, false},
        {1, days{7}, false},
        {15, days{5}, true},
        {15, days{54}, true},
        {15, days{55} - 1s, true},
        {15, days{55}, false},
        {15, days{56}, false},
        {5, days{54}, true},
        {1, -1h, true},  // a bar in the future is asked from
    };
    for (const auto& c : casos) {
        // A new folder for each case, or the cache of one case would be merged into the next.
        teste::PastaTemporaria p;
        const std::int64_t inicio = agora_unix - c.idade.count();
        // 10800 seconds are the three hours between UTC and the market clock. The cache stores
        // market times, while the query must turn them back into the Unix value in inicio.
        const local_seconds primeira{seconds{inicio - 10800}};
        const year_month_day dia{floor<days>(primeira)};
        // The newest day's list is out of order on purpose: the earliest bar counts, not the
        // first one; an older day sits before it.
        MapaCandles cache;
        // Three days older than the newest day. Were this one used, the 5-day case at 1 minute
        // would be over the limit and would ask for the range.
        cache[year_month_day{sys_days{dia} - days{3}}] = {barra(local_days{dia} - days{3} + 10h, 5, 1)};
        cache[dia] = {barra(primeira + 15min, 7, 1), barra(primeira, 6, 1)};
        gravar_cache_candles(*caminho_cache_candles(p.caminho(), "PETR4", c.minutos), cache);

        servidor.esquecer_pedidos();
        const auto r = buscar_candles_yahoo("PETR4", c.minutos, p.caminho(), cliente());
        ASSERT_TRUE(r) << r.error().texto();
        // The reply has no bars, so the cache comes back unchanged, with the newest day's list
        // still out of order.
        EXPECT_EQ(*r, cache);
        const std::string esperado =
            c.periodo ? fmt::format("period1={}&period2={}&interval={}m", inicio, agora_unix + 86400, c.minutos)
                      : fmt::format("range={}&interval={}m", c.minutos < 2 ? "7d" : "60d", c.minutos);
        EXPECT_EQ(servidor.pedidos().at(0).consulta, esperado) << c.minutos << "m, " << c.idade.count() << "s";
    }
}

// A bar from the reply replaces the cached bar of the same time as a whole: the volume at 10:00
// becomes 50, not 1 + 50. New times go in where they belong, 10:15 before the cached 10:30 and
// 10:45 after it, and the day missing from the reply stays as it was.
TEST_F(BuscarCandles, MesclaSubstituiAMesmaHoraEOrdenaOsNovos) {
    MapaCandles cache;
    cache[kOntem] = {barra(hora(kOntem, 10h), 30, 9)};
    cache[kHoje] = {barra(hora(kHoje, 10h), 31, 1), barra(hora(kHoje, 10h + 30min), 32, 1)};
    gravar_cache_candles(arquivo("PETR4", 15), cache);

    PontoGrafico nova = ponto(kHoje, 10h, "50");
    nova.a = "40";
    nova.h = "41";
    nova.l = "39";
    nova.f = "40.5";
    servidor.responder("GET", kCaminhoPetr,
                       {200, {}, resposta_grafico({nova, ponto(kHoje, 10h + 15min, "5"), ponto(kHoje, 10h + 45min, "6")}), {}});
    const auto r = buscar_candles_yahoo("PETR4", 15, pasta.caminho(), cliente());
    ASSERT_TRUE(r) << r.error().texto();

    MapaCandles esperado = cache;
    esperado[kHoje] = {Candle{40, 41, 39, 40.5, 0.0, 50, 0, hora(kHoje, 10h)},
                       Candle{10, 11, 9, 10.5, 0.0, 5, 0, hora(kHoje, 10h + 15min)},
                       cache[kHoje][1],
                       Candle{10, 11, 9, 10.5, 0.0, 6, 0, hora(kHoje, 10h + 45min)}};
    EXPECT_EQ(*r, esperado);
    // The file must hold the merged map, not just the bars of the reply.
    EXPECT_EQ(ler_cache_candles(arquivo("PETR4", 15)), esperado);
}

// With a cache at hand, a failed refresh is not an error to the caller. It covers a bad status,
// valid JSON without a chart, and text that is not JSON.
TEST_F(BuscarCandles, FalhaComCacheDevolveOCacheSemGravarNada) {
    const auto [cache, caminho, antes, marca] = cache_de_ontem();

    for (const RespostaFalsa& falha : {RespostaFalsa{503, {}, "", {}}, RespostaFalsa{200, {}, "{}", {}},
                                       RespostaFalsa{200, {}, "não é json", {}}}) {
        servidor.responder("GET", kCaminhoPetr, falha);
        const auto r = buscar_candles_yahoo("PETR4", 15, pasta.caminho(), cliente());
        ASSERT_TRUE(r) << r.error().texto();
        EXPECT_EQ(*r, cache);
        EXPECT_EQ(texto_de(caminho), antes);
        // Equal text alone would not rule out a rewrite with the same content; the unchanged time
        // stamp does.
        EXPECT_EQ(std::filesystem::last_write_time(caminho), marca);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.caminho()), {}), 1);
    }
}

TEST_F(BuscarCandles, FalhaSemCacheDevolveOErro) {
    servidor.responder("GET", kCaminhoPetr, {503, {}, "", {}});
    const auto r = buscar_candles_yahoo("PETR4", 15, pasta.caminho(), cliente());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDados::busca(url("/v8/finance/chart/PETR4.SA?range=60d&interval=15m"),
                                          "serviço indisponível no momento (HTTP 503)"));
    // A failed first fetch must not leave an empty cache behind.
    EXPECT_FALSE(std::filesystem::exists(arquivo("PETR4", 15)));
}

TEST_F(BuscarCandles, RespostaSemBarrasRegravaOCacheIgual) {
    const auto [cache, caminho, antes, marca] = cache_de_ontem();
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico({}), {}});
    const auto r = buscar_candles_yahoo("PETR4", 15, pasta.caminho(), cliente());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, cache);
    EXPECT_EQ(texto_de(caminho), antes);
    // Unlike a failure, a valid reply without bars still goes through the write: same text, newer
    // time stamp.
    EXPECT_NE(std::filesystem::last_write_time(caminho), marca);
}

TEST_F(BuscarCandles, IndiceGuardaOCacheComONomeDaBolsa) {
    servidor.responder("GET", "/v8/finance/chart/^BVSP", {200, {}, resposta_grafico({ponto(kHoje, 10h)}), {}});
    const auto r = buscar_candles_yahoo("IBOV11", 15, pasta.caminho(), cliente());
    ASSERT_TRUE(r) << r.error().texto();
    // The cache is named after the symbol the caller used, not after the index symbol sent to the
    // service.
    EXPECT_TRUE(std::filesystem::exists(pasta / "candles-IBOV11-15m-v2.json"));
}

// ---------------------------------------------------------------- the 5-minute window

using JanelaYahooFalso = YahooFalso;

TEST_F(JanelaYahooFalso, PedeSessentaDiasDeCincoMinutosSemCache) {
    std::vector<PontoGrafico> pontos = {ponto(kOntem, 10h), ponto(kOntem, 17h + 55min), ponto(kHoje, 10h + 5min)};
    pontos[1].a = "20";
    pontos[1].f = "21";
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_grafico(pontos), {}});
    const auto r = buscar_janela_yahoo("PETR4", cliente());
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(servidor.pedidos().at(0).consulta, "range=60d&interval=5m");
    // Each entry is open, close and minute of the day on the market clock: 17:55 is 17 * 60 + 55 =
    // 1075.
    const JanelaYahoo esperado = {
        {kOntem, {{10, 10.5, 600}, {20, 21, 1075}}},
        {kHoje, {{10, 10.5, 605}}},
    };
    EXPECT_EQ(*r, esperado);
    // The window is fetched without a cache, so nothing may appear in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));

    servidor.responder("GET", kCaminhoPetr, {500, {}, "", {}});
    const auto falha = buscar_janela_yahoo("PETR4", cliente());
    ASSERT_FALSE(falha);
    EXPECT_EQ(falha.error(), ErroDados::busca(url("/v8/finance/chart/PETR4.SA?range=60d&interval=5m"),
                                              "erro interno do servidor (HTTP 500)"));
}

// The quote here has no high, low or volume and is still accepted, where the candle reader would
// refuse it. The position with a null close is skipped, leaving two of three. 23:59 gives minute
// 1439 and stays on kHoje although it is already the next day in UTC.
TEST(LerRespostaJanela, SoAberturaEFechamentoSaoExigidos) {
    const std::string t = unix_mercado(kHoje, 10h);
    const std::string t2 = unix_mercado(kHoje, 23h + 59min);
    const auto r = ler_resposta_janela(R"({"chart":{"result":[{"timestamp":[)" + t + "," + t + "," + t2 +
                                       R"(],"indicators":{"quote":[{"open":[1,2,3],"close":[1.5,null,3.5]}]}}]}})");
    ASSERT_TRUE(r) << r.error().texto();
    const JanelaYahoo esperado = {{kHoje, {{1, 1.5, 600}, {3, 3.5, 1439}}}};
    EXPECT_EQ(*r, esperado);

    const CasoFormato casos[] = {
        {"sem resultado", R"({"chart":{"result":[]}})", "sem resultado"},
        {"sem timestamp", R"({"chart":{"result":[{}]}})", "sem timestamp"},
        {"sem quote", R"({"chart":{"result":[{"timestamp":[]}]}})", "sem cotações"},
        {"sem open", kSoTempos + R"({"close":[]}]}}]}})", "open"},
        {"sem close", kSoTempos + R"({"open":[]}]}}]}})", "close"},
    };
    for (const auto& c : casos) {
        const auto e = ler_resposta_janela(c.corpo);
        ASSERT_FALSE(e) << c.nome;
        EXPECT_EQ(e.error(), ErroDados::formato("candles do Yahoo", c.detalhe)) << c.nome;
    }
}

// Takes the last close of each day strictly before the given date, oldest first. The date itself
// is left out even when it has bars, so d3 gives 11 and 21 but not 30.
TEST(SeriesDoAtivoPorData, FechamentosDosDiasAntesDaData) {
    const year_month_day d1 = 2024y / March / 13, d2 = kOntem, d3 = kHoje;
    const JanelaYahoo janela = {
        {d1, {{1, 10, 600}, {1, 11, 605}}},
        {d2, {{1, 20, 600}, {1, 21, 605}}},
        {d3, {{1, 30, 600}}},
    };
    struct Caso {
        year_month_day data;
        std::vector<double> fechamentos;
    };
    // The date need not be in the window: a later one takes in all three days, an earlier one
    // gives an empty series.
    const Caso casos[] = {
        {d1, {}},
        {d2, {11}},
        {d3, {11, 21}},
        {2024y / March / 16, {11, 21, 30}},
        {2024y / January / 1, {}},
    };
    for (const auto& c : casos) EXPECT_EQ(series_do_ativo_por_data(janela, c.data), c.fechamentos);
    // A day without bars adds no value; it must not put in a zero or read the last element of an
    // empty list.
    const JanelaYahoo com_dia_vazio = {{d1, {}}, {d2, {{1, 20, 600}}}};
    EXPECT_EQ(series_do_ativo_por_data(com_dia_vazio, d3), std::vector<double>{20});
}

}  // namespace
}  // namespace qor::data
