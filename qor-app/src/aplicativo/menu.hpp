// The side menu (market selector and tabs) and the notice line at the bottom of the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aplicativo/mercado.hpp"
#include "ui/paleta.hpp"
#include "ui/repintura.hpp"
#include "ui/widgets.hpp"

namespace qor::app {

inline constexpr std::uint8_t kIconeDoMenu = 25;  // side panel with a chevron: collapse and open

// What the user did in the menu this frame; the tab is changed in place.
struct RespostaDoMenu {
    bool recolher = false;             // the collapse (or open) control was clicked
    std::optional<Mercado> mercado;    // a market other than the shown one was chosen
};

RespostaDoMenu menu_lateral(bool compacto, const ui::Paleta& p, Mercado mercado, Aba& aba);

// The side panel: a window of `largura` points down the left of the viewport holding the menu.
RespostaDoMenu painel_do_menu(float largura, bool compacto, bool tema_escuro, Mercado mercado, Aba& aba);

// The three market buttons; `valor` becomes the one clicked.
void seletor_de_mercado(bool compacto, Mercado& valor);

// One 32-point entry of the menu.
ui::RespostaDoControle item_do_menu_lateral(std::uint8_t icone, std::string_view rotulo, bool selecionado,
                                            bool compacto, const ui::Paleta& p);

// The side panel's width for the collapse animation at t (0 open, 1 collapsed): 176 − 120 t points; the
// menu is compact below 130.
float largura_do_menu(float t);
inline constexpr float kLarguraCompacta = 130.0f;

// 0 … 1 following `valor` over `duracao` seconds of the toolkit's clock; asks for repaints while it moves.
float animar_booleano(std::string_view id, bool valor, float duracao, ui::PedidosDeRepintura* repintura);

// The bottom panel's content: "Não deu:" and the notice when there is one, else the spinner and the status.
// The failures of the tab's background readings, one line each in the error colour, above its screen;
// nothing when there are none.
void falhas_de_fundo_na_aba(const std::vector<std::string>& linhas, bool tema_escuro);

// The notices of the state files read (a file kept aside, one from a later version), one line each in the
// error colour, and an "Entendi" button; true when the user pressed it. Nothing when there are none.
bool mostrar_avisos_dos_arquivos(const std::vector<std::string>& linhas, bool tema_escuro);

void avisos(const std::optional<std::string>& aviso, const std::optional<std::string>& status, bool tema_escuro,
            ui::PedidosDeRepintura* repintura);

}  // namespace qor::app
