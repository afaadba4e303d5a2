/*
 * Checks how one B3 session is loaded from the quotes archive (COTAHIST) and the open-interest
 * table (BDI), with a positions file as reserve when the table fails. The tests publish files on a
 * fake B3 or write them into a temporary cache, run buscar_dia_b3 or montar_dia_b3, then check the
 * session, the skipped days, the requests and the files left on disk. The rule running through
 * them is that only a day known to be unpublished may be skipped; other failures end the load, so
 * an older session is not passed off as the latest. Damaged files must not stay in the cache.
 */
#include "b3/sessao.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "b3/bdi/bdi.hpp"
#include "b3/cotahist.hpp"
#include "b3/downloads.hpp"
#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"
#include "pasta_temporaria.hpp"
#include "zip_falso.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::B3Falsa;
using teste::LinhaCotahist;
using teste::RespostaFalsa;

// The expiry of both option lines in the quotes archive; the positions file gives the same date as
// "20240419".
constexpr year_month_day kVenc = 2024y / April / 19;

// Creates the parent folders first, because ofstream does not. The temporary stream closes at the
// end of its statement, so the file is complete on return.
void escrever(const std::filesystem::path& p, std::string_view conteudo) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

// A file that cannot be opened gives an empty string, so a comparison with expected content fails
// as an ordinary mismatch.
std::string ler(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Tests compare cached files with a second call of this function, so the same day must give the
// same bytes each time.
std::string cotahist_zip(year_month_day dia) {
    return teste::montar_zip({{"COTAHIST.TXT", teste::arquivo_cotahist({
                                                   LinhaCotahist::acao("PETR4", 38.5).data(dia),
                                                   LinhaCotahist::opcao("PETRD400", false, 40, 1.2, kVenc).data(dia),
                                                   LinhaCotahist::opcao("PETRP350", true, 35, 0.8, kVenc).data(dia),
                                               })}});
}

// The call's total here is 30, while posicoes() gives 7 for the same series. The open interest of
// a loaded session therefore tells which source was used.
std::string pagina_bdi() {
    return teste::pagina_bdi(1, {{"PETRD400", "BRPETR4CNPR1", "PETR", "EQUITY CALL", 0, 10, 20, 30},
                                 {"PETRP350", "BRPETR4CNPR1", "PETR", "EQUITY PUT", 0, 1, 2, 3}});
}

// The bdi.json text of the page above.
std::string texto_bdi() {
    // Goes through the loader's own reader and writer, so the text has the form of a file the
    // program itself would keep.
    return texto_do_arquivo_bdi({*ler_colunas_bdi(*json::Valor::ler(pagina_bdi()))});
}

// The same two series as the table page, with 7 for the call and 8 for the put, so that a session
// built from the reserve can be recognised.
std::string posicoes() {
    return teste::arquivo_posicoes({{"PETR",
                                     {{"PETRD400", 40, "PETROBRAS", "PETR", "PN", 0, 0, 7, 7, "20240419", "70"},
                                      {"PETRP350", 35, "PETROBRAS", "PETR", "PN", 0, 0, 8, 8, "20240419", "80"}}}});
}

// GoogleTest builds a new fixture for each test, so each starts with an empty cache folder and its
// own fake server. The order of the members matters: opcoes is initialised from pasta and b3 and
// must come after them.
class CargaDeSessao : public ::testing::Test {
protected:
    B3Falsa b3;
    teste::PastaTemporaria pasta;
    OpcoesPregao opcoes{0.1, pasta / "cache", 1.0, BaseOi::Total, b3.servicos()};
    std::vector<year_month_day> pulados;
    // Records the days the loader reports as skipped, in the order it reports them. Tests that
    // load more than once clear the list in between.
    AoPularDia ao_pular = [this](year_month_day d) { pulados.push_back(d); };

    // Needs opcoes.cache to hold a folder. It reads the current value, so paths follow when a test
    // points the cache elsewhere.
    std::filesystem::path no_cache(year_month_day d, std::string_view tipo) const {
        return *opcoes.cache / nome_no_cache(d, tipo);
    }
    // Publishes the archive, the table and the positions file, so a load of this day has no need
    // of the reserve.
    void publicar_dia(year_month_day d) {
        b3.publicar_cotahist(d, cotahist_zip(d));
        b3.publicar_bdi(d, {pagina_bdi()});
        b3.publicar_posicoes(d, posicoes());
    }
    std::string url_cotahist(year_month_day d) const { return opcoes.servicos.historico + B3Falsa::caminho_cotahist(d); }
};

TEST_F(CargaDeSessao, DiaNoCacheNaoFazNenhumPedido) {
    const auto d = 2024y / March / 15;
    escrever(no_cache(d, kCotahistZip), cotahist_zip(d));
    // The byte order mark in front checks that a cached table with one is still accepted.
    escrever(no_cache(d, kBdiJson), "\xEF\xBB\xBF" + texto_bdi());
    const auto p = buscar_dia_b3(d, 6, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    // Nothing was published in this test, so the session can only have come from the two cached
    // files.
    EXPECT_EQ(b3.servidor.total_de_pedidos(), 0u);
    EXPECT_TRUE(pulados.empty());
    EXPECT_EQ(p->data, d);
    EXPECT_FALSE(p->reserva);
    const auto s = p->series_do_ativo("PETR4");
    ASSERT_TRUE(s);
    // The archive has three lines, but the PETR4 share itself is not an option series, which
    // leaves the call and the put.
    EXPECT_EQ(s->size(), 2u);
    EXPECT_DOUBLE_EQ(s->at(0).oi, 30.0);
}

TEST_F(CargaDeSessao, DiaBaixadoFicaNoCacheEASegundaCargaNaoPedeNada) {
    const auto d = 2024y / March / 15;
    publicar_dia(d);
    const auto p = buscar_dia_b3(d, 6, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_FALSE(p->reserva);
    EXPECT_EQ(ler(no_cache(d, kCotahistZip)), cotahist_zip(d));
    EXPECT_TRUE(ler_texto_bdi(ler(no_cache(d, kBdiJson))));
    // The table answered, so the reserve was not needed and no copy of it may appear in the cache.
    EXPECT_FALSE(std::filesystem::exists(no_cache(d, kPosicoesJson)));
    // Drops the requests of the first load, so the count below belongs to the second one alone.
    b3.servidor.esquecer_pedidos();
    ASSERT_TRUE(buscar_dia_b3(d, 6, opcoes, ao_pular));
    EXPECT_EQ(b3.servidor.total_de_pedidos(), 0u);
}

TEST_F(CargaDeSessao, DiaNaoPublicadoVoltaPeloCalendarioAvisandoCadaDia) {
    // Monday 1 April 2024 is not published; Good Friday (29 March) has no session.
    publicar_dia(2024y / March / 28);
    const auto p = buscar_dia_b3(2024y / April / 1, 6, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_EQ(p->data, 2024y / March / 28);
    // Only Monday is reported. The weekend and Good Friday are passed over by the calendar,
    // without a call to ao_pular.
    EXPECT_EQ(pulados, std::vector<year_month_day>{2024y / April / 1});
    // The unpublished day was asked about (table probe, then the HEAD probe) and nothing more.
    EXPECT_EQ(b3.servidor.contar("HEAD", B3Falsa::caminho_posicoes(2024y / April / 1)), 1u);
    // The quotes archive is not requested once the probes have shown that the day is unpublished.
    EXPECT_EQ(b3.servidor.contar("GET", B3Falsa::caminho_cotahist(2024y / April / 1)), 0u);
}

TEST_F(CargaDeSessao, SabadoPulaParaSextaESemDadosDepoisDaUltimaTentativa) {
    publicar_dia(2024y / March / 15);
    // Two tries are just enough: the first goes to the Saturday, which is reported as skipped, and
    // the second finds Friday.
    const auto p = buscar_dia_b3(2024y / March / 16, 2, opcoes, ao_pular);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->data, 2024y / March / 15);
    EXPECT_EQ(pulados, std::vector<year_month_day>{2024y / March / 16});

    pulados.clear();
    // The 15th is published, but the search only goes backwards. Six tries from Thursday the 14th
    // end on the 7th, because the weekend of the 9th and 10th uses none of them.
    const auto nada = buscar_dia_b3(2024y / March / 14, 6, opcoes, ao_pular);
    ASSERT_FALSE(nada);
    const std::vector<year_month_day> esperados = {2024y / March / 14, 2024y / March / 13, 2024y / March / 12,
                                                   2024y / March / 11, 2024y / March / 8,  2024y / March / 7};
    EXPECT_EQ(pulados, esperados);
    EXPECT_EQ(nada.error(), ErroDados::sem_dados(2024y / March / 7));

    pulados.clear();
    // Zero tries still try the date asked for, so one day is reported and the error names that
    // day.
    EXPECT_EQ(buscar_dia_b3(2024y / March / 14, 0, opcoes, ao_pular).error(), ErroDados::sem_dados(2024y / March / 14));
    EXPECT_EQ(pulados.size(), 1u);
}

TEST_F(CargaDeSessao, TabelaBdiFalhandoUsaOArquivoDeReserva) {
    const auto d = 2024y / March / 15;
    b3.publicar_cotahist(d, cotahist_zip(d));
    b3.publicar_posicoes(d, posicoes());
    // Only the full page of the table fails. The archive and the positions file are there, so the
    // day can still be built.
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(d, 1, 1000), {500, {}, "", {}});
    const auto p = buscar_dia_b3(d, 6, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_TRUE(p->reserva);
    EXPECT_EQ(p->rotulo_pregao().detalhe, "B3, pregão de 15/03/2024 (arquivo de reserva: sem opções de índice)");
    // 7 is the call's figure in the positions file; the table would have given 30.
    EXPECT_DOUBLE_EQ(p->series_do_ativo("PETR4")->at(0).oi, 7.0);
    // The table is asked three times before the loader turns to the reserve.
    EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(d, 1, 1000)), 3u);
    EXPECT_EQ(ler(no_cache(d, kPosicoesJson)), posicoes());
    // The reserve is kept under its own name only, so a later load cannot take it for the table.
    EXPECT_FALSE(std::filesystem::exists(no_cache(d, kBdiJson)));
}

TEST_F(CargaDeSessao, RespostasDoCotahistDaoOErroDaParte) {
    const auto d = 2024y / March / 15;
    // Each row pairs one reply for the archive with its own check, which receives the result of
    // the load and the list of skipped days.
    struct Caso {
        const char* nome;
        RespostaFalsa resposta;
        std::function<void(const std::expected<Pregao, ErroDados>&, const std::vector<year_month_day>&)> confere;
    };
    const Caso casos[] = {
        {"404: dia não publicado, volta um pregão",
         {404, {}, "", {}},
         [&](const std::expected<Pregao, ErroDados>& r, const std::vector<year_month_day>& p) {
             ASSERT_TRUE(r) << r.error().texto();
             EXPECT_EQ(r->data, 2024y / March / 14);
             EXPECT_EQ(p, std::vector<year_month_day>{d});
         }},
        // A page standing in for the file proves nothing about the day: the load fails on it
        // instead of showing the day before as the latest session.
        {"corpo que não é ZIP: a carga termina sem pular o dia",
         {200, {}, "<html>aguarde</html>", {}},
         [&](const std::expected<Pregao, ErroDados>& r, const std::vector<year_month_day>& p) {
             ASSERT_FALSE(r);
             // With the second field set, the error does not count as an unpublished day, and that
             // is what stops the walk back.
             EXPECT_EQ(r.error(), (ErroDados::SemDados{d, true}));
             EXPECT_FALSE(r.error().dia_nao_publicado());
             EXPECT_TRUE(p.empty());
         }},
        {"corpo vazio: a carga termina sem pular o dia",
         {200, {}, "", {}},
         [&](const std::expected<Pregao, ErroDados>& r, const std::vector<year_month_day>& p) {
             ASSERT_FALSE(r);
             EXPECT_FALSE(r.error().dia_nao_publicado()) << r.error();
             EXPECT_TRUE(p.empty());
         }},
        {"500: a carga termina",
         {500, {}, "", {}},
         [&](const std::expected<Pregao, ErroDados>& r, const std::vector<year_month_day>& p) {
             ASSERT_FALSE(r);
             EXPECT_EQ(r.error(), ErroDados::busca(url_cotahist(d), "erro interno do servidor (HTTP 500)"));
             // The readable text adds the source and the session date to the bare cause held in
             // the error.
             EXPECT_EQ(r.error().texto(), "a B3 (cotações do dia) respondeu com erro para o pregão de 15/03/2024: "
                                          "erro interno do servidor (HTTP 500)");
             EXPECT_TRUE(p.empty());
         }},
        {"arquivo ZIP malformado: a carga termina",
         {200, {}, "PK\x03\x04 isto não é um arquivo", {}},
         [&](const std::expected<Pregao, ErroDados>& r, const std::vector<year_month_day>& p) {
             ASSERT_FALSE(r);
             // The reply begins with the ZIP signature, so it passes as an archive and fails only
             // when it is opened. That gives a format error, unlike the HTML page above.
             const auto* f = r.error().como<ErroDados::Formato>();
             ASSERT_TRUE(f) << r.error().texto();
             EXPECT_EQ(f->fonte, "COTAHIST");
             EXPECT_TRUE(f->detalhe.starts_with("ZIP inválido: ")) << f->detalhe;
             EXPECT_TRUE(p.empty());
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::PastaTemporaria outra;
        // A new cache folder for each row, so that files kept by one load cannot answer the next.
        opcoes.cache = outra / "cache";
        pulados.clear();
        // The day before is complete, so a load that wrongly skipped d would succeed and be
        // noticed.
        publicar_dia(2024y / March / 14);
        b3.publicar_bdi(d, {pagina_bdi()});
        b3.servidor.responder("GET", B3Falsa::caminho_cotahist(d), c.resposta);
        c.confere(buscar_dia_b3(d, 6, opcoes, ao_pular), pulados);
    }
}

// The second date is the calendar day before d, 14 March for 15 March, which was also a session;
// for a Monday it would be a Sunday. The detour through sys_days is needed because year_month_day
// has no arithmetic in days.
std::vector<teste::DiaQueNaoEInteiro> dias_que_nao_sao_inteiros(year_month_day d) {
    return teste::dias_que_nao_sao_inteiros(
        d, year_month_day{sys_days{d} - days{1}},
        {LinhaCotahist::acao("PETR4", 38.5), LinhaCotahist::opcao("PETRD400", false, 40, 1.2, kVenc),
         LinhaCotahist::opcao("PETRP350", true, 35, 0.8, kVenc)});
}

// A day file that is not that whole day is no session: one that holds no quote line (an error message
// zipped, the file cut to its header and trailer), one cut or with lines missing, another session's file,
// a line cut inside. The load and the closes of that day fail saying what is wrong, no day is skipped,
// nothing of it is kept, and the next load asks B3 again and takes the whole file once it comes.
TEST_F(CargaDeSessao, ArquivoQueNaoEODiaInteiroNaoEPregaoNemFicaNoCache) {
    const auto d = 2024y / March / 15;
    const std::string sem_cotacao = "a B3 devolveu um arquivo do dia sem nenhuma cotação";
    std::vector<teste::DiaQueNaoEInteiro> casos{
        {"erro zipado", teste::montar_zip({{"erro.json", R"({"erro":"arquivo indisponível"})"}}), sem_cotacao},
        {"só cabeçalho e rodapé", teste::montar_zip({{"COTAHIST_D15032024.TXT", teste::arquivo_cotahist({})}}),
         sem_cotacao}};
    for (auto& c : dias_que_nao_sao_inteiros(d)) {
        // The helper gives plain text. It is zipped here so that the second field holds archive
        // bytes, as in the two rows above.
        casos.push_back({c.nome, teste::montar_zip({{"COTAHIST_D15032024.TXT", c.texto}}), c.defeito});
    }
    for (const auto& [nome, zip, defeito] : casos) {
        SCOPED_TRACE(nome);
        teste::PastaTemporaria outra;
        opcoes.cache = outra / "cache";
        pulados.clear();
        // A complete earlier day is on offer, so an empty pulados shows that the loader refused d
        // without falling back to it.
        publicar_dia(2024y / March / 14);
        b3.publicar_bdi(d, {pagina_bdi()});
        b3.publicar_posicoes(d, posicoes());
        b3.publicar_cotahist(d, zip);
        for (int vez = 0; vez < 2; ++vez) {  // a reload finds nothing kept and asks again
            b3.servidor.esquecer_pedidos();
            const auto r = buscar_dia_b3(d, 6, opcoes, ao_pular);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), ErroDados::formato("COTAHIST", defeito)) << r.error();
            EXPECT_TRUE(pulados.empty());
            // One request in each round: the bad file is not asked for twice within a load, and
            // the second round had to ask again because nothing was kept.
            EXPECT_EQ(b3.servidor.contar("GET", B3Falsa::caminho_cotahist(d)), 1u);
            EXPECT_FALSE(std::filesystem::exists(no_cache(d, kCotahistZip)));
        }
        // The closes read of that day says the same and keeps nothing either.
        const auto fechamentos = buscar_cotahist(d, opcoes.cache, opcoes.servicos);
        ASSERT_FALSE(fechamentos);
        EXPECT_EQ(fechamentos.error(), ErroDados::formato("COTAHIST", defeito));
        EXPECT_FALSE(fechamentos.error().dia_nao_publicado());
        EXPECT_FALSE(std::filesystem::exists(no_cache(d, kCotahistZip)));

        // The server now has the whole file and the cache folder is still the same, so the load
        // must recover without any clean-up by the user.
        b3.publicar_cotahist(d, cotahist_zip(d));
        const auto inteiro = buscar_dia_b3(d, 6, opcoes, ao_pular);
        ASSERT_TRUE(inteiro) << inteiro.error();
        EXPECT_EQ(inteiro->series_do_ativo("PETR4")->size(), 2u);
        EXPECT_EQ(ler(no_cache(d, kCotahistZip)), cotahist_zip(d));
    }
}

// The header holds the day the file was generated: one B3 writes after midnight carries the next day, and
// the file, whose quotes are all of the session asked, is that session.
TEST_F(CargaDeSessao, ArquivoGeradoDepoisDaMeiaNoiteEOPregao) {
    const auto d = 2024y / March / 15;
    std::vector<std::string> linhas;
    for (LinhaCotahist l : {LinhaCotahist::acao("PETR4", 38.5), LinhaCotahist::opcao("PETRD400", false, 40, 1.2, kVenc),
                            LinhaCotahist::opcao("PETRP350", true, 35, 0.8, kVenc)}) {
        linhas.push_back(l.data(d));
    }
    std::string texto = teste::arquivo_cotahist(linhas);
    // Overwrites the eight characters from zero-based position 23 of the first line, the date in
    // the header. The length does not change, so nothing shifts, and the quote lines keep 15
    // March.
    texto.replace(23, 8, "20240316");
    publicar_dia(2024y / March / 14);
    b3.publicar_bdi(d, {pagina_bdi()});
    b3.publicar_posicoes(d, posicoes());
    b3.publicar_cotahist(d, teste::montar_zip({{"COTAHIST_D15032024.TXT", texto}}));
    const auto r = buscar_dia_b3(d, 6, opcoes, ao_pular);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->series_do_ativo("PETR4")->size(), 2u);
    // The 14th is published too, so the empty list shows that the later header date did not make
    // the loader step back.
    EXPECT_TRUE(pulados.empty());
}

