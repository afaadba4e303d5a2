#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "analise/trabalhos_ia.hpp"
#include "ia_falsa.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using teste::ChatFalso;
using teste::PromptFalso;

const std::string kChave = "sk-chave-secreta-do-teste";
const std::string kToken = "token-secreto-do-prompt";

// Runs the thread's body at once, on the calling thread, so each test sees the end state.
struct Ambiente {
    ChatFalso chat;
    PromptFalso prompt;
    std::vector<seconds> esperas;
    std::vector<std::string> threads;
    int repinturas = 0;
    // The services' clock: each wait moves it, so a pause the service asked for ends when it was waited out.
    system_clock::time_point relogio = sys_days{2026y / December / 15} + 14h;
    std::shared_ptr<data::PausasDaBinance> pausas = std::make_shared<data::PausasDaBinance>("a IA");

    ServicosIa servicos() {
        ServicosIa s;
        s.prompt = {prompt.endereco(), 5000ms};
        s.chat = {chat.endereco(), 2000ms, 5000ms};
        s.chat.pausas = pausas;
        s.chat.agora = s.prompt.agora = [this] { return relogio; };
        s.esperar = [this](seconds w) {
            esperas.push_back(w);
            relogio += w;
        };
        s.lancar = [this](const std::string& nome, std::function<void()> corpo) {
            threads.push_back(nome);
            corpo();
            return true;
        };
        return s;
    }
    Repintar repintar() {
        return [this] { ++repinturas; };
    }
};

data::ContextoIa contexto() { return {kChave, "modelo-b3", "modelo-btc", kToken, data::OrigemIa::B3}; }

DadosAnaliseB3 dados(std::string ticker) {
    DadosAnaliseB3 d;
    d.ticker = std::move(ticker);
    d.instante = local_days{year_month_day{2025y, December, 15d}} + 12h;
    d.preco_agora = 30;
    d.vencimento = year_month_day{2025y, December, 19d};
    d.cadeia = {{"PETRL300", 30, 10, 0.3, 0.5, 1, 1, d.vencimento, false}};
    return d;
}

const std::string kPlano = R"({"analise":"plano","pontos":[{"quando":"hoje","preco":31}]})";

TEST(LoteIa, AnalisaDeUmEmUmEGuardaOsResultados) {
    Ambiente a;
    a.prompt.responder(PromptFalso::prompt("siga o método", "v3"));
    a.chat.responder(ChatFalso::resposta(kPlano));
    auto t = std::make_shared<EstadoTrabalhos>();
    const auto lote = t->trocar_lista({"PETR4"});
    lancar_analises_lote(t, dados("PETR4"), contexto(), lote, a.servicos(), a.repintar());

    EXPECT_EQ(a.threads, (std::vector<std::string>{"qor-ia-b3"}));
    EXPECT_FALSE(t->trabalho_pendente());
    auto prontas = t->tomar_resultado();
    ASSERT_EQ(prontas.size(), 1u);
    EXPECT_EQ(prontas[0].prompt_versao, "v3");
    EXPECT_EQ(prontas[0].modelo, "modelo-b3");
    EXPECT_TRUE(std::holds_alternative<Concluida>(t->copiar_mapa().at("PETR4")));
    EXPECT_GT(a.repinturas, 0);
    const auto pedido = a.chat.servidor.pedidos().at(0);
    EXPECT_NE(pedido.corpo.find(R"("content":"siga o método","role":"system")"), std::string::npos);
    EXPECT_EQ(a.prompt.servidor.pedidos().at(0).consulta, "origem=b3&ativo=PETR4");
}

