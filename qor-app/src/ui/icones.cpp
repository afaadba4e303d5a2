/*
 * Paints one of a fixed set of small symbols into a caller's rectangle as ImGui strokes, discs and
 * bars. The rectangle is first reduced to a centred square box with a scale u, and a brush object
 * then maps 16-unit coordinates, stroke widths and radii through that box, so one set of shape
 * numbers serves every size. A switch on the icon number issues the strokes, leaving the two
 * shapes built from sampled curves to helper functions. Nothing is kept between calls: the output
 * is what gets appended to the draw list, in call order.
 */
#include "ui/icones.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace qor::app::ui {
namespace {

// Draws in unit coordinates of one icon box.
class Pincel {
public:
    // The draw list is borrowed and used without a check, so it must be non-null and outlive the
    // brush; the null test is in desenhar_icone.
    Pincel(ImDrawList* pintor, CaixaDoIcone caixa, ImU32 cor) : p_(pintor), c_(caixa), cor_(cor) {}

    // With the corner at (10, 10) and u = 1.5, unit point (8, 8) lands on pixel (22, 22). Unit y
    // grows downwards, as on the screen.
    ImVec2 ponto(float a, float b) const { return {c_.canto.x + a * c_.u, c_.canto.y + b * c_.u}; }

    void linha(float a0, float b0, float a1, float b1, float w) const {
        p_->AddLine(ponto(a0, b0), ponto(a1, b1), cor_, w * c_.u);
    }
    // A polyline as its separate segments, each with the same stroke.
    void poligonal(std::initializer_list<ImVec2> pontos, float w) const {
        // A closed outline must repeat its first point at the end, since nothing joins last to
        // first; a single point draws nothing.
        const ImVec2* anterior = nullptr;
        for (const ImVec2& q : pontos) {
            if (anterior != nullptr) {
                linha(anterior->x, anterior->y, q.x, q.y, w);
            }
            anterior = &q;
        }
    }
    // A segment count of 0 lets ImGui choose the tessellation from the pixel radius.
    void circulo(float a, float b, float r, float w, int segmentos = 0) const {
        p_->AddCircle(ponto(a, b), r * c_.u, cor_, segmentos, w * c_.u);
    }
    void disco(float a, float b, float r) const { p_->AddCircleFilled(ponto(a, b), r * c_.u, cor_); }
    // Corner radii are whole pixels: k·u rounded, halves away from zero.
    float raio(float k) const { return std::round(k * c_.u); }
    // Outline whose stroke lies inside the edge.
    void retangulo_dentro(float a0, float b0, float a1, float b1, float raio_k, float w) const {
        // AddRect centres its stroke on the path, so each side moves in by half the stroke: at u =
        // 1 and w = 1.4 a left edge at 3 is drawn along 3.7 and the ink starts at 3.
        const float meia = w * c_.u / 2.0f;
        const ImVec2 mn = ponto(a0, b0);
        const ImVec2 mx = ponto(a1, b1);
        p_->AddRect({mn.x + meia, mn.y + meia}, {mx.x - meia, mx.y - meia}, cor_, raio(raio_k), 0, w * c_.u);
    }
    // Square-cornered outline centred on the edge.
    void retangulo_centrado(float a0, float b0, float a1, float b1, float w) const {
        p_->AddRect(ponto(a0, b0), ponto(a1, b1), cor_, 0.0f, 0, w * c_.u);
    }
    void barra(float a0, float b0, float a1, float b1, float raio_k) const {
        p_->AddRectFilled(ponto(a0, b0), ponto(a1, b1), cor_, raio(raio_k));
    }

private:
    ImDrawList* p_;
    CaixaDoIcone c_;
    ImU32 cor_;
};

void globo(const Pincel& p) {
    p.circulo(8, 8, 6.5f, 1.4f);
    p.linha(1.5f, 8, 14.5f, 8, 1.0f);
    // Each side is half a sine wave in 8 chords, running from (8, 1.5) to (8, 14.5), the poles of
    // the 6.5-radius circle. At i = 4 it bulges to x = 4.8 or 11.2, on the equator y = 8.
    for (const float lado : {-1.0f, 1.0f}) {
        for (int k = 0; k < 8; ++k) {
            const auto x = [lado](int i) {
                return 8.0f + lado * 3.2f * static_cast<float>(std::sin(std::numbers::pi * i / 8.0));
            };
            const auto y = [](int i) { return 1.5f + 13.0f * static_cast<float>(i) / 8.0f; };
            p.linha(x(k), y(k), x(k + 1), y(k + 1), 1.0f);
        }
    }
}

void recarregar(const Pincel& p) {
    const auto ponto = [](int k) {
        // Sweeps 5.2 radians, from -0.4 to 4.8, in 18 steps. That is about 298°, which leaves a
        // gap at the upper right; with y downwards, rising t runs clockwise on the screen.
        const double t = -0.4 + 5.2 * k / 18.0;
        return ImVec2{static_cast<float>(8.0 + 5.5 * std::cos(t)), static_cast<float>(8.0 + 5.5 * std::sin(t))};
    };
    for (int k = 0; k < 18; ++k) {
        const ImVec2 a = ponto(k);
        const ImVec2 b = ponto(k + 1);
        p.linha(a.x, a.y, b.x, b.y, 1.3f);
    }
    // The dot marks the start of the arc, at about (13.1, 5.9), one edge of the gap.
    const ImVec2 inicio = ponto(0);
    p.disco(inicio.x, inicio.y, 1.8f);
}

}  // namespace

