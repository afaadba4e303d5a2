/*
 * Drives the build of a Renko series against a fake archive server, a temporary folder and candles
 * held in memory. A build starts from a usable cache, reads the missing archive days in order,
 * then patches from the last archive brick onwards with candles, reporting through a channel as it
 * goes. A Cenario owns that setup, so two builds on the same one share its cache and server.
 * Publish days and set candles or a failure before calling montar. The remaining tests check the
 * day range, the candle patch and the brick-size limit directly.
 */
#include "renko/montagem.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "acervo_falso.hpp"
#include "caches/renko.hpp"
#include "fita/acervo.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"

namespace qor::app::renko {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;
using data::Renko;
using data::json::DataHora;
using M = MensagemMontagem;

constexpr std::int64_t kMsPorDia = 86'400'000;

// Going through sys_days makes the day start at midnight UTC, not on the local clock: 5 March 2024
// plus one second gives 1709596801000.
std::int64_t ms_de(year_month_day dia, milliseconds depois = {}) {
    return duration_cast<milliseconds>(sys_days{dia}.time_since_epoch()).count() + depois.count();
}

// The archive of a day with these prices, one a second from midnight UTC.
std::string zip_com_precos(year_month_day dia, std::initializer_list<double> precos) {
    std::vector<teste::NegocioFalso> n;
    std::int64_t i = 0;
    for (double p : precos) n.push_back({p, ms_de(dia, seconds{i++})});
    return teste::zip_do_dia(teste::csv_de_negocios(n));
}

M progresso(std::uint64_t tijolos, year_month_day dia) { return M::Progresso{tijolos, dia}; }
M do_cache(std::vector<data::Tijolo> tijolos, year_month_day ate) { return M::DoCache{std::move(tijolos), ate}; }
M falhou(std::string texto) { return M::Falhou{std::move(texto)}; }

// Stops at the first empty read instead of waiting, so call it once the build has returned;
// messages sent later would be missed.
std::vector<M> mensagens(Canal<M>::Receptor& rx) {
    std::vector<M> v;
    while (auto m = rx.tentar_receber()) v.push_back(std::move(*m));
    return v;
}

struct Cenario {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    std::vector<data::Candle> velas;
    std::optional<data::ErroDados> erro_das_velas;
    // Start time of each candle request, in order. An empty list proves that the build never
    // reached the patch.
    std::vector<DataHora> pedidos_de_velas;

    ParametrosMontagem parametros(year_month_day primeiro, year_month_day ultimo) {
        ParametrosMontagem p;
        p.pasta = pasta / "fita";
        p.acervo = servidor.endereco();
        p.passo = 10;
        p.reversao = 2;
        p.primeiro = primeiro;
        p.ultimo = ultimo;
        // The function captures this Cenario, so the parameters must not be used after it is gone.
        // Setting erro_das_velas makes the request fail, but the request is still recorded first.
        p.candles = [this](bool perp, DataHora desde) -> std::expected<std::vector<data::Candle>, data::ErroDados> {
            EXPECT_TRUE(perp);
            pedidos_de_velas.push_back(desde);
            if (erro_das_velas) return std::unexpected(*erro_das_velas);
            return velas;
        };
        return p;
    }

