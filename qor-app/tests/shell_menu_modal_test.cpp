// The side menu, the market selector, the notice line and the modal dialog driven headless.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cstdlib>
#include <iterator>

#include "ui/localizador.hpp"
#include "aplicativo/menu.hpp"
#include "erro_dados.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/janela_de_teste.hpp"
#include "modal/modal.hpp"
#include "ui/tema.hpp"

namespace qor::app {
namespace {

// Draws the menu, notices and dialog in an ImGui context of the tests and checks what they return,
// which named items they placed and which colours they drew. The fixtures hand out a drawing
// closure over their own members; a test changes those members or the simulated mouse, draws again
// and reads the outcome. Item rectangles come from a locator installed by address, so a frame must
// be drawn before a name can be looked up, and the locator is uninstalled before it is destroyed.
// The rules for switching markets, menu widths and the opening effect's scale are called directly,
// without a frame.
class Menu : public ::testing::Test {
protected:
    void SetUp() override { instalar_localizador(&onde); }
    // Runs before the members are destroyed, so later drawing cannot write into a dead locator.
    void TearDown() override { instalar_localizador(nullptr); }

    // The closure captures this, so a change to compacto, mercado or aba between frames shows in
    // the next one. menu_lateral changes aba in place, while a market choice comes back only in
    // its answer.
    std::function<void()> desenho() {
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({compacto ? 56.0f : 176.0f, 800.0f});
            ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            resposta = menu_lateral(compacto, ui::cor(false), mercado, aba);
            // Added up over the frames, because resposta is overwritten by the next one. A click
            // reported in two frames would show here as 2.
            if (resposta.recolher) ++recolhidas;
            if (resposta.mercado) escolhidos.push_back(*resposta.mercado);
            ImGui::End();
        };
    }
    // Takes four frames: one to learn where the item is, one with the pointer over it, one with
    // the button down and one with it up. The ASSERT returns from this helper only, so the calling
    // test goes on after a name that was not found.
    void clicar(const std::string& nome) {
        gui.quadro_livre(desenho());
        auto it = onde.itens.find(nome);
        ASSERT_NE(it, onde.itens.end()) << nome;
        gui.mover(it->second.GetCenter());
        gui.quadro_livre(desenho());
        // Press and release get a frame each: ImGui finds a button change by comparing with the
        // frame before, so both within one frame would go unseen.
        gui.apertar();
        gui.quadro_livre(desenho());
        gui.soltar();
        gui.quadro_livre(desenho());
    }

