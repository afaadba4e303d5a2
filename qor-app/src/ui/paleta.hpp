// The two themes' colours: 37 premultiplied RGBA entries that every custom-drawn control takes its colours from.
#pragma once

#include <array>
#include <cstdint>

#include <imgui.h>

namespace qor::app::ui {

// 8 bits a channel, alpha already multiplied into red, green and blue (the form ImGui draws with).
struct Cor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Cor&, const Cor&) = default;
};

inline constexpr std::size_t CORES_NA_PALETA = 37;

// Entry n of a theme; screens name the entries by number (0 accent, 1 links and calls, 24 errors and puts,
// 26 warnings, 28 background, 30 window fill, 31 faint fill, 32 borders, 33 text, 34 weak text).
using Paleta = std::array<Cor, CORES_NA_PALETA>;

// The palette of the dark theme when `tema_escuro`, else of the light one.
Paleta cor(bool tema_escuro);

// Each of the four channels × f, plus 0.5, truncated, limited to 0 … 255.
Cor escalar(Cor c, float f);

// An unmultiplied colour turned into the premultiplied form: each of R, G, B × alpha / 255, rounded.
Cor premultiplicar(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// The premultiplied colour in ImGui's packed form. ImGui's renderer blends with straight alpha
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), so the colour is un-premultiplied here, once, where it meets ImGui.
ImU32 para_imgui(Cor c);
ImVec4 para_imvec4(Cor c);

}  // namespace qor::app::ui
