// One real window under Xvfb: the demo panel is drawn by the frame driver, read back and saved as a PNG
// ("ui-painel-demo.png" in the test's working folder, the build tree) for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "gui/janela_de_teste.hpp"
#include "ui/fontes.hpp"
#include "ui/grafico.hpp"
#include "ui/janela.hpp"
#include "ui/icones.hpp"
#include "ui/tabela.hpp"
#include "ui/textos.hpp"
#include "ui/widgets.hpp"

namespace qor::app::ui {
namespace {

void painel_demo() {
    const Paleta& p = estado_da_ui().paleta;
    {
        const TextoEm titulo(20.0f, true);
        ImGui::TextUnformatted("Configurações — Opções de exibição");
    }
    ImGui::TextUnformatted("Ações: não há sessão carregada… ação, coração, índice, último");
    botao_de_acao(p, "Salvar", VarianteDeAcao::Primaria);
    ImGui::SameLine();
    botao_de_acao(p, "Cancelar", VarianteDeAcao::Secundaria);
    ImGui::SameLine();
    botao_de_acao(p, "Zerar estrutura", VarianteDeAcao::Perigo);
    ImGui::SameLine();
    botao_com_icone("recarregar", 7, p);
    ImGui::SameLine();
    botao_fechar("fechar", p);

    // Every icon in a row.
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    for (std::uint8_t i = 0; i < QUANTIDADE_DE_ICONES; ++i) {
        const ImVec2 a{inicio.x + static_cast<float>(i) * pt(26.0f), inicio.y};
        desenhar_icone(ImGui::GetWindowDrawList(), a, {a.x + pt(20.0f), a.y + pt(20.0f)}, i, p[33]);
    }
    ImGui::Dummy({pt(26.0f) * QUANTIDADE_DE_ICONES, pt(22.0f)});

    static constexpr ColunaDaTabela colunas[] = {{"Ativo", 90.0f}, {"Preço", 90.0f}, {"QOR/volume", 110.0f},
                                                 {"Situação", 0.0f}};
    LayoutDaTabela layout;
    layout.altura = 150.0f;
    layout.listras = true;
    ImGui::BeginGroup();
    {
        ImGui::BeginChild("coluna_tabela", {pt(390.0f), pt(160.0f)});
        if (Tabela t("demo", colunas, layout); t) {
            t.cabecalho([](std::size_t c) {
                const TextoEm pequeno(12.0f);
                const std::string titulo = titulo_com_seta(colunas[c].titulo, c == 1 || c == 2, c == 2);
                ImGui::TextColored(para_imvec4(estado_da_ui().paleta[34]), "%s", titulo.c_str());
            });
            const char* ativos[] = {"PETR4", "VALE3", "ITUB4", "BBAS3", "ABEV3", "WEGE3", "MGLU3", "BOVA11"};
            t.corpo(5000, [&](std::size_t i) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(ativos[i % 8]);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(dinheiro_sem_simbolo(30.0 + static_cast<double>(i) * 1.37).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(percentual_com_sinal((static_cast<double>(i) - 3.0) * 0.0123).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(i % 3 == 0 ? "—" : "aberta");
            });
        }
        ImGui::EndChild();
    }
    ImGui::EndGroup();
    ImGui::SameLine();

    OpcoesDoGrafico o;
    o.tamanho = {0.0f, 320.0f};
    o.iniciais = {-1.0, 30.0, 20.0, 40.0};
    o.legenda = true;
    o.rotulo_y = [](double v) { return percentual_com_sinal(v / 100.0); };
    o.rotulo_x = [](double v) { return std::to_string(static_cast<int>(std::lround(v))) + "h"; };
    Grafico g("demo_grafico", o);
    std::vector<CaixaDoGrafico> velas;
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i < 28; ++i) {
        const double abre = 30.0 + 4.0 * std::sin(i * 0.4);
        const double fecha = 30.0 + 4.0 * std::sin((i + 1) * 0.4);
        const Cor c = fecha >= abre ? p[25] : p[24];
        velas.push_back({static_cast<double>(i), std::min(abre, fecha) - 1.0, std::min(abre, fecha), std::nan(""),
                         std::max(abre, fecha), std::max(abre, fecha) + 1.0, 0.7, c, c, "vela"});
        xs.push_back(i);
        ys.push_back(26.0 + 0.3 * i);
    }
    const std::vector<BarraHorizontal> barras = {{22.0, 0.0, 8.0, 0.8, "QOR call 22"}, {24.0, 0.0, 4.0, 0.8, "QOR 24"}};
    g.barras_horizontais(barras, escalar(p[0], 0.5f));
    g.caixas(velas);
    g.linha("média", xs, ys, p[26], 2.0f);
    core::MapaGamma mapa;
    mapa.parede_call = 36.0;
    mapa.parede_put = 25.0;
    mapa.virada = 31.5;
    desenhar_linha_de_nivel(g, mapa, p, std::nullopt, true, true);
    g.segmento_pontilhado("alvo 38", {5.0, 38.0}, {20.0, 38.0}, p[25]);
}

TEST(JanelaReal, PainelDemoSobXvfbViraPng) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    teste::Fotografia foto;
    foto.largura = 1000;
    foto.altura = 640;
    auto imagem = teste::fotografar(foto, painel_demo, "ui-painel-demo.png");
    ASSERT_TRUE(imagem) << imagem.error();
    EXPECT_EQ(imagem->largura, 1000);
    EXPECT_EQ(imagem->altura, 640);
    // The picture is not blank and the primary button shows the accent colour.
    std::set<std::tuple<int, int, int>> cores;
    bool tem_acento = false;
    const Cor acento = cor(false)[0];
    for (std::size_t i = 0; i + 3 < imagem->rgba.size(); i += 4) {
        const int r = imagem->rgba[i];
        const int g = imagem->rgba[i + 1];
        const int b = imagem->rgba[i + 2];
        cores.emplace(r, g, b);
        tem_acento = tem_acento || (r == acento.r && g == acento.g && b == acento.b);
    }
    EXPECT_GT(cores.size(), 50u);
    EXPECT_TRUE(tem_acento);
}

// A window that is not maximised and may be made small: what the tests of the frame driver open.
OpcoesDaJanela janela_pequena() {
    OpcoesDaJanela opcoes;
    opcoes.maximizada = false;
    opcoes.largura_minima = 100;
    opcoes.altura_minima = 100;
    return opcoes;
}

// The fonts are rasterised once, on the first frame, at the zoom set by then (the settings' one, never first
// at 1.0); once the texture is made the atlas keeps neither the font files nor its CPU pixels, and a new zoom
// builds again from the files.
TEST(JanelaReal, FontesMontadasUmaVezNaEscalaPedidaESemOsDadosDeEntrada) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    auto aberta = JanelaPrincipal::abrir(janela_pequena());
    ASSERT_TRUE(aberta) << aberta.error();
    JanelaPrincipal& j = **aberta;
    EXPECT_FALSE(j.estado().fontes_carregadas) << "fontes montadas antes da escala dos ajustes";
    j.mudar_escala(1.1f);
    ASSERT_TRUE(j.passo([] { ImGui::TextUnformatted("Ação — ⏷ ⏶"); }, false));
    ASSERT_TRUE(j.estado().fontes_carregadas);
    EXPECT_FLOAT_EQ(j.estado().fontes.escala, 1.1f);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_TRUE(atlas.ConfigData.empty());
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_TRUE(j.estado().fontes.arquivos.empty());
    ImFont* corpo = fonte_mais_proxima(j.estado().fontes, 14.0f, false);
    ASSERT_NE(corpo, nullptr);
    EXPECT_NE(corpo->FindGlyphNoFallback(0x23F7), nullptr);