    teste::ImguiSemJanela gui;
    // Tests clear its items before drawing a changed menu whose names they check, so that a name
    // left from the earlier one cannot satisfy the check.
    LocalizadorDeItens onde;
    bool compacto = false;
    Mercado mercado = Mercado::B3;
    Aba aba = Aba::Ranking;
    RespostaDoMenu resposta;
    int recolhidas = 0;
    std::vector<Mercado> escolhidos;
};

TEST_F(Menu, AbasDoMercadoEOCliqueTrocaAAba) {
    gui.quadro_livre(desenho());
    for (const char* a : {"aba Ranking", "aba Detalhe", "aba Gráfico", "aba Candidatos", "aba Análise da IA", "aba Ajustes"})
        EXPECT_TRUE(onde.itens.contains(a)) << a;
    EXPECT_FALSE(onde.itens.contains("aba Opções"));
    clicar("aba Ajustes");
    EXPECT_EQ(aba, Aba::Ajustes);
    EXPECT_TRUE(escolhidos.empty());

    mercado = Mercado::Binance;
    onde.itens.clear();
    gui.quadro_livre(desenho());
    // A menu of N entries must register exactly N + 4 names, so an extra item fails as surely as a
    // missing one.
    EXPECT_EQ(onde.itens.size() - 3, entradas_do_menu(Mercado::Binance).size() + 1);  // 3 markets, collapse button
    EXPECT_TRUE(onde.itens.contains("aba Renko"));
}

TEST_F(Menu, SeletorInformaOMercadoEscolhidoSemTrocarSozinho) {
    clicar("mercado B3");
    EXPECT_TRUE(escolhidos.empty());  // the market already shown
    clicar("mercado Binance");
    // Size 1 also shows that the four frames of one click report the choice once.
    ASSERT_EQ(escolhidos.size(), 1u);
    EXPECT_EQ(escolhidos[0], Mercado::Binance);
    EXPECT_EQ(mercado, Mercado::B3);  // the switch is the frame loop's
}

TEST_F(Menu, RecolherEAbrirPeloMesmoControle) {
    clicar("Recolher o menu");
    EXPECT_EQ(recolhidas, 1);
    // The test changes the width itself: recolher is only a request, and the same one under both
    // labels.
    compacto = true;
    onde.itens.clear();
    clicar("Abrir o menu");
    EXPECT_EQ(recolhidas, 2);
    // compact entries still select their tab
    clicar("aba Detalhe");
    EXPECT_EQ(aba, Aba::Detalhe);
}

// ImGui's memory handed out so that a block freed is the next one of its size: a context made right after
// another was destroyed sits at the very same address.
struct MemoriaQueReaproveita {
    // Each block carries a 16-byte header with its size, and the caller gets the address just
    // after it: a request for 100 bytes takes 116. Sixteen keeps the alignment malloc gives.
    static void* pegar(std::size_t n, void* dados) {
        auto& livres = static_cast<MemoriaQueReaproveita*>(dados)->livres;
        // Searched from the block freed last, and only an exact size matches, so the context
        // destroyed last is the first candidate for a new context.
        for (auto it = livres.rbegin(); it != livres.rend(); ++it) {
            if (*static_cast<std::size_t*>(*it) == n) {
                void* bloco = *it;
                // Turns the reverse iterator into the forward one that erase needs. For the last
                // of three blocks, it.base() is end(), and the base of the next one is index 2,
                // the block itself.
                livres.erase(std::next(it).base());
                return static_cast<char*>(bloco) + 16;
            }
        }
        void* bloco = std::malloc(n + 16);
        *static_cast<std::size_t*>(bloco) = n;
        return static_cast<char*>(bloco) + 16;
    }
    static void soltar(void* p, void* dados) {
        // Nothing goes back to the heap here; the header keeps the size for a later match. A null
        // pointer is ignored, as free does.
        if (p != nullptr) static_cast<MemoriaQueReaproveita*>(dados)->livres.push_back(static_cast<char*>(p) - 16);
    }
    // The heap gets the blocks back only here, so this object must outlive the contexts made with
    // it.
    ~MemoriaQueReaproveita() {
        for (void* b : livres) std::free(b);
    }
    // Start of each block, header included, not the address the caller held.
    std::vector<void*> livres;
};

// A test's window that collapsed the menu leaves nothing for the next test's window, even where the new ImGui
// context takes the old one's address: the new menu starts as its own settings say.
TEST(AnimacaoDoMenu, ContextoNovoNoMesmoEnderecoComecaDoValorDado) {
    ImGuiMemAllocFunc pegar_antes = nullptr;
    ImGuiMemFreeFunc soltar_antes = nullptr;
    void* dados_antes = nullptr;
    // The allocator is global to ImGui, so the earlier one is kept to be put back for the other
    // tests.
    ImGui::GetAllocatorFunctions(&pegar_antes, &soltar_antes, &dados_antes);
    ImGuiContext* anterior = ImGui::GetCurrentContext();
    MemoriaQueReaproveita memoria;
    ImGui::SetAllocatorFunctions(&MemoriaQueReaproveita::pegar, &MemoriaQueReaproveita::soltar, &memoria);
    // Runs n frames in a context of its own and gives back the context's address with the last
    // value of the animation.
    const auto quadros = [](bool recolhido, int n) {
        ImGuiContext* c = ImGui::CreateContext();
        ImGui::SetCurrentContext(c);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {1280.0f, 800.0f};
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Builds the font atlas, which NewFrame requires and no backend does here.
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
        float t = -1.0f;
        for (int i = 0; i < n; ++i) {
            ImGui::NewFrame();
            t = animar_booleano("menu_recolhido", recolhido, 0.18f, nullptr);
            ImGui::EndFrame();
        }
        ImGui::DestroyContext(c);
        // The context is already destroyed: its address serves for comparison only.
        return std::pair{c, t};
    };
    // 40 frames of 1/60 s make about 0.67 s, well past the 0.18 given to the animation, so it has
    // settled at 1.
    const auto [segundo, ao_recolher] = quadros(true, 40);
    // A single frame is the point: a value left by the first context would still be close to 1
    // here, and later frames would hide it.
    const auto [terceiro, aberto] = quadros(false, 1);
    // Put back after both contexts are gone, so no block is freed by an allocator that did not
    // make it, and before the checks, since a failed ASSERT leaves the test at once.
    ImGui::SetAllocatorFunctions(pegar_antes, soltar_antes, dados_antes);
    ImGui::SetCurrentContext(anterior);
    EXPECT_EQ(ao_recolher, 1.0f);
    ASSERT_EQ(segundo, terceiro);  // the fixture gives the closed context's address to the next one
    EXPECT_EQ(aberto, 0.0f);
}

TEST(TrocaDeMercado, AbaDepoisDaTroca) {
    struct Caso {
        Aba aba;
        // The market left behind goes only into the failure message; the function is given the tab
        // and the new market.
        Mercado de, para;
        Aba esperada;
    };
    const Caso casos[] = {
        {Aba::Ranking, Mercado::B3, Mercado::Binance, Aba::Detalhe},
        {Aba::Pontas, Mercado::Binance, Mercado::Deribit, Aba::Detalhe},
        // A tab the new market's menu lacks becomes that menu's first.
        {Aba::Renko, Mercado::Binance, Mercado::Deribit, Aba::Detalhe},
        {Aba::Posicoes, Mercado::Binance, Mercado::B3, Aba::Ranking},
        {Aba::Futuros, Mercado::Binance, Mercado::B3, Aba::Ranking},
        {Aba::Opcoes, Mercado::Deribit, Mercado::B3, Aba::Ranking},
        {Aba::Simulador, Mercado::Binance, Mercado::B3, Aba::Ranking},
        {Aba::Renko, Mercado::Binance, Mercado::B3, Aba::Ranking},
        {Aba::Grafico, Mercado::B3, Mercado::Deribit, Aba::Grafico},
        {Aba::Detalhe, Mercado::Deribit, Mercado::B3, Aba::Detalhe},
        {Aba::Ajustes, Mercado::B3, Mercado::Binance, Aba::Ajustes},
        {Aba::AnaliseIa, Mercado::B3, Mercado::Deribit, Aba::Detalhe},
        {Aba::Posicoes, Mercado::Deribit, Mercado::Binance, Aba::Posicoes},
    };
    for (const Caso& c : casos) {
        const Aba nova = aba_depois_da_troca(c.aba, c.para);
        EXPECT_EQ(nova, c.esperada) << rotulo_da_aba(c.aba) << " de " << nome_do_mercado(c.de);
        // Also guards the table: an expected tab that the new market does not offer fails here.
        EXPECT_TRUE(mercado_oferece(c.para, nova)) << rotulo_da_aba(c.aba);
    }
}

TEST(TrocaDeMercado, TitulosELarguraDoMenu) {
    EXPECT_EQ(titulo_da_janela(Mercado::B3), "QOR — B3");
    EXPECT_EQ(titulo_da_janela(Mercado::Binance), "QOR — Binance");
    EXPECT_EQ(titulo_da_janela(Mercado::Deribit), "QOR — Deribit");
    EXPECT_EQ(largura_do_menu(0.0f), 176.0f);
    EXPECT_EQ(largura_do_menu(1.0f), 56.0f);
    // The argument goes from 0, open, to 1, collapsed; at 0.4 the width is already under
    // kLarguraCompacta.
    EXPECT_LT(largura_do_menu(0.4f), kLarguraCompacta);
}

TEST(Avisos, AvisoEscondeOStatus) {
    teste::ImguiSemJanela gui;
    LocalizadorDeItens onde;
    instalar_localizador(&onde);
    const std::optional<std::string> aviso = "Carregue um pregão antes do ranking.";
    const std::optional<std::string> status = "Recarregando...";
    gui.quadro([&] { avisos(aviso, status, false, nullptr); });
    EXPECT_TRUE(onde.itens.contains("aviso"));
    EXPECT_FALSE(onde.itens.contains("status"));
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(ui::cor(false)[24])));
    onde.itens.clear();
    gui.quadro([&] { avisos(std::nullopt, status, false, nullptr); });
    EXPECT_TRUE(onde.itens.contains("status"));
    EXPECT_FALSE(onde.itens.contains("aviso"));
    // There is no fixture to do it, and onde dies at the end of this test.
    instalar_localizador(nullptr);
}

