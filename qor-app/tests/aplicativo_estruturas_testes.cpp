// Sending and zeroing structures from the window: the actions, the job they start against the
// fake exchange, and the run attached to its structure when it comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "janela_sem_tela.hpp"
#include "ajustes/pastas.hpp"
#include "ambiente_qor.hpp"
#include "falhas_do_sistema.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/estruturas.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "corretora_falsa.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "ui/localizador.hpp"
#include "worker/contas_binance.hpp"
#include "worker_falso.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using simulador_btc::Acompanhada;
using simulador_btc::Carteira;
using simulador_btc::DataHora;
using simulador_btc::Envio;
using simulador_btc::Proposito;

// The same day as the 261225 in kA and kB, so the snapshot rows, the suggestion and the followed
// structures agree on their expiry.
constexpr simulador_btc::Data kVencimento{year{2026}, month{12}, day{25}};
// A registration instant is the key that ties a run to its structure. This one carries 1.2345 ms
// past the second, so the tests that save the record and then look it up by kRegistrada fail if
// the file drops the digits after the millisecond.
const DataHora kRegistrada{seconds{1'780'000'000} + nanoseconds{1234500}};

// The quantity is what was filled: 0 with "EXPIRED" stands for an order that ended without
// trading. All orders built here share the client id "qorX", price and fee, so tests tell them
// apart by symbol, side, quantity and status.
data::Preenchimento ordem(std::string simbolo, bool comprada, double quantidade, std::string situacao = "FILLED") {
    return {std::move(simbolo), comprada, 1, "qorX", std::move(situacao), quantidade, 100.0, 0.01};
}

// A followed structure as it stands before any order: legs of 1.0 each, in the order given, true
// meaning bought, with execucao and zeragem both empty. The fixed expiry lets runs built by
// envio() match it.
Acompanhada seguida(DataHora registrada, std::vector<std::pair<std::string, bool>> pernas) {
    Acompanhada a;
    a.registrada = registrada;
    a.vencimento = kVencimento;
    a.nome = "Trava";
    for (auto& [s, comprada] : pernas) {
        simulador_btc::PernaGravada p;
        p.simbolo = s;
        p.comprada = comprada;
        p.quantidade = 1.0;
        a.pernas.push_back(p);
    }
    return a;
}

// The two empty braces are the undone orders (desmontadas) and the failure text (falha), so by
// default the run went through whole. A nullopt alvo leaves anexar_envio to find the structure by
// its legs.
Envio envio(std::vector<data::Preenchimento> pernas, std::optional<DataHora> alvo,
            Proposito proposito = Proposito::Montar) {
    return {data::Ambiente::Demo, DataHora{seconds{1'790'000'000}}, kVencimento, std::move(pernas), {}, {},
            proposito,            alvo};
}

TEST(AnexarEnvio, CadaExecucaoAchaSeuLugarENenhumaSePerde) {
    const DataHora outra = kRegistrada + seconds{60};
    // Trace of the case without target: structures are registered at t, t+60 s and t+61 s. The
    // last has B bought while the run sold it, so it does not match; of the other two the later
    // wins, index 1. The run lists B before A, so the order of legs does not count.
    const std::vector<std::pair<std::string, bool>> pernas = {{"A", true}, {"B", false}};
    const struct {
        const char* nome;
        Envio envio;
        std::vector<Acompanhada> antes;
        int onde;              // index of the structure that received the run; -1 none
        bool a_parte;          // kept as a structure of its own
        const char* aviso;     // start of the notice; nullptr none
    } casos[] = {
        {"pelo alvo", envio({ordem("A", true, 1)}, kRegistrada),
         {seguida(kRegistrada, pernas), seguida(outra, pernas)}, 0, false, nullptr},
        {"sem alvo: a mais nova que confere, sem liquidação nem execução",
         envio({ordem("B", false, 1), ordem("A", true, 1)}, std::nullopt),
         {seguida(kRegistrada, pernas), seguida(outra, pernas), seguida(outra + seconds{1}, {{"A", true}, {"B", true}})},
         1, false, nullptr},
        {"nada negociado: nada muda", envio({ordem("A", true, 0.0, "EXPIRED")}, std::nullopt),
         {seguida(kRegistrada, pernas)}, -1, false, nullptr},
        {"sem estrutura: guardada à parte", envio({ordem("A", true, 1)}, outra), {seguida(kRegistrada, pernas)}, -1,
         true, "As ordens foram enviadas, mas não achei a estrutura"},
        {"zeragem sem alvo não acha estrutura", envio({ordem("A", false, 1)}, std::nullopt, Proposito::Zerar),
         {seguida(kRegistrada, pernas)}, -1, true, "As ordens foram enviadas"},
    };
    for (const auto& c : casos) {
        // A copy of the case's list, so c.antes still holds the sizes from before the call for the
        // checks below.
        Carteira carteira{c.antes, false};
        const Anexacao r = anexar_envio(carteira, c.envio, "Trava de alta");
        // Neither attached nor kept apart means nothing traded: the wallet must be reported as
        // unchanged, or it would be saved for no reason.
        const bool nada = c.onde < 0 && !c.a_parte;
        EXPECT_EQ(r.mudou, !nada) << c.nome;
        EXPECT_EQ(r.aviso.has_value(), c.aviso != nullptr) << c.nome;
        if (c.aviso && r.aviso) {
            EXPECT_TRUE(r.aviso->starts_with(c.aviso)) << *r.aviso;
        }
        // With onde at -1 no index matches, so this also proves that a run without a home did not
        // land in an existing structure's execution.
        for (std::size_t i = 0; i < c.antes.size(); ++i) {
            EXPECT_EQ(carteira.estruturas[i].execucao.has_value(), int(i) == c.onde) << c.nome << " " << i;
        }
        EXPECT_EQ(carteira.estruturas.size(), c.antes.size() + (c.a_parte ? 1 : 0)) << c.nome;
        if (c.a_parte) {
            const Acompanhada& nova = carteira.estruturas.back();
            EXPECT_EQ(nova.nome, "Trava de alta");
            EXPECT_EQ(nova.vencimento, kVencimento);
            // The purpose picks the slot: a mounting run goes to execucao, a zeroing run to
            // zeragem. The whole run is compared, so no order or field may be lost on the way.
            EXPECT_EQ(c.envio.proposito == Proposito::Montar ? nova.execucao : nova.zeragem, c.envio) << c.nome;
            // Comparing addresses shows that achar stops at the new structure. Had it taken a
            // registration already in the list, the look-up would return the older one and later
            // runs would go to the wrong place.
            EXPECT_EQ(carteira.achar(nova.registrada), &nova) << "its registration is its own";
        }
    }
}

// A slot already taken is not overwritten: the second run becomes a structure of its own, with a
// notice. ZeragemQueNaoFechouTudoPodeSerRepetida shows the other outcome, where a repeated zeroing
// of a position still open joins the first.
TEST(AnexarEnvio, SegundaExecucaoOuZeragemGuardaAPrimeiraENaoPerdeASegunda) {
    for (Proposito proposito : {Proposito::Montar, Proposito::Zerar}) {
        Carteira carteira;
        carteira.estruturas.push_back(seguida(kRegistrada, {{"A", true}}));
        // The leg is bought when mounting and sold when zeroing, as real orders would be for a
        // structure holding A long.
        const Envio primeira = envio({ordem("A", proposito == Proposito::Montar, 1)}, kRegistrada, proposito);
        EXPECT_EQ(anexar_envio(carteira, primeira, "Trava").aviso, std::nullopt);
        Envio segunda = primeira;
        // Five seconds are the sole difference between the two runs. Without them the runs would
        // compare equal and the checks below could not tell which one was kept in the slot.
        segunda.quando += seconds{5};
        const Anexacao r = anexar_envio(carteira, segunda, "Trava");
        ASSERT_TRUE(r.aviso);
        EXPECT_TRUE(r.aviso->starts_with(proposito == Proposito::Montar
                                             ? "Esta estrutura já tinha uma execução gravada; guardei a primeira."
                                             : "Esta estrutura já tinha uma zeragem gravada; guardei a primeira."))
            << *r.aviso;
        const auto& vaga = proposito == Proposito::Montar ? carteira.estruturas[0].execucao : carteira.estruturas[0].zeragem;
        EXPECT_EQ(vaga, primeira);
        ASSERT_EQ(carteira.estruturas.size(), 2u);
        EXPECT_EQ(proposito == Proposito::Montar ? carteira.estruturas[1].execucao : carteira.estruturas[1].zeragem,
                  segunda);
    }
}

TEST(AnexarEnvio, PernaQueCasouEmParteEFoiDesfeitaAindaEGuardada) {
    // Nothing filled whole, but the exchange traded half a leg and then undid it: real orders.
    Envio e = envio({ordem("A", true, 0.05, "PARTIALLY_FILLED")}, kRegistrada);
    // The undoing order sells back the 0.05 that had been bought, so the position ends flat
    // although two trades took place.
    e.desmontadas = {ordem("A", false, 0.05)};
    e.falha = "A não casou (PARTIALLY_FILLED): a estrutura não entrou inteira.";
    EXPECT_TRUE(envio_negociou(e));
    Carteira carteira;
    carteira.estruturas.push_back(seguida(kRegistrada, {{"A", true}}));
    EXPECT_TRUE(anexar_envio(carteira, e, "Trava").mudou);
    EXPECT_EQ(carteira.estruturas[0].execucao, e);
    // The filled quantity decides, not the status: B is marked "FILLED" with 0 and still does not
    // count as traded. The exception is the unknown status, checked next, which counts even with
    // 0.
    EXPECT_FALSE(envio_negociou(envio({ordem("A", true, 0, "EXPIRED"), ordem("B", true, 0)}, kRegistrada)));
    // An order whose outcome the exchange never told may be at the account: its run is kept.
    EXPECT_TRUE(envio_negociou(envio({ordem("A", true, 0, "DESCONHECIDA")}, kRegistrada)));
}

// Sizes below 0.01 are raised to it and 0.05 passes untouched. NaN needs care because comparisons
// with it are false, so a plain lower bound can let it through depending on argument order;
// infinity is above the bound and must be caught apart.
TEST(ContratosDoEnvio, MinimoDeUmCentesimo) {
    EXPECT_EQ(contratos_do_envio(0.05), 0.05);
    EXPECT_EQ(contratos_do_envio(0.005), 0.01);
    EXPECT_EQ(contratos_do_envio(std::nan("")), 0.01);
    EXPECT_EQ(contratos_do_envio(std::numeric_limits<double>::infinity()), 0.01);
}

// ---- in the application ----

const std::string kA = "BTC-261225-90000-C", kB = "BTC-261225-100000-C";

// One row of the option chain. Both prices matter: a send is refused when a leg's book lacks one
// side, which the refusal table provokes by setting ask to 0.
data::SerieCripto linha(std::string simbolo, double bid, double ask) {
    data::SerieCripto l;
    l.simbolo = std::move(simbolo);
    l.bid = bid;
    l.ask = ask;
    l.vencimento = kVencimento;
    return l;
}

class EstruturasNoAplicativo : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        preparar();
    }
    // Builds the application from scratch around the fake exchange, the fake worker channels and a
    // job list the test runs by hand. It is apart from SetUp because the refusal table calls it
    // again for each case, so it must also clear what the last case left.
    void preparar() {
        trabalhos.clear();
        corretora.info_opcoes(teste::info_opcoes_de({kA, kB}));
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        // Time stands still at noon on 14 December 2026, eleven days before expiry. Frames drawn
        // one after the other therefore see the same instant, and waits between periodic requests
        // do not elapse during a test.
        a.relogio = [] { return sys_days{2026y / December / 14} + hours{12}; };
        a.envios.servico = corretora.servico();
        // The counter lives in a shared_ptr because std::function copies its callable: copies of
        // the service then go on from the same count. Each call is 1 ms after the last (…000,
        // …001), so no two readings are equal.
        auto ms = std::make_shared<std::int64_t>(1'790'000'000'000);
        a.envios.servico.agora = [ms] { return system_clock::time_point{milliseconds{(*ms)++}}; };
        // Instead of starting a thread, the job is put aside and reported as started. Tests can
        // then act while a send is "running" and choose when it finishes with rodar_trabalhos().
        a.envios.lancar = [this](const std::string&, std::function<void()> corpo) {
            trabalhos.push_back(std::move(corpo));
            return true;
        };
        app = Aplicativo::novo(std::move(a));
        app->ajustes.binance_ambiente = data::Ambiente::Demo;
        app->ajustes.binance_chave = teste::kChaveFalsa;
        app->ajustes.binance_segredo = teste::kSegredoFalso;
        // The size sent for each leg; the recorded execution is expected to show 0.1, not the 1.0
        // that seguida() gives the followed legs.
        app->ajustes.contratos_por_perna = 0.1;
        app->mercado = Mercado::Binance;
        app->aba = Aba::Opcoes;
        RetratoDeOpcoes r;
        r.series = {linha(kA, 95, 100), linha(kB, 50, 55)};
        r.vivo = true;
        app->cripto.retrato = r;
        sugestao.estrutura = "Trava de alta";
        sugestao.vencimento = kVencimento;
        sugestao.pernas.resize(2);
        sugestao.pernas[0].simbolo = kA;
        sugestao.pernas[1].simbolo = kB;
        // The other leg stays bought, which makes a call spread: long kA at 90000, short kB at
        // 100000.
        sugestao.pernas[1].vendida = true;
        app->estruturas_btc.sugeridas = {sugestao};
        // Same legs, sides and expiry as the suggestion, so sending suggestion 0 must target this
        // structure instead of creating another.
        app->estruturas_btc.carteira.estruturas.push_back(seguida(kRegistrada, {{kA, true}, {kB, false}}));
    }
    // One update of the application within an ImGui frame. Replies in the channel and finished
    // runs take effect here, so tests call it after rodar_trabalhos() before looking at the
    // wallet.
    void quadro() {
        gui.quadro_livre([&] { app->atualizar(janela); });
    }
    // Runs the jobs started so far, as their threads would.
    void rodar_trabalhos() {
        // The list is moved out before running, so a job that starts another appends to the
        // emptied member and does not disturb the loop. The clear() is needed because a moved-from
        // vector has no guaranteed content.
        auto v = std::move(trabalhos);
        trabalhos.clear();
        for (auto& t : v) t();
    }

    teste::CorretoraFalsa corretora;
    std::vector<std::function<void()>> trabalhos;
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    // Holds a reference to gui and so must be declared after it.
    teste::JanelaSemTela janela{gui};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    // Members are destroyed in reverse order, so the application goes before the channels, the
    // window, the job list and the exchange. The launcher it was given captures the fixture and
    // writes to trabalhos, which has to outlive it.
    std::unique_ptr<Aplicativo> app;
    data::EstruturaSugerida sugestao;
};

TEST_F(EstruturasNoAplicativo, EnviaUmaVezEAnexaAExecucaoAEstruturaSeguida) {
    app->enviar_sugerida(0, sugestao);
    app->enviar_sugerida(0, sugestao);  // a second confirmation while the first runs
    ASSERT_EQ(trabalhos.size(), 1u);
    app->fechar_painel_do_envio();      // the panel cannot be cleared under a running job
    app->enviar_sugerida(0, sugestao);
    EXPECT_EQ(trabalhos.size(), 1u);
    EXPECT_TRUE(app->envio_em_curso_para(kRegistrada));
    // Closing the window now would lose the run: the window stays, and says why.
    EXPECT_TRUE(app->segurar_fechamento());
    EXPECT_EQ(app->aviso, "Há ordens a caminho da Binance; espere o envio terminar para fechar o QOR.");
    // Cleared so that the later check for no notice speaks of the attachment alone and not of the
    // refused closing.
    app->aviso.reset();
    rodar_trabalhos();
    EXPECT_EQ(corretora.ordens().size(), 2u);
    // The job has placed the orders, but the run reaches the structure when the application next
    // updates.
    quadro();
    const auto& execucao = app->estruturas_btc.carteira.estruturas[0].execucao;
    ASSERT_TRUE(execucao);
    EXPECT_EQ(execucao->alvo, kRegistrada);
    EXPECT_EQ(execucao->pernas.size(), 2u);
    EXPECT_EQ(execucao->pernas[0].quantidade, 0.1);
    EXPECT_EQ(app->aviso, std::nullopt);
    EXPECT_FALSE(app->segurar_fechamento());
    // Already sent: refused before any job.
    app->enviar_sugerida(0, sugestao);
    EXPECT_TRUE(trabalhos.empty());
    EXPECT_EQ(app->aviso, "Esta estrutura já foi enviada à Binance. Para mexer na posição, use a aba Posições.");
    // The same finished run is never attached twice.
    quadro();
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
}

TEST_F(EstruturasNoAplicativo, RecusasAntesDoTrabalho) {
    data::EstruturaSugerida outra = sugestao;
    // A single quantity differs from the suggestion on screen. What the user confirmed is compared
    // with what is there now, and this alone must stop the send.
    outra.pernas[1].quantidade = 2.0;
    const struct {
        const char* nome;
        std::function<void(Aplicativo&)> preparar;
        std::size_t indice;
        const data::EstruturaSugerida* confirmada;
        std::optional<std::string> aviso;
    } casos[] = {
        {"Deribit", [](Aplicativo& a) { a.mercado = Mercado::Deribit; }, 0, &sugestao,
         "O envio de ordens só existe na Binance. Na Deribit o QOR ainda só lê o mercado."},
        {"a análise mudou entre o diálogo e o clique", [](Aplicativo&) {}, 0, &outra,
         "A análise mudou depois da confirmação; não enviei nada. Confira a estrutura e confirme de novo."},
        // A send that cannot run says why, as every refusal here does.
        {"índice fora da lista", [](Aplicativo&) {}, 1, &sugestao,
         "A análise mudou depois da confirmação; não enviei nada. Confira a estrutura e confirme de novo."},
        {"sem retrato", [](Aplicativo& a) { a.cripto.retrato.reset(); }, 0, &sugestao,
         "Sem a cadeia da Binance não há preço para enviar."},
        {"perna sem ask", [](Aplicativo& a) { a.cripto.retrato->series[1].ask = 0; }, 0, &sugestao,
         kB + " está sem os dois lados do livro; não enviei nada."},
    };
    for (const auto& c : casos) {
        // The cases alter the market, the snapshot or the notice, so each starts from a new
        // application.
        preparar();
        c.preparar(*app);
        app->enviar_sugerida(c.indice, *c.confirmada);
        EXPECT_TRUE(trabalhos.empty()) << c.nome;
        EXPECT_EQ(app->aviso, c.aviso) << c.nome;
    }
}

TEST_F(EstruturasNoAplicativo, ZeraOQueEstaAbertoNoMesmoAmbiente) {
    auto& e = app->estruturas_btc.carteira.estruturas[0];
    // An execution as if already sent in the demo environment: long 0.1 of kA and short 0.1 of kB.
    // The environment is part of the record because the position exists in that account alone.
    e.execucao = Envio{data::Ambiente::Demo, {}, kVencimento, {ordem(kA, true, 0.1), ordem(kB, false, 0.1)}, {}, {},
                       Proposito::Montar, kRegistrada};
    app->aba = Aba::Posicoes;
    app->ajustes.binance_ambiente = data::Ambiente::Real;
    app->zerar_acompanhada(kRegistrada);
    EXPECT_TRUE(trabalhos.empty());
    EXPECT_EQ(app->aviso, "Esta estrutura foi enviada no ambiente demo; para zerá-la, volte a esse ambiente nos Ajustes.");

    app->ajustes.binance_ambiente = data::Ambiente::Demo;
    app->zerar_acompanhada(kRegistrada);
    // The second request comes while the first job is waiting and must not start another, or the
    // closing orders would go out twice and open the opposite position.
    app->zerar_acompanhada(kRegistrada);
    ASSERT_EQ(trabalhos.size(), 1u);
    rodar_trabalhos();
    // The short leg bought back first, then the long one sold.
    const auto ordens = corretora.ordens();
    // The order matters: selling the long call first would leave the short one uncovered until the
    // next order filled.
    ASSERT_EQ(ordens.size(), 2u);
    EXPECT_EQ(ordens[0].simbolo, kB);
    EXPECT_EQ(ordens[0].lado, "BUY");
    EXPECT_EQ(ordens[1].lado, "SELL");
    quadro();
    ASSERT_TRUE(app->estruturas_btc.carteira.estruturas[0].zeragem);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].zeragem->proposito, Proposito::Zerar);
    // The zeroing is recorded and both legs are closed, so the request is refused with a notice
    // instead of a job.
    app->zerar_acompanhada(kRegistrada);
    EXPECT_TRUE(trabalhos.empty());
    EXPECT_EQ(app->aviso, "Esta estrutura já tem uma zeragem gravada; o que ainda estiver aberto, resolva na Binance.");
}

