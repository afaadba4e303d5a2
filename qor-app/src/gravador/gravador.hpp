#pragma once

// Films the application's own window into a video through the external encoder `ffmpeg`.
// Switched on by QOR_GRAVAR (the video's path P) and steered by marker files beside P:
// P.inicio (start time), P.log (the encoder's errors), P.parar (written by someone else to
// ask for the end) and P.parar.ok (written once the encoder has ended).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "ui/captura.hpp"

namespace qor::app::gravador {

using ImagemCompartilhada = std::shared_ptr<const ui::Imagem>;

// What the recorder needs of the GUI toolkit in one frame.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    virtual float pixels_por_ponto() const = 0;
    // The pointer in points; absent when the toolkit knows none.
    virtual std::optional<std::pair<float, float>> ponteiro() const = 0;
    // The screenshots delivered with this frame, oldest first.
    virtual std::vector<ImagemCompartilhada> capturas_entregues() = 0;
    // A screenshot of the window, delivered with a later frame.
    virtual void pedir_captura() = 0;
    virtual void repintar_depois(std::chrono::milliseconds d) = 0;
};

// The newest capture of the window.
struct Captura {
    ImagemCompartilhada imagem;
    std::optional<std::pair<float, float>> ponteiro;  // in pixels
};

struct SlotDeCaptura {
    std::mutex trava;
    std::optional<Captura> captura;
};

// The screenshots among a frame's deliveries, in order.
std::vector<ImagemCompartilhada> coletar_capturas(Toolkit& toolkit);

// The encoder's arguments for frames of w × h pixels written to `video`.
std::vector<std::string> argumentos_do_codificador(int largura, int altura, const std::filesystem::path& video);

// Paints the pointer mark (a 22-row right triangle, white outline, dark grey inside) with
// its tip at (x, y), clipped to the frame. `rgba` holds w × h pixels of 4 bytes.
void pintar_ponteiro(std::vector<std::uint8_t>& rgba, int largura, int altura, float x, float y);

// Where the pump's clock and sleep come from; tests replace them.
struct Relogio {
    std::function<std::chrono::steady_clock::time_point()> agora = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::steady_clock::time_point)> dormir_ate = [](auto t) {
        std::this_thread::sleep_until(t);
    };
};

// Hands the newest capture to the encoder 10 times a second until the stop file appears or
// the encoder stops reading; then ends the encoder's input, waits for it and writes the end
// marker. `escrever` receives each whole frame and says whether the encoder took it.
struct Bomba {
    std::function<bool(const std::vector<std::uint8_t>&)> escrever;
    std::function<void()> encerrar;  // close the input and wait for the encoder
    std::filesystem::path caminho_parar;
    std::shared_ptr<SlotDeCaptura> slot;
    int largura = 0;
    int altura = 0;
    Relogio relogio;
};
void bombear_quadros(Bomba bomba);

// The per-frame step and the state it keeps for the whole process.
class Gravador {
public:
    using LerVariavel = std::function<std::optional<std::string>()>;

    // `ler_variavel` gives QOR_GRAVAR when it is set and is valid text; `programa` is the
    // encoder looked up on the search path.
    explicit Gravador(LerVariavel ler_variavel = variavel_de_ambiente, std::string programa = "ffmpeg",
                      Relogio relogio = {});

    // First step of every frame. Never fails and never reports.
    void quadro(Toolkit& toolkit);

    bool ativo() const { return estado_ != nullptr; }
    bool iniciado() const { return estado_ && estado_->iniciado; }

    static std::optional<std::string> variavel_de_ambiente();

private:
    struct Estado {
        std::filesystem::path caminho;
        std::shared_ptr<SlotDeCaptura> slot = std::make_shared<SlotDeCaptura>();
        bool iniciado = false;
    };
    void iniciar(const ui::Imagem& primeira);

    LerVariavel ler_variavel_;
    std::string programa_;
    Relogio relogio_;
    std::unique_ptr<Estado> estado_;
};

}  // namespace qor::app::gravador
