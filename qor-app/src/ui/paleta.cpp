/*
 * Stores one table of premultiplied colours per theme and does the arithmetic on them. A control
 * takes a copy of a theme's table, may fade an entry by scaling all four channels, and converts
 * the result to ImGui's straight-alpha form last. Fading has to come before that conversion,
 * because scaling every channel by one factor is right only for premultiplied colours.
 */
#include "ui/paleta.hpp"

#include <algorithm>
#include <cmath>

namespace qor::app::ui {
namespace {

// Position is the entry number: four to a row, so the first of the ninth row is 32. Entries 35 and
// 36 are zero here and get their values in `cor`.
constexpr Paleta ESCURA_CONSTANTE{{
    {8, 120, 232, 255},   {82, 155, 250, 255},  {243, 246, 252, 255}, {248, 121, 121, 255},
    {82, 155, 250, 255},  {243, 246, 252, 255}, {255, 255, 255, 255}, {82, 155, 250, 255},
    {22, 33, 48, 255},    {30, 43, 60, 255},    {201, 211, 225, 255}, {23, 84, 165, 255},
    {29, 99, 189, 255},   {18, 69, 136, 255},   {255, 255, 255, 255}, {25, 34, 47, 255},
    {131, 145, 163, 255}, {82, 155, 250, 255},  {23, 84, 165, 255},   {255, 255, 255, 255},
    {201, 211, 225, 255}, {21, 48, 79, 255},    {16, 23, 35, 255},    {39, 50, 64, 255},
    {248, 121, 121, 255}, {85, 214, 161, 255},  {242, 202, 115, 255}, {107, 123, 144, 255},
    {12, 17, 27, 255},    {17, 25, 37, 255},    {17, 25, 37, 255},    {17, 27, 39, 255},
    {39, 50, 64, 255},    {243, 246, 252, 255}, {165, 178, 196, 255}, {0, 0, 0, 0},
    {0, 0, 0, 0},
}};

constexpr Paleta CLARA_CONSTANTE{{
    {11, 92, 176, 255},   {11, 92, 176, 255},   {11, 92, 176, 255},   {192, 41, 41, 255},
    {11, 92, 176, 255},   {11, 92, 176, 255},   {11, 92, 176, 255},   {11, 92, 176, 255},
    {238, 241, 246, 255}, {100, 104, 110, 128}, {75, 86, 102, 255},   {2, 17, 32, 46},
    {3, 24, 46, 66},      {4, 31, 60, 87},      {11, 92, 176, 255},   {107, 108, 111, 115},
    {34, 39, 46, 115},    {11, 92, 176, 255},   {2, 20, 39, 56},      {11, 92, 176, 255},
    {75, 86, 102, 255},   {1, 11, 21, 31},      {107, 108, 111, 115}, {110, 114, 121, 140},
    {192, 41, 41, 255},   {21, 127, 60, 255},   {165, 106, 11, 255},  {120, 120, 120, 255},
    {244, 246, 249, 255}, {232, 236, 242, 255}, {255, 255, 255, 255}, {238, 241, 246, 255},
    {200, 208, 220, 255}, {18, 24, 34, 255},    {75, 86, 102, 255},   {0, 0, 0, 0},
    {0, 0, 0, 0},
}};

std::uint8_t limitar(float v) {
    // NaN ends as 0: a fade factor that is not a number must not paint anything.
    if (!(v > 0.0f)) {
        return 0;
    }
    // The limit comes before the cast, since converting a float beyond 255 to eight bits is
    // undefined.
    return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

}  // namespace

Paleta cor(bool tema_escuro) {
    Paleta p = tema_escuro ? ESCURA_CONSTANTE : CLARA_CONSTANTE;
    // The two veils are given unmultiplied and premultiplied here, like every other colour the style holds.
    if (tema_escuro) {
        // 60 × 184 / 255 is 43.3, so red is stored as 43; the whole entry becomes (43, 49, 59,
        // 184).
        p[35] = premultiplicar(60, 68, 82, 184);
        p[36] = premultiplicar(0, 0, 0, 102);
    } else {
        p[35] = premultiplicar(15, 23, 42, 115);
        p[36] = premultiplicar(15, 23, 42, 61);
    }
    return p;
}

Cor escalar(Cor c, float f) {
    return {limitar(c.r * f + 0.5f), limitar(c.g * f + 0.5f), limitar(c.b * f + 0.5f), limitar(c.a * f + 0.5f)};
}

Cor premultiplicar(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto canal = [a](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::floor(v * static_cast<double>(a) / 255.0 + 0.5));
    };
    return {canal(r), canal(g), canal(b), a};
}

ImU32 para_imgui(Cor c) {
    // Zero alpha would divide by zero below.
    if (c.a == 0) {
        return IM_COL32(0, 0, 0, 0);
    }
    auto canal = [&c](std::uint8_t v) {
        // Adding half the alpha rounds to nearest: 43 at alpha 184 gives (10965 + 92) / 184 = 60,
        // the red that was premultiplied. A channel larger than its alpha would pass 255, hence
        // the limit.
        const unsigned reto = (v * 255u + c.a / 2u) / c.a;
        return std::min(reto, 255u);
    };
    return IM_COL32(canal(c.r), canal(c.g), canal(c.b), c.a);
}

ImVec4 para_imvec4(Cor c) {
    return ImGui::ColorConvertU32ToFloat4(para_imgui(c));
}

}  // namespace qor::app::ui
