// The one number field: what it shows and reads, and, driven frame by frame headless, typing on one click,
// the mark on a text it cannot read and the drag only where the form allows one.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "gui/imgui_sem_janela.hpp"
#include "gui/texto_do_quadro.hpp"
#include "ui/campo_numerico.hpp"

namespace qor::app::ui {
namespace {

FormaDoNumero percentual() {
    FormaDoNumero f;
    f.minimo = 0.0;
    f.maximo = 1.0;
    f.escala = 100.0;
    f.sufixo = "%";
    return f;
}

TEST(CampoNumerico, LeOPercentualDigitado) {
    struct Caso {
        const char* texto;
        std::optional<double> esperado;
    };
    const Caso casos[] = {
        {"12,8", 0.128},  {"12.8", 0.128},  {" 12,8 % ", 0.128}, {"12,8%%", 0.128},        {"100", 1.0},
        {"0", 0.0},       {"1e1", 0.1},     {"abc", std::nullopt}, {"", std::nullopt},    {"1,000.5", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"12,8 x", std::nullopt}, {"10.000", std::nullopt},
    };
    for (const Caso& c : casos) {
        const auto r = ler_campo(c.texto, percentual());
        ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.texto;
        if (r) {
            EXPECT_NEAR(*r, *c.esperado, 1e-12) << c.texto;
        }
    }
}

TEST(CampoNumerico, GuardaOQueMostra) {
    // A typed value is held with the decimals the field shows: what the trader reads back in the field (and
    // in a confirmation drawn from it) is the value used.
    FormaDoNumero contratos;
    contratos.minimo = 0.01;
    contratos.maximo = 10.0;
    FormaDoNumero regra;
    regra.maximo = 5;
    regra.casas = 3;
    struct Caso {
        const FormaDoNumero& forma;
        const char* texto;
        double esperado;
    };
    const Caso casos[] = {
        {contratos, "0,025", 0.03}, {contratos, "0,015", 0.02}, {contratos, "0,5", 0.5}, {contratos, "1,004", 1.0},
        {regra, "0,0125", 0.013},   {regra, "0,25", 0.25},      {regra, "1e-9", 0.0},
    };
    for (const Caso& c : casos) {
        const auto lido = ler_campo(c.texto, c.forma);
        ASSERT_TRUE(lido) << c.texto;
        EXPECT_NEAR(*lido, c.esperado, 1e-12) << c.texto;
        EXPECT_EQ(ler_campo(texto_do_campo(*lido, c.forma), c.forma), lido) << c.texto;
    }
}

TEST(CampoNumerico, InteiroRecusaDecimaisESufixoVolta) {
    FormaDoNumero dias;
    dias.minimo = 1;
    dias.maximo = 120;
    dias.inteiro = true;
    dias.casas = dias.casas_minimas = 0;
    dias.sufixo = " dias";
    EXPECT_EQ(ler_campo("2,5", dias), std::unexpected(Recusa::NaoInteiro));
    EXPECT_EQ(ler_campo("7 dias", dias), 7.0);
    EXPECT_EQ(ler_campo("7dias", dias), 7.0);
    EXPECT_EQ(texto_do_campo(5.0, dias), "5 dias");
}

// A whole-number field shows "1.000" and "Fora da faixa: entre 0 e 2.880.": what it shows, typed back, is the
// same number. With decimals the point and three digits stay refused, never read as a tenth of it.
TEST(CampoNumerico, InteiroLeOsPontosDeMilharQueEleMesmoMostra) {
    FormaDoNumero minutos;
    minutos.maximo = 5'000'000;
    minutos.inteiro = true;
    minutos.casas = minutos.casas_minimas = 0;
    minutos.sufixo = " min";
    for (double v : {1000.0, 2880.0, 1001.0, 1234567.0}) {
        const std::string mostrado = texto_do_campo(v, minutos);
        EXPECT_EQ(ler_campo(mostrado, minutos), v) << mostrado;
    }
    EXPECT_EQ(texto_do_campo(2880.0, minutos), "2.880 min");
    EXPECT_EQ(ler_campo("2.880", minutos), 2880.0);
    EXPECT_EQ(ler_campo("1.5", minutos), std::unexpected(Recusa::NaoInteiro));
    EXPECT_EQ(ler_campo("1.0000", minutos), 1.0);
    EXPECT_EQ(ler_campo("1.00", minutos), 1.0);
    FormaDoNumero contratos;
    contratos.maximo = 5'000'000;
    EXPECT_EQ(ler_campo("1.000", contratos), std::unexpected(Recusa::Ilegivel));
    EXPECT_EQ(ler_campo("1.000,00", contratos), 1000.0);
}

// A value outside the range is a slip ("1.234,5" for at most 10 contracts), never taken as the nearest bound:
// it is refused, and the refusal says the range the field takes.
TEST(CampoNumerico, ForaDaFaixaVazioEDecimalNoInteiroSaoRecusadosComOMotivo) {
    FormaDoNumero contratos;
    contratos.minimo = 0.01;
    contratos.maximo = 10.0;
    FormaDoNumero risco;
    risco.minimo = 0.1;
    risco.maximo = 20.0;
    risco.casas = 3;
    FormaDoNumero minutos;
    minutos.maximo = 2880;
    minutos.inteiro = true;
    minutos.casas = minutos.casas_minimas = 0;
    FormaDoNumero alavancagem;
    alavancagem.minimo = 1;
    alavancagem.maximo = 20;
    struct Caso {
        const FormaDoNumero& forma;
        const char* texto;
        Recusa recusa;
        const char* motivo;
    };
    const Caso casos[] = {
        {contratos, "1.234,5", Recusa::ForaDaFaixa, "Fora da faixa: entre 0,01 e 10."},
        {contratos, "0,001", Recusa::ForaDaFaixa, "Fora da faixa: entre 0,01 e 10."},
        {risco, "1.234,5", Recusa::ForaDaFaixa, "Fora da faixa: entre 0,1 e 20."},
        {alavancagem, "21", Recusa::ForaDaFaixa, "Fora da faixa: entre 1 e 20."},
        {minutos, "-1", Recusa::ForaDaFaixa, "Fora da faixa: entre 0 e 2.880."},
        {percentual(), "150", Recusa::ForaDaFaixa, "Fora da faixa: entre 0% e 100%."},
        {minutos, "0,5", Recusa::NaoInteiro, "Aceita só números inteiros."},
        {contratos, "  ", Recusa::Vazio, "Vazio: voltou ao valor de antes."},
        {contratos, "meio", Recusa::Ilegivel, "Não li como número: use vírgula antes dos decimais, como em 0,5."},
    };
    for (const Caso& c : casos) {
        const auto lido = ler_campo(c.texto, c.forma);
        ASSERT_FALSE(lido.has_value()) << c.texto;
        EXPECT_EQ(lido.error(), c.recusa) << c.texto;
        EXPECT_EQ(texto_da_recusa(lido.error(), c.forma), c.motivo) << c.texto;
    }
    EXPECT_EQ(ler_campo("10", contratos), 10.0);
    EXPECT_EQ(ler_campo("0,01", contratos), 0.01);
}

TEST(CampoNumerico, TextoMostradoNoEstiloBrasileiro) {
    FormaDoNumero capital;
    capital.minimo = 10;
    capital.maximo = 1e7;
    EXPECT_EQ(texto_do_campo(10000.0, capital), "10.000,00");
    FormaDoNumero regra;
    regra.maximo = 5;
    regra.casas = 3;
    EXPECT_EQ(texto_do_campo(0.25, regra), "0,25");
    EXPECT_EQ(texto_do_campo(0.125, regra), "0,125");
    EXPECT_EQ(texto_do_campo(0.128, percentual()), "12,80%");
}

class CampoNumericoNaTela : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui;
    double valor = 0.25;
    FormaDoNumero forma;
    RespostaDoNumero ultima;
    ImRect area;

