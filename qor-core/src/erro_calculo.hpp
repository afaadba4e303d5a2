#pragma once

#include <string>

namespace qor::core {

// Error of the option math: pricing, implied volatility and the gamma map.
struct ErroCalculo {
    enum class Tipo { Parametro, SemArbitragem, NaoConvergiu, NenhumaSerie };

    Tipo tipo = Tipo::Parametro;
    std::string detalhe;  // Parametro only
    double preco = 0.0;   // SemArbitragem only: the offending option price

    static ErroCalculo parametro(std::string detalhe) { return {Tipo::Parametro, std::move(detalhe), 0.0}; }
    static ErroCalculo sem_arbitragem(double preco) { return {Tipo::SemArbitragem, {}, preco}; }
    static ErroCalculo nao_convergiu() { return {Tipo::NaoConvergiu, {}, 0.0}; }
    static ErroCalculo nenhuma_serie() { return {Tipo::NenhumaSerie, {}, 0.0}; }

    std::string texto() const;

    friend bool operator==(const ErroCalculo&, const ErroCalculo&) = default;
};

}  // namespace qor::core