// Such a file already in the cache (kept by an older version) is not taken as the day either: it is
// removed and the day asked of B3 again.
TEST_F(CargaDeSessao, ArquivoQueNaoEODiaInteiroJaNoCacheEBaixadoDeNovo) {
    const auto d = 2024y / March / 15;
    for (const auto& c : dias_que_nao_sao_inteiros(d)) {
        SCOPED_TRACE(c.nome);
        teste::PastaTemporaria outra;
        opcoes.cache = outra / "cache";
        escrever(no_cache(d, kCotahistZip), teste::montar_zip({{"COTAHIST_D15032024.TXT", c.texto}}));
        // With the table already in the cache, the quotes archive is the one file of this day that
        // needs replacing.
        escrever(no_cache(d, kBdiJson), texto_bdi());
        b3.publicar_cotahist(d, cotahist_zip(d));
        // The server is shared by all rows, so the earlier requests must go before the count
        // below.
        b3.servidor.esquecer_pedidos();
        const auto fechamentos = buscar_cotahist(d, opcoes.cache, opcoes.servicos);
        ASSERT_TRUE(fechamentos) << fechamentos.error();
        // The closes include the share as well as the two options, hence three and not the two
        // series seen in a session.
        EXPECT_EQ(fechamentos->size(), 3u);
        EXPECT_EQ(b3.servidor.contar("GET", B3Falsa::caminho_cotahist(d)), 1u);
        // The good archive has taken the place of the bad one under the same name.
        EXPECT_EQ(ler(no_cache(d, kCotahistZip)), cotahist_zip(d));
    }
}

