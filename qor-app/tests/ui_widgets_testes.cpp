#include <gtest/gtest.h>

#include <imgui_internal.h>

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
    int cliques = 0;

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
    gui.quadro(desenho(e));
    EXPECT_FLOAT_EQ(area.GetWidth(), 120.0f);
    EXPECT_FLOAT_EQ(area.GetHeight(), 32.0f);
    gui.clicar(meio(area), desenho(e));
    EXPECT_EQ(cliques, 1);
    EXPECT_TRUE(ultima.sobre);
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(e.fundo_sob_o_ponteiro)));
    EXPECT_FALSE(gui.desenhou_cor(para_imgui(e.fundo)));
}

TEST_F(BotaoDeDialogo, DesabilitadoDesbotaTudoA045ENaoClica) {
    const EstiloBotao e = estilo_de_teste(false);
    gui.quadro(desenho(e));
    gui.clicar(meio(area), desenho(e));
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(ultima.sobre);  // it still knows the pointer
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
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(e.fundo_destacado)));
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(e.texto_destacado)));
}

TEST_F(BotaoDeDialogo, PressionadoUsaOFundoPressionado) {
    EstiloBotao e = estilo_de_teste(true);
    e.fundo_pressionado = Cor{90, 91, 92, 255};
    gui.quadro(desenho(e));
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
        mudou = combo_filtro_de_situacao("mostrar_posicoes", filtro) || mudou;
        area = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.quadro(desenho);
    EXPECT_FLOAT_EQ(area.GetWidth(), 190.0f);
    gui.clicar(area.GetCenter(), desenho);
    gui.quadro(desenho);  // a new popup is measured, hidden, on its first frame
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Active);
    const ImGuiStyle& s = ImGui::GetStyle();
    const float linha = ImGui::GetTextLineHeight() + s.ItemSpacing.y;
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
    std::uint8_t selecao = 9;
    const ImRect r({100, 100}, {200, 120});
    gui.clicar(r.GetCenter(), [&] { rotulo_clicavel(r, "nível", 255, selecao); });
    EXPECT_EQ(selecao, 9);
    gui.clicar(r.GetCenter(), [&] { rotulo_clicavel(r, "nível", 3, selecao); });
    EXPECT_EQ(selecao, 3);
}

TEST(RotuloDoPonto, PrimeiroItemAMeiaUnidadeComFolgaDeSeisPixels) {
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

TEST(Celulas, RotulosCentradosNaAlturaDaCelula) {
    teste::ImguiSemJanela gui;
    float topo = 0.0f;
    float texto = 0.0f;
    float direita_texto = 0.0f;
    float direita_celula = 0.0f;
    gui.quadro([&] {
        topo = ImGui::GetCursorScreenPos().y;
        direita_celula = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        rotulos_na_celula(34.0f, {"12,5%", {0, 0, 0, 255}}, std::nullopt, true);
        texto = ImGui::GetItemRectMin().y;
        direita_texto = ImGui::GetItemRectMax().x;
    });
    EXPECT_FLOAT_EQ(texto - topo, 10.0f);  // (34 − 14) / 2
    EXPECT_NEAR(direita_texto, direita_celula, 0.5f);
}

TEST(Celulas, CelulaDeTabelaPoeOTextoPrincipalDepoisDaCaixaDe56) {
    teste::ImguiSemJanela gui;
    float inicio = 0.0f;
    float principal = 0.0f;
    gui.quadro([&] {
        inicio = ImGui::GetCursorScreenPos().x;
        celula_de_tabela(34.0f, {"R$ 1,2 mi", {0, 0, 0, 255}}, {"+2%", {0, 0, 0, 255}, 12.0f});
        principal = ImGui::GetItemRectMin().x;
    });
    EXPECT_FLOAT_EQ(principal - inicio, 62.0f);
}

}  // namespace
}  // namespace qor::app::ui
