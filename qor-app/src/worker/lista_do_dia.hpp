#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "candidatos/operacao.hpp"

namespace qor::app {

// The day's candidate list as the worker returns it.
struct ResultadoDaLista {
    std::vector<simulador::Operacao> operacoes;
    std::uint64_t analisados = 0;
    std::uint64_t sem_candles = 0;
    std::chrono::year_month_day dia_do_sinal{};
    std::chrono::year_month_day pregao_niveis{};
    std::chrono::local_time<std::chrono::nanoseconds> hora{};
    std::uint32_t hora_sinal = 0;  // minute of the day of the latest price bar used, 0 when none
    bool parcial = false;
};

}  // namespace qor::app
