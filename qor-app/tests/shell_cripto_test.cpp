// The crypto markets in the application frame, driven headless with the worker replaced by the test's own
// queues: the chain kept fresh, the live snapshot on the option tabs, their replies and the six crypto tabs.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "ambiente_qor.hpp"
#include "worker_falso.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "telas/estruturas/enviadas_na_conta.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

class CriptoNoAplicativo : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos, retornos);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [] { return sys_days{2024y / March / 18} + hours{12}; };
        // The AI job is recorded, never started: no test reaches the services.
        a.ia.lancar = [this](const std::string& nome, std::function<void()>) {
            threads_ia.push_back(nome);
            return lancar_ia;
        };
        app = Aplicativo::novo(std::move(a));
        postados();
    }
    void quadro() {
        gui.quadro_livre([&] { app->atualizar(janela); });
    }
    std::vector<Pedido> postados() {
        std::vector<Pedido> v;
        while (auto p = pedidos.tentar_receber()) v.push_back(std::move(*p));
        return v;
    }
    void responder(Retorno r) { ASSERT_TRUE(retornos.enviar(std::move(r)).has_value()); }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela{gui, true};
    Canal<Pedido>::Receptor pedidos;
    Canal<Retorno>::Remetente retornos;
    std::unique_ptr<Aplicativo> app;
    std::vector<std::string> threads_ia;
    bool lancar_ia = true;
};

RetratoDeOpcoes retrato_de(double indice) {
    RetratoDeOpcoes r;
    r.indice = indice;
    r.vivo = true;
    data::SerieCripto s;
    s.simbolo = "BTC-301227-100000-C";
    s.strike = 100000;
    s.vencimento = 2030y / 12 / 27;
    r.series.push_back(s);
    return r;
}

TEST_F(CriptoNoAplicativo, RetratoNaAbaDeOpcoesACadaNoveDecimosEEsquecidoNaTroca) {
    app->aplicar_mercado(Mercado::Binance);
    ASSERT_EQ(postados().size(), 1u);  // the chain
    app->aba = Aba::Opcoes;
    quadro();
    auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    const auto* r = std::get_if<LerRetratoDeOpcoes>(&v[0]);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->deribit);
    // The next one waits 0.9 s (the rule is checked apart, with a fixed clock).
    app->cripto.ultimo_retrato = steady_clock::now();
    quadro();
    EXPECT_TRUE(postados().empty());

    responder(retrato_de(104000));
    quadro();
    ASSERT_TRUE(app->cripto.retrato);
    EXPECT_EQ(app->cripto.retrato->indice, 104000);

    // Another market: the rows of the old one are gone, its first snapshot asked at once.
    app->aplicar_mercado(Mercado::Deribit);
    EXPECT_FALSE(app->cripto.retrato);
    EXPECT_EQ(app->aba, Aba::Opcoes);
    quadro();
    v = postados();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(std::get<CarregarCripto>(v[0]).deribit);
    EXPECT_TRUE(std::get<LerRetratoDeOpcoes>(v[1]).deribit);

    // A snapshot that arrives after the user went back to B3 is dropped, and the exchanges' feeds are let go.
    app->aplicar_mercado(Mercado::B3);
    v = postados();
    EXPECT_TRUE(std::ranges::any_of(v, [](const Pedido& p) {
        const auto* l = std::get_if<LerRetratoDeOpcoes>(&p);
        return l && l->soltar;
    }));
    responder(retrato_de(1));
    quadro();
    EXPECT_FALSE(app->cripto.retrato);
}

// The live feed is down while the chain came over REST: the tab shows that chain with the last price the
// program has and the feed's failure, never an empty chain at US$ 0,00 with "ligando..." for ever.
TEST_F(CriptoNoAplicativo, FluxoCaidoMostraACadeiaDoRestComOUltimoPreco) {
    app->aplicar_mercado(Mercado::Binance);
    postados();
    app->aba = Aba::Opcoes;
    const auto rest = retrato_de(103500);
    responder(CriptoCarregada{{}, rest.series, 103500});
    RetratoDeOpcoes caido;
    caido.erro = "falha ao conectar: o servidor recusou a conexão";
    responder(caido);
    quadro();
    quadro();
    ASSERT_TRUE(app->cripto.cadeia);
    const auto mostrado = retrato_da_aba(app->cripto.retrato, app->cripto.cadeia);
    ASSERT_TRUE(mostrado);
    EXPECT_EQ(mostrado->series, rest.series);
    EXPECT_EQ(mostrado->indice, 103500);
    EXPECT_FALSE(mostrado->vivo);
    EXPECT_EQ(mostrado->erro, caido.erro);

    // A live index price without rows is newer than the chain's; live rows win whole.
    caido.indice = 104100;
    EXPECT_EQ(retrato_da_aba(caido, app->cripto.cadeia)->indice, 104100);
    const auto vivo = retrato_de(104200);
    EXPECT_EQ(retrato_da_aba(vivo, app->cripto.cadeia)->indice, 104200);
    EXPECT_TRUE(retrato_da_aba(vivo, app->cripto.cadeia)->vivo);
    EXPECT_FALSE(retrato_da_aba(std::nullopt, std::nullopt));

    app->aplicar_mercado(Mercado::Deribit);
    EXPECT_FALSE(app->cripto.cadeia);  // another exchange's chain is not this one's
}