    std::vector<M> montar(const ParametrosMontagem& p) {
        auto [tx, rx] = Canal<M>::criar();
        montar_serie(p, tx);
        return mensagens(rx);
    }
};

// The range ends the day before the date given and counts back from there: 10 March with 5 days is
// 5 to 9 March. Zero days still gives one day, and 1 March 2024 with 2 days lands on 28 and 29
// February.
TEST(RenkoMontagem, DiasAteOntemEmUtc) {
    EXPECT_EQ(dias_da_montagem(2024y / March / 10, 5), std::pair(2024y / March / 5, 2024y / March / 9));
    EXPECT_EQ(dias_da_montagem(2024y / March / 10, 0), std::pair(2024y / March / 9, 2024y / March / 9));
    EXPECT_EQ(dias_da_montagem(2024y / March / 1, 2), std::pair(2024y / February / 28, 2024y / February / 29));
}

TEST(RenkoMontagem, SerieNovaDoAcervoGravadaNoCacheERemendada) {
    Cenario c;
    // With bricks of 10, the first price, 25, closes nothing and places the grid at 20; 31 then
    // closes 20→30 and 41 closes 30→40. The 52 of the next day closes 40→50, which works only if
    // the series carries on across midnight.
    teste::publicar_dia(c.servidor, true, 2024y / March / 5, zip_com_precos(2024y / March / 5, {25, 31, 41}));
    teste::publicar_dia(c.servidor, true, 2024y / March / 6, zip_com_precos(2024y / March / 6, {52}));
    // 21:00 at UTC−3 is midnight UTC of 6 March, the time zip_com_precos gives to the 52 print and
    // so to the last archive brick.
    const DataHora t6 = local_days{2024y / March / 5} + 21h;
    // The start is inclusive: the candle stamped exactly t6 counts. Its low of 51 is no reversal,
    // its high of 75 closes 50→60 and 60→70, and its close of 70 adds nothing. The earlier candle
    // opens at 60 and would have closed 50→60 too soon.
    c.velas = {
        {60, 61, 49, 50, 0, 0, 0, time_point_cast<seconds>(t6 - 1min)},  // before the last brick: skipped
        {52, 75, 51, 70, 0, 0, 0, time_point_cast<seconds>(t6)},         // rising: open, low, high, close
    };
    const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 6));
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0], progresso(2, 2024y / March / 5));
    EXPECT_EQ(msgs[1], progresso(3, 2024y / March / 6));
    const auto* pronta = std::get_if<M::Pronta>(&msgs[2].valor);
    ASSERT_NE(pronta, nullptr);
    const Renko& r = pronta->serie;
    // 20→30, 30→40, 40→50 from the archives, then the candle: 50→60, 60→70 (approximate).
    ASSERT_EQ(r.tijolos.size(), 5u);
    EXPECT_FALSE(r.tijolos[2].aproximado);
    EXPECT_TRUE(r.tijolos[3].aproximado);
    EXPECT_EQ(r.tijolos[4].fecha, 70.0);
    EXPECT_EQ(r.tijolos[4].fim, t6);
    // The mark sits on each brick made from a candle; the flag of the series itself stays down
    // after a patch.
    EXPECT_FALSE(r.aproximado);
    ASSERT_EQ(c.pedidos_de_velas.size(), 1u);
    EXPECT_EQ(c.pedidos_de_velas[0], t6);  // the last archive brick's time (6 March 00:00 UTC)

    auto cache = data::ler_cache_renko(data::caminho_cache_renko(c.pasta / "fita", "perp", 10, 2), 10, 2);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->de, 2024y / March / 5);
    EXPECT_EQ(cache->ate, 2024y / March / 6);
    EXPECT_EQ(cache->renko.tijolos.size(), 3u);  // the archive part only
}

TEST(RenkoMontagem, CacheQueCobreOPrimeiroDiaEUsadoELeSoOQueFalta) {
    Cenario c;
    Renko antes = Renko::novo(10, 2);
    // Both prints fall on 1 March UTC. The jump from 25 to 41 closes two bricks at once, 20→30 and
    // 30→40, so the progress of 3 further down counts the cached bricks plus the new 40→50.
    data::fita::ler_texto_da_fita(antes, "1,25,1,2,3,1709251200000\n1,41,1,2,3,1709251201000\n");
    const auto caminho = data::caminho_cache_renko(c.pasta / "fita", "perp", 10, 2);
    data::gravar_cache_renko(caminho, antes, 2024y / March / 1, 2024y / March / 9);
    teste::publicar_dia(c.servidor, true, 2024y / March / 10, zip_com_precos(2024y / March / 10, {52}));
    const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 10));
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0], do_cache(antes.tijolos, 2024y / March / 9));
    EXPECT_EQ(msgs[1], progresso(3, 2024y / March / 10));
    EXPECT_TRUE(std::holds_alternative<M::Pronta>(msgs[2].valor));
    // The single request is for 10 March; 5 to 9 March come from the cache.
    EXPECT_EQ(c.servidor.total_de_pedidos(), 1u);
    auto cache = data::ler_cache_renko(caminho, 10, 2);
    ASSERT_TRUE(cache);
    // The cache keeps its own earlier start, although this build asked only from 5 March; moving
    // it forward would lose days already read.
    EXPECT_EQ(cache->de, 2024y / March / 1);
    EXPECT_EQ(cache->ate, 2024y / March / 10);

    // A cache starting after the first day asked is thrown away: everything is read again.
    Cenario d;
    data::gravar_cache_renko(data::caminho_cache_renko(d.pasta / "fita", "perp", 10, 2), antes, 2024y / March / 6,
                             2024y / March / 9);
    const auto outras = d.montar(d.parametros(2024y / March / 5, 2024y / March / 9));
    ASSERT_FALSE(outras.empty());
    EXPECT_TRUE(std::holds_alternative<M::Progresso>(outras[0].valor));
    // One request for each day from 5 to 9 March, including the four the discarded cache covered.
    EXPECT_EQ(d.servidor.total_de_pedidos(), 5u);
}

