#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "binance/cadeia.hpp"
#include "binance/exercicio.hpp"
#include "binance/klines.hpp"
#include "binance/simbolo.hpp"
#include "binance/tempo.hpp"
#include "binance_falsa.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using teste::BinanceFalsa;
using teste::MarcaFalsa;

TEST(SimboloOpcao, LeBinanceEDeribitERecusaOsMalFormados) {
    struct Caso {
        const char* simbolo;
        bool deribit;
        bool ok;
        year_month_day venc;
        double strike;
        bool put;
    } casos[] = {
        {"BTC-250627-100000-C", false, true, 2025y / 6 / 27, 100000, false},
        {"BTC-250627-95000.5-P-extra", false, true, 2025y / 6 / 27, 95000.5, true},
        {"BTC-27JUN25-100000-C", true, true, 2025y / 6 / 27, 100000, false},
        {"BTC-7MAR26-80000-P", true, true, 2026y / 3 / 7, 80000, true},
        {"BTC-250627-100000", false, false, {}, 0, false},     // three pieces
        {"BTC-250627-100000-CC", false, false, {}, 0, false},  // fourth piece too long
        {"BTC-251327-100000-C", false, false, {}, 0, false},   // no 13th month
        {"BTC-250627-cem-C", false, false, {}, 0, false},      // strike not a number
        {"BTC-27JUN25-100000-C", false, false, {}, 0, false},  // Deribit date at Binance
        {"BTC-250627-100000-C", true, false, {}, 0, false},    // Binance date at Deribit
        {"BTC-31FEB25-1-C", true, false, {}, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.simbolo);
        const auto s = c.deribit ? ler_simbolo_deribit(c.simbolo) : ler_simbolo_binance(c.simbolo);
        ASSERT_EQ(s.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(s->ativo, "BTC");
        EXPECT_EQ(s->vencimento, c.venc);
        EXPECT_EQ(s->strike, c.strike);
        EXPECT_EQ(s->put, c.put);
    }
    EXPECT_EQ(ler_simbolo_binance("ETH-250627-3000-C")->ativo, "ETH");
    EXPECT_EQ(chave_binance(2025y / 6 / 7), "250607");
}

TEST(SimboloOpcao, LinhasEmOrdemDeVencimentoStrikeECallAntesDePut) {
    auto linha = [](year_month_day v, double k, bool put) {
        SerieCripto s;
        s.vencimento = v;
        s.strike = k;
        s.put = put;
        return s;
    };
    std::vector<SerieCripto> l{linha(2025y / 7 / 1, 90, false), linha(2025y / 6 / 1, 100, true),
                               linha(2025y / 6 / 1, 100, false), linha(2025y / 6 / 1, 95, true)};
    ordenar_linhas(l);
    EXPECT_EQ(l[0].strike, 95);
    EXPECT_FALSE(l[1].put);
    EXPECT_TRUE(l[2].put);
    EXPECT_EQ(l[3].vencimento, 2025y / 7 / 1);
}

TEST(MarcasBinance, TaxaDoPrimeiroUtilPrecoZeroInformadoIvZeroNao) {
    const auto corpo = teste::lista_de_marcas({
        {"ETH-250627-3000-C", "1", "0.5", "0.09"},        // another underlying: skipped, its rate too
        {"BTC-250627-100000-C", "0", "0", std::nullopt},  // premium 0 informed, volatility 0 not
        {"BTC-250627-100000-P", std::nullopt, "0.6", "abc"},
        {"BTC-250628-90000-C", "12.5", "0.55", "0.04"},
        {"BTC-250628-90000-P", "3", "0.5", "0.07"},
    });
    const auto r = ler_marcas_binance(corpo, "u");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->series.size(), 4u);
    EXPECT_EQ(r->taxa, 0.04);
    EXPECT_EQ(r->series[0].preco, 0.0);
    EXPECT_FALSE(r->series[0].iv);
    EXPECT_FALSE(r->series[1].preco);
    EXPECT_EQ(r->series[2].iv, 0.55);
    EXPECT_EQ(r->series[2].ativo, "BTC");
    EXPECT_EQ(r->series[2].multiplicador, 1.0);
    EXPECT_EQ(r->chaves, (std::vector<std::string>{"250627", "250628"}));

    EXPECT_TRUE(ler_marcas_binance("{\"a\":1}", "u").error().e<ErroDados::Formato>());
    EXPECT_TRUE(ler_marcas_binance("[{]", "u").error().e<ErroDados::Busca>());
}

