/*
 * Draws one interactive chart per frame, with its axes, grid, series, legend and pointer tip. The
 * constructor restores the limits remembered under the chart's id, lays out the body, applies
 * drag, wheel zoom and imposed ranges, and opens two drawing layers. The series methods then
 * convert data to pixels with those limits, paint on the upper layer, and record hover targets and
 * legend entries. The destructor paints the background beneath them, merges the layers, adds tip
 * and legend, and stores the limits for the next frame. The object must therefore be destroyed
 * within the frame and ImGui window that created it.
 */
#include "ui/grafico.hpp"

#include <algorithm>
#include <cmath>

#include "ui/marcas.hpp"
#include "ui/widgets.hpp"

namespace qor::app::ui {
namespace {

constexpr float TAMANHO_DAS_MARCAS = 12.0f;
// These are channel indexes for the splitter, which merges them in ascending order: whatever is on
// 0 ends up beneath whatever is on 1, regardless of which was painted first.
constexpr int CAMADA_DE_FUNDO = 0;
constexpr int CAMADA_DOS_ITENS = 1;

// The width is tested as well as the ends, because two finite ends can be too far apart: from
// -1e308 to 1e308 the difference overflows to infinity, and every pixel scale computed from it
// would be zero.
bool faixa_valida(double a, double b) {
    return std::isfinite(a) && std::isfinite(b) && b > a && std::isfinite(b - a);
}

bool limites_validos(const LimitesDoGrafico& l) {
    return faixa_valida(l.x_min, l.x_max) && faixa_valida(l.y_min, l.y_max);
}

// Zooms [min, max] by `fator` around `centro`, refusing results that are degenerate or not finite.
void ampliar(double& minimo, double& maximo, double centro, double fator) {
    if (!(fator > 0.0) || !std::isfinite(fator) || !std::isfinite(centro)) {
        return;
    }
    // Both distances to the centre shrink by the same factor, so the centre keeps its relative
    // place on screen. Zooming [0, 10] by 2 around 2 gives [1, 6]: the centre was 20% of the way
    // along and still is.
    const double novo_min = centro - (centro - minimo) / fator;
    const double novo_max = centro + (maximo - centro) / fator;
    // The width must also stay well above the rounding step of doubles near the centre. Without
    // that floor, repeated zooming would reach a range whose neighbouring positions can no longer
    // be told apart. A refused zoom leaves both ends untouched.
    if (faixa_valida(novo_min, novo_max) && novo_max - novo_min > std::fabs(centro) * 1e-12) {
        minimo = novo_min;
        maximo = novo_max;
    }
}

}  // namespace

// Lengths here are pixels, so callers scale the dash with `pt` first. A dash length of zero or
// less, or NaN, means a solid line.
void linha_tracejada(ImDrawList* pintor, ImVec2 a, ImVec2 b, ImU32 cor, float espessura, Traco traco) {
    if (pintor == nullptr) {
        return;
    }
    if (!(traco.comprimento > 0.0f)) {
        pintor->AddLine(a, b, cor, espessura);
        return;
    }
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float comprimento = std::sqrt(dx * dx + dy * dy);
    if (!(comprimento > 0.0f) || !std::isfinite(comprimento)) {
        return;
    }
    // The gap has a floor of half a pixel, so the step stays longer than the dash and the loop
    // keeps advancing even for a zero or negative gap.
    const float passo = traco.comprimento + std::max(traco.espaco, 0.5f);
    // A line longer than any screen is clipped anyway; bound the dash count all the same.
    const float total = std::min(comprimento, 100000.0f);
    for (float s = 0.0f; s < total; s += passo) {
        // The last dash is cut at the end of the line. With dashes of 4, gaps of 2 and a length of
        // 9, the dashes run 0 to 4 and 6 to 9.
        const float e = std::min(s + traco.comprimento, total);
        pintor->AddLine({a.x + dx * s / comprimento, a.y + dy * s / comprimento},
                        {a.x + dx * e / comprimento, a.y + dy * e / comprimento}, cor, espessura);
    }
}

// The order of steps matters: limits first, since the label margin is measured from them; then the
// body, since drag and zoom need its pixel scale; then the imposed ranges; and the drawing layers
// last.
Grafico::Grafico(const char* id, const OpcoesDoGrafico& opcoes) : opcoes_(opcoes) {
    EstadoDaUi& estado = estado_da_ui();
    // Taken before the id is pushed, so this key depends on the enclosing scope and equal names in
    // different scopes keep separate limits.
    id_ = ImGui::GetID(id);
    ImGui::PushID(id);
    auto memoria = estado.graficos.find(id_);
    // Remembered limits win over `opcoes.iniciais`, which therefore matter only until the chart
    // has stored a valid view.
    if (memoria != estado.graficos.end() && limites_validos(memoria->second)) {
        limites_ = memoria->second;
    } else {
        limites_ = limites_validos(opcoes.iniciais) ? opcoes.iniciais : LimitesDoGrafico{};
    }

    const ImVec2 disponivel = ImGui::GetContentRegionAvail();
    // A size of zero or less on an axis means all the room left in the window on that axis.
    ImVec2 tamanho{opcoes.tamanho.x > 0.0f ? pt(opcoes.tamanho.x) : disponivel.x,
                   opcoes.tamanho.y > 0.0f ? pt(opcoes.tamanho.y) : disponivel.y};
    tamanho.x = std::max(tamanho.x, pt(40.0f));
    tamanho.y = std::max(tamanho.y, pt(40.0f));
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    total_ = ImRect(inicio, {inicio.x + tamanho.x, inicio.y + tamanho.y});

    // Room for the value labels on the left and the x labels below.
    const float altura_do_texto = medir_texto("0", TAMANHO_DAS_MARCAS).y;
    float esquerda = pt(4.0f);
    if (opcoes.rotulo_y) {
        float maior = 0.0f;
        // The left margin fits the widest value label. The body's height is not known yet at this
        // point, so the marks are spaced over the full height.
        for (const double v : marcas_do_eixo(limites_.y_min, limites_.y_max, tamanho.y, pt(50.0f))) {
            maior = std::max(maior, medir_texto(opcoes.rotulo_y(v), TAMANHO_DAS_MARCAS).x);
        }
        esquerda = maior + pt(8.0f);
    }
    const float embaixo = opcoes.rotulo_x ? altura_do_texto + pt(6.0f) : pt(4.0f);
    corpo_ = ImRect({total_.Min.x + esquerda, total_.Min.y + pt(4.0f)}, {total_.Max.x - pt(4.0f), total_.Max.y - embaixo});
    // The body keeps at least one pixel each way, because `da_tela` and the drag divide by a scale
    // proportional to its size.
    if (corpo_.GetWidth() < 1.0f) {
        corpo_.Max.x = corpo_.Min.x + 1.0f;
    }
    if (corpo_.GetHeight() < 1.0f) {
        corpo_.Max.y = corpo_.Min.y + 1.0f;
    }

    // The invisible button claims the left press, so dragging over the chart pans it instead of
    // moving the window. It also stays active while the button is held, which lets a drag go on
    // outside the body.
    ImGui::InvisibleButton("##grafico", tamanho, ImGuiButtonFlags_MouseButtonLeft);
    const bool ativo = ImGui::IsItemActive();
    sobre_ = ImGui::IsItemHovered() && corpo_.Contains(ImGui::GetIO().MousePos);
    ImGuiIO& io = ImGui::GetIO();
    if (opcoes.arrastar && ativo && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) {
        // The limits move against the pointer so that the content follows it. At 2 pixels per
        // unit, a drag of 10 pixels to the right lowers both x limits by 5. The y sign is the
        // opposite because screen y grows downwards.
        const double dx = -io.MouseDelta.x / pixels_por_unidade_x();
        const double dy = io.MouseDelta.y / pixels_por_unidade_y();
        if (std::isfinite(dx) && std::isfinite(dy)) {
            limites_.x_min += dx;
            limites_.x_max += dx;
            limites_.y_min += dy;
            limites_.y_max += dy;
        }
    }
    if (sobre_ && io.MouseWheel != 0.0f) {
        rolagem_ = io.MouseWheel * PONTOS_POR_DENTE_DA_RODA;
        if (opcoes.zoom_por_ponto_da_roda != 0.0) {
            // The exponential makes opposite turns of the wheel cancel out, since exp(a) × exp(-a)
            // = 1, and keeps the factor positive. Only x is zoomed. With the option at zero the
            // wheel is left for other widgets, and `rolagem_` still records the movement.
            ampliar_no_ponteiro(std::exp(rolagem_ * opcoes.zoom_por_ponto_da_roda), 1.0);
            io.MouseWheel = 0.0f;  // no other widget scrolls with it this frame
        }
    }
    // Imposed ranges come after memory, drag and zoom, so they override all three on their axis.
    // An invalid one is ignored.
    if (opcoes.x_imposto) {
        impor_x(opcoes.x_imposto->first, opcoes.x_imposto->second);
    }
    if (opcoes.y_imposto) {
        impor_y(opcoes.y_imposto->first, opcoes.y_imposto->second);
    }

    pintor_ = ImGui::GetWindowDrawList();
    // Series are painted between constructor and destructor, before the background exists. The
    // split lets the background be added last and still end up below.
    camadas_.Split(pintor_, 2);
    camadas_.SetCurrentChannel(pintor_, CAMADA_DOS_ITENS);
    pintor_->PushClipRect(corpo_.Min, corpo_.Max, true);
}

Grafico::~Grafico() {
    // The body's clip must go first: the axis labels lie outside the body and would otherwise be
    // cut away.
    pintor_->PopClipRect();
    camadas_.SetCurrentChannel(pintor_, CAMADA_DE_FUNDO);
    desenhar_fundo_e_marcas();
    camadas_.Merge(pintor_);

    const EstadoDaUi& estado = estado_da_ui();
    if (sobre_) {
        // With a `rotulo_do_ponteiro` the tip can appear even where no item lies under the
        // pointer, as the callback then gets an empty name. Without one, only a named item gives a
        // tip.
        const std::string& nome = item_sob_o_ponteiro();
        std::string texto;
        if (opcoes_.rotulo_do_ponteiro) {
            if (auto p = ponteiro()) {
                texto = opcoes_.rotulo_do_ponteiro(nome, *p);
            }
        } else {
            texto = nome;
        }
        if (!texto.empty()) {
            dica(texto);
        }
    }
    // Drawn after the merge, so the legend covers the series.
    if (opcoes_.legenda && !legenda_.empty()) {
        const float margem = pt(6.0f);
        const float linha = medir_texto("0", TAMANHO_DAS_MARCAS).y + pt(2.0f);
        float largura = 0.0f;
        for (const auto& e : legenda_) {
            largura = std::max(largura, medir_texto(e.nome, TAMANHO_DAS_MARCAS).x);
        }
        const ImVec2 canto{corpo_.Min.x + margem, corpo_.Min.y + margem};
        // The width allows 24 points before the text, for the colour sample, and 6 after it. The
        // height has one line per entry plus a margin, half above and half below.
        const ImVec2 fim{canto.x + largura + pt(30.0f), canto.y + linha * static_cast<float>(legenda_.size()) + margem};
        pintor_->AddRectFilled(canto, fim, para_imgui(escalar(estado.paleta[30], 0.9f)), pt(4.0f));
        pintor_->AddRect(canto, fim, para_imgui(estado.paleta[32]), pt(4.0f));
        float y = canto.y + margem / 2.0f;
        for (const auto& e : legenda_) {
            const float meio = y + linha / 2.0f;
            pintor_->AddLine({canto.x + pt(6.0f), meio}, {canto.x + pt(20.0f), meio}, para_imgui(e.cor), pt(2.0f));
            escrever(pintor_, {canto.x + pt(24.0f), y}, estado.paleta[33], e.nome, TAMANHO_DAS_MARCAS);
            y += linha;
        }
    }
    ImGui::PopID();
    // Saved at the very end, so changes made to the limits while the chart was alive carry over to
    // the next frame.
    estado_da_ui().graficos[id_] = limites_;
}

void Grafico::desenhar_fundo_e_marcas() {
    const EstadoDaUi& estado = estado_da_ui();
    const Paleta& p = estado.paleta;
    pintor_->AddRectFilled(corpo_.Min, corpo_.Max, para_imgui(p[28]));
    const ImU32 grade = para_imgui(escalar(p[33], 0.07f));
    const float altura_do_texto = medir_texto("0", TAMANHO_DAS_MARCAS).y;
    for (const double x : marcas_do_eixo(limites_.x_min, limites_.x_max, corpo_.GetWidth(), pt(90.0f))) {
        // Only the x of the result is used; the 0.0 is a placeholder, as it is in the other
        // conversions of a single coordinate.
        const float px = para_tela({x, 0.0}).x;
        if (opcoes_.grade && opcoes_.grade_vertical) {
            pintor_->AddLine({px, corpo_.Min.y}, {px, corpo_.Max.y}, grade, 1.0f);
        }
        if (opcoes_.rotulo_x) {
            const std::string texto = opcoes_.rotulo_x(x);
            const float w = medir_texto(texto, TAMANHO_DAS_MARCAS).x;
            // The first and last labels stay whole inside the visible area instead of being cut at its edge.
            const float x = std::max(std::min(px - w / 2.0f, pintor_->GetClipRectMax().x - w),
                                     pintor_->GetClipRectMin().x);
            escrever(pintor_, {x, corpo_.Max.y + pt(3.0f)}, p[34], texto, TAMANHO_DAS_MARCAS);
        }
    }
    for (const double y : marcas_do_eixo(limites_.y_min, limites_.y_max, corpo_.GetHeight(), pt(50.0f))) {
        const float py = para_tela({0.0, y}).y;
        if (opcoes_.grade) {
            pintor_->AddLine({corpo_.Min.x, py}, {corpo_.Max.x, py}, grade, 1.0f);
        }
        if (opcoes_.rotulo_y) {
            const std::string texto = opcoes_.rotulo_y(y);
            const float w = medir_texto(texto, TAMANHO_DAS_MARCAS).x;
            escrever(pintor_, {corpo_.Min.x - w - pt(4.0f), py - altura_do_texto / 2.0f}, p[34], texto,
                     TAMANHO_DAS_MARCAS);
        }
    }
    // The frame goes after the grid so that grid lines do not cross it, but it shares their layer
    // and stays below the series.
    pintor_->AddRect(corpo_.Min, corpo_.Max, para_imgui(p[32]));
}

std::optional<PontoDoGrafico> Grafico::ponteiro() const {
    if (!sobre_) {
        return std::nullopt;
    }
    return da_tela(ImGui::GetIO().MousePos);
}

double Grafico::pixels_por_unidade_x() const {
    return corpo_.GetWidth() / (limites_.x_max - limites_.x_min);
}

double Grafico::pixels_por_unidade_y() const {
    return corpo_.GetHeight() / (limites_.y_max - limites_.y_min);
}

// Maps data to pixels, with y flipped because screen y grows downwards. For a body from 100 to 300
// pixels and x limits 0 to 10, x = 2.5 lands on 150. NaN becomes 0 before clamping, since
// `std::clamp` would let it through; the series methods test their main coordinates themselves
// beforehand.
ImVec2 Grafico::para_tela(PontoDoGrafico p) const {
    const double x = corpo_.Min.x + (p.x - limites_.x_min) * pixels_por_unidade_x();
    const double y = corpo_.Max.y - (p.y - limites_.y_min) * pixels_por_unidade_y();
    // Far-away points are pulled in so that float pixels stay finite; the clip rectangle hides them.
    const auto conter = [](double v) { return static_cast<float>(std::clamp(std::isnan(v) ? 0.0 : v, -1e7, 1e7)); };
    return {conter(x), conter(y)};
}

// The inverse of `para_tela`, exact only for points that it did not have to pull in.
PontoDoGrafico Grafico::da_tela(ImVec2 p) const {
    return {limites_.x_min + (p.x - corpo_.Min.x) / pixels_por_unidade_x(),
            limites_.y_min + (corpo_.Max.y - p.y) / pixels_por_unidade_y()};
}

void Grafico::ampliar_no_ponteiro(double fator_x, double fator_y) {
    // Read once before either axis changes, so both zooms use the data point that was under the
    // pointer. Off the body there is no such point and nothing happens.
    const auto p = ponteiro();
    if (!p) {
        return;
    }
    ampliar(limites_.x_min, limites_.x_max, p->x, fator_x);
    ampliar(limites_.y_min, limites_.y_max, p->y, fator_y);
}

void Grafico::impor_x(double minimo, double maximo) {
    if (faixa_valida(minimo, maximo)) {
        limites_.x_min = minimo;
        limites_.x_max = maximo;
    }
}

void Grafico::impor_y(double minimo, double maximo) {
    if (faixa_valida(minimo, maximo)) {
        limites_.y_min = minimo;
        limites_.y_max = maximo;
    }
}

// Unnamed items get no hover target. Each new target drops the cached answer of
// `item_sob_o_ponteiro`, because it may now be the topmost one.
void Grafico::anotar(ImRect r, std::string_view nome) {
    if (!nome.empty()) {
        alvos_.push_back({r, std::string(nome)});
        sob_o_ponteiro_.reset();
    }
}

void Grafico::legendar(std::string_view nome, Cor c) {
    if (nome.empty()) {
        return;
    }
    // Each name appears once, in the colour it was first given, so a series drawn in several calls
    // still takes a single legend line.
    for (const auto& e : legenda_) {
        if (e.nome == nome) {
            return;
        }
    }
    legenda_.push_back({std::string(nome), c});
}

const std::string& Grafico::item_sob_o_ponteiro() const {
    if (!sob_o_ponteiro_) {
        // The empty string set here is cached too, so a search that finds nothing is not repeated.
        // The returned reference lasts only until `anotar` resets the cache.
        sob_o_ponteiro_.emplace();
        if (sobre_) {
            const ImVec2 m = ImGui::GetIO().MousePos;
            // The last item drawn is the one on top.
            for (auto it = alvos_.rbegin(); it != alvos_.rend(); ++it) {
                if (it->retangulo.Contains(m)) {
                    *sob_o_ponteiro_ = it->nome;
                    break;
                }
            }
        }
    }
    return *sob_o_ponteiro_;
}

void Grafico::linha(std::string_view nome, std::span<const double> xs, std::span<const double> ys, Cor c,
                    float espessura) {
    // Arrays of different lengths are read up to the shorter one.
    const std::size_t n = std::min(xs.size(), ys.size());
    const ImU32 cor = para_imgui(c);
    const float alcance = pt(5.0f);
    ImVec2 anterior{};
    bool tem_anterior = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            tem_anterior = false;  // a gap in the data is a gap in the line
            continue;
        }
        const ImVec2 q = para_tela({xs[i], ys[i]});
        if (tem_anterior) {
            pintor_->AddLine(anterior, q, cor, pt(espessura));
        }
        // Hover targets sit on the points, not on the strokes between them: a square reaching 5
        // points each way. Points outside the body are skipped, which keeps the target list short
        // when much of the data is out of view.
        if (!nome.empty() && corpo_.Contains(q)) {
            anotar(ImRect({q.x - alcance, q.y - alcance}, {q.x + alcance, q.y + alcance}), nome);
        }
        anterior = q;
        tem_anterior = true;
    }
    legendar(nome, c);
}

