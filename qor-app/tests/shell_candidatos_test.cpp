// The daily candidate list in the application: the 16:30 schedule on the injected clock, the list and
// closes requests with their replies, simulador.json loaded at start and saved after every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <expected>
#include <functional>
#include <filesystem>

#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "b3/candidatos/simulador.hpp"
#include "ui/localizador.hpp"
#include "candidatos/arquivo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "telas/candidatos/tela_candidatos.hpp"
#include "worker_falso.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

constexpr year_month_day kSexta = 2024y / March / 15;
constexpr year_month_day kSegunda = 2024y / March / 18;

using teste::instante_local;

simulador::Operacao operacao(year_month_day dia, std::string ticker) {
    simulador::Operacao o;
    o.data = dia;
    o.ticker = std::move(ticker);
    o.criterio = simulador::Criterio::C2;
    o.preco_sinal = 40.0;
    o.nivel = 39.5;
    o.pernas = {{"PETRA400", true, 40.0, 2024y / April / 19, 0.9, 100}};
    return o;
}

class CandidatosNoAplicativo : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        instalar_localizador(&onde);
    }
    void TearDown() override {
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }
    void iniciar() {
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.relogio = [this] { return agora; };
        if (gravar_ajustes) a.gravar_ajustes = gravar_ajustes;
        app = Aplicativo::novo(std::move(a));
    }
    std::filesystem::path arquivo() const { return dados() / "contas" / "sem-conta" / "simulador.json"; }
    void quadro() { gui.quadro_livre([&] { app->atualizar(janela); }); }
    std::vector<Pedido> postados() {
        std::vector<Pedido> v;
        while (auto p = pedidos.tentar_receber()) v.push_back(std::move(*p));
        return v;
    }
    std::vector<std::uint32_t> tipos() {
        std::vector<std::uint32_t> t;
        for (const auto& p : postados()) t.push_back(tipo_do_pedido(p));
        return t;
    }
    void responder(Retorno r) {
        ASSERT_TRUE(retornos.enviar(std::move(r)).has_value());
        quadro();
    }
    void pregao_de(year_month_day dia) {
        ResumoDaFonte s;
        s.ativos = {"PETR4"};
        s.data = dia;
        responder(PregaoCarregado{s});
    }
    ResultadoDaLista lista(year_month_day dia, year_month_day niveis, std::vector<simulador::Operacao> ops) {
        ResultadoDaLista r;
        r.operacoes = std::move(ops);
        r.analisados = 10;
        r.dia_do_sinal = dia;
        r.pregao_niveis = niveis;
        r.hora = local_days{dia} + 16h + 31min;
        r.hora_sinal = 985;
        return r;
    }

    // Friday's session loaded, nothing running, the Candidatos tab shown: where its list button is.
    ImVec2 botao_da_lista() {
        iniciar();
        pregao_de(kSexta);
        postados();
        app->status.reset();
        app->aba = Aba::Candidatos;
        quadro();
        EXPECT_TRUE(onde.itens.contains("montar_lista"));
        return onde.itens["montar_lista"].GetCenter();
    }

    system_clock::time_point agora = instante_local(kSegunda, 12h);
    std::function<std::expected<void, std::string>(const Ajustes&)> gravar_ajustes;
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui};
    LocalizadorDeItens onde;
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
};

// The automatic list fails on the liquidity rule: the failure is read on Candidatos, with the rule, and
// does not stand as the notice over the ranking; a later list clears it.
TEST_F(CandidatosNoAplicativo, FalhaDaListaFicaNosCandidatosENaoNoAviso) {
    iniciar();
    pregao_de(kSexta);
    postados();
    app->status.reset();
    agora = instante_local(kSegunda, 16h + 31min);
    quadro();
    ASSERT_EQ(tipos(), std::vector<std::uint32_t>{tipo_do_pedido(MontarListaDoDia{})});
    const std::string falha = "Nenhum ativo passou no filtro de liquidez: nenhum negociou R$ 100 milhões ou mais no "
                              "pregão de 15/03/2024.";
    responder(Erro{falha});
    EXPECT_FALSE(app->aviso);
    EXPECT_FALSE(app->status);
    EXPECT_EQ(app->candidatos.falha_da_lista, falha);
    EXPECT_EQ(telas::candidatos::texto_sem_lista(app->candidatos.falha_da_lista), "A lista não foi montada: " + falha);
    EXPECT_TRUE(telas::candidatos::texto_sem_lista(std::nullopt).starts_with("Ainda não há lista."));

    // Another request's failure is still the notice.
    responder(Erro{"Carregue um pregão antes do ranking."});
    EXPECT_EQ(app->aviso, "Carregue um pregão antes do ranking.");

    app->aviso.reset();
    app->candidatos.ultima_tentativa_lista.reset();
    agora = instante_local(kSegunda, 17h);
    quadro();
    ASSERT_EQ(postados().size(), 1u);
    responder(ListaDoDia{lista(kSegunda, kSexta, {operacao(kSegunda, "PETR4")})});
    EXPECT_FALSE(app->candidatos.falha_da_lista);
}

