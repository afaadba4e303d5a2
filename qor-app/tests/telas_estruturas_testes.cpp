// The structure screens: the figures and texts of the simulator and positions tabs, and their frames driven
// headless (the delete and send confirmations, the job panel, the suggested structures on the options tab).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/localizador.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/estruturas/dialogos.hpp"
#include "telas/estruturas/sugeridas.hpp"
#include "telas/estruturas/tela_posicoes.hpp"
#include "telas/estruturas/tela_simulador.hpp"
#include "telas/estruturas/textos.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::estruturas {
namespace {

using namespace std::chrono;
using simulador_btc::Acompanhada;
using simulador_btc::Carteira;

// Expiry shared by the sample series and structures; the tests on time left count to 08:00 UTC of
// this day.
const Data kVenc = 2025y / 6 / 27;

// The day's midnight plus h, read as UTC. Taking nanoseconds lets callers pass any coarser unit
// without a cast and lets the deletion test build keys that differ by 1 ns.
DataHora em(Data d, nanoseconds h) { return local_days{d} + h; }

// A test chooses only which symbols are in the chain and at what bid and ask; leaving a symbol out
// is how a leg loses its quote.
data::SerieCripto linha(std::string simbolo, double bid, double ask) {
    data::SerieCripto s;
    s.simbolo = std::move(simbolo);
    s.bid = bid;
    s.ask = ask;
    s.vencimento = kVenc;
    return s;
}

// The price comes before the quantity here, but the record takes the quantity first. Both are
// doubles, so a swap would compile unnoticed.
simulador_btc::PernaGravada perna(std::string simbolo, double strike, bool call, bool comprada, double preco,
                                  double quantidade = 1) {
    return {std::move(simbolo), strike, call, comprada, quantidade, preco};
}

// A call spread bought for a debit of 60.
Acompanhada trava(DataHora registrada, std::string nome = "Trava de alta") {
    Acompanhada a;
    // Also the key of the structure: sends point to it through `alvo`, and the deletion and
    // closing dialogs hand it back.
    a.registrada = registrada;
    a.vencimento = kVenc;
    a.nome = std::move(nome);
    a.vies = "alta";
    a.motivo = "Parede de call longe";
    a.risco = "Queda abaixo de 100 mil";
    a.spot = 101234.5;
    a.pernas = {perna("BTC-250627-100000-C", 100000, true, true, 100), perna("BTC-250627-110000-C", 110000, true, false, 40)};
    // Written by hand, not computed: −100 paid plus 40 received. Change the leg prices above and
    // this must change with them.
    a.caixa = -60;
    return a;
}

// Fields not set here keep their defaults. Tests of a send that did not complete start from a
// filled order and change `situacao` afterwards.
data::Preenchimento preenchida(std::string simbolo, bool comprada, double qtd, double preco, double taxa,
                               std::string situacao = "FILLED") {
    data::Preenchimento p;
    p.simbolo = std::move(simbolo);
    p.comprada = comprada;
    p.situacao = std::move(situacao);
    p.quantidade = qtd;
    p.preco = preco;
    p.taxa = taxa;
    return p;
}

// A complete send: each leg fills 0.01 at its paper price and pays 0.5 in fees. For trava() the
// cash is 0.01 × (−100 + 40) − 2 × 0.5 = −1.60, a figure the panel test expects.
simulador_btc::Envio envio_de(const Acompanhada& a, data::Ambiente amb = data::Ambiente::Demo) {
    simulador_btc::Envio e;
    e.ambiente = amb;
    e.quando = a.registrada + minutes{5};
    e.vencimento = a.vencimento;
    e.alvo = a.registrada;
    for (const auto& p : a.pernas) e.pernas.push_back(preenchida(p.simbolo, p.comprada, 0.01, p.preco, 0.5));
    return e;
}

TEST(TextosDasEstruturas, CaixaPrazoEHora) {
    EXPECT_EQ(texto_do_caixa(-12.5).texto, "débito 12,5");
    EXPECT_FALSE(texto_do_caixa(-12.5).credito);
    EXPECT_EQ(texto_do_caixa(0).texto, "crédito 0,0");
    // NaN fails every comparison, so ending up as credit shows that debit is the tested case,
    // below zero, and credit is whatever remains. Zero falls there too.
    EXPECT_TRUE(texto_do_caixa(std::numeric_limits<double>::quiet_NaN()).credito);
    // The cases count back from this instant. Near it the text is in hours, 47,5 h; further away
    // it is in days that are not cut down, 66 h being 2.75 days and reading as 3. One minute past
    // it the structure awaits settlement.
    const DataHora expira = em(kVenc, 8h);
    struct Caso {
        DataHora agora;
        const char* texto;
    } casos[] = {
        {expira - 47h - 30min, "vence em 47,5 h"},
        {expira - 66h, "vence em 3 dias"},
        {expira - 1200 * 24h, "vence em 1.200 dias"},
        {expira - 30s, "vence em 0,0 h"},  // whole minutes toward zero
        {expira + 1min, "vencida, esperando a liquidação"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_do_vencimento(kVenc, c.agora), c.texto);
    // Brasília is three hours behind UTC, so 02:05 falls on the previous day; the 59 seconds are
    // dropped and do not round the minute up.
    EXPECT_EQ(hora_em_brasilia(em(2025y / 6 / 20, 2h + 5min + 59s)), "19/06 23:05");
}

TEST(TextosDasEstruturas, DesmontarSaidaResumoEFiltro) {
    Acompanhada a = trava(em(2025y / 6 / 1, 10h));
    const std::vector<data::SerieCripto> cadeia{linha("BTC-250627-100000-C", 90, 95), linha("BTC-250627-110000-C", 30, 35)};
    // Bought leg at the bid, sold leg at the ask: −60 + 90 − 35.
    EXPECT_EQ(valor_desmontando(a, cadeia), -5.0);
    EXPECT_EQ(saida_da_perna(a, a.pernas[1], cadeia), "35,0");
    const std::vector<data::SerieCripto> falta{cadeia[0]};
    // One leg without a quote leaves no value at all, since a sum over the other leg would look
    // like a real result. The leg still in the chain keeps its own exit price below.
    EXPECT_FALSE(valor_desmontando(a, falta));
    EXPECT_EQ(saida_da_perna(a, a.pernas[1], falta), "—");
    EXPECT_EQ(saida_da_perna(a, a.pernas[0], falta), "90,0");
    EXPECT_FALSE(valor_desmontando(a, {}));
    Acompanhada vazia = a;
    vazia.pernas.clear();
    // With no legs no quote can be missing, so the entry cash comes back alone even though the
    // chain is empty.
    EXPECT_EQ(valor_desmontando(vazia, {}), -60.0);

    // Settled at 62 000: the call of 60 000 is worth 2 000, the put nothing.
    Acompanhada liquidada = a;
    liquidada.pernas = {perna("C", 60000, true, true, 1), perna("P", 60000, false, true, 1)};
    // Once this is set, exit prices come from the settlement price, which is why the calls below
    // can pass an empty chain.
    liquidada.liquidacao = simulador_btc::Liquidacao{62000, 10};
    EXPECT_EQ(saida_da_perna(liquidada, liquidada.pernas[0], {}), "2.000,0");
    EXPECT_EQ(saida_da_perna(liquidada, liquidada.pernas[1], {}), "0,0");

    Carteira c;
    for (double r : {10.0, -4.0, 0.0}) {
        Acompanhada x = a;
        // The size is 0, 1, 2 as the list grows, giving 10:00, 10:01 and 10:02. Distinct times
        // make the order certain: the result of 0.0 is the newest of the three.
        x.registrada += minutes{int(c.estruturas.size())};
        x.liquidacao = simulador_btc::Liquidacao{100000, r};
        c.estruturas.push_back(x);
    }
    c.estruturas.push_back(trava(em(2025y / 6 / 2, 10h), "Aberta"));
    const auto resumo = resumo_das_liquidadas(c);
    EXPECT_EQ(resumo.liquidadas, 3u);
    // Breaking even is no win: of 10, −4 and 0 only the 10 counts, while the sum of 6 takes in all
    // three.
    EXPECT_EQ(resumo.no_azul, 1u);
    EXPECT_EQ(resumo.soma, 6.0);
    // Filter 0 keeps the open structures, 1 the settled ones and 2 both.
    EXPECT_EQ(estruturas_filtradas(c.estruturas, 0).size(), 1u);
    const auto resolvidas = estruturas_filtradas(c.estruturas, 1);
    ASSERT_EQ(resolvidas.size(), 3u);
    EXPECT_EQ(resolvidas[0]->liquidacao->resultado, 0.0);  // newest first
    const auto todas = estruturas_filtradas(c.estruturas, 2);
    ASSERT_EQ(todas.size(), 4u);
    EXPECT_EQ(todas[0]->nome, "Aberta");
}

TEST(TextosDasEstruturas, ResultadoDoEnvioNoPainel) {
    const Acompanhada a = trava(em(2025y / 6 / 1, 10h));
    simulador_btc::Envio e = envio_de(a);
    const auto ok = texto_do_envio_concluido(e);
    EXPECT_TRUE(ok.sucesso);
    // Bought 0.01 at 100 and sold 0.01 at 40, 0.5 of fee each.
    EXPECT_EQ(ok.texto, "Estrutura montada no demo: caixa -1,60, taxas 1,00");
    e.proposito = simulador_btc::Proposito::Zerar;
    // The first 16 characters are exactly "Estrutura zerada"; the rest of the sentence is left
    // open.
    EXPECT_EQ(texto_do_envio_concluido(e).texto.substr(0, 16), "Estrutura zerada");
    // The quantity stays at 0.01, so it is the status that takes the success away, and one leg is
    // enough.
    e.pernas[1].situacao = "EXPIRED";
    EXPECT_EQ(texto_do_envio_concluido(e).texto, "As ordens não saíram todas.");
    EXPECT_FALSE(texto_do_envio_concluido(e).sucesso);
    // A check that all legs filled would hold for an empty list, so having no legs needs its own
    // refusal.
    e.pernas.clear();
    EXPECT_EQ(texto_do_envio_concluido(e).texto, "As ordens não saíram todas.");
    // A recorded failure replaces the general sentence, so the user reads the actual reason.
    e.falha = "BTC-X não casou (EXPIRED): a estrutura não entrou inteira.";
    EXPECT_EQ(texto_do_envio_concluido(e).texto, *e.falha);
}

TEST(TextosDasEstruturas, EnviadasFiltradasPelaPosicaoAberta) {
    Carteira c;
    c.estruturas.push_back(trava(em(2025y / 6 / 1, 10h), "Nunca enviada"));
    Acompanhada aberta = trava(em(2025y / 6 / 2, 10h), "De pé");
    aberta.execucao = envio_de(aberta);
    Acompanhada zerada = trava(em(2025y / 6 / 3, 10h), "Zerada");
    zerada.execucao = envio_de(zerada);
    zerada.zeragem = envio_de(zerada);
    // Same symbols and quantities with the sides flipped: +0.01 and −0.01 cancel in each symbol,
    // so nothing stays open and the structure counts as closed.
    for (auto& p : zerada.zeragem->pernas) p.comprada = !p.comprada;
    c.estruturas = {c.estruturas[0], aberta, zerada};
    struct Caso {
        std::uint8_t filtro;
        std::vector<std::string> nomes;
    } casos[] = {{0, {"De pé"}}, {1, {"Zerada"}}, {2, {"Zerada", "De pé"}}};
    // "Nunca enviada" appears under none of the filters, not even 2, which otherwise takes
    // everything. Under 2 the newest comes first.
    for (const auto& k : casos) {
        std::vector<std::string> nomes;
        for (const auto* a : estruturas_enviadas_filtradas(c.estruturas, k.filtro)) nomes.push_back(a->nome);
        // Cast because a uint8_t would print as a character.
        EXPECT_EQ(nomes, k.nomes) << int(k.filtro);
    }
}

// ---- frames ----

class TelasDeEstruturas : public ::testing::Test {
protected:
    void SetUp() override { instalar_localizador(&onde); }
    // The hook holds a pointer to `onde`, so it is cleared before the fixture destroys that
    // member.
    void TearDown() override { instalar_localizador(nullptr); }

    // Draws `desenhar` in frames, clicking the item named `nome` if given; returns after the release frame.
    // `livre`: `desenhar` opens its own windows (the dialogs).
    void clicar(const std::string& nome, const std::function<void()>& desenhar, bool livre = false) {
        auto quadro = [&] { livre ? gui.quadro_livre(desenhar) : gui.quadro(desenhar); };
        // Two frames, because ImGui sizes some windows from the content of the frame before; the
        // click then aims at settled positions.
        quadro();
        quadro();
        const auto it = onde.itens.find(nome);
        // A fatal assertion leaves this helper only; the calling test goes on to its own checks.
        ASSERT_NE(it, onde.itens.end()) << nome;
        gui.clicar_com(it->second.GetCenter(), [&] { quadro(); });
        // Takes the pointer off the clicked item, so later frames are not drawn with it hovered.
        gui.mover({2, 2});
    }
    // Asks what `onde` has recorded. Tests empty `onde.itens` before checking a new state, so that
    // a text from an earlier frame cannot answer for it.
    bool mostrou(const std::string& texto) const { return onde.itens.contains(texto); }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    LocalizadorDeItens onde;
    const modal::AmbienteModal sem_animacao{nullptr, false};
    // A fixed clock seven days before kVenc, so texts on the time left do not depend on the day
    // the tests run.
    DataHora agora = em(2025y / 6 / 20, 12h);
};

TEST_F(TelasDeEstruturas, SimuladorVazioEFiltroSemNenhuma) {
    Carteira c;
    gui.quadro([&] { tela_estruturas_sugeridas(c, {}, agora, 0, std::nullopt); });
    EXPECT_TRUE(mostrou("Nenhuma estrutura sugerida ainda."));
    EXPECT_FALSE(mostrou("no azul"));
    Acompanhada a = trava(em(2025y / 6 / 1, 10h));
    a.liquidacao = simulador_btc::Liquidacao{105000, 12};
    c.estruturas.push_back(a);
    onde.itens.clear();
    gui.quadro([&] { tela_estruturas_sugeridas(c, {}, agora, 0, std::nullopt); });
    EXPECT_TRUE(mostrou("Nenhuma estrutura: Somente abertas."));
    // The score counts settled structures whatever the filter shows: filter 0 hides this one, yet
    // it gives 1/1 and the sum 12,0.
    EXPECT_TRUE(mostrou("1/1 no azul"));
    EXPECT_TRUE(mostrou("12,0"));
}

TEST_F(TelasDeEstruturas, SimuladorMostraABlocoEPedeExclusaoSoDaNaoEnviada) {
    Carteira c;
    Acompanhada enviada = trava(em(2025y / 6 / 1, 10h), "Enviada");
    enviada.execucao = envio_de(enviada, data::Ambiente::Real);
    c.estruturas = {enviada};
    const std::vector<data::SerieCripto> cadeia{linha("BTC-250627-100000-C", 90, 95)};
    AcoesSimulador r;
    auto desenhar = [&] { r = tela_estruturas_sugeridas(c, cadeia, agora, 0, std::nullopt); };
    clicar("🗑", desenhar);
    EXPECT_FALSE(r.pedir_exclusao);  // sent to Binance: the button is disabled
    EXPECT_TRUE(mostrou("enviada (real)"));
    EXPECT_TRUE(mostrou("débito 60,0"));
    EXPECT_TRUE(mostrou("—"));  // the sold leg left the chain: no unwind value, no exit price
    EXPECT_TRUE(mostrou("vence em 7 dias"));  // 164 hours
    EXPECT_TRUE(mostrou("ganho máx"));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(ui::cor(false)[24])));

