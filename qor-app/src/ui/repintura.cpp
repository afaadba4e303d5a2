#include "ui/repintura.hpp"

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
    if (proximo_ && *proximo_ <= quando) {
        return;  // the loop already wakes by then
    }
    proximo_ = quando;
    if (acordar_) {
        acordar_();
    }
}

std::optional<PedidosDeRepintura::Relogio::time_point> PedidosDeRepintura::proximo() const {
    std::lock_guard trava(trava_);
    return proximo_;
}

void PedidosDeRepintura::atendidos_ate(Relogio::time_point agora) {
    std::lock_guard trava(trava_);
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
    if (quadro_extra || (proximo && *proximo <= agora)) return {Modo::Nenhuma, agora};
    if (proximo) return {Modo::AtePrazo, *proximo};
    return {Modo::SemPrazo, agora};
}

}  // namespace qor::app::ui
