/*
 * Exercises the day-file download path from end to end: the content checks, the cache names and
 * URLs, the fetch with its cache on disk, and the COTAHIST parsing on top. The network tests talk
 * to a local fake server whose address replaces the real host, and the cache sits in a temporary
 * folder, so both the number of requests and the files left behind can be checked. One rule runs
 * through them: a body that fails its check is not kept, and a cached file that fails it is
 * dropped and fetched again.
 */
#include "b3/downloads.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "b3/cotahist.hpp"
#include "cotahist_falso.hpp"
#include "pasta_temporaria.hpp"
#include "servidor_falso.hpp"
#include "zip_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::RespostaFalsa;

// This day and the path below must change together: the fake server answers on that path, and
// url_cotahist has to build the same one from kDia.
constexpr year_month_day kDia = 2024y / January / 5;
const std::string kCaminhoCotahist = "/InstDados/SerHist/COTAHIST_D05012024.ZIP";

// Binary mode keeps the bytes exact, which the cut archive below relies on. The temporary stream
// closes at the end of the statement, so the file is complete before the next line runs.
void escrever(const std::filesystem::path& p, std::string_view conteudo) {
    std::ofstream(p, std::ios::binary) << conteudo;
}

// A file that cannot be opened reads as an empty string, so a missing cache file shows up as a
// failed comparison.
std::string ler(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Downloads, ChecagensDeConteudo) {
    struct Caso {
        std::string bytes;
        bool zip, json;
    };
    // The ZIP check needs just the two capital letters "PK". The JSON check skips leading blanks
    // and byte-order-mark bytes in whatever order they come (the reversed mark passes too), then
    // wants "{". A vertical tab is not skipped, and an array is refused.
    const Caso casos[] = {
        {"PK\x03\x04", true, false},
        {"PK", true, false},
        {"P", false, false},
        {"", false, false},
        {"pk", false, false},
        {"{}", false, true},
        {"\xEF\xBB\xBF{\"a\":1}", false, true},
        {" \t\r\n\f\xBF\xBB\xEF {", false, true},
        {"  \n ", false, false},
        {"[{}]", false, false},
        {"\v{", false, false},
        {"<html>", false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(parece_zip(c.bytes), c.zip) << c.bytes;
        EXPECT_EQ(parece_json(c.bytes), c.json) << c.bytes;
    }
}

TEST(Downloads, NomesEEnderecos) {
    ServicosB3 s;
    s.historico = "http://h";
    s.site = "http://s";
    EXPECT_EQ(nome_no_cache(kDia, kCotahistZip), "20240105-cotahist.zip");
    EXPECT_EQ(nome_no_cache(2024y / December / 31, kBdiJson), "20241231-bdi.json");
    // The COTAHIST name puts the day first (05012024), while the cache name and the positions path
    // put the year first (20240105).
    EXPECT_EQ(url_cotahist(s, kDia), "http://h/InstDados/SerHist/COTAHIST_D05012024.ZIP");
    EXPECT_EQ(url_posicoes(s, kDia), "http://s/json/20240105/Posicoes/Empresa/SI_C_OPCPOSABEMP.json");
    const ServicosB3 padrao;
    EXPECT_TRUE(padrao.historico.starts_with("https://"));
    EXPECT_TRUE(padrao.site.starts_with("https://"));
    EXPECT_TRUE(padrao.arquivos.starts_with("https://"));
}

// Tests may change `url` or `servicos` before calling baixar, which reads both at the time of the
// call.
class BaixarArquivo : public ::testing::Test {
protected:
    teste::ServidorFalso servidor;
    teste::PastaTemporaria pasta;
    ServicosB3 servicos;
    std::string url;
    std::filesystem::path cache;
    std::filesystem::path arquivo;
    void SetUp() override {
        servicos.historico = servidor.endereco();
        servicos.download_total = 5s;
        url = url_cotahist(servicos, kDia);
        // The folder is only named here, not created: tests that plant a cached file create it
        // themselves, and the plain download has to manage without it.
        cache = pasta / "cache";
        arquivo = cache / nome_no_cache(kDia, kCotahistZip);
    }
    // Passing nullopt means no cache folder at all, neither read nor written.
    std::expected<Baixado, ErroDados> baixar(const std::optional<std::filesystem::path>& c) {
        return baixar_arquivo(url, c, nome_no_cache(kDia, kCotahistZip), parece_zip, kDia, servicos);
    }
};

TEST_F(BaixarArquivo, ArquivoNoCacheNaoFazPedido) {
    std::filesystem::create_directories(cache);
    escrever(arquivo, "PK guardado");
    const auto r = baixar(cache);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bytes, "PK guardado");
    EXPECT_TRUE(r->do_cache);
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);
}