// A reserve file cut short in transit is refused and not kept: the next load asks for it again
// instead of failing on the cached copy until the cache is cleared.
TEST_F(CargaDeSessao, ReservaCortadaNaChegadaNaoFicaNoCache) {
    const auto d = 2024y / March / 15;
    b3.publicar_cotahist(d, cotahist_zip(d));
    // The table has to fail, or the loader would have no reason to ask for the positions file.
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(d, 1, 1000), {503, {}, "", {}});
    const auto inteira = posicoes();
    b3.publicar_posicoes(d, inteira.substr(0, inteira.size() / 2));
    // montar_dia_b3 builds this one day and does not walk back, so the error seen is that of the
    // reserve itself.
    const auto r = montar_dia_b3(d, opcoes);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().e<ErroDados::Formato>()) << r.error();
    EXPECT_FALSE(std::filesystem::exists(no_cache(d, kPosicoesJson)));
    EXPECT_TRUE(std::filesystem::exists(no_cache(d, kCotahistZip)));  // the good archive stays

    b3.publicar_posicoes(d, inteira);
    // Same cache folder as before. Had the cut file been kept, this call would have found it
    // instead of the whole one now on the server.
    const auto p = montar_dia_b3(d, opcoes);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(ler(no_cache(d, kPosicoesJson)), inteira);
}

