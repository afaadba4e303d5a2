/*
 * Pins chosen palette entries of both themes and the arithmetic on colours. Colours are held
 * premultiplied, with each channel already multiplied by its alpha; escalar works on that form,
 * and the conversions to ImGui undo it because ImGui expects straight alpha.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/paleta.hpp"

namespace qor::app::ui {
namespace {

TEST(Paleta, EntradasDosDoisTemasComoDesenhadas) {
    struct Caso {
        bool escuro;
        std::size_t n;
        Cor esperada;
    };
    // Translucent entries show the premultiplied form: light entry 11 is entry 0 at alpha 46,
    // where 92 × 46 / 255 ≈ 16.6 is stored as 17.
    const Caso casos[] = {
        {true, 0, {8, 120, 232, 255}},    {true, 24, {248, 121, 121, 255}}, {true, 28, {12, 17, 27, 255}},
        {true, 33, {243, 246, 252, 255}}, {true, 34, {165, 178, 196, 255}}, {false, 0, {11, 92, 176, 255}},
        {false, 11, {2, 17, 32, 46}},     {false, 21, {1, 11, 21, 31}},     {false, 23, {110, 114, 121, 140}},
        {false, 26, {165, 106, 11, 255}}, {false, 30, {255, 255, 255, 255}}, {false, 33, {18, 24, 34, 255}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(cor(c.escuro)[c.n], c.esperada) << "tema escuro " << c.escuro << " entrada " << c.n;
    }
}

TEST(Paleta, VeusSaoPremultiplicadosNaHora) {
    EXPECT_EQ(cor(true)[35], (Cor{43, 49, 59, 184}));
    EXPECT_EQ(cor(true)[36], (Cor{0, 0, 0, 102}));
    EXPECT_EQ(cor(false)[35], (Cor{7, 10, 19, 115}));
    EXPECT_EQ(cor(false)[36], (Cor{4, 6, 10, 61}));
}

TEST(Paleta, NoTemaClaroOsTonsFracosSaoTranslucidos) {
    const Paleta p = cor(false);
    for (const std::size_t n : {9, 11, 12, 13, 15, 16, 18, 21, 22, 23}) {
        EXPECT_LT(p[n].a, 255) << n;
    }
}

TEST(Paleta, EscalarArredondaELimitaCadaCanal) {
    // Alpha is scaled along with the colour, which keeps the result premultiplied: 232 × 0.45 +
    // 0.5 = 104.9 → 104 and 255 × 0.45 + 0.5 = 115.25 → 115.
    EXPECT_EQ(escalar({8, 120, 232, 255}, 0.45f), (Cor{4, 54, 104, 115}));
    EXPECT_EQ(escalar({200, 200, 200, 200}, 2.0f), (Cor{255, 255, 255, 255}));
    EXPECT_EQ(escalar({200, 200, 200, 200}, -1.0f), (Cor{0, 0, 0, 0}));
    // NaN has to be settled before the cast, since converting it to an integer is undefined in
    // C++.
    EXPECT_EQ(escalar({200, 200, 200, 200}, std::nanf("")), (Cor{0, 0, 0, 0}));
    // 17 × 1.25 + 0.5 = 21.75 → 21
    EXPECT_EQ(escalar({17, 27, 39, 255}, 1.25f), (Cor{21, 34, 49, 255}));
}

TEST(Paleta, ConversaoParaImguiDesfazAPremultiplicacao) {
    // Opaque colours pass unchanged.
    EXPECT_EQ(para_imgui({8, 120, 232, 255}), IM_COL32(8, 120, 232, 255));
    // The light accent at alpha 46, premultiplied to (2, 17, 32), comes back near (11, 92, 176): within half a
    // step of the 8-bit premultiplied form (255 / 46 / 2 ≈ 2.8).
    const ImVec4 v = para_imvec4({2, 17, 32, 46});
    // Dividing by the alpha gives 2 × 255 / 46 ≈ 11.1, and likewise about 94.2 and 177.4 for the
    // other two.
    EXPECT_NEAR(v.x * 255.0f, 11.0f, 3.0f);
    EXPECT_NEAR(v.y * 255.0f, 92.0f, 3.0f);
    EXPECT_NEAR(v.z * 255.0f, 176.0f, 3.0f);
    EXPECT_NEAR(v.w * 255.0f, 46.0f, 0.01f);
    // Alpha zero leaves nothing to divide by, so the result is plain transparent black.
    EXPECT_EQ(para_imgui({0, 0, 0, 0}), IM_COL32(0, 0, 0, 0));
    // A malformed colour (a channel above its alpha) saturates instead of wrapping.
    EXPECT_EQ(para_imgui({200, 0, 0, 100}), IM_COL32(255, 0, 0, 100));
}

}  // namespace
}  // namespace qor::app::ui