TEST_F(CandidatosNoAplicativo, AsDezesseisETrintaEUmAListaEMontadaGravadaEFechadaNoPregaoSeguinte) {
    iniciar();
    pregao_de(kSexta);
    postados();
    app->status.reset();  // the map and ranking of the session have come back

    agora = instante_local(kSegunda, 16h + 29min + 59s);
    quadro();
    EXPECT_TRUE(postados().empty());

    agora = instante_local(kSegunda, 16h + 31min);
    quadro();
    auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    const auto* pedido = std::get_if<MontarListaDoDia>(&v[0]);
    ASSERT_NE(pedido, nullptr);
    EXPECT_EQ(pedido->hora, local_days{kSegunda} + 16h + 31min);
    EXPECT_EQ(app->status, "Montando a lista...");

    // The list arrives: merged, saved and its open operations sent to be closed.
    responder(ListaDoDia{lista(kSegunda, kSexta, {operacao(kSegunda, "PETR4")})});
    EXPECT_EQ(app->candidatos.carteira.listas.size(), 1u);
    EXPECT_EQ(simulador::carregar(arquivo()).registro, app->candidatos.carteira);
    v = postados();
    ASSERT_EQ(v.size(), 1u);
    const auto* fechar = std::get_if<ConferirFechamentos>(&v[0]);
    ASSERT_NE(fechar, nullptr);
    EXPECT_EQ(fechar->operacoes.size(), 1u);
    EXPECT_EQ(fechar->hoje, kSegunda);

    // A later frame with today's final list does not try again.
    app->status.reset();
    agora = instante_local(kSegunda, 17h + 31min);
    quadro();
    EXPECT_TRUE(postados().empty());

    // The next session closes it; the scoreboard sums it.
    simulador::Operacao fechada = operacao(kSegunda, "PETR4");
    fechada.estado = simulador::Fechada{0.9, false, 1.08, 2024y / March / 19, 0.01};
    responder(FechamentosConferidos{{fechada}});
    EXPECT_FALSE(app->status.has_value());
    EXPECT_EQ(app->candidatos.carteira.operacoes[0].estado, fechada.estado);
    EXPECT_EQ(simulador::carregar(arquivo()).registro, app->candidatos.carteira);
    const auto placar = simulador::calcular_placar(app->candidatos.carteira);
    EXPECT_EQ(placar[1].fechadas, 1u);
    EXPECT_NEAR(*placar[1].retorno_medio, 0.2, 1e-12);
}

TEST_F(CandidatosNoAplicativo, JanelaDiasETentativasDaAgenda) {
    iniciar();
    pregao_de(kSexta);
    postados();
    app->status.reset();
    // Saturday: nothing. Monday 20:00: nothing.
    agora = instante_local(2024y / March / 16, 17h);
    quadro();
    agora = instante_local(kSegunda, 20h);
    quadro();
    EXPECT_TRUE(postados().empty());

    // Failed attempts every 15 minutes, six at most.
    std::vector<std::string> horas;
    for (int m = 0; m <= 120; m += 5) {
        agora = instante_local(kSegunda, 16h + 30min + minutes{m});
        quadro();
        if (!postados().empty()) {
            horas.push_back(std::to_string(16 + (30 + m) / 60) + ":" + std::to_string((30 + m) % 60));
            responder(Erro{"Os candles não chegaram: HTTP 500"});
        }
    }
    EXPECT_EQ(horas, (std::vector<std::string>{"16:30", "16:45", "17:0", "17:15", "17:30", "17:45"}));
    // A new day starts counting again.
    agora = instante_local(2024y / March / 19, 16h + 30min);
    pregao_de(kSegunda);
    postados();
    app->status.reset();
    quadro();
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{12}));
}

TEST_F(CandidatosNoAplicativo, ListaParcialFeitaAMaoNaoImpedeADasDezesseisETrinta) {
    simulador::Carteira c;
    c.listas.push_back({kSegunda, kSexta, 900, true, 10, 0, local_days{kSegunda} + 15h});
    ASSERT_TRUE(simulador::gravar(c, arquivo()));
    iniciar();
    EXPECT_EQ(app->candidatos.carteira, c);
    pregao_de(kSexta);
    postados();
    app->status.reset();
    agora = instante_local(kSegunda, 16h + 30min);
    quadro();
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{12}));
}

