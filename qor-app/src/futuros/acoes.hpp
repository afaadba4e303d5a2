// What the Futuros tab asks of the setup beyond its parameters, and how the window carries it out.
#pragma once

#include <functional>
#include <optional>

#include "futuros/registros.hpp"

namespace qor::app::futuros {

// The tab's five requests, applied in this order.
struct AcoesDoFuturos {
    bool ligar = false;
    bool desligar = false;
    bool apagar_placar = false;
    bool fechar_a_mao = false;
    bool ajustes_mudaram = false;
};

// The price a close by hand or at switch-off gets: the stored map's spot, else the application's last Bitcoin
// map's spot, moved against the open position by the slippage. None when neither is above zero or nothing is open.
std::optional<double> preco_de_saida_a_mao(const Carteira& carteira, std::optional<double> spot_do_aplicativo);

// Applies the requests in order, calling `gravar` after each one applied. Switching on sets `desde` only the
// first time; switching off and closing by hand close the open trade "à mão" at `preco_de_saida_a_mao` (the
// stored map's spot, else `spot_do_aplicativo`, slipped), and leave it open when there is no price; clearing
// forgets every trade, `desde` and the last message.
void aplicar_acoes(Carteira& carteira, const AcoesDoFuturos& acoes, std::optional<double> spot_do_aplicativo,
                   DataHora agora, const std::function<void()>& gravar);

}  // namespace qor::app::futuros