// The first zeroing bought the short leg back, the long one was killed, and the short was sold
// again: the structure still holds both legs. "Zerar" zeroes it again, and both runs stay in the record.
TEST_F(EstruturasNoAplicativo, ZeragemQueNaoFechouTudoPodeSerRepetida) {
    auto& e = app->estruturas_btc.carteira.estruturas[0];
    e.execucao = Envio{data::Ambiente::Demo, {}, kVencimento, {ordem(kA, true, 0.1), ordem(kB, false, 0.1)}, {}, {},
                       Proposito::Montar, kRegistrada};
    Envio primeira{data::Ambiente::Demo, DataHora{seconds{1'790'000'100}}, kVencimento,
                   {ordem(kB, true, 0.1), ordem(kA, false, 0, "EXPIRED")}, {ordem(kB, false, 0.1)},
                   kA + " não casou (EXPIRED): a estrutura não entrou inteira.", Proposito::Zerar, kRegistrada};
    e.zeragem = primeira;
    // Per leg: kA is +0.1 bought with nothing sold, so 0.1 long; kB is -0.1 sold, +0.1 bought
    // back, -0.1 sold again, so 0.1 short. A zeroing on record does not by itself mean a flat
    // position.
    ASSERT_EQ(simulador_btc::posicao_aberta(e).size(), 2u);
    app->aba = Aba::Posicoes;
    app->zerar_acompanhada(kRegistrada);
    EXPECT_EQ(app->aviso, std::nullopt);
    ASSERT_EQ(trabalhos.size(), 1u);
    rodar_trabalhos();
    EXPECT_EQ(corretora.ordens().size(), 2u);
    quadro();
    const auto& a = app->estruturas_btc.carteira.estruturas;
    ASSERT_EQ(a.size(), 1u);  // no structure of its own: the run is this one's
    EXPECT_EQ(app->aviso, std::nullopt);
    // The second run sells 0.1 of kA and buys 0.1 of kB, which brings both sums to zero once the
    // two runs are added up.
    EXPECT_TRUE(simulador_btc::posicao_aberta(a[0]).empty());
    ASSERT_TRUE(a[0].zeragem);
    // Every order of both runs is kept, the first run's first.
    ASSERT_EQ(a[0].zeragem->pernas.size(), 4u);
    EXPECT_EQ(a[0].zeragem->pernas[0], primeira.pernas[0]);
    // The second run had nothing to undo, so the merged record holds just the first run's undone
    // order. Losing it would make kB look 0.1 long.
    EXPECT_EQ(a[0].zeragem->desmontadas, primeira.desmontadas);
    ASSERT_TRUE(a[0].zeragem->falha);
    // The first failure stays at the front and the outcome of the second run is added at the end,
    // so the text still explains why there are four orders.
    EXPECT_TRUE(a[0].zeragem->falha->starts_with(*primeira.falha)) << *a[0].zeragem->falha;
    EXPECT_TRUE(a[0].zeragem->falha->ends_with("todas as pernas casaram.")) << *a[0].zeragem->falha;
    // Flat now: nothing more to zero.
    app->zerar_acompanhada(kRegistrada);
    EXPECT_TRUE(trabalhos.empty());
    // The record, saved and read back, is the same.
    auto lida = simulador_btc::carregar(false, pasta_de_estado());
    // The test makes no save of its own: the file exists because the application wrote the wallet
    // while handling the zeroing.
    ASSERT_TRUE(lida.registro.achar(kRegistrada));
    EXPECT_EQ(lida.registro.achar(kRegistrada)->zeragem, a[0].zeragem);
}

TEST_F(EstruturasNoAplicativo, ExecucaoQueVoltaComADeribitNaTelaVaiParaAListaDaBinance) {
    app->enviar_sugerida(0, sugestao);
    ASSERT_EQ(trabalhos.size(), 1u);
    // The user switches to Deribit while the orders go out.
    ASSERT_TRUE(simulador_btc::gravar(app->estruturas_btc.carteira, pasta_de_estado()));
    // An empty list marked as Deribit's takes the place of Binance's, which is now on disk alone.
    // The run must follow the market it was sent to, not the list on screen.
    app->estruturas_btc.carteira = Carteira{{}, true};
    app->mercado = Mercado::Deribit;
    rodar_trabalhos();
    quadro();
    // The finished run was not put in Deribit's list, even as a structure of its own.
    EXPECT_TRUE(app->estruturas_btc.carteira.estruturas.empty());
    const auto binance = simulador_btc::carregar(false, pasta_de_estado());
    ASSERT_EQ(binance.registro.estruturas.size(), 1u);
    ASSERT_TRUE(binance.registro.estruturas[0].execucao);
    EXPECT_EQ(binance.registro.estruturas[0].execucao->pernas.size(), 2u);
}

// The same, with Binance's file not written (the disk full): the run is the only record of orders
// that went out, so the list holding it stays in memory, and is what the switch back shows and saves.
TEST_F(EstruturasNoAplicativo, ExecucaoQueNaoSeGravaComADeribitNaTelaNaoSePerde) {
    app->enviar_sugerida(0, sugestao);
    ASSERT_TRUE(simulador_btc::gravar(app->estruturas_btc.carteira, pasta_de_estado()));
    app->estruturas_btc.carteira = Carteira{{}, true};
    app->mercado = Mercado::Deribit;
    const auto arquivo = simulador_btc::caminho_da_carteira(false, pasta_de_estado());
    // Saving ends in a rename onto the final path, so a failure there leaves the previous file
    // whole. The failure is used up by that save: nothing lifts it, yet the save after the switch
    // back succeeds.
    teste::falhar_renomeacao_para(arquivo, ENOSPC);
    rodar_trabalhos();
    quadro();
    // The older file still reads and has the structure without its run, which shows that the run
    // now exists in memory alone.
    EXPECT_FALSE(simulador_btc::carregar(false, pasta_de_estado()).registro.estruturas[0].execucao);
    const auto falhou = [&] {
        return std::ranges::any_of(app->avisos_dos_arquivos, [](const std::string& a) {
            return a.starts_with("Não consegui gravar o simulador do BTC: ");
        });
    };
    EXPECT_TRUE(falhou());

    // Goes through the application's own market switch, which must bring back the list held in
    // memory. Reading the file here would return the structure without its execution.
    app->aplicar_mercado(Mercado::Binance);
    ASSERT_FALSE(app->estruturas_btc.carteira.deribit);
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
    ASSERT_TRUE(app->estruturas_btc.carteira.estruturas[0].execucao);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].execucao->pernas.size(), 2u);
    const auto binance = simulador_btc::carregar(false, pasta_de_estado());
    ASSERT_TRUE(binance.registro.estruturas[0].execucao);
    // A successful save withdraws the notice of the failed one.
    EXPECT_FALSE(falhou());
}

