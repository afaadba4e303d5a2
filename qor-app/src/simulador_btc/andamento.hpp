// The progress of the structure send and zero jobs, shared by the window and the one job
// thread that may run at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>

#include "simulador_btc/execucao.hpp"

namespace qor::app::simulador_btc {

namespace andamento {
struct Parado {
    bool operator==(const Parado&) const = default;
};
struct Enviando {
    std::optional<DataHora> alvo;  // the structure the running job works on, when it has one
    bool operator==(const Enviando&) const = default;
};
struct Concluido {
    Envio envio;
    bool operator==(const Concluido&) const = default;
};
// The job stopped before placing any order.
struct Falhou {
    std::string texto;
    bool operator==(const Falhou&) const = default;
};
}  // namespace andamento

using EstadoAndamento = std::variant<andamento::Parado, andamento::Enviando, andamento::Concluido, andamento::Falhou>;

// Publishing the final state happens before `versao` moves, so a frame that sees a new
// `versao` finds the finished state. Starting a job and closing the panel never move it.
struct Andamento {
    mutable std::mutex trava;
    EstadoAndamento estado = andamento::Parado{};
    std::atomic<std::uint64_t> versao{0};

    // A copy of the state, taken under the lock.
    EstadoAndamento retrato() const;
    // Replaces the state under the lock; `versao` is not touched.
    void publicar(EstadoAndamento novo);
};

bool enviando(const EstadoAndamento& estado);

}  // namespace qor::app::simulador_btc
