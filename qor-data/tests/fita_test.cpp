/*
 * Exercises two layers together: a Renko series that turns prices into bricks, and the daily trade
 * archives that feed it. The first tests push prices straight into a series, the next ones parse
 * single lines, times and text, and the later ones run whole days through download, disk and
 * replay. Network cases use a local fake server and a temporary folder, so a day's file has to be
 * published or written to disk before the call that reads it. Expected brick counts are small
 * enough to work out by hand from the step and the prices. Replay tests pass the same series in
 * and inspect it afterwards, since it keeps its state between days and after an error.
 */
#include "fita/acervo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "acervo_falso.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"
#include "zip_falso.hpp"

namespace qor::data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;
using json::DataHora;
using fita::Negocio;
using teste::NegocioFalso;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Base time for the tests that feed a series directly; they depend on the offsets from it, not on
// the date.
const DataHora kT0 = local_days{2024y / May / 1} + 10h;

// ---------------------------------------------------------------- renko step

struct Preco {
    double preco;
    std::size_t tijolos;  // bricks this price must append
};

// One row of the table: a series set up with passo and reversao, the prices fed in order with the
// bricks each must add, and the full list expected at the end. Checking both catches a brick that
// appears at the wrong price even when the final list is right.
struct CasoRenko {
    const char* nome;
    double passo;
    // How many steps the price must cover against the last brick before the series turns. The
    // first brick after a turn opens reversao − 1 steps from the edge, so with step 10, reversal 2
    // and edge 30 it needs a price of 10 and runs from 20 to 10.
    std::uint32_t reversao;
    std::vector<Preco> precos;
    std::vector<std::pair<double, double>> tijolos;  // (abre, fecha) of every brick at the end
};

// The first price only sets the edge, rounded down to a multiple of the step: 23.5 gives 20. Then
// 31 reaches 30 and closes one brick, 15 is short of the 10 a turn needs, and 9 passes it. Before
// there is a brick there is no direction to turn from, so one step down is enough: 25 and then 10
// give 20 to 10. Touching a level counts, as 30 and 10 show in the fourth row, while 10.1 does
// not.
TEST(RenkoPasso, TabelaDeMovimentos) {
    const CasoRenko casos[] = {
        {"exemplo com reversão 2", 10, 2, {{23.5, 0}, {31, 1}, {15, 0}, {9, 1}}, {{20, 30}, {20, 10}}},
        {"reversão 1 vira com um tijolo", 10, 1, {{23.5, 0}, {31, 1}, {15, 1}}, {{20, 30}, {30, 20}}},
        {"sem tijolo ainda, desce um", 10, 2, {{25, 0}, {10, 1}}, {{20, 10}}},
        {"1,99 tijolo não vira", 10, 2, {{20, 0}, {30, 1}, {10.1, 0}, {10, 1}}, {{20, 30}, {20, 10}}},
        {"zero e negativo não entram", 10, 2, {{25, 0}, {0, 0}, {-5, 0}, {31, 1}}, {{20, 30}}},
        {"NaN e infinito não entram", 10, 2, {{25, 0}, {kNaN, 0}, {kInf, 0}, {-kInf, 0}, {31, 1}}, {{20, 30}}},
        {"passo inválido não aceita nada", 0, 2, {{25, 0}, {100, 0}}, {}},
    };
    for (const auto& c : casos) {
        Renko r = Renko::novo(c.passo, c.reversao);
        DataHora t = kT0;
        for (const auto& p : c.precos) {
            EXPECT_EQ(r.adicionar_preco(p.preco, t), p.tijolos) << c.nome << " preço " << p.preco;
            // Each price gets a later time, so the order of the calls is also the order in time.
            t += 1s;
        }
        // Stops the test on a wrong size, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(r.tijolos.size(), c.tijolos.size()) << c.nome;
        for (std::size_t i = 0; i < c.tijolos.size(); ++i) {
            EXPECT_EQ(r.tijolos[i].abre, c.tijolos[i].first) << c.nome << " tijolo " << i;
            EXPECT_EQ(r.tijolos[i].fecha, c.tijolos[i].second) << c.nome << " tijolo " << i;
            // Exact comparison of doubles works here because the steps and edges are whole
            // numbers, which a double holds without rounding.
            EXPECT_EQ(std::fabs(r.tijolos[i].fecha - r.tijolos[i].abre), c.passo) << c.nome;
            EXPECT_EQ(r.tijolos[i].subiu, c.tijolos[i].second > c.tijolos[i].first) << c.nome;
        }
        // The edge must equal the close of the last brick, since the next brick is measured from
        // it. The row with step 0 has no bricks, and back() on an empty vector is undefined.
        if (!r.tijolos.empty()) {
            EXPECT_EQ(r.borda, r.tijolos.back().fecha) << c.nome;
        }
    }
}

