/*
 * Runs the widgets through an ImGui context without a window and checks their geometry, their
 * answers to the pointer and the colours and vertices they paint. A drawing lambda calls the
 * widget and at once stores the last item's rectangle, since ImGui remembers just the latest item.
 * One frame therefore has to run before a test can aim the pointer at that rectangle. The text
 * tests go lower and read the window's vertex buffer from an index noted before the call.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <utility>
#include <vector>

#include "gui/imgui_sem_janela.hpp"
#include "ui/widgets.hpp"

namespace qor::app::ui {
namespace {

ImVec2 meio(ImRect r) {
    return r.GetCenter();
}

EstiloBotao estilo_de_teste(bool habilitado) {
    EstiloBotao e;
    e.largura = 120.0f;
    e.altura = 32.0f;
    e.tamanho_do_texto = 13.0f;
    e.fundo = {10, 20, 30, 255};
    e.fundo_sob_o_ponteiro = {40, 50, 60, 255};
    e.cor_do_texto = {200, 210, 220, 255};
    e.habilitado = habilitado;
    return e;
}

class BotaoDeDialogo : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui;
    ImRect area;
    RespostaDoControle ultima;
    // Adds up over every frame drawn, so a click that was reported on two frames would show as 2.
    int cliques = 0;

    // The style is captured by copy, so a test may change its own afterwards without effect here.
    // The fixture is captured by pointer, and each frame overwrites `ultima` and `area`, leaving
    // the values of the last one.
    std::function<void()> desenho(const EstiloBotao& e) {
        return [this, e] {
            ultima = botao_de_dialogo("Recarregar", e);
            area = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            cliques += ultima.clicado ? 1 : 0;
        };
    }
};

TEST_F(BotaoDeDialogo, OcupaExatamenteOTamanhoPedidoEResponderAoClique) {
    const EstiloBotao e = estilo_de_teste(true);
    // This frame fills `area`; before it the rectangle is empty and there is nothing to aim at.
    gui.quadro(desenho(e));
    EXPECT_FLOAT_EQ(area.GetWidth(), 120.0f);
    EXPECT_FLOAT_EQ(area.GetHeight(), 32.0f);
    gui.clicar(meio(area), desenho(e));
    EXPECT_EQ(cliques, 1);
    EXPECT_TRUE(ultima.sobre);
    // The pointer still rests on the button after the click. The hover fill has to replace the
    // resting one, not be painted over it, or the second check would find both colours.
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(e.fundo_sob_o_ponteiro)));
    EXPECT_FALSE(gui.desenhou_cor(para_imgui(e.fundo)));
}

TEST_F(BotaoDeDialogo, DesabilitadoDesbotaTudoA045ENaoClica) {
    const EstiloBotao e = estilo_de_teste(false);
    gui.quadro(desenho(e));
    gui.clicar(meio(area), desenho(e));
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(ultima.sobre);  // it still knows the pointer
    // Fill and text fade by the same factor, and the hover fill stays out although `sobre` is
    // true: being hovered and reacting to it are separate things for a disabled button.
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(escalar(e.fundo, 0.45f))));
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(escalar(e.cor_do_texto, 0.45f))));
    EXPECT_FALSE(gui.desenhou_cor(para_imgui(e.fundo_sob_o_ponteiro)));
}

TEST_F(BotaoDeDialogo, DesabilitadoEDestacadoPareceSelecionado) {
    EstiloBotao e = estilo_de_teste(false);
    e.destacado = true;
    e.fundo_destacado = {1, 2, 3, 255};
    e.texto_destacado = {4, 5, 6, 255};
    gui.quadro(desenho(e));
    // The highlight colours are expected exactly as given, without the 0.45 factor, although the
    // button is disabled.
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(e.fundo_destacado)));
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(e.texto_destacado)));
}

TEST_F(BotaoDeDialogo, PressionadoUsaOFundoPressionado) {
    EstiloBotao e = estilo_de_teste(true);
    e.fundo_pressionado = Cor{90, 91, 92, 255};
    gui.quadro(desenho(e));
    // The pointer arrives and a frame is drawn before the press, so the button is already hovered
    // when the mouse goes down. The checks come before the release because they concern the held
    // state, not the click.
    gui.mover(meio(area));
    gui.quadro(desenho(e));
    gui.apertar();
    gui.quadro(desenho(e));
    gui.quadro(desenho(e));
    EXPECT_TRUE(ultima.pressionado);
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(*e.fundo_pressionado)));
    gui.soltar();
}

TEST(BotoesProntos, BotaoDeAcaoTemOTextoMais28DeLargura) {
    teste::ImguiSemJanela gui;
    float largura = 0.0f;
    float texto = 0.0f;
    gui.quadro([&] {
        botao_de_acao(cor(false), "Enviar ordem", VarianteDeAcao::Secundaria);
        largura = ImGui::GetItemRectSize().x;
        // Measured in the same frame and at size 13, so the difference between the two widths is
        // the padding alone: 28 in total.
        texto = medir_texto("Enviar ordem", 13.0f).x;
    });
    EXPECT_NEAR(largura, texto + 28.0f, 0.01f);
}

TEST(BotoesProntos, BotaoColoridoOcupaALarguraEEscureceSobOPonteiro) {
    teste::ImguiSemJanela gui({600, 400});
    ImRect area;
    const Cor verde{21, 127, 60, 255};
    const auto desenho = [&] {
        botao_colorido(24, "Confirmar", 40.0f, verde, true);
        area = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.quadro(desenho);
    // The window is 600 wide and the button keeps 12 free on either side, which leaves 576.
    EXPECT_FLOAT_EQ(area.GetWidth(), 600.0f - 2 * 12.0f);
    gui.mover(area.GetCenter());
    gui.quadro(desenho);
    gui.quadro(desenho);
    // RGB × 0.86 and alpha × 0.86 + 35.7: (18, 109, 52, 255).
    EXPECT_TRUE(gui.desenhou_cor(para_imgui({18, 109, 52, 255})));
}

TEST(BotoesProntos, BotoesDeIconeReagemAoPonteiro) {
    teste::ImguiSemJanela gui;
    const Paleta p = cor(false);
    ImRect pequeno;
    ImRect fechar;
    int cliques = 0;
    const auto desenho = [&] {
        // Each button adds its own weight to one counter. Ending at 10 and then 11 proves that
        // each click reached its own button once: a wrong target or a double report would give
        // another sum.
        cliques += botao_pequeno_com_icone("recolher", 25, p).clicado ? 1 : 0;
        pequeno = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        cliques += botao_fechar("fechar", p).clicado ? 10 : 0;
        fechar = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        botao_com_icone("recarregar", 7, p);
    };
    gui.quadro(desenho);
    EXPECT_FLOAT_EQ(pequeno.GetWidth(), 26.0f);
    EXPECT_FLOAT_EQ(fechar.GetWidth(), 30.0f);
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(p[20])));  // small icon at rest
    gui.clicar(fechar.GetCenter(), desenho);
    EXPECT_EQ(cliques, 10);
    gui.clicar(pequeno.GetCenter(), desenho);
    EXPECT_EQ(cliques, 11);
}

TEST(Combo, EscolherTodasMudaOFiltro) {
    teste::ImguiSemJanela gui;
    std::uint8_t filtro = 0;
    bool mudou = false;
    ImRect area;
    const auto desenho = [&] {
        // The call stands on the left of `||` so that it runs on every frame. With `mudou` first,
        // the combo would no longer be drawn once a change had been seen.
        mudou = combo_filtro_de_situacao("mostrar_posicoes", filtro) || mudou;
        area = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.quadro(desenho);
    EXPECT_FLOAT_EQ(area.GetWidth(), 190.0f);
    gui.clicar(area.GetCenter(), desenho);
    gui.quadro(desenho);  // a new popup is measured, hidden, on its first frame
    // ImGui names combo popups by nesting depth, so an outermost combo opens window 00 whatever
    // its own label is.
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Active);
    const ImGuiStyle& s = ImGui::GetStyle();
    const float linha = ImGui::GetTextLineHeight() + s.ItemSpacing.y;
    // Aims at the middle of the third row: past the padding, two whole rows of text plus spacing,
    // then half a line. The third row has index 2, the value expected in the filter.
    const ImVec2 todas{popup->Pos.x + popup->Size.x / 2.0f,
                       popup->Pos.y + s.WindowPadding.y + 2.0f * linha + ImGui::GetTextLineHeight() / 2.0f};
    gui.clicar(todas, desenho);
    EXPECT_TRUE(mudou);
    EXPECT_EQ(filtro, 2);
    EXPECT_STREQ(nome_do_filtro_de_situacao(0), "Somente abertas");
    EXPECT_STREQ(nome_do_filtro_de_situacao(1), "Somente resolvidas");
}

TEST(RotuloClicavel, CliqueGuardaOItemSoQuandoEClicavel) {
    teste::ImguiSemJanela gui;
    // 9 is neither of the item values passed below, so any write to the selection is visible. Item
    // 255 marks a label that cannot be clicked.
    std::uint8_t selecao = 9;
    const ImRect r({100, 100}, {200, 120});
    gui.clicar(r.GetCenter(), [&] { rotulo_clicavel(r, "nível", 255, selecao); });
    EXPECT_EQ(selecao, 9);
    gui.clicar(r.GetCenter(), [&] { rotulo_clicavel(r, "nível", 3, selecao); });
    EXPECT_EQ(selecao, 3);
}

TEST(RotuloClicavel, TamanhoECorDoChamadorSemOcuparLugarNoLayout) {
    teste::ImguiSemJanela gui;
    std::uint8_t selecao = 255;
    const Cor cor{10, 120, 230, 255};
    // The rectangle is 40 high, so a 12-point line sits from 114 to 126 around the centre at 120.
    const ImRect r({100, 100}, {220, 140});
    ImVec2 antes;
    ImVec2 depois;
    std::vector<ImU32> cores;
    float topo_pintado = FLT_MAX;
    float base_pintada = -FLT_MAX;
    gui.quadro([&] {
        antes = ImGui::GetCursorScreenPos();
        // Vertices from this index on belong to the label, which keeps the window's own painting
        // out of the colour and height checks.
        const int de = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        rotulo_clicavel(r, "Limpar", 1, selecao, 12.0f, cor);
        depois = ImGui::GetCursorScreenPos();
        const ImDrawList* pintor = ImGui::GetWindowDrawList();
        for (int i = de; i < pintor->VtxBuffer.Size; ++i) {
            cores.push_back(pintor->VtxBuffer[i].col);
            topo_pintado = std::min(topo_pintado, pintor->VtxBuffer[i].pos.y);
            base_pintada = std::max(base_pintada, pintor->VtxBuffer[i].pos.y);
        }
    });
    EXPECT_EQ(antes.x, depois.x);
    EXPECT_EQ(antes.y, depois.y);
    // Without vertices the loop below would pass having compared nothing.
    ASSERT_FALSE(cores.empty());
    for (const ImU32 c : cores) {
        EXPECT_EQ(c, para_imgui(cor));
    }
    // A 12-point line centred in the 40-pixel rectangle (glyph boxes reach a pixel past the line).
    EXPECT_GE(topo_pintado, 113.0f);
    EXPECT_LE(base_pintada, 127.0f);
    EXPECT_NEAR((topo_pintado + base_pintada) / 2.0f, 120.0f, 1.5f);
}

TEST(RotuloDoPonto, PrimeiroItemAMeiaUnidadeComFolgaDeSeisPixels) {
    // The first two items share x = 10, and the first in the list wins where both match. With 3
    // units of widening, a covers 97 to 113 and b covers 87 to 123, so y = 112.9 gives a and 114
    // gives b. At x = 10.51, c is 0.49 away and the others 0.51.
    const std::vector<ItemSobOCursor> itens = {
        {"a", 10.0, 100.0, 110.0},
        {"b", 10.0, 90.0, 120.0},
        {"c", 11.0, 100.0, 110.0},
    };
    // 2 pixels per unit along y: the extent widens by 3 units.
    struct Caso {
        PontoDoGrafico ponteiro;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {{10.5, 105.0}, "a"},   // exactly 0.5 away still picks it
        {{10.2, 112.9}, "a"},   // inside the widened extent
        {{10.2, 114.0}, "b"},   // beyond a's widening, inside b's
        {{10.51, 105.0}, "c"},  // just past a and b
        {{12.0, 105.0}, std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(rotulo_do_ponto(c.ponteiro, 2.0, itens), c.esperado) << c.ponteiro.x << " " << c.ponteiro.y;
    }
}

// The x extent of the vertices painted into the window's draw list from vertex `de` on, `quantos` of them.
std::pair<float, float> extensao_pintada(int de, int quantos) {
    const ImDrawList* pintor = ImGui::GetWindowDrawList();
    float menor = FLT_MAX;
    float maior = -FLT_MAX;
    // A range that runs past the buffer is cut short. If nothing was painted the result is
    // {FLT_MAX, -FLT_MAX}, which fails the position checks instead of passing by chance.
    for (int i = de; i < de + quantos && i < pintor->VtxBuffer.Size; ++i) {
        menor = std::min(menor, pintor->VtxBuffer[i].pos.x);
        maior = std::max(maior, pintor->VtxBuffer[i].pos.x);
    }
    return {menor, maior};
}

TEST(Celulas, RotulosCentradosNaAlturaDaCelula) {
    teste::ImguiSemJanela gui;
    float topo = 0.0f;
    float texto = 0.0f;
    float inicio_do_texto = 0.0f;
    float direita_celula = 0.0f;
    float largura = 0.0f;
    for (const float margem : {0.0f, 4.0f}) {
        gui.quadro([&] {
            topo = ImGui::GetCursorScreenPos().y;
            direita_celula = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
            largura = medir_texto("12,5%", 14.0f).x;
            rotulos_na_celula(34.0f, {"12,5%", {0, 0, 0, 255}}, std::nullopt, true, margem);
            // The last item after the call is the text itself, not the cell, so its rectangle
            // gives the text's top and left edge.
            texto = ImGui::GetItemRectMin().y;
            inicio_do_texto = ImGui::GetItemRectMin().x;
        });
        EXPECT_FLOAT_EQ(texto - topo, 10.0f);  // (34 − 14) / 2
        // The text as measured ends on the cell's right edge, less the margin.
        EXPECT_FLOAT_EQ(inicio_do_texto + largura, direita_celula - margem) << margem;
    }
}

TEST(Celulas, CelulaDeTabelaPoeADistanciaContraADireitaEOValor6PontosAntesDaCaixaDe56) {
    teste::ImguiSemJanela gui;
    float direita = 0.0f;
    std::pair<float, float> segunda;
    std::pair<float, float> principal;
    std::pair<float, float> sem_segunda;
    gui.quadro([&] {
        direita = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - 4.0f;
        const int antes = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        celula_de_tabela(34.0f, {"123,45", {0, 0, 0, 255}}, {"+2%", {0, 0, 0, 255}, 12.0f}, 4.0f);
        // Relies on the paint order: the second text comes first in the buffer, then the six
        // glyphs of the value. Swapping the two in the widget would make both ranges measure the
        // wrong text.
        segunda = extensao_pintada(antes, 3 * 4);  // three glyphs, four vertices each
        principal = extensao_pintada(antes + 3 * 4, 6 * 4);
        const int depois = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        celula_de_tabela(34.0f, {"123,45", {0, 0, 0, 255}}, {"", {0, 0, 0, 255}, 12.0f}, 4.0f);
        // An empty text adds no vertices, so the value starts right at `depois`.
        sem_segunda = extensao_pintada(depois, 6 * 4);
    });
    // Glyphs end a pixel or two inside their advance.
    EXPECT_NEAR(segunda.second, direita, 2.0f);
    EXPECT_LT(segunda.first, direita - 10.0f);
    // 62 is the 56-point box of the second text plus the gap of 6 before it.
    EXPECT_NEAR(principal.second, direita - 62.0f, 2.0f);
    // An empty second text leaves its slot empty and the value where it was.
    EXPECT_FLOAT_EQ(sem_segunda.second, principal.second);
}

}  // namespace
}  // namespace qor::app::ui
