#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/tela_ranking.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {
namespace {

LinhaRanking linha(std::string ticker, double normalizado, double volume) {
    LinhaRanking l;
    l.ticker = std::move(ticker);
    l.normalizado = normalizado;
    l.volume = volume;
    l.series = 40;
    l.spot = 20.0;
    l.qor_total = normalizado * volume;
    l.virada = 19.5;
    l.distancia_virada = -0.025;
    l.parede_call = 22.0;
    return l;
}

// The ranking table of the last frame (the only table drawn by the screen).
ImGuiTable* tabela_do_ranking() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        if (ImGuiTable* t = g.Tables.TryGetMapData(i); t != nullptr && t->ColumnsCount == 8) {
            return t;
        }
    }
    return nullptr;
}

ImVec2 centro_da_celula(int coluna, int linha) {  // linha −1: the header
    ImGuiTable* t = tabela_do_ranking();
    const float x = (t->Columns[coluna].MinX + t->Columns[coluna].MaxX) / 2.0f;
    const float y = linha < 0 ? t->OuterRect.Min.y + 15.0f : t->OuterRect.Min.y + 30.0f + 34.0f * linha + 17.0f;
    return {x, y};
}

class TelaRanking : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    std::vector<LinhaRanking> linhas{linha("AAAA3", 0.02, 9e6), linha("BBBB4", 0.05, 8e6), linha("CCCC3", 0.01, 7e7)};
    FiltrosRanking filtros;
    VistaDoRanking vista;
    RespostaDoRanking resposta;
    bool ocupado = false;

    std::function<void()> desenho() {
        return [this] { resposta = tela_ranking(linhas, filtros, vista, {"Pregão de 12/12/2026", "B3 · fechamento"}, ocupado); };
    }
};

TEST_F(TelaRanking, CliqueNoCabecalhoOrdenaEInverte) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    ASSERT_NE(tabela_do_ranking(), nullptr);
    gui.clicar(centro_da_celula(7, -1), desenho());  // "Volume (R$)"
    EXPECT_EQ(filtros.coluna, ColunaRanking::Volume);
    EXPECT_FALSE(filtros.crescente);
    gui.quadro(desenho());
    gui.clicar(centro_da_celula(7, -1), desenho());
    EXPECT_EQ(filtros.coluna, ColunaRanking::Volume);
    EXPECT_TRUE(filtros.crescente);
    // "Preço" does not sort.
    gui.quadro(desenho());
    gui.clicar(centro_da_celula(1, -1), desenho());
    EXPECT_EQ(filtros.coluna, ColunaRanking::Volume);
    EXPECT_TRUE(filtros.crescente);
}

TEST_F(TelaRanking, CliqueSelecionaEDuploCliqueAbreODetalhe) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    // Default order: QOR/volume descending, so row 0 is BBBB4 and row 1 AAAA3.
    const ImVec2 segunda = centro_da_celula(0, 1);
    gui.clicar(segunda, desenho());
    ASSERT_TRUE(vista.selecionado.has_value());
    EXPECT_EQ(*vista.selecionado, "AAAA3");
    EXPECT_FALSE(resposta.abrir.has_value());
    // The second press of a double click opens it.
    gui.apertar();
    gui.quadro(desenho());
    EXPECT_EQ(resposta.abrir, std::optional<std::string>("AAAA3"));
    gui.soltar();
    gui.quadro(desenho());
    EXPECT_FALSE(resposta.abrir.has_value());
}

TEST_F(TelaRanking, SoAsLinhasVisiveisSaoDesenhadas) {
    linhas.clear();
    for (int i = 0; i < 3000; ++i) {
        linhas.push_back(linha("T" + std::to_string(i), 0.001 * (i % 50), 1e7));
    }
    gui.quadro(desenho());
    gui.quadro(desenho());
    ImGuiTable* t = tabela_do_ranking();
    ASSERT_NE(t, nullptr);
    // The table's inner window holds only the rows in view (about 20 of 34 points in 800 − headers).
    const ImGuiWindow* interna = t->InnerWindow;
    ASSERT_NE(interna, nullptr);
    EXPECT_LT(interna->DrawList->VtxBuffer.Size, 40000);
}

TEST_F(TelaRanking, SemLinhasMostraAMensagemCerta) {
    linhas.clear();
    ocupado = true;
    gui.quadro(desenho());
    EXPECT_EQ(tabela_do_ranking(), nullptr);  // the message stands where the table would be
    EXPECT_FALSE(resposta.abrir.has_value());
}

TEST_F(TelaRanking, PertoPctNaNVoltaAoPadraoUmaVez) {
    filtros.perto_pct = std::numeric_limits<double>::quiet_NaN();
    filtros.so_perto_do_flip = true;
    gui.quadro(desenho());
    EXPECT_EQ(filtros.perto_pct, 0.05);
    // Every row is 2.5 % from its flip, within 5 %: the table shows them instead of the empty message.
    EXPECT_NE(tabela_do_ranking(), nullptr);
}

}  // namespace
}  // namespace qor::app::telas

