/*
 * Tests the download of B3's open-position tables, their column reader, their compact text form
 * and the mapping from a row's ISIN to a cash ticker. The network tests register replies in a fake
 * server, call `buscar_bdi` or `bdi_disponivel` with services that point to it, then check both
 * the result and the requests the server recorded. Page 1 tells how many pages there are, and the
 * later ones are taken by parallel readers, so several tests steer timing through locks inside the
 * reply handler. The other tests work on text in memory and need no server.
 */
#include "b3/bdi/bdi.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "b3/cotacoes.hpp"
#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::B3Falsa;
using teste::LinhaBdiFalsa;
using teste::RespostaFalsa;

constexpr year_month_day kDia = 2024y / March / 15;

// The quantities 1, 2, 3 and 6 all differ, so columns exchanged by the reader would show in a
// comparison.
LinhaBdiFalsa linha(std::string serie, bool put = false) {
    return {serie, "BRPETRACNPR6", "PETR", put ? "EQUITY PUT" : "EQUITY CALL", 1, 2, 3, 6};
}

class BdiNaRede : public ::testing::Test {
protected:
    // Declared before `servicos`, which is built from it: members are initialised in the order of
    // declaration.
    B3Falsa b3;
    ServicosB3 servicos = b3.servicos();
    // `contagem` is the page count the reply announces, independent of how many rows it carries;
    // `atraso` holds the reply back to shuffle arrivals.
    RespostaFalsa pagina(std::int64_t contagem, std::vector<LinhaBdiFalsa> linhas, milliseconds atraso = {}) {
        return {200, {{"Content-Type", "application/json"}}, teste::pagina_bdi(contagem, linhas), atraso};
    }
};

TEST_F(BdiNaRede, UmaPaginaSoNaoIniciaLeitoresEOPedidoEPostVazioSemCompressao) {
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), pagina(1, {linha("A1"), linha("A2", true)}));
    const auto r = buscar_bdi(kDia, servicos);
    ASSERT_TRUE(r) << r.error().texto();
    const auto arquivo = ler_texto_bdi(*r);
    ASSERT_TRUE(arquivo);
    ASSERT_EQ(arquivo->linhas.size(), 2u);
    // The put segment of the second row must come out as the `true` flag, with the four quantities
    // in their order.
    EXPECT_EQ(arquivo->linhas[1], (bdi::Linha{"A2", "BRPETRACNPR6", "PETR", true, 1, 2, 3, 6}));
    const auto pedidos = b3.servidor.pedidos();
    // One announced page means a single request in all.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    EXPECT_EQ(pedidos[0].caminho, "/bdi/table/OpenPositionsEquities/2024-03-15/2024-03-15/1/1000");
    EXPECT_EQ(pedidos[0].corpo, "{}");
    EXPECT_EQ(pedidos[0].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "qor/0.1.1");
    EXPECT_FALSE(pedidos[0].cabecalho("Accept-Encoding"));
}

TEST_F(BdiNaRede, VintePaginasChegamForaDeOrdemESaemEmOrdem) {
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), pagina(20, {linha("P1")}));
    // The delay (20 − p) % 7 · 5 ms runs as a sawtooth: page 2 waits 20 ms, page 6 none and page 7
    // 30 ms.
    for (int p = 2; p <= 20; ++p) {
        // Early pages answer late, so they arrive after later ones.
        b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, std::uint64_t(p), 1000),
                              pagina(20, {linha(fmt::format("P{}", p))}, milliseconds((20 - p) % 7 * 5)));
    }
    const auto r = buscar_bdi(kDia, servicos);
    ASSERT_TRUE(r) << r.error().texto();
    const auto arquivo = ler_texto_bdi(*r);
    ASSERT_EQ(arquivo->linhas.size(), 20u);
    for (int p = 1; p <= 20; ++p) {
        // Row p − 1 must come from page p, whatever the order of arrival.
        EXPECT_EQ(arquivo->linhas[std::size_t(p - 1)].serie, fmt::format("P{}", p));
    }
    // One request per page: none was repeated or skipped.
    EXPECT_EQ(b3.servidor.total_de_pedidos(), 20u);
}