TEST(LoteIa, RegraDeNovasTentativas) {
    const auto limite = ChatFalso::recusa(429, R"({"error":{"code":"rate_limit_exceeded"}})");
    struct Caso {
        std::vector<teste::RespostaFalsa> respostas;
        std::vector<seconds> esperas;
        std::string falha;  // empty: ready
    } casos[] = {
        {{limite, limite, ChatFalso::resposta(kPlano)}, {5s, 15s}, ""},
        {{limite, limite, limite, limite},
         {5s, 15s, 45s},
         "a IA segue recusando por limite de uso (limite de uso da IA; esperando 45 s (tentativa 3))"},
        {{limite, ChatFalso::recusa(401)}, {5s}, "a chave da IA não vale mais; confira a chave nos Ajustes (HTTP 401)"},
        {{ChatFalso::recusa(429, "credit_balance_exhausted")},
         {},
         "a IA está indisponível neste momento; o suporte já foi avisado (HTTP 429)"},
    };
    for (auto& c : casos) {
        Ambiente a;
        a.prompt.responder(PromptFalso::prompt("p"));
        a.chat.responder_em_sequencia(c.respostas);
        auto t = std::make_shared<EstadoTrabalhos>();
        lancar_analises_lote(t, dados("PETR4"), contexto(), t->trocar_lista({"PETR4"}), a.servicos(), a.repintar());
        EXPECT_EQ(a.esperas, c.esperas);
        const auto s = t->copiar_mapa().at("PETR4");
        if (c.falha.empty()) {
            EXPECT_TRUE(std::holds_alternative<Concluida>(s));
            EXPECT_EQ(t->tomar_resultado().size(), 1u);
        } else {
            ASSERT_TRUE(std::holds_alternative<Mensagem>(s));
            EXPECT_EQ(std::get<Mensagem>(s).texto, c.falha);
        }
    }
}

// A usage limit that says how long to wait (Retry-After) is waited out for that long, not for the
// fixed steps; while it waits the asset's line reads "limite de uso da IA; esperando … s". A wait too
// long for a batch fails the asset with what the service asked.
TEST(LoteIa, LimiteDeUsoRespeitaORetryAfterEMostraAEspera) {
    auto limite = [](const char* depois) {
        auto r = ChatFalso::recusa(429, R"({"error":{"code":"rate_limit_exceeded"}})");
        r.cabecalhos.push_back({"Retry-After", depois});
        return r;
    };
    Ambiente a;
    a.prompt.responder(PromptFalso::prompt("p"));
    a.chat.responder_em_sequencia({limite("30"), ChatFalso::recusa(429), ChatFalso::resposta(kPlano)});
    auto t = std::make_shared<EstadoTrabalhos>();
    std::vector<SituacaoItem> vistas;
    auto servicos = a.servicos();
    servicos.esperar = [&](seconds w) {
        a.esperas.push_back(w);
        a.relogio += w;
        vistas.push_back(t->copiar_mapa().at("PETR4"));
    };
    lancar_analises_lote(t, dados("PETR4"), contexto(), t->trocar_lista({"PETR4"}), servicos, a.repintar());
    EXPECT_EQ(a.esperas, (std::vector<seconds>{30s, 15s}));  // the second refusal named no wait
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0], SituacaoItem{Analisando{"limite de uso da IA; esperando 30 s (tentativa 1)"}});
    EXPECT_EQ(vistas[1], SituacaoItem{Analisando{"limite de uso da IA; esperando 15 s (tentativa 2)"}});
    EXPECT_TRUE(std::holds_alternative<Concluida>(t->copiar_mapa().at("PETR4")));

    Ambiente b;
    b.prompt.responder(PromptFalso::prompt("p"));
    b.chat.responder_em_sequencia({limite("3600")});
    auto u = std::make_shared<EstadoTrabalhos>();
    lancar_analises_lote(u, dados("PETR4"), contexto(), u->trocar_lista({"PETR4"}), b.servicos(), b.repintar());
    EXPECT_TRUE(b.esperas.empty());
    EXPECT_EQ(u->copiar_mapa().at("PETR4"),
              SituacaoItem{Mensagem{"limite de uso da IA; a IA pediu para esperar 3600 s"}});
}

data::DadosAnaliseBtc btc();