TEST_F(BaixarArquivo, BaixaComAgenteEGuardaSemSobrarParcial) {
    servidor.responder("GET", kCaminhoCotahist, {200, {}, "PK novo", {}});
    const auto r = baixar(cache);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(r->bytes, "PK novo");
    EXPECT_FALSE(r->do_cache);
    EXPECT_EQ(ler(arquivo), "PK novo");
    EXPECT_EQ(servidor.pedidos().at(0).cabecalho("User-Agent"), "qor/0.1.1");
    // Exactly one entry means the final file is alone in the folder; a leftover partial download
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);
    // The second call is served by the cache.
    ASSERT_TRUE(baixar(cache));
    EXPECT_EQ(servidor.total_de_pedidos(), 1u);
}

TEST_F(BaixarArquivo, CacheQueFalhaAChecagemEApagadoEBaixadoDeNovo) {
    std::filesystem::create_directories(cache);
    escrever(arquivo, "<html>erro</html>");
    servidor.responder("GET", kCaminhoCotahist, {200, {}, "PK certo", {}});
    const auto r = baixar(cache);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bytes, "PK certo");
    EXPECT_EQ(ler(arquivo), "PK certo");
    EXPECT_EQ(servidor.total_de_pedidos(), 1u);
}

// The bad cached file is gone before the request goes out, so a failed fetch leaves nothing
// that the next load would take for the day's file.
TEST_F(BaixarArquivo, CacheQueFalhaAChecagemSaiAntesDoNovoPedido) {
    std::filesystem::create_directories(cache);
    escrever(arquivo, "<html>erro</html>");
    // Stays empty if the server is never asked, which keeps "no request was made" apart from "the
    // file was already gone".
    std::optional<bool> existia_no_pedido;
    servidor.responder_com([&](const teste::PedidoGravado&) {
        existia_no_pedido = std::filesystem::exists(arquivo);
        return RespostaFalsa{500, {}, "", {}};
    });
    const auto r = baixar(cache);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDados::busca(url, "erro interno do servidor (HTTP 500)"));
    ASSERT_TRUE(existia_no_pedido.has_value());
    EXPECT_FALSE(*existia_no_pedido);
    EXPECT_FALSE(std::filesystem::exists(arquivo));
}

TEST_F(BaixarArquivo, RespostasDoServidor) {
    struct Caso {
        const char* nome;
        RespostaFalsa resposta;
        ErroDados erro;
    };
    const Caso casos[] = {
        {"404", {404, {}, "não há", {}}, ErroDados::sem_dados(kDia)},
        // A page that is not the file proves nothing about the day: marked apart from the 404.
        {"corpo que não é ZIP", {200, {}, "<html>manutenção</html>", {}}, ErroDados::SemDados{kDia, true}},
        {"500", {500, {}, "", {}}, ErroDados::busca(url, "erro interno do servidor (HTTP 500)")},
        {"503", {503, {}, "", {}}, ErroDados::busca(url, "serviço indisponível no momento (HTTP 503)")},
        {"302 sem destino", {302, {}, "", {}}, ErroDados::busca(url, "o servidor mandou buscar em outro endereço (HTTP 302)")},
    };
    for (const auto& c : casos) {
        // Each pass replaces the answer on the same path. As no row may leave a file in the cache,
        // the next row is sure to reach the server.
        servidor.responder("GET", kCaminhoCotahist, c.resposta);
        const auto r = baixar(cache);
        ASSERT_FALSE(r) << c.nome;
        EXPECT_EQ(r.error(), c.erro) << c.nome << ": " << r.error().texto();
        // The row's name picks the expected value: the 200 with a wrong body is also a SemDados,
        // yet only the 404 may say that the day was not published.
        EXPECT_EQ(r.error().dia_nao_publicado(), std::string_view(c.nome) == "404") << c.nome;
        EXPECT_FALSE(std::filesystem::exists(arquivo)) << c.nome;
    }
}

TEST_F(BaixarArquivo, FalhaDeTransporteETempoEsgotadoSaoBusca) {
    // The answer is held back for 5 s against a total limit of 50 ms, so the transfer has to give
    // up long before the body comes.
    servicos.download_total = 50ms;
    servidor.responder("GET", kCaminhoCotahist, {200, {}, "PK", 5s});
    const auto lento = baixar(std::nullopt);
    ASSERT_FALSE(lento);
    ASSERT_TRUE(lento.error().e<ErroDados::Busca>());
    EXPECT_EQ(lento.error().como<ErroDados::Busca>()->alvo, url);

    teste::PortaFechada fechada;
    // A refused connection must end in the same variant as the timeout, again naming the URL that
    // was asked for.
    url = fechada.endereco() + kCaminhoCotahist;
    const auto recusado = baixar(std::nullopt);
    ASSERT_FALSE(recusado);
    ASSERT_TRUE(recusado.error().e<ErroDados::Busca>());
    EXPECT_EQ(recusado.error().como<ErroDados::Busca>()->alvo, url);
}

