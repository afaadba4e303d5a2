// The "Gráfico (15 min)" view of a followed analysis: the bars of two B3 sessions with every level, trigger and
// invalidation of the plan across them, price tags at the right edge and a legend that hides groups of lines.
// The layout (sessions, slots, ranges), the texts (outcomes, hover texts, tags) and the series are plain functions
// here, rebuilt every frame; `mostrar_niveis_e_resultados` and `desenhar_grafico_15_min` only draw them.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analise/carteira_ia.hpp"
#include "candle.hpp"
#include "telas/analise/estado.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "ui/grafico.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

using Data = std::chrono::year_month_day;

// Which groups of lines the chart shows; the legend row flips them.
struct ChavesDoGrafico {
    bool resistencias = true;
    bool suportes = true;
    bool gatilhos = true;
    bool referencia = true;
};

// The chart's frame of one analysis over the bars held for its ticker.
struct ModeloDoGrafico15Min {
    // The `proximo` value the chart's session answers for: true only when every point and trigger has it.
    bool grupo_principal = true;
    bool misto = false;  // some item has the other `proximo`
    Data sessao_do_grafico{};
    Data sessao_anterior{};
    Data outra_sessao{};  // where the items outside the main group are judged
    std::vector<data::Candle> barras;  // the previous session's bars, then the chart session's
    std::size_t n_anterior = 0;
    std::size_t n_pregao = 0;
    std::size_t deslocamento = 0;  // slot of the chart session's first bar
    std::size_t quantidade_de_posicoes = 0;
    double fim_x = 0.0;
    std::vector<std::optional<std::size_t>> mapa_de_posicoes;  // slot → bar index
    std::size_t posicao_da_analise = 0;
    std::size_t primeira_desde_a_analise = 0;  // index of the first bar starting at or after `registrada`
    double minimo = 0.0;
    double maximo = 0.0;
    double margem = 0.01;
    double tolerancia = 0.000001;

    std::span<const data::Candle> desde_a_analise() const;
    double posicao_da_barra(std::size_t i) const;
};

// Before 18:00:00 of the session's day, or any earlier day.
bool sessao_ainda_aberta(Data sessao, ia::DataHora agora);

// `barras` null (or without either session) gives a model without bars.
ModeloDoGrafico15Min modelo_do_grafico_15_min(const ia::Acompanhada& a, const data::MapaCandles* barras);

// Three lines per bar: "%d/%m %H:%M", "abe {}  máx {}", "mín {}  fec {}".
std::vector<std::string> textos_candles(std::span<const data::Candle> barras);

// Outcome texts of a point and of a trigger, judged in `sessao`.
std::string resultado_do_ponto(const ia::PontoGravado& p, Data sessao, ia::DataHora agora);
std::string resultado_do_gatilho(const ia::GatilhoGravado& g, Data sessao, ia::DataHora agora);

// The time the bars since the analysis reached `preco`, for an item outside the main group.
std::optional<ia::DataHora> toque_fora_do_grupo(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                                double preco);

// A level's price and its hover text: the points, then each trigger with its invalidation.
struct EntradaDoPonteiro {
    double preco = 0.0;
    std::string texto;
};
std::vector<EntradaDoPonteiro> entradas_do_ponteiro(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                                    ia::DataHora agora);

// One price tag of the right column.
struct EtiquetaDeNivel {
    std::string texto_da_etiqueta;
    double preco = 0.0;
    ui::Cor cor_da_etiqueta;
    bool principal = true;  // the tag's levels belong to the main group
};
// The tags of the shown groups, tags printing alike at 2 decimals merged, highest price first.
std::vector<EtiquetaDeNivel> etiquetas_de_nivel(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                                ChavesDoGrafico chaves, const ui::Paleta& p);

// The header row's texts.
struct CabecalhoDoGrafico {
    std::string titulo;  // "{ticker} · 15 min"
    std::string sessoes;
    std::string dica_das_sessoes;
    std::string misto;  // empty unless mixed
    std::string dica_do_misto;
};
CabecalhoDoGrafico cabecalho_do_grafico(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m);

// The slot map, bar times and texts and the hover entries the axis and pointer labels read.
MapaDePosicoes mapa_de_posicoes(const ModeloDoGrafico15Min& m, std::vector<EntradaDoPonteiro> entradas);

// What the chart draws, in drawing order.
struct LinhaDoPlano {
    std::string nome;
    double preco = 0.0;
    ui::Cor cor;
    float espessura = 1.0f;
    bool solida = false;  // else dashed, 10 points
};
struct MarcadorVertical {
    std::string nome;
    double x = 0.0;
    ui::Cor cor;  // 1 point, dashed 5 points
};
struct RotuloDePregao {
    Data sessao{};
    double x = 0.0;
};
struct SeriesDoGrafico15Min {
    std::optional<double> faixa_ate;  // the band before the analysis, from −0.5 to here
    ui::Cor cor_da_faixa;
    std::vector<RotuloDePregao> rotulos_de_pregao;
    std::vector<ui::CaixaDoGrafico> caixas;
    std::vector<MarcadorVertical> marcadores;
    std::vector<LinhaDoPlano> linhas;  // reference, levels, triggers and invalidations, each −0.5 … fim_x
};
// One box per bar at its slot: body between open and close, wick from low to high, 0.7 slot wide, in the
// accent colour when the close is at or above the open, else in red.
std::vector<ui::CaixaDoGrafico> caixas_dos_candles(const ModeloDoGrafico15Min& m, const ui::Paleta& p);
SeriesDoGrafico15Min series_do_grafico_15_min(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                              ChavesDoGrafico chaves, const ui::Paleta& p);

// Inside the chart widget: fixes the price range and adds the series.
void desenhar_grafico_15_min(ui::Grafico& g, const SeriesDoGrafico15Min& s, const ModeloDoGrafico15Min& m,
                             const ui::Paleta& p);

// The line over the chart when its last refresh failed and it shows the cached bars: which asset, up to which
// bar, and why. Nothing when the bars are fresh.
std::optional<std::string> aviso_de_barras_guardadas(const BarrasDaAnalise& barras);

// The view, drawn into the available region; true when the chart was double-clicked this frame. `barras` null
// while the ticker's bars have not arrived. The four switches are read and flipped in place. `aviso`, when
// given, is drawn over the chart (and stands for the waiting line when there are no bars).
bool mostrar_niveis_e_resultados(const ia::Acompanhada& a, const data::MapaCandles* barras, ChavesDoGrafico& chaves,
                                 const ui::Paleta& p, ia::DataHora agora, const std::string* aviso = nullptr);
bool mostrar_niveis_e_resultados(const ia::Acompanhada& a, const data::MapaCandles* barras, EstadoAbaAnalise& estado,
                                 const ui::Paleta& p, ia::DataHora agora, const std::string* aviso = nullptr);

}  // namespace qor::app::telas::analise