TEST(CadeiaBinance, BuscaMarcasIndiceEOpenInterestPorVencimentoEmOrdem) {
    BinanceFalsa b;
    b.marcas(teste::lista_de_marcas({{"BTC-250628-90000-C", "10", "0.5", std::nullopt},
                                     {"BTC-250627-100000-C", "20", "0.6", "0.03"},
                                     {"BTC-250627-100000-C", "21", "0.6", std::nullopt}}));
    b.indice(R"({"time":1,"indexPrice":"104250.5"})");
    b.open_interest("250627", teste::lista_open_interest({{"BTC-250627-100000-C", "12.5"}, {"BTC-999999-1-C", "3"}}));
    b.open_interest("250628", teste::lista_open_interest({{"BTC-250628-90000-C", "7"}}));
    const auto agora = sys_days{2025y / 6 / 1} + 12h;
    const auto c = buscar_cadeia_binance(b.servicos(), [agora] { return agora; });
    ASSERT_TRUE(c) << c.error().texto();
    EXPECT_EQ(c->indice, 104250.5);
    EXPECT_EQ(c->taxa, 0.03);
    EXPECT_EQ(c->quando, core::DataHora{agora.time_since_epoch()});
    ASSERT_EQ(c->series.size(), 3u);
    EXPECT_EQ(c->series[0].oi, 7);
    EXPECT_EQ(c->series[1].oi, 12.5);  // the first series of a repeated symbol only
    EXPECT_EQ(c->series[2].oi, 0);

    const auto p = b.servidor().pedidos();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].caminho, "/eapi/v1/mark");
    EXPECT_EQ(p[1].consulta, "underlying=BTCUSDT");
    EXPECT_EQ(p[2].consulta, "underlyingAsset=BTC&expiration=250627");
    EXPECT_EQ(p[3].consulta, "underlyingAsset=BTC&expiration=250628");
    EXPECT_EQ(p[0].cabecalho("User-Agent"), "qor");
}

TEST(CadeiaBinance, FalhasERespostasForaDoFormato) {
    struct Caso {
        const char* nome;
        std::string marcas;
        std::string indice;
        int status_oi2;
        std::string texto;  // start of the error text
        std::string corpo_oi2 = "[]";
    } casos[] = {
        {"segundo open interest falha", teste::lista_de_marcas({{"BTC-250627-1-C"}, {"BTC-250628-1-C"}}),
         R"({"indexPrice":"1"})", 500, "a Binance (opções) respondeu com erro: erro interno do servidor (HTTP 500)"},
        {"índice numérico", "[]", R"({"indexPrice":104000})", 200, "Binance: formato inesperado — índice sem indexPrice"},
        {"marcas fora de lista", "{}", R"({"indexPrice":"1"})", 200,
         "Binance: formato inesperado — /mark não devolveu uma lista"},
        // An open interest that is no list would leave its expiry at zero contracts in the map.
        {"open interest fora de lista", teste::lista_de_marcas({{"BTC-250627-1-C"}, {"BTC-250628-1-C"}}),
         R"({"indexPrice":"1"})", 200, "Binance: formato inesperado — /openInterest não devolveu uma lista", "{}"},
        {"open interest com o erro da Binance e status 200", teste::lista_de_marcas({{"BTC-250627-1-C"}, {"BTC-250628-1-C"}}),
         R"({"indexPrice":"1"})", 200, "Binance: formato inesperado — /openInterest não devolveu uma lista",
         R"({"code":-1001,"msg":"Internal error; unable to process your request. Please try again."})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BinanceFalsa b;
        b.marcas(c.marcas);
        b.indice(c.indice);
        b.open_interest("250627", "[]");
        b.open_interest("250628", c.corpo_oi2, c.status_oi2);
        const auto r = buscar_cadeia_binance(b.servicos());
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().texto().starts_with(c.texto)) << r.error().texto();
    }
    BinanceFalsa b;
    b.marcas("[]", 429);
    const auto r = buscar_cadeia_binance(b.servicos());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDados::busca(b.servidor().endereco() + "/eapi/v1/mark", "limite de pedidos atingido (HTTP 429)"));
}

TEST(CadeiaBinance, SemSeriesUsaveisTaxaPadraoESemPedidoDeOpenInterest) {
    BinanceFalsa b;
    b.marcas(teste::lista_de_marcas({{"ETH-250627-1-C"}, {"lixo"}}));
    b.indice(R"({"indexPrice":"1"})");
    const auto c = buscar_cadeia_binance(b.servicos());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->series.empty());
    EXPECT_EQ(c->taxa, 0.05);
    EXPECT_EQ(b.servidor().total_de_pedidos(), 2u);
}