TEST(LinhasDoRetrato, ContagemComPontoDeMilhar) {
    RetratoDeOpcoes r;
    r.vivo = true;
    r.indice = 104200.5;
    r.series.resize(1486);
    EXPECT_EQ(linhas_do_retrato(r, Mercado::Deribit),
              std::vector<std::string>{"ao vivo · 1.486 séries · índice US$ 104.200,50"});
}

// The chosen expiry died: the map that moved to the next live one becomes the choice of the next refresh,
// the user reads why beside the map (information, not a "Não deu:" notice), and the detail header shows the
// map's own time, not the last chain's.
TEST_F(CriptoNoAplicativo, VencimentoQueExpirouViraOProximoEAvisa) {
    app->aplicar_mercado(Mercado::Binance);
    app->ativo_escolhido = "BTC";
    app->escolha_vencimento = EscolhaVencimento::na_data(2026y / 12 / 18);
    postados();
    CalculoDoAtivo c;
    c.ativo = "BTC";
    c.vencimento = 2026y / 12 / 25;
    c.rotulo = "18/12/2026 08:00 — intradiário (UTC)";
    c.recado = "O vencimento de 18/12/2026 já expirou; o mapa passou para o de 25/12/2026.";
    responder(AtivoCalculado{c});
    quadro();
    EXPECT_FALSE(app->aviso.has_value());
    EXPECT_EQ(app->escolha_vencimento, EscolhaVencimento::na_data(2026y / 12 / 25));
    ASSERT_TRUE(app->calculo_do_ativo);
    EXPECT_EQ(app->calculo_do_ativo->rotulo, c.rotulo);
    EXPECT_EQ(app->calculo_do_ativo->recado, c.recado);
}

TEST_F(CriptoNoAplicativo, CadeiaRenovadaAposUmMinutoSoSemPedidoCorrendo) {
    app->aplicar_mercado(Mercado::Binance);
    postados();
    app->ultima_cadeia = steady_clock::now() - seconds{61};
    quadro();  // the status line still reads the chain's text: a request runs
    EXPECT_TRUE(postados().empty());
    app->status.reset();
    quadro();
    const auto v = postados();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FALSE(std::get<CarregarCripto>(v[0]).deribit);
    quadro();
    EXPECT_TRUE(postados().empty());

    EXPECT_TRUE(cadeia_vencida(std::nullopt, steady_clock::now()));
    const auto t = steady_clock::now();
    EXPECT_FALSE(cadeia_vencida(t, t + seconds{59} + milliseconds{999}));
    EXPECT_TRUE(cadeia_vencida(t, t + seconds{60}));
    EXPECT_FALSE(cadeia_vencida(t, t - seconds{1}));
    EXPECT_FALSE(retrato_vencido(t, t + milliseconds{899}));
    EXPECT_TRUE(retrato_vencido(t, t + milliseconds{900}));
}

TEST_F(CriptoNoAplicativo, CadaAbaCriptoDesenhaSemPedirNadaForaDoRetrato) {
    app->aplicar_mercado(Mercado::Binance);
    responder(Liquidacoes{{{2025y / 6 / 27, 107000.0}}});
    quadro();
    ASSERT_TRUE(app->cripto.liquidacoes);
    EXPECT_EQ(app->cripto.liquidacoes->at(2025y / 6 / 27), 107000.0);
    responder(retrato_de(104000));
    for (const Aba a : {Aba::Opcoes, Aba::Simulador, Aba::Posicoes, Aba::Futuros, Aba::Pontas, Aba::Renko}) {
        app->aba = a;
        quadro();
        quadro();
    }
    for (const auto& p : postados()) {
        const auto t = tipo_do_pedido(p);
        EXPECT_TRUE(t == 3 || t == 11) << t;
    }
}

