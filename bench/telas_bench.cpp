// The market screens drawn headless, frame after frame: the ranking of 400 assets and the detail of an asset
// with 300 strikes. The figure is the CPU time of one whole ImGui frame (layout, drawing lists), no GPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "analise/carteira_ia.hpp"
#include "b3/candidatos/operacao.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/niveis_e_historico.hpp"
#include "telas/analise/tela_analise.hpp"
#include "telas/candidatos/tela_candidatos.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_ranking.hpp"
#include "ui/fontes.hpp"
#include "ui/tema.hpp"

namespace {

using namespace qor::app;

// An ImGui context with the real fonts and a 1600 × 1000 display; no window, no renderer.
class Contexto {
public:
    // Order matters: the fonts go into the atlas, the atlas is built, and only then does the
    // context take it; the UI state is installed last, once there is a current context.
    Contexto() {
        auto f = ui::carregar_fontes(atlas_, 1.0f, ui::ConjuntoDeFontes::Completo);
        if (f) {
            estado_.fontes = *f;
            estado_.fontes_carregadas = true;
        } else {
            // When the fonts fail to load the benchmarks still run, on ImGui's built-in font.
            atlas_.AddFontDefault();
        }
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Called for its side effect: it builds the atlas, which a renderer backend would
        // otherwise see to and which ImGui needs before the first NewFrame. The pixels go nowhere.
        atlas_.GetTexDataAsAlpha8(&pixels, &w, &h);
        // The context borrows this atlas instead of making its own, so DestroyContext leaves it
        // alone and it goes with the member.
        contexto_ = ImGui::CreateContext(&atlas_);
        ImGui::SetCurrentContext(contexto_);
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing its settings file, so one run does not depend on
        // another.
        io.IniFilename = nullptr;
        io.DisplaySize = {1600.0f, 1000.0f};
        // There is no platform backend to fill this in. A fixed step makes ImGui's time advance
        // 1/60 s per frame however long the frame took.
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = {400.0f, 400.0f};
        ui::instalar_estado_da_ui(&estado_);
    }
    // The pointer to estado_ is withdrawn first; the members die only after this body, so the
    // atlas outlives the context.
    ~Contexto() {
        ui::instalar_estado_da_ui(nullptr);
        ImGui::DestroyContext(contexto_);
    }
    Contexto(const Contexto&) = delete;
    Contexto& operator=(const Contexto&) = delete;