    // `desenhar` captures c by reference, so the same closure now draws the unsent structure and
    // its button responds.
    c.estruturas = {trava(em(2025y / 6 / 2, 10h), "Papel")};
    clicar("🗑", desenhar);
    ASSERT_TRUE(r.pedir_exclusao);
    EXPECT_EQ(*r.pedir_exclusao, c.estruturas[0].registrada);
}

TEST_F(TelasDeEstruturas, DialogoDeExclusaoConfirmaOuFecha) {
    Carteira c;
    // The odd nanoseconds make the key fail to match if it is rounded anywhere on its way through
    // the dialog.
    c.estruturas = {trava(em(2025y / 6 / 2, 10h) + 123ns)};
    const auto chave = c.estruturas[0].registrada;
    AcoesSimulador r;
    auto desenhar = [&] {
        // Passing `chave` as the pending deletion is what opens the dialog. The screen only
        // reports the choice: as the key is still passed after "Excluir", the dialog is there
        // again for "Cancelar".
        r = tela_estruturas_sugeridas(c, {}, agora, 2, chave, sem_animacao);
    };
    clicar("Excluir", desenhar);
    EXPECT_EQ(r.confirmar_exclusao, chave);
    EXPECT_TRUE(mostrou("Sai da lista e do placar, e não volta. O que já foi medido nela se perde."));
    clicar("Cancelar", desenhar);
    EXPECT_TRUE(r.fechar_dialogo);
    EXPECT_FALSE(r.confirmar_exclusao);
    // A pending deletion of a structure that is gone shows no dialog.
    onde.itens.clear();
    gui.quadro([&] { r = tela_estruturas_sugeridas(c, {}, agora, 2, chave + 1ns, sem_animacao); });
    EXPECT_FALSE(mostrou("Excluir do simulador"));
}

