// Drawing of the 15-minute levels chart: header row, the chart with its series, the price tags at its right edge
// and the legend row. Everything it shows comes from the plain functions of grafico_15_min.hpp.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "fmt.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/candidatos/textos.hpp"

namespace qor::app::telas::analise {
using candidatos::dia_e_mes;
using candidatos::dia_mes_ano;
}
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

namespace {

// Measuring and drawing share this size; if they differed, the width reserved beside the chart
// would not fit the tags.
constexpr float kTamanhoDaEtiqueta = 12.0f;

void cabecalho_do_grafico_15_min(const CabecalhoDoGrafico& c, const ui::Paleta& p) {
    ui::rotulo(c.titulo, 15.0f, true, p[papel::texto]);
    ImGui::SameLine(0.0f, ui::pt(8.0f));
    ui::rotulo(c.sessoes, 12.0f, false, p[papel::texto_fraco]);
    // The hover test refers to the last item drawn, so it has to stay right behind its label.
    if (ImGui::IsItemHovered()) ui::dica(c.dica_das_sessoes);
    if (!c.misto.empty()) {
        ImGui::SameLine();
        ui::rotulo(c.misto, 12.0f, false, p[papel::texto_fraco]);
        if (ImGui::IsItemHovered()) ui::dica(c.dica_do_misto);
    }
}

// The outer spaces widen the measured text, and with it the filled box behind the price.
std::string preco_da_etiqueta(double preco) { return " R$ " + core::formatar_numero(preco, 2) + " "; }

// Repeats the horizontal layout used in `etiquetas`: price, a gap of 6 points, then the text. A
// change to one has to be made in the other.
float largura_da_etiqueta(const EtiquetaDeNivel& e) {
    return ui::medir_texto(preco_da_etiqueta(e.preco), kTamanhoDaEtiqueta).x + ui::pt(6.0f) +
           ui::medir_texto(e.texto_da_etiqueta, kTamanhoDaEtiqueta).x;
}

// The tags down the chart's right edge, each at its price's height unless the one above pushes it down.
void etiquetas(std::span<const EtiquetaDeNivel> lista, ImRect corpo, const ui::LimitesDoGrafico& l,
               const ui::Paleta& p) {
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // Pixels per unit of price: a body 400 pixels high over a range from 20 to 40 gives 20, so a
    // price of 35 sits 300 pixels above the bottom.
    const double escala = corpo.GetHeight() / (l.y_max - l.y_min);
    // Minus infinity lets the first tag stay at its own height.
    float fundo_anterior = -INFINITY;
    for (const EtiquetaDeNivel& e : lista) {
        const double y = corpo.Max.y - (e.preco - l.y_min) * escala;
        // A level outside the visible range gets no tag and does not push the next one. The finite
        // test also catches an empty range, where the division gives no usable height.
        if (!std::isfinite(y) || y < corpo.Min.y || y > corpo.Max.y) continue;
        const std::string preco = preco_da_etiqueta(e.preco);
        const ImVec2 tamanho = ui::medir_texto(preco, kTamanhoDaEtiqueta);
        // At scale 1 with tags 14 high, a price at y 100 fills 93 to 107. The next at y 105 would
        // start at 98 but is pushed to 109. This works only when the list runs from the highest
        // price down.
        const float topo = std::max(static_cast<float>(y) - tamanho.y / 2.0f, fundo_anterior + ui::pt(2.0f));
        const float esquerda = corpo.Max.x + ui::pt(8.0f);
        const float um = ui::pt(1.0f);
        pintor->AddRectFilled({esquerda - um, topo - um}, {esquerda + tamanho.x + um, topo + tamanho.y + um},
                              ui::para_imgui(ui::escalar(e.cor_da_etiqueta, e.principal ? 0.45f : 0.25f)));
        ui::escrever(pintor, {esquerda, topo}, p[e.principal ? papel::texto : papel::texto_fraco], preco, kTamanhoDaEtiqueta);
        ui::escrever(pintor, {esquerda + tamanho.x + ui::pt(6.0f), topo}, e.cor_da_etiqueta, e.texto_da_etiqueta,
                     kTamanhoDaEtiqueta);
        // The connector starts at the price's true height and ends at the middle of the tag, so a
        // pushed tag can still be traced to its level.
        pintor->AddLine({corpo.Max.x, static_cast<float>(y)}, {corpo.Max.x + ui::pt(6.0f), topo + tamanho.y / 2.0f},
                        ui::para_imgui(e.cor_da_etiqueta), um);
        fundo_anterior = topo + tamanho.y;
    }
}

// Draws the legend as a row of clickable switches. Each entry points at its flag in `chaves`, so a
// click changes the caller's value directly. The chart is already drawn by then, so the levels
// follow on the next frame.
void legenda_dos_niveis(ChavesDoGrafico& chaves, const ui::Paleta& p) {
    struct Item {
        const char* nome;
        std::size_t cor;
        bool* ligado;
    };
    const Item itens[] = {{"Resistência", papel::vermelho, &chaves.resistencias},
                          {"Suporte", papel::verde, &chaves.suportes},
                          {"Gatilho", papel::destaque_forte, &chaves.gatilhos},
                          {"Referência", papel::cinza, &chaves.referencia}};
    const float altura = ui::pt(30.0f);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float meio = inicio.y + altura / 2.0f;
    float x = inicio.x;
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    for (const Item& item : itens) {
        const ImVec2 texto = ui::medir_texto(item.nome, 13.0f);
        // A circle of 10 points, a gap of 6 and the name make up the clickable width; the circle's
        // centre at 5 and the text's start at 16 below rely on the same figures.
        const float largura = ui::pt(10.0f) + ui::pt(6.0f) + texto.x;
        ImGui::SetCursorScreenPos({x, meio - std::max(texto.y, ui::pt(10.0f)) / 2.0f});
        // The buttons share one label, so the name is pushed as an id to tell them apart.
        ImGui::PushID(item.nome);
        const bool clicou = ImGui::InvisibleButton("##chave", {largura, std::max(texto.y, ui::pt(10.0f))});
        ImGui::PopID();
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            ui::dica(*item.ligado ? "Clique para esconder estes níveis do gráfico."
                                  : "Clique para mostrar estes níveis no gráfico.");
        }
        // The flag flips before the circle and name are drawn, so they show the new state in the
        // same frame.
        if (clicou) *item.ligado = !*item.ligado;
        const ImVec2 centro{x + ui::pt(5.0f), meio};
        const ImU32 cor = ui::para_imgui(p[item.cor]);
        if (*item.ligado) {
            pintor->AddCircleFilled(centro, ui::pt(5.0f), cor);
        } else {
            pintor->AddCircle(centro, ui::pt(4.5f), cor, 0, ui::pt(1.0f));
        }
        ui::escrever(pintor, {x + ui::pt(16.0f), meio - texto.y / 2.0f}, p[*item.ligado ? papel::texto : papel::texto_apagado],
                     item.nome, 13.0f);
        x += largura + ui::pt(18.0f);
    }
    // The entries were placed at absolute positions. Going back to the start and reserving the
    // full row puts whatever comes next below the legend.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({std::max(ImGui::GetContentRegionAvail().x, x - inicio.x), altura});
}