    // Draws one complete frame: the theme, then an undecorated window over the whole display with
    // desenhar's widgets inside it. Render closes the draw lists and nothing rasterises them.
    template <class F>
    void quadro(F&& desenhar) {
        ImGui::NewFrame();
        ui::aplicar_tema(estado_, true);
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("tela", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        desenhar();
        ImGui::End();
        ImGui::Render();
    }

private:
    ImFontAtlas atlas_;
    ImGuiContext* contexto_ = nullptr;
    ui::EstadoDaUi estado_;
};

// Builds n rows with made-up but repeatable figures, i = 7 giving ticker AT0073. The sine mixes
// signs and sizes, so both regimes occur and qor_total follows no order; volume starts at 1e6, so
// the division is never by zero.
std::vector<LinhaRanking> ranking(int n) {
    std::vector<LinhaRanking> r;
    for (int i = 0; i < n; ++i) {
        LinhaRanking l;
        l.ticker = fmt::format("AT{:03}3", i);
        l.spot = 10.0 + i * 0.37;
        l.volume = 1e6 + i * 2e5;
        l.series = 5 + static_cast<unsigned>(i % 40);
        l.qor_total = std::sin(i) * 1e8;
        l.normalizado = l.qor_total / l.volume * 0.01;
        l.regime_negativo = l.qor_total < 0.0;
        // Every third row leaves virada and its distance unset, so the ranking holds rows with and
        // without them.
        if (i % 3 != 0) {
            l.virada = l.spot * 0.98;
            l.distancia_virada = -0.02;
        }
        l.parede_call = l.spot * 1.1;
        l.parede_put = l.spot * 0.9;
        r.push_back(std::move(l));
    }
    return r;
}

CalculoDoAtivo ativo_de_300_strikes() {
    CalculoDoAtivo c;
    c.ativo = "PETR4";
    c.moeda = "R$";
    c.unidade = "R$";
    c.spot = 38.5;
    for (int i = 0; i < 300; ++i) {
        qor::core::LinhaStrike l;
        l.strike = 20.0 + i * 0.125;
        // Two bells over strikes 20 to 57.375: calls peak at 40 and puts, negative, at 36, the
        // same strikes given below as the walls. The total changes sign near 37.2.
        l.qor_call = std::exp(-std::pow((l.strike - 40.0) / 4.0, 2.0)) * 3e7;
        l.qor_put = -std::exp(-std::pow((l.strike - 36.0) / 4.0, 2.0)) * 2e7;
        l.qor_total = l.qor_call + l.qor_put;
        l.oi_call = 1000.0 + i;
        l.oi_put = 800.0 + i;
        l.iv_media = 0.35;
        l.gamma_media = 0.05;
        c.mapa.linhas.push_back(l);
    }
    for (int i = 0; i <= 160; ++i) {
        // 161 points from 0.8 to 1.2 times the spot, 30.8 to 46.2, on a line that crosses zero at
        // 37, the value virada gets.
        const double preco = c.spot * (0.8 + 0.4 * i / 160.0);
        c.mapa.perfil.emplace_back(preco, (preco - 37.0) * 2e7);
    }
    c.mapa.virada = 37.0;
    c.mapa.parede_call = 40.0;
    c.mapa.parede_put = 36.0;
    c.mapa.series_usadas = 1200;
    c.vencimentos = {{std::chrono::year{2026} / 12 / 18, 1.0}};
    c.vencimento = std::chrono::year{2026} / 12 / 18;
    return c;
}

void BM_TelaRanking400(benchmark::State& state) {
    Contexto ctx;
    const std::vector<LinhaRanking> linhas = ranking(400);
    FiltrosRanking filtros;
    filtros.esconder_iliquidos = false;
    telas::VistaDoRanking vista;
    for (auto _ : state) {
        ctx.quadro([&] {
            const auto r = telas::tela_ranking(linhas, filtros, vista, {"Pregão de 12/12/2026", "B3"}, false);
            benchmark::DoNotOptimize(r);
        });
    }
}
BENCHMARK(BM_TelaRanking400)->Unit(benchmark::kMicrosecond);

void BM_TelaDetalhe300Strikes(benchmark::State& state) {
    Contexto ctx;
    const CalculoDoAtivo c = ativo_de_300_strikes();
    const std::vector<std::string> ativos{"PETR4", "VALE3"};
    for (auto _ : state) {
        ctx.quadro([&] {
            const auto r = telas::tela_detalhe(ativos, "PETR4", &c, "Fechamento D-1");
            benchmark::DoNotOptimize(r);
        });
    }
}
BENCHMARK(BM_TelaDetalhe300Strikes)->Unit(benchmark::kMicrosecond);

// The Candidatos tab with 300 recorded operations (and a day list of 20 of them), all rows fixed-height.
void BM_QuadroDosCandidatos300Operacoes(benchmark::State& state) {
    Contexto c;
    qor::simulador::Carteira carteira;
    const std::chrono::year_month_day hoje{std::chrono::year{2026}, std::chrono::December, std::chrono::day{11}};
    carteira.listas.push_back({hoje, std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::December,
                                                                 std::chrono::day{10}},
                               985, false, 120, 3, {}});
    for (int i = 0; i < 300; ++i) {
        qor::simulador::Operacao o;
        // 20 operations a day going back from hoje: i = 299 falls 14 days earlier.
        o.data = std::chrono::sys_days{hoje} - std::chrono::days{i / 20};
        o.ticker = fmt::format("AT{:03}{}", i, i % 2 ? 3 : 4);
        // i % 5 takes five criteria in turn; those with remainder 4 also get a second leg below.
        o.criterio = qor::simulador::kCriterios[static_cast<std::size_t>(i % 5)];
        o.preco_sinal = 20.0 + i * 0.1;
        o.nivel = o.preco_sinal * 1.01;
        o.pernas.push_back({fmt::format("ATX{:03}", i), i % 2 == 0, o.preco_sinal, hoje, 0.8, 40});
        if (i % 5 == 4) o.pernas.push_back({fmt::format("ATY{:03}", i), false, o.preco_sinal, hoje, 0.6, 12});
        // The first 20, dated today, keep their initial state, and so does every older one whose i
        // is a multiple of 3; that leaves 187 closed.
        if (i >= 20 && i % 3 != 0) o.estado = qor::simulador::Fechada{0.8, false, 0.9, hoje, 0.01};
        carteira.operacoes.push_back(std::move(o));
    }
    for (auto _ : state) {
        c.quadro([&] { benchmark::DoNotOptimize(telas::candidatos::tela_candidatos(carteira, false, hoje)); });
    }
}
BENCHMARK(BM_QuadroDosCandidatos300Operacoes)->Unit(benchmark::kMicrosecond);

// 500 followed analyses of one asset, newest first, each with four levels and two triggers (one fired).
std::vector<ia::Acompanhada> analises_do_ativo(int n) {
    using namespace std::chrono;
    std::vector<ia::Acompanhada> r;
    const local_days inicio{year{2026} / 12 / 11};
    for (int i = 0; i < n; ++i) {
        ia::Acompanhada a;
        a.ticker = "PETR4";
        // Three a day, at 11:00, 13:00 and 15:00, then a day further back: i = 4 is 10 December at
        // 13:00, and i = 499 lies 166 days back.
        a.registrada = inicio - days{i / 3} + hours{11 + 2 * (i % 3)};
        a.retrospectiva = i % 7 == 3;
        a.spot = 38.5 + 0.01 * (i % 50);
        for (int k = 0; k < 4; ++k) {
            a.pontos.push_back({k % 2 == 1, a.spot + (k - 1.5), k < 2 ? "resistência" : "suporte", "p", "e", {}});
        }
        for (int k = 0; k < 2; ++k) {
            ia::GatilhoGravado g;
            g.acima = k == 0;
            g.nivel = a.spot + (k == 0 ? 0.8 : -0.8);
            g.nome = "Trava";
            // i % 4 picks the outcome: 0 fires the upper trigger, 1 the lower one, and 2 or 3
            // neither.
            if (i % 4 == k) {
                g.disparo = qor::data::Disparado{};
                g.disparo->disparou = true;
            }
            a.gatilhos.push_back(std::move(g));
        }
        r.push_back(std::move(a));
    }
    return r;
}

// The history sub-tab of the analysis pane with 500 analyses, in its scroll area.
void BM_QuadroDoHistoricoCom500Analises(benchmark::State& state) {
    Contexto c;
    const std::vector<ia::Acompanhada> analises = analises_do_ativo(500);
    std::vector<const ia::Acompanhada*> lista;
    // Pointers into analises, which is const and outlives the loop, so they stay valid.
    for (const auto& a : analises) lista.push_back(&a);
    std::uint64_t posicao = 0;
    const ui::Paleta p = ui::cor(true);
    // Fixed at two hours after the newest analysis, so that the frame does not change with the
    // real clock.
    const auto agora = std::chrono::local_days{std::chrono::year{2026} / 12 / 11} + std::chrono::hours{17};
    for (auto _ : state) {
        c.quadro([&] {
            ImGui::BeginChild("analise_historico", ImGui::GetContentRegionAvail());
            telas::analise::historico_de_analises(lista, posicao, p, agora);
            // EndChild is due whatever BeginChild returned, which is why that result is not looked
            // at.
            ImGui::EndChild();
        });
    }
}
BENCHMARK(BM_QuadroDoHistoricoCom500Analises)->Unit(benchmark::kMicrosecond);

// The 15-minute chart of one analysis over two sessions of bars, with its tags and legend.
void BM_QuadroDoGrafico15Min(benchmark::State& state) {
    using namespace std::chrono;
    Contexto c;
    // A copy, since the vector is a temporary. This is i = 0: 11 December at 11:00, spot 38.5,
    // with the upper trigger fired.
    ia::Acompanhada a = analises_do_ativo(1).front();
    qor::data::MapaCandles barras;
    double preco = 38.0;
    for (const year_month_day dia : {year{2026} / 12 / 10, year{2026} / 12 / 11}) {
        for (int i = 0; i < 32; ++i) {
            qor::data::Candle k;
            k.hora = local_days{dia} + hours{10} + minutes{15 * i};
            // Each bar opens at the close before it, and preco carries on from the first day into
            // the second.
            k.abertura = preco;
            preco += 0.1 * std::sin(0.5 * i);
            k.fechamento = preco;
            // Taken from the body's ends, so the high and low enclose open and close whichever way
            // the bar went.
            k.maxima = std::max(k.abertura, k.fechamento) + 0.05;
            k.minima = std::min(k.abertura, k.fechamento) - 0.05;
            barras[dia].push_back(k);
        }
    }
    telas::analise::ChavesDoGrafico chaves;
    const ui::Paleta p = ui::cor(true);
    const auto agora = local_days{year{2026} / 12 / 11} + hours{17};
    for (auto _ : state) {
        c.quadro([&] { benchmark::DoNotOptimize(telas::analise::mostrar_niveis_e_resultados(a, &barras, chaves, p, agora)); });
    }
}
BENCHMARK(BM_QuadroDoGrafico15Min)->Unit(benchmark::kMicrosecond);

// A whole frame of the analysis tab: the asset list of 24 rows, 500 followed analyses of the shown asset (the
// summary, the sort and the newest-first list rebuilt every frame), the plan, and the history sub-tab.
void BM_QuadroDaAbaDaAnaliseCom500Analises(benchmark::State& state) {
    Contexto c;
    ia::Carteira carteira;
    carteira.analises = analises_do_ativo(500);
    telas::analise::ListaDeAtivos lista;
    lista.pregao = std::chrono::year{2026} / 12 / 11;
    for (int i = 0; i < 24; ++i) {
        LinhaAtivo l;
        // The first row is the ticker that the analyses carry; volumes fall from 24e6 to 1e6 down
        // the list.
        l.ticker = i == 0 ? "PETR4" : fmt::format("ATV{}3", i);
        l.volume = 1e6 * (24 - i);
        lista.ativos.push_back(l);
    }
    const std::map<std::string, SituacaoItem> situacoes;
    const std::optional<std::string> falha;
    telas::analise::EstadoAbaAnalise estado;
    // Has to match the ticker of the analyses, so that the 500 belong to the asset shown.
    estado.escolhido = "PETR4";
    estado.subaba = telas::analise::SubAbaAnalise::Historico;
    const ui::Paleta p = ui::cor(true);
    const auto agora = std::chrono::local_days{std::chrono::year{2026} / 12 / 11} + std::chrono::hours{17};
    for (auto _ : state) {
        c.quadro([&] {
            const telas::analise::EntradaDaAba e{&lista, falha, carteira, situacoes, false, false, false, nullptr, agora};
            benchmark::DoNotOptimize(telas::analise::tela_analise(e, estado, p));
        });
    }
}
BENCHMARK(BM_QuadroDaAbaDaAnaliseCom500Analises)->Unit(benchmark::kMicrosecond);

}  // namespace