class DialogoDeEnvio : public TelasDeEstruturas {
protected:
    // The same spread as trava(), this time with both quotes on each leg: bought at the ask of
    // 100, sold at the bid of 40, again −60.
    data::EstruturaSugerida sugerida() const {
        data::EstruturaSugerida e;
        e.estrutura = "Trava de alta";
        e.vencimento = kVenc;
        data::PernaSugerida comprada;
        comprada.simbolo = "BTC-250627-100000-C";
        comprada.strike = 100000;
        comprada.ask = 100;  // its own quotes, used while the chain lacks the series
        comprada.bid = 95;
        // Starts as a copy, so the strike, the side and both quotes have to be replaced; a field
        // forgotten here would keep the bought leg's value.
        data::PernaSugerida vendida = comprada;
        vendida.simbolo = "BTC-250627-110000-C";
        vendida.strike = 110000;
        vendida.vendida = true;
        vendida.bid = 40;
        vendida.ask = 45;
        e.pernas = {comprada, vendida};
        return e;
    }
    void desenhar(data::Ambiente amb, double contratos = 2) {
        const auto e = sugerida();
        // One entry per leg, in the order of e.pernas: 100 for the bought one, 40 for the sold
        // one.
        const std::vector<simulador_btc::CotacaoDaPerna> cot{{100, 0.5, 0.5}, {40, 0.5, 0.3}};
        // The 1 is the index of the suggestion, which the dialog gives back in `confirmado` when
        // the user accepts.
        modal_enviar_estrutura(sem_animacao, {amb, contratos}, e, 1, cot, caixa_das_cotacoes(e.pernas, cot),
                               {fechar, confirmado});
    }
    bool fechar = false;
    std::optional<std::size_t> confirmado;
};

