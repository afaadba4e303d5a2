#pragma once

#include <optional>

namespace qor::app::pontas {

// What one instance's screen asks of the shell in one frame; all false and no number when the
// user did nothing. The shell applies it after drawing, in this field order.
struct AcoesDaTela {
    std::optional<double> capital_da_conta;  // "Pôr … no Capital": the balance rounded down to the cent
    bool ligar = false;
    bool desligar = false;
    bool apagar_placar = false;
    bool fechar_a_mercado = false;
    bool ajustes_mudaram = false;  // a parameter changed this frame ("Voltar ao padrão" included)
    bool perguntar_a_conta = false;  // real instance only

    bool vazia() const {
        return !capital_da_conta && !ligar && !desligar && !apagar_placar && !fechar_a_mercado && !ajustes_mudaram;
    }
    bool operator==(const AcoesDaTela&) const = default;
};

}  // namespace qor::app::pontas