TEST(HistoricoExercicio, PrecosPorDataUtcComOUltimoDoDiaVencendo) {
    const auto v = json::Valor::ler(R"([
        {"expiryDate":1751011200000,"realStrikePrice":"107000"},
        {"expiryDate":1751068799999,"realStrikePrice":"107500.5"},
        {"expiryDate":1751097600000,"realStrikePrice":"0"},
        {"expiryDate":1751097600000.5,"realStrikePrice":"1"},
        {"expiryDate":1751097600000},
        {"expiryDate":1751097600000,"realStrikePrice":2},
        "x",
        {"expiryDate":1751097600000,"realStrikePrice":"108000"}])");
    ASSERT_TRUE(v);
    const auto p = ler_historico_exercicio(*v);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p.at(2025y / 6 / 27), 107500.5);  // 08:00 and 23:59:59.999 UTC share the date
    EXPECT_EQ(p.at(2025y / 6 / 28), 108000);
    EXPECT_TRUE(ler_historico_exercicio(*json::Valor::ler("{}")).empty());

    BinanceFalsa b;
    b.historico_exercicio(R"([{"expiryDate":1751011200000,"realStrikePrice":"107000"}])");
    const auto r = buscar_historico_exercicio(b.servicos());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 1u);
    EXPECT_EQ(b.servidor().pedidos().at(0).consulta, "underlying=BTCUSDT&limit=1000");
    b.historico_exercicio("nada", 200);
    EXPECT_TRUE(buscar_historico_exercicio(b.servicos()).error().e<ErroDados::Busca>());
}