    void SetUp() override {
        forma.minimo = 0.0;
        forma.maximo = 20.0;
        forma.casas = 3;
    }
    std::function<void()> desenho() {
        return [this] {
            ultima = campo_numerico("risco", valor, forma, 120.0f);
            area = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        };
    }
    void quadro() { gui.quadro(desenho()); }
    // One click on the field, then `texto` typed and Enter.
    void digitar(const char* texto) {
        quadro();
        gui.digitar(area.GetCenter(), texto, desenho());
    }
    void arrastar() {
        quadro();
        gui.arrastar(area.GetCenter(), {area.GetCenter().x + 40.0f, area.GetCenter().y}, desenho(), 6);
        quadro();
    }
};

TEST_F(CampoNumericoNaTela, UmCliqueDigitaComVirgulaENuncaMultiplicaPorDez) {
    digitar("0,5");
    EXPECT_EQ(valor, 0.5);
    EXPECT_FALSE(ultima.recusado);
    digitar("1.5");
    EXPECT_EQ(valor, 1.5);
}

TEST_F(CampoNumericoNaTela, TextoIlegivelFicaMarcadoEOValorNaoMuda) {
    digitar("meio");
    EXPECT_EQ(valor, 0.25);
    EXPECT_TRUE(ultima.recusado);
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(gui.estado().paleta[24])));
    // The mark stays on the field until a readable text clears it.
    quadro();
    EXPECT_TRUE(ultima.recusado);
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(gui.estado().paleta[24])));
    digitar("2");
    EXPECT_EQ(valor, 2.0);
    EXPECT_FALSE(ultima.recusado);
}

