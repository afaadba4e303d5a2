#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binance/registros.hpp"

namespace qor::data {

// The status of one live feed: the text of its last failure (none after a good connection
// or poll) and whether it is connected (stream) or its last poll succeeded (poller).
struct SituacaoFluxo {
    std::optional<std::string> erro;
    bool vivo = false;
    friend bool operator==(const SituacaoFluxo&, const SituacaoFluxo&) = default;
};

// A value shared between a feed's thread and its reader, locked only to copy in or out.
template <class T>
class Celula {
public:
    void gravar(T valor) {
        std::lock_guard trava(mutex_);
        valor_ = std::move(valor);
    }
    T ler() const {
        std::lock_guard trava(mutex_);
        return valor_;
    }
    // Runs `f` on the value under the lock (for in-place updates of large values).
    template <class F>
    decltype(auto) com(F&& f) {
        std::lock_guard trava(mutex_);
        return f(valor_);
    }
    template <class F>
    decltype(auto) com(F&& f) const {
        std::lock_guard trava(mutex_);
        return f(valor_);
    }

private:
    mutable std::mutex mutex_;
    T valor_{};
};

// A copy of a feed's status.
inline SituacaoFluxo ler_situacao_fluxo(const Celula<SituacaoFluxo>& celula) { return celula.ler(); }

// Starts a detached thread with that name (cut to what the system keeps) running `corpo`;
// false when it cannot be started.
using LancarThread = std::function<bool(const std::string& nome, std::function<void()> corpo)>;
bool lancar_thread_nomeada(const std::string& nome, std::function<void()> corpo);

// Writes `texto` to the error output and ends the program: a feed thread that cannot be
// started leaves the program without the data it exists for.
[[noreturn]] void parar_programa(const std::string& texto);

// The live option snapshot the window keeps: rows in chain order, the feed's last failure,
// the index price (0 until known), whether the feed is live.
struct RetratoOpcoes {
    std::vector<SerieCripto> linhas;
    std::optional<std::string> erro;
    double indice = 0.0;
    bool vivo = false;
};

}  // namespace qor::data