TEST_F(BdiNaRede, PaginaTresFalhandoTresVezesEncerraComBuscaDaPagina) {
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), pagina(5, {linha("P1")}));
    for (int p = 2; p <= 5; ++p) {
        b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, std::uint64_t(p), 1000), pagina(5, {linha("X")}));
    }
    // Registered after the loop, so it replaces the good reply given to page 3 there.
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 3, 1000), {503, {}, "", {}});
    const auto r = buscar_bdi(kDia, servicos);
    ASSERT_FALSE(r);
    const auto url3 = servicos.arquivos + B3Falsa::caminho_bdi(kDia, 3, 1000);
    EXPECT_EQ(r.error(), ErroDados::busca(url3, "serviço indisponível no momento (HTTP 503)"));
    // Three attempts are made at a page before its failure ends the load, and the error names that
    // page's address.
    EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(kDia, 3, 1000)), 3u);
}

TEST_F(BdiNaRede, ContagemDePaginasForaDoRazoavelEFormatoSemPedirOutraPagina) {
    // One page past the limit and a hugely exaggerated count; both must be refused on the strength
    // of page 1 alone.
    for (const std::int64_t contagem : {std::int64_t{kMaximoDePaginasBdi} + 1, std::int64_t{100000000}}) {
        // The recorded requests are cleared so that the count below belongs to this round.
        b3.servidor.esquecer_pedidos();
        b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), pagina(contagem, {linha("P1")}));
        const auto r = buscar_bdi(kDia, servicos);
        ASSERT_FALSE(r) << contagem;
        EXPECT_EQ(r.error(), ErroDados::formato("posições em aberto (BDI)",
                                                fmt::format("{} páginas anunciadas, mais que as 1000 que um "
                                                            "pregão pode ter",
                                                            contagem)));
        // The announced count is checked before any reader starts, so page 1 stays the lone
        // request.
        EXPECT_EQ(b3.servidor.total_de_pedidos(), 1u);
    }
}

namespace {

// The page number at the end of a table request's path (".../<page>/1000").
int pagina_do_caminho(const std::string& caminho) {
    // For a path ending in "/12/1000", `fim` is the slash before 1000 and `inicio` the one before
    // 12, which leaves "12". Text that is not a number would make stoi throw.
    const auto fim = caminho.rfind('/');
    const auto inicio = caminho.rfind('/', fim - 1);
    return std::stoi(caminho.substr(inicio + 1, fim - inicio - 1));
}

}  // namespace

// Later pages are held by the fake until six are in flight: a seventh reader would add its
// request to the held ones within the short grace the sixth one waits for it.
TEST_F(BdiNaRede, NoMaximoSeisLeitoresAoMesmoTempo) {
    constexpr int kSeis = 6;     // readers a load may have at once
    constexpr int kPaginas = 8;  // seven pages for the readers: one more than may be in flight
    std::mutex trava;
    std::condition_variable mudou;
    // These counters are shared by the handler's concurrent calls and change under `trava`.
    int em_voo = 0;
    int maximo = 0;
    int pedidos = 0;
    bool soltas = false;
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), pagina(kPaginas, {linha("P1")}));
    // The count of kPaginas − 1 requests below relies on page 1 being answered by the fixed reply
    // above, with pages 2 to 8 coming here.
    b3.servidor.responder_com([&](const teste::PedidoGravado& p) {
        const int numero = pagina_do_caminho(p.caminho);
        std::unique_lock g(trava);
        ++em_voo;
        ++pedidos;
        // The peak is taken on entry, under the lock, so even a brief seventh request would be
        // recorded.
        maximo = std::max(maximo, em_voo);
        mudou.notify_all();
        if (em_voo == kSeis) {
            // Waiting releases the lock, which lets a seventh request enter and raise the peak. If
            // none comes within 50 ms, the six are let go.
            mudou.wait_for(g, 50ms, [&] { return em_voo > kSeis; });
            soltas = true;
        } else if (pedidos == kPaginas - 1 || em_voo > kSeis) {
            // The last request or a seventh in flight also opens the gate, since nobody is left to
            // wait for. Once set, `soltas` stays set.
            soltas = true;
        }
        mudou.notify_all();
        // The limit of 10 s keeps a load with fewer than six readers from hanging; it then fails
        // on the peak instead.
        mudou.wait_for(g, 10s, [&] { return soltas; });
        --em_voo;
        return pagina(kPaginas, {linha(fmt::format("P{}", numero))});
    });
    const auto r = buscar_bdi(kDia, servicos);
    ASSERT_TRUE(r) << r.error().texto();
    // Equality checks both sides: no more than six readers, and six really used.
    EXPECT_EQ(maximo, kSeis);
    const auto arquivo = ler_texto_bdi(*r);
    ASSERT_EQ(arquivo->linhas.size(), std::size_t(kPaginas));
    EXPECT_EQ(arquivo->linhas.back().serie, "P8");
}

