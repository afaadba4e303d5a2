/*
 * Tests the daily bars built from Yahoo chart replies, first through the reply reader alone and
 * then through the whole fetch against a loopback server and a temporary folder. A kept reply
 * answers while it is young enough and reaches the minimum date; otherwise a request goes out, and
 * a good reply is saved, followed by a pause. A failed request falls back to the kept reply, while
 * a reply that arrives but does not read is an error. The fixture fixes the clock and records
 * pauses instead of sleeping, so ages and waits can be compared exactly.
 */
#include "yahoo/diario.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "grafico_yahoo_falso.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using teste::OpcoesGrafico;
using teste::PontoGrafico;
using teste::resposta_grafico;
using teste::RespostaFalsa;
using teste::unix_mercado;

// Reply dates, file ages and the fixture's clock all count from this fixed day, so results do not
// depend on when the tests run.
constexpr year_month_day kHoje = 2024y / March / 15;
// Replies built with these options carry adjusted closes; leaving the argument out gives a reply
// the daily reader refuses.
constexpr OpcoesGrafico kDiario{true, true};
const std::string kCaminhoPetr = "/v8/finance/chart/PETR4.SA";
// The comma in div,split stays escaped, because both the logged request and the address in errors
// are compared in that form.
const std::string kConsulta = "range=1y&interval=1d&events=div%2Csplit";

// Subtracting through sys_days crosses month ends correctly: 15 March 2024 less 15 days is 29
// February.
year_month_day dias_antes(year_month_day d, int n) { return year_month_day{sys_days{d} - days{n}}; }

// Prices are held as text so that a test can put null or malformed values in the JSON. Close and
// adjusted close are equal here, so the scaling factor is 1 and the bar keeps the given price.
PontoGrafico dia(year_month_day d, double fechamento, seconds hora = 10h) {
    PontoGrafico p;
    p.t = unix_mercado(d, hora);
    p.a = p.h = p.l = p.f = p.aj = fmt::format("{}", fechamento);
    return p;
}

// A daily reply of three days ending on `ultimo`, closes base, base + 1, base + 2.
std::string resposta_diaria(year_month_day ultimo, double base) {
    return resposta_grafico({dia(dias_antes(ultimo, 2), base), dia(dias_antes(ultimo, 1), base + 1), dia(ultimo, base + 2)},
                            kDiario);
}

// The bars expected from resposta_diaria with the same arguments: for 15 March and base 50, closes
// 50, 51 and 52 on the 13th, 14th and 15th.
std::vector<BarraDiaria> barras_de(year_month_day ultimo, double base) {
    std::vector<BarraDiaria> r;
    for (int i = 0; i < 3; ++i) {
        const double f = base + i;
        r.push_back({f, f, f, f, dias_antes(ultimo, 2 - i)});
    }
    return r;
}