// The chat service's pause is one for every analysis: an analysis that meets it sends nothing, and one
// that waits for it leaves after those already waiting, a spacing apart, never at the same moment.
TEST(LoteIa, AnalisesQueEsperamAMesmaPausaSaemEspacadas) {
    Ambiente a;
    a.prompt.responder(PromptFalso::prompt("p"));
    a.chat.responder(ChatFalso::resposta(kPlano));
    const std::string host = a.chat.endereco();
    // Another analysis (the Bitcoin one, on its own thread) got a 429 with Retry-After 30 and waits for its end.
    a.pausas->registrar(host, 429, 30s, a.relogio);
    ASSERT_EQ(a.pausas->reservar_vez(host, a.relogio, a.relogio, 300s), a.relogio + 30s);
    auto t = std::make_shared<EstadoTrabalhos>();
    lancar_analises_lote(t, dados("PETR4"), contexto(), t->trocar_lista({"PETR4"}), a.servicos(), a.repintar());
    EXPECT_EQ(a.esperas, (std::vector<seconds>{31s}));
    EXPECT_EQ(a.chat.chamadas(), 1u);  // nothing was sent during the pause
    EXPECT_TRUE(std::holds_alternative<Concluida>(t->copiar_mapa().at("PETR4")));

    // The Bitcoin analysis, which never retries, is refused unsent while a pause holds, and says so.
    a.pausas->registrar(host, 429, 20s, a.relogio);
    auto slot = std::make_shared<AnaliseCripto>();
    auto ctx = contexto();
    ctx.origem = data::OrigemIa::Bitcoin;
    lancar_analise_cripto(slot, ctx, btc(), a.servicos(), a.repintar());
    EXPECT_EQ(ler_estado_analise_cripto(*slot),
              EstadoAnaliseCripto{ia::Falhou{"a IA pediu pausa (HTTP 429) e o app não manda nada a ela por mais 20 s"}});
    EXPECT_EQ(a.chat.chamadas(), 1u);
}

TEST(LoteIa, FalhaDoPromptNaoParaOLote) {
    Ambiente a;
    a.prompt.responder({403, {}, R"({"error":"acesso negado"})", {}});
    auto t = std::make_shared<EstadoTrabalhos>();
    const auto lote = t->trocar_lista({"A", "B"});
    // The thread is held until both assets are queued, as when the data arrive while it works.
    std::function<void()> corpo;
    auto s = a.servicos();
    s.lancar = [&](const std::string&, std::function<void()> c) {
        corpo = std::move(c);
        return true;
    };
    lancar_analises_lote(t, dados("A"), contexto(), lote, s, a.repintar());
    lancar_analises_lote(t, dados("B"), contexto(), lote, s, a.repintar());
    ASSERT_TRUE(corpo);
    corpo();
    const auto m = t->copiar_mapa();
    EXPECT_EQ(m.at("A"), (SituacaoItem{Mensagem{"o serviço de prompts recusou o pedido: acesso negado"}}));
    EXPECT_EQ(m.at("B"), (SituacaoItem{Mensagem{"o serviço de prompts recusou o pedido: acesso negado"}}));
    EXPECT_EQ(a.chat.chamadas(), 0u);
}

