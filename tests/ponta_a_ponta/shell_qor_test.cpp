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
class QorDeVerdade : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("APPDATA", (pasta_ / "roaming").c_str(), 1);
        for (const char* v : {"XDG_CONFIG_HOME", "BINANCE_API_KEY", "BINANCE_API_SECRET", "DBUS_SESSION_BUS_ADDRESS"})
            ::unsetenv(v);
    }
    std::filesystem::path dados() const { return pasta_ / "roaming" / "qor"; }
    teste::PastaTemporaria pasta_;
};

TEST_F(QorDeVerdade, CarregaOPregaoDaAmostraAteORankingEMostraOsAjustes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "sem DISPLAY (rode sob xvfb-run)";
    const year_month_day dia = dia_anterior(data_local(system_clock::now()));
    teste::criar_amostra_b3(pasta_ / "roaming", dia);
    ::setenv(kVariavelServicos, "http://127.0.0.1:9", 1);

    ui::OpcoesDaJanela opcoes;
    opcoes.maximizada = false;
    opcoes.largura = 1280;
    opcoes.altura = 800;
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
        default:
            return !fotografar(janela, ajustes);
        }
    });
    EXPECT_EQ(titulo, "QOR — B3");
    EXPECT_EQ(linhas, teste::ativos_da_amostra().size());  // every underlying of the sample is ranked
    EXPECT_TRUE(std::ranges::any_of(status_vistos, [](const std::string& s) { return s.starts_with("Calculando "); }));
    for (const auto& s : status_vistos) std::cout << "status: " << s << '\n';
    ASSERT_TRUE(ranking.has_value());
    ASSERT_TRUE(detalhe.has_value());
    ASSERT_TRUE(ajustes.has_value());
    const std::filesystem::path saida = std::filesystem::path(QOR_PASTA_DE_TESTE) / "qor-e2e";
    std::filesystem::create_directories(saida);
    EXPECT_TRUE(ui::gravar_png(saida / "ranking.png", *ranking).has_value());
    EXPECT_TRUE(ui::gravar_png(saida / "detalhe.png", *detalhe).has_value());
    EXPECT_TRUE(ui::gravar_png(saida / "ajustes.png", *ajustes).has_value());
    EXPECT_FALSE(std::filesystem::exists(dados() / "erro-ao-abrir.txt"));
}

}  // namespace
}  // namespace qor::app