// The starting state after one price: 70.5 with step 60 puts the edge at 60, and the wick begins
// as the single point 70.5. The price itself is not rounded, only the edge.
TEST(RenkoPasso, PrimeiroPrecoMarcaABordaEInvalidosNaoMudamNada) {
    Renko r = Renko::novo(60, 2);
    EXPECT_EQ(r.adicionar_preco(70.5, kT0), 0u);
    EXPECT_EQ(r.borda, 60.0);
    EXPECT_EQ(r.alto, 70.5);
    EXPECT_EQ(r.baixo, 70.5);
    // Comparing with a whole copy shows that a refused price leaves every compared field alone.
    // The refused calls carry a time one hour later, so a change of hora alone would also be
    // caught.
    const Renko antes = r;
    for (double p : {kNaN, kInf, 0.0, -1.0}) {
        EXPECT_EQ(r.adicionar_preco(p, kT0 + 1h), 0u);
        EXPECT_EQ(r, antes) << p;
    }
    // With a step that is not positive, even a good price is ignored, and edge, last price and
    // time stay unset instead of holding a first value.
    Renko sem_passo = Renko::novo(-3, 2);
    EXPECT_EQ(sem_passo.adicionar_preco(100, kT0), 0u);
    EXPECT_FALSE(sem_passo.borda);
    EXPECT_FALSE(sem_passo.ultimo);
    EXPECT_FALSE(sem_passo.hora);
}

TEST(RenkoPasso, SaltoLongoFazVariosTijolosComOPavioSoNoPrimeiro) {
    Renko r = Renko::novo(10, 2);
    r.adicionar_preco(25, kT0);
    r.adicionar_preco(17, kT0 + 1s);  // lowers the wick, no brick
    r.adicionar_preco(28, kT0 + 2s);
    // From edge 20 the price 55.5 passes 30, 40 and 50 but not 60, so one call appends three
    // bricks.
    EXPECT_EQ(r.adicionar_preco(55.5, kT0 + 3s), 3u);
    ASSERT_EQ(r.tijolos.size(), 3u);
    // The first brick takes the low of 17 seen since the edge was set. Its high is its own close,
    // 30, not 55.5, because the rest of the move belongs to the bricks after it. Those have no
    // wick on the side they open from: the second one's low is its open, 30.
    EXPECT_EQ(r.tijolos[0].baixo, 17.0);
    EXPECT_EQ(r.tijolos[0].alto, 30.0);
    EXPECT_EQ(r.tijolos[1].baixo, 30.0);
    EXPECT_EQ(r.tijolos[2].alto, 50.0);
    // Bricks made by one price share that price's time as their end.
    for (const auto& t : r.tijolos) EXPECT_EQ(t.fim, kT0 + 3s);
    // After the bricks the wick starts again at the price that made them, while the edge stays on
    // the grid at 50. That is why 55.5 comes back below as the high of the brick that turns.
    EXPECT_EQ(r.alto, 55.5);
    EXPECT_EQ(r.baixo, 55.5);
    EXPECT_EQ(r.borda, 50.0);
    EXPECT_EQ(r.ultimo, 55.5);
    EXPECT_EQ(r.hora, kT0 + 3s);
    // A turn after the up bricks starts reversal − 1 bricks below the edge and keeps the wick.
    EXPECT_EQ(r.adicionar_preco(31, kT0 + 4s), 0u);
    EXPECT_EQ(r.baixo, 31.0);
    // Two steps below the edge of 50 is 30: the earlier 31 missed it by one, and 30 touches it.
    // The brick runs from 40 to 30, leaving out the step from 50 to 40.
    EXPECT_EQ(r.adicionar_preco(30, kT0 + 5s), 1u);
    EXPECT_EQ(r.tijolos.back().abre, 40.0);
    EXPECT_EQ(r.tijolos.back().fecha, 30.0);
    EXPECT_EQ(r.tijolos.back().alto, 55.5);
}

// The bound holds for the whole series, not one call: a full series makes no brick more, however
// many prices follow (before, each later price still added one, and a busy day at a small
// height grew the list to millions).
TEST(RenkoPasso, SerieCheiaNaoCresceMais) {
    Renko r = Renko::novo(1, 2);
    r.adicionar_preco(10.5, kT0);
    // Filling the list with default bricks reaches the bound without feeding that many prices, and
    // leaves room for exactly two more.
    r.tijolos.resize(Renko::kMaximoDeTijolos - 2);
    // From edge 10 with step 1 the price 20 is worth ten bricks, but only two fit. The edge stops
    // at 12, the close of the last brick stored, not at 20, so edge and list still agree.
    EXPECT_EQ(r.adicionar_preco(20, kT0 + 1s), 2u);
    EXPECT_EQ(r.tijolos.size(), Renko::kMaximoDeTijolos);
    EXPECT_TRUE(r.cheia());
    EXPECT_EQ(r.borda, 12.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.adicionar_preco(20 + i, kT0 + 2s), 0u);
    // A price far on the other side adds nothing either, so the bound holds for turns too. The
    // last price still follows the market after the series is full: it reads 1 while the edge
    // stays at 12.
    EXPECT_EQ(r.adicionar_preco(1, kT0 + 3s), 0u);
    EXPECT_EQ(r.tijolos.size(), Renko::kMaximoDeTijolos);
    EXPECT_EQ(r.borda, 12.0);
    EXPECT_EQ(r.ultimo, 1.0);
}