// The date of a session at the top of the chart, 4 pixels right of `x`.
void rotulo_do_pregao(ui::Grafico& g, Data sessao, double x, double alto, const ui::Paleta& p) {
    const ImVec2 canto = g.para_tela({x, alto});
    ui::escrever(ImGui::GetWindowDrawList(), {canto.x + ui::pt(4.0f), canto.y}, p[papel::texto_fraco], dia_e_mes(sessao),
                 12.0f);
}

// A level across the chart, from −0.5 to `fim_x`.
void linha_de_nivel(double fim_x, ui::Grafico& g, const LinhaDoPlano& l) {
    // Limiting the line to this range stops it at `fim_x` instead of running across the whole
    // plot. A line that is not solid gets dashes and gaps of 10.
    g.linha_horizontal(l.nome, l.preco, l.cor, l.espessura, l.solida ? ui::Traco{} : ui::Traco{10.0f, 10.0f},
                       ui::FaixaDoGrafico{-0.5, fim_x});
}

}  // namespace

// Fills an open chart from series that are already computed. The vertical range is imposed first,
// because the band and the session dates are placed through `para_tela`. Those two are painted
// straight onto the window, while bars, markers and levels go through the chart's own calls.
void desenhar_grafico_15_min(ui::Grafico& g, const SeriesDoGrafico15Min& s, const ModeloDoGrafico15Min& m,
                             const ui::Paleta& p) {
    // The margin widens both ends: a minimum of 30, a maximum of 34 and a margin of 0.5 give 29.5
    // to 34.5. The caller derives the same limits for the chart's options.
    const double baixo = m.minimo - m.margem;
    const double alto = m.maximo + m.margem;
    g.impor_y(baixo, alto);
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    if (s.faixa_ate) {
        pintor->AddRectFilled(g.para_tela({-0.5, alto}), g.para_tela({*s.faixa_ate, baixo}),
                              ui::para_imgui(s.cor_da_faixa));
    }
    for (const RotuloDePregao& r : s.rotulos_de_pregao) rotulo_do_pregao(g, r.sessao, r.x, alto, p);
    g.caixas(s.caixas);
    for (const MarcadorVertical& v : s.marcadores) {
        g.linha_vertical(v.nome, v.x, v.cor, 1.0f, {5.0f, 5.0f});
    }
    for (const LinhaDoPlano& l : s.linhas) linha_de_nivel(m.fim_x, g, l);
}