TEST_F(CampoNumericoNaTela, ForaDaFaixaFicaComOValorEMostraAFaixaSobOCampo) {
    forma.minimo = 0.1;
    digitar("1.234,5");
    EXPECT_EQ(valor, 0.25);
    EXPECT_TRUE(ultima.recusado);
    EXPECT_FALSE(ultima.mudou);
    gui.mover({5.0f, 790.0f});  // no hover text
    const std::string mostrado = teste::texto_do_quadro(gui, desenho());
    EXPECT_NE(mostrado.find("Fora da faixa: entre 0,1 e 20."), std::string::npos) << mostrado;
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(gui.estado().paleta[24]), area.Min, area.Max));
    digitar("20");
    EXPECT_EQ(valor, 20.0);
    EXPECT_FALSE(ultima.recusado);
}

TEST_F(CampoNumericoNaTela, EscapeLargaADigitacaoSemMarca) {
    quadro();
    gui.clicar(area.GetCenter(), desenho());
    quadro();
    ImGui::GetIO().AddInputCharactersUTF8("7");
    quadro();
    gui.tecla(ImGuiKey_Escape, true);
    quadro();
    gui.tecla(ImGuiKey_Escape, false);
    quadro();
    EXPECT_EQ(valor, 0.25);
    EXPECT_FALSE(ultima.recusado);
    EXPECT_FALSE(ultima.editando);
}

TEST_F(CampoNumericoNaTela, ValorTrazidoParaAFaixaDizOQueFicou) {
    valor = 50.0;
    const std::string mostrado = teste::texto_do_quadro(gui, desenho());
    EXPECT_EQ(valor, 20.0);
    EXPECT_NE(mostrado.find("Ajustado para 20,00: era 50."), std::string::npos) << mostrado;
}