// With the table out of the air, a probe that runs out of time or gets a page with a success
// status did not hear from B3: the load fails and says so instead of skipping to the day
// before; a probe answered "not found" still skips it.
TEST_F(CargaDeSessao, B3QueNaoRespondeNaoEDiaNaoPublicado) {
    const auto d = 2024y / March / 15;
    // pula says whether the probe's answer allows the day to be skipped, and prazo is the time the
    // probe gets. The slow row waits 50 ms for a reply that takes 5 s, while the others get 5 s so
    // that a busy machine does not turn them into time-outs.
    struct Caso {
        const char* nome;
        RespostaFalsa sonda;
        milliseconds prazo;
        bool pula;
    };
    const Caso casos[] = {
        {"página de portal", {200, {{"Content-Type", "text/html"}}, "", {}}, 5s, false},
        {"resposta vazia", {200, {}, "", {}}, 5s, false},
        {"B3 lenta", {200, {{"Content-Type", "application/json"}}, "", 5s}, 50ms, false},
        {"não encontrado", {404, {{"Content-Type", "text/html"}}, "", {}}, 5s, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A server for each row keeps the replies and requests of one case out of the next.
        B3Falsa outra_b3;
        OpcoesPregao o = opcoes;
        o.servicos = outra_b3.servicos();
        o.servicos.sonda_total = c.prazo;
        o.cache.reset();
        // Makes the small table probe fail, so the decision falls to the HEAD request for the
        // positions file.
        outra_b3.servidor.responder("POST", B3Falsa::caminho_bdi(d, 1, 1), {503, {}, "", {}});
        outra_b3.servidor.responder("HEAD", B3Falsa::caminho_posicoes(d), c.sonda);
        // The day before can be loaded in all rows, so the load fails only where the loader
        // refuses to skip d.
        outra_b3.publicar_cotahist(2024y / March / 14, cotahist_zip(2024y / March / 14));
        outra_b3.publicar_bdi(2024y / March / 14, {pagina_bdi()});
        pulados.clear();
        const auto r = buscar_dia_b3(d, 6, o, ao_pular);
        if (c.pula) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->data, 2024y / March / 14);
            EXPECT_EQ(pulados, std::vector<year_month_day>{d});
        } else {
            ASSERT_FALSE(r);
            const auto* b = r.error().como<ErroDados::Busca>();
            ASSERT_TRUE(b) << r.error();
            // The error points to the address of the positions file, the one the HEAD probe asked
            // for.
            EXPECT_EQ(b->alvo, url_posicoes(o.servicos, d));
            EXPECT_TRUE(pulados.empty());
        }
    }
}