// Binary mode keeps the bytes as stored, so the result can be compared with the body served. A
// file that cannot be opened gives an empty string.
std::string texto_de(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// ---------------------------------------------------------------- reading a reply

TEST(LerRespostaDiaria, PrecosVaoParaAEscalaAjustada) {
    PontoGrafico p;
    p.t = unix_mercado(kHoje, 13h);
    p.a = "20.5";
    p.h = "21";
    p.l = "19.5";
    p.f = "20";
    p.aj = "19";
    const auto r = ler_resposta_diaria(resposta_grafico({p}, kDiario));
    ASSERT_TRUE(r) << r.error().texto();
    ASSERT_EQ(r->size(), 1u);
    // The factor is adjusted close over raw close, 0.95 here: the open 20.5 becomes 19.475, the
    // high 21 becomes 19.95 and the low 19.5 becomes 18.525. The close is the adjusted 19 itself.
    const double fator = 19.0 / 20.0;
    EXPECT_EQ((*r)[0], (BarraDiaria{20.5 * fator, 21 * fator, 19.5 * fator, 19.0, kHoje}));
    EXPECT_DOUBLE_EQ((*r)[0].maxima, 21.0 * 19.0 / 20.0);
}

TEST(LerRespostaDiaria, DiaSemPrecoUtilizavelFicaDeFora) {
    struct Caso {
        const char* nome;
        // Lambdas without captures convert to a plain function pointer, so each case can carry its
        // own edit.
        void (*mudar)(PontoGrafico&);
    };
    // Each edit spoils one field of an otherwise good day. One unusable field drops the whole day
    // without failing the reply, so only the earlier day, with close 4, is left.
    const Caso casos[] = {
        {"fechamento zero", [](PontoGrafico& p) { p.f = "0"; }},
        {"fechamento negativo", [](PontoGrafico& p) { p.f = "-1"; }},
        {"ajustado nulo", [](PontoGrafico& p) { p.aj = "null"; }},
        {"ajustado zero", [](PontoGrafico& p) { p.aj = "0"; }},
        {"ajustado ausente", [](PontoGrafico& p) { p.aj = ""; }},
        {"abertura nula", [](PontoGrafico& p) { p.a = "null"; }},
        {"minima em texto", [](PontoGrafico& p) { p.l = "\"9\""; }},
        {"horario fracionario", [](PontoGrafico& p) { p.t += ".5"; }},
        {"horario fora do calendario", [](PontoGrafico& p) { p.t = "9223372036854775807"; }},
    };
    for (const auto& c : casos) {
        PontoGrafico ruim = dia(dias_antes(kHoje, 1), 5);
        c.mudar(ruim);
        // The bad day goes last so that a shortened array only touches it.
        const auto r = ler_resposta_diaria(resposta_grafico({dia(dias_antes(kHoje, 2), 4), ruim}, kDiario));
        ASSERT_TRUE(r) << c.nome << ": " << r.error().texto();
        ASSERT_EQ(r->size(), 1u) << c.nome;
        EXPECT_EQ((*r)[0].fechamento, 4) << c.nome;
    }
}

TEST(LerRespostaDiaria, PontosSeguidosDoMesmoDiaDaoUmaBarraAPrimeira) {
    const year_month_day ontem = dias_antes(kHoje, 1);
    // Four points give three bars: yesterday at 5, today at 6 and yesterday again at 7. The 17:07
    // point is dropped because it directly follows another of the same day.
    const auto r = ler_resposta_diaria(resposta_grafico(
        {dia(ontem, 5), dia(kHoje, 6, 10h), dia(kHoje, 6.5, 17h + 7min), dia(ontem, 7)}, kDiario));
    ASSERT_TRUE(r) << r.error().texto();
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[1], (BarraDiaria{6, 6, 6, 6, kHoje}));
    EXPECT_EQ((*r)[2].data, ontem);  // only neighbours are merged
}