TEST_F(CandidatosNoAplicativo, PregaoVelhoERecarregadoAntesDaLista) {
    iniciar();
    pregao_de(2024y / March / 14);  // Thursday's session is older than Friday
    postados();
    app->status.reset();
    agora = instante_local(kSegunda, 16h + 30min);
    quadro();
    auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<CarregarPregao>(v[0]));
    EXPECT_EQ(std::get<CarregarPregao>(v[0]).dia, kSexta);
    EXPECT_EQ(app->status, "Vendo se a B3 já publicou o pregão de 15/03...");
    pregao_de(kSexta);
    const auto t = tipos();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), 12u);
}

TEST_F(CandidatosNoAplicativo, AbaCandidatosBotaoMontaAListaNaHora) {
    const ImVec2 c = botao_da_lista();
    gui.clicar_com(c, [&] { quadro(); });
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{12}));
    EXPECT_EQ(app->status, "Montando a lista...");
}

// A double click asks for one list, even when the first click's list came back before the second click.
TEST_F(CandidatosNoAplicativo, DuploCliqueMontaUmaLista) {
    const ImVec2 c = botao_da_lista();
    gui.clicar_com(c, [&] { quadro(); });
    ASSERT_EQ(tipos(), (std::vector<std::uint32_t>{12}));
    responder(ListaDoDia{lista(kSegunda, kSexta, {operacao(kSegunda, "PETR4")})});
    // The new list asks for the simulator's closes; they come back at once too.
    postados();
    responder(FechamentosConferidos{});
    ASSERT_FALSE(app->status.has_value());
    gui.clicar_com(c, [&] { quadro(); });
    EXPECT_TRUE(tipos().empty());
    EXPECT_FALSE(app->status.has_value());
    // A click of its own, later, builds it again.
    for (int i = 0; i < 40; ++i) quadro();
    gui.clicar_com(c, [&] { quadro(); });
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{12}));
}

TEST_F(CandidatosNoAplicativo, ListaRecusadaEFalhaAoGravarViramAviso) {
    iniciar();
    pregao_de(kSexta);
    postados();
    responder(ListaDoDia{lista(kSegunda, kSexta, {})});
    responder(ListaDoDia{lista(kSegunda, 2024y / March / 14, {operacao(kSegunda, "VALE3")})});
    EXPECT_EQ(app->aviso,
              "Esta rodada usou um pregão mais velho que o da lista já guardada; a lista do dia ficou como estava.");
    EXPECT_TRUE(app->candidatos.carteira.operacoes.empty());

    // A folder in the file's place: the save fails and says so; the Carteira keeps the change.
    std::filesystem::remove(arquivo());
    std::filesystem::create_directories(arquivo() / "x");
    responder(ListaDoDia{lista(kSegunda, kSexta, {operacao(kSegunda, "PETR4")})});
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 1u);
    EXPECT_TRUE(app->avisos_dos_arquivos[0].starts_with("Não consegui gravar o simulador: "));
    EXPECT_EQ(app->candidatos.carteira.operacoes.size(), 1u);
}

TEST_F(CandidatosNoAplicativo, ArquivoIlegivelNaPartidaFicaGuardadoEAvisa) {
    escrever(arquivo(), "{\"listas\": 3}");
    iniciar();
    EXPECT_EQ(app->candidatos.carteira, simulador::Carteira{});
    ASSERT_EQ(app->avisos_dos_arquivos.size(), 1u);
    EXPECT_NE(app->avisos_dos_arquivos[0].find("simulador.json"), std::string::npos);
    EXPECT_EQ(conteudo(arquivo().string() + ".ilegivel"), "{\"listas\": 3}");
}

TEST_F(CandidatosNoAplicativo, PrimeiroPregaoDaRodadaPedeOsFechamentosUmaVez) {
    simulador::Carteira c;
    c.operacoes.push_back(operacao(kSexta, "PETR4"));
    ASSERT_TRUE(simulador::gravar(c, arquivo()));
    iniciar();
    postados();
    pregao_de(kSexta);
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{8, 4, 17}));
    pregao_de(kSexta);
    EXPECT_EQ(tipos(), (std::vector<std::uint32_t>{8, 4}));
}