// Everything scales with the contracts per leg: 1 × 2 = 2,00 contracts, −100 × 2 = −200,00 for the
// bought leg, and −60 × 2 in all, shown without its sign because the word "débito" already carries
// it.
TEST_F(DialogoDeEnvio, ContratosMultiplicamPernasCaixaEExtremos) {
    gui.quadro_livre([&] { desenhar(data::Ambiente::Demo); });
    gui.quadro_livre([&] { desenhar(data::Ambiente::Demo); });
    EXPECT_TRUE(mostrou("Enviar para a conta demo da Binance"));
    EXPECT_TRUE(mostrou("2,00"));        // a leg of quantity 1 with 2 contracts per leg
    EXPECT_TRUE(mostrou("-200,00"));     // its cash doubles
    EXPECT_TRUE(mostrou("débito"));
    EXPECT_TRUE(mostrou("120,00"));      // |−60| × 2
    EXPECT_TRUE(mostrou("Confirmar (demo)"));
    EXPECT_FALSE(mostrou("O ambiente está em papel: nenhuma ordem sai do app."));
    EXPECT_FALSE(confirmado);
}

TEST_F(DialogoDeEnvio, EmPapelDizQueNadaSai) {
    gui.quadro_livre([&] { desenhar(data::Ambiente::Papel); });
    gui.quadro_livre([&] { desenhar(data::Ambiente::Papel); });
    EXPECT_TRUE(mostrou("O ambiente está em papel: nenhuma ordem sai do app."));
    EXPECT_TRUE(mostrou("Confirmar (papel)"));
}

