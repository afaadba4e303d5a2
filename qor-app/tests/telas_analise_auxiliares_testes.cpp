/*
 * Checks the helpers that turn a recorded analysis into labels, dates, sorted levels and warnings,
 * then the starting state and palette roles of the analysis tab, then its small drawing pieces.
 * The plain tests build an analysis in memory and change the fields a case needs. The drawing
 * tests share a fixture that runs a lambda as one ImGui frame without a window, then read back
 * item rectangles or ask whether a colour was drawn. Clicks aimed at a recorded rectangle need a
 * drawn frame first, because that frame fills the rectangle in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/analise/entradas.hpp"
#include "telas/analise/estado.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/celulas.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;

// Builds the smallest analysis the helpers accept: the session day is the timestamp cut down to
// midnight, so 18/12 at 19:00 belongs to 18/12. The plan starts empty, and the spot of 30.0 is the
// price that later splits levels into above and below.
ia::Acompanhada analise_em(ia::DataHora registrada) {
    ia::Acompanhada a;
    a.ticker = "PETR4";
    a.registrada = registrada;
    a.pregao = year_month_day{floor<days>(registrada)};
    a.spot = 30.0;
    return a;
}

// Zero gets no sign, a negative value brings its own minus, and a plus is written above zero. The
// last case pins the rounding: 0.123456 is 12.3456 %, shown with two decimals as +12,35%.
TEST(AnaliseAuxiliares, PercentualComSinalSoAcimaDeZero) {
    struct Caso {
        double fracao;
        const char* texto;
    } casos[] = {{0.0, "0,00%"}, {0.5, "+50,00%"}, {-0.0125, "-1,25%"}, {0.123456, "+12,35%"}};
    for (const Caso& c : casos) EXPECT_EQ(percentual_da_analise(c.fracao), c.texto) << c.fracao;
}

TEST(AnaliseAuxiliares, TextoDaCondicao) {
    ia::GatilhoGravado g;
    g.acima = false;
    g.nivel = 31.5;
    // With invalida_em not yet assigned the sentence ends at the level; the second half of the
    // test sets it and expects the extra clause. The second level also passes a thousand, to pin
    // the dot between thousands and the comma before decimals.
    EXPECT_EQ(texto_da_condicao(g), "se fechar abaixo de 31,50");
    g.acima = true;
    g.nivel = 1234.5;
    g.invalida_em = 1200.0;
    EXPECT_EQ(texto_da_condicao(g), "se fechar acima de 1.234,50, invalida em 1.200,00");
}

TEST(AnaliseAuxiliares, DataDoPregaoDoItemPulaFimDeSemanaEFeriado) {
    struct Caso {
        ia::DataHora registrada;
        // Empty stands for a reply that named no date, in which case the session is worked out
        // from the day the analysis was registered.
        std::optional<ia::Data> proximo_pregao;
        // Tells whether the item belongs to the next session. When false, a date in proximo_pregao
        // is ignored, as the last case shows by setting 22/12 and expecting 18/12.
        bool proximo;
        const char* esperado;
    } casos[] = {
        // Friday evening: the next session is Monday.
        {local_days{2026y / December / 18d} + 19h, std::nullopt, true, "21/12"},
        // Wednesday 23/12 evening: 24 and 25 are holidays, then the weekend.
        {local_days{2026y / December / 23d} + 18h + 30min, std::nullopt, true, "28/12"},
        // The reply's own date wins.
        {local_days{2026y / December / 18d} + 19h, 2026y / December / 22d, true, "22/12"},
        // A reply naming a holiday: the item shows the session the follow-up judges it on.
        {local_days{2026y / December / 23d} + 18h + 30min, 2026y / December / 24d, true, "28/12"},
        // A current-session item is dated by the day of the analysis.
        {local_days{2026y / December / 18d} + 19h, 2026y / December / 22d, false, "18/12"},
    };
    for (const Caso& c : casos) {
        ia::Acompanhada a = analise_em(c.registrada);
        a.proximo_pregao = c.proximo_pregao;
        EXPECT_EQ(data_do_pregao_do_item(a, c.proximo), c.esperado);
    }
}

// Levels are compared with the spot of 30.0. Above it come 31, 31 and 33, below it 29.5 and 28,
// each side ordered by growing distance. The level equal to the spot and the NaN land on neither
// side, which is why seven prices give five entries.
TEST(AnaliseAuxiliares, SepararNiveisPorLadoDoMaisPertoAoMaisLonge) {
    ia::Acompanhada a = analise_em(local_days{2026y / December / 11d} + 16h);
    for (double p : {31.0, 28.0, 30.0, 33.0, 29.5, std::numeric_limits<double>::quiet_NaN(), 31.0}) {
        ia::PontoGravado ponto;
        ponto.preco = p;
        // The list is filled completely before separar_niveis runs, because the result holds
        // pointers into a.pontos and a later push_back could move the elements.
        a.pontos.push_back(ponto);
    }
    const auto s = separar_niveis(a);
    // An assertion rather than an expectation, since the lines below index the list and must not
    // run when it is shorter.
    ASSERT_EQ(s.acima.size(), 3u);
    EXPECT_EQ(s.acima[0], &a.pontos[0]);  // equal prices keep plan order
    EXPECT_EQ(s.acima[1], &a.pontos[6]);
    EXPECT_EQ(s.acima[2]->preco, 33.0);
    ASSERT_EQ(s.abaixo.size(), 2u);
    EXPECT_EQ(s.abaixo[0]->preco, 29.5);
    EXPECT_EQ(s.abaixo[1]->preco, 28.0);

    // A plan whose one level sits exactly on the spot must give two empty sides.
    ia::Acompanhada so_no_preco = analise_em(a.registrada);
    so_no_preco.pontos.resize(1);
    so_no_preco.pontos[0].preco = so_no_preco.spot;
    const auto vazio = separar_niveis(so_no_preco);
    EXPECT_TRUE(vazio.acima.empty());
    EXPECT_TRUE(vazio.abaixo.empty());
}

TEST(AnaliseAuxiliares, RessalvasAvisosENotas) {
    ia::Acompanhada a = analise_em(local_days{2026y / December / 11d} + 16h);
    ia::PontoGravado conferido;
    // A recorded touch marks the point as judged, and disparo does the same for the trigger below,
    // so neither counts as still to be checked.
    conferido.toque = data::Tocado{};
    a.pontos = {conferido};
    ia::GatilhoGravado g;
    g.disparo = data::Disparado{};
    ia::PernaGravada grossa;
    grossa.simbolo = "PETRL393";
    // Ten trades are enough to draw no remark, while the four trades used further down produce a
    // note.
    grossa.negocios = 10;
    g.pernas = {grossa};
    a.gatilhos = {g};
    // All judged, no thin leg, not retrospective: nothing to say.
    auto r = ressalvas_da_analise(a);
    EXPECT_TRUE(r.avisos.empty());
    EXPECT_TRUE(r.notas.empty());

    a.ressalvas = "Volume fraco.";
    ia::PernaGravada seca = grossa;
    seca.simbolo = "PETRX370";
    // No trades at all is treated more severely than few trades: the leg moves from the notes to
    // the warnings, and the text quotes its reference premium because no deal backs that price.
    seca.negocios = 0;
    seca.referencia = 0.64;
    ia::PernaGravada fina = grossa;
    fina.simbolo = "PETRL410";
    fina.negocios = 4;
    // Only the legs are replaced, so this trigger keeps its disparo and stays judged.
    a.gatilhos[0].pernas = {fina, seca};
    // This point and the trigger added next carry no outcome, which gives the 2 items in the
    // expected note; the point and trigger from the first half are not counted.
    a.pontos.push_back(ia::PontoGravado{});
    a.gatilhos.push_back(ia::GatilhoGravado{});
    a.retrospectiva = true;
    r = ressalvas_da_analise(a);
    // Comparing whole vectors pins the order as well as the wording: the analysis's own caveat
    // comes first, then the leg without trades.
    EXPECT_EQ(r.avisos,
              (std::vector<std::string>{"Volume fraco.",
                                        "PETRX370: nenhum negócio no pregão de 11/12 — o prêmio de referência 0,64 é "
                                        "de fechamento, sem contraparte confirmada."}));
    EXPECT_EQ(r.notas,
              (std::vector<std::string>{
                  "PETRL410: 4 negócio(s) no pregão de 11/12.",
                  "2 item(ns) do plano ainda não conferidos contra as barras de 15 minutos. O botão Recarregar confere.",
                  "Análise retrospectiva: os dados foram cortados num instante que já havia passado."}));
}

TEST(AnaliseAuxiliares, SelecoesDoPlanoEDaCarteira) {
    // The selections below return pointers into this object, so it has to outlive them, and the
    // address comparisons prove that nothing was copied.
    const ia::Carteira c = teste::amostra_de_analises();
    const auto petr = analises_do_ativo(c.analises, "PETR4");
    ASSERT_EQ(petr.size(), 3u);
    EXPECT_EQ(petr[0], &c.analises[0]);  // file order
    // Tickers are matched exactly, including case.
    EXPECT_TRUE(analises_do_ativo(c.analises, "petr4").empty());
    // The set holds each ticker once, so the three PETR4 analyses collapse into one entry.
    EXPECT_EQ(coletar_analises(c.analises), (std::set<std::string>{"ITUB4", "PETR4", "VALE3"}));

    const ia::Acompanhada& antiga = c.analises[1];
    // The flag picks the session: true selects the items meant for the next one. This older
    // analysis has all its levels there, so asking for the current session gives an empty list.
    EXPECT_EQ(niveis_da_sessao(antiga, true).size(), antiga.pontos.size());
    EXPECT_TRUE(niveis_da_sessao(antiga, false).empty());
    EXPECT_EQ(gatilhos_da_sessao(antiga, true).size(), 2u);
    const ia::Acompanhada& nova = c.analises[3];
    // Here the flag picks a side of the plan instead of a session, and each side of this analysis
    // leads to a different trigger.
    ASSERT_EQ(gatilhos_do_lado(nova, true).size(), 1u);
    EXPECT_EQ(gatilhos_do_lado(nova, true)[0], &nova.gatilhos[0]);
    EXPECT_EQ(gatilhos_do_lado(nova, false)[0], &nova.gatilhos[1]);
}

TEST(AnaliseEstado, RotulosEListaDoWorker) {
    EXPECT_EQ(rotulo_do_filtro(FiltroAnalises::ComGatilho), "Com gatilho");
    EXPECT_EQ(rotulo_da_subaba(SubAbaAnalise::Grafico), "Gráfico (15 min)");
    EXPECT_EQ(rotulo_da_subaba(SubAbaAnalise::Historico), "Histórico de análises");
    EXPECT_EQ(rotulo_da_situacao(SituacaoAnalise::AguardandoConfirmacao), "Aguardando confirmação");
    // A value outside the enumeration gives an empty label, so an unexpected number cannot put a
    // wrong situation on screen.
    EXPECT_EQ(rotulo_da_situacao(static_cast<SituacaoAnalise>(255)), "");

    AtivosListados r;
    r.linhas.resize(2);
    r.data = 2026y / December / 11d;
    r.aviso = "Não consegui reler os fechamentos deste pregão: a variação fica em branco.";
    // The conversion carries the worker's date over as the session and its notice as the caveat.
    // The previous session stays empty until data_anterior is set, which the second conversion
    // below checks.
    const ListaDeAtivos l = lista_de_ativos(r);
    EXPECT_EQ(l.ativos.size(), 2u);
    EXPECT_EQ(l.pregao, r.data);
    EXPECT_FALSE(l.pregao_anterior.has_value());  // no previous closes were found
    EXPECT_EQ(l.ressalva, r.aviso);
    r.data_anterior = 2026y / December / 10d;
    EXPECT_EQ(lista_de_ativos(r).pregao_anterior, r.data_anterior);

    // A fresh state must start at 16:30, ordered by volume and with every one of these four chart
    // layers visible.
    const EstadoAbaAnalise e;
    EXPECT_EQ(e.hora, 16u);
    EXPECT_EQ(e.minuto, 30u);
    EXPECT_EQ(e.ordem, OrdemAnalises::PorVolume);
    EXPECT_TRUE(e.mostrar_resistencias && e.mostrar_suportes && e.mostrar_gatilhos && e.mostrar_referencia);
}

TEST(AnaliseEstado, PapeisDaPaletaSaoAsCoresDoTema) {
    // Literal colours are compared in both themes, so pointing a role at another palette entry
    // fails here even if the screen still draws.
    const ui::Paleta escura = ui::cor(true);
    EXPECT_EQ(escura[papel::faixa], (ui::Cor{0x16, 0x21, 0x30, 255}));
    EXPECT_EQ(escura[papel::verde], (ui::Cor{0x55, 0xd6, 0xa1, 255}));
    EXPECT_EQ(escura[papel::cartao], (ui::Cor{0x11, 0x1b, 0x27, 255}));
    const ui::Paleta clara = ui::cor(false);
    EXPECT_EQ(clara[papel::ambar], (ui::Cor{0xa5, 0x6a, 0x0b, 255}));
    EXPECT_EQ(clara[papel::texto_fraco], (ui::Cor{0x4b, 0x56, 0x66, 255}));
}

// ---- drawing pieces ----

class PecasDaAnalise : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no click, cursor position or drawn colour
    // carries over from one test to the next.
    teste::ImguiSemJanela gui{{800.0f, 600.0f}};
};

TEST_F(PecasDaAnalise, CabecalhoOrdenavelEscreveSoAColunaClicada) {
    std::optional<std::uint8_t> clicada;
    ImRect titulo;
    const auto desenho = [&] {
        ImGui::SetCursorScreenPos({20.0f, 20.0f});
        celula_de_cabecalho_ultima_analise("Última análise", 2, 0, true, clicada);
        // ImGui remembers just the last item, so the rectangle must be read right after the cell
        // is drawn.
        titulo = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    };
    gui.quadro(desenho);
    // Drawing alone must not report a click; the value appears after the click below and is the
    // column's own number, 2.
    EXPECT_FALSE(clicada);
    gui.clicar(titulo.GetCenter(), desenho);
    EXPECT_EQ(clicada, std::uint8_t{2});
    // Not sortable: a plain title that is never clicked.
    std::optional<std::uint8_t> nada;
    const auto fixo = [&] {
        ImGui::SetCursorScreenPos({20.0f, 20.0f});
        celula_de_cabecalho_ultima_analise("Preço", 255, 255, false, nada);
    };
    gui.quadro(fixo);
    // A fixed point is used here: 10 px right of and 7 px below where the title starts, which
    // falls on its text.
    gui.clicar({30.0f, 27.0f}, fixo);
    EXPECT_FALSE(nada);
}

TEST_F(PecasDaAnalise, SetasSoNaColunaAtual) {
    // Same title, different arrows: the clickable item is as wide as the title and its arrow.
    float larguras[3] = {};
    int i = 0;
    // The first element spells out std::pair to give the list its type; the braced pairs after it
    // rely on that. Column 0 is drawn with another column current, then as the current one
    // ascending, then descending.
    for (auto [atual, crescente] : {std::pair{std::uint8_t{1}, true}, {std::uint8_t{0}, true}, {std::uint8_t{0}, false}}) {
        gui.quadro([&] {
            (void)setas_de_ordenacao("Ativo", 0, atual, crescente);
            larguras[i] = ImGui::GetItemRectSize().x;
        });
        ++i;
    }
    EXPECT_LT(larguras[0], larguras[1]);
    // Both directions take the same width, so reversing the order does not shift the header.
    EXPECT_FLOAT_EQ(larguras[1], larguras[2]);
}

TEST_F(PecasDaAnalise, MolduraTingidaPintaACorA18PorCento) {
    const ui::Cor ambar = ui::cor(true)[papel::ambar];
    gui.quadro([&] { moldura_tingida("Lista com ressalva", ambar); });
    // The frame has two colours to find: a fill scaled to 0.18 and, on the next line, the same
    // amber at full strength.
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(ui::escalar(ambar, 0.18f))));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(ambar)));
}

TEST_F(PecasDaAnalise, BotaoDaListaDesabilitadoNaoReage) {
    for (const bool habilitado : {false, true}) {
        // Reset for each pass, so the expected value is simply whether the button was enabled: the
        // click leaves false in the first pass and writes true in the second.
        bool pedido = false;
        ImRect botao;
        const auto desenho = [&] {
            ImGui::SetCursorScreenPos({20.0f, 20.0f});
            botao_montar_lista(habilitado, pedido);
            botao = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        };
        gui.quadro(desenho);
        gui.clicar(botao.GetCenter(), desenho);
        EXPECT_EQ(pedido, habilitado);
    }
}

TEST_F(PecasDaAnalise, AvisoLongoQuebraEmVezDeCortar) {
    const ui::Paleta p = ui::cor(false);
    float altura_curta = 0.0f;
    float altura_longa = 0.0f;
    float direita = 0.0f;
    gui.quadro([&] {
        // The 200 px child sets the width at which the text has to wrap.
        ImGui::BeginChild("estreito", {200.0f, 400.0f});
        // The group turns everything the line draws into one item, so the size read after EndGroup
        // covers the whole line and not its last part.
        ImGui::BeginGroup();
        linha_de_aviso(22, p[papel::texto_fraco], "Curto.", p[papel::texto_fraco]);
        ImGui::EndGroup();
        altura_curta = ImGui::GetItemRectSize().y;
        ImGui::BeginGroup();
        linha_de_aviso(22, p[papel::texto_fraco],
                       "Se você ainda não pediu a análise do próximo pregão, vale pedir agora.",
                       p[papel::texto_fraco]);
        ImGui::EndGroup();
        altura_longa = ImGui::GetItemRectSize().y;
        // Taken relative to the child's left edge and before EndChild, while GetWindowPos still
        // refers to the child.
        direita = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
        ImGui::EndChild();
    });
    // Cut text would keep the height of a single line; more than 1.5 times that height means at
    // least one wrap happened.
    EXPECT_GT(altura_longa, altura_curta * 1.5f);
    EXPECT_LE(direita, 200.0f);
}

TEST_F(PecasDaAnalise, MolduraCresceComOConteudoEGuardaAsMargens) {
    float alturas[2] = {};
    for (int linhas : {0, 3}) {
        gui.quadro([&] {
            ImGui::SetCursorScreenPos({10.0f, 10.0f});
            {
                // The frame closes when m leaves this inner block, so the item size has to be read
                // after the brace.
                Moldura m(ui::Cor{10, 20, 30, 255}, ui::Cor{1, 2, 3, 255}, 6.0f, {12.0f, 8.0f, 12.0f, 8.0f}, 200.0f);
                for (int i = 0; i < linhas; ++i) ImGui::TextUnformatted("linha");
            }
            alturas[linhas ? 1 : 0] = ImGui::GetItemRectSize().y;
            EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 200.0f);
        });
    }
    // Without content the height is the two vertical margins, 8 + 8 = 16. Three lines must then
    // add more than 3 × 13 = 39 px, while the width stays at 200 in both passes.
    EXPECT_NEAR(alturas[0], 16.0f, 0.5f);
    EXPECT_GT(alturas[1], alturas[0] + 3.0f * 13.0f);
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(ui::Cor{10, 20, 30, 255})));
}

// The plan's blocks are a piece of their own: nothing for an empty plan, the cards side by side the given
// spacing apart and levelled to the taller one, or one under the other when no width is given.
TEST_F(PecasDaAnalise, BlocosDoPlanoLadoALadoEmpilhadosOuNenhum) {
    const ui::Paleta p = ui::cor(true);
    ia::Acompanhada a = analise_em(local_days{2024y / March / 15} + 11h);
    ia::GatilhoGravado alta;
    alta.acima = true;
    alta.nivel = 31.0;
    alta.nome = "Trava de alta";
    alta.confirmacao = "fechamento de 15 min";
    a.gatilhos = {alta};  // the low side proposes nothing: a shorter card
    const BlocoDoPlano blocos[] = {{"Cenário de alta", true, p[papel::verde]}, {"Cenário de baixa", false, p[papel::vermelho]}};

    ImVec2 depois{};
    // Starts at a value the function should not return, so the 0 expected below must come from the
    // call.
    float altura = -1.0f;
    gui.quadro([&] {
        ImGui::SetCursorScreenPos({10.0f, 10.0f});
        altura = blocos_do_plano(a, std::span<const BlocoDoPlano>{}, 12.0f, 300.0f, 0.0f, p);
        depois = ImGui::GetCursorScreenPos();
    });
    // An empty plan returns no height, leaves the cursor at its starting point and paints no card,
    // so it takes no room in the layout.
    EXPECT_EQ(altura, 0.0f);
    EXPECT_EQ(depois.x, 10.0f);
    EXPECT_EQ(depois.y, 10.0f);
    EXPECT_FALSE(gui.desenhou_cor(ui::para_imgui(p[papel::cartao])));

    // The high side's card alone, side by side with nothing: its own height and its frame's.
    ImRect so_alta;
    float alta_sozinha = 0.0f;
    gui.quadro([&] {
        ImGui::SetCursorScreenPos({10.0f, 10.0f});
        // A minimum of 0 lets the card take its natural height. That result is passed back as the
        // height of the pair below.
        alta_sozinha = blocos_do_plano(a, std::span<const BlocoDoPlano>(blocos, 1), 12.0f, 300.0f, 0.0f, p);
        so_alta = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    });
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(p[papel::cartao])));
    EXPECT_GT(alta_sozinha, 0.0f);

    ImRect segundo;
    float lado_a_lado = 0.0f;
    gui.quadro([&] {
        ImGui::SetCursorScreenPos({10.0f, 10.0f});
        altura = blocos_do_plano(a, blocos, 12.0f, 300.0f, alta_sozinha, p);
        // The last item after the call is the second card's frame, expected at x = 10 + 300 + 12 =
        // 322 and on the same top line as the first.
        segundo = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        lado_a_lado = ImGui::GetCursorScreenPos().y - 10.0f;
    });
    EXPECT_FLOAT_EQ(altura, alta_sozinha);
    EXPECT_FLOAT_EQ(segundo.Min.x, 10.0f + 300.0f + 12.0f);
    EXPECT_FLOAT_EQ(segundo.Min.y, 10.0f);
    // Levelled: the shorter card's frame ends where the taller one's does.
    EXPECT_NEAR(segundo.GetHeight(), so_alta.GetHeight(), 1.0f);

    float uma = 0.0f;
    float empilhados = 0.0f;
    ImVec2 fim_da_segunda{};
    gui.quadro([&] {
        ImGui::SetCursorScreenPos({10.0f, 10.0f});
        (void)blocos_do_plano(a, std::span<const BlocoDoPlano>(blocos, 1), 8.0f, 0.0f, 0.0f, p);
        // Height of a single stacked card, the baseline against which the two-card stack is
        // measured.
        uma = ImGui::GetCursorScreenPos().y - 10.0f;
    });
    gui.quadro([&] {
        ImGui::SetCursorScreenPos({10.0f, 10.0f});
        (void)blocos_do_plano(a, blocos, 8.0f, 0.0f, 0.0f, p);
        empilhados = ImGui::GetCursorScreenPos().y - 10.0f;
        fim_da_segunda = ImGui::GetItemRectMax();
    });
    // One under the other: the low side's card and the gap come below the high side's, the width left wide.
    EXPECT_GT(empilhados, uma + 8.0f + 30.0f);
    // With a width of 0 the card stretches past the 300 px used before, towards the window's edge.
    EXPECT_GT(fim_da_segunda.x, 10.0f + 300.0f);
    EXPECT_GT(lado_a_lado, 0.0f);
}

}  // namespace
}  // namespace qor::app::telas::analise