// The mark is taken from the series when a brick is appended. Clearing the flag afterwards does
// not touch the bricks already made, so the caller must set it before feeding the prices it
// describes.
TEST(RenkoPasso, MarcaOsTijolosDeCandle) {
    Renko r = Renko::novo(10, 2);
    r.adicionar_preco(25, kT0);
    r.aproximado = true;
    r.adicionar_preco(31, kT0 + 1min);
    r.aproximado = false;
    r.adicionar_preco(41, kT0 + 2min);
    ASSERT_EQ(r.tijolos.size(), 2u);
    EXPECT_TRUE(r.tijolos[0].aproximado);
    EXPECT_FALSE(r.tijolos[1].aproximado);
}

// ---------------------------------------------------------------- lines and times

constexpr std::int64_t kMs1Maio = 1714521600000;  // 2024-05-01 00:00:00 UTC

// Price and time decide whether a line is taken, and the other columns are lenient. A quantity
// that is not a number becomes 0, a missing last column means false, and extra columns are
// ignored. Only "true", "True" and "1" count as true: "TRUE" gives false without losing the line.
// A single leading plus sign is accepted, but "+-5" is not, and the time must be a plain integer,
// so "17e11" and "12.5" are refused.
TEST(FitaLinha, LinhasAceitasERecusadas) {
    // Midnight UTC on 1 May is 21:00 on 30 April at UTC−3. A trade from the file of one day can
    // therefore carry the local date of the day before.
    const DataHora t = local_days{2024y / April / 30} + 21h;
    const struct {
        std::string linha;
        std::optional<Negocio> esperado;
    } casos[] = {
        {"1,65.5,0.01,2,3,1714521600000,true", Negocio{65.5, 0.01, t, true}},
        {"1,65.5,0.01,2,3,1714521600000,True", Negocio{65.5, 0.01, t, true}},
        {"1,65.5,0.01,2,3,1714521600000,1", Negocio{65.5, 0.01, t, true}},
        {"1,65.5,0.01,2,3,1714521600000,TRUE", Negocio{65.5, 0.01, t, false}},
        {"1,65.5,0.01,2,3,1714521600000,true,mais,colunas", Negocio{65.5, 0.01, t, true}},
        {"1,65.5,0.01,2,3,1714521600000", Negocio{65.5, 0.01, t, false}},
        {"1,65.5,abc,2,3,1714521600000,false", Negocio{65.5, 0.0, t, false}},
        {"1,+65.5,0.01,2,3,+1714521600000,false", Negocio{65.5, 0.01, t, false}},
        {"1,6.55e1,0.01,2,3,1714521600000,false", Negocio{65.5, 0.01, t, false}},
        {"1,1e-320,0.01,2,3,1714521600000,false", Negocio{1e-320, 0.01, t, false}},
        {"1,65.5,0.01,2,3,-1000,false",
         Negocio{65.5, 0.01, local_days{1969y / December / 31} + 20h + 59min + 59s, false}},
        {"agg_trade_id,price,quantity,first_trade_id,last_trade_id,transact_time,is_buyer_maker", std::nullopt},
        {"1,65.5,0.01,2,3", std::nullopt},
        {"1,65.5,0.01,2,3,,true", std::nullopt},
        {"1,65.5,0.01,2,3,+,true", std::nullopt},
        {"1,65.5,0.01,2,3,-,true", std::nullopt},
        {"1,65.5,0.01,2,3,+-5,true", std::nullopt},
        {"1,65.5,0.01,2,3,17e11,true", std::nullopt},
        {"1,65.5,0.01,2,3,12.5,true", std::nullopt},
        {"1,65.5,0.01,2,3,99999999999999999999,true", std::nullopt},
        {"1,0,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,-1,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,inf,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,nan,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,1e400,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,+-65,0.01,2,3,1714521600000,true", std::nullopt},
        {"1,65.5x,0.01,2,3,1714521600000,true", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(fita::ler_linha(c.linha), c.esperado) << c.linha;
    }
}

TEST(FitaLinha, HoraDeMsEmUtcMenosTres) {
    // Milliseconds are kept, and times before 1970 work as well: −1 is one millisecond before
    // 21:00 on 31 December 1969.
    EXPECT_EQ(fita::hora_de_ms(kMs1Maio), local_days{2024y / April / 30} + 21h);
    EXPECT_EQ(fita::hora_de_ms(kMs1Maio + 250), local_days{2024y / April / 30} + 21h + 250ms);
    EXPECT_EQ(fita::hora_de_ms(-1), local_days{1969y / December / 31} + 20h + 59min + 59s + 999ms);
    // A count outside the range of times gives an empty result instead of a value that wrapped
    // around, so callers must check before they use it.
    EXPECT_FALSE(fita::hora_de_ms(std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(fita::hora_de_ms(std::numeric_limits<std::int64_t>::min()));
}

// The result counts the trades taken, not the bricks. The header and "lixo" are skipped without
// ending the read, and the last line counts although no line break follows it. With step 10, the
// price 25 sets the edge at 20, 31 closes 30 and 41 closes 40: three trades, two bricks.
TEST(FitaLinha, TextoComCrlfLinhaPartidaEUltimaSemQuebra) {
    Renko r = Renko::novo(10, 2);
    const std::string texto =
        "agg_trade_id,price\r\n1,25,0.1,2,3,1714521600000,true\r\n"
        "2,31,0.1,2,3,1714521601000,true\r\nlixo\n3,41,0.1,2,3,1714521602000";
    EXPECT_EQ(fita::ler_texto_da_fita(r, texto), 3u);
    ASSERT_EQ(r.tijolos.size(), 2u);
    // The second brick ends at the time of the third trade, two seconds after the first, which
    // shows that the unfinished last line kept its time.
    EXPECT_EQ(r.tijolos[1].fim, local_days{2024y / April / 30} + 21h + 2s);
}

// ---------------------------------------------------------------- downloads

constexpr year_month_day kDia = 2024y / May / 1;

// Reads in binary mode so that the bytes of an archive can be compared exactly, without any
// translation of line ends.
std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Builds a day's archive from pairs of price and time in milliseconds, in the order given; the
// replay depends on that order.
std::string zip_de(std::initializer_list<NegocioFalso> negocios) {
    return teste::zip_do_dia(teste::csv_de_negocios(std::vector<NegocioFalso>(negocios)));
}

// The flag picks the market: true is the perpetual and false is spot. It changes both the local
// name and the remote path, so the same day of both markets can be kept in one folder.
TEST(FitaDownload, NomeEEnderecoDoDia) {
    EXPECT_EQ(fita::nome_do_dia("/f", true, kDia), fs::path("/f/fita-perp-2024-05-01.zip"));
    EXPECT_EQ(fita::nome_do_dia("/f", false, kDia), fs::path("/f/fita-spot-2024-05-01.zip"));
    EXPECT_EQ(fita::endereco_do_dia("https://h", true, kDia),
              "https://h/data/futures/um/daily/aggTrades/BTCUSDT/BTCUSDT-aggTrades-2024-05-01.zip");
    EXPECT_EQ(fita::endereco_do_dia("https://h", false, kDia),
              "https://h/data/spot/daily/aggTrades/BTCUSDT/BTCUSDT-aggTrades-2024-05-01.zip");
}

// A reply is kept only if it has status 200 and its body is a ZIP whose first entry is usable.
// Error texts are compared by their beginning, since the end may carry more detail.
TEST(FitaDownload, RespostasDoAcervo) {
    const std::string zip = zip_de({{65.5, kMs1Maio}});
    const struct {
        const char* nome;
        int status;
        std::string corpo;
        bool guardado;
        const char* erro;  // start of the error text, empty on success
    } casos[] = {
        {"200 com ZIP", 200, zip, true, ""},
        {"404 ainda não publicado", 404, "", false, "sem dados para 01/05/2024"},
        {"403", 403, "proibido", false, "o arquivo de negócios da Binance respondeu com erro: acesso proibido"},
        {"500", 500, "", false, "o arquivo de negócios da Binance respondeu com erro: erro interno"},
        {"página de erro com 200", 200, "<html>manutenção</html>", false, "fita da Binance: formato inesperado"},
        {"ZIP cortado", 200, zip.substr(0, zip.size() / 2), false, "fita da Binance: formato inesperado"},
        {"ZIP vazio", 200, teste::zip_vazio(), false, "fita da Binance: formato inesperado"},
        {"pasta como primeira entrada", 200, teste::montar_zip({{"BTCUSDT/", ""}, {"BTCUSDT/a.csv", "1,2,3"}}), false,
         "fita da Binance: formato inesperado"},
    };
    for (const auto& c : casos) {
        // A new folder and server for each row: a day stored by one row would otherwise be found
        // on disk by the next, which would then send no request.
        teste::PastaTemporaria pasta;
        teste::ServidorFalso servidor;
        teste::publicar_dia(servidor, true, kDia, c.corpo, c.status);
        auto r = fita::baixar_dia(true, kDia, pasta / "fita", servidor.endereco());
        EXPECT_EQ(r.has_value(), c.guardado) << c.nome;
        // A refused reply must leave nothing under the final name, because a file with that name
        // is later taken as the day without asking the network again.
        EXPECT_EQ(fs::exists(fita::nome_do_dia(pasta / "fita", true, kDia)), c.guardado) << c.nome;
        if (r) {
            EXPECT_EQ(ler(*r), c.corpo) << c.nome;
            // The bytes are first written under a ".parcial" name, and after success just the
            // finished archive remains.
            EXPECT_FALSE(fs::exists(pasta / "fita" / "fita-perp-2024-05-01.parcial")) << c.nome;
        } else {
            EXPECT_TRUE(r.error().texto().starts_with(c.erro)) << c.nome << ": " << r.error().texto();
            // The address stays in the diagnostic output.
            EXPECT_EQ(r.error().texto().find(servidor.endereco()), std::string::npos) << r.error().texto();
        }
        // One call sends one request, even when the reply is an error; trying again is left to the
        // caller.
        EXPECT_EQ(servidor.contar("GET", teste::caminho_do_acervo(true, kDia)), 1u) << c.nome;
        const auto pedido = servidor.pedidos().at(0);
        EXPECT_FALSE(pedido.cabecalho("User-Agent")) << c.nome;
    }
}

// The file on disk is not even a ZIP and is still returned, so the existence of the name is all
// that counts here. Its content is judged later, when the day is read; see ArquivosDoDisco.
TEST(FitaDownload, DiaJaNoDiscoNaoVaiARede) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    fs::create_directories(pasta / "fita");
    std::ofstream(fita::nome_do_dia(pasta / "fita", true, kDia)) << "qualquer coisa";
    auto r = fita::baixar_dia(true, kDia, pasta / "fita", servidor.endereco());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);
}

// The same call fails and then succeeds, which shows that a refused page is not remembered as the
// day. Two requests in total: the second call had to go back to the server.
TEST(FitaDownload, RespostaRecusadaEBuscadaDeNovo) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    servidor.responder_em_sequencia("GET", teste::caminho_do_acervo(true, kDia),
                                    {{200, {}, "<html>erro</html>"}, {200, {}, zip_de({{65.5, kMs1Maio}})}});
    EXPECT_FALSE(fita::baixar_dia(true, kDia, pasta / "fita", servidor.endereco()));
    EXPECT_TRUE(fita::baixar_dia(true, kDia, pasta / "fita", servidor.endereco()));
    EXPECT_EQ(servidor.total_de_pedidos(), 2u);
}

