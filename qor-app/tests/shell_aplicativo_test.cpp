// The application driven frame by frame headless, its worker replaced by the test's own queues: start-up,
// replies, the menu, the market switch, notices, tabs and the settings saved from the window.
#include <gtest/gtest.h>

#include "ambiente_qor.hpp"
#include "worker_falso.hpp"
#include "aplicativo/aplicativo.hpp"
#include "ui/localizador.hpp"
#include "ajustes/pacote.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/importacao.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "falhas_do_sistema.hpp"
#include "ia_falsa.hpp"
#include "binance_ordens/pausas.hpp"
#include "telas/tela_detalhe.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace qor::app {
namespace {

using namespace std::chrono;

class JanelaDeTeste : public JanelaDoQuadro {
public:
    explicit JanelaDeTeste(teste::ImguiSemJanela& gui) : gui_(gui) {}
    void mudar_titulo(std::string_view t) override { titulos.emplace_back(t); }
    void mudar_escala(float e) override { escala = e; }
    ui::EstadoDaUi& estado_da_ui() override { return gui_.estado(); }
    ui::PedidosDeRepintura* repintura() override { return nullptr; }
    std::vector<std::string> titulos;
    float escala = 0.0f;

private:
    teste::ImguiSemJanela& gui_;
};

class AplicativoTeste : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        instalar_localizador(&onde);
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        cofre->guardado = "segredo-guardado";
        a.credenciais = cofre;
        a.relogio = [] { return sys_days{2024y / March / 18} + hours{12}; };  // a Monday
        // The Renko tab's threads are recorded, never started: no test reaches the exchange.
        a.renko.acervo = "http://127.0.0.1:9";
        a.renko.lancar = [this](const std::string& nome, std::function<void()>) {
            threads_do_renko.push_back(nome);
            return true;
        };
        // The AI jobs run at once on the frame's thread, and never wait for real.
        a.ia.lancar = [](const std::string&, std::function<void()> corpo) {
            corpo();
            return true;
        };
        a.ia.esperar = [](seconds) {};
        app = Aplicativo::novo(std::move(a));
    }
    void TearDown() override {
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }
    void quadro() {
        gui.quadro_livre([&] { app->atualizar(janela); });
    }
    void clicar(const std::string& nome) {
        quadro();
        auto it = onde.itens.find(nome);
        ASSERT_NE(it, onde.itens.end()) << nome;
        gui.clicar_com(it->second.GetCenter(), [&] { quadro(); });
        gui.mover({700, 790});
    }
    std::vector<Pedido> postados() {
        std::vector<Pedido> v;
        while (auto p = pedidos.tentar_receber()) v.push_back(std::move(*p));
        return v;
    }
    static std::vector<std::uint32_t> tipos(const std::vector<Pedido>& v) {
        std::vector<std::uint32_t> t;
        for (const auto& p : v) t.push_back(tipo_do_pedido(p));
        return t;
    }
    void responder(Retorno r) { ASSERT_TRUE(retornos.enviar(std::move(r)).has_value()); }
    void carregar_pregao(std::vector<std::string> ativos) {
        ResumoDaFonte s;
        s.ativos = std::move(ativos);
        s.rotulo = "Pregão de 15/03/2024";
        s.selic = "informada nos ajustes";
        s.taxa = 0.1;
        s.data = 2024y / March / 15;
        responder(PregaoCarregado{s});
        quadro();
    }

    // A session of PETR4 and VALE3 with PETR4's map shown on the Detalhe tab.
    CalculoDoAtivo detalhe_com_petr4() {
        carregar_pregao({"PETR4", "VALE3"});
        CalculoDoAtivo petr;
        petr.ativo = "PETR4";
        petr.spot = 38.5;
        petr.mapa.linhas.resize(3);
        responder(AtivoCalculado{petr});
        app->aba = Aba::Detalhe;
        quadro();
        return petr;
    }

    // A session loaded, nothing running (no notice at the bottom of the window), Ajustes › Ordens open.
    void nas_ordens_dos_ajustes_sem_aviso() {
        detalhe_com_petr4();
        responder(RankingPronto{});
        quadro();
        ASSERT_FALSE(app->status.has_value());
        clicar("aba Ajustes");
        clicar("aba Ordens");
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    JanelaDeTeste janela{gui};
    LocalizadorDeItens onde;
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::shared_ptr<teste::CofreDeTeste> cofre = std::make_shared<teste::CofreDeTeste>();
    std::vector<std::string> threads_do_renko;
    std::unique_ptr<Aplicativo> app;
};

TEST_F(AplicativoTeste, PartidaPedeOPregaoDoDiaUtilAnterior) {
    EXPECT_EQ(app->status, "Iniciando...");
    EXPECT_EQ(app->titulo_enviado, "QOR");
    const auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    const auto* c = std::get_if<CarregarPregao>(&v[0]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->dia, 2024y / March / 15);  // Monday asks for Friday
    quadro();
    quadro();
    EXPECT_EQ(janela.titulos, std::vector<std::string>{"QOR — B3"});  // sent once
}

TEST_F(AplicativoTeste, AbaRenkoDaBinanceMontaASerieUmaVez) {
    clicar("mercado Binance");
    app->aba = Aba::Renko;
    quadro();
    quadro();
    EXPECT_EQ(threads_do_renko, std::vector<std::string>{"renko-montagem"});
    EXPECT_EQ(app->estado_renko.ambiente.acervo, "http://127.0.0.1:9");
    // Leaving the market stops nothing and starts nothing.
    clicar("mercado B3");
    quadro();
    EXPECT_EQ(threads_do_renko.size(), 1u);
    EXPECT_TRUE(app->estado_renko.iniciado);
}

TEST(DiaAnterior, PulaOFimDeSemana) {
    EXPECT_EQ(dia_anterior(2024y / March / 18), 2024y / March / 15);
    EXPECT_EQ(dia_anterior(2024y / March / 17), 2024y / March / 15);
    EXPECT_EQ(dia_anterior(2024y / March / 16), 2024y / March / 15);
    EXPECT_EQ(dia_anterior(2024y / March / 20), 2024y / March / 19);
}

TEST_F(AplicativoTeste, PregaoCarregadoPedeOAtivoEORankingEOsTextosDoStatus) {
    postados();
    responder(Progresso{"Buscando a taxa Selic no Banco Central..."});
    quadro();
    EXPECT_EQ(app->status, "Buscando a taxa Selic no Banco Central...");
    EXPECT_TRUE(onde.itens.contains("status"));
    carregar_pregao({"PETR4", "VALE3"});
    EXPECT_EQ(app->ativo_escolhido, "PETR4");
    EXPECT_EQ(app->status, "Calculando PETR4...");
    EXPECT_EQ(tipos(postados()), (std::vector<std::uint32_t>{8, 4}));

    // Two progress texts and the ranking waiting together leave no status.
    responder(Progresso{"a..."});
    responder(Progresso{"b..."});
    responder(RankingPronto{{LinhaRanking{}}});
    quadro();
    EXPECT_FALSE(app->status.has_value());
    EXPECT_EQ(app->linhas_ranking.size(), 1u);

    // A map for another asset is dropped; an error becomes the notice.
    CalculoDoAtivo outro;
    outro.ativo = "VALE3";
    app->status = "Calculando PETR4...";
    responder(AtivoCalculado{outro});
    responder(Erro{"Nenhum ativo passou no filtro de liquidez."});
    onde.itens.clear();
    quadro();
    EXPECT_FALSE(app->calculo_do_ativo.has_value());
    EXPECT_EQ(app->aviso, "Nenhum ativo passou no filtro de liquidez.");
    EXPECT_TRUE(onde.itens.contains("aviso"));
    EXPECT_FALSE(onde.itens.contains("status"));
}

