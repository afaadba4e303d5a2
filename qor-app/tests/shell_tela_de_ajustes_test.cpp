// The settings window driven frame by frame headless: its flags, its corrections of values from the file,
// and the mended faults (a drag reloads once, a NaN is no change, "+" never lowers the letter size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <limits>

#include "ajustes/pacote.hpp"
#include "ajustes/tela_de_ajustes.hpp"
#include "plataforma/credenciais.hpp"
#include "ambiente_qor.hpp"
#include "ui/localizador.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/texto_do_quadro.hpp"
#include "gui/janela_de_teste.hpp"

#include <imgui_internal.h>

namespace qor::app {
namespace {

// Holds one settings window between frames: `tela_de_ajustes` edits `a` and `aba` in place, its
// flags land in `ultimas`, and `onde` keeps the rectangle of each control by name. A test changes
// those members, draws a frame, and finds what to click through `meio`, so a control can be
// clicked only after a frame that drew it.
class TelaDeAjustesTeste : public teste::AmbienteQor {
protected:
    void SetUp() override {
        AmbienteQor::SetUp();
        instalar_localizador(&onde);
    }
    // `onde` is a member that dies with the fixture, so the pointer to it is taken out here before
    // the base class clears its own part.
    void TearDown() override {
        instalar_localizador(nullptr);
        AmbienteQor::TearDown();
    }

