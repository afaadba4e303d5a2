/*
 * Exercises atomic file replacement and the candle and Renko caches against real files in a
 * temporary folder. The tests plant content with escrever, call the library, then compare bytes,
 * parsed values or the folder's listing, so leftovers show up as well as wrong content. Failures
 * such as a full disk or a refused rename come from helpers in qor::teste, which also record the
 * folders flushed to disk. The cache tests pin the exact JSON text, the round trip through it, and
 * which damaged inputs lose one row and which lose the whole file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "arquivo_atomico.hpp"
#include "caches/candles.hpp"
#include "caches/renko.hpp"
#include "falhas_do_sistema.hpp"
#include "json/registro.hpp"
#include "pasta_temporaria.hpp"

namespace fs = std::filesystem;
using namespace qor::data;
using namespace std::chrono;
using qor::teste::PastaTemporaria;

namespace {

// Writes the bytes directly, without gravar_atomico, so a test can plant old content, leftovers or
// malformed JSON. The stream closes on return, which makes the text visible to the read that
// follows.
void escrever(const fs::path& p, std::string_view texto) {
    std::ofstream f(p, std::ios::binary);
    f << texto;
}

// Dereferences the result unchecked, so the file must exist and be readable; a test that expects a
// missing file has to use another route.
std::string conteudo(const fs::path& p) { return *ler_arquivo(p); }

// Derives the four prices from one: 30.5 gives a high of 31.5, a low of 30.0 and a close of 30.75.
// The offsets differ, so a swap of two price fields shows up in a comparison.
Candle barra(local_seconds hora, double preco, std::int64_t volume) {
    Candle c;
    c.abertura = preco;
    c.maxima = preco + 1;
    c.minima = preco - 0.5;
    c.fechamento = preco + 0.25;
    c.volume = volume;
    c.hora = hora;
    return c;
}

}  // namespace

TEST(ArquivoAtomico, SubstituiODestinoSemDeixarTemporario) {
    PastaTemporaria pasta;
    const fs::path alvo = pasta / "estado.json";
    escrever(alvo, "antigo");
    ASSERT_TRUE(gravar_atomico(alvo, "novo").has_value());
    EXPECT_EQ(conteudo(alvo), "novo");
    // One entry means the target alone; a temporary left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta.caminho()), fs::directory_iterator{}), 1);
}

// Breaks the write at two stages, while the new content is being written and while it is renamed,
// and expects the same outcome from both: an error with a message, the old bytes, and no
// temporary.
TEST(ArquivoAtomico, FalhaDeixaOArquivoAnteriorInteiro) {
    const struct {
        const char* nome;
        bool encher_o_disco;  // else the rename over the target fails
    } casos[] = {{"escrita", true}, {"renomeacao", false}};
    for (const auto& c : casos) {
        // A fresh folder per case keeps what one failure leaves from being counted in the next.
        PastaTemporaria pasta;
        const fs::path alvo = pasta / "estado.json";
        escrever(alvo, "antigo");
        std::expected<void, std::error_code> r;
        if (c.encher_o_disco) {
            // The limit object lives just for this block. The 4096 bytes cannot fit under a limit
            // of 8, while the 6 bytes of "antigo" were written before it was set.
            qor::teste::LimiteDeTamanhoDeArquivo limite(8);
            r = gravar_atomico(alvo, std::string(4096, 'n'));
        } else {
            // Has to be set up before the call, because the error must arise inside
            // gravar_atomico, at its rename over this target.
            qor::teste::falhar_renomeacao_para(alvo, EIO);
            r = gravar_atomico(alvo, "novo");
        }
        ASSERT_FALSE(r.has_value()) << c.nome;
        EXPECT_FALSE(r.error().message().empty()) << c.nome;
        EXPECT_EQ(conteudo(alvo), "antigo") << c.nome;
        for (const auto& e : fs::directory_iterator(pasta.caminho()))
            EXPECT_NE(e.path().extension(), ".parcial") << c.nome << ": " << e.path();
    }
}

TEST(ArquivoAtomico, SincronizaAPastaDepoisDeRenomear) {
    PastaTemporaria pasta;
    const fs::path alvo = pasta / "sub" / "estado.json";
    // The folder is made first and the record of flushed folders is then read and discarded, so
    // the comparison below sees what this one write flushed.
    fs::create_directories(alvo.parent_path());
    (void)qor::teste::pastas_sincronizadas();
    ASSERT_TRUE(gravar_atomico(alvo, "novo").has_value());
    EXPECT_EQ(qor::teste::pastas_sincronizadas(), std::vector<fs::path>{alvo.parent_path()});

    // A cache, which can be fetched again, flushes nothing.
    OpcoesGravacao o;
    o.sincronizar = false;
    ASSERT_TRUE(gravar_atomico(alvo, "outro", o).has_value());
    // Reading the record also empties it: the folder flushed by the first write was taken by the
    // earlier check and must not appear again here.
    EXPECT_TRUE(qor::teste::pastas_sincronizadas().empty());
}

TEST(ArquivoAtomico, DuasThreadsNoMesmoArquivoNuncaRasgamOConteudo) {
    PastaTemporaria pasta;
    const fs::path alvo = pasta / "estado.json";
    // Two calls for one target must give two names. With a shared name, both threads would write
    // into the same temporary and could rename a mixture of the two.
    EXPECT_NE(caminho_parcial(alvo), caminho_parcial(alvo));
    std::atomic<int> rasgados{0};
    // Captures alvo and rasgados by reference, which holds because both threads are joined before
    // the test function returns. The counter is atomic since both threads raise it.
    const auto escritor = [&](char letra) {
        const std::string texto(8192, letra);
        for (int i = 0; i < 100; ++i) {
            OpcoesGravacao o;
            o.sincronizar = false;
            // A write that returns an error counts as a failure too, so a collision between the
            // threads cannot pass unnoticed.
            if (!gravar_atomico(alvo, texto, o)) ++rasgados;
            const std::string lido = conteudo(alvo);
            // Either letter is accepted, because the other thread may replace the file between
            // this thread's write and its read. What may not appear is a short text or a mix of
            // letters.
            const bool inteiro = lido.size() == texto.size() &&
                                 (lido == std::string(8192, 'a') || lido == std::string(8192, 'b'));
            if (!inteiro) ++rasgados;
        }
    };
    std::thread a(escritor, 'a'), b(escritor, 'b');
    a.join();
    b.join();
    EXPECT_EQ(rasgados.load(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta.caminho()), fs::directory_iterator{}), 1);
}

TEST(ArquivoAtomico, RemoveTemporariosDeProcessosQueMorreram) {
    PastaTemporaria pasta;
    const fs::path alvo = pasta / "estado.json";
    const std::string eu = std::to_string(::getpid());
    // No process can have an id above the kernel's largest (2^22); process 1 always runs.
    const struct {
        // The name carries the target, the process id and, in most cases, a number. A leftover
        // goes when it belongs to this target and its process is dead; one with a living process,
        // another target, an unreadable id or a further extension stays.
        std::string nome;
        bool removido;
    } casos[] = {
        {"estado.json-99999999-0.parcial", true},
        {"estado.json-99999999.parcial", true},
        {"estado.json-1-3.parcial", false},
        {"estado.json-" + eu + "-77.parcial", false},
        {"outro.json-99999999-0.parcial", false},
        {"estado.json-x.parcial", false},
        {"estado.json-99999999-0.parcial.txt", false},
        {"estado.99999999-4.parcial", true},  // the candle cache's naming
        {"estado.1-4.parcial", false},
    };
    for (const auto& c : casos) escrever(pasta / c.nome, "sobra");
    // No separate cleanup call exists in this test: the ordinary write is what removes the
    // leftovers planted above.
    ASSERT_TRUE(gravar_atomico(alvo, "novo").has_value());
    for (const auto& c : casos) EXPECT_EQ(fs::exists(pasta / c.nome), !c.removido) << c.nome;
    EXPECT_EQ(conteudo(alvo), "novo");
}

TEST(ArquivoAtomico, ModoDoArquivoIgnoraAUmask) {
    PastaTemporaria pasta;
    const fs::path alvo = pasta / "segredo";
    OpcoesGravacao o;
    o.modo = 0600;
    ASSERT_TRUE(gravar_atomico(alvo, "x", o).has_value());
    struct stat st {};
    ASSERT_EQ(::stat(alvo.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits for the
    // comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The symbol becomes part of a file name, so separators and dots are refused; "../x" would
// otherwise lead out of the cache folder. A caret is accepted in front of letters but not alone or
// in the middle, and the last case is refused with 21 plain letters.
TEST(CacheCandles, CaminhoSoAceitaSimbolosDeBolsa) {
    const struct {
        const char* simbolo;
        bool aceito;
    } casos[] = {
        {"PETR4", true}, {"BTC", true},     {"BTCPERP", true}, {"^BVSP", true},  {"", false},
        {"../x", false}, {"PETR4/..", false}, {"A B", false},    {"PETR4.SA", false}, {"^", false},
        {"B^VSP", false}, {"ÉÉ", false},     {"ABCDEFGHIJKLMNOPQRSTU", false},
    };
    for (const auto& c : casos) {
        auto p = caminho_cache_candles("/cache", c.simbolo, 15);
        EXPECT_EQ(p.has_value(), c.aceito) << c.simbolo;
    }
    EXPECT_EQ(*caminho_cache_candles("/cache", "PETR4", 15), fs::path("/cache/candles-PETR4-15m-v2.json"));
    EXPECT_EQ(caminho_cache_candles("/cache", "../a", 1).error().texto(), "símbolo inválido para o cache de candles: \"../a\"");
}

TEST(CacheCandles, TextoCompactoComTNoRelogioDoMercado) {
    MapaCandles mapa;
    // 10:00 on the market clock of 2024-03-15 has the Unix time of 10:00 UTC that day.
    const local_seconds dez = local_days{2024y / March / 15} + 10h;
    mapa[2024y / March / 15] = {barra(dez, 30.5, 1200)};
    EXPECT_EQ(texto_cache_candles(mapa), R"([{"t":1710496800,"a":30.5,"h":31.5,"l":30.0,"f":30.75,"q":1200}])");
    // An empty map is still a valid document, an empty list, not an empty text.
    EXPECT_EQ(texto_cache_candles({}), "[]");
}

TEST(CacheCandles, GravadoLidoEGravadoDeNovoDaOMesmoTexto) {
    PastaTemporaria pasta;
    // Nothing here creates "sub", so the write has to make the missing folder itself.
    const fs::path alvo = pasta / "sub" / "candles-PETR4-15m-v2.json";
    MapaCandles mapa;
    const local_days d1{2024y / March / 14}, d2{2024y / March / 15};
    // The 17:00 bar stands before the 16:00 one on purpose, to show that reading does not sort.
    // The prices 1/3 and 1e-7 need a number text that gives back the same double, and the volumes
    // include zero and a negative.
    mapa[year_month_day{d1}] = {barra(d1 + 17h, 1.0 / 3.0, 5), barra(d1 + 16h, 1e-7, 0)};
    mapa[year_month_day{d2}] = {barra(d2 + 10h, 12345.5, -3)};
    gravar_cache_candles(alvo, mapa);
    const std::string primeiro = conteudo(alvo);
    const MapaCandles lido = ler_cache_candles(alvo);
    EXPECT_EQ(lido, mapa);  // the file's order within a day is kept
    gravar_cache_candles(alvo, lido);
    EXPECT_EQ(conteudo(alvo), primeiro);
}

// Separates two kinds of damage. A malformed row, such as one with a fractional t, a missing q or
// a repeated key, discards the whole file, even the good row before it. A null price or a day
// outside the calendar costs just that row.
TEST(CacheCandles, LeituraTolerante) {
    const std::string boa = R"({"t":0,"a":1,"h":2,"l":0.5,"f":1.5,"q":7})";
    const struct {
        const char* nome;
        std::string texto;
        // Worked from the cases: a repeated t keeps both bars, so 2, and a row given as a list is
        // read by position as t, a, h, l, f, q. The huge t fits in 64 bits, but its year is beyond
        // what year_month_day can hold.
        std::size_t barras;  // rows read
    } casos[] = {
        {"vazio", "", 0},
        {"nao json", "isto não é json", 0},
        {"t fracionario", "[" + boa + R"(,{"t":1.5,"a":1,"h":2,"l":0.5,"f":1.5,"q":7}])", 0},
        {"sem q", "[" + boa + R"(,{"t":60,"a":1,"h":2,"l":0.5,"f":1.5}])", 0},
        {"chave repetida", R"([{"t":0,"t":0,"a":1,"h":2,"l":0.5,"f":1.5,"q":7}])", 0},
        {"chave extra", R"([{"t":0,"a":1,"h":2,"l":0.5,"f":1.5,"q":7,"x":[1]}])", 1},
        {"linha como lista", R"([[0,1,2,0.5,1.5,7]])", 1},
        {"t repetido", "[" + boa + "," + boa + "]", 2},
        {"dia fora do calendario", "[" + boa + R"(,{"t":9000000000000000000,"a":1,"h":2,"l":0.5,"f":1.5,"q":7}])", 1},
        // A price that was not finite when written drops only its own row.
        {"preco nulo", "[" + boa + R"(,{"t":60,"a":null,"h":2,"l":0.5,"f":1.5,"q":7}])", 1},
    };
    PastaTemporaria pasta;
    for (const auto& c : casos) {
        const fs::path p = pasta / "c.json";
        escrever(p, c.texto);
        std::size_t n = 0;
        // Bars are grouped by day, so the rows read are the sum over the days, not the size of the
        // map.
        for (const auto& [dia, lista] : ler_cache_candles(p)) n += lista.size();
        EXPECT_EQ(n, c.barras) << c.nome;
    }
    // A missing file reads as an empty cache, with no error for the caller to handle.
    EXPECT_TRUE(ler_cache_candles(pasta / "nao-existe.json").empty());
}

// The day must be rounded down, not toward zero. For t = -1, dividing by 86400 with truncation
// gives day 0, 1 January 1970; rounding down gives day -1 with 86399 seconds left over, which is
// 23:59:59 on 31 December 1969.
TEST(CacheCandles, TNegativoCaiNoDiaAnterior) {
    PastaTemporaria pasta;
    escrever(pasta / "c.json", R"([{"t":-1,"a":1,"h":1,"l":1,"f":1,"q":1}])");
    const MapaCandles m = ler_cache_candles(pasta / "c.json");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.begin()->first, 1969y / December / 31);
    EXPECT_EQ(m.begin()->second[0].hora, local_days{1969y / December / 31} + seconds{86399});
}

// The temporary replaces the .json extension instead of being appended to the full name, and the
// number keeps two writes of one process apart.
TEST(CacheCandles, NomeDoTemporarioTemPidENumero) {
    EXPECT_EQ(caminho_parcial_candles("/c/candles-PETR4-15m-v2.json", 4120, 0),
              fs::path("/c/candles-PETR4-15m-v2.4120-0.parcial"));
    EXPECT_EQ(caminho_parcial_candles("/c/candles-PETR4-15m-v2.json", 4120, 1),
              fs::path("/c/candles-PETR4-15m-v2.4120-1.parcial"));
}

namespace {

// Gives each optional field a value, adds one brick and uses a time with 250 ms, so a round trip
// that loses an optional or the fraction of a second fails the comparison.
Renko serie_exemplo() {
    Renko r = Renko::novo(60.0, 2);
    r.borda = 120.0;
    r.dir = 1;
    r.alto = 130.5;
    r.baixo = 118.0;
    r.hora = local_days{2024y / May / 2} + 13h + 250ms;
    r.ultimo = 125.25;
    r.tijolos.push_back({60.0, 121.0, 55.0, 120.0, true, local_days{2024y / May / 2} + 12h, false});
    return r;
}

}  // namespace

TEST(SerieRenko, NovaSerie) {
    // Unusable parameters are normalised, not refused: a step of 0 becomes NaN and a reversal of 0
    // becomes 1. The extremes start inverted, so an ordinary price lies above alto and below
    // baixo.
    const Renko r = Renko::novo(0.0, 0);
    EXPECT_TRUE(std::isnan(r.passo));
    EXPECT_EQ(r.reversao, 1u);
    EXPECT_EQ(r.alto, std::numeric_limits<double>::lowest());
    EXPECT_EQ(r.baixo, std::numeric_limits<double>::max());
    EXPECT_FALSE(r.borda.has_value());
}

TEST(SerieRenko, JsonCompactoNaOrdemDosCampos) {
    json::Escritor e{json::Escritor::Estilo::Compacto};
    Renko::novo(60.0, 2).serializar(e);
    EXPECT_EQ(e.resultado(),
              R"({"passo":60.0,"reversao":2,"borda":null,"dir":0,"alto":-1.7976931348623157e+308,)"
              R"("baixo":1.7976931348623157e+308,"hora":null,"ultimo":null,"aproximado":false,"tijolos":[]})");
}

TEST(SerieRenko, GravadaELidaDeVoltaIgualCampoACampo) {
    // One series has its optionals filled and the other has them empty, so both the value and the
    // null form of each are read back.
    for (const Renko& r : {serie_exemplo(), Renko::novo(60.0, 2)}) {
        json::Escritor e{json::Escritor::Estilo::Compacto};
        r.serializar(e);
        auto lida = json::ler_documento<Renko>(e.resultado(), Renko::desserializar);
        ASSERT_TRUE(lida.has_value()) << lida.error().texto();
        EXPECT_EQ(*lida, r);
    }
    // Absent optionals may also be missing keys; a null height cannot be read back.
    EXPECT_TRUE(json::ler_documento<Renko>(R"({"passo":1,"reversao":1,"dir":0,"alto":0,"baixo":0,)"
                                           R"("aproximado":false,"tijolos":[]})",
                                           Renko::desserializar));
    json::Escritor nan{json::Escritor::Estilo::Compacto};
    Renko::novo(-1.0, 2).serializar(nan);
    EXPECT_FALSE(json::ler_documento<Renko>(nan.resultado(), Renko::desserializar).has_value());
}

TEST(CacheRenko, NomeComOsBitsDoPasso) {
    // The step enters the name as the hexadecimal bits of the double. 60 is 1.875 times 2^5, so
    // sign and exponent give 404 and the fraction .875 gives e followed by zeros. Steps that
    // differ in the last bit therefore get different files.
    EXPECT_EQ(caminho_cache_renko("/f", "perp", 60.0, 2), fs::path("/f/renko-perp-404e000000000000-r2.json"));
}

TEST(CacheRenko, GravaLeEConfereAltura) {
    PastaTemporaria pasta;
    const fs::path alvo = caminho_cache_renko(pasta / "fita", "perp", 60.0, 2);
    const Renko r = serie_exemplo();
    gravar_cache_renko(alvo, r, 2024y / April / 28, 2024y / May / 1);
    EXPECT_FALSE(fs::exists(fs::path(alvo).replace_extension("parcial")));
    auto g = ler_cache_renko(alvo, 60.0, 2);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->de, 2024y / April / 28);
    EXPECT_EQ(g->ate, 2024y / May / 1);
    EXPECT_EQ(g->renko, r);
    EXPECT_TRUE(conteudo(alvo).starts_with(R"({"de":"2024-04-28","ate":"2024-05-01","renko":{"passo":60.0,)"));

    // The caller's step and reversal must equal those stored in the file, or the read gives
    // nothing: 60.5 against 60.0, then 1 against 2. NaN equals no number, so it can never match.
    EXPECT_FALSE(ler_cache_renko(alvo, 60.5, 2));
    EXPECT_FALSE(ler_cache_renko(alvo, 60.0, 1));
    EXPECT_FALSE(ler_cache_renko(alvo, std::numeric_limits<double>::quiet_NaN(), 2));
    EXPECT_FALSE(ler_cache_renko(pasta / "nada.json", 60.0, 2));
}

// Both dates are needed and must exist in the calendar, which 30 February does not. As with
// candles, the list form is read by position and a repeated key rejects the document.
TEST(CacheRenko, ArquivoSemAteOuComDataRuimEAusente) {
    PastaTemporaria pasta;
    json::Escritor e{json::Escritor::Estilo::Compacto};
    Renko::novo(60.0, 2).serializar(e);
    const std::string renko = e.resultado();
    const struct {
        std::string texto;
        bool lido;
    } casos[] = {
        {R"({"de":"2024-04-28","ate":"2024-05-01","renko":)" + renko + "}", true},
        {R"(["2024-04-28","2024-05-01",)" + renko + "]", true},
        {R"({"de":"2024-04-28","renko":)" + renko + "}", false},
        {R"({"de":"2024-04-28","ate":"2024-02-30","renko":)" + renko + "}", false},
        {R"({"de":"2024-04-28","de":"2024-04-28","ate":"2024-05-01","renko":)" + renko + "}", false},
    };
    for (const auto& c : casos) {
        escrever(pasta / "r.json", c.texto);
        EXPECT_EQ(ler_cache_renko(pasta / "r.json", 60.0, 2).has_value(), c.lido) << c.texto;
    }
}
