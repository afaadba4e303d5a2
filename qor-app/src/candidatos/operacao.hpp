#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::app::simulador {

// The records of the B3 signal simulator that travel through the worker's messages.

enum class Criterio { C1, C2, C3Alta, C3Baixa, C4 };

// One option leg of a candidate operation.
struct Perna {
    std::string simbolo;
    bool call = true;
    double strike = 0.0;
    std::chrono::year_month_day vencimento{};
    double preco_ref = 0.0;
    std::uint32_t negocios = 0;

    bool operator==(const Perna&) const = default;
};

enum class EstadoOperacao { Aberta, Fechada, SemNegocio };

// One operation of the simulator, from its signal day until it is closed.
struct Operacao {
    std::chrono::year_month_day data{};  // the signal day
    std::string ticker;
    Criterio criterio = Criterio::C1;
    double preco_sinal = 0.0;
    double nivel = 0.0;
    std::vector<Perna> pernas;
    EstadoOperacao estado = EstadoOperacao::Aberta;

    bool operator==(const Operacao&) const = default;
};

}  // namespace qor::app::simulador