TEST_F(CargaDeSessao, BdiNoCacheQueNaoPareceJsonEApagadoEBuscadoDeNovo) {
    const auto d = 2024y / March / 15;
    publicar_dia(d);
    escrever(no_cache(d, kCotahistZip), cotahist_zip(d));
    // This is valid JSON, but a list and not the object with "linhas" that a cached table must be.
    escrever(no_cache(d, kBdiJson), "[\"velho\"]");
    // With a single try the loader cannot escape to another day; it has to repair the cache for
    // this one.
    const auto p = buscar_dia_b3(d, 1, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_FALSE(p->reserva);
    EXPECT_TRUE(ler(no_cache(d, kBdiJson)).starts_with("{\"linhas\":"));
    EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(d, 1, 1000)), 1u);
}

TEST_F(CargaDeSessao, BdiNoCacheQueNaoPareceJsonSaiMesmoComATabelaForaDoAr) {
    const auto d = 2024y / March / 15;
    b3.publicar_cotahist(d, cotahist_zip(d));
    b3.publicar_posicoes(d, posicoes());
    // The table cannot be fetched again, so nothing will overwrite the bad cached file.
    b3.servidor.responder("POST", B3Falsa::caminho_bdi(d, 1, 1000), {503, {}, "", {}});
    escrever(no_cache(d, kCotahistZip), cotahist_zip(d));
    escrever(no_cache(d, kBdiJson), "[\"velho\"]");
    const auto p = montar_dia_b3(d, opcoes);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_TRUE(p->reserva);
    // The bad file is gone although no new table came to replace it, so it cannot trouble the next
    // load.
    EXPECT_FALSE(std::filesystem::exists(no_cache(d, kBdiJson)));
    EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(d, 1, 1000)), 3u);
}