// Two fields of one screen: emptying one reverts it with its own mark, and the mark the other got stays.
TEST(CampoNumericoEmDupla, CampoEsvaziadoVoltaMarcadoSemApagarAMarcaDoOutro) {
    teste::ImguiSemJanela gui;
    double a = 1.0;
    std::int64_t b = 5;
    FormaDoNumero forma;
    forma.maximo = 10.0;
    RespostaDoNumero ra;
    RespostaDoNumero rb;
    ImRect area_a;
    ImRect area_b;
    const auto desenho = [&] {
        ra = campo_numerico("a", a, forma, 120.0f);
        area_a = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::Dummy({0.0f, 40.0f});
        rb = campo_inteiro("b", b, forma, 120.0f);
        area_b = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.quadro(desenho);
    gui.digitar(area_a.GetCenter(), "muito", desenho);
    ASSERT_TRUE(ra.recusado);
    gui.quadro(desenho);
    // The whole field selected and erased, then Enter.
    gui.clicar(area_b.GetCenter(), desenho);
    gui.quadro(desenho);
    gui.quadro(desenho);  // the text field takes the keyboard over the next frames
    ASSERT_NE(ImGui::GetActiveID(), 0u);
    gui.tecla(ImGuiKey_Backspace, true);
    gui.quadro(desenho);
    gui.tecla(ImGuiKey_Backspace, false);
    gui.quadro(desenho);
    gui.tecla(ImGuiKey_Enter, true);
    gui.quadro(desenho);
    gui.tecla(ImGuiKey_Enter, false);
    gui.quadro(desenho);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(a, 1.0);
    EXPECT_TRUE(rb.recusado);
    EXPECT_TRUE(ra.recusado);
    gui.mover({5.0f, 790.0f});
    const std::string mostrado = teste::texto_do_quadro(gui, desenho);
    EXPECT_NE(mostrado.find("Vazio: voltou ao valor de antes."), std::string::npos) << mostrado;
    // The first field's reason went away with the click on the second; its frame stays red (its hover text
    // tells why again).
    EXPECT_EQ(mostrado.find("Não li como número"), std::string::npos) << mostrado;
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(gui.estado().paleta[24]), area_a.Min, area_a.Max));
    // A whole-number field says why "0,5" is refused.
    gui.digitar(area_b.GetCenter(), "0,5", desenho);
    EXPECT_EQ(b, 5);
    gui.mover({5.0f, 790.0f});
    const std::string inteiro = teste::texto_do_quadro(gui, desenho);
    EXPECT_NE(inteiro.find("Aceita só números inteiros."), std::string::npos) << inteiro;
}

TEST_F(CampoNumericoNaTela, SoArrastaQuandoAFormaPermite) {
    arrastar();
    EXPECT_EQ(valor, 0.25);
    // A frame without the field drops the typing the press opened.
    gui.quadro([] {});
    forma.arrasto = 0.1f;
    arrastar();
    EXPECT_GT(valor, 0.25);
}

TEST_F(CampoNumericoNaTela, SoProporDevolveOValorSemGravar) {
    forma.so_propor = true;
    std::optional<double> proposto;
    quadro();
    gui.digitar(area.GetCenter(), "7,5", [&] {
        desenho()();
        if (ultima.proposto) proposto = ultima.proposto;
    });
    EXPECT_EQ(proposto, 7.5);
    EXPECT_EQ(valor, 0.25);
}

TEST_F(CampoNumericoNaTela, ValorForaDaFaixaOuNaoNumeroVoltaAoLimite) {
    valor = std::numeric_limits<double>::quiet_NaN();
    quadro();
    EXPECT_EQ(valor, 0.0);
    EXPECT_TRUE(ultima.mudou);
    valor = 50.0;
    quadro();
    EXPECT_EQ(valor, 20.0);
    quadro();
    EXPECT_FALSE(ultima.mudou);
}