TEST(LerRespostaDiaria, FalhasDeFormatoDizemOQueFalta) {
    // Opens the JSON up to the inside of the quote list; each case below supplies the rest and
    // closes the brackets.
    const std::string tempos = R"({"chart":{"result":[{"timestamp":[1],"indicators":{"quote":[)";
    const std::string precos = R"({"open":[1],"high":[1],"low":[1],"close":[1]})";
    struct Caso {
        std::string corpo;
        std::string detalhe;
    };
    // Fields are missed in a fixed order: open, high, low, close, then adjclose. An absent or
    // empty adjclose list gets the longer explanation, while a list whose entry holds no array
    // gets the short one.
    const Caso casos[] = {
        {R"({"chart":{"result":[],"error":null}})", "sem resultado"},
        {R"({"chart":{"result":null,"error":{"code":"Not Found"}}})", "sem resultado"},
        {R"({"chart":{"result":[{"meta":{}}]}})", "sem timestamp"},
        {R"({"chart":{"result":[{"timestamp":[]}]}})", "sem quote"},
        {tempos + "{}]}}]}}", "sem open"},
        {tempos + R"({"open":[]}]}}]}})", "sem high"},
        {tempos + R"({"open":[],"high":[]}]}}]}})", "sem low"},
        {tempos + R"({"open":[],"high":[],"low":[]}]}}]}})", "sem close"},
        {tempos + precos + "]}}]}}", "sem adjclose — o Yahoo só manda no diário"},
        {tempos + precos + R"(],"adjclose":[]}}]}})", "sem adjclose — o Yahoo só manda no diário"},
        {tempos + precos + R"(],"adjclose":[{}]}}]}})", "sem adjclose"},
        {tempos + precos + R"(],"adjclose":[{"adjclose":7}]}}]}})", "sem adjclose"},
    };
    for (const auto& c : casos) {
        const auto r = ler_resposta_diaria(c.corpo);
        ASSERT_FALSE(r) << c.detalhe;
        EXPECT_EQ(r.error(), ErroDados::formato("diário do Yahoo", c.detalhe)) << r.error().texto();
    }
    // An intraday reply has no adjusted closes.
    const auto intradiaria = ler_resposta_diaria(resposta_grafico({dia(kHoje, 5)}));
    ASSERT_FALSE(intradiaria);
    EXPECT_EQ(intradiaria.error().texto(),
              "diário do Yahoo: formato inesperado — sem adjclose — o Yahoo só manda no diário");
    // The reader's place of the fault goes to the diagnostic output; the user reads that it did not read.
    ::testing::internal::CaptureStderr();
    // The line break puts the fault on the second line, which the diagnostic check looks for.
    const auto quebrado = ler_resposta_diaria("{\"chart\":\n{]");
    const std::string diagnostico = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(quebrado);
    EXPECT_EQ(quebrado.error().texto(), "diário do Yahoo: formato inesperado — resposta ilegível");
    EXPECT_NE(diagnostico.find("at line 2 column"), std::string::npos) << diagnostico;
}

// ---------------------------------------------------------------- against the loopback service

class BuscarDiario : public ::testing::Test {
protected:
    teste::ServidorFalso servidor;
    teste::PastaTemporaria pasta;
    // Only the path is set here; the folder is not created, which lets a test check that a refused
    // symbol leaves nothing on disk. It must be declared after pasta, which its initializer uses.
    fs::path pasta_diario = pasta / "cache" / "diario";
    // Stands for now both in the client and when guardar dates a file, so an age such as 300 s is
    // exact.
    system_clock::time_point agora = sys_days{kHoje} + 18h;
    // Copied into each new client, so a test must change it before calling buscar.
    milliseconds total = 5s;
    // Shared with the client's pause function, which keeps its own reference; the tests read the
    // recorded waits here.
    std::shared_ptr<std::vector<milliseconds>> pausas = std::make_shared<std::vector<milliseconds>>();

    // A new client is built at each buscar, so changes to total or agora take effect at the next
    // call.
    ClienteYahoo cliente() {
        ServicoYahoo s;
        s.base = servidor.endereco();
        s.total = total;
        s.agora = [t = agora] { return t; };
        s.pausar = [p = pausas](milliseconds d) { p->push_back(d); };
        auto c = cliente_yahoo(std::move(s));
        EXPECT_TRUE(c);
        return std::move(*c);
    }

    // A kept reply modified `idade` before now.
    void guardar(std::string_view simbolo, const std::string& corpo, seconds idade) {
        fs::create_directories(pasta_diario);
        const auto arquivo = pasta_diario / fmt::format("{}.json", simbolo);
        std::ofstream(arquivo, std::ios::binary) << corpo;
        // The stream above is a temporary, closed at the end of its statement, so its final write
        // cannot overwrite the time set here. A negative age dates the file in the future.
        fs::last_write_time(arquivo, file_clock::from_sys(agora - idade));
    }

    std::expected<std::vector<BarraDiaria>, ErroDados> buscar(std::string_view simbolo = "PETR4",
                                                              year_month_day minima = kHoje,
                                                              std::optional<nanoseconds> idade = 300s,
                                                              std::uint32_t anos = 1) {
        // With the default arguments a kept reply must be at most 300 s old and reach kHoje to be
        // served without a request.
        return buscar_diario_yahoo(simbolo, anos, pasta_diario, cliente(), minima, idade);
    }