namespace qor::app::telas {
namespace {

TEST_F(TelaRanking, LinhaSobOPonteiroFicaRealcada) {
    const ui::Paleta p = ui::cor(false);
    const ImU32 realce = ui::para_imgui(ui::escalar(p[21], 0.5f));
    gui.quadro(desenho());
    gui.mover({5.0f, 5.0f});
    gui.quadro(desenho());
    EXPECT_FALSE(gui.desenhou_cor(realce));
    gui.mover(centro_da_celula(1, 1));
    gui.quadro(desenho());
    gui.quadro(desenho());
    EXPECT_TRUE(gui.desenhou_cor(realce));
    EXPECT_FALSE(vista.selecionado.has_value());  // hovering selects nothing
}

}  // namespace
}  // namespace qor::app::telas

namespace qor::app::telas {
namespace {

// The vertices of the last frame inside `area` (pixels) drawn in colour `cor`.
std::vector<ImVec2> vertices_em(const ImRect& area, ImU32 cor) {
    std::vector<ImVec2> r;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; d != nullptr && i < d->CmdListsCount; ++i) {
        for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) {
            if (v.col == cor && area.Contains(v.pos)) r.push_back(v.pos);
        }
    }
    return r;
}

TEST_F(TelaRanking, DicaDaBarraQuebraEmLarguraDeLeitura) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    // The bar stands 66 + 8 points left of the percentage box, which ends 4 points inside the cell.
    const ImGuiTableColumn& coluna = tabela_do_ranking()->Columns[3];
    gui.mover({coluna.MaxX - 4.0f - 66.0f - 8.0f - 36.0f, centro_da_celula(3, 0).y});
    gui.quadro(desenho());
    gui.quadro(desenho());
    const ImGuiWindow* dica = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) dica = w;
    }
    ASSERT_NE(dica, nullptr) << "no hover text over the bar";
    EXPECT_LE(dica->Size.x, ui::pt(ui::LARGURA_DA_DICA) + 2.0f * ImGui::GetStyle().WindowPadding.x);
    EXPECT_LE(dica->Pos.x + dica->Size.x, ImGui::GetIO().DisplaySize.x);
    EXPECT_GT(dica->Size.y, 5.0f * ImGui::GetTextLineHeight());  // three paragraphs, wrapped
}

TEST(TelaRankingEscura, PercentualDoQorPorVolumeEncostaNaDireitaDaCaixa) {
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}, true};
    std::vector<LinhaRanking> linhas{linha("AAAA3", 0.0002, 9e6)};  // "0,020%": far narrower than its box
    FiltrosRanking filtros;
    VistaDoRanking vista;
    const auto desenho = [&] { tela_ranking(linhas, filtros, vista, {}, false); };
    gui.quadro(desenho);
    gui.quadro(desenho);
    const ImGuiTableColumn& coluna = tabela_do_ranking()->Columns[3];
    const float y = centro_da_celula(3, 0).y;
    const ImRect celula({coluna.MinX, y - 17.0f}, {coluna.MaxX, y + 17.0f});
    // Only the percentage is drawn in the row's regime colour inside this cell.
    const auto texto = vertices_em(celula, ui::para_imgui(ui::cor(true)[2]));
    ASSERT_FALSE(texto.empty());
    float direita = 0.0f;
    for (const ImVec2& v : texto) direita = std::max(direita, v.x);
    const float fim_da_caixa = coluna.MaxX - 4.0f;
    EXPECT_NEAR(direita, fim_da_caixa, 2.5f);
}

TEST_F(TelaRanking, LimparFiltrosNoMeioDaFilaDosChips) {
    LocalizadorDeItens onde;
    instalar_localizador(&onde);
    filtros.esconder_iliquidos = true;  // a filter on: the link shows
    gui.quadro(desenho());
    gui.quadro(desenho());
    instalar_localizador(nullptr);
    ASSERT_TRUE(onde.itens.contains("Limpar filtros"));
    ASSERT_TRUE(onde.itens.contains("Com liquidez"));
    EXPECT_NEAR(onde.itens["Limpar filtros"].GetCenter().y, onde.itens["Com liquidez"].GetCenter().y, 0.5f);
    // And it still clears them.
    gui.clicar(onde.itens["Limpar filtros"].GetCenter(), desenho());
    EXPECT_FALSE(filtros.esconder_iliquidos);
}

