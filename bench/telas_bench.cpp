// The market screens drawn headless, frame after frame: the ranking of 400 assets and the detail of an asset
// with 300 strikes. The figure is the CPU time of one whole ImGui frame (layout, drawing lists), no GPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "candidatos/operacao.hpp"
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
    Contexto() {
        auto f = ui::carregar_fontes(atlas_, 1.0f, ui::ConjuntoDeFontes::Completo);
        if (f) {
            estado_.fontes = *f;
            estado_.fontes_carregadas = true;
        } else {
            atlas_.AddFontDefault();
        }
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        atlas_.GetTexDataAsAlpha8(&pixels, &w, &h);
        contexto_ = ImGui::CreateContext(&atlas_);
        ImGui::SetCurrentContext(contexto_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {1600.0f, 1000.0f};
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = {400.0f, 400.0f};
        ui::instalar_estado_da_ui(&estado_);
    }
    ~Contexto() {
        ui::instalar_estado_da_ui(nullptr);
        ImGui::DestroyContext(contexto_);
    }
    Contexto(const Contexto&) = delete;
    Contexto& operator=(const Contexto&) = delete;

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
        o.data = std::chrono::sys_days{hoje} - std::chrono::days{i / 20};
        o.ticker = fmt::format("AT{:03}{}", i, i % 2 ? 3 : 4);
        o.criterio = qor::simulador::kCriterios[static_cast<std::size_t>(i % 5)];
        o.preco_sinal = 20.0 + i * 0.1;
        o.nivel = o.preco_sinal * 1.01;
        o.pernas.push_back({fmt::format("ATX{:03}", i), i % 2 == 0, o.preco_sinal, hoje, 0.8, 40});
        if (i % 5 == 4) o.pernas.push_back({fmt::format("ATY{:03}", i), false, o.preco_sinal, hoje, 0.6, 12});
        if (i >= 20 && i % 3 != 0) o.estado = qor::simulador::Fechada{0.8, false, 0.9, hoje, 0.01};
        carteira.operacoes.push_back(std::move(o));
    }
    for (auto _ : state) {
        c.quadro([&] { benchmark::DoNotOptimize(telas::candidatos::tela_candidatos(carteira, false, hoje)); });
    }
}
BENCHMARK(BM_QuadroDosCandidatos300Operacoes)->Unit(benchmark::kMicrosecond);

}  // namespace