TEST_F(DialogoDeEnvio, NoRealSoOCliqueConfirmaNuncaEnterOuEspaco) {
    // Without this flag ImGui does not press buttons from the keyboard, and the loop below would
    // pass without proving anything.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    auto quadro = [&] { gui.quadro_livre([&] { desenhar(data::Ambiente::Real); }); };
    quadro();
    quadro();
    EXPECT_TRUE(mostrou("Enviar para a conta REAL da Binance"));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(ui::cor(false)[24])));
    // Tab moves the focus between the presses, so the activating keys are tried on more than one
    // item. Press and release get a frame each, letting ImGui see both edges.
    for (ImGuiKey_ tecla : std::initializer_list<ImGuiKey_>{ImGuiKey_Tab, ImGuiKey_Enter, ImGuiKey_Space, ImGuiKey_KeyPadEnter, ImGuiKey_Tab,
                            ImGuiKey_Space, ImGuiKey_Enter}) {
        gui.tecla(tecla, true);
        quadro();
        gui.tecla(tecla, false);
        quadro();
        EXPECT_FALSE(confirmado) << int(tecla);
    }
    const auto it = onde.itens.find("Confirmar (real)");
    ASSERT_NE(it, onde.itens.end());
    gui.clicar_com(it->second.GetCenter(), [&] { quadro(); });
    // The mouse click does confirm, with the index that `desenhar` passes, so the keys above were
    // refused by a dialog that works.
    EXPECT_EQ(confirmado, 1u);
}