TEST(RenkoMontagem, DiaAindaNaoPublicadoNaoFicaComoLido) {
    Cenario c;
    teste::publicar_dia(c.servidor, true, 2024y / March / 5, zip_com_precos(2024y / March / 5, {25, 31}));
    // 6 March answers 404: not published yet.
    const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 6));
    ASSERT_EQ(msgs.size(), 3u);
    // An unpublished day still reports progress, with the brick count unchanged at 1. Progress
    // alone therefore doesn't mean that the day was read; the end date in the cache does.
    EXPECT_EQ(msgs[1], progresso(1, 2024y / March / 6));
    const auto caminho = data::caminho_cache_renko(c.pasta / "fita", "perp", 10, 2);
    auto cache = data::ler_cache_renko(caminho, 10, 2);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->ate, 2024y / March / 5);

    // Once published, the next build reads it.
    teste::publicar_dia(c.servidor, true, 2024y / March / 6, zip_com_precos(2024y / March / 6, {41}));
    // Clears the first build's requests, which include the 404 for 6 March, so the count below
    // sees only the second build.
    c.servidor.esquecer_pedidos();
    const auto depois = c.montar(c.parametros(2024y / March / 5, 2024y / March / 6));
    EXPECT_EQ(depois.at(1), progresso(2, 2024y / March / 6));
    EXPECT_EQ(c.servidor.contar("GET", teste::caminho_do_acervo(true, 2024y / March / 6)), 1u);
    EXPECT_EQ(data::ler_cache_renko(caminho, 10, 2)->ate, 2024y / March / 6);

    // A missing day between two read days leaves no cache behind at all.
    Cenario d;
    teste::publicar_dia(d.servidor, true, 2024y / March / 5, zip_com_precos(2024y / March / 5, {25, 31}));
    teste::publicar_dia(d.servidor, true, 2024y / March / 7, zip_com_precos(2024y / March / 7, {41}));
    // The cache describes its days by a first and a last date, which leaves no way to record that
    // 6 March is missing. A file ending on 7 March would make later builds skip that day.
    d.montar(d.parametros(2024y / March / 5, 2024y / March / 7));
    EXPECT_FALSE(fs::exists(data::caminho_cache_renko(d.pasta / "fita", "perp", 10, 2)));
}

// Every asked day still unpublished (404) and no cache: the build says so instead of ending with an empty
// series and no word.
TEST(RenkoMontagem, NenhumDiaPublicadoDizQueNadaFoiPublicado) {
    Cenario c;
    const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 7));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back(), falhou("a Binance ainda não publicou nenhum dia da fita de 05/03/2024 a 07/03/2024, o "
                                  "período pedido"));
    const auto um = c.montar(c.parametros(2024y / March / 7, 2024y / March / 7));
    ASSERT_FALSE(um.empty());
    EXPECT_EQ(um.back(), falhou("a Binance ainda não publicou a fita de 07/03/2024, o dia pedido"));
    // Without a brick there is no time to patch from, so neither build asks for candles.
    EXPECT_TRUE(c.pedidos_de_velas.empty());
}

