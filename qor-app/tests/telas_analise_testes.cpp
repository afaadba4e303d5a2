// The "Análise da IA" tab drawn headless frame by frame, and in a real window under Xvfb for the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/janela_de_teste.hpp"
#include "gui/texto_do_quadro.hpp"
#include "telas/analise/dialogos.hpp"
#include "telas/analise/entradas.hpp"
#include "telas/analise/painel.hpp"
#include "telas/analise/regras_do_painel.hpp"
#include "telas/analise/tela_analise.hpp"
#include "ui/localizador.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;

// A Monday at 11:00, passed to the tab as its clock so that the results do not depend on the day
// the tests run.
const ia::DataHora kAgora = local_days{2026y / December / 14d} + 11h;

// The first item whose rectangle was last submitted with `id` in `janela` (named items of the tab).
ImGuiWindow* janela_com(std::string_view parte) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // ImGui keeps windows it has stopped drawing in this list, hence the Active test. The name is
    // matched by part because ImGui builds a child window's name from its parent's name, its own
    // and an id.
    for (ImGuiWindow* w : g.Windows) {
        if (w->Active && std::string_view(w->Name).find(parte) != std::string_view::npos) return w;
    }
    return nullptr;
}

// Holds the inputs of the tab as fields, draws it and keeps the actions it returns. A test changes
// fields, runs frames and then reads acoes or estado; estado carries over between frames, while
// acoes is replaced by each one.
class TelaAnalise : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    ia::Carteira carteira = teste::amostra_de_analises();
    ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    std::optional<std::string> falha;
    std::map<std::string, SituacaoItem> situacoes;
    EstadoAbaAnalise estado;
    AcoesDaAba acoes;
    bool com_lista = true;
    bool pendente = false;
    bool ocupado = false;
    ia::DataHora agora = kAgora;

    std::function<void()> desenho() {
        // Captures the fixture rather than copies of its fields, so a change made between two
        // frames is seen by the next drawing.
        return [this] {
            const EntradaDaAba e{com_lista ? &lista : nullptr, falha, carteira, situacoes, pendente, ocupado,
                                 ocupado, nullptr, agora};
            // Each frame overwrites the actions of the one before, so a click has to be checked
            // before more frames are drawn.
            acoes = tela_analise(e, estado, ui::cor(false));
        };
    }
    // Several frames by default, because ImGui settles sizes and scrolling from what it measured
    // in the previous frame.
    void quadros(int n = 3) {
        for (int i = 0; i < n; ++i) gui.quadro(desenho());
    }
};

// Without a list there is no asset to show, only a way to ask for the list, and that must not
// answer while the tab is busy.
TEST_F(TelaAnalise, SemListaMostraOBotaoQuePedeALista) {
    com_lista = false;
    ocupado = true;
    quadros(2);
    EXPECT_FALSE(acoes.ativo_mostrado);
    gui.clicar({60.0f, 75.0f}, desenho());
    EXPECT_FALSE(acoes.montar_lista);  // disabled while busy
    ocupado = false;
    quadros(1);
    bool montou = false;
    // Searches for the button by clicking down a column in steps of 6 until the request comes
    // back. The result is copied to montou at each step because the next click replaces acoes.
    for (float y = 40.0f; y < 140.0f && !montou; y += 6.0f) {
        gui.clicar({50.0f, y}, desenho());
        montou = acoes.montar_lista;
    }
    EXPECT_TRUE(montou);
}

// Checks that the tab writes to the state given to it: it fills in a missing choice and brings an
// out-of-range history position back within limits.
TEST_F(TelaAnalise, FixaAPrimeiraAnalisadaEMostraSuaAnaliseMaisNova) {
    quadros();
    // By volume, descending: the first analysed asset of the sample is fixed and persists.
    ASSERT_TRUE(estado.escolhido);
    EXPECT_EQ(acoes.ativo_mostrado, estado.escolhido);
    estado.escolhido = "PETR4";
    // PETR4 has three analyses, so the valid positions run from 0 to 2 and 7 must come back as 2.
    estado.posicao_no_historico = 7;
    quadros();
    EXPECT_EQ(acoes.ativo_mostrado, "PETR4");
    EXPECT_EQ(estado.posicao_no_historico, 2u);  // limited to the oldest of three, and stored back
    EXPECT_NE(janela_com("plano_da_analise"), nullptr);
    EXPECT_NE(janela_com("painel_inferior"), nullptr);
}

