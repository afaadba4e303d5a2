// The settings window, the screen of the tab Ajustes: four inner tabs of rows that edit the live settings
// in place, and the five things the central panel does after the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ajustes/ajustes.hpp"
#include "ui/paleta.hpp"

namespace qor::app {

// The inner tab, kept by the application for the whole run and never saved.
enum class AbaAjustes : std::uint8_t { Calculo = 0, Aparencia = 1, Ordens = 2, Conta = 3 };

struct AcoesAjustes {
    bool alterou = false;         // the record differs from the one before the frame: save it
    bool recalcular = false;      // a setting of the computation changed: reload the market
    bool testar_conexao = false;  // "Testar conexão"
    bool exportar = false;        // "Exportar"
    bool importar = false;        // "Importar"

    bool operator==(const AcoesAjustes&) const = default;
};

// What the window shows besides the settings, read from the application state.
struct TextosDosAjustes {
    std::string fonte_da_taxa;  // where the rate of the last loaded B3 session came from
    double taxa = 0.0;          // that rate, per year, continuously compounded
    std::string conexao;        // summary of the last account query
    std::string resultado;      // message of the last export or import
    std::string cofre;          // where the secrets are kept (`Credenciais::onde`)
};

AcoesAjustes tela_de_ajustes(Ajustes& ajustes, AbaAjustes& aba, const TextosDosAjustes& textos);

// The explanation of the row "Taxa livre de risco": how to type a manual rate, or the session's rate with
// its yearly form and where it came from.
std::string explicacao_da_taxa(bool manual, double taxa, std::string_view fonte);
// A continuous yearly rate as the yearly percentage beside the manual rate: "13,66% a.a.".
std::string texto_taxa_ao_ano(double taxa);


// Whether two settings records are the same, their floating-point fields compared bit for bit: a NaN read
// from the file equals itself, so it never looks like a change on every frame.
bool mesmos_ajustes(const Ajustes& a, const Ajustes& b);
// The same over the settings the market's computation reads (open-interest base, sign convention, minimum
// open interest, manual rate, letter size): a change of any other reloads nothing.
bool mesmos_do_calculo(const Ajustes& a, const Ajustes& b);

// The letter-size buttons: a step that never moves the value the wrong way (a size above the buttons' 1.8,
// from the file, is not lowered by "+", nor one below 0.8 raised by "−").
float escala_mais(float escala);
float escala_menos(float escala);

// The divider between rows of a settings card: 4 points, a 1-point line in the border colour at 60 %, 4 points.
// The line crosses `largura` pixels, or the available width when that is 0.
void divisoria_de_ajuste(const ui::Paleta& p, float largura = 0.0f);

}  // namespace qor::app