TEST_F(DialogoDeEnvio, CliqueForaFecha) {
    gui.quadro_livre([&] { desenhar(data::Ambiente::Demo); });
    gui.quadro_livre([&] { desenhar(data::Ambiente::Demo); });
    gui.mover({5, 5});
    gui.apertar();
    // Drawn with the button still down: the release comes after the last frame, so the press alone
    // has to close the dialog.
    gui.quadro_livre([&] { desenhar(data::Ambiente::Demo); });
    gui.soltar();
    EXPECT_TRUE(fechar);
    EXPECT_FALSE(confirmado);
}

TEST_F(TelasDeEstruturas, DialogoDeZerarSemPernasNaoConfirma) {
    const Acompanhada a = trava(em(2025y / 6 / 2, 10h));
    std::optional<DataHora> confirmado;
    bool fechar = false;
    const std::expected<std::vector<simulador_btc::PernaOrdem>, std::string> erro =
        std::unexpected(std::string("Esta estrutura não tem perna executada para zerar."));
    auto desenhar = [&] { modal_zerar_estrutura(sem_animacao, data::Ambiente::Real, a, erro, {}, {fechar, confirmado}); };
    // The button is drawn even without legs, since clicar() fails when it cannot find it, but
    // pressing it must confirm nothing. The dialog opens its own window, hence `true`.
    clicar("Zerar (real)", desenhar, true);
    EXPECT_FALSE(confirmado);
    EXPECT_TRUE(mostrou("Esta estrutura não tem perna executada para zerar."));
    EXPECT_TRUE(mostrou("Zerar na conta REAL da Binance"));

    // A sold call bought back at the ask 150 and a bought call sold at the bid 40: −110 to zero.
    const std::expected<std::vector<simulador_btc::PernaOrdem>, std::string> pernas =
        std::vector<simulador_btc::PernaOrdem>{{"BTC-250627-110000-C", 1, 150, false, 140},
                                                {"BTC-250627-100000-C", 1, 40, true, 45}};
    auto com_pernas = [&] {
        modal_zerar_estrutura(sem_animacao, data::Ambiente::Demo, a, pernas, {}, {fechar, confirmado});
    };
    onde.itens.clear();
    clicar("Zerar (demo)", com_pernas, true);
    EXPECT_TRUE(mostrou("-150,00"));
    EXPECT_TRUE(mostrou("40,00"));
    EXPECT_TRUE(mostrou("-110,00"));
    EXPECT_TRUE(mostrou("caixa de zerar"));
    // What comes back is the key of the structure and not the legs that were shown.
    EXPECT_EQ(confirmado, a.registrada);
}