TEST_F(TelaAnalise, AtivoSemAnaliseNaoEMostrado) {
    estado.escolhido = "ABEV3";
    // A failure message alone does not count as an analysis: no asset is reported as shown and no
    // plan is drawn.
    situacoes["ABEV3"] = Mensagem{"a IA recusou o pedido"};
    quadros();
    EXPECT_FALSE(acoes.ativo_mostrado);
    EXPECT_EQ(janela_com("plano_da_analise"), nullptr);
}

// An asset without an analysis whose last one failed: a marked one is never told to be marked, only to try
// again; an unmarked one is told to mark it.
TEST_F(TelaAnalise, AtivoMarcadoQueFalhouNaoPedeQueOMarquem) {
    estado.escolhido = "ABEV3";
    situacoes["ABEV3"] = Mensagem{"a IA recusou o pedido: o modelo não existe (HTTP 404)"};
    const struct {
        bool marcado;
        const char* convite;
    } casos[] = {
        {true, "Já está marcado: clique em Analisar agora para tentar de novo."},
        {false, "Marque-o na lista e clique em Analisar agora."},
    };
    for (const auto& c : casos) {
        // Clears the mark left by the previous case before deciding whether this one is marked.
        estado.marcados.clear();
        if (c.marcado) estado.marcados.insert("ABEV3");
        quadros();
        const std::string mostrado = teste::texto_do_quadro(gui, desenho());
        EXPECT_NE(mostrado.find(c.convite), std::string::npos) << mostrado;
        // The opposite invitation must be absent too, otherwise showing both sentences at once
        // would pass.
        EXPECT_EQ(mostrado.find(c.marcado ? "Marque-o" : "Já está marcado"), std::string::npos) << mostrado;
        EXPECT_NE(mostrado.find("o modelo não existe"), std::string::npos) << mostrado;
    }
    // Called directly for the combination the table does not cover: marked, but with no earlier
    // failure, so the text drops the part about trying again.
    EXPECT_EQ(convite_sem_analise(true, false), "Já está marcado: clique em Analisar agora.");
}

TEST_F(TelaAnalise, MinimizarEMaximizarMudamOPainelInferior) {
    estado.escolhido = "PETR4";
    estado.grafico_maximizado = true;
    quadros();
    EXPECT_EQ(janela_com("plano_da_analise"), nullptr);  // maximised: no plan, no reference block
    const ImGuiWindow* inferior = janela_com("painel_inferior");
    ASSERT_NE(inferior, nullptr);
    // The height is copied now because ImGui reuses the window object, and its Size changes once
    // the frames below are drawn.
    const float maximizado = inferior->Size.y;
    estado.grafico_maximizado = false;
    estado.paineis_minimizados = true;
    quadros();
    EXPECT_NE(janela_com("plano_da_analise"), nullptr);
    // Minimised, the lower panel keeps a strip 52 high for its sub-tab bar, against more than 300
    // when maximised.
    EXPECT_NEAR(janela_com("painel_inferior")->Size.y, 52.0f, 0.5f);
    EXPECT_GT(maximizado, 300.0f);
    EXPECT_EQ(janela_com("conteudo_da_subaba"), nullptr);  // only the sub-tab bar
}

TEST_F(TelaAnalise, BotaoAnalisarPedeAAnaliseDosMarcados) {
    estado.escolhido = "PETR4";
    estado.marcados = {"PETR4", "VALE3"};
    quadros();
    // The analyse button fills the bottom strip of the left panel.
    const ImGuiWindow* painel = janela_com("painel_lateral_da_analise");
    ASSERT_NE(painel, nullptr);
    // The button's centre is computed from the panel's edges: half way across, and up from the
    // bottom by a margin of 12 plus 21. A change to the strip's layout has to be carried over
    // here.
    const ImVec2 botao{painel->Pos.x + painel->Size.x * 0.5f, painel->Pos.y + painel->Size.y - 12.0f - 21.0f};
    gui.clicar(botao, desenho());
    EXPECT_TRUE(acoes.analisar);
    // From here an analysis is pending, so the same click at the same point must no longer ask for
    // one.
    pendente = true;
    quadros(1);
    gui.clicar(botao, desenho());
    EXPECT_FALSE(acoes.analisar);  // "Analisando…" is disabled
}