TEST_F(CargaDeSessao, ArquivosCortadosNoCacheSaoBuscadosDeNovoUmaVez) {
    const auto d = 2024y / March / 15;
    publicar_dia(d);
    const auto zip = cotahist_zip(d);
    // A ZIP archive ends with a record of at least 22 bytes that leads to its list of files.
    // Cutting 30 bytes removes that record and makes the archive unreadable.
    escrever(no_cache(d, kCotahistZip), zip.substr(0, zip.size() - 30));
    // Cut in the middle of a string: the start looks like a real table, and only reading it
    // through shows the damage.
    escrever(no_cache(d, kBdiJson), "{\"linhas\":[{\"serie\":\"PE");
    const auto p = buscar_dia_b3(d, 1, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_FALSE(p->reserva);
    EXPECT_EQ(ler(no_cache(d, kCotahistZip)), zip);
    EXPECT_TRUE(ler_texto_bdi(ler(no_cache(d, kBdiJson))));
    // Both files are fetched again exactly once, within the same load that found them damaged.
    EXPECT_EQ(b3.servidor.contar("GET", B3Falsa::caminho_cotahist(d)), 1u);
    EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(d, 1, 1000)), 1u);
}

TEST_F(CargaDeSessao, ReservaCortadaNoCacheEBuscadaDeNovoEReservaRuimEncerra) {
    const auto d = 2024y / March / 15;
    b3.publicar_cotahist(d, cotahist_zip(d));
    b3.publicar_posicoes(d, posicoes());
    // The table is not published here, so the loader turns to the reserve and meets this cut copy
    // first.
    escrever(no_cache(d, kPosicoesJson), "{\"Empresa\":{\"PETR\":[");
    const auto p = buscar_dia_b3(d, 1, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    EXPECT_TRUE(p->reserva);
    EXPECT_EQ(ler(no_cache(d, kPosicoesJson)), posicoes());

    // A reserve file that is not UTF-8, served fresh: the load ends with its error.
    std::filesystem::remove(no_cache(d, kPosicoesJson));
    // The byte FF cannot occur in UTF-8, so the text is refused before its content is looked at.
    b3.publicar_posicoes(d, "{\"Empresa\":{\"a\xFF\":[]}}");
    const auto r = buscar_dia_b3(d, 6, opcoes, ao_pular);
    ASSERT_FALSE(r);
    const auto* f = r.error().como<ErroDados::Formato>();
    ASSERT_TRUE(f) << r.error().texto();
    EXPECT_EQ(f->fonte, "posições em aberto (B3)");
    EXPECT_TRUE(f->detalhe.starts_with("resposta não é UTF-8: ")) << f->detalhe;

    // A malformed one: its reader's error, no earlier day.
    std::filesystem::remove(no_cache(d, kPosicoesJson));
    // Valid UTF-8 and valid JSON this time, but its record is not one the positions reader
    // accepts.
    b3.publicar_posicoes(d, "{\"Empresa\":{\"a\":[{\"ser\":1}]}}");
    pulados.clear();
    const auto m = buscar_dia_b3(d, 6, opcoes, ao_pular);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().e<ErroDados::Formato>());
    // Six tries were allowed and none was used to go back: a bad reserve file ends the load on the
    // day itself.
    EXPECT_TRUE(pulados.empty());
}

