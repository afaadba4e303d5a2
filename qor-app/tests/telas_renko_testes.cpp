// The Renko tab driven headless (first build, messages, "Montar" and "Parar", the view kept per height)
// and in a real window under Xvfb with a live tape on a loopback stream, saved as PNGs to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "ui/localizador.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/texto_do_quadro.hpp"
#include "gui/janela_de_teste.hpp"
#include "pasta_temporaria.hpp"
#include "telas/renko/tela_renko.hpp"
#include "ui/paleta.hpp"
#include "websocket_falso.hpp"

namespace qor::app::telas::renko {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace rk = app::renko;
using M = rk::MensagemMontagem;
using Situacao = rk::SituacaoMontagem;

data::Renko serie_de_exemplo(int n, int de_candle = 0) { return teste::amostra_do_renko(n, de_candle); }

// Threads the screen starts, recorded and never run.
struct Lancamentos {
    std::vector<std::string> nomes;
    data::fita::LancadorDeThread lancador() {
        return [this](const std::string& nome, std::function<void()>) {
            nomes.push_back(nome);
            return true;
        };
    }
};

// Each test drives the real screen function frame by frame without a window. Clicks find their
// target by item name in onde, and build results are fed through a channel, so no test depends on
// thread timing.
class TelaRenkoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        // While installed, the locator records the rectangle of named items as they are drawn. It
        // points at a member of this fixture, which is why TearDown removes it before the member
        // is destroyed.
        instalar_localizador(&onde);
        estado.ambiente.lancar = lancamentos.lancador();
        // A fixed clock keeps the days the screen works out the same on every run.
        estado.ambiente.relogio = [] { return sys_days{2024y / March / 10} + 12h; };
        estado.ambiente.acervo = "http://127.0.0.1:9";
    }
    void TearDown() override { instalar_localizador(nullptr); }

    void quadro() {
        gui.quadro([&] { tela(estado, vistas, pasta / "fita", ui::cor(false)[0], ui::cor(false)[24], nullptr); });
    }
    // Draws a frame first so that the item's rectangle is current, and returns false when the name
    // was not found. The pointer is then parked in the bottom left corner, so hovering does not
    // affect later frames.
    bool clicar(const std::string& nome) {
        quadro();
        auto it = onde.itens.find(nome);
        if (it == onde.itens.end()) return false;
        gui.clicar_com(it->second.GetCenter(), [&] { quadro(); });
        gui.mover({5, 795});
        return true;
    }
    // The screen listens to this queue from now on.
    Canal<M>::Remetente ouvir() {
        auto [tx, rx] = Canal<M>::criar();
        estado.receptor = std::move(rx);
        return std::move(tx);
    }

    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    LocalizadorDeItens onde;
    teste::PastaTemporaria pasta;
    // Declared before estado, whose launcher points here: members are destroyed in reverse order,
    // so the state goes first.
    Lancamentos lancamentos;
    rk::EstadoRenko estado;
    VistasDoRenko vistas;
};

TEST_F(TelaRenkoTeste, PrimeiroQuadroMontaUmaVezEMontarFicaApagado) {
    quadro();
    EXPECT_TRUE(estado.iniciado);
    EXPECT_EQ(lancamentos.nomes, std::vector<std::string>{"renko-montagem"});
    EXPECT_TRUE(std::holds_alternative<Situacao::Montando>(estado.situacao.valor));
    ASSERT_TRUE(clicar("renko Montar"));
    // The count also covers the extra frames drawn by the click: none of them started a second
    // build.
    EXPECT_EQ(lancamentos.nomes.size(), 1u);  // greyed out during a build
    // Cleared so that a name recorded in an earlier frame cannot pass for one drawn now.
    onde.itens.clear();
    quadro();
    EXPECT_FALSE(onde.itens.contains("renko Parar"));
}

TEST_F(TelaRenkoTeste, NumerosDigitadosComVirgula) {
    const auto desenho = [&] { tela(estado, vistas, pasta / "fita", ui::cor(false)[0], ui::cor(false)[24], nullptr); };
    quadro();
    ASSERT_TRUE(onde.itens.contains("renko_passo"));
    gui.digitar(onde.itens["renko_passo"].GetCenter(), "0,5", desenho);
    EXPECT_EQ(estado.passo, 0.5);
    quadro();
    // The unit after the number is ignored. Both 0.5 and 12.25 are exact in binary, so plain
    // equality holds.
    gui.digitar(onde.itens["renko_passo"].GetCenter(), "12,25 pts", desenho);
    EXPECT_EQ(estado.passo, 12.25);
    quadro();
    ASSERT_TRUE(onde.itens.contains("renko_dias"));
    gui.digitar(onde.itens["renko_dias"].GetCenter(), "2,5", desenho);  // days are whole: refused
    // The refused text leaves the default of 5 days in place.
    EXPECT_EQ(estado.dias, 5u);
    gui.digitar(onde.itens["renko_dias"].GetCenter(), "12", desenho);
    EXPECT_EQ(estado.dias, 12u);
}