// A notice leaves with its cause: a new attempt at the list takes the last one's failure away.
TEST_F(CandidatosNoAplicativo, NovaTentativaTiraAFalhaDaAnterior) {
    iniciar();
    pregao_de(kSexta);
    postados();
    app->pedir_lista_do_dia();
    responder(Erro{"Nenhum ativo passou no filtro de liquidez."});
    ASSERT_TRUE(app->candidatos.falha_da_lista);
    app->aba = Aba::Candidatos;
    quadro();
    ASSERT_TRUE(onde.itens.contains("montar_lista"));
    gui.clicar_com(onde.itens["montar_lista"].GetCenter(), [&] { quadro(); });
    EXPECT_EQ(app->status, "Montando a lista...");
    EXPECT_FALSE(app->candidatos.falha_da_lista);
}

// A notice leaves with its cause: the settings window's save fails and says so; a later quiet save (a filter of
// the ranking) that succeeds takes that failure away, the file being whole again.
TEST_F(CandidatosNoAplicativo, GravacaoQuietaQueDaCertoTiraAFalhaDosAjustes) {
    bool falhar = true;
    gravar_ajustes = [&](const Ajustes&) -> std::expected<void, std::string> {
        if (falhar) return std::unexpected("o disco está cheio");
        return {};
    };
    iniciar();
    pregao_de(kSexta);
    postados();
    app->status.reset();
    app->aba = Aba::Ajustes;
    app->aba_dos_ajustes = AbaAjustes::Aparencia;
    quadro();
    ASSERT_TRUE(onde.itens.contains("escala +"));
    gui.clicar_com(onde.itens["escala +"].GetCenter(), [&] { quadro(); });
    const auto falha_dos_ajustes = [&] {
        return std::ranges::any_of(app->avisos_dos_arquivos,
                                   [](const std::string& a) { return a.starts_with("Não consegui gravar os ajustes: "); });
    };
    ASSERT_TRUE(falha_dos_ajustes());
    // A quiet save that fails again says nothing new and takes nothing away.
    app->aba = Aba::Ranking;
    app->filtros_na_tela.so_negativo = !app->filtros_na_tela.so_negativo;
    quadro();
    EXPECT_TRUE(falha_dos_ajustes());
    falhar = false;
    app->filtros_na_tela.so_negativo = !app->filtros_na_tela.so_negativo;
    quadro();
    EXPECT_FALSE(falha_dos_ajustes());
}

// Without a list, the tab says when the schedule builds one: after 16h30 while today's window is still open,
// otherwise on the next weekday, with its date, never a promise for a window that has closed.
TEST_F(CandidatosNoAplicativo, SemListaDizQuandoEleEMontadaSozinha) {
    const std::string hoje_ainda =
        "Ainda não há lista. Ela é montada sozinha depois das 16h30 se o app estiver aberto, ou agora, pelo botão.";
    const auto em = [](const char* dia) {
        return "Ainda não há lista. Ela é montada sozinha em " + std::string(dia) +
               ", depois das 16h30, se o app estiver aberto, ou agora, pelo botão.";
    };
    const struct {
        year_month_day dia;
        minutes hora;
        std::uint8_t tentativas;  // automatic attempts already made that day
        std::string texto;
    } casos[] = {
        {kSegunda, 12h, 0, hoje_ainda},
        {kSegunda, 19h + 59min, 2, hoje_ainda},
        {kSegunda, 20h, 0, em("19/03/2024")},
        {kSegunda, 21h + 15min, 6, em("19/03/2024")},
        {kSegunda, 18h, 6, em("19/03/2024")},  // the day's six attempts are spent
        {kSexta, 20h + 30min, 0, em("18/03/2024")},
        {2024y / March / 16, 10h, 0, em("18/03/2024")},  // a Saturday
    };
    iniciar();
    pregao_de(kSexta);
    postados();
    app->status.reset();
    app->aba = Aba::Candidatos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto instante = local_days{c.dia} + c.hora;
        app->candidatos.ultima_tentativa_lista.reset();
        app->candidatos.tentativas_lista = c.tentativas;
        if (c.tentativas > 0) app->candidatos.ultima_tentativa_lista = instante - 1min;
        EXPECT_EQ(telas::candidatos::texto_sem_lista(std::nullopt, proxima_montagem(app->candidatos, instante)), c.texto);
    }
    // The tab itself, late on a Monday.
    agora = instante_local(kSegunda, 20h + 5min);
    app->candidatos.ultima_tentativa_lista.reset();
    onde.itens.clear();
    quadro();
    EXPECT_TRUE(onde.itens.contains(em("19/03/2024")));
}

}  // namespace
}  // namespace qor::app
