/*
 * Keeps a single pending repaint deadline behind a mutex, chooses how the loop waits for it, and
 * reduces a drawn frame to a number. Other threads only move the deadline earlier; the loop reads
 * it, turns it into a wait, and clears it once a frame is being drawn.
 */
#include "ui/repintura.hpp"

#include <string_view>
#include <utility>

namespace qor::app::ui {

PedidosDeRepintura::PedidosDeRepintura(std::function<void()> acordar, std::function<Relogio::time_point()> relogio)
    : acordar_(std::move(acordar)), relogio_(std::move(relogio)) {}

void PedidosDeRepintura::repintar_depois(Relogio::duration d) {
    if (d < Relogio::duration::zero()) {
        d = Relogio::duration::zero();
    }
    const auto quando = agora() + d;
    std::lock_guard trava(trava_);
    // With a frame due in 2 s, a request for 5 s changes nothing, while one for 1 s replaces the
    // deadline and wakes the loop.
    if (proximo_ && *proximo_ <= quando) {
        return;  // the loop already wakes by then
    }
    proximo_ = quando;
    if (acordar_) {
        // The mutex is not recursive, so the callback must not call back into this object.
        acordar_();
    }
}

std::optional<PedidosDeRepintura::Relogio::time_point> PedidosDeRepintura::proximo() const {
    std::lock_guard trava(trava_);
    return proximo_;
}

void PedidosDeRepintura::atendidos_ate(Relogio::time_point agora) {
    std::lock_guard trava(trava_);
    // A deadline still ahead survives the frame. Later requests dropped in favour of an earlier
    // one are not restored and must be made again.
    if (proximo_ && *proximo_ <= agora) {
        proximo_.reset();
    }
}

void PedidosDeRepintura::desligar() {
    std::lock_guard trava(trava_);
    acordar_ = nullptr;
}

EsperaDoLaco espera_do_laco(std::optional<PedidosDeRepintura::Relogio::time_point> proximo,
                            PedidosDeRepintura::Relogio::time_point agora, bool quadro_extra) {
    using Modo = EsperaDoLaco::Modo;
    // A deadline equal to `agora` counts as due.
    if (quadro_extra || (proximo && *proximo <= agora)) return {Modo::Nenhuma, agora};
    if (proximo) return {Modo::AtePrazo, *proximo};
    return {Modo::SemPrazo, agora};
}

// Null gives 0, the value `Assentamento` starts from, so it counts as no change at first. Marks
// depend on `std::hash` and are comparable only within one run.
std::uint64_t marca_do_desenho(const ImDrawData* desenho) {
    if (desenho == nullptr) return 0;
    std::uint64_t marca = 1469598103934665603ull;
    const auto juntar = [&marca](const void* dados, std::size_t bytes) {
        const std::size_t h = std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(dados), bytes));
        marca = (marca ^ (h + 0x9e3779b97f4a7c15ull + (marca << 6) + (marca >> 2))) * 1099511628211ull;
    };
    for (int i = 0; i < desenho->CmdListsCount; ++i) {
        const ImDrawList* lista = desenho->CmdLists[i];
        juntar(lista->VtxBuffer.Data, static_cast<std::size_t>(lista->VtxBuffer.size_in_bytes()));
        juntar(lista->IdxBuffer.Data, static_cast<std::size_t>(lista->IdxBuffer.size_in_bytes()));
        for (const ImDrawCmd& c : lista->CmdBuffer) {
            const struct {
                ImVec4 recorte;
                ImTextureID textura;
                unsigned int deslocamento;
                unsigned int elementos;
            } comando{c.ClipRect, c.TextureId, c.IdxOffset, c.ElemCount};
            // Fields are hashed one at a time so that padding, if the struct has some, cannot
            // alter the mark.
            juntar(&comando.recorte, sizeof comando.recorte);
            juntar(&comando.textura, sizeof comando.textura);
            juntar(&comando.deslocamento, sizeof comando.deslocamento);
            juntar(&comando.elementos, sizeof comando.elementos);
        }
    }
    return marca;
}

}  // namespace qor::app::ui
