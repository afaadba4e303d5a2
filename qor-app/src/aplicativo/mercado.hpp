// The selected market and tab, and which tabs each market offers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qor::app {

enum class Mercado : std::uint8_t { B3 = 0, Binance = 1, Deribit = 2 };

enum class Aba : std::uint8_t {
    Ranking = 0,
    Detalhe = 1,
    Grafico = 2,
    Opcoes = 3,
    Simulador = 4,
    Futuros = 5,
    Pontas = 6,
    Renko = 7,
    Posicoes = 8,
    Candidatos = 9,
    AnaliseIa = 10,
    Ajustes = 11,
};

std::string_view nome_do_mercado(Mercado m);
std::string_view rotulo_da_aba(Aba a);
bool mercado_cripto(Mercado m);

// "QOR — B3", "QOR — Binance", "QOR — Deribit".
std::string_view titulo_da_janela(Mercado m);

// One entry of the side menu: its tab, icon and label.
struct EntradaDoMenu {
    Aba aba;
    std::uint8_t icone;
    std::string_view rotulo;
};
// The tabs a market offers, in menu order.
std::span<const EntradaDoMenu> entradas_do_menu(Mercado m);

// Whether the menu of market `m` has an entry for `aba`.
bool mercado_oferece(Mercado m, Aba aba);

// The tab shown after a switch to `para`: kept when its menu offers it, else the menu's first.
Aba aba_depois_da_troca(Aba aba, Mercado para);

}  // namespace qor::app