// "Conferir" of a leg of unknown outcome, from the click on the positions tab to the saved record:
// the look-up goes through the worker's handler to the loopback exchange, which gets no order.
TEST_F(EstruturasNoAplicativo, ConferirPernaEmDuvidaAtualizaEGravaARegistro) {
    constexpr const char* kId = "qorTravadea1790000000001";
    // kA is known to have filled 0.1; kB has quantity 0 and the unknown status, so the record
    // cannot tell whether the short leg exists.
    const auto montar = [&](Aplicativo& a) {
        auto& e = a.estruturas_btc.carteira.estruturas[0];
        e.execucao = envio({ordem(kA, true, 0.1), {kB, false, 0, kId, simulador_btc::kSituacaoDesconhecida, 0, 50, 0}},
                           kRegistrada);
        e.execucao->falha = kB + ": estado desconhecido — confira na Binance.";
        a.aba = Aba::Posicoes;
    };
    // Empties the request channel and returns the order look-ups found, dropping other requests.
    // Calling it also serves to discard what was queued earlier.
    const auto pedidos_de_conferencia = [&] {
        std::vector<ConferirOrdemDeOpcao> v;
        while (auto p = pedidos.tentar_receber()) {
            if (auto* c = std::get_if<ConferirOrdemDeOpcao>(&*p)) v.push_back(*c);
        }
        return v;
    };
    // A first frame records where items are drawn, then the click lands on the button's centre in
    // further updates. It returns false when the button is not shown. The locator is a local, so
    // it is uninstalled before returning, or later frames would write through a dangling pointer.
    const auto clicar_conferir = [&] {
        LocalizadorDeItens onde;
        instalar_localizador(&onde);
        quadro();
        const auto it = onde.itens.find("Conferir na Binance");
        const bool achou = it != onde.itens.end();
        if (achou) gui.clicar(it->second.GetCenter(), [&] { app->atualizar(janela); });
        instalar_localizador(nullptr);
        return achou;
    };
    // Plays the worker on the test's thread: runs the real handler against the given exchange,
    // passes its replies to the application's channel and draws a frame so they are applied.
    const auto responder = [&](const ConferirOrdemDeOpcao& p, const teste::CorretoraFalsa& quem) {
        teste::Coletor coletor;
        atender_conferencia_de_ordem(p, coletor.saida, quem.servico(milliseconds{300}));
        for (auto& r : coletor.drenar()) (void)retornos.enviar(std::move(r));
        quadro();
    };
    // Returns a copy read from the wallet on each call, so the checks see the leg as it is after
    // the latest reply.
    const auto leg = [&] { return app->estruturas_btc.carteira.estruturas[0].execucao->pernas[1]; };
    montar(*app);

    // Zeroing now would close only the known leg: refused until the other is looked up.
    app->zerar_acompanhada(kRegistrada);
    EXPECT_TRUE(trabalhos.empty());
    ASSERT_TRUE(app->aviso);
    EXPECT_TRUE(app->aviso->starts_with("Antes de zerar, confira na Binance")) << *app->aviso;

    // Another environment's account has no record of it: never asked there.
    app->ajustes.binance_ambiente = data::Ambiente::Real;
    // Drops what is already queued, so that the emptiness checked after the click concerns that
    // click.
    pedidos_de_conferencia();
    ASSERT_TRUE(clicar_conferir());
    EXPECT_TRUE(pedidos_de_conferencia().empty());
    EXPECT_EQ(app->aviso,
              "Esta ordem foi enviada no ambiente demo; para conferi-la, volte a esse ambiente nos Ajustes. Não "
              "consultei nada.");
    app->ajustes.binance_ambiente = data::Ambiente::Demo;

    // The look-up fails (rate limit for the whole budget): the leg stays unknown and the user reads why.
    teste::CorretoraFalsa limitada;
    limitada.limitar("GET", "/eapi/v1/order", 429, 2, 40);
    ASSERT_TRUE(clicar_conferir());
    app->conferir_ordem_em_duvida(kRegistrada, kId);  // a second click while the first runs
    auto pedidos_feitos = pedidos_de_conferencia();
    ASSERT_EQ(pedidos_feitos.size(), 1u);
    EXPECT_EQ(pedidos_feitos[0].id_cliente, kId);
    EXPECT_EQ(pedidos_feitos[0].simbolo, kB);
    // The leg was sold, and the request must carry that side along with the symbol and client id.
    EXPECT_TRUE(pedidos_feitos[0].vende);
    EXPECT_EQ(pedidos_feitos[0].ambiente, data::Ambiente::Demo);
    responder(pedidos_feitos[0], limitada);
    EXPECT_EQ(leg().situacao, simulador_btc::kSituacaoDesconhecida);
    ASSERT_TRUE(app->aviso);
    EXPECT_TRUE(app->aviso->starts_with("Não consegui conferir a ordem " + std::string(kId) + " na Binance: "))
        << *app->aviso;
    EXPECT_TRUE(app->aviso->ends_with("Ela segue de estado desconhecido; nada foi enviado.")) << *app->aviso;

    // It had filled: the leg becomes known, the record is saved, and zeroing takes both legs.
    teste::OrdemGuardada o;
    // The exchange now knows the order under the same client id, sold and filled 0.1 at 55. The
    // record had 0 at 50, so the checks below tell fresh data from old.
    o.caminho = "/eapi/v1/order";
    o.id_cliente = kId;
    o.simbolo = kB;
    o.lado = "SELL";
    o.tipo = "LIMIT";
    o.quantidade = 0.1;
    o.preco = 55;
    o.executada = 0.1;
    o.situacao = "FILLED";
    corretora.guardar_ordem(o);
    app->aviso.reset();
    ASSERT_TRUE(clicar_conferir());
    pedidos_feitos = pedidos_de_conferencia();
    ASSERT_EQ(pedidos_feitos.size(), 1u);
    responder(pedidos_feitos[0], corretora);
    EXPECT_EQ(app->aviso, std::nullopt);
    EXPECT_EQ(leg().situacao, "FILLED");
    EXPECT_EQ(leg().quantidade, 0.1);
    EXPECT_EQ(leg().preco, 55);
    // The look-up updates status, quantity and price but leaves the side as sold; flipping it
    // would make zeroing sell more instead of buying back.
    EXPECT_FALSE(leg().comprada);
    const auto gravada = simulador_btc::carregar(false, pasta_de_estado());
    ASSERT_EQ(gravada.registro.estruturas.size(), 1u);
    EXPECT_EQ(gravada.registro.estruturas[0], app->estruturas_btc.carteira.estruturas[0]);
    EXPECT_FALSE(clicar_conferir());  // nothing left in doubt
    EXPECT_EQ(corretora.contar("POST", "/eapi/v1/order"), 0u);  // only ever read

    // The same request that was refused at the start now goes ahead, since both legs are known.
    app->zerar_acompanhada(kRegistrada);
    ASSERT_EQ(trabalhos.size(), 1u);
    rodar_trabalhos();
    EXPECT_EQ(corretora.ordens().size(), 3u);  // the stored one and the two zeroing orders
}

TEST_F(EstruturasNoAplicativo, ContaDeOpcoesRelidaNaAbaPosicoes) {
    // Counts the account requests waiting and empties the channel, so each call reports what was
    // asked since the previous one.
    auto contar = [&] {
        std::size_t n = 0;
        while (auto p = pedidos.tentar_receber()) n += std::holds_alternative<LerContaDeOpcoes>(*p);
        return n;
    };
    // Discards requests made while the application was being set up.
    contar();
    quadro();
    EXPECT_EQ(contar(), 0u);  // not on the options tab
    app->aba = Aba::Posicoes;
    quadro();
    quadro();
    EXPECT_EQ(contar(), 1u);  // once, then 30 s apart
    app->ajustes.binance_ambiente = data::Ambiente::Papel;
    // In the Papel environment no request leaves, even when asked for directly and on the
    // positions tab.
    app->pedir_conta_de_opcoes(true);
    EXPECT_EQ(contar(), 0u);
}

}  // namespace
}  // namespace qor::app