TEST_F(TelaRenkoTeste, UmDiaNoSingular) {
    estado.dias = 1;
    const std::string mostrado = teste::texto_do_quadro(
        gui, [&] { tela(estado, vistas, pasta / "fita", ui::cor(false)[0], ui::cor(false)[24], nullptr); });
    // Both checks are needed: "1 dia" is also found inside "1 dias", so the second alone would
    // accept the plural.
    EXPECT_EQ(mostrado.find("1 dias"), std::string::npos) << mostrado;
    EXPECT_NE(mostrado.find("1 dia"), std::string::npos) << mostrado;
}

TEST_F(TelaRenkoTeste, MensagensDaMontagem) {
    quadro();
    auto tx = ouvir();
    data::Renko serie = serie_de_exemplo(3000);
    // Guards the next line, which copies the first ten bricks and would run past the end of a
    // shorter list.
    ASSERT_GT(serie.tijolos.size(), 20u);
    const std::vector<data::Tijolo> do_cache(serie.tijolos.begin(), serie.tijolos.begin() + 10);

    ASSERT_TRUE(tx.enviar(M::Progresso{0, 2024y / March / 5}));
    quadro();
    const auto* m = std::get_if<Situacao::Montando>(&estado.situacao.valor);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dia, 2024y / March / 5);

    // Two messages are queued before one frame, which has to handle both, in order, for the checks
    // below to pass.
    ASSERT_TRUE(tx.enviar(M::DoCache{do_cache, 2024y / March / 7}));
    ASSERT_TRUE(tx.enviar(M::Progresso{12, 2024y / March / 8}));
    quadro();
    EXPECT_EQ(*estado.tijolos, do_cache);  // progress keeps the list shown
    // Fetched again because the frame may have replaced the value the old pointer referred to.
    m = std::get_if<Situacao::Montando>(&estado.situacao.valor);
    ASSERT_NE(m, nullptr);
    // The count comes from the progress message, not from the list on screen, which still holds 10
    // bricks.
    EXPECT_EQ(m->tijolos, 12u);

    ASSERT_TRUE(tx.enviar(M::Pronta{serie}));
    quadro();
    ASSERT_TRUE(std::holds_alternative<Situacao::AoVivo>(estado.situacao.valor));
    EXPECT_EQ(*estado.tijolos, serie.tijolos);
    EXPECT_EQ(estado.mostrados, serie.tijolos.size());
    // A finished build starts the live tape at once, on a thread of its own.
    EXPECT_EQ(lancamentos.nomes.back(), "binance-fita");

    // "Parar": nothing shown, nothing listened to, and no automatic build afterwards.
    ASSERT_TRUE(clicar("renko Parar"));
    EXPECT_TRUE(std::holds_alternative<Situacao::NaoMontada>(estado.situacao.valor));
    EXPECT_TRUE(estado.tijolos->empty());
    EXPECT_FALSE(estado.receptor);
    const std::size_t lancadas = lancamentos.nomes.size();
    quadro();
    EXPECT_EQ(lancamentos.nomes.size(), lancadas);
    // "Montar" works again once stopped.
    ASSERT_TRUE(clicar("renko Montar"));
    // The last name was "binance-fita" after the build, so this shows a new launch and not the
    // first one.
    EXPECT_EQ(lancamentos.nomes.back(), "renko-montagem");
}

TEST_F(TelaRenkoTeste, FalhaFicaNaTelaComOsTijolosJaMostrados) {
    quadro();
    auto tx = ouvir();
    const data::Renko serie = serie_de_exemplo(2000);
    ASSERT_TRUE(tx.enviar(M::DoCache{serie.tijolos, 2024y / March / 7}));
    ASSERT_TRUE(tx.enviar(M::Falhou{"falha ao buscar x: y"}));
    quadro();
    const auto* f = std::get_if<Situacao::Falhou>(&estado.situacao.valor);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->texto, "falha ao buscar x: y");
    EXPECT_EQ(estado.tijolos->size(), serie.tijolos.size());
    EXPECT_TRUE(clicar("renko Montar"));
    // The automatic build plus this click: a failure leaves the button enabled.
    EXPECT_EQ(lancamentos.nomes.size(), 2u);
}

