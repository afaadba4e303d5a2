/*
 * Checks how the Selic rate is asked for, read and kept, with a local fake server in place of the
 * central bank. The search tests install a reply function on ServidorFalso, call buscar_selic with
 * a service made by servico, and check both the result and the recorded requests, since their
 * dates and count show where the search stopped. A day without data sends the search to an earlier
 * day, while an impossible rate, an HTTP 503, a refused connection or a time-out ends it. Rates
 * are held as ln(1 + percent/100), in memory and in the cache file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>

#include "arquivo_atomico.hpp"
#include "pasta_temporaria.hpp"
#include "selic.hpp"
#include "servidor_falso.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::teste::PedidoGravado;
using qor::teste::RespostaFalsa;
using qor::teste::ServidorFalso;

namespace {

constexpr year_month_day sexta{2025y, June, 13d};
// 9.90 % a year becomes ln(1.099), about 0.0944007, the same number the cache test expects in the
// file.
const double taxa_990 = std::log(1.0 + 9.90 / 100.0);

// Turns a success into "ok", so a reply that should fail but is accepted shows up as a text
// mismatch, without touching an error that is not there.
std::string texto_erro(const std::expected<double, ErroDados>& r) { return r ? "ok" : r.error().texto(); }

// The date asked for, from the query "…dataInicial=dd/mm/yyyy&…".
std::string data_pedida(const PedidoGravado& p) {
    // The key with its equals sign has 12 characters, so i + 12 is the first digit of the day, and
    // 10 characters cover dd/mm/yyyy. A request without the key gives an empty string.
    const auto i = p.consulta.find("dataInicial=");
    return i == std::string::npos ? "" : p.consulta.substr(i + 12, 10);
}

// The 300 ms limit is well below the 2000 ms delay of the time-out test, so that test gets its
// time-out without a long wait.
ServicoSelic servico(const ServidorFalso& s) { return {s.endereco(), milliseconds{300}}; }

}  // namespace

TEST(Selic, EnderecoDoPedido) {
    // The final date is the day after the one asked. The last day of a year makes that step cross
    // both month and year: 31/12/2025 gives 01/01/2026.
    EXPECT_EQ(url_sgs("https://api.bcb.gov.br", 1178, year_month_day{2025y, December, 31d}),
              "https://api.bcb.gov.br/dados/serie/bcdata.sgs.1178/dados?formato=json&dataInicial=31/12/2025"
              "&dataFinal=01/01/2026");
}

TEST(Selic, TaxaDaResposta) {
    // The "ok" rows vary the form: several records, a decimal comma with blanks around it, another
    // key order, and repeated byte order marks before a list of lists. The failures are of two
    // kinds: "sem dados" lets a search go on to an earlier day, "formato inesperado" ends it. A
    // rate of -100 is refused because ln(1 - 1) is not finite.
    const struct {
        const char* corpo;
        const char* esperado;  // "ok" for ln(1 + 9.90/100)
    } casos[] = {
        {R"([{"data":"12/06/2025","valor":"9.80"},{"data":"13/06/2025","valor":"9.90"}])", "ok"},
        {R"([{"valor":" 9,90 ","data":"13/06/2025","extra":1}])", "ok"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[[\"13/06/2025\",\"9.90\"]]", "ok"},
        {"[]", "sem dados para 13/06/2025"},
        {R"({"erro":{"detail":"x"}})", "sem dados para 13/06/2025"},
        {R"([{"data":"14/06/2025","valor":"9.90"}])", "sem dados para 13/06/2025"},
        {R"([{"data":"13/06/2025","valor":9.9}])",
         "Selic (Banco Central): formato inesperado — a resposta não é a lista de taxas nem um aviso de que não há taxa"},
        {R"({"mensagem":"x"})",
         "Selic (Banco Central): formato inesperado — a resposta não é a lista de taxas nem um aviso de que não há taxa"},
        {R"([{"data":"13/06/2025","valor":"abc"}])",
         "Selic (Banco Central): formato inesperado — taxa ilegível: \"abc\" (data 13/06/2025)"},
        {R"([{"data":"13/06/2025","valor":"a\"b\\c\n"}])",
         "Selic (Banco Central): formato inesperado — taxa ilegível: \"a\\\"b\\\\c\\n\" (data 13/06/2025)"},
        {R"([{"data":"13/06/2025","valor":"-100"}])",
         "Selic (Banco Central): formato inesperado — taxa fora do razoável: \"-100\" (data 13/06/2025)"},
        {R"([{"data":"13/06/2025","valor":"inf"}])",
         "Selic (Banco Central): formato inesperado — taxa fora do razoável: \"inf\" (data 13/06/2025)"},
        {R"([{"data":"13/06/2025","valor":"NaN"}])",
         "Selic (Banco Central): formato inesperado — taxa fora do razoável: \"NaN\" (data 13/06/2025)"},
        // Past the double range: a number too large is infinite, never a rate of 0.
        {R"([{"data":"13/06/2025","valor":"1e400"}])",
         "Selic (Banco Central): formato inesperado — taxa fora do razoável: \"1e400\" (data 13/06/2025)"},
        {R"([{"data":"13/06/2025","valor":"-2,5e400"}])",
         "Selic (Banco Central): formato inesperado — taxa fora do razoável: \"-2,5e400\" (data 13/06/2025)"},
        {R"([{"data":"13/06/2025","valor":"1000e306"}])",
         "Selic (Banco Central): formato inesperado — taxa fora do razoável: \"1000e306\" (data 13/06/2025)"},
        {"[{\"data\":\"13/06/2025\",", "Selic (Banco Central): formato inesperado — resposta ilegível"},
    };
    for (const auto& c : casos) {
        const auto r = taxa_da_resposta(c.corpo, sexta);
        if (std::string(c.esperado) == "ok") {
            ASSERT_TRUE(r.has_value()) << c.corpo << ": " << r.error().texto();
            EXPECT_DOUBLE_EQ(*r, taxa_990) << c.corpo;
        } else {
            EXPECT_EQ(texto_erro(r), c.esperado) << c.corpo;
        }
    }
    // Too small for a double is a rate of 0 %, as the number reads.
    const auto minuscula = taxa_da_resposta(R"([{"data":"13/06/2025","valor":"0.1e-400"}])", sexta);
    ASSERT_TRUE(minuscula.has_value()) << minuscula.error().texto();
    // The comparison can be exact, because ln(1 + 0) is exactly 0.
    EXPECT_EQ(*minuscula, 0.0);
}

TEST(Selic, SabadoComSeisTentativasVoltaCincoPregoes) {
    ServidorFalso s;
    s.responder_com([](const PedidoGravado&) { return RespostaFalsa{404, {}, "", {}}; });
    // The Saturday asked for uses up one of the six tries, which leaves five for weekdays; Sunday
    // 8 June is not reached.
    const auto r = buscar_selic(year_month_day{2025y, June, 14d}, 6, servico(s));
    ASSERT_FALSE(r.has_value());
    // Saturday, then Friday back to Monday and the Friday before
    std::vector<std::string> datas;
    for (const auto& p : s.pedidos()) datas.push_back(data_pedida(p));
    EXPECT_EQ(datas, (std::vector<std::string>{"14/06/2025", "13/06/2025", "12/06/2025", "11/06/2025", "10/06/2025",
                                               "09/06/2025"}));
    // The error carries the last date tried, not the date the caller asked for.
    EXPECT_EQ(r.error(), ErroDados::sem_dados(year_month_day{2025y, June, 9d}));
    EXPECT_EQ(s.pedidos().front().cabecalho("User-Agent"), "qor/0.1.1");
}

TEST(Selic, CorpoVazioEErroPassamParaODiaAnterior) {
    ServidorFalso s;
    // Two replies with status 200 that still hold no rate: a body of blanks for the 13th and an
    // "erro" object for the 12th. The 11th is the first day with a rate, hence three requests.
    s.responder_com([](const PedidoGravado& p) {
        const auto d = data_pedida(p);
        if (d == "13/06/2025") return RespostaFalsa{200, {}, "  \n ", {}};
        if (d == "12/06/2025") return RespostaFalsa{200, {}, R"({"erro":"x"})", {}};
        return RespostaFalsa{200, {}, R"([{"data":")" + d + R"(","valor":"9,90"}])", {}};
    });
    const auto r = buscar_selic(sexta, 6, servico(s));
    ASSERT_TRUE(r.has_value()) << r.error().texto();
    EXPECT_EQ(r->dia, (year_month_day{2025y, June, 11d}));
    EXPECT_DOUBLE_EQ(r->taxa, taxa_990);
    EXPECT_EQ(s.total_de_pedidos(), 3u);
}

// A service that does not answer is not asked for five more days (six time-outs were two minutes of a
// frozen status line); the search ends at once and says the service did not answer. The silence is
// remembered, so a look-up right after asks nothing; once it has aged, the service is asked again.
TEST(Selic, TempoEsgotadoParaABuscaELembraDoSilencio) {
    ServidorFalso s;
    // The reply function reads this flag while it serves requests, apart from the test's own
    // thread, so it has to be atomic.
    std::atomic<bool> calado{true};
    s.responder_com([&](const PedidoGravado& p) {
        // If this "[]" came in time it would mean no data and send the search to the 12th. The
        // delay makes the time-out the only thing the search sees.
        if (calado) return RespostaFalsa{200, {}, "[]", milliseconds{2000}};
        return RespostaFalsa{200, {}, R"([{"data":")" + data_pedida(p) + R"(","valor":"9,90"}])", {}};
    });
    auto agora = steady_clock::time_point{} + hours{1};
    ServicoSelic servico_calado = servico(s);
    // The clock reads agora by reference, so adding minutes to the variable ages the silence
    // without waiting.
    servico_calado.agora = [&] { return agora; };
    const auto r = buscar_selic(sexta, 6, servico_calado);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ErroDados::busca(url_sgs(s.endereco(), 1178, sexta), "o servidor não respondeu a tempo"));
    EXPECT_EQ(s.total_de_pedidos(), 1u);

    calado = false;
    agora += minutes{4};
    // Four minutes on, the server would answer, yet the remembered error comes back unchanged and
    // the request count stays at 1.
    EXPECT_EQ(buscar_selic(sexta, 6, servico_calado), r);
    EXPECT_EQ(s.total_de_pedidos(), 1u);
    // This makes exactly five minutes since the silence, already enough for the service to be
    // asked again.
    agora += minutes{1};
    const auto depois = buscar_selic(sexta, 6, servico_calado);
    ASSERT_TRUE(depois.has_value()) << depois.error().texto();
    EXPECT_EQ(s.total_de_pedidos(), 2u);
}

TEST(Selic, FalhasQueParamABusca) {
    {
        // Each block has its own server, so its request count starts from zero.
        ServidorFalso s;
        s.responder_com([](const PedidoGravado&) { return RespostaFalsa{503, {}, "", {}}; });
        const auto r = buscar_selic(sexta, 6, servico(s));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().texto(), "o Banco Central (Selic) respondeu com erro: serviço indisponível no momento (HTTP 503)");
        // One request out of six possible tries shows that the 503 did not send the search to an
        // earlier day.
        EXPECT_EQ(s.total_de_pedidos(), 1u);
    }
    {
        ServidorFalso s;
        s.responder_com([](const PedidoGravado&) {
            // 1 - 250/100 is -1.5, which has no logarithm. The date matches, so this is a bad rate
            // and not a day without one.
            return RespostaFalsa{200, {}, R"([{"data":"13/06/2025","valor":"-250"}])", {}};
        });
        const auto r = buscar_selic(sexta, 6, servico(s));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), ErroDados::formato("Selic (Banco Central)", "taxa fora do razoável: \"-250\" (data 13/06/2025)"));
        EXPECT_EQ(s.total_de_pedidos(), 1u);
    }
    {
        // nothing listens there any more: a transport failure, not a time-out
        std::string endereco;
        {
            // The address is copied out before this scope ends, because the server is destroyed
            // there.
            ServidorFalso morto;
            endereco = morto.endereco();
        }
        const auto r = buscar_selic(sexta, 6, {endereco, milliseconds{300}});
        ASSERT_FALSE(r.has_value());
        ASSERT_TRUE(r.error().e<ErroDados::Busca>());
        // The target is the address for the first date, so the search did not move on to the 12th.
        EXPECT_EQ(r.error().como<ErroDados::Busca>()->alvo, url_sgs(endereco, 1178, sexta));
    }
}

TEST(Selic, ZeroTentativasTentaUmaData) {
    ServidorFalso s;
    s.responder_com([](const PedidoGravado&) { return RespostaFalsa{404, {}, "", {}}; });
    // Zero tries count as one: the date asked for is still requested, and the error names it.
    const auto r = buscar_selic(sexta, 0, servico(s));
    EXPECT_EQ(r.error(), ErroDados::sem_dados(sexta));
    EXPECT_EQ(s.total_de_pedidos(), 1u);
}

TEST(Selic, CacheDaUltimaTaxa) {
    qor::teste::PastaTemporaria pasta;
    const auto cache = pasta / "cache" / "sub";
    // A folder that does not exist yet reads as no stored rate.
    EXPECT_FALSE(ler_selic(cache).has_value());

    // The two nested folders do not exist, so writing has to create them.
    gravar_selic(cache, taxa_990, year_month_day{2025y, June, 10d});
    EXPECT_EQ(*ler_arquivo(cache / "selic-ultima.json"), R"({"taxa":0.0944006754214843,"dia":"2025-06-10"})");
    const auto lida = ler_selic(cache);
    ASSERT_TRUE(lida.has_value());
    EXPECT_EQ(*lida, (TaxaSelic{taxa_990, year_month_day{2025y, June, 10d}}));

    // Key order and extra keys do not matter, but both values must be there and valid, with the
    // date as yyyy-mm-dd. Unlike the service's reply, this file may not start with a byte order
    // mark, and text after the object is refused too.
    const struct {
        const char* texto;
        bool valido;
    } casos[] = {
        {R"({"dia":"2025-06-10","outra":[1],"taxa":0.1})", true},
        {R"({"taxa":-1.0,"dia":"2025-06-10"})", false},
        {R"({"taxa":0.1,"dia":"13/06/2025"})", false},
        {R"({"taxa":null,"dia":"2025-06-10"})", false},
        {R"({"taxa":0.1})", false},
        {"\xEF\xBB\xBF{\"taxa\":0.1,\"dia\":\"2025-06-10\"}", false},
        {R"({"taxa":0.1,"dia":"2025-06-10"} x)", false},
    };
    for (const auto& c : casos) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before ler_selic opens the file.
        std::ofstream(cache / "selic-ultima.json", std::ios::binary | std::ios::trunc) << c.texto;
        EXPECT_EQ(ler_selic(cache).has_value(), c.valido) << c.texto;
    }
}