// A refusal leaves the rows below where they were (the next click lands where the user aimed), says why under
// the field until that click, and keeps the red frame after it.
TEST_F(CampoNumericoNaTela, RecusaNaoEmpurraAsLinhasDeBaixo) {
    forma.minimo = 0.02;
    forma.maximo = 10.0;
    forma.casas = 2;
    ImRect abaixo;
    const auto com_linha_abaixo = [&] {
        desenho()();
        ImGui::Button("abaixo", {120.0f, 24.0f});
        abaixo = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.quadro(com_linha_abaixo);
    const ImRect antes = abaixo;
    gui.digitar(area.GetCenter(), "50", com_linha_abaixo);
    ASSERT_TRUE(ultima.recusado);
    gui.mover({600.0f, 700.0f});
    const std::string mostrado = teste::texto_do_quadro(gui, com_linha_abaixo);
    EXPECT_NE(mostrado.find("Fora da faixa: entre 0,02 e 10."), std::string::npos) << mostrado;
    EXPECT_EQ(abaixo.Min.y, antes.Min.y);
    // A click elsewhere puts the reason away; the frame stays red and the hover tells it again.
    gui.clicar({600.0f, 700.0f}, com_linha_abaixo);
    gui.quadro(com_linha_abaixo);
    EXPECT_EQ(teste::texto_do_quadro(gui, com_linha_abaixo).find("Fora da faixa"), std::string::npos);
    EXPECT_TRUE(ultima.recusado);
    EXPECT_TRUE(gui.desenhou_cor(para_imgui(gui.estado().paleta[24]), area.Min, area.Max));
    EXPECT_EQ(abaixo.Min.y, antes.Min.y);
}

// The reason is broken into lines only at spaces, where ImGui's own wrapping would break after the comma of
// "0,02".
TEST(CampoNumerico, RecusaQuebraSoEntrePalavras) {
    teste::ImguiSemJanela gui;
    gui.quadro([] {
        const std::string texto = "Fora da faixa: entre 0,02 e 10.";
        const char* inicio = texto.c_str() + texto.find("0,02");
        const float ate_a_virgula = ImGui::CalcTextSize(texto.c_str(), inicio + 2).x;
        const float largura = ate_a_virgula + 1.0f;
        // What ImGui would do at this width: the line ends right after "0,".
        const char* quebra = ImGui::GetFont()->CalcWordWrapPositionA(1.0f, texto.c_str(), texto.c_str() + texto.size(), largura);
        EXPECT_EQ(std::string(texto.c_str(), quebra).back(), ',');
        const auto linhas = linhas_entre_palavras(texto, largura);
        std::string juntas;
        for (const std::string& l : linhas) {
            EXPECT_NE(l.back(), ',') << l;
            if (l.find(' ') != std::string::npos) {
                EXPECT_LE(ImGui::CalcTextSize(l.c_str()).x, largura) << l;
            }
            juntas += (juntas.empty() ? "" : " ") + l;
        }
        EXPECT_EQ(juntas, texto);
        EXPECT_EQ(linhas_entre_palavras("", 100.0f).size(), 0u);
        EXPECT_EQ(linhas_entre_palavras("0,02", 1.0f), std::vector<std::string>{"0,02"});
    });
}

// Tab takes what was typed, as a click elsewhere does, and opens the typing of the next field; Shift+Tab goes
// back.
TEST(CampoNumericoEmDupla, TabGravaEPassaAoProximoCampo) {
    teste::ImguiSemJanela gui;
    double a = 1.0;
    double b = 2.0;
    FormaDoNumero forma;
    forma.maximo = 100.0;
    RespostaDoNumero ra;
    RespostaDoNumero rb;
    ImRect area_a;
    const auto desenho = [&] {
        ra = campo_numerico("a", a, forma, 120.0f);
        area_a = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        rb = campo_numerico("b", b, forma, 120.0f);
    };
    const auto tab = [&](bool para_tras) {
        ImGui::GetIO().KeyShift = para_tras;
        gui.tecla(ImGuiKey_Tab, true);
        gui.quadro(desenho);
        gui.tecla(ImGuiKey_Tab, false);
        ImGui::GetIO().KeyShift = false;
        for (int i = 0; i < 3; ++i) gui.quadro(desenho);
    };
    gui.quadro(desenho);
    gui.clicar(area_a.GetCenter(), desenho);
    gui.quadro(desenho);
    gui.quadro(desenho);
    ImGui::GetIO().AddInputCharactersUTF8("12");
    gui.quadro(desenho);
    tab(false);
    EXPECT_EQ(a, 12.0);
    EXPECT_FALSE(ra.editando);
    EXPECT_TRUE(rb.editando);
    ImGui::GetIO().AddInputCharactersUTF8("7,5");
    gui.quadro(desenho);
    tab(true);
    EXPECT_EQ(b, 7.5);
    EXPECT_FALSE(rb.editando);
    EXPECT_TRUE(ra.editando);
}

}  // namespace
}  // namespace qor::app::ui
