// The analysis screen's sections in a real window under Xvfb at 1280 × 800 and 1600 × 1000, with the sample
// analyses and bars, saved as PNGs beside the test binary to be looked at: the tickers table beside the
// 15-minute chart, the levels list beside the plan tables and the history, and the past-instant option.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "erro_dados.hpp"
#include "gui/amostras_das_telas.hpp"
#include "http/cliente.hpp"
#include "gui/janela_de_teste.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/niveis_e_historico.hpp"
#include "telas/analise/painel.hpp"
#include "telas/analise/tabela_de_ativos.hpp"
#include "telas/analise/tabelas_do_plano.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Window size in pixels for one run of the suite. It also goes into the PNG names, so the runs at
// different sizes do not overwrite each other.
struct Tamanho {
    int largura;
    int altura;
};

// Carries no state of its own; it lets each TEST_P below run once per window size.
class FotografiaDaAnalise : public ::testing::TestWithParam<Tamanho> {};

TEST_P(FotografiaDaAnalise, AtivosGraficoTabelasEHistorico) {
    // A real window needs a display, so without one the test is reported as skipped instead of
    // failed.
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    // The row, history and analysis references below point into this object and into lista, so
    // both must stay alive and unchanged until the last photograph is taken.
    const ia::Carteira carteira = teste::amostra_de_analises();
    const ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    const data::MapaCandles barras = teste::amostra_de_barras_15_min();
    const ia::DataHora agora = local_days{2026y / December / 11d} + 17h + 10min;
    const ia::Acompanhada& a = carteira.analises[3];  // the newest of PETR4
    std::vector<const LinhaAtivo*> linhas;
    // The loop variable is a reference, so the stored address is that of the list's own row and
    // not of a temporary copy.
    for (const auto& l : lista.ativos) linhas.push_back(&l);
    std::set<std::string> marcados{"VALE3", "ITUB4"};
    const std::optional<std::string> escolhido{"PETR4"};
    const std::set<std::string> analisados = coletar_analises(carteira.analises);
    // One ticker for each state of the queue, running, waiting and refused with a message, so that
    // a single photograph shows the three wordings.
    std::map<std::string, SituacaoItem> situacoes{{"VALE3", Analisando{}}, {"ITUB4", NaFila{}},
                                                  {"BBDC4", Mensagem{"a IA recusou o pedido"}}};
    // Folds the analyses into one summary per ticker, keeping the date and situation of the
    // newest.
    std::map<std::string, ResumoDoAtivo> resumos;
    for (const auto& x : carteira.analises) {
        auto& r = resumos[x.ticker];
        // The first analysis of a ticker is taken whatever its date, because analisado is still
        // false; it is set after this test for that reason. On equal dates the one met first
        // stays.
        if (!r.analisado || x.registrada > r.ultima) {
            r.ultima = x.registrada;
            r.situacao = situacao_da_analise(x);
        }
        r.analisado = true;
    }
    std::vector<const ia::Acompanhada*> historico;
    for (const auto& x : carteira.analises) {
        // Inserting at the front reverses the file order, so the analysis recorded last heads the
        // history.
        if (x.ticker == "PETR4") historico.insert(historico.begin(), &x);
    }
    std::uint64_t posicao = 0;
    EstadoAbaAnalise estado;
    const ui::Paleta p = ui::cor(true);
    teste::Fotografia foto;
    foto.largura = GetParam().largura;
    foto.altura = GetParam().altura;
    foto.tema_escuro = true;

    // The lambda captures by reference and draws with the locals above. The result is either a
    // success or an error whose text the assertion prints.
    auto grafico = teste::fotografar(
        foto,
        [&] {
            // The table gets a fixed 270 px, and the chart's child, with a size of 0, takes what
            // remains of the window. Differences between the two window sizes therefore show up in
            // the chart.
            ImGui::BeginChild("esquerda", {270.0f, 0.0f}, true);
            tabela_ultima_analise(linhas, marcados, escolhido, analisados, situacoes, resumos, agora, p,
                                  OrdemAnalises::PorVolume, false);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("grafico", {0.0f, 0.0f}, true);
            mostrar_niveis_e_resultados(a, &barras, estado, p, agora);
            ImGui::EndChild();
        },
        fmt::format("analise-ativos-e-grafico-{}x{}.png", foto.largura, foto.altura));
    ASSERT_TRUE(grafico) << grafico.error();

    // Both selections ask for the current session, matching the false in the table identifiers
    // below.
    const auto pontos = niveis_da_sessao(a, false);
    const auto gatilhos = gatilhos_da_sessao(a, false);
    auto tabelas = teste::fotografar(
        foto,
        [&] {
            ImGui::BeginChild("niveis", {300.0f, 0.0f}, true);
            niveis_do_plano(a, p, agora);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("direita", {0.0f, 0.0f}, true);
            // Declared inside the lambda so that each frame starts with an empty list instead of
            // adding to the previous frame's.
            std::vector<float> bordas;
            tabela_pontos_da_analise(pontos, p, true, "pontos_false", bordas);
            ImGui::Dummy({0.0f, 6.0f});
            tabela_gatilhos_da_analise(gatilhos, false, p, true, "gatilhos_false");
            ImGui::Dummy({0.0f, 10.0f});
            // The history has a child of its own, which fills the height left under the two tables
            // and can scroll apart from them.
            ImGui::BeginChild("analise_historico", {0.0f, 0.0f});
            historico_de_analises(historico, posicao, p, agora);
            ImGui::EndChild();
            ImGui::EndChild();
        },
        fmt::format("analise-niveis-tabelas-historico-{}x{}.png", foto.largura, foto.altura));
    ASSERT_TRUE(tabelas) << tabelas.error();

    // The past-instant option of the "Mais" menu, ticked, with its hour and minute fields.
    EstadoAbaAnalise com_horario;
    // The other fields keep their defaults, so the hour and minute start from 16 and 30.
    com_horario.usar_horario = true;
    auto horario = teste::fotografar(
        foto,
        [&] {
            ImGui::BeginChild("mais", {0.0f, 0.0f}, true);
            opcao_de_horario(com_horario, lista.pregao);
            ImGui::EndChild();
        },
        fmt::format("analise-horario-passado-{}x{}.png", foto.largura, foto.altura));
    ASSERT_TRUE(horario) << horario.error();
}