// ---- the options tab's suggested structures ----

class AreaDasSugestoes : public DialogoDeEnvio {
protected:
    RespostaDasSugestoes quadro(const ContextoDeEnvio& ctx) {
        RespostaDasSugestoes r;
        // Reset inside the closure, so the answer belongs to this frame alone and nothing from an
        // earlier one remains.
        gui.quadro([&] { r = {}; area_das_sugestoes(estado, {}, ctx, sem_animacao, r); });
        return r;
    }
    // Two identical suggestions, so their buttons share a label and can be told apart only by
    // position.
    EstadoAnaliseCripto estado = ia::Pronta{{sugerida(), sugerida()}};
};

TEST_F(AreaDasSugestoes, BotaoDeEnvioConformeAmbienteChaveEAndamento) {
    ContextoDeEnvio ctx;
    ctx.ambiente = data::Ambiente::Papel;
    quadro(ctx);
    quadro(ctx);
    EXPECT_FALSE(mostrou("Enviar ordens (papel)"));  // papel: no send row at all
    EXPECT_TRUE(mostrou("débito 60,0"));
    EXPECT_TRUE(mostrou("ilimitado") == false);  // a call spread is bounded both ways

    ctx.ambiente = data::Ambiente::Demo;
    ctx.tem_chave = false;
    onde.itens.clear();
    quadro(ctx);
    EXPECT_TRUE(mostrou("falta a chave da Binance nos Ajustes"));

    ctx.tem_chave = true;
    // One flag per suggestion, by position: only the second counts as sent. The empty list further
    // down means none was.
    ctx.ja_enviadas = {false, true};
    RespostaDasSugestoes r;
    onde.itens.clear();
    clicar("Enviar ordens (demo)", [&] { r = {}; area_das_sugestoes(estado, {}, ctx, sem_animacao, r); });
    EXPECT_TRUE(mostrou("já enviada à Binance"));
    // Both buttons share the name; the one recorded last is the second, already sent: nothing asked.
    EXPECT_FALSE(r.abrir_confirmacao);

    ctx.ja_enviadas = {};
    // Back to a single card, so the label leads to one button and the expected index is 0.
    estado = ia::Pronta{{sugerida()}};
    clicar("Enviar ordens (demo)", [&] { r = {}; area_das_sugestoes(estado, {}, ctx, sem_animacao, r); });
    EXPECT_EQ(r.abrir_confirmacao, 0u);

    // A job running disables every send button.
    ctx.andamento = simulador_btc::andamento::Enviando{};
    // The button must still be drawn, or clicar() would fail; it is only the click that has no
    // effect.
    clicar("Enviar ordens (demo)", [&] { r = {}; area_das_sugestoes(estado, {}, ctx, sem_animacao, r); });
    EXPECT_FALSE(r.abrir_confirmacao);
    EXPECT_TRUE(mostrou("Mandando as pernas para a Binance..."));
}

// Every AI-suggested card says it is no validated signal, beside the first card's "Fechar" without
// touching it.
TEST_F(AreaDasSugestoes, CadaCartaoDizQueNaoESinalValidado) {
    estado = ia::Pronta{{sugerida(), sugerida(), sugerida()}};
    ContextoDeEnvio ctx;
    ctx.ambiente = data::Ambiente::Demo;
    ctx.tem_chave = true;
    quadro(ctx);
    quadro(ctx);
    // Fatal on purpose: at() below throws when the label was not recorded.
    ASSERT_TRUE(mostrou("não é sinal validado"));
    ASSERT_TRUE(mostrou("Fechar"));
    const ImRect legenda = onde.itens.at("não é sinal validado");
    EXPECT_GT(legenda.Min.y, onde.itens.at("Fechar").Max.y);  // the last card's, below the first's button
    estado = ia::Pronta{{sugerida()}};
    onde.itens.clear();
    quadro(ctx);
    // With one card both rectangles are its own: the notice must end before the button starts, so
    // they cannot overlap.
    EXPECT_LE(onde.itens.at("não é sinal validado").Max.x, onde.itens.at("Fechar").Min.x);
}