void Grafico::linha_horizontal(std::string_view nome, double y, Cor c, float espessura, Traco traco,
                               std::optional<FaixaDoGrafico> faixa_x) {
    if (!std::isfinite(y)) {
        return;
    }
    float x0 = corpo_.Min.x;
    float x1 = corpo_.Max.x;
    if (faixa_x) {
        // The optional range can only shorten the line, as it is intersected with the body.
        x0 = std::max(x0, para_tela({faixa_x->first, y}).x);
        x1 = std::min(x1, para_tela({faixa_x->second, y}).x);
    }
    const float py = para_tela({0.0, y}).y;
    // This fails when the range lies wholly out of view. The legend entry below is added
    // regardless, so it does not come and go as the user pans.
    if (x1 > x0) {
        linha_tracejada(pintor_, {x0, py}, {x1, py}, para_imgui(c), pt(espessura),
                        {pt(traco.comprimento), pt(traco.espaco)});
        anotar(ImRect({x0, py - pt(4.0f)}, {x1, py + pt(4.0f)}), nome);
    }
    legendar(nome, c);
}

void Grafico::linha_vertical(std::string_view nome, double x, Cor c, float espessura, Traco traco) {
    if (!std::isfinite(x)) {
        return;
    }
    const float px = para_tela({x, 0.0}).x;
    linha_tracejada(pintor_, {px, corpo_.Min.y}, {px, corpo_.Max.y}, para_imgui(c), pt(espessura),
                    {pt(traco.comprimento), pt(traco.espaco)});
    // The target is 8 points wide, whatever the stroke's thickness, so that a thin line can still
    // be hit.
    anotar(ImRect({px - pt(4.0f), corpo_.Min.y}, {px + pt(4.0f), corpo_.Max.y}), nome);
    legendar(nome, c);
}

