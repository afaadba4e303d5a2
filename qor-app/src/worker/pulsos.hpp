#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "worker/canal.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

// The chart subscription read by the 5-second pulse; empty means none.
struct AssinaturaCandles {
    struct Dados {
        std::filesystem::path pasta_cache;
        std::string ativo;
        std::uint32_t minutos = 0;
        bool operator==(const Dados&) const = default;
    };
    std::mutex trava;
    std::optional<Dados> assinatura;
};

// The candle-flow subscription read by the 1-second pulse; empty means none.
struct EstadoFluxo {
    struct Dados {
        std::filesystem::path pasta_cache;
        std::vector<std::uint32_t> intervalos;
    };
    std::mutex trava;
    std::optional<Dados> assinatura;
};

// How a pulse waits between cycles; tests drive the cycles instead of sleeping.
using Dormir = std::function<void(std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds kPeriodoCandles{5000};
inline constexpr std::chrono::milliseconds kPeriodoFluxo{1000};

// Forever: wait a period, then post the chart's candles request when a subscription is
// present and the pulse's last request for that subscription has been served: on a slow
// or dead service requests would otherwise pile up behind each other. Ends when a post
// fails.
void pulso_cinco_segundos(Canal<Pedido>::Remetente pedidos, std::shared_ptr<AssinaturaCandles> assinatura,
                          Dormir dormir, std::chrono::milliseconds periodo = kPeriodoCandles);
// Forever: wait a period, then post one flow read per subscribed interval. Ends when a
// post fails.
void pulso_segundo(Canal<Pedido>::Remetente pedidos, std::shared_ptr<EstadoFluxo> fluxo, Dormir dormir,
                   std::chrono::milliseconds periodo = kPeriodoFluxo);

// Starts both pulses on unnamed detached threads, the 5-second one first. A pulse that
// cannot be started stops the program.
void iniciar_pulsos(const Canal<Pedido>::Remetente& pedidos, std::shared_ptr<AssinaturaCandles> assinatura,
                    std::shared_ptr<EstadoFluxo> fluxo, Dormir dormir = {});

}  // namespace qor::app