TEST_F(AreaDasSugestoes, ErroEFecharDescartam) {
    estado = ia::Falhou{"a IA está limitando o volume de pedidos (HTTP 429)"};
    RespostaDasSugestoes r;
    clicar("Fechar", [&] { r = {}; area_das_sugestoes(estado, {}, {}, sem_animacao, r); });
    EXPECT_TRUE(mostrou("Não deu: a IA está limitando o volume de pedidos (HTTP 429)"));
    EXPECT_TRUE(r.descartar);
    // An empty list draws nothing but the job panel.
    estado = ia::Pronta{};
    onde.itens.clear();
    quadro({});
    EXPECT_TRUE(onde.itens.empty());
}

// ---- the positions tab ----

TEST_F(TelasDeEstruturas, PosicoesContaAmbienteEPainelDoEnvio) {
    Carteira c;
    EstadoPosicoes e;
    // Empty but not null: the account was read and holds no position, which differs from an
    // account not read yet.
    static const std::vector<data::PosicaoOpcao> nenhuma;
    e.posicoes = &nenhuma;
    AcoesPosicoes r;
    auto desenhar = [&] { r = tela_posicoes_binance(e, c, {}, agora, {}, sem_animacao); };
    gui.quadro(desenhar);
    // A fresh EstadoPosicoes is in papel, so this notice comes up before the test sets any
    // environment.
    EXPECT_TRUE(mostrou("O ambiente está em papel: nenhuma ordem sai do app."));
    EXPECT_TRUE(mostrou("Nenhuma estrutura enviada à Binance ainda."));
    e.ambiente = data::Ambiente::Real;
    onde.itens.clear();
    gui.quadro(desenhar);
    EXPECT_TRUE(mostrou("Conta ainda não consultada."));
    EXPECT_TRUE(mostrou("real"));
    data::ContaOpcoes conta{"USDT", 1500.5, 1200, -12.25, true};
    // The state keeps a pointer, so `conta` has to live through the frames below.
    e.conta = &conta;
    e.conta_vista = "conta vista às 09:30";
    e.andamento = simulador_btc::andamento::Falhou{"o ambiente papel não envia ordens"};
    clicar("Atualizar", desenhar);
    EXPECT_TRUE(r.atualizar);
    EXPECT_TRUE(mostrou("1.500,50 USDT"));
    EXPECT_TRUE(mostrou("-12,25"));
    EXPECT_TRUE(mostrou("conta vista às 09:30"));
    EXPECT_TRUE(mostrou("Não enviei: o ambiente papel não envia ordens"));
    clicar("Fechar", desenhar);
    EXPECT_TRUE(r.fechar);

    // Sent structures all closed: the default filter shows none, with its label.
    Acompanhada zerada = trava(em(2025y / 6 / 3, 10h));
    zerada.execucao = envio_de(zerada);
    zerada.zeragem = envio_de(zerada);
    // Mirrors the send, leaving a net position of zero; the default filter then has nothing to
    // show.
    for (auto& p : zerada.zeragem->pernas) p.comprada = !p.comprada;
    c.estruturas = {zerada};
    onde.itens.clear();
    gui.quadro(desenhar);
    EXPECT_TRUE(mostrou("Nenhuma estrutura: Somente abertas."));
    bool desenhou = false;
    gui.quadro([&] {
        // Takes the place of the block drawer and only notes whether it received the structure.
        // Under the default filter `desenhou` must stay false.
        tela_posicoes_binance(e, c, {}, agora, [&](const EnviadasNaConta& v, AcoesPosicoes&) {
            desenhou = v.estruturas.size() == 1;
        });
    });
    EXPECT_FALSE(desenhou);
    // With closed structures let in, the same callback receives one, so the earlier false came
    // from the filter and not from a drawer that is never called.
    e.filtro_posicoes = 2;
    gui.quadro([&] {
        tela_posicoes_binance(e, c, {}, agora, [&](const EnviadasNaConta& v, AcoesPosicoes&) {
            desenhou = v.estruturas.size() == 1;
        });
    });
    EXPECT_TRUE(desenhou);
}

}  // namespace
}  // namespace qor::app::telas::estruturas