TEST_F(AplicativoTeste, PregaoSemAtivosNaoPedeCalculoMasPedeRanking) {
    postados();
    app->ativo_escolhido = "XPTO3";
    carregar_pregao({});
    EXPECT_EQ(app->ativo_escolhido, "");
    EXPECT_EQ(tipos(postados()), (std::vector<std::uint32_t>{4}));
}

bool corpo_do_detalhe_desenhado() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (w->Active && std::string_view(w->Name).find("corpo_do_detalhe") != std::string_view::npos) return true;
    }
    return false;
}

TEST_F(AplicativoTeste, DetalheMostraOResultadoAnteriorEnquantoCalculaOutroAtivo) {
    const CalculoDoAtivo petr = detalhe_com_petr4();
    const auto corpo_desenhado = corpo_do_detalhe_desenhado;
    ASSERT_TRUE(corpo_desenhado());

    // Another asset chosen: until its map arrives, PETR4's stays on screen under the busy line.
    app->ativo_escolhido = "VALE3";
    app->pedir_calculo_do_ativo();
    onde.itens.clear();
    quadro();
    quadro();
    EXPECT_EQ(app->status, "Calculando VALE3...");
    EXPECT_TRUE(onde.itens.contains("status"));
    EXPECT_TRUE(corpo_desenhado());
    EXPECT_EQ(app->calculo_do_ativo->ativo, "PETR4");

    CalculoDoAtivo vale = petr;
    vale.ativo = "VALE3";
    responder(AtivoCalculado{vale});
    quadro();
    EXPECT_FALSE(app->status.has_value());
    EXPECT_EQ(app->calculo_do_ativo->ativo, "VALE3");
    EXPECT_TRUE(corpo_desenhado());
}

TEST_F(AplicativoTeste, TrocaDeMercadoPeloMenuEVolta) {
    carregar_pregao({"PETR4", "VALE3"});
    postados();
    app->aviso = "velho";
    clicar("mercado Binance");
    EXPECT_EQ(app->mercado, Mercado::Binance);
    EXPECT_EQ(app->aba, Aba::Detalhe);
    EXPECT_EQ(app->ativo_escolhido, "BTC");
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_EQ(app->status, "Baixando as opções de BTC da Binance...");
    EXPECT_EQ(tipos(postados()), (std::vector<std::uint32_t>{3}));
    quadro();  // the title follows on the next frame
    EXPECT_EQ(janela.titulos.back(), "QOR — Binance");
    ASSERT_TRUE(app->b3_guardado.has_value());

    // A crypto summary arriving after the switch back is dropped.
    clicar("mercado B3");
    EXPECT_EQ(app->mercado, Mercado::B3);
    EXPECT_EQ(app->ativo_escolhido, "PETR4");
    EXPECT_EQ(app->ativos_do_pregao, (std::vector<std::string>{"PETR4", "VALE3"}));
    EXPECT_EQ(app->resumo_fonte.selic, "informada nos ajustes");
    EXPECT_EQ(app->status, "Calculando PETR4...");
    quadro();
    EXPECT_EQ(janela.titulos.back(), "QOR — B3");
    postados();
    responder(CriptoCarregada{});
    quadro();
    EXPECT_TRUE(postados().empty());

    // Choosing the market already shown does nothing.
    app->aviso = "fica";
    clicar("mercado B3");
    EXPECT_EQ(app->aviso, "fica");
    EXPECT_TRUE(postados().empty());
}

TEST_F(AplicativoTeste, TrocaParaB3AntesDoPrimeiroPregaoRecarrega) {
    postados();
    clicar("mercado Deribit");
    postados();
    clicar("mercado B3");
    EXPECT_EQ(app->status, "Recarregando...");
    const auto v = postados();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(std::get<LerRetratoDeOpcoes>(v[0]).soltar);  // the exchange's option feed is let go
    EXPECT_EQ(std::get<CarregarPregao>(v[1]).dia, 2024y / March / 15);
}

// A start that could only reach an older session shows it; "Recarregar" then asks for the latest
// session again, not for the older one shown, which would keep it until a restart.
TEST_F(AplicativoTeste, RecarregarPedeOPregaoMaisRecente) {
    ResumoDaFonte s;
    s.ativos = {"PETR4"};
    s.rotulo = "Pregão de 14/03/2024";
    s.data = 2024y / March / 14;
    responder(PregaoCarregado{s});
    quadro();
    responder(RankingPronto{});
    app->aba = Aba::Ranking;
    quadro();
    postados();
    app->recarregar_mercado();  // what "Recarregar" does
    auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(std::get<CarregarPregao>(v[0]).dia, 2024y / March / 15);

    carregar_pregao({"PETR4"});  // the latest, 15/03
    responder(RankingPronto{});
    quadro();
    postados();
    app->recarregar_mercado();
    v = postados();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(std::get<CarregarPregao>(v[0]).dia, 2024y / March / 15);
}

TEST_F(AplicativoTeste, AjustesPeloMenuGravamERecarregam) {
    clicar("aba Ajustes");
    EXPECT_EQ(app->aba, Aba::Ajustes);
    postados();
    clicar("aba Aparência");
    clicar("Escuro");
    EXPECT_TRUE(app->ajustes.tema_escuro);
    EXPECT_NE(conteudo(config()).find("tema_escuro = true"), std::string::npos);
    EXPECT_TRUE(postados().empty());  // the theme reloads nothing

    clicar("escala +");
    EXPECT_FLOAT_EQ(app->ajustes.escala, 1.15f);
    quadro();  // the zoom follows on the next frame
    EXPECT_FLOAT_EQ(janela.escala, 1.15f);
    const auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<CarregarPregao>(v[0]));
    EXPECT_EQ(app->status, "Recarregando...");
}

// A setting of the computation changed while config.toml cannot be written: the market reloads at once
// (its request clears the notice line), and the session it brings back asks for a map (which clears it
// again); the failed save is still to be read, until a later save of the settings succeeds.
TEST_F(AplicativoTeste, FalhaAoGravarOsAjustesFicaAVistaAteGravarDeNovo) {
    clicar("aba Ajustes");
    ASSERT_FALSE(app->ajustes.taxa_manual);
    teste::falhar_renomeacao_para(config(), ENOSPC);
    clicar("Informar");  // the field opens for the rate, applied once confirmed
    quadro();
    ImGui::GetIO().AddInputCharactersUTF8("12,5");
    quadro();
    gui.tecla(ImGuiKey_Enter, true);
    quadro();
    gui.tecla(ImGuiKey_Enter, false);
    quadro();
    ASSERT_TRUE(app->ajustes.taxa_manual);
    EXPECT_EQ(app->status, "Recarregando...");
    carregar_pregao({"PETR4"});
    const auto falhas = [&] {
        return std::count_if(app->avisos_dos_arquivos.begin(), app->avisos_dos_arquivos.end(),
                             [](const std::string& a) { return a.starts_with("Não consegui gravar os ajustes: "); });
    };
    EXPECT_EQ(falhas(), 1);
    EXPECT_TRUE(onde.itens.contains(app->avisos_dos_arquivos.back()));
    EXPECT_EQ(conteudo(config()).find("taxa_manual"), std::string::npos);

    clicar("Selic do dia");  // saved this time
    EXPECT_EQ(falhas(), 0);
}