// Page 2 fails while the other readers' pages are held; once its error is recorded, the
// readers take no new page, so far fewer than the 199 later pages are asked for.
TEST_F(BdiNaRede, LeitoresParamDepoisDoPrimeiroErro) {
    constexpr int kPaginas = 200;
    std::mutex trava;
    std::condition_variable mudou;
    int tentativas_da_dois = 0;
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), pagina(kPaginas, {linha("P1")}));
    b3.servidor.responder_com([&](const teste::PedidoGravado& p) -> RespostaFalsa {
        std::unique_lock g(trava);
        if (pagina_do_caminho(p.caminho) == 2) {
            // Counts the attempts at page 2, which release the held pages at the third.
            ++tentativas_da_dois;
            mudou.notify_all();
            return {503, {}, "", {}};
        }
        // Other pages stay held until page 2 has used its three attempts, so the readers cannot
        // run through the list before the error arises. The 10 s limit avoids a hang if those
        // attempts do not come.
        mudou.wait_for(g, 10s, [&] { return tentativas_da_dois >= 3; });
        return pagina(kPaginas, {linha("X")});
    });
    const auto r = buscar_bdi(kDia, servicos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              ErroDados::busca(servicos.arquivos + B3Falsa::caminho_bdi(kDia, 2, 1000), "serviço indisponível no momento (HTTP 503)"));
    // A set of page numbers, so that the repeated attempts at page 2 count once.
    std::set<int> pedidas;
    for (const auto& p : b3.servidor.pedidos()) pedidas.insert(pagina_do_caminho(p.caminho));
    // A loose bound instead of an exact number: between the third failure and the recording of the
    // error, released readers may still take a few pages.
    EXPECT_LT(pedidas.size(), 60u);
}

TEST_F(BdiNaRede, TentativasSeguidasAteDarCertoECorpoQueNaoEJsonNaoTentaDeNovo) {
    const auto caminho = B3Falsa::caminho_bdi(kDia, 1, 1000);
    // Two server failures followed by a good page: the third and last attempt must succeed.
    b3.servidor.responder_em_sequencia("POST", caminho, {{500, {}, "", {}}, {502, {}, "", {}}, pagina(1, {linha("A")})});
    ASSERT_TRUE(buscar_bdi(kDia, servicos));
    EXPECT_EQ(b3.servidor.contar("POST", caminho), 3u);

    b3.servidor.esquecer_pedidos();
    // Here the request itself succeeds and the body is what cannot be read, so asking again would
    // not help; the count at the end must be 1.
    b3.servidor.responder("POST", caminho, {200, {}, "<html>", {}});
    // The reader's words go to the diagnostic output; the user reads that the reply did not read.
    ::testing::internal::CaptureStderr();
    const auto r = buscar_bdi(kDia, servicos);
    const std::string diagnostico = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().e<ErroDados::Formato>());
    EXPECT_EQ(r.error().como<ErroDados::Formato>()->fonte, "posições em aberto (BDI)");
    EXPECT_EQ(r.error().como<ErroDados::Formato>()->detalhe, "resposta ilegível");
    // The parser's position message must reach the diagnostic output, while the error above holds
    // just the fixed words.
    EXPECT_NE(diagnostico.find(" at line 1 column "), std::string::npos) << diagnostico;
    EXPECT_EQ(b3.servidor.contar("POST", caminho), 1u);
}