TEST(RenkoMontagem, FalhasDoAcervoEDoRemendo) {
    {
        Cenario c;
        teste::publicar_dia(c.servidor, true, 2024y / March / 5, "", 500);
        const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 6));
        // Unlike a 404, an HTTP 500 ends the build at once: no progress for 5 March and no attempt
        // reported for 6 March.
        ASSERT_EQ(msgs.size(), 1u);
        const auto* f = std::get_if<M::Falhou>(&msgs[0].valor);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->texto.starts_with("o arquivo de negócios da Binance respondeu com erro")) << f->texto;
        EXPECT_FALSE(fs::exists(data::caminho_cache_renko(c.pasta / "fita", "perp", 10, 2)));
    }
    {
        Cenario c;
        teste::publicar_dia(c.servidor, true, 2024y / March / 5, zip_com_precos(2024y / March / 5, {25, 31}));
        c.erro_das_velas = data::ErroDados::busca("http://velas", "serviço indisponível no momento (HTTP 503)");
        const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 5));
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[1], falhou("acervo lido, mas o remendo até agora falhou: o servidor respondeu com erro: "
                                       "serviço indisponível no momento (HTTP 503)"));
        // The archive part stays cached for the next build.
        EXPECT_TRUE(data::ler_cache_renko(data::caminho_cache_renko(c.pasta / "fita", "perp", 10, 2), 10, 2));
    }
    {
        // No brick after the archives (nothing published): no patch, and the build says why it has nothing.
        Cenario c;
        const auto msgs = c.montar(c.parametros(2024y / March / 5, 2024y / March / 5));
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[1], falhou(texto_nada_publicado(2024y / March / 5, 2024y / March / 5)));
        EXPECT_TRUE(c.pedidos_de_velas.empty());
    }
}

TEST(RenkoMontagem, RemendoNaOrdemDoCandleAPartirDoInicio) {
    const DataHora desde = local_days{2024y / March / 5} + 10h;
    // The cast keeps whole seconds, so the case one millisecond before the start is stored as
    // 09:59:59.
    const auto vela = [](double a, double h, double l, double f, DataHora t) {
        return data::Candle{a, h, l, f, 0, 0, 0, time_point_cast<seconds>(t)};
    };
    // With a reversal of 2, turning takes a move of two bricks from the last close, and the new
    // brick opens one step back. In the rising case the low of 85 closes 100→90, then the high of
    // 125 reaches 110 and 120, giving 100→110 and 110→120. The falling case visits the high first,
    // so the same range gives four bricks in another order.
    const struct {
        const char* nome;
        data::Candle vela;
        std::vector<std::pair<double, double>> tijolos;  // (abre, fecha) of the bricks added
    } casos[] = {
        {"sobe: abre, mínima, máxima, fecha", vela(100, 125, 85, 120, desde), {{100, 90}, {100, 110}, {110, 120}}},
        {"desce: abre, máxima, mínima, fecha", vela(100, 125, 85, 90, desde), {{100, 110}, {110, 120}, {110, 100}, {100, 90}}},
        {"plana conta como alta", vela(100, 125, 85, 100, desde), {{100, 90}, {100, 110}, {110, 120}, {110, 100}}},
        {"um milissegundo antes fica fora", vela(100, 125, 85, 120, desde - 1ms), {}},
    };
    for (const auto& c : casos) {
        Renko r = Renko::novo(10, 2);
        // Places the grid at 100 without closing a brick, so whatever the series holds afterwards
        // came from the candle.
        r.adicionar_preco(100, desde - 1h);
        const FonteDeCandles fonte = [&](bool, DataHora) -> std::expected<std::vector<data::Candle>, data::ErroDados> {
            return std::vector<data::Candle>{c.vela};
        };
        std::uint64_t descartados = 0;
        auto feitos = remendar_com_candles(r, true, desde, fonte, descartados);
        EXPECT_EQ(descartados, 0u) << c.nome;
        ASSERT_TRUE(feitos) << c.nome;
        EXPECT_EQ(*feitos, c.tijolos.size()) << c.nome;
        ASSERT_EQ(r.tijolos.size(), c.tijolos.size()) << c.nome;
        for (std::size_t i = 0; i < r.tijolos.size(); ++i) {
            EXPECT_EQ(std::pair(r.tijolos[i].abre, r.tijolos[i].fecha), c.tijolos[i]) << c.nome << " " << i;
            EXPECT_TRUE(r.tijolos[i].aproximado) << c.nome;
        }
    }
}

