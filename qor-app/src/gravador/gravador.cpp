/*
 * Films the window by passing screenshots from the GUI's frame loop to an encoder process through
 * a pipe. Gravador::quadro runs on each frame, puts the newest screenshot in a slot and asks for
 * another; the first one makes iniciar launch the encoder and a detached thread running
 * bombear_quadros. That thread samples the slot at a fixed rate, whatever the pace of the GUI. The
 * slot's mutex guards the exchange, and the first screenshot fixes the video's size.
 */
#include "gravador/gravador.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "plataforma/pastas.hpp"
#include "plataforma/processo.hpp"

namespace qor::app::gravador {

namespace {

constexpr int kQuadrosPorSegundo = 10;
// 1000 / 10 gives 100 ms. The division is integral, so a rate that does not divide 1000 would make
// the pump run out of step with the rate told to the encoder.
constexpr std::chrono::milliseconds kIntervalo{1000 / kQuadrosPorSegundo};

// Appends to the whole name and keeps the extension: "a.mp4" with ".log" becomes "a.mp4.log".
std::filesystem::path com_sufixo(const std::filesystem::path& p, const char* sufixo) {
    return std::filesystem::path(p.native() + sufixo);
}

// Float to pixel: truncated toward zero, saturating, NaN as 0.
std::int64_t pixel(float v) {
    if (std::isnan(v)) return 0;
    // As a float this constant rounds to 2147483648, so the test catches the values whose cast to
    // int32 would be undefined.
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

void escrever_arquivo(const std::filesystem::path& p, const std::string& conteudo) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << conteudo;
}

}  // namespace

std::vector<ImagemCompartilhada> coletar_capturas(Toolkit& toolkit) {
    std::vector<ImagemCompartilhada> imagens;
    for (auto& i : toolkit.capturas_entregues())
        if (i) imagens.push_back(std::move(i));
    return imagens;
}

// Raw frames carry no header, so format, size and rate must precede the input they describe. The
// crop drops an odd last column or row, because yuv420p needs even sides: 801 by 601 becomes 800
// by 600.
std::vector<std::string> argumentos_do_codificador(int largura, int altura, const std::filesystem::path& video) {
    return {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
            "-s", std::to_string(largura) + "x" + std::to_string(altura), "-r", std::to_string(kQuadrosPorSegundo),
            "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
            "-vf", "crop=trunc(iw/2)*2:trunc(ih/2)*2", "-pix_fmt", "yuv420p",
            // Through the file protocol a name can never be read as an option ("-…") nor as another
            // protocol ("x:…").
            "file:" + video.string()};
}

void pintar_ponteiro(std::vector<std::uint8_t>& rgba, int largura, int altura, float x, float y) {
    // Held in 64 bits so that adding rows and columns to a saturated coordinate cannot overflow.
    const std::int64_t x0 = pixel(x), y0 = pixel(y);
    for (std::int64_t j = 0; j < 22; ++j) {
        const std::int64_t linha = y0 + j;
        if (linha < 0 || linha >= altura) continue;
        // The right edge advances two columns every three rows: row 0 is one pixel wide and row 21
        // is fifteen.
        const std::int64_t ultima = x0 + (2 * j) / 3;
        for (std::int64_t coluna = x0; coluna <= ultima; ++coluna) {
            if (coluna < 0 || coluna >= largura) continue;
            const bool borda = coluna == x0 || coluna == ultima || j == 21;
            const std::uint8_t c = borda ? 255 : 20;
            const auto i = static_cast<std::size_t>((linha * largura + coluna) * 4);
            rgba[i] = rgba[i + 1] = rgba[i + 2] = c;
            rgba[i + 3] = 255;
        }
    }
}

void bombear_quadros(Bomba bomba) {
    const auto t0 = bomba.relogio.agora();
    const auto w = static_cast<std::size_t>(bomba.largura), h = static_cast<std::size_t>(bomba.altura);
    // Starts zeroed, and is sent that way until a capture of the right size turns up.
    std::vector<std::uint8_t> quadro(w * h * 4, 0);
    for (std::int64_t n = 0;; ++n) {
        // Due times count from t0, not from the previous frame, so delays do not add up: frame 25
        // is due at 2,500 ms. After a slow write the loop skips the sleep until it has caught up.
        const auto devido = t0 + n * kIntervalo;
        if (devido > bomba.relogio.agora()) bomba.relogio.dormir_ate(devido);

        std::optional<Captura> captura;
        {
            std::lock_guard l(bomba.slot->trava);
            // Copies only a shared pointer and the position; the pixels are read after the lock is
            // released, so the GUI is not held up.
            captura = bomba.slot->captura;
        }
        // The encoder was told one frame size. After a resize the captures no longer match, and
        // the previous frame is sent again.
        if (captura && captura->imagem && captura->imagem->largura == bomba.largura &&
            captura->imagem->altura == bomba.altura && captura->imagem->rgba.size() == quadro.size()) {
            const auto& origem = captura->imagem->rgba;
            for (std::size_t i = 0; i < quadro.size(); i += 4) {
                quadro[i] = origem[i];
                quadro[i + 1] = origem[i + 1];
                quadro[i + 2] = origem[i + 2];
                quadro[i + 3] = 255;
            }
            // Painted on the pump's own copy, since the captured image is shared and const.
            if (captura->ponteiro)
                pintar_ponteiro(quadro, bomba.largura, bomba.altura, captura->ponteiro->first,
                                captura->ponteiro->second);
        }
        // Releases the image before a write that may block on the pipe.
        captura.reset();

        std::error_code ec;
        // The error_code form makes a failed lookup read as "no stop file" instead of throwing out
        // of the thread.
        if (std::filesystem::exists(bomba.caminho_parar, ec)) break;
        if (!bomba.escrever(quadro)) break;
    }
    bomba.encerrar();
    // Written last, after the wait, since the marker announces that the encoder has ended.
    escrever_arquivo(com_sufixo(bomba.caminho_parar, ".ok"), "");
}

Gravador::Gravador(LerVariavel ler_variavel, std::string programa, Relogio relogio)
    : ler_variavel_(std::move(ler_variavel)), programa_(std::move(programa)), relogio_(std::move(relogio)) {}

std::optional<std::string> Gravador::variavel_de_ambiente() { return plataforma::ler_variavel("QOR_GRAVAR"); }

void Gravador::quadro(Toolkit& toolkit) {
    const auto valor = ler_variavel_();
    if (!valor) return;
    if (!estado_) {
        estado_ = std::make_unique<Estado>();
        estado_->caminho = *valor;  // a later change of the variable is ignored
    }

    const float ppp = toolkit.pixels_por_ponto();
    const auto ponteiro = toolkit.ponteiro();
    auto imagens = coletar_capturas(toolkit);
    if (!imagens.empty()) {
        // Only the newest delivery is kept; the pump would never get to older ones.
        ImagemCompartilhada nova = std::move(imagens.back());
        if (!estado_->iniciado) {
            // Set before the attempt, so a failed start is not repeated on the next frame.
            estado_->iniciado = true;
            iniciar(*nova);
        }
        std::optional<std::pair<float, float>> em_pixels;
        // Captures are in pixels but the pointer is in points: x = 100 at a scale of 2 becomes
        // 200.
        if (ponteiro) em_pixels = std::pair{ponteiro->first * ppp, ponteiro->second * ppp};
        std::lock_guard l(estado_->slot->trava);
        estado_->slot->captura = Captura{std::move(nova), em_pixels};
    }
    toolkit.pedir_captura();
    // Requests a repaint even when the window is idle, so that captures keep coming at the pump's
    // rate.
    toolkit.repintar_depois(kIntervalo);
}

void Gravador::iniciar(const ui::Imagem& primeira) {
    const auto& p = estado_->caminho;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    escrever_arquivo(com_sufixo(p, ".inicio"), std::to_string(ms < 0 ? 0 : ms));

    auto processo = plataforma::ProcessoFilho::iniciar(
        programa_, argumentos_do_codificador(primeira.largura, primeira.altura, p),
        {.entrada_por_pipe = true, .saida_por_pipe = false, .saida_de_erro = com_sufixo(p, ".log")});
    if (!processo) return;  // no encoder: nothing recorded, nothing reported, no retry

    // std::function needs copyable callables, and both closures must act on the same process,
    // hence the shared pointer.
    auto filho = std::make_shared<plataforma::ProcessoFilho>(std::move(*processo));
    Bomba bomba;
    bomba.escrever = [filho](const std::vector<std::uint8_t>& q) { return filho->escrever(q.data(), q.size()); };
    bomba.encerrar = [filho] {
        // The input must close before the wait: the encoder reads until its input ends, so the
        // reverse order would hang.
        filho->fechar_entrada();
        (void)filho->esperar();
    };
    bomba.caminho_parar = com_sufixo(p, ".parar");
    // Shared ownership keeps the slot alive for the detached thread even if the Gravador is
    // destroyed first.
    bomba.slot = estado_->slot;
    bomba.largura = primeira.largura;
    bomba.altura = primeira.altura;
    bomba.relogio = relogio_;
    try {
        std::thread(bombear_quadros, std::move(bomba)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "QOR: subir a thread da gravação: %s\n", e.what());
        std::abort();
    }
}

}  // namespace qor::app::gravador