TEST_F(TelaAnalise, CancelarSoComAtivosNaFila) {
    estado.marcados = {"PETR4", "VALE3"};
    pendente = true;
    // PETR4 is already being analysed and VALE3 is marked but not queued, so there is nothing left
    // to cancel.
    situacoes = {{"PETR4", Analisando{}}};
    quadros();
    const ImGuiWindow* painel = janela_com("painel_lateral_da_analise");
    ASSERT_NE(painel, nullptr);
    // The queue button sits at the right end of the summary row, above the hint-less button.
    const auto clicar_na_fila = [&] {
        // Covers the band from 110 to 50 above the panel's bottom in steps of 4, since the row's
        // exact height is not known here. It returns at the first hit, before another click can
        // replace the actions.
        for (float y = painel->Pos.y + painel->Size.y - 110.0f; y < painel->Pos.y + painel->Size.y - 50.0f; y += 4.0f) {
            gui.clicar({painel->Pos.x + painel->Size.x - 30.0f, y}, desenho());
            if (acoes.cancelar_fila) return true;
        }
        return false;
    };
    EXPECT_FALSE(clicar_na_fila());
    // One queued asset is enough to make the cancel button answer at the point range that gave
    // nothing before.
    situacoes["VALE3"] = NaFila{};
    quadros(1);
    EXPECT_TRUE(clicar_na_fila());
}

TEST_F(TelaAnalise, PassarOMouseEspiaECliqueFixa) {
    // The filter leaves the three analysed assets in the list, so the three row positions used
    // below all hit a row.
    estado.filtro = FiltroAnalises::Analisados;
    estado.escolhido = "ITUB4";
    // Starts away from zero so that the last check can tell whether fixing another asset resets
    // the history position.
    estado.posicao_no_historico = 1;
    quadros();
    const ImGuiTable* tabela = nullptr;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Finds the asset list by its three columns, as no id is used here. TryGetMapData gives null
    // for pool slots no longer in use, so the null test comes first.
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        if (ImGuiTable* t = g.Tables.TryGetMapData(i); t != nullptr && t->ColumnsCount == 3) tabela = t;
    }
    ASSERT_NE(tabela, nullptr);
    // Centre of row i: 30 for the header, 28 for each row before it and 14 for half a row. Row 0
    // lies 44 below the table's top and row 1 lies 72 below.
    const auto linha = [&](int i) {
        return ImVec2{(tabela->OuterRect.Min.x + tabela->OuterRect.Max.x) * 0.5f,
                      tabela->OuterRect.Min.y + 30.0f + 28.0f * static_cast<float>(i) + 14.0f};
    };
    std::set<std::string> espiados;
    std::string outro;
    for (int i = 0; i < 3; ++i) {
        gui.mover(linha(i));
        quadros(2);
        ASSERT_TRUE(acoes.ativo_mostrado) << i;
        espiados.insert(*acoes.ativo_mostrado);
        // Remembers an asset other than the fixed one, to be the target of the click test.
        if (*acoes.ativo_mostrado != "ITUB4") outro = *acoes.ativo_mostrado;
        EXPECT_EQ(estado.escolhido, "ITUB4");  // peeking never fixes
    }
    // Compared as a set, so the test does not depend on how the list is sorted.
    EXPECT_EQ(espiados, (std::set<std::string>{"ITUB4", "PETR4", "VALE3"}));
    gui.mover({900.0f, 700.0f});
    quadros(2);
    EXPECT_EQ(acoes.ativo_mostrado, "ITUB4");  // leaving the list shows the fixed asset again
    // Clicks row after row until the wanted asset is fixed; rows clicked on the way fix their own
    // asset first, which does no harm here.
    for (int i = 0; i < 3; ++i) {
        gui.clicar(linha(i), desenho());
        if (estado.escolhido == outro) break;
    }
    EXPECT_EQ(estado.escolhido, outro);
    EXPECT_EQ(estado.posicao_no_historico, 0u);
}