// A long failure in the notice panel, worded as the data layer words it now (the service and what was asked,
// no address), in a real window at 1280 × 800 and 1920 × 1080: PNGs beside the test binary, to be looked at.
TEST(Avisos, FalhaDeServicoNoPainelFotografada) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    const std::string causa =
        data::ErroDados::busca("http://127.0.0.1:9/v8/finance/chart/PETR4.SA?range=60d&interval=5m",
                               "o servidor recusou a conexão")
            .texto();
    const std::optional<std::string> aviso =
        "O gráfico de PETR4 não foi atualizado e mostra os candles guardados: " + causa;
    // The address given to busca starts with http, so this finds it if it leaks into the text.
    EXPECT_EQ(aviso->find("http"), std::string::npos);
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    // Captures foto by reference, so the second picture takes the light theme set further down.
    // The test checks only that the pictures could be taken.
    const auto desenho = [&] { avisos(aviso, std::nullopt, foto.tema_escuro, nullptr); };
    auto a = teste::fotografar(foto, desenho, "aviso-de-falha-1280.png");
    ASSERT_TRUE(a) << a.error();
    foto.largura = 1920;
    foto.altura = 1080;
    foto.tema_escuro = false;
    auto b = teste::fotografar(foto, desenho, "aviso-de-falha-1920-claro.png");
    ASSERT_TRUE(b) << b.error();
}