TEST_F(TelaRanking, SetasMovemASelecaoEEnterAbreODetalhe) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    const auto tecla = [&](ImGuiKey_ k) {
        gui.tecla(k, true);
        gui.quadro(desenho());
        gui.tecla(k, false);
        gui.quadro(desenho());
    };
    // Default order: BBBB4, AAAA3, CCCC3.
    const std::pair<ImGuiKey_, const char*> passos[] = {{ImGuiKey_DownArrow, "BBBB4"}, {ImGuiKey_DownArrow, "AAAA3"},
                                                        {ImGuiKey_DownArrow, "CCCC3"}, {ImGuiKey_DownArrow, "CCCC3"},
                                                        {ImGuiKey_UpArrow, "AAAA3"}};
    for (const auto& [k, esperado] : passos) {
        tecla(k);
        EXPECT_EQ(vista.selecionado, std::optional<std::string>(esperado));
        EXPECT_FALSE(resposta.abrir.has_value());
    }
    gui.tecla(ImGuiKey_Enter, true);
    gui.quadro(desenho());
    EXPECT_EQ(resposta.abrir, std::optional<std::string>("AAAA3"));
    gui.tecla(ImGuiKey_Enter, false);
    gui.quadro(desenho());
    EXPECT_FALSE(resposta.abrir.has_value());
}

TEST_F(TelaRanking, EnterNaBuscaNaoAbreALinhaEscolhida) {
    LocalizadorDeItens onde;
    instalar_localizador(&onde);
    vista.selecionado = "AAAA3";
    gui.quadro(desenho());
    gui.quadro(desenho());
    ASSERT_TRUE(onde.itens.contains("busca"));
    gui.clicar(onde.itens["busca"].GetCenter(), desenho());
    ImGui::GetIO().AddInputCharactersUTF8("A");
    gui.quadro(desenho());
    const auto tecla = [&](ImGuiKey_ k) {
        gui.tecla(k, true);
        gui.quadro(desenho());
        EXPECT_FALSE(resposta.abrir.has_value());
        gui.tecla(k, false);
        gui.quadro(desenho());
    };
    tecla(ImGuiKey_DownArrow);  // moves the text cursor, not the selection
    EXPECT_EQ(vista.selecionado, std::optional<std::string>("AAAA3"));
    tecla(ImGuiKey_Enter);      // ends the typing
    gui.quadro(desenho());
    EXPECT_FALSE(resposta.abrir.has_value());
    instalar_localizador(nullptr);
    EXPECT_EQ(filtros.busca, "A");
}

TEST_F(TelaRanking, ToqueCurtoComQuadroLentoAndaUmaLinhaETabSaiDaBusca) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    // A 120 ms press whose second frame came late (the window was busy): one row, not a run of them.
    ImGuiIO& io = ImGui::GetIO();
    gui.tecla(ImGuiKey_DownArrow, true);
    gui.quadro(desenho());
    io.DeltaTime = 0.4f;
    gui.quadro(desenho());
    io.DeltaTime = 0.05f;
    gui.quadro(desenho());
    gui.tecla(ImGuiKey_DownArrow, false);
    io.DeltaTime = 1.0f / 60.0f;
    gui.quadro(desenho());
    EXPECT_EQ(vista.selecionado, std::optional<std::string>("BBBB4"));

    // Tab takes the keyboard out of the search field, and the arrows move the table again.
    LocalizadorDeItens onde;
    instalar_localizador(&onde);
    gui.quadro(desenho());
    ASSERT_TRUE(onde.itens.contains("busca"));
    gui.clicar(onde.itens["busca"].GetCenter(), desenho());
    instalar_localizador(nullptr);
    ASSERT_NE(ImGui::GetActiveID(), 0u);
    gui.tecla(ImGuiKey_Tab, true);
    gui.quadro(desenho());
    gui.tecla(ImGuiKey_Tab, false);
    gui.quadro(desenho());
    gui.quadro(desenho());
    EXPECT_EQ(ImGui::GetActiveID(), 0u);
    EXPECT_FALSE(io.WantTextInput);
    gui.tecla(ImGuiKey_DownArrow, true);
    gui.quadro(desenho());
    gui.tecla(ImGuiKey_DownArrow, false);
    gui.quadro(desenho());
    EXPECT_EQ(vista.selecionado, std::optional<std::string>("AAAA3"));
}

TEST_F(TelaRanking, SetaLevaALinhaEscolhidaParaAVista) {
    linhas.clear();
    for (int i = 0; i < 300; ++i) {
        linhas.push_back(linha("T" + std::to_string(i), 0.001 * (300 - i), 1e7));
    }
    gui.quadro(desenho());
    gui.quadro(desenho());
    // With nothing selected the up arrow takes the last row, at the bottom of the list.
    gui.tecla(ImGuiKey_UpArrow, true);
    gui.quadro(desenho());
    gui.tecla(ImGuiKey_UpArrow, false);
    gui.quadro(desenho());
    gui.quadro(desenho());
    EXPECT_EQ(vista.selecionado, std::optional<std::string>("T299"));
    const ImGuiWindow* corpo = tabela_do_ranking()->InnerWindow;
    EXPECT_GT(corpo->Scroll.y, 0.0f);
    EXPECT_NEAR(corpo->Scroll.y, corpo->ScrollMax.y, 1.0f);
}

}  // namespace
}  // namespace qor::app::telas