// A page that failed is asked again after a wait that doubles, not at once; a 429 that asks for a
// longer wait than a load can hold gives up at once with the refusal instead of insisting.
TEST_F(BdiNaRede, NovasTentativasEsperamERespeitamORetryAfter) {
    const auto caminho = B3Falsa::caminho_bdi(kDia, 1, 1000);
    // The base of the doubling wait, short enough to measure with the real clock.
    servicos.bdi_recuo = 40ms;
    std::vector<steady_clock::time_point> quando;
    std::mutex trava;
    // The handler runs for the fake server's requests, so the instants are stored under a lock.
    b3.servidor.responder_com([&](const teste::PedidoGravado&) -> RespostaFalsa {
        std::lock_guard g(trava);
        quando.push_back(steady_clock::now());
        return {503, {{"Content-Type", "application/json"}}, R"({"erro":"indisponível"})", {}};
    });
    const auto r = buscar_bdi(kDia, servicos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDados::busca(servicos.arquivos + caminho, "serviço indisponível no momento (HTTP 503)"));
    // Asserted before the entries are indexed below.
    ASSERT_EQ(quando.size(), 3u);
    // Lower bounds alone are checked, 40 ms and then twice that, because a busy machine may
    // lengthen a wait but should not shorten it.
    EXPECT_GE(quando[1] - quando[0], 40ms);
    EXPECT_GE(quando[2] - quando[1], 80ms);

    quando.clear();
    // The 30 s asked for in Retry-After exceed this maximum of 5 s, so the load must end after one
    // request.
    servicos.bdi_espera_maxima = 5s;
    b3.servidor.responder_com([&](const teste::PedidoGravado&) -> RespostaFalsa {
        std::lock_guard g(trava);
        quando.push_back(steady_clock::now());
        return {429, {{"Retry-After", "30"}}, "", {}};
    });
    const auto pausa = buscar_bdi(kDia, servicos);
    ASSERT_FALSE(pausa);
    EXPECT_EQ(pausa.error(), ErroDados::busca(servicos.arquivos + caminho, "limite de pedidos atingido (HTTP 429)"));
    EXPECT_EQ(quando.size(), 1u);
}

// The pause before a page is asked again follows what went wrong: a B3 that answered with a failure (a
// 5xx with its JSON error, a 429 with Retry-After) is asked again after the doubling pace or the wait it
// asked for; a connection that was never made (nothing listening, as at a start-up without network) put
// no load on B3 and is tried again at once, so the load goes on to the cached files without waiting.
TEST_F(BdiNaRede, PausaEntreTentativasSoQuandoAB3RespondeuComFalha) {
    struct Caso {
        const char* nome;
        std::optional<RespostaFalsa> resposta;  // none: the address refuses the connection
        std::string falha;
        std::vector<milliseconds> pausas;
    };
    const Caso casos[] = {
        {"conexão recusada", std::nullopt, "o servidor recusou a conexão", {}},
        {"503 com erro em JSON",
         RespostaFalsa{503, {{"Content-Type", "application/json"}}, R"({"erro":"indisponível"})", {}},
         "serviço indisponível no momento (HTTP 503)",
         {1s, 2s}},
        {"429 com Retry-After", RespostaFalsa{429, {{"Retry-After", "5"}}, "", {}},
         "limite de pedidos atingido (HTTP 429)", {5s, 5s}},
        {"502 em HTML", RespostaFalsa{502, {{"Content-Type", "text/html"}}, "<html><body>Bad Gateway</body></html>", {}},
         "o servidor de passagem recebeu uma resposta inválida (HTTP 502)", {1s, 2s}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A copy per case, so that the changed address and pause function do not carry over to the
        // next one.
        ServicosB3 s = servicos;
        s.bdi_recuo = 1s;
        std::vector<milliseconds> pausas;
        // The pause is recorded instead of slept, so waits of whole seconds cost the test no time.
        s.pausar = [&pausas](milliseconds d) { pausas.push_back(d); };
        if (c.resposta) {
            b3.servidor.esquecer_pedidos();
            b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), *c.resposta);
        } else {
            // A local port where nothing is expected to listen, so the connection is refused.
            s.arquivos = "http://127.0.0.1:9";
        }
        const auto r = buscar_bdi(kDia, s);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), ErroDados::busca(s.arquivos + B3Falsa::caminho_bdi(kDia, 1, 1000), c.falha));
        // Three attempts have two pauses between them and none after the last. The base of 1 s
        // doubles to 2 s, while Retry-After: 5 replaces that pace with 5 s both times.
        EXPECT_EQ(pausas, c.pausas);
        if (c.resposta) {
            EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(kDia, 1, 1000)), 3u);
        }
    }
}