// ---------------------------------------------------------------- replay

struct Avisos {
    std::vector<std::pair<std::uint64_t, year_month_day>> lista;
    // The callback holds a pointer to this object, so the Avisos must outlive the replay and must
    // not be moved while the callback is in use.
    fita::AvisoDeProgresso funcao() {
        return [this](std::uint64_t n, year_month_day d) { lista.emplace_back(n, d); };
    }
};

// A day answered with 404 is noted in ausentes and the replay goes on, unlike the other fetch
// error tested in ErroDeBuscaParaAReplayComOsDiasAnteriores.
TEST(FitaAcervo, DiasLidosEmOrdemComDiaNaoPublicado) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    const std::int64_t dia = 86'400'000;
    teste::publicar_dia(servidor, true, 2024y / May / 1, zip_de({{25, kMs1Maio}, {31, kMs1Maio + 1000}}));
    // 2 May not published (404 by the fake).
    teste::publicar_dia(servidor, true, 2024y / May / 3, zip_de({{41, kMs1Maio + 2 * dia}, {52, kMs1Maio + 2 * dia}}));
    Renko r = Renko::novo(10, 2);
    Avisos avisos;
    auto lido = fita::ler_dia_do_acervo(r, true, 2024y / May / 1, 2024y / May / 3, pasta / "fita", avisos.funcao(),
                                        servidor.endereco());
    ASSERT_TRUE(lido.has_value()) << lido.error().texto();
    EXPECT_EQ(lido->ausentes, std::vector<year_month_day>{2024y / May / 2});
    // The count in each notice is the running total of the series, not the bricks of that day. 1
    // May closes 30, so 1. The missing day is still announced, with 1 again. On 3 May, 41 closes
    // 40 and 52 closes 50, so 3.
    const std::vector<std::pair<std::uint64_t, year_month_day>> esperado = {
        {1, 2024y / May / 1}, {1, 2024y / May / 2}, {3, 2024y / May / 3}};
    EXPECT_EQ(avisos.lista, esperado);
    EXPECT_TRUE(fs::exists(fita::nome_do_dia(pasta / "fita", true, 2024y / May / 3)));
    EXPECT_FALSE(fs::exists(fita::nome_do_dia(pasta / "fita", true, 2024y / May / 2)));

    // Read again from disk: no request at all for the days kept.
    servidor.esquecer_pedidos();
    Renko outra = Renko::novo(10, 2);
    // An empty callback is allowed when the caller wants no progress.
    ASSERT_TRUE(fita::ler_dia_do_acervo(outra, true, 2024y / May / 3, 2024y / May / 3, pasta / "fita", {},
                                        servidor.endereco()));
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);

    // Nothing to read when the first day is after the last.
    Avisos nenhum;
    // An empty range is a success, not an error: no notice is sent and the folder is not even
    // created.
    ASSERT_TRUE(fita::ler_dia_do_acervo(outra, true, 2024y / May / 4, 2024y / May / 3, pasta / "nada", nenhum.funcao(),
                                        servidor.endereco()));
    EXPECT_TRUE(nenhum.lista.empty());
    EXPECT_FALSE(fs::exists(pasta / "nada"));
}