// A key of 40 characters typed one per frame into the AI's key field: the field keeps the keyboard the whole
// time, the market is not reloaded, and the key stored is the whole key.
TEST_F(AplicativoTeste, ChaveDaIaDigitadaFicaComOTecladoEGravaInteiraSemRecarregar) {
    nas_ordens_dos_ajustes_sem_aviso();
    postados();
    clicar("ia_chave");
    quadro();
    const std::string chave = "sk-iafalsa-0123456789abcdefghijklmnopqrs";
    ASSERT_EQ(chave.size(), 40u);
    for (const char c : chave) {
        const char letra[2] = {c, 0};
        ImGui::GetIO().AddInputCharactersUTF8(letra);
        quadro();
    }
    gui.tecla(ImGuiKey_Enter, true);
    quadro();
    gui.tecla(ImGuiKey_Enter, false);
    quadro();
    EXPECT_EQ(app->ajustes.ia_chave, chave);
    EXPECT_EQ(cofre->outros["ia_chave"], chave);
    EXPECT_TRUE(postados().empty());  // no reload of the market for a key
    EXPECT_FALSE(app->status.has_value());
}

// The notice that said the AI key was missing goes once the key is typed in Ajustes: it never stands over
// settings that no longer lack it.
TEST_F(AplicativoTeste, AvisoDaChaveQueFaltaSaiQuandoAChaveEDigitada) {
    nas_ordens_dos_ajustes_sem_aviso();
    app->ajustes.ia_servidor_prompt = "https://prompts.example";
    app->ajustes.ia_acesso = "token-de-teste";
    app->ajustes.ia_chave.clear();
    app->ia.aba.marcados = {"PETR4"};
    clicar("ia_chave");
    quadro();
    app->pedir_analise_da_ia();
    ASSERT_EQ(app->aviso, "Falta a chave da IA para a análise: informe nos Ajustes, em \"Análise da IA\".");
    quadro();
    ImGui::GetIO().AddInputCharactersUTF8("sk-iafalsa-0123456789");
    quadro();
    gui.tecla(ImGuiKey_Enter, true);
    quadro();
    gui.tecla(ImGuiKey_Enter, false);
    quadro();
    ASSERT_EQ(app->ajustes.ia_chave, "sk-iafalsa-0123456789");
    EXPECT_FALSE(app->aviso.has_value()) << *app->aviso;
}

// A notice that appears while a field is being typed (a background request's status) leaves the keyboard
// where it is.
TEST_F(AplicativoTeste, AvisoQueApareceNaoTiraOTecladoDoCampo) {
    nas_ordens_dos_ajustes_sem_aviso();
    clicar("ia_modelo_b3");
    quadro();
    const ImGuiID campo = ImGui::GetActiveID();
    ASSERT_NE(campo, 0u);
    app->status = "Baixando as opções de BTC da Binance...";
    quadro();
    quadro();
    EXPECT_EQ(ImGui::GetActiveID(), campo);
}

// The Bitcoin chart's bars fail (the exchange's klines): the failure is told on the chart, never as the notice
// that followed the user to Deribit › Opções; bars that arrive take it away.
TEST_F(AplicativoTeste, FalhaDosCandlesDoBitcoinFicaNoGrafico) {
    clicar("mercado Deribit");
    clicar("aba Gráfico");
    postados();
    responder(Erro{"Não consegui os klines do BTC: HTTP 451", origem_do_pedido(BuscarCandles{{}, "BTC", 15})});
    quadro();
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_TRUE(onde.itens.contains("Não consegui os klines do BTC: HTTP 451") ||
                app->falhas_de_fundo.da_aba(Aba::Grafico) ==
                    std::vector<std::string>{"Não consegui os klines do BTC: HTTP 451"});
    clicar("aba Opções");
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_TRUE(app->falhas_de_fundo.da_aba(Aba::Opcoes).empty());
    responder(Candles{"BTC", {data::Candle{}}, 15});
    quadro();
    EXPECT_TRUE(app->falhas_de_fundo.da_aba(Aba::Grafico).empty());
    // Whoever asked for the bars, the tab or its pulse, their failure is the chart's.
    EXPECT_EQ(fundo_do_pedido(BuscarCandles{}), DeFundo::Grafico);
}

// After a 429 the Binance chain is not read, so BTC has no map: Detalhe says the exchange asked for a pause and
// for how long, never the invitation to choose an asset that is chosen.
TEST_F(AplicativoTeste, DetalheComBtcDizAPausaDaBinance) {
    carregar_pregao({"PETR4"});
    clicar("mercado Binance");
    ASSERT_EQ(app->ativo_escolhido, "BTC");
    // On a day of the test's own, before the app's clock, so that nothing else in the process sees this pause in
    // force.
    const auto agora = sys_days{2024y / March / 11} + hours{12};
    data::pausas_da_binance()->registrar("http://127.0.0.1:1", 429, seconds{120}, agora);
    responder(Erro{"Não consegui carregar a Binance: HTTP 429", origem_do_pedido(CarregarCripto{})});
    app->aba = Aba::Detalhe;
    quadro();
    EXPECT_EQ(telas::espera_do_mapa(true, app->ativo_escolhido, agora),
              "Sem o mapa de BTC: A Binance pediu pausa (HTTP 429) e o app não manda nada a ela por mais 120 s.");
    data::pausas_da_binance()->liberar("http://127.0.0.1:1");
}

// With no map and nothing on its way, Detalhe never says it is calculating: after a failed B3 load it says the
// failure and that Recarregar tries again; after a failed Binance chain (the exchange's pause over), the failure
// and the time the app asks again by itself. A new load brings "Calculando…" back.
TEST_F(AplicativoTeste, DetalheSemMapaDizOQueOParouEQuandoTentaDeNovo) {
    // The texts Detalhe showed in one frame that start with `inicio`.
    const auto mostrado = [&](std::string_view inicio) {
        onde.itens.clear();
        quadro();
        std::vector<std::string> t;
        for (const auto& [nome, r] : onde.itens) {
            if (nome.starts_with(inicio)) t.push_back(nome);
        }
        return t;
    };
    app->ativo_escolhido = "PETR4";
    app->aba = Aba::Detalhe;
    const std::string falha_b3 = "Não consegui carregar a B3: a B3 (posições em aberto) não respondeu para o pregão "
                                 "de 15/03/2024: sem conexão com a rede";
    responder(Erro{falha_b3, origem_do_pedido(CarregarPregao{})});
    EXPECT_TRUE(mostrado("Calculando").empty());
    EXPECT_EQ(mostrado("Sem o mapa de PETR4"),
              std::vector<std::string>{"Sem o mapa de PETR4. " + falha_b3 +
                                       ". Para tentar de novo, clique em Recarregar, no Ranking."});
    app->recarregar_mercado();
    EXPECT_EQ(mostrado("Calculando"), std::vector<std::string>{"Calculando o mapa de PETR4..."});

    carregar_pregao({"PETR4"});
    clicar("mercado Binance");
    ASSERT_EQ(app->ativo_escolhido, "BTC");
    app->aba = Aba::Detalhe;
    EXPECT_EQ(mostrado("Calculando"), std::vector<std::string>{"Calculando o mapa de BTC..."});
    const std::string falha_btc = "Não consegui carregar a Binance: a Binance (opções) respondeu com erro: limite de "
                                  "pedidos atingido (HTTP 429)";
    responder(Erro{falha_btc, origem_do_pedido(CarregarCripto{})});
    EXPECT_TRUE(mostrado("Calculando").empty());
    const auto sem_mapa = mostrado("Sem o mapa de BTC. " + falha_btc + ". Nova tentativa às ");
    ASSERT_EQ(sem_mapa.size(), 1u);
    EXPECT_TRUE(sem_mapa[0].ends_with(".")) << sem_mapa[0];
}