    // The closure reads the members at draw time, so a test may change `a`, `aba` or `textos`
    // between two frames and the next one shows it. The counters count frames that raised a flag,
    // whatever the number of values changed in them. Frames drawn through `texto_do_quadro` or
    // `gui.digitar` with this closure count as well.
    std::function<void()> desenho() {
        return [this] {
            ultimas = tela_de_ajustes(a, aba, textos);
            if (ultimas.alterou) ++alteracoes;
            if (ultimas.recalcular) ++recargas;
        };
    }
    void quadro() { gui.quadro(desenho()); }
    // A name that was not drawn fails the test but does not stop it: the point returned, (-100,
    // -100), lies outside the 1280x800 window, so the click that follows lands on no control.
    ImVec2 meio(const std::string& nome) {
        auto it = onde.itens.find(nome);
        EXPECT_NE(it, onde.itens.end()) << nome;
        return it == onde.itens.end() ? ImVec2{-100, -100} : it->second.GetCenter();
    }
    bool mostrou(const std::string& nome) const { return onde.itens.contains(nome); }
    // Clicks the control drawn under `nome` and returns the flags of the frame of the release.
    AcoesAjustes clicar(const std::string& nome) {
        // Draws once before looking the control up, so its rectangle matches the settings and the
        // tab as they are now.
        quadro();
        const ImVec2 p = meio(nome);
        gui.clicar_com(p, [&] { quadro(); });
        // Copied at once because the flags describe a single frame and the next one drawn
        // overwrites them.
        const AcoesAjustes r = ultimas;
        // Parks the pointer in the bottom left corner, so that no control stays hovered in the
        // frames that follow.
        gui.mover({1, 799});
        return r;
    }
    // Forgets the controls of the tab before, so `mostrou` and `meio` speak only of the new one.
    // The counters are cleared after the first frame: a correction made as the tab is first drawn
    // is not counted, and tests that want to see one set `aba` and call `quadro` themselves.
    void ir_para(AbaAjustes destino) {
        aba = destino;
        onde.itens.clear();
        quadro();
        alteracoes = recargas = 0;
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    LocalizadorDeItens onde;
    Ajustes a = Ajustes::padrao();
    AbaAjustes aba = AbaAjustes::Calculo;
    TextosDosAjustes textos;
    // Flags of the last frame only. A test that needs them must read them before it draws again.
    AcoesAjustes ultimas;
    int alteracoes = 0;
    int recargas = 0;
};

TEST_F(TelaDeAjustesTeste, SemMudancaNenhumaBandeiraEmNenhumaAba) {
    for (AbaAjustes x : {AbaAjustes::Calculo, AbaAjustes::Aparencia, AbaAjustes::Ordens, AbaAjustes::Conta}) {
        aba = x;
        // More than one frame per tab, since a flag could be raised by the first drawing alone or
        // only by a later one. The whole struct is compared with an empty one, so the export,
        // import and connection flags are covered too.
        for (int i = 0; i < 3; ++i) {
            quadro();
            EXPECT_EQ(ultimas, AcoesAjustes{}) << static_cast<int>(x);
        }
    }
}

TEST_F(TelaDeAjustesTeste, TemaSoGravaBaseDaPosicaoGravaERecarrega) {
    ir_para(AbaAjustes::Aparencia);
    AcoesAjustes r = clicar("Escuro");
    EXPECT_TRUE(a.tema_escuro);
    EXPECT_TRUE(r.alterou);
    EXPECT_FALSE(r.recalcular);
    // Clicking the option in force changes nothing.
    r = clicar("Escuro");
    EXPECT_EQ(r, AcoesAjustes{});

    ir_para(AbaAjustes::Calculo);
    // Choosing the base takes two clicks: this one opens the list, and only then is the option
    // drawn and given a rectangle to click. `meio` can be used directly because `ir_para` has just
    // drawn the tab.
    gui.clicar_com(meio("base_oi"), [&] { quadro(); });
    ASSERT_TRUE(mostrou("Só descoberto"));
    r = clicar("Só descoberto");
    EXPECT_EQ(a.base_oi, BaseOi::Descoberto);
    EXPECT_TRUE(r.alterou);
    EXPECT_TRUE(r.recalcular);
}

TEST_F(TelaDeAjustesTeste, AbasTrocamPeloClique) {
    clicar("aba Conta");
    EXPECT_EQ(aba, AbaAjustes::Conta);
    // The window only reports the request through a flag; the test sees it in the frame of the
    // click, and no file is written by this fixture.
    EXPECT_TRUE(clicar("Exportar").exportar);
    EXPECT_TRUE(clicar("Importar").importar);
    textos.resultado = "Ajustes gravados em /tmp/x.json.";
    quadro();
    EXPECT_TRUE(mostrou("resultado"));
    clicar("aba Ordens");
    EXPECT_EQ(aba, AbaAjustes::Ordens);
}

// One starting size and what it must become. `alterou` covers both ways a size may change: by the
// drawing itself, which rounds it, or by the button.
struct CasoDeEscala {
    float inicial;
    const char* botao;  // nullptr: only drawn
    float esperada;
    bool alterou;
};

TEST_F(TelaDeAjustesTeste, TamanhoDaLetraPelosBotoes) {
    // The buttons move by 0.05 between 0.8 and 1.8: 1.1 goes to 1.15, while "+" at 1.8 and "−" at
    // 0.8 do nothing. Drawing alone rounds to the nearest step, so 1.23 becomes 1.25. A size
    // outside the buttons' limits is kept when drawn, and a button moves it only towards them:
    // from 2.0, "−" gives 1.95 and "+" leaves 2.0.
    const CasoDeEscala casos[] = {
        {1.8f, "escala +", 1.8f, false},  {0.8f, "escala −", 0.8f, false}, {1.1f, "escala +", 1.15f, true},
        {1.23f, nullptr, 1.25f, true},    {2.0f, nullptr, 2.0f, false},    {2.0f, "escala −", 1.95f, true},
        // Mended: "+" never lowers a size the file brought above the buttons' limit.
        {2.0f, "escala +", 2.0f, false},  {0.5f, "escala −", 0.5f, false},
    };
    for (const CasoDeEscala& c : casos) {
        SCOPED_TRACE(std::string(c.botao ? c.botao : "desenho") + " de " + std::to_string(c.inicial));
        a = Ajustes::padrao();
        a.escala = c.inicial;
        aba = AbaAjustes::Aparencia;
        quadro();
        // Kept apart because the rounding happens in this first frame, and `clicar` draws others
        // that overwrite `ultimas`. The checks below accept the flag from either moment.
        const AcoesAjustes primeiro = ultimas;
        AcoesAjustes r = c.botao ? clicar(c.botao) : primeiro;
        if (c.botao && !c.alterou) {
            EXPECT_EQ(r, AcoesAjustes{});
        }
        // Compared with a tolerance of a few float steps, as multiples of 0.05 have no exact
        // binary form.
        EXPECT_FLOAT_EQ(a.escala, c.esperada);
        if (c.alterou) {
            EXPECT_TRUE(r.alterou || primeiro.alterou);
            EXPECT_TRUE(r.recalcular || primeiro.recalcular);
        }
    }
    a.escala = 1.1f;
    clicar("escala +");
    // One more frame after the click, so that the label is drawn from the new size: 1.15 reads as
    // 115%.
    quadro();
    EXPECT_TRUE(mostrou("escala texto 115%"));
}

TEST_F(TelaDeAjustesTeste, NaNDoArquivoNaoGravaNemRecarregaACadaQuadro) {
    // NaN differs even from itself, so a plain comparison of the settings before and after a frame
    // would see a change each time and would save and reload without end. The five frames per tab
    // would show that as counters above zero.
    a.escala = std::numeric_limits<float>::quiet_NaN();
    a.ranking.perto_pct = std::numeric_limits<double>::quiet_NaN();
    a.min_oi = std::numeric_limits<double>::quiet_NaN();
    for (AbaAjustes x : {AbaAjustes::Calculo, AbaAjustes::Aparencia, AbaAjustes::Ordens, AbaAjustes::Conta}) {
        ir_para(x);
        for (int i = 0; i < 5; ++i) quadro();
        EXPECT_EQ(alteracoes, 0) << static_cast<int>(x);
        EXPECT_EQ(recargas, 0) << static_cast<int>(x);
    }
    // The buttons still work from the zoom in use.
    ir_para(AbaAjustes::Aparencia);
    // A NaN size is shown as 100%, and "+" starts from there: 1.00 + 0.05 gives 1.05.
    EXPECT_TRUE(mostrou("escala texto 100%"));
    clicar("escala +");
    EXPECT_FLOAT_EQ(a.escala, 1.05f);
}

TEST_F(TelaDeAjustesTeste, ValoresForaDaFaixaVoltamAoLimiteAoDesenhar) {
    // The value is corrected by the drawing alone, with no click. The minimum takes part in the
    // calculation, so the correction asks for a reload as well as a save.
    a.min_oi = -5.0;
    quadro();
    EXPECT_EQ(a.min_oi, 0.0);
    EXPECT_TRUE(ultimas.alterou);
    EXPECT_TRUE(ultimas.recalcular);

    // Two ways of being out of range: 0.005 is below the minimum and rises to 0.01, while NaN has
    // no nearest limit and becomes 0.1. Neither asks for a reload, as the order sizes do not enter
    // the calculation.
    a.contratos_por_perna = 0.005;
    a.contratos_por_perna_deribit = std::numeric_limits<double>::quiet_NaN();
    aba = AbaAjustes::Ordens;
    quadro();
    EXPECT_EQ(a.contratos_por_perna, 0.01);
    EXPECT_EQ(a.contratos_por_perna_deribit, 0.1);
    EXPECT_TRUE(ultimas.alterou);
    EXPECT_FALSE(ultimas.recalcular);
    // What the field kept is said beside it.
    const std::string mostrado = teste::texto_do_quadro(gui, desenho());
    EXPECT_NE(mostrado.find("Ajustado para 0,01: era 0,005."), std::string::npos) << mostrado;
    EXPECT_NE(mostrado.find("Ajustado para 0,10: não era um número."), std::string::npos) << mostrado;
}

// Every secret the exported file leaves out is named in the text over the export button, and none of them is in
// the file.
TEST_F(TelaDeAjustesTeste, TextoDaExportacaoNomeiaCadaSegredoQueFicaDeFora) {
    // The four secrets share the ending "5Qx", so a single search in the exported text finds any
    // of them. A new secret in the settings should be given the same ending here and its name
    // added to the list below.
    a.binance_chave = "chave-binance-5Qx";
    a.binance_segredo = "segredo-binance-5Qx";
    a.ia_chave = "sk-chave-da-ia-5Qx";
    a.ia_acesso = "token-dos-prompts-5Qx";
    const std::filesystem::path destino = std::filesystem::path(::testing::TempDir()) / "qor-exportado-segredos.json";
    ASSERT_TRUE(exportar_pacote(a, destino));
    std::ifstream arquivo(destino);
    const std::string exportado{std::istreambuf_iterator<char>(arquivo), {}};
    std::filesystem::remove(destino);
    EXPECT_EQ(exportado.find("5Qx"), std::string::npos);

    aba = AbaAjustes::Conta;
    quadro();
    std::string mostrado = teste::texto_do_quadro(gui, desenho());
    // The text wraps inside the window, so a phrase may be split over two lines; with line breaks
    // turned into spaces it is found wherever it wraps.
    std::ranges::replace(mostrado, '\n', ' ');
    for (const char* segredo : {"as chaves da Binance", "a chave e o token da IA"}) {
        EXPECT_NE(mostrado.find(segredo), std::string::npos) << segredo << " | " << mostrado;
    }
}

TEST_F(TelaDeAjustesTeste, ArrastarOMinimoRecarregaUmaVezQuandoOArrasteTermina) {
    quadro();
    const ImVec2 de = meio("min_oi");
    gui.mover(de);
    quadro();
    gui.apertar();
    quadro();
    // Cleared after the frame of the press, so that only what the movement causes is counted.
    alteracoes = recargas = 0;
    for (int i = 1; i <= 6; ++i) {
        gui.mover({de.x + 3.0f * static_cast<float>(i), de.y});
        quadro();
    }
    EXPECT_GT(a.min_oi, 1.0);
    // Six moves of 3 pixels are made, and one of them may pass without a change. The lower bound
    // is enough to show that the value is saved along the way and not just at the end.
    EXPECT_GE(alteracoes, 5);  // saved as it moves
    EXPECT_EQ(recargas, 0);    // but no reload while it moves
    gui.soltar();
    // Two frames after the release, so that an end of the drag reported one frame late is still
    // counted, and a second reload would be caught too.
    quadro();
    quadro();
    EXPECT_EQ(recargas, 1);
}

TEST_F(TelaDeAjustesTeste, TaxaInformadaComecaNaDoPregaoENaoSeArrasta) {
    // The rate is held as a fraction and typed in percent, so 0.1 must be offered as "10" in the
    // field.
    textos.taxa = 0.1;
    textos.fonte_da_taxa = "Selic de 15/03/2024";
    AcoesAjustes r = clicar("Informar");
    // Offered from the last rate read, applied only once confirmed.
    EXPECT_FALSE(a.taxa_manual.has_value());
    EXPECT_FALSE(r.recalcular);
    // The field takes the keyboard over the frames after the click; only then does ImGui's text
    // state hold the text the typing started from.
    quadro();
    quadro();
    EXPECT_STREQ(ImGui::GetCurrentContext()->InputTextState.InitialTextA.Data, "10");
    gui.tecla(ImGuiKey_Enter, true);
    quadro();
    gui.tecla(ImGuiKey_Enter, false);
    // Read before the next frame: the reload is asked for in the frame that sees Enter, and the
    // following one would replace its flags.
    r = ultimas;
    quadro();
    ASSERT_TRUE(a.taxa_manual.has_value());
    EXPECT_DOUBLE_EQ(*a.taxa_manual, 0.1);
    EXPECT_TRUE(r.recalcular);

    // A small drag over the rate changes nothing: the rate moves every price, it is only typed.
    const ImVec2 de = meio("taxa_manual");
    gui.mover(de);
    quadro();
    gui.apertar();
    quadro();
    recargas = alteracoes = 0;
    for (int i = 1; i <= 4; ++i) {
        gui.mover({de.x + 5.0f * static_cast<float>(i), de.y});
        quadro();
    }
    gui.soltar();
    quadro();
    quadro();
    EXPECT_DOUBLE_EQ(*a.taxa_manual, 0.1);
    EXPECT_EQ(recargas, 0);
    EXPECT_EQ(alteracoes, 0);
    // Escape leaves any typing that the press on the field opened, so the next click starts from a
    // field at rest.
    gui.tecla(ImGuiKey_Escape, true);
    quadro();
    gui.tecla(ImGuiKey_Escape, false);
    quadro();

    r = clicar("Selic do dia");
    // Going back to the Selic empties the optional instead of copying the day's rate into it, so
    // an empty `taxa_manual` is what means "follow the Selic".
    EXPECT_FALSE(a.taxa_manual.has_value());
    EXPECT_TRUE(r.recalcular);
}

// "Informar" on a machine that never read a Selic: the field opens empty for typing, nothing is written nor
// reloaded before the user confirms a rate, and leaving it empty or pressing Escape goes back to the Selic.
TEST_F(TelaDeAjustesTeste, InformarAbreOCampoVazioEAplicaSoOQueOUsuarioConfirma) {
    struct Caso {
        const char* digitado;  // nullptr: Escape
        std::optional<double> taxa;
    };
    // "12,8" is percent and gives 0.128. The other three leave the rate unset for different
    // reasons: nothing typed, typing abandoned, and 150%, which is above the 100% limit.
    const Caso casos[] = {{"12,8", 0.128}, {"", std::nullopt}, {nullptr, std::nullopt}, {"150", std::nullopt}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado ? c.digitado : "Escape");
        // Each case starts without a typed rate, whatever the one before left; `ir_para` then
        // clears the counters.
        a.taxa_manual.reset();
        ir_para(AbaAjustes::Calculo);
        clicar("Informar");
        quadro();
        quadro();
        EXPECT_FALSE(a.taxa_manual.has_value());
        EXPECT_EQ(recargas, 0);
        EXPECT_EQ(alteracoes, 0);
        const ImGuiInputTextState& estado = ImGui::GetCurrentContext()->InputTextState;
        // Checked before the text, because an empty text would also be found if the field had
        // never opened.
        ASSERT_NE(ImGui::GetActiveID(), 0u) << "the rate field did not get the keyboard";
        EXPECT_STREQ(estado.InitialTextA.Data, "");
        if (c.digitado) ImGui::GetIO().AddInputCharactersUTF8(c.digitado);
        quadro();
        const ImGuiKey_ tecla = c.digitado ? ImGuiKey_Enter : ImGuiKey_Escape;
        gui.tecla(tecla, true);
        quadro();
        gui.tecla(tecla, false);
        quadro();
        quadro();
        EXPECT_EQ(a.taxa_manual, c.taxa);
        // Exactly one reload and one save for a confirmed rate, and none otherwise, even with the
        // extra frames drawn after the key.
        EXPECT_EQ(recargas, c.taxa ? 1 : 0);
        EXPECT_EQ(alteracoes, c.taxa ? 1 : 0);
        // A refused or abandoned text must not leave the typing open for the next case.
        gui.tecla(ImGuiKey_Escape, true);
        quadro();
        gui.tecla(ImGuiKey_Escape, false);
        quadro();
    }
}

// The AI's key, models and addresses are read when an analysis is asked for: typing them reloads nothing,
// and what is saved is the whole text, once the field is left.
TEST_F(TelaDeAjustesTeste, TextosDaIaNaoRecarregamEGravamInteirosAoSair) {
    for (const char* campo : {"ia_chave", "ia_acesso", "ia_modelo_b3", "ia_servidor_prompt"}) {
        SCOPED_TRACE(campo);
        a = Ajustes::padrao();
        ir_para(AbaAjustes::Ordens);
        gui.clicar_com(meio(campo), [&] { quadro(); });
        quadro();
        // One letter per frame, as a person types: a field that saved on each change would raise
        // the counter up to seven times before Enter.
        for (const char c : std::string_view("iafalsa")) {
            const char letra[2] = {c, 0};
            ImGui::GetIO().AddInputCharactersUTF8(letra);
            quadro();
        }
        EXPECT_EQ(alteracoes, 0);
        gui.tecla(ImGuiKey_Enter, true);
        quadro();
        gui.tecla(ImGuiKey_Enter, false);
        quadro();
        EXPECT_EQ(alteracoes, 1);
        EXPECT_EQ(recargas, 0);
        // The last branch stands for `ia_servidor_prompt`, so a field added to the list above
        // needs its own branch here, or the wrong member would be read.
        const std::string& lido = std::string_view(campo) == "ia_chave"     ? a.ia_chave
                                  : std::string_view(campo) == "ia_acesso"  ? a.ia_acesso
                                  : std::string_view(campo) == "ia_modelo_b3" ? a.ia_modelo_b3
                                                                               : a.ia_servidor_prompt;
        // Searches instead of comparing whole texts, since what the field already held may remain
        // around the typed letters.
        EXPECT_NE(lido.find("iafalsa"), std::string::npos) << lido;
        gui.mover({1, 799});
        quadro();
    }
}

// A text that could not go in a request (here, too long: the field lets no line break in) is undone as it
// comes, the field keeps what it had, and the line under it names the field and says what is wrong until a
// good value is typed.
TEST_F(TelaDeAjustesTeste, TextoQueNaoPodeIrNumPedidoERecusadoAoDigitar) {
    // Ties the name of a control to the member it edits, so that one loop can check all the
    // fields. `tamanho` must be above the limit quoted in `texto`: 201 is one past the 200 of the
    // model names.
    struct Caso {
        const char* campo;
        std::string Ajustes::*membro;
        std::size_t tamanho;
        const char* texto;
    } casos[] = {
        {"binance_chave", &Ajustes::binance_chave, 300, "A chave da Binance passa do tamanho máximo (256 caracteres)."},
        {"binance_segredo", &Ajustes::binance_segredo, 300, "O segredo da Binance passa do tamanho máximo (256 caracteres)."},
        {"ia_chave", &Ajustes::ia_chave, 2100, "A chave da IA passa do tamanho máximo (2048 caracteres)."},
        {"ia_acesso", &Ajustes::ia_acesso, 2100, "O acesso ao serviço de prompts passa do tamanho máximo (2048 caracteres)."},
        {"ia_modelo_b3", &Ajustes::ia_modelo_b3, 201, "O modelo das análises da B3 passa do tamanho máximo (200 caracteres)."},
        {"ia_modelo_btc", &Ajustes::ia_modelo_btc, 201, "O modelo das análises do Bitcoin passa do tamanho máximo (200 caracteres)."},
        {"ia_servidor_chat", &Ajustes::ia_servidor_chat, 600, "O endereço do serviço de IA passa do tamanho máximo (512 caracteres)."},
        {"ia_servidor_prompt", &Ajustes::ia_servidor_prompt, 600, "O endereço do serviço de prompts passa do tamanho máximo (512 caracteres)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        a = Ajustes::padrao();
        // The Binance key and secret are drawn only outside the paper environment, which is the
        // default; without this their rows could not be clicked.
        a.binance_ambiente = Ambiente::Demo;
        ir_para(AbaAjustes::Ordens);
        const std::string antes = a.*c.membro;
        gui.clicar_com(meio(c.campo), [&] { quadro(); });
        quadro();
        // The whole text arrives in one frame, as a paste would, so the refusal has to deal with
        // it at once and not letter by letter.
        ImGui::GetIO().AddInputCharactersUTF8(std::string(c.tamanho, 'x').c_str());
        quadro();
        quadro();
        EXPECT_EQ(a.*c.membro, antes);
        EXPECT_TRUE(mostrou(std::string(c.campo) + " recusado"));
        gui.mover({1, 799});
        std::string mostrado = teste::texto_do_quadro(gui, desenho());
        EXPECT_NE(mostrado.find(c.texto), std::string::npos) << mostrado;

        // A good value is kept, and the line goes. (The second click may land as a double click, which selects
        // the whole text: what was typed then replaces it.)
        gui.clicar_com(meio(c.campo), [&] { quadro(); });
        quadro();
        ImGui::GetIO().AddInputCharactersUTF8("ok");
        quadro();
        gui.tecla(ImGuiKey_Enter, true);
        quadro();
        gui.tecla(ImGuiKey_Enter, false);
        quadro();
        // Either "ok" replaced everything or it was added to the old text, which then grew by two
        // characters. Anything longer would mean that part of the refused text had stayed in the
        // field.
        EXPECT_TRUE(a.*c.membro == "ok" || (a.*c.membro).size() == antes.size() + 2) << a.*c.membro;
        EXPECT_NE((a.*c.membro).find("ok"), std::string::npos) << a.*c.membro;
        gui.mover({1, 799});
        mostrado = teste::texto_do_quadro(gui, desenho());
        EXPECT_EQ(mostrado.find(c.texto), std::string::npos) << mostrado;
        quadro();
    }
}

// A typed value outside a field's range is refused, the value kept and the range said beside it.
TEST_F(TelaDeAjustesTeste, ValorDigitadoForaDaFaixaERecusadoComAFaixa) {
    a.taxa_manual = 0.1;
    struct Caso {
        AbaAjustes aba;
        const char* campo;
        const char* digitado;
        std::function<double()> valor;
        double fica;
        const char* motivo;
    };
    // Each text is a readable number outside the range, not a malformed one: "1.234,5" is 1234.5
    // with a thousands dot, above 10; 150% is above 100%; and -1 is below zero. `fica` repeats the
    // value held before the typing.
    const Caso casos[] = {
        {AbaAjustes::Ordens, "contratos Binance", "1.234,5", [&] { return a.contratos_por_perna; }, 0.01,
         "Fora da faixa: entre 0,01 e 10."},
        {AbaAjustes::Calculo, "taxa_manual", "150", [&] { return *a.taxa_manual; }, 0.1,
         "Fora da faixa: entre 0% e 100%."},
        {AbaAjustes::Calculo, "min_oi", "-1", [&] { return a.min_oi; }, 1.0, "Fora da faixa: entre 0 e 1.000.000.000."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        ir_para(c.aba);
        gui.digitar(meio(c.campo), c.digitado, desenho());
        quadro();
        EXPECT_DOUBLE_EQ(c.valor(), c.fica);
        EXPECT_EQ(alteracoes, 0);
        // A refused value must not count as a change: neither a save nor a reload may follow it.
        EXPECT_EQ(recargas, 0);
        gui.mover({1, 799});  // no hover text
        const std::string mostrado = teste::texto_do_quadro(gui, desenho());
        EXPECT_NE(mostrado.find(c.motivo), std::string::npos) << mostrado;
        gui.mover({1, 799});
        quadro();
    }
}

TEST_F(TelaDeAjustesTeste, AmbientePapelEscondeChavesEAsVariaveisOferecemOTeste) {
    aba = AbaAjustes::Ordens;
    quadro();
    EXPECT_FALSE(mostrou("binance_chave"));
    EXPECT_FALSE(mostrou("Testar conexão"));

    a.binance_ambiente = Ambiente::Demo;
    // The names recorded so far belong to the paper environment; clearing them makes the checks
    // below speak of the next frame alone.
    onde.itens.clear();
    quadro();
    EXPECT_TRUE(mostrou("binance_chave"));
    EXPECT_TRUE(mostrou("binance_segredo"));
    EXPECT_TRUE(mostrou("Preencha a chave e o segredo."));
    EXPECT_FALSE(mostrou("Testar conexão"));

    ::setenv("BINANCE_API_KEY", "k", 1);
    ::setenv("BINANCE_API_SECRET", "s", 1);
    onde.itens.clear();
    // With both variables set the test is offered although the fields in `a` are still empty. The
    // click only raises its flag and changes no setting, hence no save.
    const AcoesAjustes r = clicar("Testar conexão");
    EXPECT_TRUE(r.testar_conexao);
    EXPECT_FALSE(r.alterou);
}

// The window tells where the secrets really are: a system without a credential store keeps
// them in a plain file, and the rows of the Binance secret and of the AI key must say so
// instead of naming a keyring that is not there.
TEST_F(TelaDeAjustesTeste, SegredosDizemOndeFicamDeVerdade) {
    const std::filesystem::path arquivo = plataforma::arquivo_de_credenciais("/home/ana/.config/qor");
    const plataforma::CredenciaisEmArquivo em_arquivo{arquivo};
    const plataforma::CredenciaisSecretService no_chaveiro;
    // `cofre` is a reference, so the two stores are named locals that outlive the table. `diz`
    // lists what the window must say for that store and `nunca` what would describe the other one.
    const struct {
        const plataforma::Credenciais& cofre;
        std::vector<std::string> diz;
        std::vector<std::string> nunca;
    } casos[] = {
        {em_arquivo,
         {"o segredo, num arquivo em texto aberto que só o seu usuário lê (" + arquivo.string() +
              "), pois o sistema não tem cofre de senhas.",
          "prompts ficam num arquivo em texto aberto"},
         {"no cofre de senhas do sistema"}},
        {no_chaveiro,
         {"o segredo, no cofre de senhas do sistema.", "prompts ficam no cofre de senhas do sistema, nunca"},
         {"arquivo em texto aberto"}},
    };
    a.binance_ambiente = Ambiente::Demo;
    aba = AbaAjustes::Ordens;
    for (const auto& c : casos) {
        // The window knows the store only through this text, so the rows of the Binance secret and
        // of the AI key must both follow it.
        textos.cofre = c.cofre.onde();
        const std::string mostrado = teste::texto_do_quadro(gui, desenho());
        for (const auto& t : c.diz) EXPECT_NE(mostrado.find(t), std::string::npos) << t << "\n" << mostrado;
        for (const auto& t : c.nunca) EXPECT_EQ(mostrado.find(t), std::string::npos) << t << "\n" << mostrado;
    }
}

TEST_F(TelaDeAjustesTeste, NumerosDigitadosComVirgula) {
    // A single click on the field opens the typing, which starts from the value written with a comma (no
    // thousands separator, no trailing zeros), takes one and gets the keyboard at once.
    struct Caso {
        AbaAjustes aba;
        const char* campo;
        const char* mostrado;
        const char* digitado;
        std::function<double()> valor;
        double esperado;
    };
    a.taxa_manual = 0.1;
    const Caso casos[] = {
        {AbaAjustes::Ordens, "contratos Binance", "0,01", "0,5", [&] { return a.contratos_por_perna; }, 0.5},
        {AbaAjustes::Ordens, "contratos Deribit", "0,1", "1,25", [&] { return a.contratos_por_perna_deribit; }, 1.25},
        {AbaAjustes::Calculo, "taxa_manual", "10", "12,8", [&] { return *a.taxa_manual; }, 0.128},
        {AbaAjustes::Calculo, "min_oi", "1", "0,5", [&] { return a.min_oi; }, 0.5},
    };
    for (const Caso& c : casos) {
        ir_para(c.aba);
        // The position is taken from the frame `ir_para` has just drawn, before the field turns
        // into a text box.
        const ImVec2 campo = meio(c.campo);
        gui.clicar_com(campo, [&] { quadro(); });
        quadro();  // the text field takes the keyboard over the next frames
        quadro();
        const ImGuiInputTextState& estado = ImGui::GetCurrentContext()->InputTextState;
        ASSERT_NE(ImGui::GetActiveID(), 0u) << c.campo << ": the text field did not get the keyboard";
        // Makes sure the text state belongs to the field that has the keyboard, and is not what an
        // earlier field left behind.
        ASSERT_EQ(estado.ID, ImGui::GetActiveID()) << c.campo;
        EXPECT_STREQ(estado.InitialTextA.Data, c.mostrado) << c.campo;
        // The typed text must take the place of the initial one: "0,5" over "0,01" has to give
        // 0.5, so the field has to open with its whole text selected.
        ImGui::GetIO().AddInputCharactersUTF8(c.digitado);
        quadro();
        gui.tecla(ImGuiKey_Enter, true);
        quadro();
        gui.tecla(ImGuiKey_Enter, false);
        quadro();
        EXPECT_DOUBLE_EQ(c.valor(), c.esperado) << c.campo;
        EXPECT_GE(alteracoes, 1) << c.campo;
        gui.mover({1, 799});
        quadro();
    }
}

TEST(FotografiaDosAjustes, CalculoComTaxaEOrdens) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Ajustes a = Ajustes::padrao();
    a.taxa_manual = 0.128;
    a.min_oi = 12500;
    a.binance_ambiente = Ambiente::Demo;
    AbaAjustes aba = AbaAjustes::Calculo;
    TextosDosAjustes textos;
    textos.taxa = 0.1065;
    textos.fonte_da_taxa = "Selic de 12/12/2026";
    textos.cofre = plataforma::CredenciaisEmArquivo("/home/ana/.config/qor/credenciais.json").onde();
    // Captures by reference: the loop below changes `aba` and the same closure then draws the
    // other tab.
    const auto desenhar = [&] { tela_de_ajustes(a, aba, textos); };
    struct Foto {
        AbaAjustes aba;
        int largura, altura;
        bool escuro;
        const char* png;
    };
    const Foto fotos[] = {
        {AbaAjustes::Calculo, 1280, 800, true, "tela-ajustes-calculo-1280x800.png"},
        {AbaAjustes::Ordens, 1280, 800, true, "tela-ajustes-ordens-1280x800.png"},
        {AbaAjustes::Calculo, 1600, 1000, false, "tela-ajustes-calculo-1600x1000.png"},
        {AbaAjustes::Ordens, 1600, 1000, false, "tela-ajustes-ordens-1600x1000.png"},
    };
    for (const Foto& f : fotos) {
        aba = f.aba;
        teste::Fotografia foto;
        foto.largura = f.largura;
        foto.altura = f.altura;
        foto.tema_escuro = f.escuro;
        ASSERT_TRUE(teste::fotografar(foto, desenhar, f.png)) << f.png;
    }
}

TEST(FotografiaDosAjustes, TextoRecusadoSobOCampo) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Ajustes a = Ajustes::padrao();
    a.binance_ambiente = Ambiente::Demo;
    // 250 characters, above the limit of 200, are put straight into the settings, so the refusal
    // line is drawn without any typing.
    a.ia_modelo_b3 = std::string(250, 'x');
    AbaAjustes aba = AbaAjustes::Ordens;
    TextosDosAjustes textos;
    textos.cofre = "no cofre de senhas do sistema";
    const auto desenhar = [&] { tela_de_ajustes(a, aba, textos); };
    // The literals have different lengths but become `const char*` inside the tuples, so both have
    // the same type and can share one list.
    for (auto [largura, altura, png] : {std::tuple{1280, 800, "tela-ajustes-recusa-1280x800.png"},
                                        std::tuple{1600, 1000, "tela-ajustes-recusa-1600x1000.png"}}) {
        teste::Fotografia foto;
        foto.largura = largura;
        foto.altura = altura;
        foto.tema_escuro = true;
        ASSERT_TRUE(teste::fotografar(foto, desenhar, png)) << png;
    }
}

TEST(ExplicacaoDaTaxa, TextosDaLinhaDaTaxa) {
    EXPECT_EQ(explicacao_da_taxa(false, 0.0, ""),
              "Nenhuma taxa lida ainda: a Selic vem com o pregão da B3. Para digitar uma, clique em Informar.");
    // The continuous rate is turned into a yearly one by e^r - 1: e^0.1 - 1 is 0.10517, shown as
    // 10,52%. In the same way 0.128 gives 0.13655, shown as 13,66%.
    EXPECT_EQ(explicacao_da_taxa(false, 0.1, "Selic de 10/03/2024"),
              "10,00% contínua (10,52% a.a.), Selic de 10/03/2024.");
    EXPECT_EQ(explicacao_da_taxa(true, 0.1, "x"), "Contínua ao ano, como o modelo usa. Digite em %, ex.: 12,8.");
    EXPECT_EQ(texto_taxa_ao_ano(0.128), "13,66% a.a.");
}

TEST(MesmosAjustes, NaNIgualASiMesmoEDiferencasReais) {
    Ajustes a = Ajustes::padrao();
    Ajustes b = a;
    // With `==` these two fields would make equal settings look different, as NaN is not equal to
    // itself. NaN on both sides must count as the same, while NaN against 0.05 is a real change.
    a.ranking.perto_pct = b.ranking.perto_pct = std::numeric_limits<double>::quiet_NaN();
    a.escala = b.escala = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(mesmos_ajustes(a, b));
    b.ranking.perto_pct = 0.05;
    EXPECT_FALSE(mesmos_ajustes(a, b));
    // Starts again from an equal copy, so the key set next is the only difference and must be
    // enough by itself.
    b = a;
    b.binance_chave = "x";
    EXPECT_FALSE(mesmos_ajustes(a, b));
}

}  // namespace
}  // namespace qor::app