// A status of 500 ends the replay with an error, because skipping the day would leave a hole that
// looks like a quiet market. The brick from 1 May stays in the series, and a single notice shows
// that neither the failed day nor the one after it was announced.
TEST(FitaAcervo, ErroDeBuscaParaAReplayComOsDiasAnteriores) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, 2024y / May / 1, zip_de({{25, kMs1Maio}, {31, kMs1Maio + 1000}}));
    teste::publicar_dia(servidor, true, 2024y / May / 2, "", 500);
    Renko r = Renko::novo(10, 2);
    Avisos avisos;
    auto lido = fita::ler_dia_do_acervo(r, true, 2024y / May / 1, 2024y / May / 3, pasta / "fita", avisos.funcao(),
                                        servidor.endereco());
    ASSERT_FALSE(lido.has_value());
    EXPECT_TRUE(lido.error().e<ErroDados::Busca>());
    EXPECT_EQ(r.tijolos.size(), 1u);
    EXPECT_EQ(avisos.lista.size(), 1u);
}

// A bad archive says what is wrong with which day's file in Portuguese; the ZIP library's own words ("Not a zip
// archive", "CRC error", "Compression method not supported"...) go to the diagnostic output.
TEST(FitaAcervo, ArquivosDoDisco) {
    const std::string bom = zip_de({{25, kMs1Maio}, {31, kMs1Maio + 1000}});
    std::string dados_quebrados = bom;
    // The deflated stream of the first entry, past its local header and name, turned to garbage.
    const std::size_t inicio = 30 + std::size_t(std::uint8_t(bom[26])) + std::size_t(std::uint8_t(bom[28]));
    // The first bits of 0xff announce a deflate block of the reserved type, so decompression fails
    // at once instead of yielding wrong text.
    for (std::size_t i = inicio; i < inicio + 8; ++i) dados_quebrados[i] = char(0xff);
    const std::string dia = "o arquivo de negócios do perpétuo de 01/05/2024";
    const std::string formato = "fita da Binance: formato inesperado — " + dia;
    const struct {
        const char* nome;
        std::string no_disco;
        std::size_t tijolos;
        std::string erro;  // when the day fails even after fetching it again (the fake serves the same bytes)
        const char* diagnostico = nullptr;  // the library's words, in the diagnostic output only
    } casos[] = {
        {"duas entradas: só a primeira",
         teste::montar_zip({{"a.csv", "1,25,1,2,3,1714521600000\n1,31,1,2,3,1714521600000\n"},
                            {"b.csv", "1,95,1,2,3,1714521600000\n"}}),
         1, ""},
        {"ZIP vazio", teste::zip_vazio(), 0, formato + ": ZIP sem nenhum arquivo dentro"},
        {"não é ZIP", "PK isto não é", 0, formato + ": ZIP inválido: não é um arquivo ZIP inteiro", "Not a zip archive"},
        {"página HTML com 200", "<html><body>Access Denied</body></html>", 0,
         formato + ": ZIP inválido: não é um arquivo ZIP inteiro", "Not a zip archive"},
        {"cortado pela metade", bom.substr(0, bom.size() / 2), 0, formato + ": ZIP inválido: não é um arquivo ZIP inteiro",
         "Not a zip archive"},
        {"cifrado", teste::zip_cifrado(bom), 0, formato + ": o ZIP está protegido por senha", "Password required"},
        {"método de compressão desconhecido", teste::zip_com_metodo(bom, 6), 0,
         formato + ": o ZIP usa um método de compressão que o app não lê", "Compression method not supported"},
        {"soma errada", teste::zip_com_crc_errado(bom), 0,
         "não consegui ler " + dia + ": o conteúdo não confere com a soma de verificação do ZIP: arquivo danificado",
         "CRC error"},
        {"dados comprimidos estragados", dados_quebrados, 0, formato + ": os dados comprimidos do ZIP estão danificados",
         "Zlib error"},
        {"texto que não é UTF-8", teste::montar_zip({{"a.csv", "1,25,1,2,3,1714521600000\n\xff\xfe,1\n"}}), 0,
         "não consegui ler " + dia + ": "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A damaged file on disk is deleted and fetched once more: the fake serves the same bytes,
        // so the day fails and nothing is left behind to fail the next build again.
        teste::PastaTemporaria pasta;
        teste::ServidorFalso servidor;
        fs::create_directories(pasta / "fita");
        std::ofstream(fita::nome_do_dia(pasta / "fita", true, kDia), std::ios::binary) << c.no_disco;
        teste::publicar_dia(servidor, true, kDia, c.no_disco);
        Renko r = Renko::novo(10, 2);
        // Capture ends before the first assertion that can leave the test; otherwise standard
        // error would stay captured for the tests that follow.
        testing::internal::CaptureStderr();
        auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
        const std::string diagnostico = testing::internal::GetCapturedStderr();
        if (c.erro.empty()) {
            ASSERT_TRUE(lido.has_value()) << lido.error().texto();
            // A readable archive on disk is used as it is, with no request to compare it with the
            // server's copy.
            EXPECT_EQ(servidor.total_de_pedidos(), 0u);
        } else {
            ASSERT_FALSE(lido.has_value());
            EXPECT_TRUE(lido.error().texto().starts_with(c.erro)) << lido.error().texto();
            // Rows that name the library's words must match the whole message, so nothing can be
            // appended to it unnoticed. The others are compared by their beginning alone.
            if (c.diagnostico) {
                EXPECT_EQ(lido.error().texto(), c.erro);
                EXPECT_NE(diagnostico.find(c.diagnostico), std::string::npos) << diagnostico;
            }
            // The day is named as the user knows it; the local path stays in the diagnostic output.
            EXPECT_EQ(lido.error().texto().find(pasta.caminho().string()), std::string::npos) << lido.error().texto();
            EXPECT_EQ(lido.error().texto().find("fita-perp"), std::string::npos) << lido.error().texto();
            EXPECT_FALSE(fs::exists(fita::nome_do_dia(pasta / "fita", true, kDia)));
        }
        EXPECT_EQ(r.tijolos.size(), c.tijolos);
    }
}

TEST(FitaAcervo, ArquivoDanificadoNoDiscoTrocadoPeloBomSemDobrarODia) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    const std::string bom = zip_de({{25, kMs1Maio}, {31, kMs1Maio + 1000}, {41, kMs1Maio + 2000}});
    fs::create_directories(pasta / "fita");
    const fs::path arquivo = fita::nome_do_dia(pasta / "fita", true, kDia);
    // Good lines first, then a broken checksum: the day is fed, then taken back out.
    std::ofstream(arquivo, std::ios::binary) << teste::zip_com_crc_errado(bom);
    teste::publicar_dia(servidor, true, kDia, bom);
    Renko r = Renko::novo(10, 2);
    auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
    ASSERT_TRUE(lido.has_value()) << lido.error().texto();
    // Both reads carry the prices 25, 31 and 41, yet the result is the two bricks of one read: 20
    // to 30 and 30 to 40.
    EXPECT_EQ(r.tijolos.size(), 2u);
    // The good bytes have replaced the damaged ones under the same name, so the next read needs no
    // request.
    EXPECT_EQ(ler(arquivo), bom);
    EXPECT_EQ(servidor.total_de_pedidos(), 1u);
}