// Draws the dialog over a plain full-size window and keeps the card's rectangle, so that tests can
// aim inside or outside it.
class Modal : public ::testing::Test {
protected:
    // The pointers are copied into the closure, so what they point to must outlive it. Every draw
    // overwrites *fechou, so it tells about the last frame only; largura may be null.
    std::function<void()> desenho(bool* fechou, float* largura = nullptr) {
        return [=, this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("fundo", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::End();
            *fechou = modal::mostrar(
                parametros, ui::cor(false),
                [&](modal::Conteudo& c) {
                    if (largura) *largura = c.largura;
                    ImGui::TextUnformatted(c.titulo.c_str());
                    ImGui::Button("Pedir análise");
                    // Read while the content is being drawn, when ImGui's current window is the
                    // dialog's.
                    caixa = ImGui::GetCurrentWindow()->Rect();
                    if (fechar_pelo_conteudo) c.fechar = true;
                },
                {nullptr, animacoes});
        };
    }

    teste::ImguiSemJanela gui;
    modal::ParametrosModal parametros{"mercado_fechado", "O mercado está fechado", 560.0f, std::nullopt};
    bool animacoes = true;
    bool fechar_pelo_conteudo = false;
    ImRect caixa;
};

TEST_F(Modal, LarguraDoConteudoEFechamentos) {
    bool fechou = false;
    float largura = 0.0f;
    gui.quadro_livre(desenho(&fechou, &largura));
    gui.quadro_livre(desenho(&fechou, &largura));
    EXPECT_FALSE(fechou);
    // The 560 card leaves 504 for the content: 56 go to its sides.
    EXPECT_FLOAT_EQ(largura, 504.0f);
    EXPECT_FLOAT_EQ(caixa.GetWidth(), 560.0f);

    // a click inside the card keeps it
    gui.mover(caixa.GetCenter());
    gui.quadro_livre(desenho(&fechou));
    gui.apertar();
    gui.quadro_livre(desenho(&fechou));
    EXPECT_FALSE(fechou);
    gui.soltar();
    gui.quadro_livre(desenho(&fechou));
    EXPECT_FALSE(fechou);

    // a click on the veil closes it
    gui.mover({5, 5});
    gui.quadro_livre(desenho(&fechou));
    gui.apertar();
    gui.quadro_livre(desenho(&fechou));
    // The veil closes on the press, with the button still down.
    EXPECT_TRUE(fechou);
    gui.soltar();
}

TEST_F(Modal, EscapeEConteudoFecham) {
    bool fechou = false;
    gui.quadro_livre(desenho(&fechou));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = 27;  // the window's backend fills this map; here it is ours
    // ImGui counts a key as pressed on the frame where it goes from up to down; the frame before
    // had it up.
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
    gui.quadro_livre(desenho(&fechou));
    EXPECT_TRUE(fechou);
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;

    // stopped being called, then opened again: the content closes it
    gui.quadro_livre([] {});
    // Escape is up again by now, so the reopened dialog has no reason to close.
    gui.quadro_livre(desenho(&fechou));
    EXPECT_FALSE(fechou);
    fechar_pelo_conteudo = true;
    gui.quadro_livre(desenho(&fechou));
    EXPECT_TRUE(fechou);
}

TEST(ModalEntrada, EscalaDoEfeitoDeAbertura) {
    EXPECT_FLOAT_EQ(modal::escala_de_entrada(0.0f, true), 0.97f);
    // Half way through the 0.18 s a quarter of the 0.03 is still to go: 1 - 0.0075 = 0.9925.
    EXPECT_FLOAT_EQ(modal::escala_de_entrada(0.09f, true), 1.0f - 0.03f * 0.25f);
    EXPECT_FLOAT_EQ(modal::escala_de_entrada(0.18f, true), 1.0f);
    EXPECT_FLOAT_EQ(modal::escala_de_entrada(0.0f, false), 1.0f);
}

TEST(ModalEntrada, InstanteRecomecaQuandoUmQuadroPassaSemODialogo) {
    teste::ImguiSemJanela gui;
    float s = -1.0f;
    for (int i = 0; i < 3; ++i) gui.quadro_livre([&] { s = modal::instante_de_entrada("x"); });
    // The first frame counts as 0 and the two after it add 1/60 s each.
    EXPECT_NEAR(s, 2.0f / 60.0f, 1e-4f);
    gui.quadro_livre([] {});
    gui.quadro_livre([&] { s = modal::instante_de_entrada("x"); });
    // Had the count gone on through the empty frame, it would be about 4/60 here.
    EXPECT_NEAR(s, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace qor::app