TEST_F(CriptoNoAplicativo, SugerirEstruturaPedeAAnaliseETomaOResultadoUmaVez) {
    app->aplicar_mercado(Mercado::Binance);
    app->aba = Aba::Opcoes;
    // No live chain yet: nothing to describe, nothing starts.
    app->pedir_sugestao_de_estrutura();
    EXPECT_TRUE(threads_ia.empty());

    responder(retrato_de(104000));
    quadro();
    app->pedir_sugestao_de_estrutura();
    ASSERT_EQ(threads_ia, (std::vector<std::string>{"qor-ia"}));
    EXPECT_TRUE(std::holds_alternative<ia::Rodando>(app->sugestoes.estado));
    app->pedir_sugestao_de_estrutura();  // a second ask while it runs starts nothing
    EXPECT_EQ(threads_ia.size(), 1u);

    // The job publishes its list: the frame takes it once, for the cards and for the simulator.
    data::EstruturaSugerida e;
    e.estrutura = "Trava de alta";
    gravar_estado_analise_cripto(*app->ia.analise_cripto, ia::Pronta{{e}});
    app->ia.analise_cripto->contador.fetch_add(1);
    app->tomar_sugestoes();
    ASSERT_TRUE(std::holds_alternative<ia::Pronta>(app->sugestoes.estado));
    ASSERT_TRUE(app->sugestoes.a_acompanhar);
    EXPECT_EQ(app->sugestoes.a_acompanhar->at(0).estrutura, "Trava de alta");
    app->sugestoes.a_acompanhar.reset();
    app->tomar_sugestoes();
    EXPECT_FALSE(app->sugestoes.a_acompanhar);
    quadro();  // the cards keep the list across frames
    EXPECT_TRUE(std::holds_alternative<ia::Pronta>(app->sugestoes.estado));

    // "Fechar" forgets it in the window and in the slot.
    app->descartar_sugestoes();
    EXPECT_TRUE(std::holds_alternative<ia::Parada>(app->sugestoes.estado));
    EXPECT_TRUE(std::holds_alternative<ia::Parada>(ler_estado_analise_cripto(*app->ia.analise_cripto)));

    // A job thread that cannot start shows its failure at once instead of running for ever.
    lancar_ia = false;
    app->pedir_sugestao_de_estrutura();
    EXPECT_TRUE(std::holds_alternative<ia::Falhou>(app->sugestoes.estado));
}

TEST_F(CriptoNoAplicativo, ContaDeOutroAmbienteNaoAparece) {
    PosicoesDeOpcoes r;
    r.conta.saldo = 10;
    r.ambiente = Ambiente::Demo;
    app->contas.aplicar(r, sys_days{2024y / March / 18} + hours{12});
    EXPECT_TRUE(leitura_no_ambiente(app->contas, Ambiente::Demo).conta);
    EXPECT_TRUE(leitura_no_ambiente(app->contas, Ambiente::Demo).lida_em);
    const auto real = leitura_no_ambiente(app->contas, Ambiente::Real);
    EXPECT_FALSE(real.conta);
    EXPECT_FALSE(real.lida_em);
    EXPECT_FALSE(real.posicoes);
    EXPECT_FALSE(leitura_no_ambiente(ContasBinance{}, Ambiente::Papel).conta);
}

// A structure open in demo, checked against the reading the positions tab gets: before any reading,
// after readings that all failed, or with the last one of the other environment, the account is not
// read yet — never an account holding 0,00.
TEST_F(CriptoNoAplicativo, ContaAindaNaoLidaNaoEContaZerada) {
    simulador_btc::Acompanhada a;
    a.registrada = simulador_btc::DataHora{local_days{2024y / March / 1}};
    a.vencimento = 2024y / March / 29;
    a.nome = "Trava";
    a.execucao = simulador_btc::Envio{Ambiente::Demo,
                                      a.registrada,
                                      a.vencimento,
                                      {{"BTC-240329-70000-C", true, 1, "qorTrava1", "FILLED", 0.5, 100.0, 0.0}},
                                      {},
                                      std::nullopt,
                                      simulador_btc::Proposito::Montar,
                                      std::nullopt};
    const auto bloco = [&](const ContasBinance& contas, Ambiente atual) {
        const auto leitura = leitura_no_ambiente(contas, atual);
        return telas::estruturas::bloco_enviado(a, {}, leitura.posicoes, a.execucao->ambiente == atual,
                                                core::DataHora{local_days{2024y / March / 18} + hours{12}}, false);
    };
    ContasBinance nenhuma;  // never read, or every reading failed
    ContasBinance de_outro;
    PosicoesDeOpcoes real;
    real.ambiente = Ambiente::Real;
    de_outro.aplicar(real, sys_days{2024y / March / 18} + hours{12});
    for (const auto* contas : {&nenhuma, &de_outro}) {
        const auto b = bloco(*contas, Ambiente::Demo);
        EXPECT_EQ(b.diferenca_da_conta, std::nullopt);
        EXPECT_TRUE(b.conta_nao_lida);
        EXPECT_EQ(b.linhas.at(0).na_conta, "—");
    }
    // A reading of this account with nothing in it does disagree.
    ContasBinance vazia;
    PosicoesDeOpcoes demo;
    demo.ambiente = Ambiente::Demo;
    vazia.aplicar(demo, sys_days{2024y / March / 18} + hours{12});
    const auto b = bloco(vazia, Ambiente::Demo);
    EXPECT_FALSE(b.conta_nao_lida);
    EXPECT_EQ(b.diferenca_da_conta, "Posição diferente da conta — BTC-240329-70000-C: a conta tem 0,00, o app esperava 0,50");
}