    std::string url(std::string_view ticker, std::string_view consulta = kConsulta) const {
        return fmt::format("{}/v8/finance/chart/{}?{}", servidor.endereco(), ticker, consulta);
    }
};

TEST_F(BuscarDiario, RespostaGuardadaServeEnquantoNovaEAlcancaADataMinima) {
    struct Caso {
        const char* nome;
        seconds idade;
        year_month_day ultimo;
        std::optional<nanoseconds> idade_maxima;
        bool pede;
    };
    // Age and last date are separate conditions, and both must hold. The limit includes 300 s
    // itself, no maximum age waives only the age, and a future modification time forces a request.
    const Caso casos[] = {
        {"200 s e termina na data minima", 200s, kHoje, 300s, false},
        {"exatamente 300 s", 300s, kHoje, 300s, false},
        {"termina depois da data minima", 200s, 2024y / March / 18, 300s, false},
        {"sem idade maxima a idade nao conta", days{10}, kHoje, std::nullopt, false},
        {"400 s", 400s, kHoje, 300s, true},
        {"termina no dia anterior", 200s, dias_antes(kHoje, 1), 300s, true},
        {"sem idade maxima mas antes da data minima", 1s, dias_antes(kHoje, 1), std::nullopt, true},
        {"modificada no futuro", -60s, kHoje, 300s, true},
    };
    // The server's closes start at 50 and the kept ones at 10, so the bars returned show which
    // source answered.
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_diaria(kHoje, 50), {}});
    for (const auto& c : casos) {
        guardar("PETR4", resposta_diaria(c.ultimo, 10), c.idade);
        // The server's log and the pause list outlive each case, so both are emptied to count only
        // the next call.
        servidor.esquecer_pedidos();
        pausas->clear();
        const auto r = buscar("PETR4", kHoje, c.idade_maxima);
        ASSERT_TRUE(r) << c.nome << ": " << r.error().texto();
        EXPECT_EQ(servidor.total_de_pedidos(), c.pede ? 1u : 0u) << c.nome;
        EXPECT_EQ(*r, c.pede ? barras_de(kHoje, 50) : barras_de(c.ultimo, 10)) << c.nome;
        // The 300 ms pause follows a successful request; an answer from the file costs none.
        EXPECT_EQ(*pausas, c.pede ? std::vector<milliseconds>{300ms} : std::vector<milliseconds>{}) << c.nome;
    }
}

TEST_F(BuscarDiario, BuscaGuardaORecebidoIgualEPausa) {
    const std::string corpo = resposta_diaria(kHoje, 50);
    servidor.responder("GET", kCaminhoPetr, {200, {}, corpo, {}});
    // The last argument, 2 years, becomes range=2y in the query checked below.
    const auto r = buscar("PETR4", kHoje, 300s, 2);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(*r, barras_de(kHoje, 50));
    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].consulta, "range=2y&interval=1d&events=div%2Csplit");
    EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "Mozilla/5.0");
    // The body is kept exactly as received, not rewritten from the parsed bars.
    EXPECT_EQ(texto_de(pasta_diario / "PETR4.json"), corpo);
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta_diario), {}), 1);  // no temporary file left
    EXPECT_EQ(*pausas, std::vector<milliseconds>{300ms});
}

TEST_F(BuscarDiario, ArquivoIlegivelEBuscadoDeNovo) {
    // A cut-off reply, an empty file and a web page, all only 10 s old, so it is the content and
    // not the age that causes the request. Each must be written again because the fetch replaces
    // it.
    for (const std::string& guardado : {std::string("{\"chart\":{\"res"), std::string(""), std::string("<html>")}) {
        guardar("PETR4", guardado, 10s);
        servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_diaria(kHoje, 50), {}});
        servidor.esquecer_pedidos();
        const auto r = buscar();
        ASSERT_TRUE(r) << r.error().texto();
        EXPECT_EQ(*r, barras_de(kHoje, 50));
        EXPECT_EQ(servidor.total_de_pedidos(), 1u);
    }
}

