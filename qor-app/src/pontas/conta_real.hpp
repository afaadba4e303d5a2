// What the real tips setup reads out of one futures-account reading: which of its orders rest,
// and the leverage and times it sends. Plain functions of the reading, so the step that decides
// stays readable.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "binance_futuros/conta.hpp"
#include "binance_futuros/ordens.hpp"

namespace qor::app::pontas {

// The setup's highest leverage as the whole number the exchange takes: the nearest, halves
// away from zero, limited to 0 … 4294967295 (NaN gives 0). Callers that set it keep it ≥ 1.
std::uint32_t alavancagem_inteira(double alavancagem_maxima);

// Half the lot of 0.001 BTC: two quantities closer than this are the same.
inline constexpr double kMeioLote = 0.0005;

// What the tab says while a close at market asked by the user ("Fechar agora a mercado", or
// "Desligar" with a trade open) is on its way.
inline constexpr const char* kFechandoAMercado = "Fechando a mercado na Binance.";
inline constexpr const char* kDesligando = "Desligando: cancelando as ordens e zerando a posição na Binance.";
// And while the time exit's close is.
inline constexpr const char* kFechandoPeloTempo = "Tempo máximo em posição: fechando a mercado.";

// Which of the system's orders the account lists, by role.
struct OrdensNossas {
    bool ponta_compra = false;
    bool ponta_venda = false;
    bool alvo = false;
    bool stop = false;

    bool alguma_ponta() const { return ponta_compra || ponta_venda; }
    bool protecao() const { return alvo || stop; }
};
OrdensNossas ordens_nossas(const std::vector<data::OrdemAberta>& ordens);

// A naive time on the fixed UTC−3 clock as Unix milliseconds (0 before 1970).
std::uint64_t ms_unix_de_brasilia(std::chrono::local_time<std::chrono::nanoseconds> quando);

}  // namespace qor::app::pontas
