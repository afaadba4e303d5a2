// "Repaint after d", asked from any thread: keeps the earliest deadline and wakes the frame loop when that
// deadline moves earlier.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include <imgui.h>

namespace qor::app::ui {

class PedidosDeRepintura {
public:
    using Relogio = std::chrono::steady_clock;

    // `acordar` wakes the loop that waits for events (glfwPostEmptyEvent in the window); it is called with the
    // lock held, so it is never called after `desligar`. `relogio` reads now (the steady clock by default;
    // tests that simulate seconds of an idle window give their own).
    explicit PedidosDeRepintura(std::function<void()> acordar = {}, std::function<Relogio::time_point()> relogio = {});

    // Thread-safe: the loop draws a frame no later than `d` from now. The loop is woken only when this makes
    // the pending deadline earlier (or there was none): a screen that asks every frame for a repaint in 30 s
    // must not wake the loop at once, which would draw a frame per vertical sync forever.
    void repintar_depois(Relogio::duration d);
    void repintar_agora() { repintar_depois(Relogio::duration::zero()); }

    // For the loop: the earliest deadline still pending, if any.
    std::optional<Relogio::time_point> proximo() const;
    // For the loop: forgets every deadline up to `agora` (a frame is being drawn now).
    void atendidos_ate(Relogio::time_point agora);
    // The window is going away: no more wake-ups.
    void desligar();
    Relogio::time_point agora() const { return relogio_ ? relogio_() : Relogio::now(); }

private:
    mutable std::mutex trava_;
    std::function<void()> acordar_;
    std::function<Relogio::time_point()> relogio_;
    std::optional<Relogio::time_point> proximo_;
};

// How the frame loop waits before its next frame.
struct EsperaDoLaco {
    enum class Modo {
        Nenhuma,  // take the events already there and draw at once
        AtePrazo, // wait for an event or `ate`, whichever comes first
        SemPrazo, // nothing is due: sleep until an event (input, a wake-up) arrives
    };
    Modo modo = Modo::SemPrazo;
    PedidosDeRepintura::Relogio::time_point ate{};
};

// The wait before the next frame: none for a frame that must follow the last one at once (`quadro_extra`:
// ImGui settles hover and layout one frame after the input that changed them) or whose deadline has passed,
// else until the pending deadline, else until an event.
EsperaDoLaco espera_do_laco(std::optional<PedidosDeRepintura::Relogio::time_point> proximo,
                            PedidosDeRepintura::Relogio::time_point agora, bool quadro_extra);

// What a frame drew, as one number: equal pictures give equal numbers (vertices, indices, clip rectangles and
// textures of every draw list).
std::uint64_t marca_do_desenho(const ImDrawData* desenho);

// Whether the loop draws again at once before it sleeps. ImGui needs a frame or two after a change to settle (a
// tab just opened, a table measuring its columns, a panel sized from the last frame): after a wake-up the loop
// draws until two frames in a row are the same picture, so that it never sleeps on a half-drawn one. After
// input that takes at most `kQuadrosAposEntrada` more frames; after a timer or a reply, whose picture moves on
// its own pace (a spinner), one.
class Assentamento {
public:
    static constexpr int kQuadrosAposEntrada = 4;
    // A frame that follows a wait: one that may have ended on input, or a timer's or the program's wake-up.
    void acordou(bool entrada) { restantes_ = entrada ? kQuadrosAposEntrada : 1; }
    // After a frame was drawn: true when another one must follow at once.
    bool outro_quadro(std::uint64_t marca) {
        const bool mudou = marca != anterior_;
        anterior_ = marca;
        if (!mudou || restantes_ <= 0) return false;
        --restantes_;
        return true;
    }

private:
    int restantes_ = kQuadrosAposEntrada;
    std::uint64_t anterior_ = 0;
};

}  // namespace qor::app::ui
