#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "b3/candidatos/operacao.hpp"

namespace qor::simulador {

// A trading day's closes by B3 ticker (option series and underlyings alike).
using Fechamentos = std::unordered_map<std::string, double>;

// Closes an open operation: its legs bought at the signal day's closes (or, for a leg
// that did not trade, at its recorded premium, marked as estimated) and sold at the exit
// session's closes. Missing prices close it without a trade, naming the first leg that
// lacks one. Any state but `Aberta` is left as it is.
void fechar_operacao(Operacao& operacao, const Fechamentos& fechamentos_sinal, const Fechamentos& fechamentos_saida,
                     Data data_saida);

// How many calendar days after the signal the exit session is looked for.
inline constexpr int kDiasParaSaida = 7;

// Closes without a trade an open operation whose exit can no longer come: `hoje` is past
// the last day of its exit window and no session was found in it. `sinal_publicado` tells
// whether the signal day's own closes exist. Changes nothing while the window is open.
void encerrar_sem_pregao(Operacao& operacao, bool sinal_publicado, Data hoje);

// One row of the scoreboard.
struct LinhaPlacar {
    std::optional<double> retorno_medio;  // mean option return of the counted closes; absent with none
    std::uint64_t fechadas = 0;           // closed with an entry above zero
    std::uint64_t positivas = 0;          // of those, returns above zero
    std::uint64_t sem_negocio = 0;        // closed without a trade, or with an entry of zero or less
    std::uint64_t abertas = 0;
    Criterio criterio = Criterio::C1;

    bool operator==(const LinhaPlacar&) const = default;
};

// The five rows, in the order C1, C2, C3Alta, C3Baixa, C4.
std::vector<LinhaPlacar> calcular_placar(const Carteira& carteira);

}  // namespace qor::simulador