// An exception escaping one asset's analysis fails that asset: the analysis already paid for stays,
// the next asset is analysed, the batch ends, and the program goes on. The Bitcoin job leaves "running".
TEST(LoteIa, ExcecaoNaAnaliseNaoEncerraOProgramaNemPerdeOJaFeito) {
    const auto limite = ChatFalso::recusa(429, R"({"error":{"code":"rate_limit_exceeded"}})");
    Ambiente a;
    a.prompt.responder(PromptFalso::prompt("p"));
    a.chat.responder_em_sequencia({ChatFalso::resposta(kPlano), limite, ChatFalso::resposta(kPlano)});
    auto t = std::make_shared<EstadoTrabalhos>();
    const auto lote = t->trocar_lista({"A", "B", "C"});
    std::function<void()> corpo;
    auto s = a.servicos();
    // The wait of B throws; C then meets the pause B's refusal left, which holds every analysis, and waits it out.
    s.esperar = [&a, quebrou = false](seconds w) mutable {
        if (!quebrou) {
            quebrou = true;
            throw std::runtime_error("relógio quebrado");
        }
        a.relogio += w;
    };
    s.lancar = [&](const std::string&, std::function<void()> c) {
        corpo = std::move(c);
        return true;
    };
    for (const char* x : {"A", "B", "C"}) lancar_analises_lote(t, dados(x), contexto(), lote, s, a.repintar());
    ASSERT_TRUE(corpo);
    corpo();
    const auto m = t->copiar_mapa();
    EXPECT_TRUE(std::holds_alternative<Concluida>(m.at("A")));
    EXPECT_EQ(m.at("B"), (SituacaoItem{Mensagem{"Falha inesperada na análise: relógio quebrado"}}));
    EXPECT_TRUE(std::holds_alternative<Concluida>(m.at("C")));
    EXPECT_EQ(t->tomar_resultado().size(), 2u);
    EXPECT_FALSE(t->trabalho_pendente());

    // The Bitcoin job: its repaint throws once the job has run.
    auto slot = std::make_shared<AnaliseCripto>();
    int chamadas = 0;
    const Repintar quebra = [&] {
        if (++chamadas == 2) throw std::runtime_error("janela fechada");
    };
    a.chat.responder(ChatFalso::resposta(R"({"estruturas":[]})"));
    lancar_analise_cripto(slot, contexto(), {}, a.servicos(), quebra);
    EXPECT_EQ(ler_estado_analise_cripto(*slot),
              (EstadoAnaliseCripto{ia::Falhou{"Falha inesperada na análise: janela fechada"}}));
    EXPECT_GE(slot->contador.load(), 1u);
}

TEST(LoteIa, CancelamentoEDadosAtrasados) {
    Ambiente a;
    auto t = std::make_shared<EstadoTrabalhos>();
    const auto lote = t->trocar_lista({"A", "B", "C"});
    auto s = a.servicos();
    s.lancar = [](const std::string&, std::function<void()>) { return true; };  // the thread never gets to run
    lancar_analises_lote(t, dados("A"), contexto(), lote, s, a.repintar());
    lancar_analises_lote(t, dados("B"), contexto(), lote, s, a.repintar());
    t->drenar_fila();
    // C arrives after the cancel: it is not analysed and does not stay "na fila" forever.
    lancar_analises_lote(t, dados("C"), contexto(), lote, s, a.repintar());
    auto m = t->copiar_mapa();
    for (const char* x : {"A", "B", "C"}) EXPECT_EQ(m.at(x), (SituacaoItem{Mensagem{"cancelado"}})) << x;

    // Data of the cancelled batch arriving after a new request never joins it.
    const auto novo = t->trocar_lista({"D"});
    lancar_analises_lote(t, dados("A"), contexto(), lote, s, a.repintar());
    m = t->copiar_mapa();
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.at("D"), SituacaoItem{NaFila{}});
    EXPECT_NE(novo, lote);
}

TEST(LoteIa, ThreadQueNaoSobeFalhaOsItensELiberaOLote) {
    Ambiente a;
    auto t = std::make_shared<EstadoTrabalhos>();
    auto s = a.servicos();
    s.lancar = [](const std::string&, std::function<void()>) { return false; };
    const auto lote = t->trocar_lista({"A"});
    lancar_analises_lote(t, dados("A"), contexto(), lote, s, a.repintar());
    const auto m = t->copiar_mapa().at("A");
    ASSERT_TRUE(std::holds_alternative<Mensagem>(m));
    EXPECT_TRUE(std::get<Mensagem>(m).texto.starts_with("não subiu a thread: "));
    EXPECT_FALSE(t->trabalho_pendente());
    // The next request starts a new thread.
    s.lancar = a.servicos().lancar;
    a.prompt.responder(PromptFalso::prompt("p"));
    a.chat.responder(ChatFalso::resposta(kPlano));
    lancar_analises_lote(t, dados("A"), contexto(), t->trocar_lista({"A"}), s, a.repintar());
    EXPECT_EQ(a.threads.size(), 1u);
}

