// The one number field of every screen: it shows its value in the Brazilian form ("10.000,00", "0,25%"),
// takes typing on a single click with a comma (or a point) before the decimals, refuses with a red mark and a
// line under the field what it cannot read or what lies outside its range, and may also be dragged where a
// screen allows it.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::app::ui {

struct FormaDoNumero {
    double minimo = 0.0;  // dragged values stay in [minimo, maximo]; typed ones outside it are refused
    double maximo = 0.0;
    std::size_t casas = 2;          // most decimals shown, and offered for editing
    std::size_t casas_minimas = 2;  // decimals always shown (trailing zeros are dropped down to these)
    double escala = 1.0;            // shown and typed = value × escala (a fraction shown as a percentage)
    std::string_view sufixo;        // shown after the number ("%", " pts"); never typed
    float arrasto = 0.0f;           // value per point of pointer movement; 0: typing only, no drag
    bool inteiro = false;           // whole numbers only: "2,5" is refused
    bool so_propor = false;         // a typed value is returned in `proposto`, not written
};

// Why a typed text was refused.
enum class Recusa : std::uint8_t { Vazio, Ilegivel, NaoInteiro, ForaDaFaixa };

struct RespostaDoNumero {
    bool mudou = false;               // the value changed this frame (typed, dragged or brought into range)
    bool arrastando = false;          // a drag is under way: the value may change again next frame
    bool terminou_arrasto = false;    // a drag that changed the value ended this frame
    bool editando = false;            // the text field has, or is about to get, the keyboard
    bool recusado = false;            // the last text typed was refused (unreadable or out of range); the value stayed
    std::optional<Recusa> recusa;     // why, while `recusado`
    std::optional<double> proposto;   // with `so_propor`: the typed value, read and bounded, left to the caller
};

// The text the field shows while it is not being edited: the value × `escala` with the decimals of the
// form, dots between thousands, then the suffix.
std::string texto_do_campo(double valor, const FormaDoNumero& forma);

// Reads what was typed into a field of this form: the number rounded to the decimals the field shows,
// × 1/`escala`; refused when the text is empty, no number, not whole where the form asks for whole numbers,
// or outside [minimo, maximo] (never brought to the nearest bound: "1.234,5" typed for a limit of 10 is a
// slip, not a wish for 10).
std::expected<double, Recusa> ler_campo(std::string_view texto, const FormaDoNumero& forma);

// The line shown under a refused field: "Fora da faixa: entre 1 e 10.", "Aceita só números inteiros.", ...
std::string texto_da_recusa(Recusa recusa, const FormaDoNumero& forma);

// `texto` in lines no wider than `largura` pixels at the current font, broken only at spaces: a refusal such as
// "entre 0,02 e 10" never splits a number after its comma.
std::vector<std::string> linhas_entre_palavras(std::string_view texto, float largura);

// A small red line under the item just drawn, wrapped to `largura`: why the field refused what it was given,
// seen without hovering.
void nota_de_recusa(std::string_view texto, float largura);

// Opens the typing of the field `id` (of the current id scope) on its next drawing, starting from `texto`;
// confirming that text unchanged still gives it (a rate the user is asked for, offered from the last one read).
void abrir_digitacao(const char* id, std::string texto);

// The field, `largura` pixels wide, under the id `id` of the current id scope. A value that is not finite or
// lies outside the range when drawn (one from a file) is brought into it, counts as a change and is told
// under the field ("Ajustado para 0: era -5."). Escape while typing leaves the value as it was, unmarked.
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