TEST_F(CriptoNoAplicativo, ExcluirDoSimuladorSoANaoEnviada) {
    app->aplicar_mercado(Mercado::Binance);
    simulador_btc::Acompanhada papel;
    papel.registrada = local_days{2024y / March / 1} + 123ns;
    papel.nome = "Papel";
    papel.vencimento = 2024y / March / 29;
    auto enviada = papel;
    enviada.registrada += 1ns;
    enviada.nome = "Enviada";
    enviada.execucao = simulador_btc::Envio{};
    enviada.execucao->quando = enviada.registrada;
    enviada.execucao->vencimento = enviada.vencimento;
    app->estruturas_btc.carteira.estruturas = {papel, enviada};

    app->excluir_acompanhada(enviada.registrada);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas.size(), 2u);
    EXPECT_EQ(app->aviso, "Não excluí: esta estrutura foi enviada à Binance e é o registro da posição real.");
    app->aviso.reset();
    app->excluir_acompanhada(papel.registrada + 5ns);  // gone: nothing, no notice
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas.size(), 2u);
    EXPECT_FALSE(app->aviso);
    app->excluir_acompanhada(papel.registrada);
    ASSERT_EQ(app->estruturas_btc.carteira.estruturas.size(), 1u);
    EXPECT_EQ(app->estruturas_btc.carteira.estruturas[0].nome, "Enviada");
    // Saved at once.
    EXPECT_EQ(simulador_btc::carregar(false, pasta_de_estado()).registro.estruturas.size(), 1u);
}

TEST_F(CriptoNoAplicativo, EnvioConfirmadoSoDaEstruturaMostradaESoNaBinance) {
    data::EstruturaSugerida a, b;
    a.estrutura = "Trava de alta";
    b.estrutura = "Borboleta";
    app->sugestoes.estado = ia::Pronta{{a, b}};
    app->aplicar_mercado(Mercado::Deribit);
    app->sugestoes.envio_a_confirmar = EnvioAConfirmar{1, b};
    EXPECT_EQ(app->contexto_de_envio().confirmacao_pendente, 1u);
    EXPECT_EQ(app->contexto_de_envio().ambiente, Ambiente::Papel);  // no orders off Binance
    app->confirmar_envio_da_sugestao(1);
    EXPECT_EQ(app->aviso, "O envio de ordens só existe na Binance. Na Deribit o QOR ainda só lê o mercado.");
    EXPECT_FALSE(app->sugestoes.envio_a_confirmar);

    // A new analysis put another structure at that place: the dialog closes and nothing is sent.
    app->aplicar_mercado(Mercado::Binance);
    app->sugestoes.envio_a_confirmar = EnvioAConfirmar{1, b};
    app->sugestoes.estado = ia::Pronta{{b, a}};
    EXPECT_FALSE(app->contexto_de_envio().confirmacao_pendente);
    app->confirmar_envio_da_sugestao(1);
    EXPECT_TRUE(std::holds_alternative<simulador_btc::andamento::Parado>(app->envios.andamento->retrato()));

    // Contracts per leg: the market's setting unless below its minimum or not a number.
    Ajustes aj = Ajustes::padrao();
    aj.contratos_por_perna = 0.005;
    EXPECT_EQ(contratos_por_perna(aj, Mercado::Binance), 0.01);
    aj.contratos_por_perna = std::nan("");
    EXPECT_EQ(contratos_por_perna(aj, Mercado::Binance), 0.01);
    aj.contratos_por_perna_deribit = 0.2;
    EXPECT_EQ(contratos_por_perna(aj, Mercado::Deribit), 0.2);
    aj.contratos_por_perna_deribit = 0.05;
    EXPECT_EQ(contratos_por_perna(aj, Mercado::Deribit), 0.1);
}

}  // namespace
}  // namespace qor::app
