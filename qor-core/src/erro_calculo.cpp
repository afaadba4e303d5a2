/*
 * Turns a calculation error into its Portuguese message, adding the detail or the formatted price
 * just for the kinds that carry one; a value outside the enum gives empty text.
 */
#include "erro_calculo.hpp"

#include "numero_curto.hpp"

namespace qor::core {

std::string ErroCalculo::texto() const {
    switch (tipo) {
        case Tipo::Parametro:
            return "parâmetro inválido: " + detalhe;
        case Tipo::SemArbitragem:
            return "preço fora dos limites de não-arbitragem: " + texto_numero(preco);
        case Tipo::NaoConvergiu:
            return "volatilidade implícita não convergiu";
        case Tipo::NenhumaSerie:
            return "nenhuma série utilizável após os filtros";
    }
    return {};
}

}  // namespace qor::core