TEST_F(BdiNaRede, SemPaginasESemLinhasSaoSemDadosEADisponibilidadeEFalsa) {
    struct Caso {
        const char* nome;
        std::string corpo;
    };
    // Counts that are zero, negative, fractional or text, a missing table or missing rows, and a
    // segment that differs by a trailing space: all must read as a day without data, not as a
    // format error.
    const Caso casos[] = {
        {"pageCount 0", teste::pagina_bdi(0, {linha("A")})},
        {"pageCount negativo", teste::pagina_bdi(-1, {linha("A")})},
        {"pageCount fracionário", R"({"table":{"pageCount":1.5,"columns":[]}})"},
        {"pageCount texto", R"({"table":{"pageCount":"1","columns":[]}})"},
        {"sem table", R"({"outra":1})"},
        {"sem values", R"({"table":{"pageCount":1,"columns":[{"name":"TckrSymb"},{"name":"ISIN"},{"name":"Asst"},{"name":"SgmtNm"},{"name":"CvrdQty"},{"name":"TtlBlckdPos"},{"name":"UcvrdQty"},{"name":"TtlPos"}]}})"},
        {"só segmentos desconhecidos", teste::pagina_bdi(1, {{"A", "BRPETR", "PETR", "EQUITY CALL ", 0, 0, 0, 0}})},
    };
    for (const auto& c : casos) {
        b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1000), {200, {}, c.corpo, {}});
        // The availability check asks for a page of size 1, a different path from the load's size
        // of 1000, so the same body is registered under both.
        b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1), {200, {}, c.corpo, {}});
        const auto r = buscar_bdi(kDia, servicos);
        ASSERT_FALSE(r) << c.nome;
        EXPECT_EQ(r.error(), ErroDados::sem_dados(kDia)) << c.nome << ": " << r.error().texto();
        // The remaining cases announce one page, and availability goes by the page count, so they
        // are not put to it.
        if (std::string_view(c.nome).starts_with("pageCount") || std::string_view(c.nome) == "sem table") {
            const auto d = bdi_disponivel(kDia, servicos);
            ASSERT_TRUE(d) << c.nome;
            EXPECT_FALSE(*d) << c.nome;
        }
    }
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1), pagina(37, {}));
    // A positive count is enough for availability, even though this page has no rows.
    EXPECT_EQ(bdi_disponivel(kDia, servicos), true);
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(kDia, 1, 1), {404, {}, "", {}});
    // A failed request is an error and must not pass for "not available".
    EXPECT_TRUE(bdi_disponivel(kDia, servicos).error().e<ErroDados::Busca>());
}

