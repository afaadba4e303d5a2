#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qor::app {

// An unbounded multi-producer queue with one receiving end.
//
// Posting never blocks; it fails only when the receiver is gone, and then hands the
// message back. Receiving blocks until a message arrives or every sender is gone; the
// messages already queued are still delivered before the end is reported.
template <typename T>
class Canal {
    struct Estado {
        std::mutex trava;
        std::condition_variable chegou;
        std::deque<T> fila;
        std::size_t remetentes = 0;
        bool receptor_vivo = true;
    };

public:
    class Remetente {
    public:
        Remetente() = default;
        explicit Remetente(std::shared_ptr<Estado> e) : estado_(std::move(e)) {
            if (estado_) {
                std::lock_guard l(estado_->trava);
                ++estado_->remetentes;
            }
        }
        Remetente(const Remetente& o) : Remetente(o.estado_) {}
        Remetente(Remetente&& o) noexcept : estado_(std::move(o.estado_)) {}
        Remetente& operator=(Remetente o) noexcept {
            std::swap(estado_, o.estado_);
            return *this;
        }
        ~Remetente() { soltar(); }

        // Returns the message back when the receiving side no longer exists.
        std::expected<void, T> enviar(T msg) const {
            if (!estado_) return std::unexpected(std::move(msg));
            {
                std::lock_guard l(estado_->trava);
                if (!estado_->receptor_vivo) return std::unexpected(std::move(msg));
                estado_->fila.push_back(std::move(msg));
            }
            estado_->chegou.notify_one();
            return {};
        }

        explicit operator bool() const { return estado_ != nullptr; }

    private:
        void soltar() {
            if (!estado_) return;
            bool ultimo;
            {
                std::lock_guard l(estado_->trava);
                ultimo = --estado_->remetentes == 0;
            }
            if (ultimo) estado_->chegou.notify_all();
            estado_.reset();
        }
        std::shared_ptr<Estado> estado_;
    };

    class Receptor {
    public:
        Receptor() = default;
        explicit Receptor(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
        Receptor(Receptor&&) noexcept = default;
        Receptor& operator=(Receptor&& o) noexcept {
            if (this != &o) {
                soltar();
                estado_ = std::move(o.estado_);
            }
            return *this;
        }
        Receptor(const Receptor&) = delete;
        Receptor& operator=(const Receptor&) = delete;
        ~Receptor() { soltar(); }

        // Blocks until a message arrives; empty once every sender is gone and the queue is drained.
        std::optional<T> receber() {
            std::unique_lock l(estado_->trava);
            estado_->chegou.wait(l, [&] { return !estado_->fila.empty() || estado_->remetentes == 0; });
            return tirar();
        }

        // Like `receber`, but gives up (empty) at `prazo`.
        template <class Relogio, class Duracao>
        std::optional<T> receber_ate(std::chrono::time_point<Relogio, Duracao> prazo) {
            std::unique_lock l(estado_->trava);
            estado_->chegou.wait_until(l, prazo, [&] { return !estado_->fila.empty() || estado_->remetentes == 0; });
            return tirar();
        }

        // Takes a waiting message without blocking.
        std::optional<T> tentar_receber() {
            std::lock_guard l(estado_->trava);
            return tirar();
        }

    private:
        std::optional<T> tirar() {
            if (estado_->fila.empty()) return std::nullopt;
            T msg = std::move(estado_->fila.front());
            estado_->fila.pop_front();
            return msg;
        }
        void soltar() {
            if (!estado_) return;
            std::deque<T> descartadas;  // destroyed outside the lock
            {
                std::lock_guard l(estado_->trava);
                estado_->receptor_vivo = false;
                descartadas.swap(estado_->fila);
            }
            estado_.reset();
        }
        std::shared_ptr<Estado> estado_;
    };

    static std::pair<Remetente, Receptor> criar() {
        auto e = std::make_shared<Estado>();
        return {Remetente(e), Receptor(e)};
    }
};

}  // namespace qor::app