data::DadosAnaliseBtc btc() {
    data::DadosAnaliseBtc d;
    d.spot = 100000;
    const year_month_day v{2025y, December, 26d};
    d.cadeia = {{"BTC-26DEC25-100000-C", 100000, 10, 0.5, 0.5, 100, 110, v, false}};
    return d;
}

TEST(AnaliseCriptoIa, SlotContadorESegundoPedido) {
    Ambiente a;
    a.prompt.responder(PromptFalso::prompt("p"));
    a.chat.responder(ChatFalso::resposta(R"({"pernas":[{"simbolo":"BTC-26DEC25-100000-C","acao":"buy"}]})"));
    auto slot = std::make_shared<AnaliseCripto>();
    auto ctx = contexto();
    ctx.origem = data::OrigemIa::Bitcoin;

    // A request while one runs changes nothing.
    gravar_estado_analise_cripto(*slot, ia::Rodando{});
    lancar_analise_cripto(slot, ctx, btc(), a.servicos(), a.repintar());
    EXPECT_TRUE(a.threads.empty());

    gravar_estado_analise_cripto(*slot, ia::Falhou{"antes"});
    lancar_analise_cripto(slot, ctx, btc(), a.servicos(), a.repintar());
    EXPECT_EQ(a.threads, (std::vector<std::string>{"qor-ia"}));
    EXPECT_EQ(slot->contador.load(), 1u);
    const auto e = ler_estado_analise_cripto(*slot);
    ASSERT_TRUE(std::holds_alternative<ia::Pronta>(e));
    EXPECT_EQ(std::get<ia::Pronta>(e).estruturas.at(0).pernas.at(0).ask, 110);
    EXPECT_EQ(a.prompt.servidor.pedidos().at(0).consulta, "origem=btc&ativo=BTC");
    EXPECT_NE(a.chat.servidor.pedidos().at(0).corpo.find(R"("model":"modelo-btc")"), std::string::npos);

    // A refusal: one attempt only, the text in the slot.
    a.chat.responder(ChatFalso::recusa(429));
    lancar_analise_cripto(slot, ctx, btc(), a.servicos(), a.repintar());
    EXPECT_EQ(ler_estado_analise_cripto(*slot), EstadoAnaliseCripto{ia::Falhou{"a IA está limitando o volume de pedidos (HTTP 429)"}});
    EXPECT_EQ(a.chat.chamadas(), 2u);
    EXPECT_TRUE(a.esperas.empty());

    auto s = a.servicos();
    s.lancar = [](const std::string&, std::function<void()>) { return false; };
    const auto antes = slot->contador.load();
    lancar_analise_cripto(slot, ctx, btc(), s, a.repintar());
    EXPECT_TRUE(std::holds_alternative<ia::Falhou>(ler_estado_analise_cripto(*slot)));
    EXPECT_EQ(slot->contador.load(), antes);
}

TEST(LoteIa, ThreadDeVerdadeTerminaSozinha) {
    Ambiente a;
    a.prompt.responder(PromptFalso::prompt("p"));
    a.chat.responder(ChatFalso::resposta(kPlano));
    auto t = std::make_shared<EstadoTrabalhos>();
    auto s = a.servicos();
    s.lancar = {};  // a real detached thread
    // Waits on the job's own repaint requests, never on a fixed sleep.
    std::mutex m;
    std::condition_variable cv;
    lancar_analises_lote(t, dados("A"), contexto(), t->trocar_lista({"A"}), s, [&] {
        std::lock_guard l(m);
        cv.notify_all();
    });
    std::unique_lock l(m);
    cv.wait_for(l, 30s, [&] { return !t->trabalho_pendente(); });
    EXPECT_FALSE(t->trabalho_pendente());
    EXPECT_EQ(t->tomar_resultado().size(), 1u);
}

}  // namespace
}  // namespace qor::app