TEST_F(TelaAnalise, HoraEMinutoDoHorarioPassadoSeDigitamNumCliqueERecusamOIlegivel) {
    LocalizadorDeItens onde;
    // The locator maps names such as "analise/hora" to the rectangles of the items drawn, so this
    // test needs no computed positions.
    instalar_localizador(&onde);
    // Makes the tab use a given time; the hour and minute fields are then looked for in the menu
    // opened by "analise/mais".
    estado.usar_horario = true;
    quadros();
    ASSERT_TRUE(onde.itens.contains("analise/mais"));
    gui.clicar(onde.itens["analise/mais"].GetCenter(), desenho());
    quadros();
    ASSERT_TRUE(onde.itens.contains("analise/hora"));
    ASSERT_TRUE(onde.itens.contains("analise/minuto"));
    const ImU32 marca = ui::para_imgui(gui.estado().paleta[24]);
    struct Caso {
        const char* campo;
        const char* digitado;
        std::uint32_t hora;
        std::uint32_t minuto;
        bool recusado;
    };
    // The cases run in sequence on one state, so each row's values include what earlier rows left.
    // A refused text changes neither field: "meio-dia" keeps 14:45. Text after the number is
    // accepted, so "5 min" gives 5, but "7,5" is refused. Minute 59 is refused where 55 is taken,
    // and hour 9 where 10 is.
    const Caso casos[] = {
        {"analise/hora", "14", 14, 30, false},
        {"analise/minuto", "45", 14, 45, false},
        {"analise/hora", "meio-dia", 14, 45, true},
        {"analise/hora", "23", 14, 45, true},  // outside the session's hours: refused, never taken as 18
        {"analise/minuto", "7,5", 14, 45, true},  // minutes are whole
        {"analise/minuto", "5 min", 14, 5, false},
        {"analise/hora", "9", 14, 5, true},
        {"analise/hora", "10", 10, 5, false},
        {"analise/minuto", "59", 10, 5, true},
        {"analise/minuto", "55", 10, 55, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " ← " + c.digitado);
        // The position is looked up again for each case, so it follows the field if the menu's
        // layout moves.
        gui.digitar(onde.itens[c.campo].GetCenter(), c.digitado, desenho());
        EXPECT_EQ(estado.hora, c.hora);
        EXPECT_EQ(estado.minuto, c.minuto);
        // The red mark is drawn around the field that refused the text (its outline sits on the edge).
        const ImRect campo = onde.itens[c.campo];
        // The area is widened by 2 on each side because the mark's outline sits on the edge. The
        // comparison works both ways: accepted text must also remove the mark left by a refusal.
        EXPECT_EQ(gui.desenhou_cor(marca, {campo.Min.x - 2.0f, campo.Min.y - 2.0f}, {campo.Max.x + 2.0f, campo.Max.y + 2.0f}),
                  c.recusado);
        // Both fields stay in the open menu for the next case.
        ASSERT_TRUE(onde.itens.contains(c.campo));
    }
    // A drag over a field moves nothing.
    const ImVec2 h = onde.itens["analise/hora"].GetCenter();
    // Typing is the one way to change the value here: dragging 80 to the right must leave the hour
    // at 10, the last value accepted.
    gui.arrastar(h, {h.x + 80.0f, h.y}, desenho(), 6);
    EXPECT_EQ(estado.hora, 10u);
    instalar_localizador(nullptr);
}

TEST(PlanoOperacional, CartoesLadoALadoTerminamNivelados) {
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    const ia::Carteira c = teste::amostra_de_analises();
    const ia::Acompanhada& a = c.analises[3];  // PETR4: one trigger each side, the high one with two legs
    ASSERT_EQ(a.ticker, "PETR4");
    float alturas[2] = {};
    // Repeated so that the heights compared at the end come from a settled layout, not from the
    // first frame.
    for (int i = 0; i < 4; ++i) {
        gui.quadro([&] {
            // Starts again from zero in each frame, so the first card is drawn at its natural
            // height and the second receives the height returned by the first.
            float lembrada = 0.0f;
            for (int lado = 0; lado < 2; ++lado) {
                ImGui::BeginGroup();
                const float h = mostrar_em_bloco(a, lado == 0, lado == 0 ? "Cenário de alta" : "Cenário de baixa",
                                                 ui::cor(false)[25], lembrada, ui::cor(false), 400.0f);
                ImGui::EndGroup();
                // Right after EndGroup the last item is the whole group, so this is the full
                // height of the card.
                alturas[lado] = ImGui::GetItemRectSize().y;
                lembrada = std::max(lembrada, h);
                ImGui::SameLine();
            }
        });
    }
    // The second card was levelled to the first; levelling the first to the larger takes the tab's two frames.
    EXPECT_GE(alturas[1], alturas[0] - 0.5f);
}