TEST_F(BuscarDiario, ServicoForaDevolveOGuardadoMesmoVelho) {
    const std::string guardado = resposta_diaria(dias_antes(kHoje, 7), 10);
    const RespostaFalsa falhas[] = {{404, {}, "", {}}, {429, {}, "Too Many Requests", {}}, {500, {}, "", {}}};
    for (const auto& falha : falhas) {
        // Seven days old and ending seven days early, the kept reply fails both conditions, so a
        // request is made. When that fails, the old bars return, the file is unchanged and no
        // pause is recorded.
        guardar("PETR4", guardado, days{7});
        servidor.responder("GET", kCaminhoPetr, falha);
        const auto r = buscar();
        ASSERT_TRUE(r) << falha.status << ": " << r.error().texto();
        EXPECT_EQ(*r, barras_de(dias_antes(kHoje, 7), 10));
        EXPECT_EQ(texto_de(pasta_diario / "PETR4.json"), guardado);
        EXPECT_TRUE(pausas->empty());
    }
}

TEST_F(BuscarDiario, ServicoForaSemGuardadoEBusca) {
    servidor.responder("GET", kCaminhoPetr, {503, {}, "", {}});
    const auto r = buscar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDados::busca(url("PETR4.SA"), "serviço indisponível no momento (HTTP 503)"));
}

TEST_F(BuscarDiario, TempoEsgotadoUsaOGuardadoOuEBusca) {
    total = 150ms;
    // The server holds its answer for 10 s against a total limit of 150 ms, so the client gives up
    // first.
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_diaria(kHoje, 50), 10s});
    auto r = buscar();
    ASSERT_FALSE(r);
    // Only the kind of error and its address are checked, leaving the timeout's wording free.
    const auto* b = r.error().como<ErroDados::Busca>();
    ASSERT_NE(b, nullptr) << r.error().texto();
    EXPECT_EQ(b->alvo, url("PETR4.SA"));

    // The delay and the short limit still apply, so this second call times out too and falls back
    // to the file.
    guardar("PETR4", resposta_diaria(dias_antes(kHoje, 3), 10), 1h);
    r = buscar();
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(*r, barras_de(dias_antes(kHoje, 3), 10));
}

TEST_F(BuscarDiario, CorpoRecusadoNaoUsaOGuardadoNemOSubstitui) {
    struct Caso {
        std::string corpo;
        std::string detalhe;
    };
    // The first five bodies are turned away before the chart reader, even valid JSON behind a
    // leading space. The last two get through and fail with the reader's own detail.
    const Caso casos[] = {
        {"<html>Will be right back</html>", "resposta do Yahoo não é o JSON esperado"},
        {"", "resposta do Yahoo não é o JSON esperado"},
        {"{\"chart", "resposta do Yahoo não é o JSON esperado"},
        {" " + resposta_diaria(kHoje, 50), "resposta do Yahoo não é o JSON esperado"},
        {R"({"finance":{"result":null}})", "resposta do Yahoo não é o JSON esperado"},
        {resposta_grafico({dia(kHoje, 5)}), "sem adjclose — o Yahoo só manda no diário"},
        {R"({"chart":{"result":[]}})", "sem resultado"},
    };
    // This reply would answer if the service were down, but a body that arrives and is refused
    // must surface as an error and leave the file as it was.
    const std::string guardado = resposta_diaria(dias_antes(kHoje, 2), 10);
    for (const auto& c : casos) {
        guardar("PETR4", guardado, 1h);
        servidor.responder("GET", kCaminhoPetr, {200, {}, c.corpo, {}});
        const auto r = buscar();
        ASSERT_FALSE(r) << c.detalhe;
        EXPECT_EQ(r.error(), ErroDados::formato("diário do Yahoo", c.detalhe)) << r.error().texto();
        EXPECT_EQ(texto_de(pasta_diario / "PETR4.json"), guardado);
        EXPECT_TRUE(pausas->empty());
    }
    // "{\"chart" with nothing else is no chart: the JSON reader's own text goes to the diagnostic output.
    servidor.responder("GET", kCaminhoPetr, {200, {}, "{\"chart\"", {}});
    ::testing::internal::CaptureStderr();
    const auto r = buscar();
    const std::string diagnostico = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto(), "diário do Yahoo: formato inesperado — resposta ilegível");
    EXPECT_NE(diagnostico.find(" at line 1 column "), std::string::npos) << diagnostico;
}