TEST(BdiColunas, LeituraDasColunasEDasCelulas) {
    // The text must be valid JSON, since the parse result is used without a check.
    const auto ler = [](std::string texto) { return ler_colunas_bdi(*json::Valor::ler(texto)); };
    // Columns in another order, ISIN twice, extra columns, one short row, odd cells.
    const auto r = ler(R"({"table":{"columns":[{"name":"TtlPos"},{"name":"ISIN"},{"name":"ISIN"},{"name":"x"},
        {"name":"TckrSymb"},{"name":"Asst"},{"name":"SgmtNm"},{"name":"CvrdQty"},{"name":"TtlBlckdPos"},{"name":"UcvrdQty"}],
        "values":[[10,"BR1","BR2",0," S1 ","PETR","EQUITY PUT","100",2.5,3],
                  [1,"BR3"],
                  "não é linha",
                  [1,null,null,null,5,null,"EQUITY CALL",null,null,7]]}})");
    ASSERT_TRUE(r) << r.error().texto();
    // Of the four rows, the short one has no segment and the text is not a row, so both drop out.
    ASSERT_EQ(r->size(), 2u);
    // The first ISIN column wins, the spaces around S1 are kept, and the text "100" counts as
    // quantity 0 instead of being converted.
    EXPECT_EQ((*r)[0], (bdi::Linha{" S1 ", "BR1", "PETR", true, 0, 2.5, 3, 10}));
    // Nulls and the number 5 in a text column become empty text, and null quantities become 0; the
    // row survives because its segment is known.
    EXPECT_EQ((*r)[1], (bdi::Linha{"", "", "", false, 0, 0, 7, 1}));

    struct Caso {
        const char* colunas;
        const char* detalhe;
    };
    // Column names are matched with their exact case under the key "name", and the error names a
    // column that was not found.
    const Caso casos[] = {
        {R"("columns":{})", "sem a lista de colunas"},
        {R"("x":1)", "sem a lista de colunas"},
        {R"("columns":[{"name":"tckrsymb"}])", "sem a coluna TckrSymb"},
        {R"("columns":[{"name":"TckrSymb"},{"name":"ISIN"},{"name":"Asst"},{"name":"SgmtNm"},{"name":"CvrdQty"},{"name":"UcvrdQty"},{"name":"TtlPos"}])",
         "sem a coluna TtlBlckdPos"},
        {R"("columns":[{"nome":"TckrSymb"},"TckrSymb"])", "sem a coluna TckrSymb"},
    };
    for (const auto& c : casos) {
        // Doubled braces are literal ones for fmt, so each case lands inside {"table":{…}}.
        const auto e = ler(fmt::format(R"({{"table":{{{}}}}})", c.colunas));
        ASSERT_FALSE(e) << c.colunas;
        EXPECT_EQ(e.error(), ErroDados::formato("posições em aberto (BDI)", c.detalhe));
    }
}

TEST(BdiArquivo, TextoCompactoIdaEVoltaComMarcaDeOrdem) {
    // Chosen for awkward output: a quote inside a name, a fraction, a value that needs an
    // exponent, and empty texts.
    const bdi::Arquivo a{{{"S1", "BRABCD", "ABCD", false, 100, 0.5, 1e20, 3}, {"S\"2", "", "", true, 0, 0, 0, 0}}};
    const auto texto = texto_do_arquivo_bdi(a);
    // The exact text is pinned: fixed key order, no spaces, and whole quantities written with a
    // decimal part, as in 100.0.
    EXPECT_EQ(texto,
              R"({"linhas":[{"serie":"S1","isin":"BRABCD","raiz":"ABCD","venda":false,"coberta":100.0,"travada":0.5,)"
              R"("descoberta":1e+20,"total":3.0},{"serie":"S\"2","isin":"","raiz":"","venda":true,"coberta":0.0,)"
              R"("travada":0.0,"descoberta":0.0,"total":0.0}]})");
    // A byte order mark in front and blank space behind must not disturb the reading.
    const auto lido = ler_texto_bdi("\xEF\xBB\xBF" + texto + "\n ");
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_EQ(*lido, a);
    // Keys in another order, unknown keys and quantities written as integers are accepted too.
    EXPECT_TRUE(ler_texto_bdi(R"({"linhas":[{"total":1,"descoberta":2,"travada":3,"coberta":4,"venda":true,"raiz":"","isin":"","serie":"","x":0}],"y":[]})"));

    struct Caso {
        const char* texto;
        const char* trecho;
    };
    // Unknown keys pass, but a missing or null field, a cut text and anything after the closing
    // brace are refused.
    const Caso ruins[] = {
        {R"({"linhas":[{"serie":"","isin":"","raiz":"","venda":true,"coberta":1,"descoberta":2,"total":3}]})",
         "missing field `travada`"},
        {R"({"linhas":[{"serie":"","isin":"","raiz":"","venda":true,"coberta":null,"travada":1,"descoberta":2,"total":3}]})",
         "invalid type: null"},
        {R"({})", "missing field `linhas`"},
        {R"([)", "EOF"},
        {R"({"linhas":[]} x)", "trailing characters"},
    };
    for (const auto& c : ruins) {
        ::testing::internal::CaptureStderr();
        const auto r = ler_texto_bdi(c.texto);
        const std::string diagnostico = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(r) << c.texto;
        const auto* f = r.error().como<ErroDados::Formato>();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fonte, "posições em aberto (BDI)");
        EXPECT_EQ(f->detalhe, "resposta ilegível");
        // The precise cause goes to the diagnostic output, while every case gives the same short
        // detail in the error.
        EXPECT_NE(diagnostico.find(c.trecho), std::string::npos) << diagnostico;
    }
}

