/*
 * Exercises the worker's B3 requests in process, against loopback servers for the exchange, the
 * central bank and the chart service. The fixture's atender passes a request to atender_b3
 * together with the session slot, the collector and the service addresses. A failure comes back as
 * the returned text, while progress texts (P:) and numbered replies (R) are drained from the
 * collector. A load fills the slot that later requests read, so tests either load first or put a
 * small session there. Ranking and asset map are also called directly and compared with figures
 * worked out here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "amostra_b3.hpp"
#include "caches/candles.hpp"
#include "datas.hpp"
#include "grafico_yahoo_falso.hpp"
#include "pasta_temporaria.hpp"
#include "selic.hpp"
#include "worker/atender_b3.hpp"
#include "worker_suporte.hpp"
#include "zip_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::B3Falsa;
using teste::RespostaFalsa;
using teste::resumo;
using teste::kDia;
using teste::kSegunda;

constexpr const char* kCaminhoSelic = "/dados/serie/bcdata.sgs.1178/dados";

// `petr` is the close of PETR4 in the archive, which lets a test give two sessions different
// prices.
std::string cotahist_zip(year_month_day dia, double petr = 40.0) {
    return teste::montar_zip({{"COTAHIST.TXT", teste::cotahist_pequeno(dia, petr)}});
}

// The B3 handler served against a loopback B3 and central bank, one request at a time.
class AtendenteB3 : public ::testing::Test {
protected:
    B3Falsa b3;
    teste::ServidorFalso bc;
    teste::ServidorFalso yahoo;
    teste::PastaTemporaria pasta;
    teste::Coletor coletor;
    // The slot survives from one atender call to the next: a load writes it, and ranking, asset
    // list, asset map and analysis read it. Empty means that no session is loaded.
    std::shared_ptr<const data::Pregao> pregao;
    ServicosWorker servicos;

    // Points each service at its loopback server. The addresses exist once the servers are
    // running, so this is done here and not in the member's initialiser.
    void SetUp() override {
        servicos.b3 = b3.servicos();
        servicos.selic.endereco = bc.endereco();
        servicos.selic.tempo_total = 5s;
        servicos.yahoo.base = yahoo.endereco();
        // Pauses between attempts at the chart service become no-ops, so a test with refusals does
        // not wait.
        servicos.yahoo.pausar = [](milliseconds) {};
    }
    // The cache lives in the test's own temporary folder, so nothing kept by another test can
    // answer in place of the network.
    Ajustes retrato() const {
        Ajustes a = Ajustes::padrao();
        a.cache = pasta / "cache";
        return a;
    }
    // A load needs both the archive of closes and the positions file of the day. Tests that look
    // for closes alone publish just the archive.
    void publicar(year_month_day dia, double petr = 40.0) {
        b3.publicar_cotahist(dia, cotahist_zip(dia, petr));
        b3.publicar_posicoes(dia, teste::posicoes_pequenas());
    }
    // Answers with a one-entry list in the central bank's JSON. The value is a yearly percentage
    // as text: "10.65" becomes the rate ln(1.1065). Calling it again replaces the earlier answer
    // for this path.
    void selic_de(std::string dia_texto, std::string valor) {
        bc.responder("GET", kCaminhoSelic,
                     {200, {}, R"([{"data":")" + dia_texto + R"(","valor":")" + valor + R"("}])"});
    }
    // Returns nothing on success and the user's text on failure. Replies pile up in `coletor`
    // until a test drains them, so a test with several requests has to drain between them to tell
    // their replies apart.
    std::optional<std::string> atender(Pedido p) { return atender_b3(std::move(p), pregao, coletor.saida, servicos); }
};

TEST_F(AtendenteB3, PedidosQuePrecisamDePregaoSaoRecusadosSemNadaPostado) {
    struct Caso {
        Pedido pedido;
        const char* texto;
    } casos[] = {
        {DadosParaIa{retrato(), {"PETR4"}, {}}, "Carregue um pregão antes de pedir a análise."},
        {CalcularRanking{retrato()}, "Carregue um pregão antes do ranking."},
        {ListarAtivos{pasta / "cache"}, "Carregue um pregão antes de listar os ativos."},
        {CalcularAtivo{retrato(), "PETR4", {}}, "Carregue um pregão antes de calcular."},
        {MontarListaDoDia{}, "Carregue um pregão antes de montar a lista."},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(atender(c.pedido), c.texto);
        // The refusal travels in the return value alone, without even a progress text before it.
        EXPECT_TRUE(coletor.drenar().empty());
    }
    // The missing session is noticed before any request goes out to the central bank or to B3.
    EXPECT_EQ(bc.total_de_pedidos() + b3.servidor.total_de_pedidos(), 0u);
}

TEST_F(AtendenteB3, CargaPulaDiaNaoPublicadoComSeusTextosEmOrdem) {
    selic_de("15/03/2024", "10.65");
    publicar(kDia);  // Monday the 18th is not published
    // Asks for Monday the 18th and ends on Friday the 15th: the walk back passes over the weekend
    // without trying it, as the single "ainda não publicou" text below shows.
    EXPECT_EQ(atender(CarregarPregao{retrato(), kSegunda}), std::nullopt);

    auto rs = coletor.drenar();
    // The order is part of the contract: the rate is looked up before any B3 file, each day that
    // is passed over is announced, and the reply comes last.
    EXPECT_EQ(resumo(rs), (std::vector<std::string>{
                              std::string("P:") + kBuscandoSelic,
                              "P:Carregando o pregão de 18/03/2024...",
                              "P:A B3 ainda não publicou o pregão de 18/03/2024; tentando o anterior...",
                              "R2",
                          }));
    EXPECT_EQ(coletor.janela->pedidos(), rs.size());  // a repaint after every reply
    const auto& r = std::get<PregaoCarregado>(rs.back()).resumo;
    EXPECT_EQ(r.data, kDia);
    EXPECT_EQ(r.ativos, (std::vector<std::string>{"ITUB4", "PETR4", "VALE3"}));
    EXPECT_EQ(r.selic, "Selic de 15/03/2024");
    // The rate is continuous, not the yearly one: ln(1 + 0.1065) is about 0.1012.
    EXPECT_DOUBLE_EQ(r.taxa, std::log(1.1065));
    EXPECT_EQ(r.rotulo, "15/03/2024 18:00 — fechamento (D-1) (B3, pregão de 15/03/2024 (arquivo de reserva: sem opções de índice))");
    EXPECT_EQ(r.fonte, "Fechamento D-1 · 15/03/2024 · 18:00");
    ASSERT_TRUE(pregao);
    EXPECT_EQ(pregao->data, kDia);
    // The rate found is kept for a day the central bank cannot answer.
    EXPECT_EQ(data::ler_selic(pasta / "cache"), (data::TaxaSelic{std::log(1.1065), kDia}));
}

// A central bank that does not answer: one look-up of one date, a text that says the service did not
// answer (no address, no ISO date) and where to type the rate; a reload queued behind it asks nothing and
// fails at once with the same text, until the memory of the silence has aged.
TEST_F(AtendenteB3, BancoCentralCaladoFalhaUmaVezSemRepetirAEspera) {
    // A clock moved by hand and captured by reference, so the steps below are seen by the service
    // at once. Four minutes after the silence it is still remembered; after six it has aged and
    // the bank is asked again.
    auto agora = steady_clock::time_point{} + hours{1};
    servicos.selic.agora = [&] { return agora; };
    servicos.selic.tempo_total = 100ms;
    // The empty list would arrive after 2 s, but the client gives up at 100 ms. The failure is
    // thus a time-out and not a missing rate, which has a different text.
    bc.responder("GET", kCaminhoSelic, {200, {}, "[]", 2s});
    publicar(kDia);
    const std::string esperado =
        std::string("Não consegui a taxa Selic (o Banco Central não atendeu: o servidor não respondeu a tempo). ") +
        kOndeInformarTaxa;

    EXPECT_EQ(atender(CarregarPregao{retrato(), kDia}), esperado);
    EXPECT_EQ(bc.total_de_pedidos(), 1u);  // no walk back over five more days of time-outs
    EXPECT_EQ(resumo(coletor.drenar()).front(), std::string("P:") + kBuscandoSelic);

    agora += minutes{4};
    EXPECT_EQ(atender(CarregarPregao{retrato(), kDia}), esperado);
    EXPECT_EQ(bc.total_de_pedidos(), 1u);

    agora += minutes{2};
    // The bank answers from here on, and the request count going from 1 to 2 shows that the memory
    // of the silence no longer holds the look-up back.
    selic_de("15/03/2024", "10.65");
    EXPECT_EQ(atender(CarregarPregao{retrato(), kDia}), std::nullopt);
    EXPECT_EQ(bc.total_de_pedidos(), 2u);
}

// What the service answered reaches the user in Portuguese with dates as dd/mm/aaaa.
TEST(TextoSemSelic, DizOQueOBancoCentralFezSemEnderecoNemDataIso) {
    // The error carries a request address and the bank's answer; just the answer may reach the
    // user.
    EXPECT_EQ(texto_sem_selic(data::ErroDados::busca("https://api.bcb.gov.br/x?dataInicial=13/06/2025",
                                                     "serviço indisponível no momento (HTTP 503)")),
              std::string("Não consegui a taxa Selic (o Banco Central não atendeu: serviço indisponível no momento (HTTP 503)). ") +
                  kOndeInformarTaxa);
    EXPECT_EQ(texto_sem_selic(data::ErroDados::sem_dados(2025y / June / 9)),
              std::string("Não consegui a taxa Selic (o Banco Central não tem a taxa até 09/06/2025). ") +
                  kOndeInformarTaxa);
}

// Walks the order of precedence for the rate: one typed in the settings, then the central bank,
// then the last one stored on disk, and failure when none of them is available.
TEST_F(AtendenteB3, OrigemDaTaxa) {
    struct Caso {
        const char* nome;
        std::optional<double> manual;
        bool bc_no_ar;
        bool gravada;
        const char* selic;           // the reply's text, or nothing when the load fails
        std::string primeiro_texto;  // the first progress text
    } casos[] = {
        {"manual", 0.12, true, false, "informada nos ajustes", "P:Carregando o pregão de 15/03/2024..."},
        {"banco central", std::nullopt, true, false, "Selic de 15/03/2024",
         std::string("P:") + kBuscandoSelic},
        {"gravada", std::nullopt, false, true, "última Selic gravada, de 14/03/2024 (Banco Central indisponível)",
         std::string("P:") + kBuscandoSelic},
        {"nenhuma", std::nullopt, false, false, nullptr, std::string("P:") + kBuscandoSelic},
    };
    publicar(kDia);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new cache for each case. The "banco central" case stores the rate it finds, and with a
        // shared folder the "nenhuma" case would pick that one up and succeed.
        teste::PastaTemporaria p;
        Ajustes a = retrato();
        a.cache = p / "cache";
        a.taxa_manual = c.manual;
        // The stored rate is from the day before the session asked for; it is still accepted, and
        // the reply's text names its date.
        if (c.gravada) data::gravar_selic(a.cache, 0.09, 2024y / March / 14);
        // The server is shared by all the cases, so its count starts again here for the check that
        // a typed rate asks nothing.
        bc.esquecer_pedidos();
        if (c.bc_no_ar) {
            selic_de("15/03/2024", "10.65");
        } else {
            bc.responder("GET", kCaminhoSelic, {503, {}, "fora"});
        }
        // Empties the slot so that the check after a failed load sees this case and not the
        // session left by the one before.
        pregao.reset();
        const auto erro = atender(CarregarPregao{a, kDia});
        const auto rs = coletor.drenar();
        ASSERT_FALSE(rs.empty());
        EXPECT_EQ(resumo(rs).front(), c.primeiro_texto);
        if (c.manual) {
            EXPECT_EQ(bc.total_de_pedidos(), 0u);
            EXPECT_FALSE(data::ler_selic(a.cache));  // nothing written for a typed rate
        }
        if (!c.selic) {
            ASSERT_TRUE(erro);
            EXPECT_TRUE(erro->starts_with("Não consegui a taxa Selic ("));
            EXPECT_TRUE(erro->ends_with(std::string("). ") + kOndeInformarTaxa)) << *erro;
            // The lone reply is the text about looking for the rate: the load stops there, before
            // announcing any session.
            EXPECT_EQ(rs.size(), 1u);  // no B3 file was asked for
            EXPECT_FALSE(pregao);
        } else {
            ASSERT_EQ(erro, std::nullopt);
            EXPECT_EQ(std::get<PregaoCarregado>(rs.back()).resumo.selic, c.selic);
        }
    }
}

// A failed load must leave the slot untouched, so the user goes on working with the session that
// was on screen.
TEST_F(AtendenteB3, CargaQueFalhaMantemOPregaoAnterior) {
    selic_de("15/03/2024", "10.65");
    publicar(kDia);
    ASSERT_EQ(atender(CarregarPregao{retrato(), kDia}), std::nullopt);
    const auto primeiro = pregao;

    Ajustes sem_b3 = retrato();
    // A separate cache keeps files of the first load from serving the second, and a typed rate
    // rules out the central bank as the cause. What is left to fail is the search for the session.
    sem_b3.cache = pasta / "outro-cache";
    sem_b3.taxa_manual = 0.1;
    const auto erro = atender(CarregarPregao{sem_b3, 2024y / March / 8});  // nothing published that week
    ASSERT_TRUE(erro);
    EXPECT_TRUE(erro->starts_with("Não consegui carregar a B3: ")) << *erro;
    // Compares the pointers, so a reload with equal contents would not pass: it has to be the very
    // same object.
    EXPECT_EQ(pregao, primeiro);

    // Discards what the failed load had posted, leaving the ranking's replies alone for the next
    // check.
    coletor.drenar();
    EXPECT_EQ(atender(CalcularRanking{retrato()}), std::nullopt);
    const auto rs = coletor.drenar();
    EXPECT_EQ(resumo(rs), (std::vector<std::string>{"P:Calculando o mercado...", "R4"}));
    EXPECT_EQ(std::get<RankingPronto>(rs.back()).linhas.size(), 2u);
}

// ---- ranking ----

// ---- how far back a load looks ----

TEST_F(AtendenteB3, CargaTentaSeisPregoesEDesiste) {
    // From Monday the 18th the six days tried are the 18th, 15th, 14th, 13th, 12th and 11th.
    const struct {
        year_month_day publicado;
        bool carrega;
    } casos[] = {{2024y / March / 11, true}, {2024y / March / 8, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(data::texto_data_brasileira(c.publicado));
        // Each case gets its own exchange, cache and slot, so the day published for one cannot be
        // found by the other.
        B3Falsa b3_do_caso;
        b3_do_caso.publicar_cotahist(c.publicado, cotahist_zip(c.publicado));
        b3_do_caso.publicar_posicoes(c.publicado, teste::posicoes_pequenas());
        teste::PastaTemporaria cache;
        Ajustes a = retrato();
        a.cache = cache.caminho();
        a.taxa_manual = 0.1;
        // A copy of the fixture's services with just the exchange replaced. The central bank is
        // not needed, because the rate is typed.
        ServicosWorker s = servicos;
        s.b3 = b3_do_caso.servicos();
        std::shared_ptr<const data::Pregao> slot;
        teste::Coletor col;
        const auto erro = atender_b3(CarregarPregao{a, kSegunda}, slot, col.saida, s);
        const auto rs = resumo(col.drenar());
        const auto pulados = std::ranges::count_if(
            rs, [](const std::string& t) { return t.find("ainda não publicou") != std::string::npos; });
        if (c.carrega) {
            EXPECT_EQ(erro, std::nullopt);
            ASSERT_TRUE(slot);
            EXPECT_EQ(slot->data, c.publicado);
            // Five days are announced as missing, from the 18th to the 12th, before the 11th
            // loads. When the 11th is missing too there are six such texts and the search ends,
            // although the 8th is published.
            EXPECT_EQ(pulados, 5);
        } else {
            ASSERT_TRUE(erro.has_value());
            EXPECT_TRUE(erro->starts_with("Não consegui carregar a B3: ")) << *erro;
            EXPECT_FALSE(slot);
            EXPECT_EQ(pulados, 6);
        }
    }
}

TEST_F(AtendenteB3, FechamentoAnteriorProcuraSeisPregoesAntes) {
    // Before Monday the 18th: the 15th, 14th, 13th, 12th, 11th and 8th.
    const struct {
        year_month_day publicado;
        // A default date has month and day 0, so ok() is false; that is how "no session found" is
        // told apart here.
        year_month_day achado;  // empty: given up
    } casos[] = {{2024y / March / 8, 2024y / March / 8}, {2024y / March / 7, year_month_day{}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(data::texto_data_brasileira(c.publicado));
        B3Falsa b3_do_caso;
        // Just the archive is published: closes can be read without the positions file.
        b3_do_caso.publicar_cotahist(c.publicado, cotahist_zip(c.publicado));
        teste::PastaTemporaria cache;
        // The search starts at the session before the given day, while a load starts at the day
        // itself. Both try six days, so this one reaches back to the 8th and the load above stops
        // at the 11th.
        const auto f = fechamento_anterior(kSegunda, cache.caminho(), b3_do_caso.servicos());
        EXPECT_EQ(f.dia, c.achado);
        EXPECT_EQ(f.fechamentos.empty(), !c.achado.ok());
        EXPECT_EQ(f.aviso.has_value(), !c.achado.ok());
    }
}

// The closes before a session cannot be had: the text names the session right before it, never the oldest day
// only tried in its place, and says why without a reason nested in brackets.
TEST_F(AtendenteB3, FechamentoAnteriorQueFaltaDizOPregaoAnterior) {
    const struct {
        // Days listed here answer 503, the others are simply not published. In the first case the
        // 15th, the 14th and the 8th all fail, and the text has to name the 15th, the first one
        // tried, and not the 8th.
        std::vector<year_month_day> fora_do_ar;
        const char* aviso;
    } casos[] = {
        {{2024y / March / 15, 2024y / March / 14, 2024y / March / 8},
         "Não consegui o fechamento do pregão anterior: a B3 (cotações do dia) respondeu com erro para o pregão de "
         "15/03/2024: serviço indisponível no momento (HTTP 503). A variação fica em branco."},
        {{},
         "Não consegui o fechamento do pregão anterior: a B3 não publicou nenhum dos 6 pregões antes de 18/03/2024. "
         "A variação fica em branco."},
    };
    for (const auto& c : casos) {
        B3Falsa b3_do_caso;
        for (const year_month_day d : c.fora_do_ar) {
            b3_do_caso.servidor.responder("GET", B3Falsa::caminho_cotahist(d),
                                          {503, {{"Content-Type", "text/html"}}, "<html>Service Unavailable</html>", {}});
        }
        teste::PastaTemporaria cache;
        ::testing::internal::CaptureStderr();
        // What the call writes to standard error is captured and thrown away; the notice that it
        // returns is what counts.
        const auto f = fechamento_anterior(kSegunda, cache.caminho(), b3_do_caso.servicos());
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(f.dia.ok());
        EXPECT_EQ(f.aviso, c.aviso);
    }
}

// The settings the ranking is expected to hand to the map, written out apart from the code under
// test. Results are compared for exact equality below, so a different point count, price band or
// expiry hour in the ranking shows up as a mismatch.
core::ParametrosMapa parametros_esperados(double min_oi, bool invertida) {
    core::ParametrosMapa p;
    p.min_oi = min_oi;
    p.iv_min = 0.01;
    p.iv_max = 5.0;
    p.faixa_min = 0.8;
    p.faixa_max = 1.2;
    p.pontos = 161;
    p.dias_no_ano = 365.0;
    p.intradiario = true;
    p.hora_vencimento = 18h;
    p.convencao_invertida = invertida;
    return p;
}

TEST(Ranking, LinhasDeUmPregaoConhecido) {
    const auto pregao = teste::pregao_pequeno(0.1);
    // Both conventions run over the same session: the order, the chosen expiry and the walls must
    // not depend on the sign, while the exposures must change theirs.
    for (const bool invertida : {false, true}) {
        SCOPED_TRACE(invertida);
        Ajustes a = Ajustes::padrao();
        a.convencao = invertida ? Convencao::Invertida : Convencao::Classica;
        const auto linhas = calcular_ranking(pregao, a);

        // ITUB4 has no traded option, so no usable series: left out. Order is the session's.
        ASSERT_EQ(linhas.size(), 2u);
        EXPECT_EQ(linhas[0].ticker, "PETR4");
        EXPECT_EQ(linhas[1].ticker, "VALE3");

        // PETR4: both expiries hold 200 contracts; the tie goes to the later one.
        const auto& petr = linhas[0];
        EXPECT_EQ(petr.vencimento, teste::kVenc2);
        EXPECT_EQ(petr.series, 2u);
        EXPECT_EQ(petr.spot, 40.0);
        EXPECT_EQ(petr.volume, 5e8);
        EXPECT_EQ(petr.parede_call, 42.0);
        EXPECT_EQ(petr.parede_put, 36.0);

        // Valued at 18:00 on the day of the session, the time of its close, and not at the time
        // the test runs.
        const core::MercadoMapa mercado{40.0, 0.1, 0.0, local_days{teste::kDia} + 18h};
        // A copy, because the next line removes the other expiry from it and the session is const
        // and shared by both passes of the loop.
        auto series = *pregao.series_do_ativo("PETR4");
        std::erase_if(series, [](const core::SerieOpcao& s) { return s.vencimento != teste::kVenc2; });
        const auto mapa = core::calcular_mapa(series, mercado, parametros_esperados(1.0, invertida));
        ASSERT_TRUE(mapa);
        // Exact equality is meant: the same function fed with the same series and settings gives
        // the same bits. A tolerance would hide a small difference in the inputs.
        EXPECT_EQ(petr.qor_total, mapa->qor_total);
        EXPECT_EQ(petr.virada, mapa->virada);
        EXPECT_EQ(petr.regime_negativo, mapa->regime_negativo);
        ASSERT_TRUE(petr.normalizado);
        // The normalised figure is the total divided by the traded value of the underlying, 5e8
        // for PETR4.
        EXPECT_DOUBLE_EQ(*petr.normalizado, mapa->qor_total / 5e8);
        EXPECT_EQ(petr.distancia_virada.has_value(), petr.virada.has_value());
        if (petr.virada) {
            // Distance is a signed fraction of the spot: a flip at 42 with the spot at 40 would
            // give 0.05, and one at 38 would give -0.05.
            EXPECT_DOUBLE_EQ(*petr.distancia_virada, (*petr.virada - 40.0) / 40.0);
        }
        // Exposure of the call side is positive under the classic convention.
        const double sinal = invertida ? -1.0 : 1.0;
        for (const auto& l : mapa->linhas) {
            if (l.strike == 42.0) {
                EXPECT_GT(sinal * l.qor_call, 0.0);
            }
            // Puts carry the opposite sign to calls, so the same `sinal` has to make them
            // negative.
            if (l.strike == 36.0) {
                EXPECT_LT(sinal * l.qor_put, 0.0);
            }
        }
    }
}

// Black–Scholes–Merton written out here, apart from the option math, for figures worked
// by hand (no dividend).
namespace a_mao {

// The normal distribution function through erfc, which stays accurate far in the lower tail, where
// 1 - erf would lose its digits.
double normal(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double d1(double s, double k, double r, double sigma, double t) {
    return (std::log(s / k) + (r + sigma * sigma / 2.0) * t) / (sigma * std::sqrt(t));
}

double preco(bool put, double s, double k, double r, double sigma, double t) {
    // `b` is d2. The put is priced with its own formula and not derived from the call through
    // parity.
    const double a = d1(s, k, r, sigma, t), b = a - sigma * std::sqrt(t);
    return put ? k * std::exp(-r * t) * normal(-b) - s * normal(-a) : s * normal(a) - k * std::exp(-r * t) * normal(b);
}

double gama(double s, double k, double r, double sigma, double t) {
    const double a = d1(s, k, r, sigma, t);
    // The normal density at d1 over s·σ·√t. It is the same for a call and a put, so the sign of
    // each side is applied by the caller.
    return std::exp(-a * a / 2.0) / std::sqrt(2.0 * M_PI) / (s * sigma * std::sqrt(t));
}

// The volatility that prices the option at `p`, by halving (the price rises with it).
double volatilidade(bool put, double s, double k, double r, double t, double p) {
    // The same limits as iv_min and iv_max in the expected settings. The answer is right only for
    // a price that lies between those at the two ends; beyond them the loop settles on the nearer
    // limit.
    double lo = 0.01, hi = 5.0;
    // Each step halves the interval of 4.99, so it reaches the resolution of a double after some
    // 55 steps; the remaining ones change nothing.
    for (int i = 0; i < 200; ++i) {
        const double m = (lo + hi) / 2.0;
        (preco(put, s, k, r, m, t) < p ? lo : hi) = m;
    }
    return (lo + hi) / 2.0;
}

}  // namespace a_mao

TEST(Ranking, NumerosDeUmaCadeiaPequenaFeitosAMao) {
    // VALE3 at 60 with a call 62 (300 open) priced 1.80 and a put 58 (200 open) priced 1.60,
    // both expiring on 19/04 at 18:00: 35 days after the session's close, rate 10 %.
    const auto pregao = teste::pregao_pequeno(0.1);
    const auto linhas = calcular_ranking(pregao, Ajustes::padrao());
    const auto vale = std::ranges::find(linhas, std::string("VALE3"), &LinhaRanking::ticker);
    ASSERT_NE(vale, linhas.end());

    // From 15/03 to 19/04 there are 16 days left in March and 19 in April. Both ends are at 18:00,
    // so the time is 35 whole days over a year of 365.
    const double s = 60.0, r = 0.1, t = 35.0 / 365.0;
    struct Serie {
        bool put;
        double k, oi, preco;
        double sigma = 0.0;
    } series[] = {{false, 62.0, 300.0, 1.80}, {true, 58.0, 200.0, 1.60}};
    // Exposure of one series at price `p`: gamma, signed by side, times the open contracts, times
    // p² and 0.01 for a move of one per cent. Taking the price as a parameter lets the same
    // formula give the total at the spot and the whole profile.
    const auto exposicao = [&](const Serie& x, double p) {
        return a_mao::gama(p, x.k, r, x.sigma, t) * (x.put ? -1.0 : 1.0) * x.oi * p * p * 0.01;
    };
    double total = 0.0;
    for (auto& x : series) {
        // The volatility has to be solved before `exposicao` is used, since the lambda reads it
        // from the series. It is found once at the spot and then held fixed while the price moves
        // along the profile.
        x.sigma = a_mao::volatilidade(x.put, s, x.k, r, t, x.preco);
        total += exposicao(x, s);
    }
    // The flip: the zero crossing of the profile from 48 to 72 in 161 points nearest the spot.
    std::optional<double> virada;
    double anterior_p = 0.0, anterior_e = 0.0;
    for (int i = 0; i < 161; ++i) {
        // 48 and 72 are 0.8 and 1.2 times the spot of 60. With 161 points there are 160 steps of
        // 0.15, and the last index lands on 72.
        const double p = 48.0 + i * (24.0 / 160.0);
        const double e = exposicao(series[0], p) + exposicao(series[1], p);
        // A change of sign between neighbours, counting a point that is exactly zero. The last
        // condition leaves out two equal values, which would divide by zero in the next line.
        if (i > 0 && ((anterior_e <= 0 && e >= 0) || (anterior_e >= 0 && e <= 0)) && anterior_e != e) {
            // Straight-line interpolation between two points: with -2 at 60.00 and +1 at 60.15,
            // the crossing is 60.00 + 0.15 · 2/3 = 60.10.
            const double cruza = anterior_p - (p - anterior_p) * anterior_e / (e - anterior_e);
            // Of several crossings the nearest to the spot stays; on a tie the lower price, found
            // first, is kept.
            if (!virada || std::abs(cruza - s) < std::abs(*virada - s)) virada = cruza;
        }
        anterior_p = p;
        anterior_e = e;
    }

    EXPECT_EQ(vale->series, 2u);
    EXPECT_EQ(vale->spot, 60.0);
    EXPECT_EQ(vale->parede_call, 62.0);
    EXPECT_EQ(vale->parede_put, 58.0);
    // The tolerance is relative, since the volatilities come from two separate solvers and agree
    // to many digits but not to the last bit.
    EXPECT_NEAR(vale->qor_total, total, 1e-6 * std::abs(total));
    EXPECT_EQ(vale->regime_negativo, total < 0.0);
    ASSERT_TRUE(vale->normalizado.has_value());
    EXPECT_NEAR(*vale->normalizado, total / 9e8, 1e-6 * std::abs(total / 9e8));
    // The profile worked out here must cross zero itself; otherwise there would be nothing to
    // compare the ranking's flip with.
    ASSERT_TRUE(virada.has_value());
    ASSERT_TRUE(vale->virada.has_value());
    EXPECT_NEAR(*vale->virada, *virada, 1e-6);
    EXPECT_NEAR(*vale->distancia_virada, (*virada - 60.0) / 60.0, 1e-6);
}

TEST(Ranking, SemVolumeSemNormalizadoESoCallsSemVirada) {
    const year_month_day dia = teste::kDia;
    // Two underlyings, each lacking one thing: BBAS3 has a call and a put but a traded value of 0,
    // ABEV3 has a traded value of 1e8 but calls alone. The option codes have to match those in the
    // positions file below, which supplies the open contracts.
    const std::string cotahist = teste::arquivo_cotahist({
        teste::LinhaCotahist::acao("BBAS3", 50.0, 0.0).data(dia),
        teste::LinhaCotahist::acao("ABEV3", 14.0, 1e8).data(dia),
        teste::LinhaCotahist::opcao("BBASD500", false, 50.0, 2.0, teste::kVenc1).data(dia),
        teste::LinhaCotahist::opcao("BBASP480", true, 48.0, 1.2, teste::kVenc1).data(dia),
        teste::LinhaCotahist::opcao("ABEVD140", false, 14.0, 0.5, teste::kVenc1).data(dia),
        teste::LinhaCotahist::opcao("ABEVD150", false, 15.0, 0.2, teste::kVenc1).data(dia),
    });
    const std::string posicoes = teste::arquivo_posicoes({
        {"BBAS",
         {{"BBASD500", 50, "BRASIL", "BBAS", "ON", 0, 0, 100, 100, "20240419", "70"},
          {"BBASP480", 48, "BRASIL", "BBAS", "ON", 0, 0, 100, 100, "20240419", "80"}}},
        {"ABEV",
         {{"ABEVD140", 14, "AMBEV", "ABEV", "ON", 0, 0, 100, 100, "20240419", "70"},
          {"ABEVD150", 15, "AMBEV", "ABEV", "ON", 0, 0, 100, 100, "20240419", "70"}}},
    });
    data::OpcoesPregao o;
    o.taxa = 0.1;
    const auto pregao = data::montar_pela_reserva(dia, o, posicoes, cotahist);
    ASSERT_TRUE(pregao.has_value());
    const auto linhas = calcular_ranking(*pregao, Ajustes::padrao());
    const auto bbas = std::ranges::find(linhas, std::string("BBAS3"), &LinhaRanking::ticker);
    const auto abev = std::ranges::find(linhas, std::string("ABEV3"), &LinhaRanking::ticker);
    ASSERT_NE(bbas, linhas.end());
    ASSERT_NE(abev, linhas.end());

    // No traded value: nothing to divide by.
    EXPECT_EQ(bbas->volume, 0.0);
    EXPECT_EQ(bbas->normalizado, std::nullopt);
    // Both series still count: a missing traded value takes away the normalised figure and not the
    // line.
    EXPECT_EQ(bbas->series, 2u);

    // Calls only: the profile never turns negative, so there is no flip and no distance.
    EXPECT_EQ(abev->virada, std::nullopt);
    EXPECT_EQ(abev->distancia_virada, std::nullopt);
    EXPECT_EQ(abev->parede_put, std::nullopt);
    EXPECT_GT(abev->qor_total, 0.0);
    EXPECT_FALSE(abev->regime_negativo);
    ASSERT_TRUE(abev->normalizado.has_value());
    EXPECT_DOUBLE_EQ(*abev->normalizado, abev->qor_total / 1e8);
}

// Without a rate the options cannot be valued; the answer is an empty list rather than an error.
TEST(Ranking, PregaoSemTaxaDaListaVazia) {
    EXPECT_TRUE(calcular_ranking(teste::pregao_pequeno(std::nullopt), Ajustes::padrao()).empty());
}

// ---- one asset ----

TEST(MapaDoAtivo, EscolhaDoVencimento) {
    const auto pregao = teste::pregao_pequeno(0.1);
    struct Caso {
        const char* nome;
        EscolhaVencimento escolha;
        std::uint64_t series;
        // An empty date stands for all expiries taken together, both in what is asked and in what
        // comes back.
        year_month_day usado;
    } casos[] = {
        {"maior oi, empate no mais tarde", EscolhaVencimento::maior_oi(), 2, teste::kVenc2},
        {"todos", EscolhaVencimento::todos(), 4, year_month_day{}},
        {"data", EscolhaVencimento::na_data(teste::kVenc1), 2, teste::kVenc1},
        {"data vazia usa todos", EscolhaVencimento::na_data(year_month_day{}), 4, year_month_day{}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = calcular_mapa_do_ativo(pregao, "PETR4", c.escolha, false, "R$", 1.0);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->mapa.series_usadas, c.series);
        EXPECT_EQ(r->vencimento, c.usado);
        // The shares of open contracts by expiry: 200 of 400 each, hence 0.5 and 0.5. They
        // describe the whole chain, so they are the same whichever expiry was chosen.
        EXPECT_EQ(r->vencimentos, (std::vector<std::pair<year_month_day, double>>{{teste::kVenc1, 0.5},
                                                                                  {teste::kVenc2, 0.5}}));
        EXPECT_EQ(r->moeda, "R$");
        EXPECT_EQ(r->unidade, "R$");
        EXPECT_EQ(r->spot, 40.0);
    }
}

TEST(MapaDoAtivo, FalhasComecamPeloTicker) {
    const auto com_taxa = teste::pregao_pequeno(0.1);
    const auto sem_taxa = teste::pregao_pequeno(std::nullopt);
    struct Caso {
        // Refers to the two sessions declared above the table, which outlive it; no session is
        // copied per case.
        const data::Pregao& pregao;
        const char* ativo;
        EscolhaVencimento escolha;
        std::string texto;
    } casos[] = {
        {com_taxa, "PETR4", EscolhaVencimento::na_data(2024y / June / 21),
         "PETR4: " + core::ErroCalculo::nenhuma_serie().texto()},
        {sem_taxa, "PETR4", {}, "PETR4: " + data::ErroDados{data::ErroDados::SemTaxa{}}.texto()},
        {com_taxa, "XPTO3", {}, "XPTO3: " + data::ErroDados{data::ErroDados::AtivoNaoEncontrado{"XPTO3"}}.texto()},
    };
    for (const auto& c : casos) {
        const auto r = calcular_mapa_do_ativo(c.pregao, c.ativo, c.escolha, false, "R$", 1.0);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.texto);
    }
}

TEST_F(AtendenteB3, MapaDoAtivoPelaFila) {
    // Puts the session straight into the slot, so the test needs neither a load nor an answer from
    // any server.
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    EXPECT_EQ(atender(CalcularAtivo{retrato(), "VALE3", EscolhaVencimento::maior_oi()}), std::nullopt);
    const auto rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), std::vector<std::string>{"R3"});  // no progress text
    const auto& c = std::get<AtivoCalculado>(rs[0]).calculo;
    EXPECT_EQ(c.ativo, "VALE3");
    EXPECT_EQ(c.vencimento, teste::kVenc1);
    EXPECT_EQ(c.mapa.parede_call, 62.0);
    EXPECT_EQ(c.mapa.parede_put, 58.0);

    // ITUB4 is in the session but has no traded option. The failure is returned as text, with the
    // ticker in front so that the user can tell which asset it concerns.
    EXPECT_EQ(atender(CalcularAtivo{retrato(), "ITUB4", {}}),
              "ITUB4: " + core::ErroCalculo::nenhuma_serie().texto());
}

TEST_F(AtendenteB3, MinimoDeContratosDosAjustesChegaAoRankingEAoAtivo) {
    // VALE3 holds a call of 300 and a put of 200 contracts; PETR4 nothing above 150.
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    Ajustes a = retrato();
    // Between VALE3's 300 and 200: the call stays and the put goes. PETR4 falls short on all its
    // series and drops out of the ranking altogether, instead of showing up with zeros.
    a.min_oi = 250.0;

    EXPECT_EQ(atender(CalcularRanking{a}), std::nullopt);
    auto rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), (std::vector<std::string>{"P:Calculando o mercado...", "R4"}));
    const auto& linhas = std::get<RankingPronto>(rs[1]).linhas;
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].ticker, "VALE3");
    EXPECT_EQ(linhas[0].series, 1u);
    EXPECT_EQ(linhas[0].parede_call, 62.0);
    // With the only put filtered out there is no strike to name as its wall, so the field is empty
    // and not zero.
    EXPECT_EQ(linhas[0].parede_put, std::nullopt);

    EXPECT_EQ(atender(CalcularAtivo{a, "VALE3", EscolhaVencimento::maior_oi()}), std::nullopt);
    rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), std::vector<std::string>{"R3"});
    const auto& mapa = std::get<AtivoCalculado>(rs[0]).calculo.mapa;
    EXPECT_EQ(mapa.series_usadas, 1u);
    // The put is counted as discarded, so used and discarded still add up to the two series of the
    // chosen expiry.
    EXPECT_EQ(mapa.series_descartadas, 1u);
    EXPECT_EQ(mapa.parede_put, std::nullopt);
}

// A start-up without network on a day kept in the cache (the day's archive and positions file, no table
// yet): every B3 address refuses the connection. The table's pages are tried again at once, without the
// pauses kept for a B3 that answered with a failure, and the ranking comes from the cached day.
TEST_F(AtendenteB3, DiaGuardadoSemRedeDaORankingSemEsperarAsPausas) {
    const auto dados = teste::criar_amostra_b3(pasta / "roaming", kDia);
    // Loopback with a port where nothing listens refuses at once; it does not time out. That is
    // the case meant here, a machine without network.
    for (std::string* endereco : {&servicos.b3.historico, &servicos.b3.site, &servicos.b3.arquivos})
        *endereco = "http://127.0.0.1:9";
    servicos.b3.bdi_recuo = 1s;
    std::vector<milliseconds> pausas;
    // Records each pause asked for instead of sleeping, so an empty list afterwards proves that
    // the 1 s set above was never requested.
    servicos.b3.pausar = [&pausas](milliseconds d) { pausas.push_back(d); };
    Ajustes a = retrato();
    a.cache = dados / "cache";
    // Typed so that the load does not depend on the central bank, which has no answer prepared
    // here.
    a.taxa_manual = 0.1;

    EXPECT_EQ(atender(CarregarPregao{a, kDia}), std::nullopt);
    EXPECT_EQ(pausas, std::vector<milliseconds>{});
    ASSERT_TRUE(pregao);
    EXPECT_EQ(pregao->data, kDia);
    // The session was put together from the day's archive and positions file, the fallback used
    // when the table is missing.
    EXPECT_TRUE(pregao->reserva);

    coletor.drenar();
    EXPECT_EQ(atender(CalcularRanking{a}), std::nullopt);
    const auto rs = coletor.drenar();
    ASSERT_FALSE(rs.empty());
    const auto* ranking = std::get_if<RankingPronto>(&rs.back());
    ASSERT_TRUE(ranking) << resumo(rs).back();
    // One line for each asset of the sample: the cached day is complete enough to rank them all.
    EXPECT_EQ(ranking->linhas.size(), teste::ativos_da_amostra().size());
}

// ---- asset list ----

TEST_F(AtendenteB3, ListaDeAtivosComFechamentoAnteriorPulandoDiaNaoPublicado) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    // The closes of the session itself are read again from its archive, so it has to be available
    // as well; the test further down shows what happens without it.
    b3.publicar_cotahist(kDia, cotahist_zip(kDia));
    // Thursday the 14th is not published; Wednesday the 13th is, with PETR4 at 32 and
    // VALE3 missing.
    b3.publicar_cotahist(2024y / March / 13,
                         teste::montar_zip({{"COTAHIST.TXT",
                                             teste::arquivo_cotahist({teste::LinhaCotahist::acao("PETR4", 32.0)
                                                                          .data(2024y / March / 13),
                                                                      teste::LinhaCotahist::acao("ITUB4", 30.0)
                                                                          .data(2024y / March / 13)})}}));
    EXPECT_EQ(atender(ListarAtivos{pasta / "cache"}), std::nullopt);
    const auto rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), (std::vector<std::string>{"P:Montando a lista de ativos...", "R5"}));
    const auto& l = std::get<AtivosListados>(rs[1]);
    EXPECT_EQ(l.aviso, std::nullopt);
    EXPECT_EQ(l.data, kDia);
    EXPECT_EQ(l.data_anterior, 2024y / March / 13);
    ASSERT_EQ(l.linhas.size(), 3u);
    EXPECT_EQ(l.linhas[0].ticker, "ITUB4");
    // Its close is 30 on both days: a change of 0 is a known value, unlike the empty one of VALE3
    // below.
    EXPECT_EQ(l.linhas[0].variacao, 0.0);
    // The list counts ITUB4's series although the option was never traded, which is why the asset
    // is listed here and left out of the ranking.
    EXPECT_EQ(l.linhas[0].series, 1u);
    const auto& petr = l.linhas[1];
    EXPECT_EQ(petr.ticker, "PETR4");
    EXPECT_EQ(petr.anterior, 32.0);
    ASSERT_TRUE(petr.variacao);
    // 40/32 - 1 = 0.25: the change is a fraction, not a percentage.
    EXPECT_DOUBLE_EQ(*petr.variacao, 40.0 / 32.0 - 1.0);
    EXPECT_EQ(petr.preco, 40.0);
    EXPECT_EQ(petr.volume, 5e8);
    EXPECT_EQ(petr.series, 4u);
    EXPECT_EQ(petr.negocios, 1200u);
    EXPECT_EQ(l.linhas[2].ticker, "VALE3");
    EXPECT_EQ(l.linhas[2].anterior, std::nullopt);
    // Absent from the earlier archive, so there is no previous close and no change, while the
    // asset keeps its place in the list.
    EXPECT_EQ(l.linhas[2].variacao, std::nullopt);
}

TEST_F(AtendenteB3, ListaDeAtivosSemFechamentosAvisa) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    // Nothing published at all: neither this session's closes nor any earlier ones.
    EXPECT_EQ(atender(ListarAtivos{pasta / "cache"}), std::nullopt);
    const auto rs = coletor.drenar();
    const auto& l = std::get<AtivosListados>(rs.back());
    // Both the earlier closes and those of this session are missing; a single notice is sent, the
    // one about the earlier ones. The request still succeeds and lists the three assets.
    EXPECT_EQ(l.aviso, "Não consegui o fechamento do pregão anterior: a B3 não publicou nenhum dos 6 pregões antes de "
                       "15/03/2024. A variação fica em branco.");
    EXPECT_EQ(l.data_anterior, year_month_day{});
    EXPECT_EQ(l.linhas.size(), 3u);
    for (const auto& linha : l.linhas) EXPECT_EQ(linha.variacao, std::nullopt);
}

TEST_F(AtendenteB3, ListaDeAtivosSemOsFechamentosDestePregaoAvisa) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    // Just the session before is published, so the previous close of 32 is known while the archive
    // of the session on screen is not.
    b3.publicar_cotahist(2024y / March / 14, cotahist_zip(2024y / March / 14, 32.0));
    EXPECT_EQ(atender(ListarAtivos{pasta / "cache"}), std::nullopt);
    const auto rs = coletor.drenar();
    const auto& l = std::get<AtivosListados>(rs.back());
    EXPECT_EQ(l.aviso, "Não consegui reler os fechamentos deste pregão: a variação fica em branco.");
    EXPECT_EQ(l.data_anterior, 2024y / March / 14);
    EXPECT_EQ(l.linhas[1].anterior, 32.0);
    // The session in memory has a price of 40 for PETR4, yet the change stays empty: it is worked
    // out from the closes in the archives and not from that price.
    EXPECT_EQ(l.linhas[1].variacao, std::nullopt);
}

// ---- candles of the chart ----

void grafico_petr4(teste::ServidorFalso& yahoo, year_month_day dia);

// One flat bar at 10:00 local time, under the key of its day. The tests both write it to the cache
// and compare against it, so every field has to survive the round trip through the file.
data::MapaCandles um_candle(year_month_day dia, double fechamento) {
    data::Candle c;
    c.abertura = c.maxima = c.minima = c.fechamento = fechamento;
    c.volume = 100;
    c.hora = local_days{dia} + 10h;
    return {{dia, {c}}};
}

TEST_F(AtendenteB3, CandlesDoAtivoSemAtualizarNaoUsaARede) {
    const auto cache = pasta / "cache";
    std::filesystem::create_directories(cache);
    // Written under the 15-minute interval, the one the request reads; bars stored for another
    // interval would not be found.
    data::gravar_cache_candles(*data::caminho_cache_candles(cache, "PETR4", 15), um_candle(kDia, 38.0));
    EXPECT_EQ(atender(BuscarCandlesDoAtivo{cache, "PETR4", false}), std::nullopt);
    EXPECT_EQ(atender(BuscarCandlesDoAtivo{cache, "VALE3", true}), std::nullopt);  // service down, no cache
    const auto rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), (std::vector<std::string>{"R16", "R16"}));
    EXPECT_EQ(std::get<CandlesDoAtivo>(rs[0]).candles, um_candle(kDia, 38.0));
    EXPECT_EQ(std::get<CandlesDoAtivo>(rs[1]).ativo, "VALE3");
    // A failed refresh without a cache is not a failure of the request: a reply goes out with no
    // bars and with the reason, so the tab has something to show.
    EXPECT_TRUE(std::get<CandlesDoAtivo>(rs[1]).candles.empty());
    EXPECT_FALSE(std::get<CandlesDoAtivo>(rs[0]).falha);  // nothing was asked of the service
    EXPECT_TRUE(std::get<CandlesDoAtivo>(rs[1]).falha);
    // With refresh off not a single request reached the chart service, although the reply carries
    // bars.
    EXPECT_EQ(yahoo.contar("GET", "/v8/finance/chart/PETR4.SA"), 0u);
}

// A refresh that fails (a refusal, a 429, a page that is not the chart) sends the cached bars
// with the failure, so the analysis tab can say they were not refreshed; a good one sends none.
TEST_F(AtendenteB3, CandlesDoAtivoQueNaoAtualizaramDizemAFalha) {
    const auto cache = pasta / "cache";
    std::filesystem::create_directories(cache);
    data::gravar_cache_candles(*data::caminho_cache_candles(cache, "PETR4", 15), um_candle(kDia, 38.0));
    // Three ways to fail: an error status, a limit on requests, and a 200 whose body is a web
    // page. The last one shows that the status alone does not decide.
    const RespostaFalsa falhas[] = {
        {503, {}, R"({"chart":{"result":null,"error":{"code":"Internal"}}})", {}},
        {429, {{"Retry-After", "30"}}, "Too Many Requests", {}},
        {200, {{"Content-Type", "text/html"}}, "<html>consentimento</html>", {}},
    };
    for (const auto& falha : falhas) {
        SCOPED_TRACE(falha.status);
        yahoo.responder_com([&](const teste::PedidoGravado&) { return falha; });
        EXPECT_EQ(atender(BuscarCandlesDoAtivo{cache, "PETR4", true}), std::nullopt);
        const auto rs = coletor.drenar();
        const auto& r = std::get<CandlesDoAtivo>(rs.back());
        EXPECT_EQ(r.candles, um_candle(kDia, 38.0));
        ASSERT_TRUE(r.falha);
        // Tells that this reply belongs to a refresh and not to a plain read of the cache.
        EXPECT_TRUE(r.atualizacao);
    }
    grafico_petr4(yahoo, kSegunda);
    servicos.yahoo.pausas = std::make_shared<data::PausasDaBinance>();  // the 429's pause is over
    EXPECT_EQ(atender(BuscarCandlesDoAtivo{cache, "PETR4", true}), std::nullopt);
    EXPECT_FALSE(std::get<CandlesDoAtivo>(coletor.drenar().back()).falha);
}

TEST_F(AtendenteB3, PedidosDeSubsistemasAindaAusentesRespondemTexto) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    // Kinds served by other threads are ignored here.
    EXPECT_EQ(atender(BuscarCandles{pasta / "cache", "PETR4", 5}), std::nullopt);
    EXPECT_TRUE(coletor.drenar().empty());
}

// ---- data of an AI analysis and the follow-up of the plans ----

// The 15-minute bars of PETR4 on the given day from 10:00, and a year of daily bars; any
// other chart is missing.
void grafico_petr4(teste::ServidorFalso& yahoo, year_month_day dia) {
    // The day is captured by copy because the handler stays in the server after this function has
    // returned.
    yahoo.responder_com([dia](const teste::PedidoGravado& p) -> RespostaFalsa {
        if (p.caminho != "/v8/finance/chart/PETR4.SA") return {404, {}, "", {}};
        // Daily and 15-minute bars share one address; the interval in the query tells them apart.
        if (p.consulta.find("interval=1d") != std::string::npos) {
            std::vector<teste::PontoGrafico> d;
            // Counts down so that the bars come out in date order: thirty consecutive calendar
            // days, weekends included, ending the day before `dia`.
            for (int i = 30; i >= 1; --i) {
                const year_month_day x{sys_days{dia} - days{i}};
                d.push_back({teste::unix_mercado(x, 10h), "39", "41", "38", "40", "100", "40"});
            }
            return {200, {}, teste::resposta_grafico(d, {true, true}), {}};
        }
        return {200, {}, teste::resposta_grafico({{teste::unix_mercado(dia, 10h), "40", "40.5", "39.8", "40.2", "100"},
                                                  {teste::unix_mercado(dia, 10h + 15min), "40.2", "41.2", "40.1", "41.1", "100"}}),
                {}};
    });
}

TEST_F(AtendenteB3, DadosDaAnaliseUmaRespostaPorAtivoAteCinco) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    grafico_petr4(yahoo, kSegunda);
    // Seven names for a limit of five, so A and B are dropped. The repeated PETR4 is not merged:
    // it takes the fifth place with a reply of its own. The instant is Monday at noon, after the
    // Friday session in the slot, so this is an analysis for now.
    DadosParaIa p{retrato(), {"PETR4", "XPTO3", "VALE3", "ITUB4", "PETR4", "A", "B"}, local_days{kSegunda} + 12h, 7};
    EXPECT_EQ(atender(p), std::nullopt);
    const auto rs = coletor.drenar();
    std::vector<const DadosDoAtivo*> dados;
    for (const auto& r : rs) {
        // Keeps pointers into `rs`, which therefore has to stay alive and unchanged until the last
        // check.
        if (const auto* d = std::get_if<DadosDoAtivo>(&r)) dados.push_back(d);
    }
    ASSERT_EQ(dados.size(), 5u);
    EXPECT_EQ(resumo(rs).front(), "P:Juntando os dados de PETR4...");
    // The result holds either the data or a text that says why the asset was refused; one refusal
    // does not stop the assets after it.
    const auto* petr = std::get_if<DadosAnaliseB3>(&dados[0]->resultado);
    ASSERT_TRUE(petr);
    // The batch number is sent back unchanged, so the receiver can match the reply to the request
    // that caused it.
    EXPECT_EQ(dados[0]->lote, 7u);
    EXPECT_FALSE(petr->retrospectiva);
    EXPECT_EQ(petr->data_pregao, kDia);
    EXPECT_EQ(petr->fechamento, 40.0);
    EXPECT_TRUE(petr->preco_ao_vivo);  // the last 15-minute close of the analysis day
    EXPECT_EQ(petr->preco_agora, 41.1);
    EXPECT_EQ(petr->intradiario.size(), 2u);
    EXPECT_FALSE(petr->cadeia.empty());
    EXPECT_FALSE(petr->diario.empty());
    EXPECT_FALSE(petr->qor_perto.empty());
    EXPECT_LE(petr->qor_perto.size(), 10u);
    // rfind with position 0 matches at the start or not at all: it checks the prefix and leaves
    // the reason after it free.
    EXPECT_EQ(std::get<std::string>(dados[1]->resultado).rfind("cadeia de XPTO3: ", 0), 0u);
    // VALE3 has no chart: refused on its bars of today, which an analysis for now cannot do without.
    EXPECT_EQ(std::get<std::string>(dados[2]->resultado).rfind("não consegui os candles de hoje de VALE3: ", 0), 0u);
    EXPECT_EQ(dados[4]->ativo, "PETR4");
}

// An analysis for now with the chart service failing (a refusal, a 429, a page that is not the
// chart) does not read the morning's cached bars as the price now: the asset is refused with the
// failure, and nothing is sent to be paid for.
TEST_F(AtendenteB3, AnaliseParaAgoraNaoLeBarrasGuardadasComoPrecoAtual) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    grafico_petr4(yahoo, kSegunda);
    DadosParaIa manha{retrato(), {"PETR4"}, local_days{kSegunda} + 11h, 1};
    ASSERT_EQ(atender(manha), std::nullopt);  // the morning's bars are cached now
    coletor.drenar();
    const RespostaFalsa falhas[] = {
        {503, {}, R"({"chart":{"result":null,"error":{"code":"Internal","description":"x"}}})", {}},
        {429, {{"Retry-After", "30"}}, "Too Many Requests", {}},
        {200, {{"Content-Type", "text/html"}}, "<html>consentimento</html>", {}},
    };
    for (const auto& falha : falhas) {
        SCOPED_TRACE(falha.status);
        yahoo.responder_com([&](const teste::PedidoGravado& p) -> RespostaFalsa {
            // The daily chart is missing in all three cases, so the 15-minute answer is what
            // changes from one to the next.
            if (p.consulta.find("interval=1d") != std::string::npos) return {404, {}, "", {}};
            return falha;
        });
        DadosParaIa agora{retrato(), {"PETR4"}, local_days{kSegunda} + 15h, 1};
        ASSERT_EQ(atender(agora), std::nullopt);
        const auto rs = coletor.drenar();
        const auto& d = std::get<DadosDoAtivo>(rs.back());
        const auto* texto = std::get_if<std::string>(&d.resultado);
        ASSERT_TRUE(texto) << "the cached 10:15 bar was taken as the price at 15:00";
        EXPECT_EQ(texto->rfind("não consegui os candles de hoje de PETR4: ", 0), 0u) << *texto;
    }
}

TEST_F(AtendenteB3, DadosDeUmInstantePassadoUsamOPregaoAnterior) {
    pregao = std::make_shared<const data::Pregao>(teste::pregao_pequeno(0.1));
    // At 11:00 on the 15th that day's session had not closed, so its chain was not out yet. The
    // worker looks for the session before it, finds none published and gives up after the one
    // progress text.
    auto r = atender(DadosParaIa{retrato(), {"PETR4"}, local_days{kDia} + 11h, 1});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rfind("não consegui o pregão anterior a 15/03/2024: ", 0), 0u) << *r;
    EXPECT_EQ(resumo(coletor.drenar()),
              (std::vector<std::string>{"P:Análise de um instante que passou: buscando a cadeia que estava publicada nele..."}));
    pregao.reset();
    // The loaded session is required even for an instant in the past, and its absence is reported
    // first.
    EXPECT_EQ(atender(DadosParaIa{retrato(), {"PETR4"}, {}, 1}), "Carregue um pregão antes de pedir a análise.");
}

TEST_F(AtendenteB3, AcompanhamentoDosPlanosEntradasEVencimentos) {
    publicar(kDia);
    grafico_petr4(yahoo, kDia);
    // A plan is known by its asset and the instant of its analysis, so two analyses of one asset
    // stay apart.
    const ChaveAnalise petr{"PETR4", local_days{kDia} + 9h};
    const ChaveAnalise vale{"VALE3", local_days{kDia} + 9h};
    AcompanharPlanos p;
    // PETR4 has a point and a trigger, both at 41. The second bar of the chart peaks at 41.2 and
    // closes at 41.1: it touches the point and fires the trigger, whose reported price is the
    // close of 41.1 and not the level.
    p.planos = {{petr, 40.0, {{41.0, kDia}}, {{41.0, true, std::nullopt, kDia}}, kDia},
                {vale, 60.0, {{61.0, kDia}}, {}, kDia}};
    // Two groups of legs under the same plan, told apart by their index. The second holds a code
    // that is not in the archive, so its close cannot be given.
    p.disparos = {{{petr, 0}, kDia, {"PETRD400", "PETRP380"}}, {{petr, 1}, kDia, {"PETRD400", "NAOHA"}}};
    p.vencimentos = {{"PETR4", {petr, 0}, kDia}, {"VALE3", {vale, 0}, year_month_day{2024y, March, 20d}}};
    p.pasta_cache = pasta / "cache";
    p.hoje = kSegunda;
    // The slot is still empty here: the follow-up fetches what it needs by itself and does not
    // require a loaded session.
    EXPECT_EQ(atender(p), std::nullopt);
    const auto rs = coletor.drenar();
    ASSERT_EQ(resumo(rs), (std::vector<std::string>{"P:Conferindo os planos contra o pregão...",
                                                     "P:Buscando o fechamento das pernas que dispararam...",
                                                     "P:Conferindo os vencimentos na B3...", "R15"}));
    const auto& r = std::get<PlanosAcompanhados>(rs.back());
    // No bars for VALE3: nothing is said of its plan, so what was judged before stays and it is
    // judged again later, rather than rewritten as untouched.
    ASSERT_EQ(r.planos.size(), 1u);
    EXPECT_EQ(r.planos[0].chave, petr);
    EXPECT_TRUE(r.planos[0].pontos[0].tocado);
    EXPECT_TRUE(r.planos[0].gatilhos[0].disparou);
    EXPECT_EQ(r.planos[0].gatilhos[0].preco, 41.1);
    // Bars only until 10:30 are a morning, not the session: the plan stays open.
    EXPECT_FALSE(r.planos[0].conferido_ate);
    ASSERT_EQ(r.disparos.size(), 1u);  // the group with an unknown option is left out
    // The closes come in the order in which the legs were asked for, so the caller can pair them
    // by position.
    EXPECT_EQ(r.disparos[0].fechamentos, (std::vector<double>{1.5, 0.9}));
    ASSERT_EQ(r.vencimentos.size(), 1u);  // VALE3's five days are not published
    EXPECT_EQ(r.vencimentos[0].fechamento, 40.0);
    EXPECT_EQ(r.vencimentos[0].pregao, kDia);
}

// A session's follow-up closes for good only on bars that reach its close: a cached morning
// (the chart service refusing since) leaves it open; the series going on into the next
// session, or a last bar at the latest close, closes it.
TEST_F(AtendenteB3, PlanoSoFechaComAsBarrasDoPregaoInteiro) {
    const ChaveAnalise petr{"PETR4", local_days{kDia} + 9h};
    // Every bar has the same prices, with a high of 40.5 that stays under the point at 41. The
    // time of the last bar is thus the one thing that varies.
    const auto barra = [](year_month_day d, minutes m) {
        return teste::PontoGrafico{teste::unix_mercado(d, m), "40", "40.5", "39.8", "40.2", "100"};
    };
    struct Caso {
        const char* nome;
        std::vector<teste::PontoGrafico> barras;
        bool fechado;
    } casos[] = {
        {"manhã em cache", {barra(kDia, 10h), barra(kDia, 10h + 45min)}, false},
        {"até 17:30", {barra(kDia, 10h), barra(kDia, 17h + 30min)}, false},
        {"até 17:45", {barra(kDia, 10h), barra(kDia, 17h + 45min)}, true},
        {"o pregão seguinte começou", {barra(kDia, 10h), barra(kDia, 16h + 45min), barra(kSegunda, 10h)}, true},
    };
    for (const auto& c : casos) {
        // A folder for each case, named after it, so bars kept by one do not complete the day of
        // another. The first folder is used again at the end.
        const auto dir = pasta / c.nome;
        yahoo.responder_com([&](const teste::PedidoGravado&) -> RespostaFalsa {
            return {200, {}, teste::resposta_grafico(c.barras), {}};
        });
        AcompanharPlanos p;
        p.planos = {{petr, 40.0, {{41.0, kDia}}, {}, kDia}};
        p.pasta_cache = dir;
        // Tuesday the 19th: the plan's day is long past in every case, so the date alone must not
        // be what closes it.
        p.hoje = year_month_day{sys_days{kSegunda} + days{1}};
        EXPECT_EQ(atender(p), std::nullopt) << c.nome;
        const auto rs = coletor.drenar();
        const auto& r = std::get<PlanosAcompanhados>(rs.back());
        ASSERT_EQ(r.planos.size(), 1u);
        EXPECT_EQ(r.planos[0].conferido_ate.has_value(), c.fechado) << c.nome;
    }
    // The morning stays in the cache; with the service refusing, the plan is still open.
    yahoo.responder_com([](const teste::PedidoGravado&) -> RespostaFalsa { return {503, {}, "", {}}; });
    AcompanharPlanos p;
    p.planos = {{petr, 40.0, {{41.0, kDia}}, {}, kDia}};
    // Has to be spelled exactly as the first case's name; another folder would hold no bars and
    // the morning in the cache would not be put to the test.
    p.pasta_cache = pasta / "manhã em cache";
    p.hoje = year_month_day{sys_days{kSegunda} + days{1}};
    EXPECT_EQ(atender(p), std::nullopt);
    const auto rs = coletor.drenar();
    const auto& r = std::get<PlanosAcompanhados>(rs.back());
    // The plan is still reported, judged on the cached bars, but without a date up to which it was
    // checked.
    ASSERT_EQ(r.planos.size(), 1u);
    EXPECT_FALSE(r.planos[0].conferido_ate);
}

}  // namespace
}  // namespace qor::app