TEST_F(TelaRenkoTeste, VistaGuardadaPorAlturaDoTijolo) {
    quadro();
    auto tx = ouvir();
    const data::Renko serie = serie_de_exemplo(6000);
    ASSERT_TRUE(tx.enviar(M::DoCache{serie.tijolos, 2024y / March / 7}));
    quadro();
    // Views are keyed by the bit pattern of the brick height as a double. 60 is the height the
    // state starts with, since the test has not set one yet.
    const std::uint64_t k60 = std::bit_cast<std::uint64_t>(60.0);
    // Checked before the indexing below, which would insert an empty view for a missing key.
    ASSERT_TRUE(vistas.contains(k60));
    const auto n = serie.tijolos.size();
    ASSERT_TRUE(vistas[k60].janela);
    EXPECT_NEAR(vistas[k60].janela->second, double(n) + 1.0, 1e-9);
    // Scroll back with the wheel over the chart: the range narrows around the pointer.
    gui.mover({640, 500});
    gui.rolar(2.0f);
    quadro();
    const auto janela60 = *vistas[k60].janela;
    // The opening range is at most 142 wide: 140 bricks plus one of margin on each side.
    EXPECT_LT(janela60.second - janela60.first, 142.0);
    estado.passo = 30.0;
    quadro();
    EXPECT_TRUE(vistas.contains(std::bit_cast<std::uint64_t>(30.0)));
    estado.passo = 60.0;
    quadro();
    // Exact equality: the visit to height 30 got its own view and left this one untouched.
    EXPECT_EQ(*vistas[k60].janela, janela60);
}

// A tape on a loopback stream, fed a few trades, behind the screen in a real window.
TEST(FotografiaDoRenko, AbaRenkoAoVivo) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    teste::WebSocketFalso fluxo;
    std::vector<std::thread> threads;
    rk::EstadoRenko estado;
    VistasDoRenko vistas;
    // Keeps the first frame from starting a build, so the series given below stays.
    estado.iniciado = true;
    // Set before the message is applied, because applying it launches the tape, which connects to
    // this stream.
    estado.ambiente.fita.base_fluxo = fluxo.endereco();
    estado.ambiente.lancar = [&](const std::string&, std::function<void()> corpo) {
        threads.emplace_back(std::move(corpo));
        return true;
    };
    data::Renko serie = serie_de_exemplo(9000, 600);
    rk::aplicar_mensagem(estado, M::Pronta{serie, 3});  // three broken prints left out of the build
    // Trades are pushed once the tape has connected, so that it is there to receive them.
    ASSERT_TRUE(fluxo.esperar_conexoes(1));
    const auto* vivo = std::get_if<Situacao::AoVivo>(&estado.situacao.valor);
    ASSERT_NE(vivo, nullptr);
    // The trades come after the series' last price (12 March 2024, 12:00 UTC on).
    for (int i = 0; i < 5; ++i) {
        // Five trades one second apart, climbing from the last price to 50 points above it. The
        // doubled braces below are fmt's escape for the JSON ones.
        const double p = *serie.ultimo + 12.5 * i;
        fluxo.empurrar(fmt::format(R"({{"e":"aggTrade","p":"{}","q":"0.01","T":{},"m":true}})", p,
                                   1710244800000LL + i * 1000));
    }
    // A well-formed number that parses but is far outside any usable price: it must be counted as
    // discarded and draw no bricks.
    fluxo.empurrar(R"({"e":"aggTrade","p":"1e300","q":"0.01","T":1710244809000,"m":true})");
    // The bad price was sent last, so once it is counted the five trades before it have been
    // handled too. The wait gives up after 2000 × 5 ms = 10 s.
    for (int i = 0; i < 2000 && vivo->fita.situacao().descartados < 1; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(vivo->fita.situacao().negocios, 5u);
    ASSERT_EQ(vivo->fita.situacao().descartados, 1u);

    teste::Fotografia foto;
    foto.quadros = 4;
    const auto desenhar = [&] {
        // Read on each call because the loop below changes the theme between pictures.
        const ui::Paleta p = ui::cor(foto.tema_escuro);
        tela(estado, vistas, "/nao/usada", p[0], p[24], nullptr);
    };
    // Both pictures share the state and the views, so the second opens with the range the first
    // one stored.
    for (const auto& [largura, altura, escuro, nome] :
         {std::tuple{1280, 800, true, "tela-renko-1280x800.png"}, std::tuple{1600, 1000, false, "tela-renko-1600x1000.png"}}) {
        foto.largura = largura;
        foto.altura = altura;
        foto.tema_escuro = escuro;
        auto imagem = teste::fotografar(foto, desenhar, nome);
        ASSERT_TRUE(imagem) << imagem.error();
    }
    // Stopping comes before the joins, which would otherwise wait on a tape that is still
    // listening. The joins are needed because destroying a joinable std::thread ends the program.
    rk::parar(estado);
    for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace qor::app::telas::renko
