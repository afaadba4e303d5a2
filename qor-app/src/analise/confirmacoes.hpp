#pragma once

#include <chrono>
#include <cstddef>
#include <set>
#include <string>

#include "analise/carteira_ia.hpp"

namespace qor::app::ia {

// The texts of the two confirmations asked before an analysis of the marked B3 assets.

// The closed-market confirmation: which of the marked assets have a session their last
// analysis did not see.
struct MercadoFechado {
    Data proximo{};           // the session an analysis now is about
    std::size_t marcados = 0;
    std::size_t novos = 0;    // marked assets without an analysis since the last close
    std::string explicacao;
};

MercadoFechado texto_mercado_fechado(const std::set<std::string>& marcados, const Carteira& carteira, DataHora agora);

// "PETR4, VALE3", or the first five and " e mais N" past six.
std::string texto_lista_marcados(const std::set<std::string>& marcados);

// "com os dados de agora", or "como em dd/mm/aaaa às hh:mm" for a past moment.
std::string texto_momento(bool retrospectiva, Data pregao, unsigned hora, unsigned minuto);

// Whether B3 trades at `agora`: a trading day from 10:00 to 18:00.
bool mercado_aberto(DataHora agora);

}  // namespace qor::app::ia
