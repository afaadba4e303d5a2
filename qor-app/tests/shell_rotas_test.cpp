// Each worker reply belongs to the request it answers: a failure moves only that request's own state, and only
// the awaited request's reply ends the busy line, takes the notice or touches what waits for a session. Driven
// headless through the real application, its worker replaced by the test's queues; the failures are made as
// the worker's threads send them, stamped by the outlet that serves the request.
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <map>
#include <set>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "worker_falso.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using teste::instante_local;

constexpr year_month_day kSexta = 2024y / March / 15;
constexpr year_month_day kSegunda = 2024y / March / 18;
constexpr year_month_day kTerca = 2024y / March / 19;

// The pieces of the window's state that each belong to one request (or to the busy line and the notice).
enum class Campo : std::size_t {
    Linha,          // the busy line and the request it waits for
    Aviso,          // the shared notice
    Depois,         // what waits for the awaited session (`depois_do_pregao`)
    ListaDoDia,     // the day list on its way and its failure
    ListaDeAtivos,  // the analysis tab's asset list on its way and its failure
    Mapa,           // the failure of the chosen asset's map
    Grafico,        // the chart's line
    Retrato,        // the option snapshot's line (Opções, Simulador, Posições)
    Liquidacoes,    // the settlement prices' line (Simulador)
    Conta,          // the timed account reading's line (Posições)
    Futuros,        // the futures-account request on its way and its message
};
constexpr std::size_t kCampos = 11;
using Campos = std::bitset<kCampos>;

Campos campos(std::initializer_list<Campo> c) {
    Campos r;
    for (const Campo x : c) r.set(static_cast<std::size_t>(x));
    return r;
}

const char* nome_do_campo(std::size_t c) {
    static constexpr const char* nomes[] = {"linha",  "aviso",   "depois_do_pregao", "lista do dia",
                                            "lista de ativos", "mapa", "gráfico", "retrato",
                                            "liquidações", "conta", "futuros"};
    return nomes[c];
}

struct Situacao {
    std::optional<std::string> status;
    std::optional<OrigemDoPedido> aguardado;
    std::optional<std::string> aviso;
    DepoisDoPregao depois{};
    bool lista_pedida = false;
    std::optional<std::string> falha_da_lista;
    bool ativos_pedidos = false;
    std::optional<std::string> falha_dos_ativos;
    std::optional<std::pair<std::string, std::string>> falha_do_mapa;
    std::map<Aba, std::vector<std::string>> linhas;
    bool futuros_pendente = false;
    std::string relato_dos_futuros;

    // Whether field `c` differs between two pictures.
    bool mudou(Campo c, const Situacao& o) const {
        using enum Campo;
        switch (c) {
        case Linha: return status != o.status || aguardado != o.aguardado;
        case Aviso: return aviso != o.aviso;
        case Depois: return depois != o.depois;
        case ListaDoDia: return lista_pedida != o.lista_pedida || falha_da_lista != o.falha_da_lista;
        case ListaDeAtivos: return ativos_pedidos != o.ativos_pedidos || falha_dos_ativos != o.falha_dos_ativos;
        case Mapa: return falha_do_mapa != o.falha_do_mapa;
        case Grafico: return linhas.at(Aba::Grafico) != o.linhas.at(Aba::Grafico);
        case Retrato: return linhas.at(Aba::Opcoes) != o.linhas.at(Aba::Opcoes);
        // With no snapshot failure, the Simulador and Posições lines hold only their own reading's.
        case Liquidacoes: return !mudou(Retrato, o) && linhas.at(Aba::Simulador) != o.linhas.at(Aba::Simulador);
        case Conta: return !mudou(Retrato, o) && linhas.at(Aba::Posicoes) != o.linhas.at(Aba::Posicoes);
        case Futuros: return futuros_pendente != o.futuros_pendente || relato_dos_futuros != o.relato_dos_futuros;
        }
        return false;
    }
};

// A request of each kind, with what its failure may move in each of three scenes.
struct Caso {
    const char* nome;
    Pedido pedido;
    Campos montando;   // B3, the day list being built after its session arrived
    Campos esperando;  // B3, the day list waiting for its session
    Campos binance;    // Binance, its chain awaited
};