// A 429 or a 418 from a host of the exchange stops the public requests to that host for the
// reply's Retry-After (or a back-off): asking on is how a 429 becomes a ban of the address, and
// the signed requests that protect positions go to the same hosts. Other failures pause nothing.
TEST(PausaPublica, DepoisDe429Ou418NadaMaisVaiAoHostAteAPausaAcabar) {
    const std::string erro_interno = R"({"code":-1001,"msg":"Internal error; unable to process your request. Please try again."})";
    using Chamada = std::function<std::optional<ErroDados>(const ServicosCripto&)>;
    const Chamada klines = [](const ServicosCripto& s) -> std::optional<ErroDados> {
        auto r = buscar_klines(s, true, 1, *brasilia_de_ms(1748736000000));
        return r ? std::nullopt : std::optional{r.error()};
    };
    const Chamada cadeia = [](const ServicosCripto& s) -> std::optional<ErroDados> {
        auto r = buscar_cadeia_binance(s);
        return r ? std::nullopt : std::optional{r.error()};
    };
    const Chamada exercicio = [](const ServicosCripto& s) -> std::optional<ErroDados> {
        auto r = buscar_exercicio_do_dia(s, 2025y / June / 27d);
        return r ? std::nullopt : std::optional{r.error()};
    };
    struct Caso {
        const char* nome;
        const char* caminho;
        Chamada chamar;
        teste::RespostaFalsa resposta;
        std::optional<int> segundos;  // the pause, when the reply starts one
    } casos[] = {
        {"429 com Retry-After nas klines do perpétuo", "/fapi/v1/klines", klines,
         {429, {{"Retry-After", "120"}}, R"({"code":-1003,"msg":"Too many requests; current limit is 2400 requests per minute."})", {}},
         120},
        {"418 com Retry-After nas marcas", "/eapi/v1/mark", cadeia,
         {418, {{"Retry-After", "600"}}, R"({"code":-1003,"msg":"Way too many requests; IP banned until 1750000000000."})", {}},
         600},
        {"429 sem Retry-After no preço de exercício", "/eapi/v1/exerciseHistory", exercicio, {429, {}, "", {}}, 5},
        {"500 com o erro da corretora", "/fapi/v1/klines", klines, {500, {}, erro_interno, {}}, std::nullopt},
        {"página de manutenção", "/eapi/v1/mark", cadeia,
         {503, {{"Content-Type", "text/html"}}, "<html><body>Manutenção</body></html>", {}}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BinanceFalsa b;
        b.servidor().responder("GET", c.caminho, c.resposta);
        const ServicosCripto servicos = b.servicos();
        const auto primeira = c.chamar(servicos);
        ASSERT_TRUE(primeira);
        EXPECT_EQ(b.servidor().contar("GET", c.caminho), 1u);

        const auto segunda = c.chamar(servicos);
        ASSERT_TRUE(segunda);
        if (!c.segundos) {
            EXPECT_EQ(b.servidor().contar("GET", c.caminho), 2u) << "uma falha que não pede pausa não deve calar o host";
            continue;
        }
        EXPECT_EQ(b.servidor().contar("GET", c.caminho), 1u) << "pedido enviado durante a pausa";
        const auto* busca = segunda->como<ErroDados::Busca>();
        ASSERT_TRUE(busca) << segunda->texto();
        // The seconds left are counted on the real clock, so a slow run may see one less.
        const std::string resta = fmt::format("a Binance pediu pausa (HTTP {}) e o app não manda nada a ela por mais ",
                                              c.resposta.status);
        EXPECT_TRUE(busca->detalhe.starts_with(resta)) << busca->detalhe;
        // The same key the signed requests to that host look at.
        const auto pausa = servicos.pausas->pausa(b.servidor().endereco(), system_clock::now());
        ASSERT_TRUE(pausa);
        EXPECT_EQ(pausa->status, c.resposta.status);
        EXPECT_LE(pausa->ate, system_clock::now() + seconds{*c.segundos});
        EXPECT_GT(pausa->ate, system_clock::now() + seconds{*c.segundos} - minutes{1});
    }
}

// The one reading of the system clock as a UTC date-time: the wall time of UTC, to the nanosecond, also across
// midnight, a year's end and before 1970.
TEST(TempoUtc, LeituraDoRelogioSemFuso) {
    struct Caso {
        sys_time<nanoseconds> relogio;
        core::DataHora esperado;
    };
    const Caso casos[] = {
        {sys_days{2025y / 6 / 10}, core::DataHora{local_days{2025y / 6 / 10}}},
        {sys_days{2025y / 6 / 10} - 1ns, core::DataHora{local_days{2025y / 6 / 9} + 23h + 59min + 59s + 999'999'999ns}},
        {sys_days{2025y / 12 / 31} + 23h + 59min + 59s + 999'999'999ns,
         core::DataHora{local_days{2025y / 12 / 31} + 23h + 59min + 59s + 999'999'999ns}},
        {sys_days{2026y / 1 / 1}, core::DataHora{local_days{2026y / 1 / 1}}},
        {sys_days{1969y / 12 / 31} + 23h + 30min, core::DataHora{local_days{1969y / 12 / 31} + 23h + 30min}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(em_utc(time_point_cast<system_clock::duration>(c.relogio)), c.esperado);
    }
    // The Brazilian clock is that reading less three hours: a UTC midnight is 21:00 of the day before there.
    EXPECT_EQ(agora_brasilia(sys_days{2026y / 1 / 1}), em_utc(sys_days{2026y / 1 / 1}) - 3h);
}

TEST(TempoBrasilia, RelogioFixoMilissegundosIntervalosENumeros) {
    EXPECT_EQ(agora_brasilia(sys_days{2025y / 3 / 1} + 1h + 30min),
              core::DataHora{local_days{2025y / 2 / 28} + 22h + 30min});
    EXPECT_EQ(brasilia_em_ms(core::DataHora{local_days{1970y / 1 / 1}}), 10'800'000);
    EXPECT_EQ(brasilia_em_ms(core::DataHora{local_days{1970y / 1 / 1}} + 1500us), 10'800'001);
    EXPECT_EQ(brasilia_de_ms(10'800'000), core::DataHora{local_days{1970y / 1 / 1}});
    // Only the years a date-time in nanoseconds holds; never a wrapped date.
    const std::int64_t de = duration_cast<milliseconds>((sys_days{1678y / 1 / 1} + 3h).time_since_epoch()).count();
    const std::int64_t ate = duration_cast<milliseconds>((sys_days{2262y / 1 / 1} + 3h).time_since_epoch()).count();
    EXPECT_EQ(brasilia_de_ms(de), core::DataHora{local_days{1678y / 1 / 1}});
    EXPECT_EQ(brasilia_de_ms(ate - 1), core::DataHora{local_days{2262y / 1 / 1}} - 1ms);
    for (std::int64_t fora : {de - 1, ate, std::int64_t{9'000'000'000'000'000}, std::int64_t{-9'000'000'000'000'000},
                              std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_FALSE(brasilia_de_ms(fora)) << fora;
    }
    EXPECT_EQ(*nome_do_intervalo(1), "1m");
    EXPECT_EQ(*nome_do_intervalo(30), "30m");
    EXPECT_EQ(nome_do_intervalo(15).error().texto(), "Binance: formato inesperado — tempo gráfico de 15 min sem candle");
    struct Caso {
        const char* texto;
        std::optional<double> v;
    } casos[] = {{"1.5", 1.5}, {"-2", -2.0}, {"1e3", 1000.0}, {"", std::nullopt}, {"+1", std::nullopt},
                 {"inf", std::nullopt}, {"nan", std::nullopt}, {"1x", std::nullopt}, {"1e999", std::nullopt}};
    for (const auto& c : casos) EXPECT_EQ(numero_de_texto(c.texto), c.v) << c.texto;
    EXPECT_FALSE(numero_em_texto(json::Valor{1.0}));
    EXPECT_EQ(arredondar_saturado(2.5), 3);
    EXPECT_EQ(arredondar_saturado(-2.5), -3);
    EXPECT_EQ(arredondar_saturado(0.4), 0);
    EXPECT_EQ(arredondar_saturado(1e30), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace qor::data