// The chosen expiry died and the map moved to the next one: that is told beside the map as information, never
// as a "Não deu:" notice.
TEST_F(AplicativoTeste, VencimentoQueVenceuEInformacaoNoDetalhe) {
    carregar_pregao({"PETR4"});
    clicar("mercado Binance");
    CalculoDoAtivo btc = teste::amostra_do_detalhe_btc();
    btc.recado = "O vencimento de 11/12/2026 já expirou; o mapa passou para o de 18/12/2026.";
    responder(AtivoCalculado{btc});
    app->aba = Aba::Detalhe;
    quadro();
    quadro();
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_TRUE(onde.itens.contains("recado do mapa"));
}

TEST_F(AplicativoTeste, RecolherOMenuGravaNoConfig) {
    clicar("Recolher o menu");
    EXPECT_TRUE(app->ajustes.menu_recolhido);
    EXPECT_NE(conteudo(config()).find("menu_recolhido = true"), std::string::npos);
    for (int i = 0; i < 30; ++i) quadro();  // the animation ends in the compact menu
    EXPECT_TRUE(onde.itens.contains("Abrir o menu"));
}

TEST_F(AplicativoTeste, CofreDeSenhasLidoNaPartidaENaoAOCadaGravacao) {
    EXPECT_EQ(app->ajustes.binance_segredo, "segredo-guardado");
    EXPECT_EQ(cofre->leituras, 1);
    clicar("Recolher o menu");
    for (int i = 0; i < 30; ++i) quadro();
    clicar("Abrir o menu");
    EXPECT_FALSE(app->ajustes.menu_recolhido);
    EXPECT_NE(conteudo(config()).find("menu_recolhido = false"), std::string::npos);
    EXPECT_EQ(cofre->leituras, 1);
    EXPECT_EQ(cofre->gravacoes, 0);
    EXPECT_EQ(cofre->guardado, "segredo-guardado");
}

TEST_F(AplicativoTeste, AssinaturaDoGraficoSoNaAbaGraficoComAtivo) {
    carregar_pregao({"PETR4"});
    quadro();
    {
        std::lock_guard l(app->assinatura_candles->trava);
        EXPECT_FALSE(app->assinatura_candles->assinatura.has_value());
    }
    clicar("aba Gráfico");
    std::lock_guard l(app->assinatura_candles->trava);
    ASSERT_TRUE(app->assinatura_candles->assinatura.has_value());
    EXPECT_EQ(app->assinatura_candles->assinatura->ativo, "PETR4");
    EXPECT_EQ(app->assinatura_candles->assinatura->minutos, 5u);
}

TEST_F(AplicativoTeste, CandlesDeOutroIntervaloNaoVoltamOGrafico) {
    carregar_pregao({"PETR4"});
    app->intervalo_do_grafico = 15;
    data::Candle c;
    c.fechamento = 10.0;
    responder(Candles{"PETR4", {c}, 5});  // asked before the user chose 15 minutes
    quadro();
    EXPECT_EQ(app->intervalo_do_grafico, 15u);
    EXPECT_FALSE(app->candles_do_grafico.has_value());
    responder(Candles{"PETR4", {c, c}, 15});
    quadro();
    ASSERT_TRUE(app->candles_do_grafico.has_value());
    EXPECT_EQ(app->candles_do_grafico->candles.size(), 2u);
}

