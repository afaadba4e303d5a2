// Shared cells of the tables: header titles, the check-box header that unmarks every asset, the ranking
// cells' frame, the plain text cell and the QOR/volume percentage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/paleta.hpp"

namespace qor::app::telas {

// A header title in small weak text.
void celula_de_cabecalho(std::string_view titulo);
// A header title in body text, strong.
void celula_de_cabecalho_setup(std::string_view titulo);
// A check box without text, never checked: indeterminate and enabled while some asset is marked; a click
// sets `desmarcar_todos` (never cleared here).
void celula_de_cabecalho_ativo(std::size_t marcados, const ui::Paleta& p, bool& desmarcar_todos);
// The hover text of that check box.
std::string dica_de_desmarcar(std::size_t marcados);
// A sortable title with its sort arrow (the current key `atual`, `crescente`); a click writes `coluna` into
// `clicada` and changes nothing else.
void celula_de_cabecalho_ultima_analise(std::string_view titulo, std::uint8_t coluna, std::uint8_t atual,
                                        bool crescente, std::optional<std::uint8_t>& clicada);

// Paints the frame of a cell of a row `altura_da_linha` points high (selection fill, else stripe fill, else
// nothing; a 1-point rule at the bottom) and leaves 10 points before the content.
void moldura_da_celula(float altura_da_linha, bool selecionada, ui::Cor fundo_da_selecao, bool listrada,
                       ui::Cor fundo_da_listra, ui::Cor separador);

// One label of body text; strong with `enfase`; in `cor` or the theme's text colour.
void rotulo_de_celula(bool enfase, std::string_view texto, std::optional<ui::Cor> cor = std::nullopt);

// `percentual_com_sinal` of `valor` in 14-point text inside exactly 66 points, muted when the asset is
// illiquid; hover text: the value × 100 with 6 decimals and "%".
void rotulo_qor_por_volume(bool iliquido, ui::Cor cor_apagada, double valor, ui::Cor cor);
std::string dica_de_qor_por_volume(double valor);

}  // namespace qor::app::telas