// An empty archive names its fault as a reader would say it, from the download as from the disk.
TEST(FitaDownload, ZipVazioSemNenhumArquivoDentro) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, kDia, teste::zip_vazio());
    auto r = fita::baixar_dia(true, kDia, pasta / "fita", servidor.endereco());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().texto().ends_with("ZIP sem nenhum arquivo dentro")) << r.error().texto();
    EXPECT_FALSE(fs::exists(pasta / "fita" / "fita-perp-2024-05-01.parcial"));
}

// The busiest days pass the 64 MiB an ordinary reply may have: the archive goes to disk as it
// arrives and is read from there, whatever its size (here a second entry of 65 MiB that does
// not compress).
TEST(FitaDownload, ArquivoMaiorQueUmaRespostaComumVaiDiretoAoDisco) {
    // Filled below by a xorshift generator with a fixed start value: the bytes are the same on
    // every run and have no pattern that deflate could shrink.
    std::string enchimento(std::size_t{65} << 20, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (char& ch : enchimento) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        ch = char(x);
    }
    // The trades must be the first entry, since the replay reads no other; the filler is there
    // just for its size.
    const std::string zip = teste::montar_zip(
        {{"BTCUSDT-aggTrades-2024-05-01.csv", teste::csv_de_negocios(std::vector<NegocioFalso>{{25, kMs1Maio}, {31, kMs1Maio}})},
         {"enchimento.bin", std::move(enchimento)}});
    // Guards the test itself: if the filler did compress, the archive would fall under the limit
    // and the rest would prove nothing.
    ASSERT_GT(zip.size(), std::size_t{64} << 20);
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, kDia, zip);
    Renko r = Renko::novo(10, 2);
    auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_EQ(r.tijolos.size(), 1u);
    // Compares the size alone, which shows that the archive was not cut, without loading it back
    // into memory.
    EXPECT_EQ(fs::file_size(fita::nome_do_dia(pasta / "fita", true, kDia)), zip.size());
    EXPECT_FALSE(fs::exists(pasta / "fita" / "fita-perp-2024-05-01.parcial"));
}