    j.mudar_escala(1.3f);
    ASSERT_TRUE(j.passo([] { ImGui::TextUnformatted("Ação — ⏷ ⏶"); }, false));
    EXPECT_FLOAT_EQ(j.estado().fontes.escala, 1.3f);
    corpo = fonte_mais_proxima(j.estado().fontes, 14.0f, false);
    ASSERT_NE(corpo, nullptr);
    EXPECT_NE(corpo->FindGlyphNoFallback(0x00E7), nullptr);
    EXPECT_TRUE(atlas.ConfigData.empty());
}

// A frame whose picture is the one on the screen (a timer ran the program's timed work and nothing shown
// changed) is not rasterised again; a changed picture, or a frame asked for its pixels, is.
TEST(JanelaReal, QuadroIgualAoDaTelaNaoEApresentadoDeNovo) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    auto aberta = JanelaPrincipal::abrir(janela_pequena());
    ASSERT_TRUE(aberta) << aberta.error();
    JanelaPrincipal& j = **aberta;
    const char* texto = "Opções — 0,5";
    const auto desenhar = [&texto] { ImGui::TextUnformatted(texto); };
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(j.passo(desenhar, false));
    const std::uint64_t antes = j.quadros_apresentados();
    EXPECT_GE(antes, 1u);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(j.passo(desenhar, false));
    EXPECT_EQ(j.quadros_apresentados(), antes);

    texto = "Opções — 0,6";
    ASSERT_TRUE(j.passo(desenhar, false));
    EXPECT_EQ(j.quadros_apresentados(), antes + 1);

    j.pedir_captura();
    ASSERT_TRUE(j.passo(desenhar, false));
    EXPECT_EQ(j.quadros_apresentados(), antes + 2);
    EXPECT_TRUE(j.tomar_captura());
}

}  // namespace
}  // namespace qor::app::ui
