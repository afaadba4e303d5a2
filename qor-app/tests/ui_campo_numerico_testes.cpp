// The one number field: what it shows and reads, and, driven frame by frame headless, typing on one click,
// the mark on a text it cannot read and the drag only where the form allows one.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include <imgui_internal.h>

#include "gui/imgui_sem_janela.hpp"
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
        {"12,8", 0.128},  {"12.8", 0.128},  {" 12,8 % ", 0.128}, {"12,8%%", 0.128},        {"150", 1.0},
        {"-1", 0.0},      {"1e1", 0.1},     {"abc", std::nullopt}, {"", std::nullopt},    {"1,000.5", std::nullopt},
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
    EXPECT_EQ(ler_campo("2,5", dias), std::nullopt);
    EXPECT_EQ(ler_campo("7 dias", dias), 7.0);
    EXPECT_EQ(ler_campo("500", dias), 120.0);
    EXPECT_EQ(texto_do_campo(5.0, dias), "5 dias");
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

}  // namespace
}  // namespace qor::app::ui