// An archive that holds no trade line is damaged, never a day without trades: it is removed and
// fetched again (here the exchange then serves the right one), and the day is read once.
TEST(FitaAcervo, ArquivoSemNenhumNegocioETrocadoPeloBom) {
    const std::string bom = zip_de({{25, kMs1Maio}, {31, kMs1Maio + 1000}, {41, kMs1Maio + 2000}});
    const struct {
        const char* nome;
        std::string no_disco;
    } casos[] = {
        {"pasta como primeira entrada", teste::montar_zip({{"BTCUSDT/", ""}, {"BTCUSDT/a.csv", "1,25,1,2,3,1714521600000\n"}})},
        {"zeros sem quebra de linha", teste::montar_zip({{"a.csv", std::string(std::size_t{8} << 20, '\0')}})},
        {"só lixo", teste::montar_zip({{"a.csv", "isto\nnão é\na fita\n"}})},
    };
    for (const auto& c : casos) {
        teste::PastaTemporaria pasta;
        teste::ServidorFalso servidor;
        fs::create_directories(pasta / "fita");
        const fs::path arquivo = fita::nome_do_dia(pasta / "fita", true, kDia);
        std::ofstream(arquivo, std::ios::binary) << c.no_disco;
        teste::publicar_dia(servidor, true, kDia, bom);
        Renko r = Renko::novo(10, 2);
        auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
        ASSERT_TRUE(lido) << c.nome << ": " << lido.error().texto();
        EXPECT_EQ(r.tijolos.size(), 2u) << c.nome;
        EXPECT_EQ(ler(arquivo), bom) << c.nome;
        // The single request is the replacement: the bad file was on disk, so the first attempt
        // needed none.
        EXPECT_EQ(servidor.total_de_pedidos(), 1u) << c.nome;
    }
    // Served so by the exchange too: the day fails and no file is left to be taken for it.
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, kDia, teste::montar_zip({{"a.csv", std::string(std::size_t{1} << 20, '\0')}}));
    Renko r = Renko::novo(10, 2);
    auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
    ASSERT_FALSE(lido);
    EXPECT_NE(lido.error().texto().find("não é a fita"), std::string::npos) << lido.error().texto();
    EXPECT_FALSE(fs::exists(fita::nome_do_dia(pasta / "fita", true, kDia)));
}