void Grafico::segmento_pontilhado(std::string_view rotulo, PontoDoGrafico a, PontoDoGrafico b, Cor c,
                                  float espessura) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
        return;
    }
    const ImVec2 pa = para_tela(a);
    const ImVec2 pb = para_tela(b);
    // The dash is as long as the stroke is thick, giving square dots: a thickness of 2 gives dots
    // of 2 points with gaps of 4.
    linha_tracejada(pintor_, pa, pb, para_imgui(c), pt(espessura), {pt(espessura), pt(espessura * 2.0f)});
    if (!rotulo.empty()) {
        const ImVec2 tam = medir_texto(rotulo, TAMANHO_DAS_MARCAS);
        // The label ends at `b` and sits just above it. These segments have neither hover target
        // nor legend entry.
        escrever(pintor_, {pb.x - tam.x, pb.y - tam.y - pt(2.0f)}, c, rotulo, TAMANHO_DAS_MARCAS);
    }
}

void Grafico::barras_horizontais(std::span<const BarraHorizontal> barras, Cor c, std::string_view serie) {
    const ImU32 cor = para_imgui(c);
    for (const BarraHorizontal& b : barras) {
        if (!std::isfinite(b.y) || !std::isfinite(b.x0) || !std::isfinite(b.x1) || !std::isfinite(b.altura)) {
            continue;
        }
        // The ends may come in either order. The upper corner takes `y` plus half the height,
        // since larger values are higher on screen: y = 3 with height 0.8 spans 3.4 down to 2.6.
        const ImVec2 a = para_tela({std::min(b.x0, b.x1), b.y + b.altura / 2.0});
        const ImVec2 z = para_tela({std::max(b.x0, b.x1), b.y - b.altura / 2.0});
        pintor_->AddRectFilled(a, z, cor);
        anotar(ImRect(a, z), b.nome);
    }
    legendar(serie, c);
}