TEST_F(CargaDeSessao, SemPastaDeCacheTudoEBaixadoESemNadaNoDisco) {
    const auto d = 2024y / March / 15;
    publicar_dia(d);
    opcoes.cache.reset();
    ASSERT_TRUE(buscar_dia_b3(d, 1, opcoes, ao_pular));
    ASSERT_TRUE(buscar_dia_b3(d, 1, opcoes, ao_pular));
    // Without a cache folder nothing is remembered between loads, so each of the two asks for the
    // archive and the table itself.
    EXPECT_EQ(b3.servidor.contar("GET", B3Falsa::caminho_cotahist(d)), 2u);
    EXPECT_EQ(b3.servidor.contar("POST", B3Falsa::caminho_bdi(d, 1, 1000)), 2u);
    // The temporary folder still exists but must be empty, since the loader has no other place to
    // write in this test.
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));
}

TEST_F(CargaDeSessao, CacheQueNaoPodeSerGravadoNaoLevaAReserva) {
    const auto d = 2024y / March / 15;
    publicar_dia(d);
    escrever(pasta / "arquivo", "x");
    // "arquivo" is a plain file, so no folder can be created below it and writing to the cache
    // must fail.
    opcoes.cache = pasta / "arquivo" / "cache";
    const auto p = buscar_dia_b3(d, 1, opcoes, ao_pular);
    ASSERT_TRUE(p) << p.error().texto();
    // A failed write is not a failure of the table. The session is built from what was downloaded,
    // and the reserve is not used.
    EXPECT_FALSE(p->reserva);
}