TEST(DialogosDaAnalise, ConfirmarEAgoraNao) {
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    const ui::Paleta p = ui::cor(false);
    ia::MercadoFechado m;
    m.proximo = 2026y / December / 14d;
    m.marcados = 2;
    m.explicacao = "Como nada negociou desde a última análise desses ativos, a resposta pode vir igual à que você já tem.";
    // Runs the same two clicks on both dialogs: the plain confirmation and the closed-market
    // warning.
    for (const bool aviso : {false, true}) {
        RespostaDoDialogo r = RespostaDoDialogo::Nada;
        ImRect analisar, agora_nao;
        const auto desenho = [&] {
            (void)modal::mostrar({"dialogo_de_teste", aviso ? "O mercado está fechado" : "Confirmar análise", 560.0f,
                                  std::nullopt},
                                 p,
                                 [&](modal::Conteudo& c) {
                                     const auto x = aviso ? aviso_mercado_fechado(c, m)
                                                          : confirmacao_da_analise(c, "PETR4, VALE3",
                                                                                   "com os dados de agora", 2);
                                     // Keeps the first real answer across the frames of a click;
                                     // storing Nada as well would erase it when the following
                                     // frame is drawn.
                                     if (x != RespostaDoDialogo::Nada) r = x;
                                     // Relies on the dismiss button being the last item of the
                                     // content. The confirm button is then taken as the area from
                                     // 60 to 20 above it, so adding an item or changing the button
                                     // order breaks both clicks.
                                     agora_nao = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
                                     analisar = {{agora_nao.Min.x, agora_nao.Min.y - 60.0f},
                                                 {agora_nao.Max.x, agora_nao.Min.y - 20.0f}};
                                 },
                                 {nullptr, false});
        };
        // The rectangles are captured while drawing, so these frames must run before the first
        // click can aim at them.
        for (int i = 0; i < 3; ++i) gui.quadro(desenho);
        gui.clicar(agora_nao.GetCenter(), desenho);
        EXPECT_EQ(r, RespostaDoDialogo::Fechar) << aviso;
        // The content never asks the dialog to close, so it is still open for the second click and
        // just the recorded answer needs clearing.
        r = RespostaDoDialogo::Nada;
        gui.clicar(analisar.GetCenter(), desenho);
        EXPECT_EQ(r, RespostaDoDialogo::Confirmar) << aviso;
    }
}

// The closed-market warning at the window's default size and zoom (1280 × 800 at 1.1) and at a larger one:
// the whole card shows without a scroll bar of its own, Enter confirms it and Escape dismisses it.
TEST(DialogosDaAnalise, MercadoFechadoCabeInteiroERespondeAoTeclado) {
    for (const ImVec2 tela : {ImVec2{1280.0f, 800.0f}, ImVec2{1600.0f, 1000.0f}}) {
        const float escala = tela.x;  // names the case in the messages
        teste::ImguiSemJanela gui{tela, true, true, 1.1f};
        const ui::Paleta p = ui::cor(true);
        ia::MercadoFechado m;
        m.proximo = 2026y / December / 14d;
        m.marcados = 3;
        m.novos = 0;
        m.explicacao =
            "Como nada negociou desde a última análise desses ativos, a resposta pode vir igual à que você já tem.";
        RespostaDoDialogo r = RespostaDoDialogo::Nada;
        bool fechado = false;
        ImGuiWindow* dialogo = nullptr;
        // Captured by reference, so changing the string further down makes the same drawing
        // function open a different dialog.
        std::string id = "mercado_fechado";
        const auto desenho = [&] {
            fechado = modal::mostrar({id, "O mercado está fechado", 560.0f, std::nullopt}, p,
                                     [&](modal::Conteudo& c) {
                                         // Taken inside the content, where the current window is
                                         // the dialog's own; its size and scroll limits are
                                         // checked after the frames.
                                         dialogo = ImGui::GetCurrentWindow();
                                         const auto x = aviso_mercado_fechado(c, m);
                                         if (x != RespostaDoDialogo::Nada) {
                                             r = x;
                                             // Asks the dialog to close together with the answer,
                                             // so the Escape part needs a new id to start from an
                                             // open dialog.
                                             c.fechar = true;
                                         }
                                     },
                                     {nullptr, false});
        };
        for (int i = 0; i < 4; ++i) gui.quadro(desenho);
        ASSERT_NE(dialogo, nullptr);
        EXPECT_FALSE(dialogo->ScrollbarY) << escala;
        EXPECT_FALSE(dialogo->ScrollbarX) << escala;
        EXPECT_LT(dialogo->ScrollMax.y, 1.0f) << escala;  // nothing hidden below the card
        EXPECT_LE(dialogo->Size.y, tela.y) << escala;

        // Press and release are in separate frames, so that ImGui sees the key go down and then
        // up.
        gui.tecla(ImGuiKey_Enter, true);
        gui.quadro(desenho);
        gui.tecla(ImGuiKey_Enter, false);
        gui.quadro(desenho);
        EXPECT_EQ(r, RespostaDoDialogo::Confirmar) << escala;

        // Opened again (a dialog of its own id): Escape closes it without confirming.
        id = "mercado_fechado_de_novo";
        // Clears the confirmation left by Enter, otherwise the final check could not show that
        // Escape answered nothing.
        r = RespostaDoDialogo::Nada;
        for (int i = 0; i < 3; ++i) gui.quadro(desenho);
        ASSERT_FALSE(fechado);
        gui.tecla(ImGuiKey_Escape, true);
        gui.quadro(desenho);
        gui.tecla(ImGuiKey_Escape, false);
        // No frame is drawn after the release, so this is the value returned by the very frame
        // that handled Escape.
        EXPECT_TRUE(fechado) << escala;
        EXPECT_EQ(r, RespostaDoDialogo::Nada) << escala;
    }
}

