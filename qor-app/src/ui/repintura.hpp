// "Repaint after d", asked from any thread: keeps the earliest deadline and wakes the frame loop.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace qor::app::ui {

class PedidosDeRepintura {
public:
    using Relogio = std::chrono::steady_clock;

    // `acordar` wakes the loop that waits for events (glfwPostEmptyEvent in the window); it is called with the
    // lock held, so it is never called after `desligar`.
    explicit PedidosDeRepintura(std::function<void()> acordar = {});

    // Thread-safe: the loop draws a frame no later than `d` from now.
    void repintar_depois(Relogio::duration d);
    void repintar_agora() { repintar_depois(Relogio::duration::zero()); }

    // For the loop: the earliest deadline still pending, if any.
    std::optional<Relogio::time_point> proximo() const;
    // For the loop: forgets every deadline up to `agora` (a frame is being drawn now).
    void atendidos_ate(Relogio::time_point agora);
    // The window is going away: no more wake-ups.
    void desligar();

private:
    mutable std::mutex trava_;
    std::function<void()> acordar_;
    std::optional<Relogio::time_point> proximo_;
};

}  // namespace qor::app::ui