TEST(BdiIsin, RegraDoIsinEUnitsEBdrs) {
    using teste::LinhaCotahist;
    // The last number of each share line is what ranks units and receipts: ABCD34 with 9e6 beats
    // ABCD11 with 5e6, and WXYZ33 ties with WXYZ35.
    const auto cotacoes = ler_cotacoes(teste::arquivo_cotahist({
        LinhaCotahist::acao("ABCD3", 10, 1e6),
        LinhaCotahist::acao("ABCD4", 10, 20e6),
        LinhaCotahist::acao("ABCD11", 10, 5e6),
        LinhaCotahist::acao("ABCD34", 10, 9e6),
        LinhaCotahist::acao("WXYZ33", 10, 1e6),
        LinhaCotahist::acao("WXYZ35", 10, 1e6),
        LinhaCotahist::opcao("ABCDC100", false, 10, 1, 2024y / March / 15),
        LinhaCotahist::acao("ÁBCD3", 10, 1e6),
    }));
    const auto raizes = raizes_a_vista(cotacoes);
    EXPECT_FALSE(raizes.contains("ABCD") && raizes.at("ABCD").size() != 4u);
    struct Caso {
        const char* isin;
        const char* raiz;
        std::optional<std::string> ativo;
    };
    // The character after "BR" and the root decides: 4 leads to ABCD4 if it was in the session,
    // and 9 to the most traded unit or receipt of that root.
    const Caso casos[] = {
        {"BRABCD4XXXX1", "ABCD", "ABCD4"},
        {"BRABCD3", "ABCD", "ABCD3"},
        {"BRABCD5XXXX1", "ABCD", std::nullopt},  // no ABCD5 in the session
        {"BRABCDAXXXX1", "ABCD", std::nullopt},
        {"BRABCD1XXXX1", "ABCD", std::nullopt},
        {"BRABCD9XXXX1", "ABCD", "ABCD34"},      // the most traded unit or receipt
        {"BRABCD", "ABCD", std::nullopt},        // nothing after the root
        {"USABCD4XXXX1", "ABCD", std::nullopt},
        {"BRABCD4XXXX1", "ABC", std::nullopt},   // a root of another length
        {"BRXXXX4XXXX1", "ABCD", std::nullopt},  // ISIN of another root
        {"BRWXYZ9XXXX1", "WXYZ", "WXYZ33"},      // tie: the first met
        {"BRQQQQ9XXXX1", "QQQQ", std::nullopt},  // root without cash tickers
    };
    for (const auto& c : casos) {
        const auto r = isin_do_ativo(raizes, {"SERIE", c.isin, c.raiz, true, 1, 2, 3, 4});
        // A missing record and a record without a ticker compare alike here; the check below looks
        // at the rest of a record when there is one.
        EXPECT_EQ(r ? r->ativo : std::nullopt, c.ativo) << c.isin << " " << c.raiz;
        if (r) {
            // The row's four quantities must arrive unchanged and in order.
            EXPECT_EQ(*r, (Registro{"SERIE", 0, "", c.raiz, "", 1, 2, 3, 4, "", "80", 0, 0, c.ativo}));
        }
    }
    // Neither qualifies: ABCD4 is an ordinary share despite its high figure, and ABCD111 has three
    // digits after the root.
    EXPECT_FALSE(unit_ou_bdr_mais_negociado("ABCD", {{"ABCD4", 1e9}, {"ABCD111", 1}}));
}

TEST(BdiIsin, SemCotacoesAVistaTodasAsLinhasCaem) {
    // The session holds just an option, so the root ABCD has no cash ticker to map to.
    const auto cotacoes = ler_cotacoes(teste::arquivo_cotahist(
        {teste::LinhaCotahist::opcao("ABCDC100", false, 10, 1, 2024y / March / 15)}));
    const auto texto = texto_do_arquivo_bdi({{{"ABCDC100", "BRABCD4XXXX1", "ABCD", false, 0, 0, 0, 1}}});
    const auto r = ler_arquivo_bdi(texto, cotacoes);
    // Dropping every row still counts as success, with an empty list instead of an error.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
}

}  // namespace
}  // namespace qor::data