TEST_F(AplicativoTeste, FalhaDoPulsoDoGraficoNaoApagaStatusNemAviso) {
    carregar_pregao({"PETR4"});
    ASSERT_EQ(app->status, "Calculando PETR4...");
    const Erro do_pulso{"HTTP 503", origem_do_pedido(BuscarCandles{{}, "PETR4", 5, std::make_shared<const FichaDoPulso>()})};
    responder(do_pulso);
    quadro();
    EXPECT_EQ(app->status, "Calculando PETR4...");
    EXPECT_FALSE(app->aviso.has_value());

    responder(Erro{"Não consegui carregar a B3: fora"});
    quadro();
    EXPECT_FALSE(app->status.has_value());
    responder(do_pulso);
    quadro();
    EXPECT_EQ(app->aviso, "Não consegui carregar a B3: fora");

    // It is the chart's own line, seen on the chart and nowhere else, even with nothing else to say.
    app->aviso.reset();
    responder(do_pulso);
    quadro();
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_EQ(app->falhas_de_fundo.da_aba(Aba::Grafico), std::vector<std::string>{"HTTP 503"});
    EXPECT_TRUE(app->falhas_de_fundo.da_aba(Aba::Opcoes).empty());
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// The ranking tab: a changed filter is saved once; a NaN distance from the file is mended once
// and not saved again on every frame; the search text is never saved.
TEST_F(AplicativoTeste, FiltrosDoRankingGravamUmaVez) {
    carregar_pregao({"PETR4"});
    responder(RankingPronto{{LinhaRanking{}}});
    quadro();
    app->aba = Aba::Ranking;

    app->filtros_na_tela.busca = "PET";
    quadro();
    EXPECT_EQ(app->ajustes.ranking.busca, "");
    EXPECT_FALSE(std::filesystem::exists(config()));

    app->filtros_na_tela.perto_pct = 0.1;
    quadro();
    EXPECT_EQ(app->ajustes.ranking.perto_pct, 0.1);
    ASSERT_TRUE(std::filesystem::exists(config()));
    std::filesystem::remove(config());
    quadro();
    EXPECT_FALSE(std::filesystem::exists(config()));  // nothing changed: no second save

    app->ajustes.ranking.perto_pct = std::numeric_limits<double>::quiet_NaN();
    app->filtros_na_tela.perto_pct = std::numeric_limits<double>::quiet_NaN();
    quadro();
    EXPECT_FALSE(std::isnan(app->filtros_na_tela.perto_pct));
    EXPECT_TRUE(std::filesystem::exists(config()));
    std::filesystem::remove(config());
    quadro();
    quadro();
    EXPECT_FALSE(std::filesystem::exists(config()));
}

// ---- the AI analysis ----

const std::string kChaveIa = "sk-chave-que-nao-pode-vazar-123";
const std::string kAcessoIa = "token-do-prompt-que-nao-pode-vazar-456";

DadosAnaliseB3 dados_de(std::string ticker) {
    DadosAnaliseB3 d;
    d.ticker = std::move(ticker);
    d.instante = local_days{2024y / March / 18} + hours{12};
    d.preco_agora = 40;
    d.fechamento = 39.5;
    d.data_pregao = 2024y / March / 15;
    d.vencimento = 2024y / April / 19;
    d.cadeia = {{"PETRD400", 40, 100, 0.3, 0.5, 1.5, 1.5, d.vencimento, false}};
    return d;
}

class AnaliseDaIaTeste : public AplicativoTeste {
protected:
    void SetUp() override {
        AplicativoTeste::SetUp();
        app->ajustes.ia_chave = kChaveIa;
        app->ajustes.ia_acesso = kAcessoIa;
        app->ajustes.ia_servidor_chat = chat.endereco();
        app->ajustes.ia_servidor_prompt = prompt.endereco();
        prompt.responder(teste::PromptFalso::prompt("siga o método", "v2"));
        carregar_pregao({"PETR4", "VALE3"});
        postados();
    }
    std::uint64_t pedir(std::set<std::string> marcados) {
        app->ia.aba.marcados = std::move(marcados);
        app->pedir_analise_da_ia();
        const auto v = postados();
        EXPECT_EQ(v.size(), 1u);
        const auto* d = v.empty() ? nullptr : std::get_if<DadosParaIa>(&v[0]);
        EXPECT_NE(d, nullptr);
        return d ? d->lote : 0;
    }
    teste::ChatFalso chat;
    teste::PromptFalso prompt;
};

TEST_F(AnaliseDaIaTeste, DoPedidoAoArquivoEAoAcompanhamento) {
    chat.responder(teste::ChatFalso::resposta(
        R"({"analise":"plano","pontos":[{"quando":"hoje","preco":41},{"quando":"proximo","preco":39}],)"
        R"("gatilhos":[{"quando":"hoje","direcao":"alta","nivel":41,"pernas":[{"simbolo":"PETRD400","acao":"compra"}]}]})"));
    const auto lote = pedir({"PETR4", "VALE3"});
    EXPECT_EQ(app->status, "Juntando os dados para a IA...");
    responder(DadosDoAtivo{"VALE3", lote, std::string("cadeia de VALE3: sem séries")});
    responder(DadosDoAtivo{"PETR4", lote, dados_de("PETR4")});
    quadro();

    ASSERT_EQ(app->ia.carteira.analises.size(), 1u);
    const auto& a = app->ia.carteira.analises[0];
    EXPECT_EQ(a.ticker, "PETR4");
    EXPECT_EQ(a.prompt_versao, "v2");
    EXPECT_EQ(a.gatilhos.at(0).pernas.at(0).referencia, 1.5);
    EXPECT_EQ(app->ia.trabalhos->copiar_mapa().at("VALE3"), (SituacaoItem{Mensagem{"cadeia de VALE3: sem séries"}}));
    EXPECT_EQ(app->ia.aba.marcados, (std::set<std::string>{"VALE3"}));  // the analysed asset is unmarked
    auto lido = ia::ler_simulador_ia(pasta_de_estado());
    EXPECT_EQ(lido.registro, app->ia.carteira);

    // The follow-up is asked for once, then its reply is kept by identity.
    auto v = postados();
    ASSERT_EQ(tipos(v), (std::vector<std::uint32_t>{16}));
    const auto& pedido = std::get<AcompanharPlanos>(v[0]);
    ASSERT_EQ(pedido.planos.size(), 1u);
    quadro();
    EXPECT_TRUE(postados().empty());
    PlanoConferido c{pedido.planos[0].chave, {data::Tocado{true, {}, {}, {}, false, false}}, {}, std::nullopt};
    responder(PlanosAcompanhados{{c}, {}, {}});
    quadro();
    EXPECT_TRUE(app->ia.carteira.analises[0].pontos[0].toque->tocado);
    EXPECT_TRUE(ia::ler_simulador_ia(pasta_de_estado()).registro.analises[0].pontos[0].toque);

    // Data of that batch arriving after a new request is not analysed again.
    const auto novo = pedir({"VALE3"});
    responder(DadosDoAtivo{"PETR4", lote, dados_de("PETR4")});
    quadro();
    EXPECT_EQ(chat.chamadas(), 1u);
    EXPECT_NE(novo, lote);
}

// What every request needs is checked before anything is asked, collected or paid for, and
// the notice names what is missing and where to enter it.
TEST_F(AnaliseDaIaTeste, FaltaDeChaveTokenOuEnderecoEDitaAntesDeQualquerPedido) {
    struct Caso {
        std::string chave, acesso, prompt;
        std::string aviso;
    } casos[] = {
        {"", kAcessoIa, "p", "Falta a chave da IA para a análise: informe nos Ajustes, em \"Análise da IA\"."},
        {"  ", "", "p", "Falta a chave da IA e o acesso ao serviço de prompts para a análise: informe nos Ajustes, em "
                        "\"Análise da IA\"."},
        {kChaveIa, kAcessoIa, "", "Falta o endereço do serviço de prompts para a análise: informe nos Ajustes, em "
                                  "\"Análise da IA\"."},
    };
    for (const auto& c : casos) {
        app->ajustes.ia_chave = c.chave;
        app->ajustes.ia_acesso = c.acesso;
        app->ajustes.ia_servidor_prompt = c.prompt.empty() ? "" : prompt.endereco();
        app->ia.aba.marcados = {"PETR4"};
        app->pedir_confirmacao_da_analise();
        EXPECT_FALSE(app->ia.confirmar_analise || app->ia.confirmar_mercado_fechado);
        app->pedir_analise_da_ia();
        EXPECT_EQ(app->aviso, c.aviso);
        EXPECT_TRUE(postados().empty());
    }
    // Data already on its way meets the same check in the job: no request with an empty token.
    app->ajustes.ia_chave = kChaveIa;
    app->ajustes.ia_servidor_prompt = prompt.endereco();
    const auto lote = pedir({"PETR4"});
    app->ajustes.ia_chave.clear();
    responder(DadosDoAtivo{"PETR4", lote, dados_de("PETR4")});
    quadro();
    ASSERT_FALSE(app->ia.trabalhos->trabalho_pendente());
    EXPECT_EQ(app->ia.trabalhos->copiar_mapa().at("PETR4"),
              (SituacaoItem{Mensagem{"Falta a chave da IA para a análise: informe nos Ajustes, em \"Análise da IA\"."}}));
    EXPECT_EQ(prompt.chamadas(), 0u);
    EXPECT_EQ(chat.chamadas(), 0u);
}

// A request the window could not serve whole is refused before anything is asked or paid
// for: more assets than one request carries, or an asset already analysed in that minute
// (the file keeps one analysis per asset and minute).
TEST_F(AnaliseDaIaTeste, PedidoQueNaoSeriaAtendidoInteiroERecusadoAntes) {
    app->ia.aba.marcados = {"A", "B", "C", "D", "E", "F"};
    app->pedir_confirmacao_da_analise();
    EXPECT_FALSE(app->ia.confirmar_analise || app->ia.confirmar_mercado_fechado);
    app->pedir_analise_da_ia();
    EXPECT_EQ(app->aviso, "Marque no máximo 5 ativos por análise: há 6 marcados.");
    EXPECT_TRUE(postados().empty());

    // A retrospective analysis at 11:30, then the same hour again.
    chat.responder(teste::ChatFalso::resposta(R"({"analise":"plano","pontos":[{"quando":"hoje","preco":41}]})"));
    app->ia.aba.usar_horario = true;
    app->ia.aba.hora = 11;
    app->ia.aba.minuto = 30;
    const auto lote = pedir({"PETR4"});
    auto dados = dados_de("PETR4");
    dados.instante = local_days{2024y / March / 15} + 11h + 30min;
    responder(DadosDoAtivo{"PETR4", lote, dados});
    quadro();
    ASSERT_FALSE(app->ia.trabalhos->trabalho_pendente());
    quadro();
    {
        const auto m = app->ia.trabalhos->copiar_mapa();
        const auto* falha = std::get_if<Mensagem>(&m.at("PETR4"));
        ASSERT_EQ(app->ia.carteira.analises.size(), 1u) << (falha ? falha->texto : "");
    }
    postados();  // the follow-up of the new plan
    app->ia.aba.marcados = {"PETR4", "VALE3"};
    app->pedir_analise_da_ia();
    EXPECT_TRUE(app->aviso && app->aviso->starts_with("Já há uma análise de PETR4 às 11:30 de ")) << app->aviso.value_or("");
    EXPECT_TRUE(postados().empty());
    EXPECT_EQ(chat.chamadas(), 1u);
    app->ia.aba.minuto = 31;  // another minute is another analysis
    pedir({"PETR4"});
}

TEST_F(AnaliseDaIaTeste, SegredosDaIaNuncaVaoParaArquivoExportacaoOuTexto) {
    // Servers that echo the key and the token back in their refusals.
    chat.responder_em_sequencia({teste::ChatFalso::recusa(401, "{\"error\":\"" + kChaveIa + "\"}"),
                                 teste::ChatFalso::recusa(500, "invalid key " + kChaveIa)});
    const auto lote = pedir({"PETR4", "VALE3"});
    responder(DadosDoAtivo{"PETR4", lote, dados_de("PETR4")});
    responder(DadosDoAtivo{"VALE3", lote, dados_de("VALE3")});
    quadro();
    ASSERT_FALSE(app->ia.trabalhos->trabalho_pendente());
    std::string textos = app->aviso.value_or("") + app->status.value_or("");
    for (const auto& [t, s] : app->ia.trabalhos->copiar_mapa()) {
        if (const auto* m = std::get_if<Mensagem>(&s)) textos += m->texto + "\n";
    }
    // What the service said, in English, stays in the diagnostic output.
    EXPECT_NE(textos.find("a IA recusou o pedido (HTTP 500)"), std::string::npos) << textos;
    EXPECT_EQ(textos.find("invalid key"), std::string::npos) << textos;
    prompt.responder({403, {}, "{\"error\":\"acesso " + kAcessoIa + " vencido\"}", {}});
    app->ia.aba.marcados = {"ITUB4"};
    app->pedir_analise_da_ia();
    responder(DadosDoAtivo{"ITUB4", app->ia.trabalhos->lote(), dados_de("ITUB4")});
    quadro();
    for (const auto& [t, s] : app->ia.trabalhos->copiar_mapa()) {
        if (const auto* m = std::get_if<Mensagem>(&s)) textos += m->texto + "\n";
    }
    EXPECT_NE(textos.find("vencido"), std::string::npos) << textos;

    // A successful reply that holds the token in a field of the wrong type, which the
    // reader quotes in its refusal.
    prompt.responder({200, {}, R"({"prompt":"p","dias":")" + kAcessoIa + R"("})", {}});
    app->ia.aba.marcados = {"BBAS3"};
    app->pedir_analise_da_ia();
    responder(DadosDoAtivo{"BBAS3", app->ia.trabalhos->lote(), dados_de("BBAS3")});
    quadro();
    const auto mapa = app->ia.trabalhos->copiar_mapa();
    const auto* estranha = std::get_if<Mensagem>(&mapa.at("BBAS3"));
    ASSERT_NE(estranha, nullptr);
    EXPECT_TRUE(estranha->texto.starts_with("resposta estranha do servidor: ")) << estranha->texto;
    textos += estranha->texto + "\n";

    // An address with a user before the host sends nothing, not even to this machine.
    prompt.responder(teste::PromptFalso::prompt("siga o método", "v2"));
    const auto pedidos_ao_chat = chat.chamadas();
    app->ajustes.ia_servidor_chat = "http://usuario:senha@" + chat.endereco().substr(std::string("http://").size());
    app->ia.aba.marcados = {"ABEV3"};
    app->pedir_analise_da_ia();
    responder(DadosDoAtivo{"ABEV3", app->ia.trabalhos->lote(), dados_de("ABEV3")});
    quadro();
    const auto mapa_usuario = app->ia.trabalhos->copiar_mapa();
    const auto* com_usuario = std::get_if<Mensagem>(&mapa_usuario.at("ABEV3"));
    ASSERT_NE(com_usuario, nullptr);
    EXPECT_NE(com_usuario->texto.find("usuário ou senha"), std::string::npos) << com_usuario->texto;
    EXPECT_EQ(chat.chamadas(), pedidos_ao_chat);
    app->ajustes.ia_servidor_chat = chat.endereco();

    // A settings file that moves the AI addresses: an address in the clear is refused, and a
    // new server does not inherit the key and the token entered for the old one.
    escrever(dados() / "inseguro.toml", "ia_servidor_chat = \"http://ia.example.com\"\n");
    auto inseguro = importar_pacote(dados() / "inseguro.toml", app->ajustes, verificadores_de_estado());
    ASSERT_FALSE(inseguro);
    EXPECT_NE(inseguro.error().find("https://"), std::string::npos) << inseguro.error();
    escrever(dados() / "outro.toml", "ia_servidor_chat = \"https://ia.example.com\"\n"
                                     "ia_servidor_prompt = \"https://prompts.example.com/APIApp\"\n");
    auto outro = importar_pacote(dados() / "outro.toml", app->ajustes, verificadores_de_estado());
    ASSERT_TRUE(outro) << outro.error();
    EXPECT_EQ(outro->ajustes.ia_chave, "");
    EXPECT_EQ(outro->ajustes.ia_acesso, "");
    EXPECT_NE(mensagem_importacao(outro, dados() / "outro.toml").find("a chave da IA foi apagada"), std::string::npos);
    escrever(dados() / "mesmo.toml", "ia_servidor_chat = \"" + chat.endereco() + "/\"\n");
    auto mesmo = importar_pacote(dados() / "mesmo.toml", app->ajustes, verificadores_de_estado());
    ASSERT_TRUE(mesmo) << mesmo.error();
    EXPECT_EQ(mesmo->ajustes.ia_chave, kChaveIa);
    EXPECT_EQ(mesmo->ajustes.ia_acesso, kAcessoIa);

    // The settings saved as the window saves them, and exported.
    GuardaDosAjustes guarda(cofre);
    (void)guarda.carregar();
    ASSERT_TRUE(guarda.gravar(app->ajustes));
    EXPECT_EQ(cofre->outros["ia_chave"], kChaveIa);
    EXPECT_EQ(cofre->outros["ia_acesso"], kAcessoIa);
    EXPECT_EQ(guarda.carregar().ajustes.ia_chave, kChaveIa);
    ASSERT_TRUE(exportar_pacote(app->ajustes, dados() / "exportado.json"));

    std::string tudo = textos;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dados())) {
        if (e.is_regular_file()) tudo += conteudo(e.path());
    }
    EXPECT_NE(tudo.find("qor_exportado"), std::string::npos);  // the package is among what is searched
    EXPECT_EQ(tudo.find(kChaveIa), std::string::npos);
    EXPECT_EQ(tudo.find(kAcessoIa), std::string::npos);
    // Requests carry them only in their Authorization headers.
    for (const auto& p : chat.servidor.pedidos()) {
        EXPECT_EQ(p.corpo.find(kChaveIa), std::string::npos);
        EXPECT_EQ(p.cabecalho("Authorization"), "Bearer " + kChaveIa);
    }
    for (const auto& p : prompt.servidor.pedidos()) EXPECT_EQ(p.consulta.find(kAcessoIa), std::string::npos);
}