// Draws in a real window, so it is skipped where there is no display; what is asserted is that
// each picture was taken, not what it looks like.
TEST(FotografiaDasTelas, AnaliseDaIaComAnalisesDeAmostra) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    const ia::Carteira c = teste::amostra_de_analises();
    const ListaDeAtivos l = teste::amostra_da_lista_de_ativos();
    const std::optional<std::string> falha;
    const std::map<std::string, SituacaoItem> situacoes{{"VALE3", NaFila{}}};
    EstadoAbaAnalise estado;
    estado.escolhido = "PETR4";
    estado.marcados = {"PETR4", "VALE3"};
    estado.subaba = SubAbaAnalise::Grafico;
    // The chart sub-tab gets real sample bars here, whereas the headless fixture passes none.
    const BarrasDaAnalise barras{"PETR4", teste::amostra_de_barras_15_min()};
    teste::Fotografia foto;
    // Reads the theme from foto at drawing time, so changing it between pictures is enough to
    // switch the colours.
    const auto desenho = [&] {
        const EntradaDaAba e{&l, falha, c, situacoes, false, false, false, &barras, kAgora};
        (void)tela_analise(e, estado, ui::cor(foto.tema_escuro));
    };
    foto.largura = 1104;  // the central panel of a 1280-point window beside the menu
    foto.altura = 780;
    foto.tema_escuro = true;
    foto.quadros = 5;
    auto a = teste::fotografar(foto, desenho, "tela-analise-1104.png");
    ASSERT_TRUE(a) << a.error();
    foto.largura = 1424;
    foto.altura = 980;
    foto.tema_escuro = false;
    // The same state object serves the next picture, so this moves the tab to the full analysis
    // while PETR4 stays chosen.
    estado.subaba = SubAbaAnalise::AnaliseCompleta;
    auto b = teste::fotografar(foto, desenho, "tela-analise-1424-clara.png");
    ASSERT_TRUE(b) << b.error();
    // The closed-market warning over the tab.
    ia::MercadoFechado m = ia::texto_mercado_fechado(estado.marcados, c, kAgora - 20h);
    // The tab is drawn first and the dialog after it in the same frame, so the picture shows the
    // warning over a complete screen.
    const auto com_aviso = [&] {
        desenho();
        (void)modal::mostrar({"mercado_fechado", "O mercado está fechado", 560.0f, std::nullopt}, ui::cor(foto.tema_escuro),
                             [&](modal::Conteudo& k) { (void)aviso_mercado_fechado(k, m); }, {nullptr, false});
    };
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto d = teste::fotografar(foto, com_aviso, "tela-analise-aviso-1280.png");
    ASSERT_TRUE(d) << d.error();
}

}  // namespace
}  // namespace qor::app::telas::analise