std::vector<Caso> casos() {
    const auto pulso = std::make_shared<const FichaDoPulso>();
    return {
        {"dados para a IA", DadosParaIa{}, {}, {}, {}},
        {"pregão", CarregarPregao{}, {}, campos({Campo::Linha, Campo::Aviso, Campo::Depois}), {}},
        {"cadeia da Binance", CarregarCripto{false}, {}, {}, campos({Campo::Linha, Campo::Aviso})},
        {"ranking", CalcularRanking{}, {}, {}, {}},
        {"lista de ativos", ListarAtivos{}, campos({Campo::ListaDeAtivos}), campos({Campo::ListaDeAtivos}), campos({Campo::ListaDeAtivos})},
        {"candles da análise", BuscarCandlesDoAtivo{{}, "PETR4", true}, {}, {}, {}},
        {"mapa de PETR4", CalcularAtivo{{}, "PETR4", {}}, campos({Campo::Mapa}), campos({Campo::Mapa}), campos({Campo::Mapa})},
        {"mapa do BTC", CalcularAtivo{{}, "BTC", {}}, {}, {}, campos({Campo::Mapa})},
        {"gráfico pedido pela aba", BuscarCandles{{}, "PETR4", 5}, campos({Campo::Grafico}), campos({Campo::Grafico}), campos({Campo::Grafico})},
        {"pulso do gráfico", BuscarCandles{{}, "PETR4", 5, pulso}, campos({Campo::Grafico}), campos({Campo::Grafico}), campos({Campo::Grafico})},
        {"gráfico do BTC", BuscarCandles{{}, "BTC", 15}, {}, {}, campos({Campo::Grafico})},
        {"fluxo de candles", LerFluxoDeCandles{{}, 5}, {}, {}, {}},
        {"retrato de opções", LerRetratoDeOpcoes{false}, {}, {}, campos({Campo::Retrato})},
        {"lista do dia", MontarListaDoDia{}, campos({Campo::Linha, Campo::ListaDoDia}), {}, {}},
        {"liquidações", BuscarLiquidacoes{}, {}, {}, campos({Campo::Liquidacoes})},
        {"conta de opções pedida à mão", LerContaDeOpcoes{"k", "s", Ambiente::Real}, {}, {}, {}},
        {"conta de opções cronometrada", LerContaDeOpcoes{"k", "s", Ambiente::Real, true}, {}, {}, campos({Campo::Conta})},
        {"conta de futuros", LerContaDeFuturos{}, campos({Campo::Futuros}), campos({Campo::Futuros}), campos({Campo::Futuros})},
        {"acompanhamento dos planos", AcompanharPlanos{}, {}, {}, {}},
        {"fechamentos", ConferirFechamentos{}, {}, {}, {}},
        {"ordem em dúvida", ConferirOrdemDeOpcao{}, {}, {}, {}},
    };
}

// The failure of `pedido` as the worker's thread sends it: through the outlet serving that request (the
// futures account's is its message reply, the one that frees the next request).
Retorno falha_do_worker(const Pedido& pedido, const std::string& texto) {
    teste::Coletor coletor;
    const Saida saida = coletor.saida.servindo(pedido);
    if (std::holds_alternative<LerContaDeFuturos>(pedido)) {
        saida.enviar(falha_inesperada(true, texto));
    } else {
        saida.enviar(Erro{texto});
    }
    auto rs = coletor.drenar();
    return std::move(rs.at(0));
}