void Grafico::caixas(std::span<const CaixaDoGrafico> caixas) {
    const float fino = std::max(1.0f, pt(1.0f));
    for (const CaixaDoGrafico& k : caixas) {
        // A box missing its position, extremes or quartiles is skipped whole, whereas a missing
        // median only loses its own line further down.
        if (!std::isfinite(k.x) || !std::isfinite(k.minimo) || !std::isfinite(k.maximo) || !std::isfinite(k.q1) ||
            !std::isfinite(k.q3)) {
            continue;
        }
        const float esquerda = para_tela({k.x - k.largura / 2.0, 0.0}).x;
        const float direita = para_tela({k.x + k.largura / 2.0, 0.0}).x;
        const float meio = para_tela({k.x, 0.0}).x;
        const float topo = para_tela({0.0, k.maximo}).y;
        const float base = para_tela({0.0, k.minimo}).y;
        // Swapped quartiles are put in order here, so `q3` is the upper edge on screen, with the
        // smaller pixel value.
        const float q3 = para_tela({0.0, std::max(k.q1, k.q3)}).y;
        const float q1 = para_tela({0.0, std::min(k.q1, k.q3)}).y;
        const ImU32 contorno = para_imgui(k.contorno);
        // The whisker is drawn in two pieces that stop at the box, so it does not show through a
        // translucent fill.
        pintor_->AddLine({meio, topo}, {meio, q3}, contorno, fino);
        pintor_->AddLine({meio, q1}, {meio, base}, contorno, fino);
        // A box of zero height still shows as a one-pixel bar.
        pintor_->AddRectFilled({esquerda, q3}, {direita, std::max(q1, q3 + 1.0f)}, para_imgui(k.preenchimento));
        pintor_->AddRect({esquerda, q3}, {direita, std::max(q1, q3 + 1.0f)}, contorno, 0.0f, 0, fino);
        if (std::isfinite(k.mediana)) {
            const float m = para_tela({0.0, k.mediana}).y;
            pintor_->AddLine({esquerda, m}, {direita, m}, contorno, fino);
        }
        // The target spans the whiskers as well as the box, with 6 points more at each end, so a
        // box with almost no height can still be pointed at.
        anotar(ImRect({esquerda, topo - pt(6.0f)}, {direita, base + pt(6.0f)}), k.nome);
    }
}

}  // namespace qor::app::ui