TEST_F(AplicativoTeste, AbaDaAnaliseMontaAListaPedeAsBarrasEGuardaOAtivoFixo) {
    carregar_pregao({"PETR4", "VALE3"});
    postados();
    app->status.reset();  // the asset's calculation came back
    app->aviso = "o mapa de VALE3 falhou";  // an old failure must not read as the list's
    app->ia.carteira = teste::amostra_de_analises();
    app->aba = Aba::AnaliseIa;
    quadro();
    // The list is asked for once for the loaded session, while the busy line stands.
    EXPECT_EQ(tipos(postados()), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(app->status, "Montando a lista de ativos...");
    EXPECT_FALSE(app->aviso.has_value());
    quadro();
    EXPECT_TRUE(postados().empty());

    AtivosListados lista;
    lista.data = 2024y / March / 15;
    for (const char* t : {"VALE3", "PETR4"}) {
        LinhaAtivo l;
        l.ticker = t;
        l.volume = std::string_view(t) == "PETR4" ? 9e8 : 5e8;
        lista.linhas.push_back(l);
    }
    responder(std::move(lista));
    quadro();
    ASSERT_TRUE(app->ia.lista_de_ativos);
    EXPECT_FALSE(app->status);
    // The first analysed asset by volume is fixed and saved; its bars are asked for with the market open.
    EXPECT_EQ(app->ia.aba.escolhido, "PETR4");
    EXPECT_EQ(app->ajustes.ia_escolhido, "PETR4");
    auto v = postados();
    ASSERT_EQ(tipos(v), (std::vector<std::uint32_t>{7}));
    const auto& barras = std::get<BuscarCandlesDoAtivo>(v[0]);
    EXPECT_EQ(barras.ativo, "PETR4");
    EXPECT_TRUE(barras.atualizar);  // Monday noon
    // Bars of another asset are dropped; the shown asset's are kept.
    responder(CandlesDoAtivo{"VALE3", {}});
    quadro();
    EXPECT_FALSE(app->ia.barras_da_analise);
    responder(CandlesDoAtivo{"PETR4", teste::amostra_de_barras_15_min()});
    quadro();
    ASSERT_TRUE(app->ia.barras_da_analise);
    EXPECT_EQ(app->ia.barras_da_analise->ativo, "PETR4");
    EXPECT_TRUE(postados().empty());  // not again before 300 s

    // A new session drops the list; a failed rebuild is shown in the empty tab until the next request.
    carregar_pregao({"PETR4", "VALE3"});
    EXPECT_FALSE(app->ia.lista_de_ativos);
    postados();
    app->status.reset();
    quadro();
    EXPECT_EQ(tipos(postados()), (std::vector<std::uint32_t>{5}));
    responder(Erro{"sem fechamentos"});
    quadro();
    EXPECT_EQ(app->ia.falha_da_lista, "sem fechamentos");
    EXPECT_EQ(app->aviso, "sem fechamentos");
    quadro();
    EXPECT_TRUE(postados().empty());  // no new request for the same session by itself
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// Whether a request reads an exchange (the crypto chain, its snapshot, settlements, the accounts, Bitcoin bars).
bool le_corretora(const Pedido& p) {
    if (const auto* c = std::get_if<BuscarCandles>(&p)) return c->ativo == "BTC";
    if (const auto* c = std::get_if<CalcularAtivo>(&p)) return c->ativo == "BTC";
    return std::holds_alternative<CarregarCripto>(p) || std::holds_alternative<LerRetratoDeOpcoes>(p) ||
           std::holds_alternative<BuscarLiquidacoes>(p) || std::holds_alternative<LerContaDeOpcoes>(p) ||
           std::holds_alternative<LerContaDeFuturos>(p) || std::holds_alternative<LerFluxoDeCandles>(p);
}

// B3 → Binance → Deribit → B3 with the exchange unreachable: every tab shown is one the menu offers, and
// back on B3 nothing reads an exchange, whatever tab the state holds.
TEST_F(AplicativoTeste, VoltaParaAB3SemNadaDaCorretora) {
    carregar_pregao({"PETR4"});
    postados();
    app->ajustes.binance_ambiente = Ambiente::Real;
    app->ajustes.binance_chave = "chave";
    app->ajustes.binance_segredo = "segredo";
    const auto na_tela = [&] { return mercado_oferece(app->mercado, app->aba); };

    // The exchange is unreachable: every request that reads it fails as the worker answers it, and
    // the answers arrive late, after the next switch.
    std::vector<Erro> a_caminho;
    const auto falhar = [&](const std::vector<Pedido>& v) {
        for (const auto& p : v) {
            if (!le_corretora(p)) continue;
            a_caminho.push_back(Erro{"HTTP 503", origem_do_pedido(p)});
        }
    };

    clicar("mercado Binance");
    EXPECT_TRUE(na_tela());
    clicar("aba Posições");
    ASSERT_EQ(app->aba, Aba::Posicoes);
    const auto na_binance = postados();
    EXPECT_TRUE(std::ranges::any_of(na_binance, [](const Pedido& p) {
        return std::holds_alternative<LerContaDeOpcoes>(p) && std::get<LerContaDeOpcoes>(p).de_fundo;
    }));  // the account timer runs where its market is shown, as a background reading
    falhar(na_binance);

    clicar("mercado Deribit");
    EXPECT_EQ(app->aba, Aba::Detalhe);  // Deribit has no positions tab
    app->aba = Aba::Opcoes;
    quadro();
    falhar(postados());
    clicar("mercado B3");
    EXPECT_TRUE(na_tela()) << rotulo_da_aba(app->aba);
    EXPECT_EQ(app->aba, Aba::Ranking);
    postados();

    // Back on B3, with a request running and the automatic day list pending, the late failures of the
    // exchange's readings touch neither.
    app->status = "Vendo se a B3 já publicou o pregão de 18/03...";
    app->candidatos.depois_do_pregao = DepoisDoPregao::MontarListaSeFaltar;
    app->aviso.reset();
    ASSERT_FALSE(a_caminho.empty());
    for (auto& e : a_caminho) responder(std::move(e));
    quadro();
    EXPECT_EQ(app->status, "Vendo se a B3 já publicou o pregão de 18/03...");
    EXPECT_EQ(app->candidatos.depois_do_pregao, DepoisDoPregao::MontarListaSeFaltar);
    EXPECT_FALSE(app->aviso.has_value());

    // Even a tab of another market left in the state reads no exchange on B3.
    for (const Aba a : {Aba::Posicoes, Aba::Opcoes, Aba::Simulador}) {
        app->aba = a;
        app->ultima_consulta_conta.reset();
        quadro();
        quadro();
        for (const auto& p : postados()) EXPECT_FALSE(le_corretora(p)) << rotulo_da_aba(a) << " " << tipo_do_pedido(p);
        app->aba = Aba::Ranking;
    }
}

// The chosen asset's map fails: Detalhe shows that failure, never the previous asset's numbers under the
// new name; a failure of another ticker's map changes nothing there.
TEST_F(AplicativoTeste, DetalheMostraAFalhaDoMapaDoAtivoEscolhido) {
    const CalculoDoAtivo petr = detalhe_com_petr4();
    ASSERT_TRUE(corpo_do_detalhe_desenhado());

    app->ativo_escolhido = "VALE3";
    app->pedir_calculo_do_ativo();
    responder(Erro{"PETR4 sem cadeia", origem_do_pedido(CalcularAtivo{{}, "PETR4", {}})});  // an older request's
    quadro();
    EXPECT_TRUE(corpo_do_detalhe_desenhado());
    responder(Erro{"VALE3 não tem opções negociadas no pregão.", origem_do_pedido(CalcularAtivo{{}, "VALE3", {}})});
    quadro();
    quadro();
    EXPECT_FALSE(corpo_do_detalhe_desenhado());
    ASSERT_TRUE(app->falha_do_mapa.has_value());
    EXPECT_EQ(app->falha_do_mapa->first, "VALE3");
    EXPECT_EQ(app->aviso, "VALE3 não tem opções negociadas no pregão.");

    // Asking again forgets the failure; the new map shows.
    app->pedir_calculo_do_ativo();
    EXPECT_FALSE(app->falha_do_mapa.has_value());
    CalculoDoAtivo vale = petr;
    vale.ativo = "VALE3";
    responder(AtivoCalculado{vale});
    quadro();
    EXPECT_TRUE(corpo_do_detalhe_desenhado());
}

// A background reading's failure goes to its tab's own line, changes it at most every 30 s, goes away
// when the reading succeeds, and never touches the busy line, the notice or the pending day list.
TEST_F(AplicativoTeste, FalhaDeLeituraDeFundoFicaNaLinhaDaAba) {
    carregar_pregao({"PETR4"});
    clicar("mercado Binance");
    clicar("aba Posições");
    app->status = "Baixando as opções de BTC da Binance...";
    app->aviso = "velho";
    app->candidatos.depois_do_pregao = DepoisDoPregao::MontarLista;
    const OrigemDoPedido conta_de_fundo = origem_do_pedido(LerContaDeOpcoes{"k", "s", Ambiente::Real, true});
    responder(Erro{"A Binance não aceitou a consulta: HTTP 503", conta_de_fundo});
    responder(Erro{"Não consegui os preços de liquidação: HTTP 503", origem_do_pedido(BuscarLiquidacoes{})});
    quadro();
    EXPECT_EQ(app->status, "Baixando as opções de BTC da Binance...");
    EXPECT_EQ(app->aviso, "velho");
    EXPECT_EQ(app->candidatos.depois_do_pregao, DepoisDoPregao::MontarLista);
    EXPECT_EQ(app->falhas_de_fundo.da_aba(Aba::Posicoes),
              std::vector<std::string>{"A Binance não aceitou a consulta: HTTP 503"});
    EXPECT_TRUE(onde.itens.contains("A Binance não aceitou a consulta: HTTP 503"));
    EXPECT_EQ(app->falhas_de_fundo.da_aba(Aba::Simulador),
              std::vector<std::string>{"Não consegui os preços de liquidação: HTTP 503"});
    EXPECT_TRUE(app->falhas_de_fundo.da_aba(Aba::Detalhe).empty());

    // Another text within 30 s leaves the line as it was.
    responder(Erro{"Não consegui as posições da conta: tempo esgotado", conta_de_fundo});
    quadro();
    EXPECT_EQ(app->falhas_de_fundo.da_aba(Aba::Posicoes),
              std::vector<std::string>{"A Binance não aceitou a consulta: HTTP 503"});

    // The reading that succeeds clears its line.
    responder(PosicoesDeOpcoes{});
    quadro();
    EXPECT_TRUE(app->falhas_de_fundo.da_aba(Aba::Posicoes).empty());

    // The line follows the clock.
    FalhasDeFundo f;
    const auto t0 = steady_clock::now();
    f.anotar(DeFundo::Retrato, "a", t0);
    f.anotar(DeFundo::Retrato, "b", t0 + seconds{29});
    EXPECT_EQ(f.da_aba(Aba::Opcoes), std::vector<std::string>{"a"});
    f.anotar(DeFundo::Retrato, "b", t0 + seconds{30});
    EXPECT_EQ(f.da_aba(Aba::Opcoes), std::vector<std::string>{"b"});
}

// The worker barrier's answer to a futures-account request that threw frees the real tips setup's next
// request, and says why on its line.
TEST_F(AplicativoTeste, FalhaInesperadaDosFuturosLiberaOProximoPedido) {
    app->contas.futuros_pendente = true;
    responder(falha_inesperada(true, "sem memória"));
    quadro();
    EXPECT_FALSE(app->contas.futuros_pendente);
    EXPECT_EQ(app->estado_pontas.real.relato_da_conta, "Falha inesperada ao atender o pedido: sem memória");
}

// Actions that cannot run say why instead of doing nothing in silence.
TEST_F(AplicativoTeste, AcaoQueNaoPodeRodarDizPorQue) {
    carregar_pregao({"PETR4"});
    app->aviso.reset();
    app->zerar_acompanhada(DataHora{});
    ASSERT_TRUE(app->aviso.has_value());
    EXPECT_NE(app->aviso->find("Binance"), std::string::npos);
    app->aviso.reset();
    app->enviar_sugerida(0, data::EstruturaSugerida{});
    EXPECT_EQ(app->aviso,
              "O envio de ordens só existe na Binance: escolha o mercado Binance e confirme de novo; não enviei nada.");
    postados();

    clicar("mercado Binance");
    app->aviso.reset();
    app->zerar_acompanhada(DataHora{});  // a structure no longer in the list
    EXPECT_EQ(app->aviso, "Essa estrutura não está mais na lista; não enviei nada.");
    app->aviso.reset();
    app->enviar_sugerida(3, data::EstruturaSugerida{});  // no analysis holds a fourth suggestion
    ASSERT_TRUE(app->aviso.has_value());
    EXPECT_NE(app->aviso->find("não enviei nada"), std::string::npos);

    app->aviso.reset();
    app->pedir_conta_de_opcoes(true);  // paper environment: no account to read
    ASSERT_TRUE(app->aviso.has_value());
    EXPECT_NE(app->aviso->find("demo ou real"), std::string::npos);
    for (const auto& p : postados()) EXPECT_FALSE(std::holds_alternative<LerContaDeOpcoes>(p));
}

}  // namespace
}  // namespace qor::app