// ---------------------------------------------------------------- implausible prices

TEST(FitaPreco, PrecoPlausivel) {
    const struct {
        double preco;
        std::optional<double> ultimo;
        bool plausivel;
    } casos[] = {
        {91000, std::nullopt, true},  {1, std::nullopt, true},       {1e8, std::nullopt, true},
        {0.5, std::nullopt, false},   {1e-300, std::nullopt, false}, {1e300, std::nullopt, false},
        {kInf, std::nullopt, false},  {kNaN, std::nullopt, false},   {-5, std::nullopt, false},
        {182000, 91000.0, true},      {45500, 91000.0, true},        {182001, 91000.0, false},
        {45499, 91000.0, false},      {1e300, 91000.0, false},       {1e-300, 91000.0, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(fita::preco_plausivel(c.preco, c.ultimo), c.plausivel) << c.preco << " após " << c.ultimo.value_or(0);
    }
}

// One broken print in an archive made two million bricks at once (1e300) or dragged the series
// down by thousands (1e-300, 1): such prices are counted and dropped, the real ones go on.
TEST(FitaPreco, ImpressaoQuebradaNoArquivoNaoViraTijolo) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, kDia,
                        zip_de({{91000, kMs1Maio},
                                {1e300, kMs1Maio + 1},
                                {91060, kMs1Maio + 2},
                                {1e-300, kMs1Maio + 3},
                                {1, kMs1Maio + 4},
                                {91130, kMs1Maio + 5}}));
    Renko r = Renko::novo(60, 2);
    auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
    ASSERT_TRUE(lido) << lido.error().texto();
    // Each price is judged against the last one accepted. The dropped 1e300 does not become that
    // reference, or 91060 would be refused next for being far below half of it.
    EXPECT_EQ(lido->descartados, 3u);
    // 91000 with step 60 puts the edge at 90960. Then 91060 passes 91020 and 91130 passes 91080
    // but not 91140, so there are two bricks.
    ASSERT_EQ(r.tijolos.size(), 2u);
    EXPECT_EQ(r.tijolos[0].abre, 90960.0);
    EXPECT_EQ(r.tijolos[0].fecha, 91020.0);
    EXPECT_EQ(r.tijolos[0].baixo, 90960.0);
    EXPECT_EQ(r.tijolos[1].fecha, 91080.0);
    EXPECT_EQ(r.ultimo, 91130.0);
}

// Trade times that go backwards in an archive (a line of 2020, one of time zero) are dropped and
// counted: no brick is dated before the one it follows. A trade at the same time is taken.
TEST(FitaPreco, NegocioMaisVelhoQueOUltimoNaoViraTijolo) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, kDia,
                        zip_de({{91000, kMs1Maio + 10'000},
                                {91060, kMs1Maio + 10'000},
                                {91200, 1577836800000},
                                {91400, 0},
                                {91130, kMs1Maio + 11'000}}));
    Renko r = Renko::novo(60, 2);
    auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, servidor.endereco());
    ASSERT_TRUE(lido) << lido.error().texto();
    // Both old trades have prices near the last one, so it is their time that rules them out.
    // Taken in order, 91200 alone would have closed the levels 91080, 91140 and 91200. They are
    // counted in the same total as the implausible prices.
    EXPECT_EQ(lido->descartados, 2u);
    ASSERT_EQ(r.tijolos.size(), 2u);
    EXPECT_EQ(r.tijolos[1].fecha, 91080.0);
    // The second trade has the same time as the first and still closes a brick, so only a strictly
    // earlier time is refused.
    EXPECT_EQ(r.tijolos[0].fim, *fita::hora_de_ms(kMs1Maio + 10'000));
    EXPECT_EQ(r.tijolos[1].fim, *fita::hora_de_ms(kMs1Maio + 11'000));
    EXPECT_EQ(r.ultimo, 91130.0);
}

// ---------------------------------------------------------------- series bound

// A series that fills up stops the replay: the days after it are not even fetched.
TEST(FitaAcervo, SerieCheiaParaALeitura) {
    teste::PastaTemporaria pasta;
    teste::ServidorFalso servidor;
    teste::publicar_dia(servidor, true, 2024y / May / 1, zip_de({{91000, kMs1Maio}, {91100, kMs1Maio + 1}, {91300, kMs1Maio + 2}}));
    teste::publicar_dia(servidor, true, 2024y / May / 2, zip_de({{92000, kMs1Maio + 86'400'000}}));
    Renko r = Renko::novo(60, 2);
    // Leaves two free places, fewer than the trades of 1 May need: from edge 90960, the price
    // 91300 is more than five steps away.
    r.tijolos.resize(Renko::kMaximoDeTijolos - 2);
    auto lido = fita::ler_dia_do_acervo(r, true, 2024y / May / 1, 2024y / May / 2, pasta / "fita", {}, servidor.endereco());
    // A full series is a normal end, not an error, so a caller that needs to know whether the
    // range was read to its end must ask cheia().
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_TRUE(r.cheia());
    EXPECT_EQ(r.tijolos.size(), Renko::kMaximoDeTijolos);
    EXPECT_EQ(servidor.contar("GET", teste::caminho_do_acervo(true, 2024y / May / 2)), 0u);
}

}  // namespace
}  // namespace qor::data
