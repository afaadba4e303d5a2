// The whole program for real, once: a window under Xvfb, the real worker, a data folder holding a cached
// B3 day and every outside service pointed at a loopback address that refuses; run until the ranking's
// data has arrived, then a picture of the window to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "pasta_temporaria.hpp"
#include "amostra_b3.hpp"
#include "aplicativo/programa.hpp"
#include "ui/captura.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// The data folder in a temporary roaming folder; nothing of the machine's own settings is read.
struct TamanhoDaJanela {
    int largura;
    int altura;
};

class QorDeVerdade : public ::testing::TestWithParam<TamanhoDaJanela> {
protected:
    void SetUp() override {
        ::setenv("APPDATA", (pasta_ / "roaming").c_str(), 1);
        for (const char* v : {"XDG_CONFIG_HOME", "BINANCE_API_KEY", "BINANCE_API_SECRET", "DBUS_SESSION_BUS_ADDRESS"})
            ::unsetenv(v);
    }
    std::filesystem::path dados() const { return pasta_ / "roaming" / "qor"; }
    teste::PastaTemporaria pasta_;
};

TEST_P(QorDeVerdade, CarregaOPregaoDaAmostraAteORankingEMostraOsAjustes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "sem DISPLAY (rode sob xvfb-run)";
    const year_month_day dia = dia_anterior(data_local(system_clock::now()));
    teste::criar_amostra_b3(pasta_ / "roaming", dia);
    ::setenv(kVariavelServicos, "http://127.0.0.1:9", 1);

    ui::OpcoesDaJanela opcoes;
    opcoes.maximizada = false;
    opcoes.largura = GetParam().largura;
    opcoes.altura = GetParam().altura;
    std::vector<std::string> status_vistos;
    std::string titulo;
    std::size_t linhas = 0;
    // Phases: wait for the ranking, photograph it, open the first asset's detail and wait for its map,
    // photograph it, then the settings window.
    int fase = 0;
    int quadros = 0;
    std::optional<ui::Imagem> ranking;
    std::optional<ui::Imagem> detalhe;
    std::optional<ui::Imagem> ajustes;
    std::optional<ui::Imagem> ordens;
    auto fotografar = [&](ui::JanelaPrincipal& janela, std::optional<ui::Imagem>& foto) {
        // a few frames for the layout to settle, then one read back
        ++quadros;
        if (quadros == 3) janela.pedir_captura();
        if (quadros == 4) foto = janela.tomar_captura();
        return quadros >= 4;
    };
    const auto limite = steady_clock::now() + seconds{90};
    executar_qor(opcoes, [&](Aplicativo& app, ui::JanelaPrincipal& janela) {
        if (app.status && (status_vistos.empty() || status_vistos.back() != *app.status))
            status_vistos.push_back(*app.status);
        titulo = app.titulo_enviado;
        if (steady_clock::now() > limite) return false;
        janela.repintura()->repintar_agora();
        switch (fase) {
        case 0:
            if (app.linhas_ranking.empty() || app.status) return true;
            linhas = app.linhas_ranking.size();
            fase = 1;
            return true;
        case 1:
            if (!fotografar(janela, ranking)) return true;
            app.ativo_escolhido = app.linhas_ranking.front().ticker;
            app.aba = Aba::Detalhe;
            app.pedir_calculo_do_ativo();
            // The worker may answer before the next frame looks: the busy line is read where it is set.
            if (app.status) status_vistos.push_back(*app.status);
            quadros = 0;
            fase = 2;
            return true;
        case 2:
            if (!app.calculo_do_ativo || app.status) return true;
            if (!fotografar(janela, detalhe)) return true;
            app.aba = Aba::Ajustes;
            quadros = 0;
            fase = 3;
            return true;
        case 3:
            if (!fotografar(janela, ajustes)) return true;
            app.aba_dos_ajustes = AbaAjustes::Ordens;
            quadros = 0;
            fase = 4;
            return true;
        default:
            return !fotografar(janela, ordens);
        }
    });
    EXPECT_EQ(titulo, "QOR — B3");
    EXPECT_EQ(linhas, teste::ativos_da_amostra().size());  // every underlying of the sample is ranked
    EXPECT_TRUE(std::ranges::any_of(status_vistos, [](const std::string& s) { return s.starts_with("Calculando "); }));
    for (const auto& s : status_vistos) std::cout << "status: " << s << '\n';
    ASSERT_TRUE(ranking.has_value());
    ASSERT_TRUE(detalhe.has_value());
    ASSERT_TRUE(ajustes.has_value());
    ASSERT_TRUE(ordens.has_value());
    const std::filesystem::path saida = std::filesystem::path(QOR_PASTA_DE_TESTE) / "qor-e2e";
    std::filesystem::create_directories(saida);
    const std::string tamanho = std::to_string(GetParam().largura) + "x" + std::to_string(GetParam().altura);
    EXPECT_TRUE(ui::gravar_png(saida / ("ranking-" + tamanho + ".png"), *ranking).has_value());
    EXPECT_TRUE(ui::gravar_png(saida / ("detalhe-" + tamanho + ".png"), *detalhe).has_value());
    EXPECT_TRUE(ui::gravar_png(saida / ("ajustes-" + tamanho + ".png"), *ajustes).has_value());
    EXPECT_TRUE(ui::gravar_png(saida / ("ajustes-ordens-" + tamanho + ".png"), *ordens).has_value());
    EXPECT_FALSE(std::filesystem::exists(dados() / "erro-ao-abrir.txt"));
}

// The window's default size and a larger one: the pictures to look at.
INSTANTIATE_TEST_SUITE_P(Janelas, QorDeVerdade,
                         ::testing::Values(TamanhoDaJanela{1280, 800}, TamanhoDaJanela{1600, 1000}),
                         [](const auto& i) {
                             return std::to_string(i.param.largura) + "x" + std::to_string(i.param.altura);
                         });

}  // namespace
}  // namespace qor::app