class RotaDasRespostas : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        reiniciar();
    }
    void reiniciar() {
        app.reset();
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.relogio = [] { return instante_local(kTerca, 12h); };  // before the 16:30 list window
        app = Aplicativo::novo(std::move(a));
        quadro();
    }
    void quadro() { gui.quadro_livre([&] { app->atualizar(janela); }); }
    void responder(Retorno r) {
        ASSERT_TRUE(retornos.enviar(std::move(r)).has_value());
        quadro();
    }
    std::vector<std::uint32_t> tipos() {
        std::vector<std::uint32_t> t;
        while (auto p = pedidos.tentar_receber()) t.push_back(tipo_do_pedido(*p));
        return t;
    }
    void sessao(year_month_day dia) {
        ResumoDaFonte s;
        s.ativos = {"PETR4", "VALE3"};
        s.data = dia;
        responder(PregaoCarregado{s});
    }
    // Friday's session shown, its map and ranking in, nothing running; other requests' pending state set.
    void sexta_mostrada() {
        sessao(kSexta);
        CalculoDoAtivo petr;
        petr.ativo = "PETR4";
        responder(AtivoCalculado{petr});
        responder(RankingPronto{});
        ASSERT_FALSE(app->status);
        app->ia.lista_pedida = true;
        app->contas.futuros_pendente = true;
    }
    // The user asked for the day list on Tuesday: Monday's session is reloaded first.
    void esperando_o_pregao() {
        sexta_mostrada();
        app->verificar_pregao_publicado(false);
        ASSERT_EQ(app->candidatos.depois_do_pregao, DepoisDoPregao::MontarLista);
        ASSERT_EQ(app->status, "Vendo se a B3 já publicou o pregão de 18/03...");
        tipos();
    }
    // Monday's session arrived: its map and ranking are asked, and the day list after them.
    void montando_a_lista() {
        esperando_o_pregao();
        sessao(kSegunda);
        ASSERT_EQ(tipos(), (std::vector<std::uint32_t>{8, 4, 12}));
        ASSERT_EQ(app->status, "Montando a lista...");
        ASSERT_TRUE(app->candidatos.lista_pedida);
        // The analysis tab's list asked for Friday's session ended with it: one on its way is Monday's.
        ASSERT_FALSE(app->ia.lista_pedida);
        app->ia.lista_pedida = true;
    }
    void na_binance() {
        sexta_mostrada();
        app->aplicar_mercado(Mercado::Binance);
        ASSERT_EQ(app->status, "Baixando as opções de BTC da Binance...");
        tipos();
    }
    Situacao situacao() const {
        Situacao r{app->status,
                  app->pedido_aguardado,
                  app->aviso,
                  app->candidatos.depois_do_pregao,
                  app->candidatos.lista_pedida,
                  app->candidatos.falha_da_lista,
                  app->ia.lista_pedida,
                  app->ia.falha_da_lista,
                  app->falha_do_mapa,
                  {},
                  app->contas.futuros_pendente,
                  app->estado_pontas.real.relato_da_conta};
        for (const Aba a : {Aba::Grafico, Aba::Opcoes, Aba::Simulador, Aba::Posicoes}) {
            r.linhas[a] = app->falhas_de_fundo.da_aba(a);
        }
        return r;
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

// Each request kind fails in turn, in three scenes: the failure moves its own request's state and no other;
// only the awaited request's failure ends the busy line, takes the notice or cancels the list that waits for
// a session.
TEST_F(RotaDasRespostas, CadaFalhaMexeSoNoEstadoDoSeuPedido) {
    struct Cena {
        const char* nome;
        std::function<void()> montar;
        Campos Caso::*esperado;
    } cenas[] = {
        {"lista em montagem", [this] { montando_a_lista(); }, &Caso::montando},
        {"lista esperando o pregão", [this] { esperando_o_pregao(); }, &Caso::esperando},
        {"cadeia da Binance em espera", [this] { na_binance(); }, &Caso::binance},
    };
    std::set<std::uint32_t> tipos_vistos;
    for (const auto& cena : cenas) {
        for (const Caso& caso : casos()) {
            SCOPED_TRACE(std::string(cena.nome) + " · " + caso.nome);
            reiniciar();
            cena.montar();
            if (HasFatalFailure()) return;
            tipos_vistos.insert(tipo_do_pedido(caso.pedido));
            const std::string texto = std::string("falhou: ") + caso.nome;
            const Situacao antes = situacao();
            responder(falha_do_worker(caso.pedido, texto));
            const Situacao depois = situacao();
            const Campos esperado = caso.*cena.esperado;
            for (std::size_t c = 0; c < kCampos; ++c) {
                EXPECT_EQ(depois.mudou(Campo{c}, antes), esperado.test(c)) << nome_do_campo(c);
            }
            const auto move = [&](Campo c) { return esperado.test(static_cast<std::size_t>(c)); };
            if (move(Campo::Aviso)) { EXPECT_EQ(depois.aviso, texto); }
            if (move(Campo::Linha)) { EXPECT_FALSE(depois.status); }
            if (move(Campo::ListaDoDia)) { EXPECT_EQ(depois.falha_da_lista, texto); }
            if (move(Campo::ListaDeAtivos)) { EXPECT_EQ(depois.falha_dos_ativos, texto); }
            if (move(Campo::Depois)) { EXPECT_EQ(depois.depois, DepoisDoPregao::Nada); }
        }
    }
    EXPECT_EQ(tipos_vistos.size(), std::variant_size_v<Pedido>);  // every request kind was failed
}

// The results of the requests posted with the day list (the map, the ranking's progress and result, the closes,
// a plan follow-up) arrive while the list is built: "Montando a lista..." stays, and so does the busy state that
// keeps "Montar a lista" from posting a second build; the list's own reply ends it.
TEST_F(RotaDasRespostas, ResultadosDeOutrosPedidosNaoEncerramAListaEmMontagem) {
    montando_a_lista();
    CalculoDoAtivo petr;
    petr.ativo = "PETR4";
    responder(AtivoCalculado{petr});
    EXPECT_EQ(app->status, "Montando a lista...");
    EXPECT_TRUE(app->calculo_do_ativo);
    responder(Progresso{"Calculando o mercado...", origem_do_pedido(CalcularRanking{})});
    responder(RankingPronto{});
    responder(FechamentosConferidos{});
    responder(PlanosAcompanhados{});
    EXPECT_EQ(app->status, "Montando a lista...");
    EXPECT_TRUE(app->candidatos.lista_pedida);

    // The list's own progress is its line; its result ends the wait.
    responder(Progresso{"Baixando candles... 1/3", origem_do_pedido(MontarListaDoDia{})});
    EXPECT_EQ(app->status, "Baixando candles... 1/3");
    ResultadoDaLista lista;
    lista.dia_do_sinal = kTerca;
    lista.pregao_niveis = kSegunda;
    lista.hora = local_days{kTerca} + 16h + 31min;
    responder(ListaDoDia{lista});
    EXPECT_FALSE(app->status);
    EXPECT_FALSE(app->candidatos.lista_pedida);
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// A notice leaves with its cause: "O gráfico de PETR4 não foi atualizado e mostra os candles guardados" stays
// while each new request brings the cached bars again and fails again, and goes once fresh bars arrive.
TEST_F(RotaDasRespostas, GraficoDesatualizadoSaiSoComCandlesFrescos) {
    sessao(kSegunda);
    app->aba = Aba::Grafico;
    quadro();
    const BuscarCandles pulso{{}, "PETR4", 5, std::make_shared<const FichaDoPulso>()};
    const std::string texto =
        "O gráfico de PETR4 não foi atualizado e mostra os candles guardados: o serviço de candles não respondeu";
    data::Candle c;
    c.fechamento = 30.0;
    const std::vector<std::string> linha{texto};
    for (int i = 0; i < 3; ++i) {
        responder(Candles{"PETR4", {c}, 5, true});
        responder(falha_do_worker(pulso, texto));
        EXPECT_EQ(app->falhas_de_fundo.da_aba(Aba::Grafico), linha) << i;
        // The next pulse's cached bars, before its failure: the chart still shows old bars.
        responder(Candles{"PETR4", {c}, 5, true});
        EXPECT_EQ(app->falhas_de_fundo.da_aba(Aba::Grafico), linha) << i;
    }
    responder(Candles{"PETR4", {c, c}, 5});
    EXPECT_TRUE(app->falhas_de_fundo.da_aba(Aba::Grafico).empty());
    EXPECT_FALSE(app->aviso);
}

// The analysis tab's asset list belongs to the session it was asked for: a session that arrives while one is on
// its way ends that wait, so the old request's failure is not shown as the new session's list failing, and the
// tab asks for the new session's own list once the busy line is free.
TEST_F(RotaDasRespostas, PregaoQueChegaEncerraAListaDeAtivosPedida) {
    sessao(kSexta);
    CalculoDoAtivo petr;
    petr.ativo = "PETR4";
    responder(AtivoCalculado{petr});
    responder(RankingPronto{});
    tipos();
    app->aba = Aba::AnaliseIa;
    quadro();
    ASSERT_EQ(tipos(), (std::vector<std::uint32_t>{5}));
    ASSERT_EQ(app->status, "Montando a lista de ativos...");
    ASSERT_TRUE(app->ia.lista_pedida);

    sessao(kSegunda);
    EXPECT_FALSE(app->ia.lista_pedida);
    EXPECT_FALSE(app->ia.lista_de_ativos);
    EXPECT_FALSE(app->ia.falha_da_lista);
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{8, 4}));  // Monday's map and ranking

    // Friday's list fails after Monday arrived: nothing of the tab reads it as Monday's.
    responder(falha_do_worker(ListarAtivos{}, "falhou: lista de sexta"));
    EXPECT_FALSE(app->ia.falha_da_lista);
    EXPECT_FALSE(app->ia.lista_pedida);
    responder(AtivoCalculado{petr});
    responder(RankingPronto{});
    quadro();
    // With the line free, the tab asks for Monday's list.
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{5}));
    EXPECT_TRUE(app->ia.lista_pedida);
    EXPECT_EQ(app->ia.data_da_lista_de_ativos, kSegunda);
}

}  // namespace
}  // namespace qor::app