TEST_F(BuscarDiario, IndiceVaiComoBvspEGuardaComOProprioNome) {
    servidor.responder("GET", "/v8/finance/chart/^BVSP", {200, {}, resposta_diaria(kHoje, 120000), {}});
    // Both symbols ask for the same ticker, but each file takes the name of the symbol requested.
    // The second therefore finds no file of the first, which gives the two requests counted below.
    for (const char* simbolo : {"^BVSP", "IBOV11"}) {
        const auto r = buscar(simbolo);
        ASSERT_TRUE(r) << simbolo << ": " << r.error().texto();
        EXPECT_TRUE(fs::exists(pasta_diario / fmt::format("{}.json", simbolo))) << simbolo;
    }
    EXPECT_EQ(servidor.contar("GET", "/v8/finance/chart/^BVSP"), 2u);

    // On the wire the index is escaped.
    servidor.responder("GET", "/v8/finance/chart/^BVSP", {500, {}, "", {}});
    // No kept reply reaches 31 December, so a request is forced; it gets the 500 and the file
    // answers.
    const auto r = buscar("IBOV11", 2024y / December / 31);
    ASSERT_TRUE(r);  // the kept reply answers
    // With the kept reply gone there is nothing to fall back on, so the error comes through with
    // its escaped address.
    fs::remove(pasta_diario / "IBOV11.json");
    const auto e = buscar("IBOV11", 2024y / December / 31);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), ErroDados::busca(url("%5EBVSP"), "erro interno do servidor (HTTP 500)"));
}

TEST_F(BuscarDiario, SimboloQueNaoEDaBolsaERecusadoAntesDeArquivoOuPedido) {
    // Path steps, dots, spaces, percent escapes, an empty name and a lone caret are all refused,
    // because the symbol becomes both a file name and part of the address.
    for (const char* simbolo : {"../config", "..", "PETR4/../../x", "PETR4.json", "", "a b", "PETR4%00", "^"}) {
        const auto r = buscar(simbolo);
        ASSERT_FALSE(r) << simbolo;
        EXPECT_TRUE(r.error().e<ErroDados::Mensagem>()) << r.error().texto();
        EXPECT_NE(r.error().texto().find("símbolo inválido"), std::string::npos);
    }
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);
    // Not even the parent folder exists, which shows that the symbol is checked before any folder
    // is created.
    EXPECT_FALSE(fs::exists(pasta / "cache"));
}

TEST_F(BuscarDiario, PastaQueNaoPodeSerCriadaEIo) {
    // A plain file with this name stops the diario folder from being created under it.
    std::ofstream(pasta / "cache") << "um arquivo no lugar da pasta";
    const auto r = buscar();
    ASSERT_FALSE(r);
    const auto* io = r.error().como<ErroDados::Io>();
    ASSERT_NE(io, nullptr) << r.error().texto();
    EXPECT_EQ(io->alvo, pasta_diario.string());
    // The folder is prepared before the request, so this failure never reaches the server.
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);
}

TEST_F(BuscarDiario, ArquivoQueNaoPodeSerGravadoNaoImpedeAsBarras) {
    // A folder where the reply file should be: the write fails, the bars still come back.
    fs::create_directories(pasta_diario / "PETR4.json");
    servidor.responder("GET", kCaminhoPetr, {200, {}, resposta_diaria(kHoje, 50), {}});
    const auto r = buscar();
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(*r, barras_de(kHoje, 50));
    // The one entry left is the PETR4.json folder made above.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta_diario), {}), 1);  // the temporary file is gone
}

}  // namespace
}  // namespace qor::data
