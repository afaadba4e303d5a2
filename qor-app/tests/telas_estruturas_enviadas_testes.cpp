// The blocks of the structures sent to Binance: what each says, worked out without a window,
// then drawn headless and in a real window under Xvfb.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <curl/curl.h>

#include "binance_ordens/assinatura.hpp"
#include "textos_de_falha.hpp"
#include "ui/localizador.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/janela_de_teste.hpp"
#include "simulador_btc/envio_de_pernas.hpp"
#include "telas/estruturas/enviadas_na_conta.hpp"

namespace qor::app::telas::estruturas {
namespace {

using namespace std::chrono;
using simulador_btc::Acompanhada;
using simulador_btc::Envio;
using simulador_btc::Proposito;

constexpr simulador_btc::Data kVencimento{year{2026}, month{12}, day{25}};
const core::DataHora kAgora{local_days{2026y / 12 / 14} + 13h};  // UTC
const std::string kA = "BTC-261225-100000-C", kB = "BTC-261225-110000-C";

data::Preenchimento ordem(std::string simbolo, bool comprada, double quantidade, double preco, double taxa,
                          std::string situacao = "FILLED") {
    return {std::move(simbolo), comprada, 1, "qorTrava", std::move(situacao), quantidade, preco, taxa};
}

data::SerieCripto linha(std::string simbolo, double bid, double ask) {
    data::SerieCripto l;
    l.simbolo = std::move(simbolo);
    l.bid = bid;
    l.ask = ask;
    l.vencimento = kVencimento;
    return l;
}

// A call spread sent in demo: bought 1 A at 1200, sold 1 B at 700, a third order that did not fill.
Acompanhada trava() {
    Acompanhada a;
    a.registrada = core::DataHora{local_days{2026y / 12 / 10} + 15h + 30min};
    a.vencimento = kVencimento;
    a.nome = "Trava de alta";
    a.caixa = -480.0;
    a.execucao = Envio{data::Ambiente::Demo,
                       core::DataHora{local_days{2026y / 12 / 10} + 15h + 31min},
                       kVencimento,
                       {ordem(kA, true, 1, 1200, 0.5), ordem(kB, false, 1, 700, 0.25),
                        ordem("BTC-261225-120000-C", false, 0, 300, 0.1, "EXPIRED")},
                       {},
                       std::nullopt,
                       Proposito::Montar,
                       a.registrada};
    return a;
}

const std::vector<data::SerieCripto> kCadeia = {linha(kA, 1300, 1350), linha(kB, 650, 680)};
constexpr const char* kIdEmDuvida = "qorTravacom1765380660000";

// The bought hedge filled, the sold leg's outcome stayed unknown: the run stopped there, nothing undone.
Acompanhada com_perna_desconhecida() {
    Acompanhada a = trava();
    a.registrada += 2h;
    a.nome = "Trava com dúvida";
    a.execucao->pernas = {ordem(kA, true, 1, 1200, 0.5), ordem(kB, false, 0, 700, 0, "DESCONHECIDA")};
    a.execucao->pernas[1].id_cliente = kIdEmDuvida;
    // The failures as the signed client words them: the send timed out, then the look-up met the exchange's limit.
    const std::string sem_resposta =
        data::ErroDados::busca("/order", data::texto_da_falha_http(CURLE_OPERATION_TIMEDOUT, 0)).texto();
    const std::string corpo = R"({"code":-1003,"msg":"Too many requests; current limit is 400 requests per minute."})";
    const std::string limite = data::ErroDados(data::recusa_da_binance(429, data::corpo_json(corpo), corpo)).texto();
    a.execucao->falha = kB + ": a ordem qorTravacom1765380660000 ficou sem desfecho claro (" + sem_resposta +
                        ") e a consulta falhou até o fim do prazo (" + limite +
                        "): estado desconhecido — confira na Binance. Parei o envio sem desfazer nada, para nenhuma "
                        "perna ficar descoberta. Pode ter ficado na conta: " +
                        kA + " 1, talvez " + kB + " 1.";
    return a;
}

TEST(BlocoEnviado, DePeContraOLivroEAConta) {
    const Acompanhada a = trava();
    const std::vector<data::PosicaoOpcao> conta{{kA, 1.0}, {kB, -1.0}};
    const BlocoEnviado b = bloco_enviado(a, kCadeia, &conta, true, kAgora, false);
    EXPECT_EQ(b.vencimento, "25/12");
    EXPECT_TRUE(b.de_pe);
    EXPECT_EQ(b.estado, "de pé");
    ASSERT_TRUE(b.resultado);
    EXPECT_DOUBLE_EQ(*b.resultado, -1200 - 0.5 + 700 - 0.25 + 1300 - 680);  // closing at the book now
    EXPECT_EQ(b.prazo, "vence em 11 dias");
    EXPECT_EQ(b.hora_do_envio, "10/12 12:31");
    EXPECT_TRUE(b.zerar_habilitado);
    const std::vector<LinhaEnviada> linhas = {{true, kA, "1,00", "1.200,0", "1.300,0", "1,00"},
                                              {false, kB, "1,00", "700,0", "680,0", "-1,00"}};
    EXPECT_EQ(b.linhas, linhas);  // the order that did not fill is not listed...
    EXPECT_EQ(b.caixa, "-500,75");
    EXPECT_EQ(b.papel, "-480,00");
    EXPECT_EQ(b.taxas, "0,85");  // ...but its fee counts
    EXPECT_TRUE(b.falhas.empty());
    EXPECT_EQ(b.diferenca_da_conta, std::nullopt);
}

TEST(BlocoEnviado, ContaQueDifereDoEsperado) {
    const Acompanhada a = trava();
    const struct {
        const char* nome;
        std::vector<data::PosicaoOpcao> conta;
        bool mesmo_ambiente;
        std::optional<std::string> diferenca;
        bool lida = true;  // false: the account was not read yet
    } casos[] = {
        {"dois contratos onde o app esperava um", {{kA, 2.0}, {kB, -1.0}}, true,
         "Posição diferente da conta — " + kA + ": a conta tem 2,00, o app esperava 1,00"},
        {"diferença de 5e-7 não conta", {{kA, 1.0000005}, {kB, -1.0}}, true, std::nullopt},
        {"dois símbolos, na ordem da posição aberta", {{"OUTRO", 3.0}}, true,
         "Posição diferente da conta — " + kA + ": a conta tem 0,00, o app esperava 1,00; " + kB +
             ": a conta tem 0,00, o app esperava -1,00"},
        {"conta de outro ambiente não é usada", {{kA, 2.0}}, false, std::nullopt},
        {"sem leitura da conta", {}, true, std::nullopt, false},
        {"conta lida sem posição nenhuma: pernas fechadas à mão ou exercidas", {}, true,
         "Posição diferente da conta — " + kA + ": a conta tem 0,00, o app esperava 1,00; " + kB +
             ": a conta tem 0,00, o app esperava -1,00"},
    };
    for (const auto& c : casos) {
        const BlocoEnviado b = bloco_enviado(a, kCadeia, c.lida ? &c.conta : nullptr, c.mesmo_ambiente, kAgora, false);
        EXPECT_EQ(b.diferenca_da_conta, c.diferenca) << c.nome;
        if (!c.mesmo_ambiente) {
            for (const auto& l : b.linhas) {
                EXPECT_EQ(l.na_conta, "—") << c.nome;
            }
        }
    }
}

// A leg of unknown outcome stays in sight: listed with "?" contracts, its symbol checked against
// the account, and the structure kept among the open ones even when nothing else is open.
TEST(BlocoEnviado, PernaDeEstadoDesconhecido) {
    Acompanhada a = com_perna_desconhecida();
    const std::vector<data::PosicaoOpcao> conta = {{kA, 1.0}, {kB, -1.0}};
    BlocoEnviado b = bloco_enviado(a, kCadeia, &conta, true, kAgora, false);
    ASSERT_EQ(b.linhas.size(), 2u);
    EXPECT_EQ(b.linhas[1], (LinhaEnviada{false, kB, "?", "700,0", "680,0", "-1,00", true}));
    EXPECT_EQ(b.diferenca_da_conta,
              "Posição diferente da conta — " + kB + ": a conta tem -1,00, de uma ordem de estado desconhecido");
    EXPECT_TRUE(b.de_pe);
    EXPECT_EQ(b.duvidas, (std::vector<DuvidaNaTela>{
                             {kIdEmDuvida, "venda " + kB + ": ordem " + kIdEmDuvida + " de estado desconhecido", false}}));
    EXPECT_FALSE(b.zerar_habilitado);  // closing the known part alone would leave the rest unseen
    const std::set<std::string> em_conferencia = {kIdEmDuvida};
    EXPECT_TRUE(bloco_enviado(a, kCadeia, &conta, true, kAgora, false, &em_conferencia).duvidas.at(0).em_conferencia);

    a.execucao->pernas.erase(a.execucao->pernas.begin());  // only the unknown order
    b = bloco_enviado(a, kCadeia, nullptr, true, kAgora, false);
    EXPECT_FALSE(b.de_pe);
    EXPECT_EQ(b.estado, "estado desconhecido");
    const std::vector<Acompanhada> lista = {a};
    EXPECT_EQ(estruturas_enviadas_filtradas(lista, 0).size(), 1u);  // "Somente abertas"
    EXPECT_EQ(estruturas_enviadas_filtradas(lista, 1).size(), 0u);
}

// A run recorded before outcomes waited for a final status: the sold leg kept "ACCEPTED" (or
// "NEW", or "PARTIALLY_FILLED" with nothing traded) and the bought one was undone. That order could
// still fill: the structure is not "encerrada", the leg can be checked, and the account is asked about it.
TEST(BlocoEnviado, PernaComSituacaoQueNaoEncerraFicaEmDuvida) {
    for (const char* situacao : {"ACCEPTED", "NEW", "PARTIALLY_FILLED"}) {
        SCOPED_TRACE(situacao);
        Acompanhada a = trava();
        a.execucao->pernas = {ordem(kA, true, 1, 1200, 0.5), ordem(kB, false, 0, 700, 0, situacao)};
        a.execucao->pernas[1].id_cliente = kIdEmDuvida;
        a.execucao->desmontadas = {ordem(kA, false, 1, 1290, 0.5)};
        a.execucao->falha = kB + " não casou (" + situacao + "): a estrutura não entrou inteira.";
        const std::vector<data::PosicaoOpcao> conta = {{kB, -1.0}};
        const BlocoEnviado b = bloco_enviado(a, kCadeia, &conta, true, kAgora, false);
        EXPECT_FALSE(b.de_pe);
        EXPECT_EQ(b.estado, "estado desconhecido");
        EXPECT_EQ(b.duvidas, (std::vector<DuvidaNaTela>{
                                 {kIdEmDuvida, "venda " + kB + ": ordem " + kIdEmDuvida + " de estado desconhecido",
                                  false}}));
        EXPECT_EQ(b.diferenca_da_conta,
                  "Posição diferente da conta — " + kB + ": a conta tem -1,00, de uma ordem de estado desconhecido");
        const std::vector<Acompanhada> lista = {a};
        EXPECT_EQ(estruturas_enviadas_filtradas(lista, 0).size(), 1u);  // still among the open ones
        // Zeroing what is known would leave the rest unseen: it asks for the check first.
        EXPECT_FALSE(simulador_btc::pernas_para_zerar(a, kCadeia).has_value());
    }
}

TEST(BlocoEnviado, ForaDaCadeiaZeradaEEncerrada) {
    Acompanhada a = trava();
    BlocoEnviado b = bloco_enviado(a, {linha(kA, 1300, 1350)}, nullptr, true, kAgora, true);
    EXPECT_EQ(b.resultado, std::nullopt);  // one open symbol left the chain
    EXPECT_EQ(b.linhas[1].agora, "—");
    EXPECT_EQ(b.linhas[0].na_conta, "—");
    EXPECT_FALSE(b.zerar_habilitado);  // a job runs

    // Undone at once after a failure: flat, "encerrada", its result the cash.
    a.execucao->desmontadas = {ordem(kB, true, 1, 690, 0.25), ordem(kA, false, 1, 1290, 0.5)};
    a.execucao->falha = "BTC-261225-120000-C não casou (EXPIRED): a estrutura não entrou inteira.";
    b = bloco_enviado(a, kCadeia, nullptr, true, kAgora, false);
    EXPECT_FALSE(b.de_pe);
    EXPECT_EQ(b.estado, "encerrada");
    EXPECT_FALSE(b.zerar_habilitado);
    ASSERT_TRUE(b.resultado);
    EXPECT_DOUBLE_EQ(*b.resultado, -1200 - 0.5 + 700 - 0.25 - 690 - 0.25 + 1290 - 0.5);
    EXPECT_EQ(b.falhas, std::vector<std::string>{*a.execucao->falha});

    a = trava();
    a.zeragem = Envio{data::Ambiente::Demo, kAgora, kVencimento, {ordem(kB, true, 1, 680, 0.3), ordem(kA, false, 1, 1300, 0.2)},
                      {}, std::nullopt, Proposito::Zerar, a.registrada};
    b = bloco_enviado(a, kCadeia, nullptr, true, kAgora, false);
    EXPECT_EQ(b.estado, "zerada");
    EXPECT_EQ(b.taxas, "1,35");  // both runs
    EXPECT_EQ(b.caixa, "-500,75");  // the sending run alone
    EXPECT_EQ(b.prazo, "");
}

std::vector<const Acompanhada*> ponteiros(const std::vector<Acompanhada>& v) {
    std::vector<const Acompanhada*> r;
    for (const auto& a : v) r.push_back(&a);
    return r;
}

// Draws the blocks headless and clicks the item labelled `rotulo` when it is drawn: the actions, and
// whether it was there.
std::pair<AcoesPosicoes, bool> clicar_nas_enviadas(const EnviadasNaConta& e, const std::string& rotulo) {
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    AcoesPosicoes acoes;
    const auto desenhar = [&] { estruturas_enviadas_na_conta(e, acoes); };
    LocalizadorDeItens onde;
    instalar_localizador(&onde);
    gui.quadro(desenhar);
    const auto item = onde.itens.find(rotulo);
    const bool achou = item != onde.itens.end();
    if (achou) gui.clicar(item->second.GetCenter(), desenhar);
    instalar_localizador(nullptr);
    return {acoes, achou};
}

TEST(EstruturasEnviadasNaConta, ZerarPedeEEsperaOEnvioEmAndamento) {
    const std::vector<Acompanhada> lista = {trava()};
    const auto estruturas = ponteiros(lista);
    const std::vector<data::PosicaoOpcao> conta = {{kA, 2.0}};
    for (const bool enviando : {false, true}) {
        const simulador_btc::EstadoAndamento andamento =
            enviando ? simulador_btc::EstadoAndamento{simulador_btc::andamento::Enviando{}}
                     : simulador_btc::EstadoAndamento{simulador_btc::andamento::Parado{}};
        const modal::AmbienteModal modal{};
        EnviadasNaConta e{estruturas, kCadeia, &conta, kAgora, andamento, std::nullopt, data::Ambiente::Demo, modal};
        const auto [acoes, achou] = clicar_nas_enviadas(e, "Zerar");
        ASSERT_TRUE(achou);
        EXPECT_EQ(acoes.pedir_zerar.has_value(), !enviando);
        if (!enviando) {
            EXPECT_EQ(acoes.pedir_zerar, lista[0].registrada);
        }
    }
}

// "Conferir" is offered only beside an order of unknown outcome; it asks for that order's look-up,
// and waits while one runs.
TEST(EstruturasEnviadasNaConta, ConferirSoNaOrdemDeEstadoDesconhecido) {
    const std::vector<Acompanhada> lista = {trava(), com_perna_desconhecida()};
    const simulador_btc::EstadoAndamento andamento = simulador_btc::andamento::Parado{};
    const modal::AmbienteModal modal{};
    const struct {
        const char* nome;
        std::size_t primeira, quantas;  // the structures drawn
        std::set<std::string> em_conferencia;
        bool botao;
        bool pede;
    } casos[] = {
        {"só estruturas sem dúvida", 0, 1, {}, false, false},
        {"uma ordem em dúvida", 0, 2, {}, true, true},
        {"a mesma já sendo conferida", 1, 1, {kIdEmDuvida}, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<const Acompanhada*> estruturas;
        for (std::size_t i = c.primeira; i < c.primeira + c.quantas; ++i) estruturas.push_back(&lista[i]);
        EnviadasNaConta e{estruturas, kCadeia, nullptr, kAgora, andamento, std::nullopt, data::Ambiente::Demo, modal,
                          &c.em_conferencia};
        const auto [acoes, achou] = clicar_nas_enviadas(e, "Conferir na Binance");
        EXPECT_EQ(achou, c.botao);
        if (c.pede) {
            EXPECT_EQ(acoes.conferir, (PedidoDeConferencia{lista[1].registrada, kIdEmDuvida}));
        } else {
            EXPECT_EQ(acoes.conferir, std::nullopt);
        }
        EXPECT_EQ(acoes.pedir_zerar, std::nullopt);
    }
}

TEST(FotografiaDasEnviadas, BlocosAo1280EMaior) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    std::vector<Acompanhada> lista = {trava(), trava(), com_perna_desconhecida()};
    lista[1].registrada += 1h;
    lista[1].nome = "Borboleta de venda";
    lista[1].execucao->desmontadas = {ordem(kB, true, 1, 690, 0.25)};
    lista[1].execucao->falha = "BTC-261225-110000-C não casou (EXPIRED): a estrutura não entrou inteira. Ficou na "
                               "conta, para resolver na Binance: BTC-261225-100000-C 1.";
    const auto estruturas = ponteiros(lista);
    const std::vector<data::PosicaoOpcao> conta = {{kA, 2.0}, {kB, -1.0}};
    const simulador_btc::EstadoAndamento andamento = simulador_btc::andamento::Parado{};
    const modal::AmbienteModal modal{};
    EnviadasNaConta e{estruturas, kCadeia, &conta, kAgora, andamento, std::nullopt, data::Ambiente::Demo, modal};
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    AcoesPosicoes acoes;
    auto r = teste::fotografar(foto, [&] { estruturas_enviadas_na_conta(e, acoes); }, "estruturas-enviadas.png");
    ASSERT_TRUE(r) << r.error();
    foto.largura = 1600;
    foto.altura = 1000;
    foto.tema_escuro = false;
    r = teste::fotografar(foto, [&] { estruturas_enviadas_na_conta(e, acoes); }, "estruturas-enviadas-grande.png");
    ASSERT_TRUE(r) << r.error();
    foto.largura = 1920;
    foto.altura = 1080;
    foto.tema_escuro = true;
    r = teste::fotografar(foto, [&] { estruturas_enviadas_na_conta(e, acoes); }, "estruturas-enviadas-1920.png");
    ASSERT_TRUE(r) << r.error();

    // The whole tab, the order of unknown outcome being looked up, at the default size and a large one.
    simulador_btc::Carteira carteira;
    carteira.estruturas = {com_perna_desconhecida()};
    const std::set<std::string> em_conferencia = {kIdEmDuvida};
    const data::ContaOpcoes saldo{"USDT", 25310.42, 18760.05, -142.37, true};
    EstadoPosicoes estado;
    estado.conta_vista = "conta vista às 09:58";
    estado.posicoes = &conta;
    estado.conta = &saldo;
    estado.ambiente = data::Ambiente::Demo;
    estado.andamento = andamento;
    for (const auto& [largura, altura, nome] :
         {std::tuple{1280, 800, "tela-posicoes-duvida.png"}, std::tuple{1920, 1080, "tela-posicoes-duvida-1920.png"}}) {
        foto.largura = largura;
        foto.altura = altura;
        for (const auto* conferindo : {static_cast<const std::set<std::string>*>(nullptr), &em_conferencia}) {
            estado.em_conferencia = conferindo;
            const std::string arquivo = conferindo ? std::string("conferindo-") + nome : std::string(nome);
            r = teste::fotografar(
                foto, [&] { (void)tela_posicoes_binance(estado, carteira, kCadeia, kAgora, estruturas_enviadas_na_conta); },
                arquivo);
            ASSERT_TRUE(r) << r.error();
        }
    }

    // No reading of the account yet: the open structure says so, and shows no difference.
    carteira.estruturas = {trava(), com_perna_desconhecida()};
    estado.conta_vista.reset();
    estado.posicoes = nullptr;
    estado.conta = nullptr;
    estado.em_conferencia = nullptr;
    foto.largura = 1280;
    foto.altura = 800;
    r = teste::fotografar(
        foto, [&] { (void)tela_posicoes_binance(estado, carteira, kCadeia, kAgora, estruturas_enviadas_na_conta); },
        "tela-posicoes-conta-nao-lida.png");
    ASSERT_TRUE(r) << r.error();
}

}  // namespace
}  // namespace qor::app::telas::estruturas
