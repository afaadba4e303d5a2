// The one number field of every screen: it shows its value in the Brazilian form ("10.000,00", "0,25%"),
// takes typing on a single click with a comma (or a point) before the decimals, refuses with a red mark
// what it cannot read, and may also be dragged where a screen allows it.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qor::app::ui {

struct FormaDoNumero {
    double minimo = 0.0;  // typed or dragged values are brought into [minimo, maximo]
    double maximo = 0.0;
    std::size_t casas = 2;          // most decimals shown, and offered for editing
    std::size_t casas_minimas = 2;  // decimals always shown (trailing zeros are dropped down to these)
    double escala = 1.0;            // shown and typed = value × escala (a fraction shown as a percentage)
    std::string_view sufixo;        // shown after the number ("%", " pts"); never typed
    float arrasto = 0.0f;           // value per point of pointer movement; 0: typing only, no drag
    bool inteiro = false;           // whole numbers only: "2,5" is refused
    bool so_propor = false;         // a typed value is returned in `proposto`, not written
};

struct RespostaDoNumero {
    bool mudou = false;               // the value changed this frame (typed, dragged or brought into range)
    bool arrastando = false;          // a drag is under way: the value may change again next frame
    bool terminou_arrasto = false;    // a drag that changed the value ended this frame
    bool editando = false;            // the text field has, or is about to get, the keyboard
    bool recusado = false;            // the last text typed could not be read; the value stayed
    std::optional<double> proposto;   // with `so_propor`: the typed value, read and bounded, left to the caller
};

// The text the field shows while it is not being edited: the value × `escala` with the decimals of the
// form, dots between thousands, then the suffix.
std::string texto_do_campo(double valor, const FormaDoNumero& forma);

// Reads what was typed into a field of this form: the number rounded to the decimals the field shows,
// × 1/`escala`, brought into range; nothing when the text is no number (or not whole where the form asks
// for whole numbers).
std::optional<double> ler_campo(std::string_view texto, const FormaDoNumero& forma);

// The field, `largura` pixels wide, under the id `id` of the current id scope. A value that is not finite or
// lies outside the range when drawn is brought into it (and counts as a change).
RespostaDoNumero campo_numerico(const char* id, double& valor, const FormaDoNumero& forma, float largura);

// The same field over a whole number.
template <std::integral T>
RespostaDoNumero campo_inteiro(const char* id, T& valor, FormaDoNumero forma, float largura) {
    forma.inteiro = true;
    forma.casas = forma.casas_minimas = 0;
    double v = static_cast<double>(valor);
    RespostaDoNumero r = campo_numerico(id, v, forma, largura);
    valor = static_cast<T>(std::llround(std::clamp(v, forma.minimo, forma.maximo)));
    return r;
}

}  // namespace qor::app::ui