TEST_F(BaixarArquivo, SemPastaDeCacheSempreBaixa) {
    servidor.responder("GET", kCaminhoCotahist, {200, {}, "PK", {}});
    ASSERT_TRUE(baixar(std::nullopt));
    ASSERT_TRUE(baixar(std::nullopt));
    EXPECT_EQ(servidor.total_de_pedidos(), 2u);
    // Looks at the whole temporary folder, so a file written anywhere in it would be noticed, not
    // just one under the usual cache name.
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));
}

TEST_F(BaixarArquivo, CacheQueNaoPodeSerGravadoNaoImpedeODownload) {
    // A path below a plain file cannot be created whatever the user's permissions, so the write
    // fails even when the tests run as root.
    escrever(pasta / "um-arquivo", "x");
    const auto impossivel = pasta / "um-arquivo" / "cache";  // a folder below a plain file
    servidor.responder("GET", kCaminhoCotahist, {200, {}, "PK bom", {}});
    const auto r = baixar(impossivel);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(r->bytes, "PK bom");
    // Called directly, the cache write does report its failure and names the folder; the download
    // above succeeded in spite of it.
    EXPECT_EQ(gravar_no_cache(impossivel, "x", "y").error().como<ErroDados::Io>()->alvo, impossivel.string());
}

TEST_F(BaixarArquivo, CacheIlegivelEErroDeIo) {
    std::filesystem::create_directories(arquivo);  // a folder where the file should be
    const auto r = baixar(cache);
    ASSERT_FALSE(r);
    const auto* io = r.error().como<ErroDados::Io>();
    ASSERT_TRUE(io) << r.error().texto();
    EXPECT_EQ(io->alvo, arquivo.string());
    // A cache entry that exists but cannot be read is not taken for a missing one: the call stops
    // with the I/O error and does not turn to the network.
    EXPECT_EQ(servidor.total_de_pedidos(), 0u);
}

TEST_F(BaixarArquivo, ArquivoCortadoNoCacheEApagadoEBaixadoUmaVezMais) {
    // This test needs a real archive because conteudo_cotahist_do_dia opens it. Half a ZIP still
    // begins with "PK" and passes parece_zip, but its directory, which stands at the end, is lost,
    // so the damage shows only on opening.
    const auto zip = teste::montar_zip({{"c.txt", teste::arquivo_cotahist({teste::LinhaCotahist::acao("PETR4", 30).data(kDia)})}});
    std::filesystem::create_directories(cache);
    escrever(arquivo, zip.substr(0, zip.size() / 2));  // starts "PK" but was cut short
    servidor.responder("GET", kCaminhoCotahist, {200, {}, zip, {}});
    const auto r = conteudo_cotahist_do_dia(kDia, cache, servicos);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(ler(arquivo), zip);
    EXPECT_EQ(servidor.total_de_pedidos(), 1u);

    // A server that keeps sending a broken archive: one more download, then the error.
    escrever(arquivo, "PK quebrado");
    servidor.responder("GET", kCaminhoCotahist, {200, {}, "PK quebrado", {}});
    // Clears the count from the first half, so the 1 below stands for the single retry after the
    // broken cached copy.
    servidor.esquecer_pedidos();
    const auto ruim = conteudo_cotahist_do_dia(kDia, cache, servicos);
    ASSERT_FALSE(ruim);
    EXPECT_TRUE(ruim.error().e<ErroDados::Formato>()) << ruim.error().texto();
    EXPECT_EQ(servidor.total_de_pedidos(), 1u);
}

TEST(BuscarCotahist, FechamentosPositivosPorTicker) {
    teste::ServidorFalso servidor;
    ServicosB3 servicos;
    servicos.historico = servidor.endereco();
    // Two rules show in the result: VALE3 closes at zero and is left out, and of the two PETR4
    // rows the later one, 31.25, wins over 30.
    const auto texto = teste::arquivo_cotahist({
        teste::LinhaCotahist::acao("PETR4", 30.0).data(kDia),
        teste::LinhaCotahist::acao("VALE3", 0.0).data(kDia),
        teste::LinhaCotahist::opcao("PETRA300", false, 30, 1.5, 2024y / January / 19).data(kDia),
        teste::LinhaCotahist::acao("PETR4", 31.25).data(kDia),
    });
    servidor.responder("GET", kCaminhoCotahist, {200, {}, teste::montar_zip({{"c.txt", texto}}), {}});
    const auto r = buscar_cotahist(kDia, std::nullopt, servicos);
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(*r, (std::unordered_map<std::string, double>{{"PETR4", 31.25}, {"PETRA300", 1.5}}));

    // With no cache folder the second call must ask again, so it meets the 404 and not the earlier
    // archive.
    servidor.responder("GET", kCaminhoCotahist, {404, {}, "", {}});
    EXPECT_EQ(buscar_cotahist(kDia, std::nullopt, servicos).error(), ErroDados::sem_dados(kDia));
}

}  // namespace
}  // namespace qor::data