TEST(SondaDePublicacao, ContentTypeDaRespostaDecide) {
    struct Caso {
        const char* nome;
        RespostaFalsa resposta;
        bool publicado;
        // The default is the probe's time limit for the rows that do not name one; the last row
        // shortens it to 50 ms against a reply delayed by 5 s.
        milliseconds tempo = 5s;
    };
    // The status code does not decide: a 404 with a JSON type counts as published and a 200 with
    // HTML does not. A charset may follow the type, but the type is matched with its case, and a
    // header with a byte outside ASCII is refused.
    const Caso casos[] = {
        {"404 com json e charset", {404, {{"Content-Type", "application/json; charset=utf-8"}}, "", {}}, true},
        {"200 com json", {200, {{"Content-Type", "application/json"}}, "", {}}, true},
        {"200 com html", {200, {{"Content-Type", "text/html"}}, "", {}}, false},
        {"sem Content-Type", {200, {}, "", {}}, false},
        {"Content-Type com byte não ASCII", {200, {{"Content-Type", "application/json; x=\xC3\xA9"}}, "", {}}, false},
        {"JSON maiúsculo não conta", {200, {{"Content-Type", "application/JSON"}}, "", {}}, false},
        {"sem tempo para responder", {200, {{"Content-Type", "application/json"}}, "", 5s}, false, 50ms},
    };
    const auto d = 2024y / March / 15;
    for (const auto& c : casos) {
        B3Falsa b3;
        auto servicos = b3.servicos();
        servicos.sonda_total = c.tempo;
        b3.servidor.responder("HEAD", B3Falsa::caminho_posicoes(d), c.resposta);
        const auto r = buscar_posicoes_b3(d, servicos);
        ASSERT_TRUE(r) << c.nome << ": " << r.error().texto();
        // A reply of the wrong type and a time-out both give false here, not an error. That alone
        // does not make the day skippable: the load test above shows that a 200 page or a slow B3
        // still ends the load.
        EXPECT_EQ(*r, c.publicado) << c.nome;
        if (c.resposta.atraso.count() > 0) {
            continue;  // under load the request may not even have reached the server in time
        }
        const auto p = b3.servidor.pedidos().at(0);
        EXPECT_EQ(p.metodo, "HEAD");
        EXPECT_EQ(p.cabecalho("User-Agent"), "qor/0.1.1");
    }
}

TEST(SondaDePublicacao, FalhaDeTransportePassaAdianteEEncerraACarga) {
    teste::PortaFechada fechada;  // every connection is refused
    ServicosB3 servicos;
    // All three base addresses lead to the closed port, so no part of the load can get an answer.
    servicos.historico = servicos.site = servicos.arquivos = fechada.endereco();
    const auto d = 2024y / March / 15;
    const auto r = buscar_posicoes_b3(d, servicos);
    // A refused connection is an error of the probe, whereas a time-out gives false.
    ASSERT_FALSE(r);
    const auto* b = r.error().como<ErroDados::Busca>();
    ASSERT_TRUE(b) << r.error().texto();
    EXPECT_EQ(b->alvo, url_posicoes(servicos, d));

    std::vector<year_month_day> pulados;
    // No cache folder is given, so the load depends on the network alone.
    const auto carga = buscar_dia_b3(d, 6, {0.1, std::nullopt, 1.0, BaseOi::Total, servicos},
                                     [&](year_month_day x) { pulados.push_back(x); });
    ASSERT_FALSE(carga);
    ASSERT_TRUE(carga.error().e<ErroDados::Busca>()) << carga.error();
    // The load ends with the same target as the direct call above, so the probe's failure reaches
    // the caller and no earlier day is tried.
    EXPECT_EQ(carga.error().como<ErroDados::Busca>()->alvo, url_posicoes(servicos, d));
    EXPECT_TRUE(pulados.empty());
}

}  // namespace
}  // namespace qor::data