// Builds the model, draws the header and then either a waiting state or the chart with its tags
// and legend. The result is true only in a frame where the chart was double-clicked, and false
// whenever there are no bars.
bool mostrar_niveis_e_resultados(const ia::Acompanhada& a, const data::MapaCandles* barras, ChavesDoGrafico& chaves,
                                 const ui::Paleta& p, ia::DataHora agora, const std::string* aviso) {
    const ModeloDoGrafico15Min m = modelo_do_grafico_15_min(a, barras);
    cabecalho_do_grafico_15_min(cabecalho_do_grafico(a, m), p);
    if (aviso) texto_quebrado(*aviso, ui::TAMANHO_DO_CORPO, false, p[papel::ambar]);
    if (m.barras.empty()) {
        if (aviso) return false;  // nothing is on its way: the line above says why there are no bars
        ImGui::Dummy({0.0f, ui::pt(12.0f)});
        ui::girador(p[papel::texto_fraco]);
        ImGui::SameLine();
        ui::rotulo(fmt::format("Atualizando os dados de {}...", a.ticker), ui::TAMANHO_DO_CORPO, false, p[papel::texto_fraco]);
        return false;
    }

    const std::vector<EtiquetaDeNivel> lista = etiquetas_de_nivel(a, m, chaves, p);
    // The widest tag is measured before the chart is sized, because the tags are drawn outside its
    // right edge and need that room kept free.
    float mais_larga = 0.0f;
    for (const EtiquetaDeNivel& e : lista) mais_larga = std::max(mais_larga, largura_da_etiqueta(e));
    const ImVec2 livre = ImGui::GetContentRegionAvail();
    const float um = ui::pt(1.0f);
    ui::OpcoesDoGrafico o;
    // Free space is in pixels and the chart size in points, hence the division. At scale 1.5, 1000
    // pixels less a tag of 104 and a gap of 24 leave 872, about 581 points. The 30 points taken
    // from the height are the legend row, and the minimums keep the size positive in a tiny
    // window.
    o.tamanho = {std::max((livre.x - (mais_larga + ui::pt(16.0f))) / um, 160.0f),
                 std::max((livre.y - ui::pt(30.0f)) / um, 80.0f)};
    const double baixo = m.minimo - m.margem;
    const double alto = m.maximo + m.margem;
    o.iniciais = {-0.5, m.fim_x, baixo, alto};
    o.y_imposto = ui::FaixaDoGrafico{baixo, alto};
    o.grade_vertical = false;
    const MapaDePosicoes mapa = mapa_de_posicoes(m, entradas_do_ponteiro(a, m, agora));
    // The label functions hold `mapa` by reference, so it has to outlive the options and the chart
    // that call them.
    o.rotulo_x = [&mapa](double v) { return formatar_hora_da_posicao(mapa, v); };
    o.rotulo_y = formatar_valor_do_eixo;
    // Series names identify the lines inside the widget only; the pointer label is the level's or bar's text.
    o.rotulo_do_ponteiro = [&mapa](std::string_view, ui::PontoDoGrafico pt) {
        return rotulo_do_ponto_da_analise(mapa, pt);
    };
    // Ticker and registration time together give each analysis its own widget id, so two analyses
    // of one ticker do not share it.
    const std::string id =
        fmt::format("plano{}{}", a.ticker, a.registrada.time_since_epoch().count());
    const SeriesDoGrafico15Min series = series_do_grafico_15_min(a, m, chaves, p);
    ImRect corpo;
    ui::LimitesDoGrafico limites;
    bool duplo = false;
    {
        // The chart lives only inside this block. Its area, limits and double-click state are
        // copied out before it is destroyed, since the tags and the result need them afterwards.
        ui::Grafico g(id.c_str(), o);
        desenhar_grafico_15_min(g, series, m, p);
        corpo = g.area();
        limites = g.limites();
        duplo = g.ponteiro_sobre() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    }
    // Uses the limits reported by the chart, so that the tags line up with the axis as drawn.
    etiquetas(lista, corpo, limites, p);
    legenda_dos_niveis(chaves, p);
    return duplo;
}

bool mostrar_niveis_e_resultados(const ia::Acompanhada& a, const data::MapaCandles* barras, EstadoAbaAnalise& estado,
                                 const ui::Paleta& p, ia::DataHora agora, const std::string* aviso) {
    // The values are assigned by position, so their order has to follow the fields of
    // `ChavesDoGrafico`.
    ChavesDoGrafico chaves{estado.mostrar_resistencias, estado.mostrar_suportes, estado.mostrar_gatilhos,
                           estado.mostrar_referencia};
    const bool duplo = mostrar_niveis_e_resultados(a, barras, chaves, p, agora, aviso);
    // The legend changes only the local copy, so without this write-back a click would be lost at
    // the end of the frame.
    estado.mostrar_resistencias = chaves.resistencias;
    estado.mostrar_suportes = chaves.suportes;
    estado.mostrar_gatilhos = chaves.gatilhos;
    estado.mostrar_referencia = chaves.referencia;
    return duplo;
}

}  // namespace qor::app::telas::analise