// The shorter side sets the scale and the longer one is split evenly: (10, 10) to (34, 26) gives u
// = 1, centre (22, 18) and corner (14, 10).
CaixaDoIcone caixa_do_icone(ImVec2 min, ImVec2 max) {
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    float u = std::min(w, h) / 16.0f;
    // Written as a negation so that a NaN scale also becomes 0.1, along with empty or inverted
    // rectangles. Below 1.6 pixels the box is therefore larger than the rectangle and spills over
    // it.
    if (!(u >= 0.1f)) {
        u = 0.1f;
    }
    const ImVec2 centro{(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f};
    return {{centro.x - 8.0f * u, centro.y - 8.0f * u}, u};
}

void desenhar_icone(ImDrawList* pintor, ImVec2 min, ImVec2 max, std::uint8_t icone, Cor c) {
    // Filters SEM_ICONE (255) too. A new case in the switch stays unreachable until
    // QUANTIDADE_DE_ICONES is raised to cover its number.
    if (pintor == nullptr || icone >= QUANTIDADE_DE_ICONES) {
        return;
    }
    const Pincel p(pintor, caixa_do_icone(min, max), para_imgui(c));
    switch (icone) {
    case 0:
        p.barra(2, 9, 5, 14, 1);
        p.barra(6.5f, 4, 9.5f, 14, 1);
        p.barra(11, 6.5f, 14, 14, 1);
        break;
    case 1:
        p.retangulo_dentro(3, 2, 13, 14, 2, 1.4f);
        for (const float y : {5.5f, 8.0f, 10.5f}) {
            p.linha(5.5f, y, 10.5f, y, 1.2f);
        }
        break;
    case 2:
        p.poligonal({{2, 11}, {6, 7}, {9, 9.5f}, {14, 3.5f}}, 1.4f);
        break;
    case 3:
        p.circulo(8, 8, 6, 1.4f);
        p.disco(8, 8, 2);
        break;
    case 4:
        globo(p);
        break;
    case 5:
        p.circulo(8, 8, 4, 1.4f);
        p.disco(8, 8, 1.2f);
        p.linha(8, 3, 8, 1, 1.4f);
        p.linha(8, 13, 8, 15, 1.4f);
        p.linha(3, 8, 1, 8, 1.4f);
        p.linha(13, 8, 15, 8, 1.4f);
        break;
    case 6:
        for (const float y : {4.0f, 8.0f, 12.0f}) {
            p.linha(2.5f, y, 13.5f, y, 1.4f);
        }
        break;
    case 7:
        recarregar(p);
        break;
    case 8:
        p.linha(3.5f, 8.5f, 12.5f, 8.5f, 1.1f);
        break;
    case 9:
        p.retangulo_centrado(3.5f, 3.5f, 12.5f, 12.5f, 1.1f);
        break;
    case 10:
        p.retangulo_centrado(3.5f, 5.5f, 10.5f, 12.5f, 1.1f);
        // Only the visible part of the rear square: the path starts on the front square's top edge
        // (y = 5.5) and stops at its right edge (x = 10.5), so no line crosses the front one.
        p.poligonal({{5.5f, 5.5f}, {5.5f, 3.5f}, {12.5f, 3.5f}, {12.5f, 10.5f}, {10.5f, 10.5f}}, 1.1f);
        break;
    case 11:
        p.circulo(8, 8, 6, 1.4f);
        p.linha(8, 8, 8, 4.5f, 1.2f);
        p.linha(8, 8, 11, 9.5f, 1.2f);
        break;
    case 12:
        p.linha(1.5f, 4, 11.5f, 4, 1.3f);
        p.linha(1.5f, 4, 1.5f, 13, 1.3f);
        // The bottom edge stops at x = 6 and the right edge at y = 7 to leave room for the circle
        // below, which spans 6.8 to 14.8 across and 7 to 15 down.
        p.linha(1.5f, 13, 6, 13, 1.3f);
        p.linha(11.5f, 4, 11.5f, 7, 1.3f);
        p.linha(4.5f, 2, 4.5f, 5, 1.3f);
        p.linha(8.5f, 2, 8.5f, 5, 1.3f);
        p.linha(1.5f, 6.5f, 11.5f, 6.5f, 1.1f);
        p.circulo(10.8f, 11, 4, 1.3f);
        p.linha(10.8f, 11, 10.8f, 8.8f, 1.1f);
        p.linha(10.8f, 11, 12.6f, 11.8f, 1.1f);
        break;
    case 13:
        p.circulo(8, 8, 6, 1.4f);
        p.linha(4.5f, 8, 11.5f, 8, 1.4f);
        break;
    case 14:
        p.linha(8, 13, 8, 3, 1.6f);
        p.linha(8, 3, 4.5f, 6.5f, 1.6f);
        p.linha(8, 3, 11.5f, 6.5f, 1.6f);
        break;
    case 15:
        p.linha(4, 4, 12, 12, 1.6f);
        p.linha(12, 4, 4, 12, 1.6f);
        break;
    case 16:
        p.linha(4.5f, 2.5f, 4.5f, 13.5f, 1.4f);
        // Three sides only; the upright stroke at x = 4.5 closes the fourth.
        p.poligonal({{4.5f, 3.5f}, {12, 3.5f}, {12, 8}, {4.5f, 8}}, 1.2f);
        break;
    case 17:
        p.retangulo_dentro(2, 4, 14, 13, 2, 1.4f);
        p.linha(2, 6, 11.5f, 6, 1.2f);
        p.disco(11, 9.5f, 1.3f);
        break;
    case 18:
        p.poligonal({{8, 2}, {13, 4}, {13, 8}, {8, 14}, {3, 8}, {3, 4}, {8, 2}}, 1.4f);
        p.poligonal({{5.8f, 7.8f}, {7.4f, 9.6f}, {10.4f, 5.8f}}, 1.4f);
        break;
    case 19:
        p.linha(3, 8, 12.5f, 8, 1.8f);
        p.linha(12.5f, 8, 8.8f, 4.3f, 1.8f);
        p.linha(12.5f, 8, 8.8f, 11.7f, 1.8f);
        break;
    case 20:
        p.retangulo_dentro(1.5f, 2.5f, 14.5f, 13.5f, 2, 1.4f);
        p.linha(1.5f, 5.5f, 14.5f, 5.5f, 1.2f);
        for (const float x : {3.4f, 5.2f, 7.0f}) {
            p.disco(x, 4, 0.6f);
        }
        p.linha(6.2f, 11, 11, 7.4f, 1.5f);
        p.linha(7.6f, 7.4f, 11, 7.4f, 1.5f);
        p.linha(11, 7.4f, 11, 10.6f, 1.5f);
        break;
    case 21:
        // Left open at the upper right, between (8.5, 2.5) and (13.5, 7.5), where the arrow passes
        // through to its tip at (13.5, 2.5).
        p.poligonal({{8.5f, 2.5f}, {2.5f, 2.5f}, {2.5f, 13.5f}, {13.5f, 13.5f}, {13.5f, 7.5f}}, 1.3f);
        p.linha(7.2f, 8.8f, 13.5f, 2.5f, 1.5f);
        p.linha(9.6f, 2.5f, 13.5f, 2.5f, 1.5f);
        p.linha(13.5f, 2.5f, 13.5f, 6.4f, 1.5f);
        break;
    case 22:
        p.circulo(8, 8, 6, 1.2f);
        p.disco(8, 5, 0.9f);
        p.linha(8, 7.2f, 8, 11.5f, 1.4f);
        break;
    case 23:
        p.poligonal({{8, 2.2f}, {14.5f, 13.5f}, {1.5f, 13.5f}, {8, 2.2f}}, 1.3f);
        p.linha(8, 6.2f, 8, 10, 1.4f);
        p.disco(8, 11.8f, 0.9f);
        break;
    case 24:
        p.poligonal({{3, 8.4f}, {6.6f, 12}, {13, 4.6f}}, 2.0f);
        break;
    case 25:
        p.retangulo_dentro(2, 2.5f, 14, 13.5f, 2, 1.3f);
        p.linha(6, 2.5f, 6, 13.5f, 1.3f);
        p.poligonal({{10.8f, 6}, {8.8f, 8}, {10.8f, 10}}, 1.3f);
        break;
    case 26:
        p.poligonal({{7, 2.5f}, {3, 2.5f}, {3, 13.5f}, {7, 13.5f}}, 1.3f);
        p.linha(6.5f, 8, 13.5f, 8, 1.4f);
        p.linha(13.5f, 8, 10.5f, 5, 1.4f);
        p.linha(13.5f, 8, 10.5f, 11, 1.4f);
        break;
    default:
        break;
    }
}

}  // namespace qor::app::ui