// A brick so small that the asked days could pass the most bricks a series holds is refused
// before anything is fetched (a brick of 0.1 made 3.9 million bricks out of one busy day).
TEST(RenkoMontagem, TijoloPequenoDemaisParaOsDiasERecusadoAntesDeMontar) {
    // The smallest brick grows by 0.2 points per day: 5 days need 1.0 and 120 days need 24.0. The
    // limit itself is accepted, which is why 1 point over 5 days passes below.
    EXPECT_DOUBLE_EQ(menor_passo(5), 1.0);
    EXPECT_DOUBLE_EQ(menor_passo(120), 24.0);
    EXPECT_FALSE(recusa_do_passo(60, 5));
    EXPECT_FALSE(recusa_do_passo(1, 5));
    EXPECT_EQ(recusa_do_passo(0.01, 5), "Tijolo de 0,01 pts em 5 dias pode passar de 2.000.000 tijolos, o máximo de "
                                         "uma série: use pelo menos 1,0 pts ou menos dias.");
    // One day is the least there is: "fewer days" is no advice there.
    EXPECT_EQ(recusa_do_passo(0.1, 1), "Tijolo de 0,10 pts em 1 dia pode passar de 2.000.000 tijolos, o máximo de "
                                        "uma série: use pelo menos 0,20 pts.");
    EXPECT_EQ(texto_serie_cheia(1), "a série chegou a 2.000.000 tijolos, o máximo: monte com um tijolo maior");
    EXPECT_EQ(texto_serie_cheia(5),
              "a série chegou a 2.000.000 tijolos, o máximo: monte com um tijolo maior ou menos dias");
    EXPECT_EQ(recusa_do_passo(20, 120), "Tijolo de 20,0 pts em 120 dias pode passar de 2.000.000 tijolos, o máximo "
                                         "de uma série: use pelo menos 24,0 pts ou menos dias.");

    Cenario c;
    teste::publicar_dia(c.servidor, true, 2024y / March / 5, zip_com_precos(2024y / March / 5, {91000, 91001}));
    // 1 to 5 March counts both ends, so it is 5 days and the 0.1 brick falls short of the 1.0
    // minimum.
    auto p = c.parametros(2024y / March / 1, 2024y / March / 5);
    p.passo = 0.1;
    const auto msgs = c.montar(p);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], falhou(*recusa_do_passo(0.1, 5)));
    EXPECT_EQ(c.servidor.total_de_pedidos(), 0u);
    EXPECT_TRUE(c.pedidos_de_velas.empty());
}

// Broken prints in the archives and in the candles are left out, and the finished series says
// how many.
TEST(RenkoMontagem, PrecosImplausiveisContadosNaSerieProntaENaoConstruidos) {
    Cenario c;
    teste::publicar_dia(c.servidor, true, 2024y / March / 5,
                        zip_com_precos(2024y / March / 5, {91000, 1e300, 91070, 1e-300}));
    const DataHora t = local_days{2024y / March / 4} + 21h;
    // One minute after midnight UTC, past the last brick, so the candle takes part in the patch.
    // Only its high is broken: that one price is dropped while the open, low and close still
    // count.
    c.velas = {{91070, 1e300, 91000, 91075, 0, 0, 0, time_point_cast<seconds>(t + 1min)}};
    auto p = c.parametros(2024y / March / 5, 2024y / March / 5);
    p.passo = 60;
    const auto msgs = c.montar(p);
    ASSERT_EQ(msgs.size(), 2u);
    const auto* pronta = std::get_if<M::Pronta>(&msgs[1].valor);
    ASSERT_NE(pronta, nullptr);
    // Two broken prints in the archive, 1e300 and 1e-300, plus the candle's high; the count runs
    // across both sources.
    EXPECT_EQ(pronta->descartados, 3u);
    ASSERT_EQ(pronta->serie.tijolos.size(), 1u);
    // With bricks of 60 the price 91000 places the grid at 90960, and 91070 closes 90960→91020.
    // The next brick would need 91080, which the candle's close of 91075 doesn't reach, though it
    // still becomes the last price.
    EXPECT_EQ(pronta->serie.tijolos[0].fecha, 91020.0);
    EXPECT_EQ(pronta->serie.ultimo, 91075.0);
}

}  // namespace
}  // namespace qor::app::renko