// An asset held back by the AI's usage limit reads the wait in its line, and the chart whose refresh
// failed says it shows the cached bars, up to which bar and why.
TEST_P(FotografiaDaAnalise, EsperaDaIaEBarrasGuardadas) {
    if (!teste::ha_tela()) {
        GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    }
    const ia::Carteira carteira = teste::amostra_de_analises();
    const ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    const ia::DataHora agora = local_days{2026y / December / 11d} + 17h + 10min;
    std::vector<const LinhaAtivo*> linhas;
    for (const auto& l : lista.ativos) linhas.push_back(&l);
    std::set<std::string> marcados{"VALE3", "ITUB4"};
    const std::optional<std::string> escolhido{"PETR4"};
    const std::set<std::string> analisados = coletar_analises(carteira.analises);
    // Unlike in the first test, the running item carries a text, which is how the wait reaches the
    // ticker's line.
    std::map<std::string, SituacaoItem> situacoes{
        {"VALE3", Analisando{"limite de uso da IA; esperando 30 s (tentativa 1)"}}, {"ITUB4", NaFila{}}};
    // Left empty on purpose of the drawing: the table has to cope with tickers that were analysed
    // but have no summary.
    std::map<std::string, ResumoDoAtivo> resumos;
    // The refresh met the chart service's limit: the failure as the worker words it.
    const std::string limite =
        data::ErroDados::busca("http://127.0.0.1:9/v8/finance/chart/PETR4.SA?range=60d&interval=15m",
                               data::http::texto_status(429))
            .texto();
    // Bars and a failure text together describe a refresh that failed while older bars were at
    // hand.
    BarrasDaAnalise barras{"PETR4", teste::amostra_de_barras_15_min(), limite, true};
    // Must hold a value here, since the drawing lambda passes the address of its content to the
    // chart. It lives outside the lambda so that the address stays valid for every frame.
    const auto aviso = aviso_de_barras_guardadas(barras);
    EstadoAbaAnalise estado;
    const ui::Paleta p = ui::cor(true);
    teste::Fotografia foto;
    foto.largura = GetParam().largura;
    foto.altura = GetParam().altura;
    foto.tema_escuro = true;
    auto r = teste::fotografar(
        foto,
        [&] {
            ImGui::BeginChild("esquerda", {270.0f, 0.0f}, true);
            tabela_ultima_analise(linhas, marcados, escolhido, analisados, situacoes, resumos, agora, p,
                                  OrdemAnalises::PorVolume, false);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("grafico", {0.0f, 0.0f}, true);
            // The extra last argument is the notice; the first test leaves it out and photographs
            // the chart without one.
            mostrar_niveis_e_resultados(carteira.analises[3], &barras.candles, estado, p, agora, &*aviso);
            ImGui::EndChild();
        },
        fmt::format("analise-espera-e-barras-guardadas-{}x{}.png", foto.largura, foto.altura));
    ASSERT_TRUE(r) << r.error();
}

// Two sizes and two tests give four cases. The generator names them like 1280x800, and the plain x
// matters because GoogleTest accepts just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Janelas, FotografiaDaAnalise, ::testing::Values(Tamanho{1280, 800}, Tamanho{1600, 1000}),
                         [](const auto& info) { return fmt::format("{}x{}", info.param.largura, info.param.altura); });

}  // namespace
}  // namespace qor::app::telas::analise
